#pragma once
// A button of a navigation bar or a toolbar: a system item (Cancel, Done)
// titled from the string table, a titled item in plain, bordered or Done
// style, or an item holding a custom view; on a toolbar also a flexible or
// fixed space. A tap sends the item's action; a disabled item takes no taps.
// The bar showing the item follows its changes.

#include <functional>
#include <memory>
#include <string>

namespace ui {

class View;

// The platform's values.
enum class BarButtonSystemItem { Done = 0, Cancel = 1, Edit = 2, Save = 3, FlexibleSpace = 5, FixedSpace = 6 };
enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem& sender)>;

    // Title "Cancel", "Done", "Edit" or "Save" from the string table; Done and
    // Save in Done style. The spaces have no title and take no taps.
    explicit BarButtonItem(BarButtonSystemItem item);
    BarButtonItem(std::string title, BarButtonItemStyle style);
    explicit BarButtonItem(std::shared_ptr<View> customView);
    static std::shared_ptr<BarButtonItem> systemItem(BarButtonSystemItem item) {
        return std::make_shared<BarButtonItem>(item);
    }
    static std::shared_ptr<BarButtonItem> flexibleSpace() { return systemItem(BarButtonSystemItem::FlexibleSpace); }
    static std::shared_ptr<BarButtonItem> fixedSpace(double width) {
        auto item = systemItem(BarButtonSystemItem::FixedSpace);
        item->setWidth(width);
        return item;
    }
    static std::shared_ptr<BarButtonItem> titled(std::string title, BarButtonItemStyle style = BarButtonItemStyle::Plain) {
        return std::make_shared<BarButtonItem>(std::move(title), style);
    }

    bool isSystemItem() const { return system_; }
    BarButtonSystemItem systemItemKind() const { return systemItem_; }
    bool isSpace() const {
        return system_ && (systemItem_ == BarButtonSystemItem::FlexibleSpace || systemItem_ == BarButtonSystemItem::FixedSpace);
    }
    bool isFlexibleSpace() const { return system_ && systemItem_ == BarButtonSystemItem::FlexibleSpace; }
    // A fixed space's width, or a button's (0: sized to its title).
    double width() const { return width_; }
    void setWidth(double width);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    BarButtonItemStyle style() const { return style_; }
    void setStyle(BarButtonItemStyle style);
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The action of a tap (replaces the one set before).
    void setAction(Action action) { action_ = std::move(action); }
    // A member function of a shared target, held weakly.
    template <class T>
    void setTarget(const std::shared_ptr<T>& target, void (T::*method)()) {
        std::weak_ptr<T> weak = target;
        action_ = [weak, method](BarButtonItem&) {
            if (auto t = weak.lock()) ((*t).*method)();
        };
    }
    template <class T>
    void setTarget(const std::shared_ptr<T>& target, void (T::*method)(BarButtonItem&)) {
        std::weak_ptr<T> weak = target;
        action_ = [weak, method](BarButtonItem& item) {
            if (auto t = weak.lock()) ((*t).*method)(item);
        };
    }
    bool hasAction() const { return static_cast<bool>(action_); }
    // What a tap does: the action, when the item is enabled.
    void sendAction();

    // The bar showing the item hears its changes (one bar at a time).
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

private:
    void notify() const {
        if (changed_) changed_();
    }
    bool system_ = false;
    BarButtonSystemItem systemItem_ = BarButtonSystemItem::Done;
    std::string title_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    std::shared_ptr<View> customView_;
    double width_ = 0;
    bool enabled_ = true;
    int tag_ = 0;
    Action action_;
    std::function<void()> changed_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace ui
