/*
 * Describes one button, space or custom view for a bar, without drawing anything itself. The
 * setters store a value and call notify(); NavigationBar and Toolbar install a change handler on
 * the item and rebuild their views from its current values. Taps come back through sendAction().
 */
#include "ui/BarButtonItem.h"

#include "ui/Strings.h"
#include "ui/View.h"

namespace ui {

namespace {

// Returns null for the two spaces, which have no title. Done leaves the switch and shares the
// final return with any value not listed.
const char* systemTitleKey(BarButtonSystemItem item) {
    switch (item) {
        case BarButtonSystemItem::Cancel: return "Cancel";
        case BarButtonSystemItem::Edit: return "Edit";
        case BarButtonSystemItem::Save: return "Save";
        case BarButtonSystemItem::FlexibleSpace:
        case BarButtonSystemItem::FixedSpace: return nullptr;
        case BarButtonSystemItem::Done: break;
    }
    return "Done";
}

}  // namespace

BarButtonItem::BarButtonItem(BarButtonSystemItem item) : system_(true), systemItem_(item) {
    if (const char* key = systemTitleKey(item)) title_ = localizedString(key);
    style_ = item == BarButtonSystemItem::Done || item == BarButtonSystemItem::Save ? BarButtonItemStyle::Done
                                                                                  : BarButtonItemStyle::Bordered;
}

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style) : title_(std::move(title)), style_(style) {}

BarButtonItem::BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}

void BarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    notify();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
    style_ = style;
    notify();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
    customView_ = std::move(view);
    notify();
}

void BarButtonItem::setWidth(double width) {
    width_ = width;
    notify();
}

void BarButtonItem::setEnabled(bool enabled) {
    // Setting the same state again is ignored, which spares the owning bar a rebuild.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    notify();
}

void BarButtonItem::sendAction() {
    if (!enabled_ || !action_ || isSpace()) return;
    // The action may drop the last other reference to the item.
    auto keep = weak_from_this().lock();
    // Runs a copy, so the action can replace or clear the item's action_ without destroying the
    // function being executed.
    auto action = action_;
    action(*this);
}

}  // namespace ui
