#pragma once
// The bar a navigation controller draws at its top while the bar is shown:
// the top controller's navigation item, its title centred in bold and its
// items as buttons on the left and right (a back button on the left for a
// pushed controller without a left item). The buttons carry the identifiers
// "nav-left", "nav-right" and "nav-back" for scripts.

#include <functional>
#include <memory>
#include <string>

#include "ui/Color.h"
#include "ui/View.h"

namespace ui {

class BarButtonItem;
class Button;
class Label;
class NavigationItem;

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kSideMargin = 8;
    static constexpr Color kButtonColor = Color::rgb(0, 122, 255);

    NavigationBar();
    ~NavigationBar() override;
    std::string className() const override { return "NavigationBar"; }

    // The item shown; `backTitle` non-empty shows a back button (when the
    // item has no left item and does not hide it) whose tap runs `onBack`.
    void setItem(std::shared_ptr<NavigationItem> item, std::string backTitle = {});
    const std::shared_ptr<NavigationItem>& topItem() const { return item_; }
    std::function<void()> onBack;

    // The views shown (tests, dumps): the title label, and the buttons or
    // custom views of the items (null when there is none).
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    std::shared_ptr<View> leftView() const;
    std::shared_ptr<View> rightView() const;
    const std::shared_ptr<Button>& backButton() const { return backButton_; }

    void layoutSubviews() override;

private:
    void refresh();
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item, const char* identifier,
                                      std::shared_ptr<Button>& button);
    std::shared_ptr<NavigationItem> item_;
    std::string backTitle_;
    std::shared_ptr<View> hairline_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<Button> leftButton_, rightButton_, backButton_;
    std::shared_ptr<View> leftCustom_, rightCustom_;
};

}  // namespace ui
