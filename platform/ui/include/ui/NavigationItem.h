#pragma once
// What a controller shows in its navigation controller's bar: a title (the
// controller's title unless set), a custom title view, and the left and right
// bar button items. Without a left item a pushed controller's bar offers a
// back button titled with the controller under it (or "Back"), unless
// hidesBackButton. The bar showing the item follows its changes.

#include <functional>
#include <memory>
#include <string>

namespace ui {

class BarButtonItem;
class View;

class NavigationItem {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);

    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);

    // The title of the back button the next controller's bar shows (empty:
    // this item's title, or "Back" when that is empty too).
    const std::string& backButtonTitle() const { return backTitle_; }
    void setBackButtonTitle(std::string title);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides, bool animated = false);

    // The bar showing the item hears its changes.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void notify() const {
        if (changed_) changed_();
    }
    std::string title_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<BarButtonItem> left_, right_;
    std::string backTitle_;
    bool hidesBack_ = false;
    std::function<void()> changed_;
};

using NavigationItemPtr = std::shared_ptr<NavigationItem>;

}  // namespace ui
