#pragma once
// Gesture recognizers: state machines over the touches of a view, with
// require-to-fail and simultaneous recognition.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Event.h"
#include "ui/Geometry.h"

namespace ui {

class View;

enum class GestureState { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4, Failed = 5,
                          Recognized = Ended };

class GestureRecognizer;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
        return false;
    }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    GestureRecognizer();
    explicit GestureRecognizer(Action action);
    virtual ~GestureRecognizer();
    virtual std::string className() const { return "GestureRecognizer"; }

    // Actions run on Began, Changed, Ended and Cancelled (discrete gestures: on recognition).
    void addTarget(Action action, const void* target = nullptr);
    void removeTarget(const void* target);

    GestureState state() const { return state_; }
    // Subclasses move the machine; Recognized/Ended, Cancelled and Failed end the gesture.
    void setState(GestureState s);
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
    bool delaysTouchesBegan() const { return delaysBegan_; }
    void setDelaysTouchesBegan(bool d) { delaysBegan_ = d; }
    bool delaysTouchesEnded() const { return delaysEnded_; }
    void setDelaysTouchesEnded(bool d) { delaysEnded_ = d; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    // This recognizer waits until `other` has failed; it fails if `other` recognizes.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    const std::vector<std::weak_ptr<GestureRecognizer>>& failureRequirements() const { return requireFail_; }

    // Centroid of the tracked touches.
    Point locationInView(const View* view) const;
    Point locationOfTouch(std::size_t index, const View* view) const;
    std::size_t numberOfTouches() const { return touches_.size(); }
    const TouchSet& trackedTouches() const { return touches_; }

    // ---- For subclasses
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    // Back to Possible after the gesture ends (clears touches).
    virtual void reset();
    // Discrete recognizers go straight to Recognized; continuous ones begin.
    virtual bool isContinuous() const { return false; }
    // Whether this recognizer may block `other` (default true) …
    virtual bool canPrevent(const GestureRecognizer& other) const { (void)other; return true; }
    // … and may be blocked by it.
    virtual bool canBePreventedBy(const GestureRecognizer& other) const { (void)other; return true; }
    virtual void ignoreTouch(const Touch& touch);

    // ---- Internal (the window's gesture arena)
    void attach(View* view) { view_ = view; }
    // A recognition that waits for a failure requirement.
    bool pendingRecognition() const { return pendingState_ != GestureState::Possible; }
    GestureState pendingState() const { return pendingState_; }
    void setPendingState(GestureState s) { pendingState_ = s; }
    void commitState(GestureState s);  // applies a state without arena checks
    void trackTouch(const TouchPtr& t);
    void untrackTouch(const TouchPtr& t);
    void sendActions();
    void setArenaHook(std::function<void(GestureRecognizer&, GestureState)> hook) { arenaHook_ = std::move(hook); }

private:
    struct Target {
        Action action;
        const void* target;
    };
    std::vector<Target> targets_;
    GestureState state_ = GestureState::Possible;
    GestureState pendingState_ = GestureState::Possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    bool delaysBegan_ = false;
    bool delaysEnded_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requireFail_;
    TouchSet touches_;
    std::optional<Point> lastLocation_;  // window point of the last touch that ended
    std::function<void(GestureRecognizer&, GestureState)> arenaHook_;
};

}  // namespace ui
