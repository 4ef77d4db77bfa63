/*
 * Holds what a navigation bar shows for one screen: title or title view, left and right items, and
 * back button settings. Setters store the value and call notify(), through which NavigationBar
 * learns that it must refresh.
 */
#include "ui/NavigationItem.h"

#include "ui/BarButtonItem.h"
#include "ui/View.h"

namespace ui {

void NavigationItem::setTitle(std::string title) {
    // An unchanged title causes no notification.
    if (title_ == title) return;
    title_ = std::move(title);
    notify();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    titleView_ = std::move(view);
    notify();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    left_ = std::move(item);
    notify();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    right_ = std::move(item);
    notify();
}

void NavigationItem::setBackButtonTitle(std::string title) {
    backTitle_ = std::move(title);
    notify();
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBack_ = hides;
    notify();
}

}  // namespace ui
