/*
 * Turns touches on a view into control events and calls the actions registered for them. Each
 * registration is an entry with a target address, a name, a callable and a mask of events, and
 * sendActionsForControlEvents is the way in for sending events to them. The enabled, selected and
 * highlighted flags are kept beside the tracking state. A change of state reports to
 * stateDidChange, whose default asks for a redraw, so an override that still needs one must
 * request it.
 */
#pragma once
// Controls: target-action on control events, states, touch tracking.

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {

// The platform's bit values.
enum ControlEvents : unsigned {
    // Each event has a bit of its own, so masks are built with | and travel as plain unsigned
    // values.
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventPrimaryActionTriggered = 1u << 13,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    // Covers bits 0 to 11, so value-changed at bit 12 (0x1000) is not a touch event.
    ControlEventAllTouchEvents = 0x00000FFFu,
    // Bits 16 to 19, the four editing events above.
    ControlEventAllEditingEvents = 0x000F0000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

enum ControlState : unsigned {
    // Normal is the absence of bits and cannot be tested with &; compare with 0 instead.
    // Highlighted and selected together are 1 | 4 = 5.
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
    ControlStateFocused = 1u << 3,
};

enum class ControlContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ControlContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
public:
    using Action = std::function<void(Control& sender, const Event* event)>;

    Control();
    explicit Control(const Rect& frame);
    explicit Control(std::shared_ptr<Layer> layer);
    std::string className() const override { return "Control"; }
    static const LayoutPropertyTable& layoutProperties();

    // ---- Target-action. A target-action pair is identified by the target's
    // address and the action's name; adding the same pair for the same
    // events again does not double it.
    void addTarget(const void* target, const std::string& actionName, Action action, unsigned events);
    // A member function of a shared target, held weakly.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&), unsigned events) {
        // The callable captures only this weak pointer, so registering does not keep the target
        // alive. Once the target is gone the lock fails and the action does nothing, though its
        // entry is not removed by that.
        std::weak_ptr<T> weak = target;
        addTarget(target.get(), memberName(method), [weak, method](Control& c, const Event*) {
            if (auto t = weak.lock()) ((*t).*method)(c);
        }, events);
    }
    template <class T>
    void removeTarget(const T* target, void (T::*method)(Control&), unsigned events) {
        // Derives the name from the method just as addTarget did, so the pair matches without the
        // caller keeping a name. The target must be passed as the same object address that was
        // registered.
        removeTarget(target, memberName(method), events);
    }
    // target nullptr: every target; empty name: every action of the target.
    void removeTarget(const void* target, const std::string& actionName, unsigned events);
    // An anonymous action; returns its name (for removeTarget(nullptr, name, …)).
    std::string addAction(Action action, unsigned events);
    bool hasTarget(const void* target, const std::string& actionName, unsigned events) const;
    unsigned allControlEvents() const;
    std::size_t actionCount() const { return actions_.size(); }

    // The event is null unless the caller supplies one, so actions must check it before use.
    void sendActionsForControlEvents(unsigned events, const Event* event = nullptr);

    // ---- State
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    unsigned state() const;
    // Called after enabled, selected or highlighted change.
    virtual void stateDidChange() { setNeedsDisplay(); }
    ControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ControlContentHorizontalAlignment a) { hAlign_ = a; setNeedsLayout(); }
    ControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ControlContentVerticalAlignment a) { vAlign_ = a; setNeedsLayout(); }

    // ---- Tracking (override in subclasses)
    virtual bool beginTracking(const Touch& touch, const Event* event);
    virtual bool continueTracking(const Touch& touch, const Event* event);
    // The touch comes as a pointer here, unlike in the two methods above, so overrides must allow
    // for null.
    virtual void endTracking(const Touch* touch, const Event* event);
    virtual void cancelTracking(const Event* event);
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    // Extra margin around the bounds within which a drag still counts as inside.
    static constexpr double kTrackingMargin = 70;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    std::shared_ptr<View> hitTest(Point p, const Event* event) override;

    template <class T>
    static std::string memberName(void (T::*method)(Control&)) {
        // A pointer to member converts to neither an integer nor a void pointer, so its bytes are
        // copied into the string. They may include zeros, which std::string keeps but C string
        // functions would stop at. The result is good for comparing within the running process,
        // not for showing or storing.
        std::string s(sizeof(method), '\0');
        std::memcpy(s.data(), &method, sizeof(method));
        return "m:" + s;
    }

private:
    struct Entry {
        // Serves as an identity to compare, not an owning reference; whatever the action needs of
        // its target is held in the callable.
        const void* target;
        std::string name;
        Action action;
        unsigned events;
    };
    std::vector<Entry> actions_;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool tracking_ = false, touchInside_ = false;
    // Holds a touch identifier, not a pointer, so it does not extend the touch's life. It starts
    // at -1 because 0 is an identifier a touch can have.
    std::int64_t trackingTouch_ = -1;
    int anonymous_ = 0;
    ControlContentHorizontalAlignment hAlign_ = ControlContentHorizontalAlignment::Center;
    ControlContentVerticalAlignment vAlign_ = ControlContentVerticalAlignment::Center;
};

}  // namespace ui
