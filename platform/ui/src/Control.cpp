/*
 * Turns touches into control events and hands these to the registered actions. A touch-began picks
 * one touch and follows it by identifier; its moves, end or cancel update the inside flag and the
 * highlight, call the overridable tracking hooks, and finish in sendActionsForControlEvents, which
 * runs the actions whose mask shares a bit with the event. The setters for enabled, selected and
 * highlighted call stateDidChange only when the value really changes. Sending actions uses
 * shared_from_this, so the control must be owned by a shared_ptr by then.
 */
#include "ui/Control.h"
#include "ui/LayoutProperties.h"

#include <algorithm>

namespace ui {

Control::Control() = default;
Control::Control(const Rect& frame) : View(frame) {}
Control::Control(std::shared_ptr<Layer> layer) : View(std::move(layer)) {}

// An entry is identified by target, name and exact mask together: registering the same three again
// swaps the action in place, while another mask makes a separate entry. An event bit that both
// masks contain then runs both actions.
void Control::addTarget(const void* target, const std::string& name, Action action, unsigned events) {
    if (!action || events == 0) return;
    for (auto& e : actions_)
        if (e.target == target && e.name == name && e.events == events) {
            e.action = std::move(action);
            return;
        }
    // The same pair for other events: add the new events to it when they differ.
    actions_.push_back({target, name, std::move(action), events});
}

// A null target or an empty name matches every entry. Only the given bits are taken away: an entry
// with mask 3 loses bit 1 and stays with mask 2, and goes when its mask reaches zero.
void Control::removeTarget(const void* target, const std::string& name, unsigned events) {
    for (auto it = actions_.begin(); it != actions_.end();) {
        bool match = (!target || it->target == target) && (name.empty() || it->name == name);
        if (match) {
            it->events &= ~events;
            if (it->events == 0) {
                // erase already returns the next entry, so the increment below must be skipped or
                // that entry would be missed.
                it = actions_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

// The returned name is the caller's handle for removeTarget, together with a null target. It is
// returned even when addTarget ignores an empty action or a zero mask.
std::string Control::addAction(Action action, unsigned events) {
    std::string name = "action:" + std::to_string(++anonymous_);
    addTarget(nullptr, name, std::move(action), events);
    return name;
}

// One entry must hold all the asked bits: two entries with masks 1 and 2 do not answer for 3.
bool Control::hasTarget(const void* target, const std::string& name, unsigned events) const {
    for (auto& e : actions_)
        if (e.target == target && e.name == name && (e.events & events) == events) return true;
    return false;
}

unsigned Control::allControlEvents() const {
    unsigned m = 0;
    for (auto& e : actions_) m |= e.events;
    return m;
}

void Control::sendActionsForControlEvents(unsigned events, const Event* event) {
    // Copy: actions may add or remove actions, or release the control.
    auto keep = shared_from_this();
    // The actions are chosen before the first one runs, so one that is removed meanwhile still
    // runs and one that is added waits for the next send. An entry runs once even if several of
    // its bits match.
    std::vector<Action> run;
    for (auto& e : actions_)
        if (e.events & events) run.push_back(e.action);
    for (auto& a : run) a(*this, event);
}

void Control::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // The hook gets a null event here because no touch caused the cancel, so overrides must accept
    // null. Dropping the highlight may report a state change of its own before the one below.
    if (!e && tracking_) cancelTracking(nullptr), tracking_ = false, setHighlighted(false);
    stateDidChange();
}

void Control::setSelected(bool s) {
    if (selected_ == s) return;
    selected_ = s;
    stateDidChange();
}

void Control::setHighlighted(bool h) {
    if (highlighted_ == h) return;
    highlighted_ = h;
    stateDidChange();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

// Returning false from this hook or continueTracking ends the hook calls for this touch, but the
// control events are still sent.
bool Control::beginTracking(const Touch&, const Event*) { return true; }
bool Control::continueTracking(const Touch&, const Event*) { return true; }
void Control::endTracking(const Touch*, const Event*) {}
void Control::cancelTracking(const Event*) {}

std::shared_ptr<View> Control::hitTest(Point p, const Event* event) {
    // Returning before View::hitTest also hides the subviews of a disabled control from the
    // search.
    if (!enabled_) return nullptr;
    return View::hitTest(p, event);
}

static bool insideTracking(const Control& c, Point p) {
    // Negative insets grow the rectangle, so a finger may slip past the edge by the margin and
    // still count as inside.
    Rect r = c.bounds().insetBy(-Control::kTrackingMargin, -Control::kTrackingMargin);
    return !r.isNull() && r.contains(p);
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    // One touch is followed at a time; -1 in trackingTouch_ means none, and further touches are
    // ignored until it is released.
    if (!enabled_ || touches.empty() || trackingTouch_ >= 0) return;
    auto t = touches.front();
    auto keep = shared_from_this();
    trackingTouch_ = t->identifier();
    touchInside_ = true;
    tracking_ = beginTracking(*t, &event);
    setHighlighted(true);
    unsigned ev = ControlEventTouchDown;
    // Both bits go out in one send, so an action registered for both runs once on a double tap.
    if (t->tapCount() > 1) ev |= ControlEventTouchDownRepeat;
    sendActionsForControlEvents(ev, &event);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    if (trackingTouch_ < 0) return;
    for (auto& t : touches) {
        if (t->identifier() != trackingTouch_) continue;
        auto keep = shared_from_this();
        bool was = touchInside_;
        touchInside_ = insideTracking(*this, t->locationInView(this));
        setHighlighted(touchInside_);
        if (tracking_) tracking_ = continueTracking(*t, &event);
        unsigned ev = touchInside_ ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
        // Crossing the edge adds a bit to the drag event: a move from inside to outside sends
        // DragOutside and DragExit together.
        if (was != touchInside_) ev |= touchInside_ ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
        sendActionsForControlEvents(ev, &event);
    }
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    if (trackingTouch_ < 0) return;
    for (auto& t : touches) {
        if (t->identifier() != trackingTouch_) continue;
        auto keep = shared_from_this();
        touchInside_ = insideTracking(*this, t->locationInView(this));
        // Released before the hook and the actions run, so code called from them finds the control
        // ready for a new touch.
        trackingTouch_ = -1;
        if (tracking_) endTracking(t.get(), &event);
        tracking_ = false;
        setHighlighted(false);
        // The last position decides, so a finger that left and came back still counts as up
        // inside.
        sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside, &event);
        touchInside_ = false;
    }
}

void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (trackingTouch_ < 0) return;
    for (auto& t : touches) {
        if (t->identifier() != trackingTouch_) continue;
        auto keep = shared_from_this();
        trackingTouch_ = -1;
        if (tracking_) cancelTracking(&event);
        tracking_ = false;
        touchInside_ = false;
        setHighlighted(false);
        sendActionsForControlEvents(ControlEventTouchCancel, &event);
    }
}

// ---- Layout properties

const LayoutPropertyTable& Control::layoutProperties() {
    static const LayoutNames<ControlContentHorizontalAlignment> horizontal = {
        {"center", ControlContentHorizontalAlignment::Center}, {"left", ControlContentHorizontalAlignment::Left},
        {"right", ControlContentHorizontalAlignment::Right}, {"fill", ControlContentHorizontalAlignment::Fill}};
    static const LayoutNames<ControlContentVerticalAlignment> vertical = {
        {"center", ControlContentVerticalAlignment::Center}, {"top", ControlContentVerticalAlignment::Top},
        {"bottom", ControlContentVerticalAlignment::Bottom}, {"fill", ControlContentVerticalAlignment::Fill}};
    // Built once, on the first call, starting from the table of View so that its properties stay
    // available for a control.
    static const LayoutPropertyTable table =
        LayoutProperties<Control>(View::layoutProperties())
            .add("enabled", &Control::setEnabled)
            .add("selected", &Control::setSelected)
            .add("highlighted", &Control::setHighlighted)
            .add("contentHorizontalAlignment", &Control::setContentHorizontalAlignment, horizontal)
            .add("contentVerticalAlignment", &Control::setContentVerticalAlignment, vertical)
            .table();
    return table;
}

}  // namespace ui
