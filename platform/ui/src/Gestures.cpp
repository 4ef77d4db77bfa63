/*
 * Turns touch callbacks into tap, long press, pan, pinch, rotation and swipe gestures. Each
 * recognizer reads the touches tracked by the base class, measures them in window coordinates and
 * asks for state changes through setState. Tap and long press also depend on one-shot timers,
 * while pan, pinch and rotation keep a start value plus an accumulated base, so their result stays
 * continuous when fingers come and go or a caller sets it. reset must run between gestures, as
 * counters and bases carry over otherwise.
 */
#include "ui/Gestures.h"

#include <cmath>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "ui/View.h"

namespace ui {

namespace {
double nowSeconds() { return fnd::microsToSeconds(fnd::Clock::current().now()); }
double dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }
// Counts the fingers that stay down after this event. It works whether or not the ending touches
// are still tracked: with two tracked and one of them ending the result is 1.
std::size_t remainingAfter(const GestureRecognizer& g, const TouchSet& ending) {
    std::size_t n = g.numberOfTouches();
    for (auto& t : ending)
        for (auto& x : g.trackedTouches())
            if (x == t && n > 0) --n;
    return n;
}
Point centroid(const TouchSet& ts) {
    if (ts.empty()) return {};
    double x = 0, y = 0;
    for (auto& t : ts) { x += t->windowLocation().x; y += t->windowLocation().y; }
    return {x / double(ts.size()), y / double(ts.size())};
}
bool active(GestureState s) { return s == GestureState::Began || s == GestureState::Changed; }
}  // namespace

// ---------------------------------------------------------------- tap

TapGestureRecognizer::~TapGestureRecognizer() {
    if (timer_) timer_->invalidate();
}

// Starts the deadline afresh, dropping the previous one, so at most one timer is live. The
// callback holds a weak reference, so a waiting timer does not keep the recognizer alive, and it
// leaves a tap that is already decided or pending alone.
void TapGestureRecognizer::arm(double seconds) {
    if (timer_) timer_->invalidate();
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = fnd::Timer::scheduled(seconds, false, [weak](fnd::Timer&) {
        if (auto g = weak.lock()) {
            auto* tap = static_cast<TapGestureRecognizer*>(g.get());
            if (tap->state() == GestureState::Possible && !tap->pendingRecognition()) tap->fail();
        }
    });
}

void TapGestureRecognizer::fail() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible || pendingRecognition()) return;
    Point p = centroid(trackedTouches());
    // The first finger of the first tap fixes start_. Later fingers and later taps are measured
    // against that same point with four times the allowance, because the centroid jumps when a
    // finger joins: one at x 0 and another at x 40 move it to 20.
    if (taps_ == 0 && maxTouches_ == 0) start_ = p;
    else if (dist(start_, p) > kAllowableMovement * 4) return fail();
    maxTouches_ = std::max(maxTouches_, int(numberOfTouches()));
    if (maxTouches_ > numberOfTouchesRequired) return fail();
    (void)touches;
    // Replaces the interval timer that ran since the previous tap, so the deadline is now for
    // lifting the fingers.
    arm(kMaximumPressDuration);
}

void TapGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    if (state() != GestureState::Possible || pendingRecognition()) return;
    for (auto& t : trackedTouches())
        if (dist(t->windowLocation(), start_) > kAllowableMovement * (taps_ == 0 ? 1 : 4)) return fail();
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible || pendingRecognition()) return;
    // Fingers may lift one by one; the tap is judged when the last one leaves.
    if (remainingAfter(*this, touches) > 0) return;
    // Compares the peak number of fingers during this tap, not the number at the lift, so a
    // two-finger tap that lifts in two steps still counts as two.
    if (maxTouches_ != numberOfTouchesRequired) return fail();
    // The next tap needs its own peak. taps_ is above zero from here on, which keeps start_ from
    // being replaced.
    maxTouches_ = 0;
    ++taps_;
    if (taps_ >= numberOfTapsRequired) {
        if (timer_) timer_->invalidate();
        timer_.reset();
        setState(GestureState::Recognized);
    } else {
        // For a double tap the first lift makes taps_ 1 and waits here for the next touch; the
        // second makes it 2 and recognizes.
        arm(kMaximumTapInterval);
    }
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) { fail(); }

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    taps_ = 0;
    maxTouches_ = 0;
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// ---------------------------------------------------------------- long press

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
    if (timer_) timer_->invalidate();
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    if (state() != GestureState::Possible) {
        // A finger landing during an active press is reported as a change and does not restart the
        // timer.
        if (active(state())) setState(GestureState::Changed);
        return;
    }
    if (int(numberOfTouches()) > numberOfTouchesRequired) return setState(GestureState::Failed);
    // Waits for the remaining fingers; start_ and the timer are set when the required number is
    // down.
    if (int(numberOfTouches()) < numberOfTouchesRequired) return;
    start_ = centroid(trackedTouches());
    if (timer_) timer_->invalidate();
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = fnd::Timer::scheduled(minimumPressDuration, false, [weak](fnd::Timer&) {
        // Conditions are checked again at firing time: the press may have failed or the fingers
        // may have left since the timer was set.
        if (auto g = weak.lock())
            if (g->state() == GestureState::Possible && g->numberOfTouches() > 0) g->setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    if (state() == GestureState::Possible) {
        // Movement is limited while the press is still waiting. Once it has begun, a move of any
        // length is a Changed.
        if (dist(centroid(trackedTouches()), start_) > allowableMovement) {
            if (timer_) timer_->invalidate();
            setState(GestureState::Failed);
        }
    } else if (active(state())) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    // An active press lasts until its last finger lifts, whereas one still waiting fails at the
    // first lift.
    if (remainingAfter(*this, touches) > 0 && active(state())) return;
    if (timer_) timer_->invalidate();
    if (active(state())) setState(GestureState::Ended);
    else if (state() == GestureState::Possible) setState(GestureState::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& t, const Event& e) {
    if (timer_) timer_->invalidate();
    GestureRecognizer::touchesCancelled(t, e);
}

void LongPressGestureRecognizer::reset() {
    GestureRecognizer::reset();
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// ---------------------------------------------------------------- pan

Point PanGestureRecognizer::centroidInWindow() const { return centroid(trackedTouches()); }

bool PanGestureRecognizer::shouldBeginWithTranslation(Point t) const {
    return std::hypot(t.x, t.y) >= kHysteresis;
}

// Converts a distance, not a position: both the origin and the tip are converted and subtracted,
// so the view's own offset cancels out. For a view at (100, 50) without scaling, (10, 0) becomes
// (-90, -50) minus (-100, -50), which is (10, 0) again.
static Point windowVectorToView(Point v, const View* view) {
    if (!view) return v;
    Point a = view->convertPointFrom({0, 0}, nullptr), b = view->convertPointFrom(v, nullptr);
    return b - a;
}

static Point viewVectorToWindow(Point v, const View* view) {
    if (!view) return v;
    Point a = view->convertPointTo({0, 0}, nullptr), b = view->convertPointTo(v, nullptr);
    return b - a;
}

// Translation is the current centroid minus startWindow_ plus offsetWindow_: from 100 to 130 with
// an offset of 5 gives 35. With no finger down the last sampled centroid is used.
Point PanGestureRecognizer::translationInView(const View* view) const {
    Point c = numberOfTouches() > 0 ? centroidInWindow() : lastCentroid_;
    return windowVectorToView(c - startWindow_ + offsetWindow_, view);
}

// Moves the start to the present centroid and keeps t as the offset, so translationInView gives t
// back until the fingers move. Setting zero after each change therefore yields step-by-step
// distances.
void PanGestureRecognizer::setTranslation(Point t, const View* view) {
    offsetWindow_ = viewVectorToWindow(t, view);
    startWindow_ = numberOfTouches() > 0 ? centroidInWindow() : lastCentroid_;
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return windowVectorToView(velocity_, view); }

void PanGestureRecognizer::sample(double t) {
    Point c = centroidInWindow();
    double dt = t - lastTime_;
    // Two samples at nearly the same time would divide by almost zero, so the velocity is kept and
    // just the position and time advance.
    if (dt > 1e-6) {
        Point v{(c.x - lastCentroid_.x) / dt, (c.y - lastCentroid_.y) / dt};
        // Smooth over a few moves, as a finger's samples are noisy.
        velocity_ = {velocity_.x * 0.3 + v.x * 0.7, velocity_.y * 0.3 + v.y * 0.7};
    }
    lastCentroid_ = c;
    lastTime_ = t;
}

void PanGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    if (int(numberOfTouches()) > maximumNumberOfTouches) {
        if (state() == GestureState::Possible) setState(GestureState::Failed);
        return;
    }
    // A finger added mid-pan: keep the translation continuous.
    if (lastCount_ > 0) offsetWindow_ = lastCentroid_ - startWindow_ + offsetWindow_;
    else offsetWindow_ = {};
    startWindow_ = centroidInWindow();
    lastCentroid_ = startWindow_;
    lastTime_ = nowSeconds();
    // The jump of the centroid is not finger speed, so sampling starts over from zero.
    velocity_ = {};
    lastCount_ = numberOfTouches();
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    // Sampled before any state check, because the translation tested below is computed from
    // lastCentroid_.
    sample(nowSeconds());
    if (state() == GestureState::Possible) {
        if (int(numberOfTouches()) < minimumNumberOfTouches) return;
        Point t = lastCentroid_ - startWindow_ + offsetWindow_;
        if (shouldBeginWithTranslation(t)) setState(GestureState::Began);
    } else if (active(state())) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    std::size_t left = remainingAfter(*this, touches);
    if (left > 0) {
        // Re-base on the remaining fingers.
        TouchSet rest;
        // The tracked list may still hold the ending touches, so they are filtered out before the
        // new centroid is taken.
        for (auto& t : trackedTouches()) {
            bool ending = false;
            for (auto& e : touches) ending = ending || e == t;
            if (!ending) rest.push_back(t);
        }
        // Same re-basing as for an added finger. With fingers at 0 and 100 both moved by 20, the
        // offset becomes 20 and the start 120 when the first lifts, leaving the translation at 20.
        offsetWindow_ = lastCentroid_ - startWindow_ + offsetWindow_;
        startWindow_ = centroid(rest);
        lastCentroid_ = startWindow_;
        lastCount_ = left;
        return;
    }
    lastCount_ = 0;
    // Fingers that rested before lifting should not leave an old speed behind. This has to precede
    // the Ended request, whose actions may read the velocity.
    if (nowSeconds() - lastTime_ > 0.15) velocity_ = {};
    if (active(state())) setState(GestureState::Ended);
    else if (state() == GestureState::Possible) setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& t, const Event& e) {
    // Makes the next touch start from a zero offset instead of continuing this pan.
    lastCount_ = 0;
    GestureRecognizer::touchesCancelled(t, e);
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    startWindow_ = offsetWindow_ = lastCentroid_ = velocity_ = {};
    lastTime_ = 0;
    lastCount_ = 0;
}

// ---------------------------------------------------------------- pinch

namespace {
// A two-finger gesture ends when fewer than two fingers stay; one that never
// began fails once every finger is up.
void endTwoFingers(GestureRecognizer& g, const TouchSet& touches) {
    const auto left = remainingAfter(g, touches);
    if (left >= 2) return;
    if (active(g.state())) g.setState(GestureState::Ended);
    else if (g.state() == GestureState::Possible && left == 0) g.setState(GestureState::Failed);
}
}  // namespace

// Uses the first two tracked touches, whatever others are down, and gives 0 when there are fewer
// than two.
double PinchGestureRecognizer::spread() const {
    if (numberOfTouches() < 2) return 0;
    return dist(trackedTouches()[0]->windowLocation(), trackedTouches()[1]->windowLocation());
}

// Makes s the scale at the present spread. After setScale(1) at a spread of 200, moving to 300
// reads 1.5.
void PinchGestureRecognizer::setScale(double s) {
    base_ = s;
    startSpread_ = spread();
    scale_ = s;
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    if (numberOfTouches() == 2) {
        startSpread_ = spread();
        // The scale reached so far becomes the base, so a second finger landing again does not
        // make it jump.
        base_ = scale_;
        lastTime_ = nowSeconds();
        lastScale_ = scale_;
    } else if (numberOfTouches() > 2 && state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    // startSpread_ is the divisor below and is zero when both fingers started on the same point.
    if (numberOfTouches() < 2 || startSpread_ <= 0) return;
    scale_ = base_ * spread() / startSpread_;
    double t = nowSeconds();
    if (t - lastTime_ > 1e-6) velocity_ = (scale_ - lastScale_) / (t - lastTime_);
    lastTime_ = t;
    lastScale_ = scale_;
    if (state() == GestureState::Possible) {
        // Begins once the spread has changed by more than 8 in either direction. scale_ is already
        // up to date then, so going from 100 to 109 begins at 1.09.
        if (std::abs(spread() - startSpread_) > 8) setState(GestureState::Began);
    } else if (active(state())) {
        setState(GestureState::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) { endTwoFingers(*this, touches); }

void PinchGestureRecognizer::reset() {
    GestureRecognizer::reset();
    startSpread_ = 0;
    // The neutral scale is 1, as later spreads are multiplied by base_.
    scale_ = base_ = lastScale_ = 1;
    velocity_ = 0;
}

// ---------------------------------------------------------------- rotation

double RotationGestureRecognizer::angle() const {
    if (numberOfTouches() < 2) return 0;
    Point a = trackedTouches()[0]->windowLocation(), b = trackedTouches()[1]->windowLocation();
    return std::atan2(b.y - a.y, b.x - a.x);
}

// Makes r the rotation at the present angle, so further turning adds to it.
void RotationGestureRecognizer::setRotation(double r) {
    base_ = r;
    startAngle_ = angle();
    rotation_ = r;
}

void RotationGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    if (numberOfTouches() == 2) {
        startAngle_ = angle();
        base_ = rotation_;
        lastTime_ = nowSeconds();
        lastRotation_ = rotation_;
    } else if (numberOfTouches() > 2 && state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void RotationGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    if (numberOfTouches() < 2) return;
    // The angle flips sign at half a turn, so the difference is brought back to the shorter way
    // round: from 3.1 to -3.1 is -6.2, which becomes about 0.083.
    double d = angle() - startAngle_;
    while (d > M_PI) d -= 2 * M_PI;
    while (d < -M_PI) d += 2 * M_PI;
    rotation_ = base_ + d;
    double t = nowSeconds();
    if (t - lastTime_ > 1e-6) velocity_ = (rotation_ - lastRotation_) / (t - lastTime_);
    lastTime_ = t;
    lastRotation_ = rotation_;
    if (state() == GestureState::Possible) {
        // The threshold is about 4 degrees, measured from the angle at which the fingers landed.
        if (std::abs(d) > 0.07) setState(GestureState::Began);
    } else if (active(state())) {
        setState(GestureState::Changed);
    }
}

void RotationGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) { endTwoFingers(*this, touches); }

void RotationGestureRecognizer::reset() {
    GestureRecognizer::reset();
    startAngle_ = rotation_ = base_ = velocity_ = lastRotation_ = 0;
}

// ---------------------------------------------------------------- swipe

namespace {
// When a touch happened: its event's stamp (a replayed touch's planned time).
double eventSeconds(const Event& event) { return event.timestamp() > 0 ? event.timestamp() : nowSeconds(); }
}  // namespace

// Returns true once the swipe is decided, also when it was decided earlier, and false while it may
// still succeed. The time limit is tested first, so a slow drag fails however far it went.
bool SwipeGestureRecognizer::check(bool final, double now) {
    if (state() != GestureState::Possible) return true;
    if (now - startTime_ > kMaximumDuration) {
        setState(GestureState::Failed);
        return true;
    }
    Point c = centroid(trackedTouches());
    double dx = c.x - start_.x, dy = c.y - start_.y;
    // For each direction, on is the travel along it and off the travel sideways. A move of dx 60,
    // dy -10 gives Right an on of 60 and an off of -10, and Left an on of -60; y grows downwards.
    struct Dir { unsigned bit; double on, off; };
    Dir dirs[] = {{SwipeDirectionRight, dx, dy}, {SwipeDirectionLeft, -dx, dy},
                  {SwipeDirectionDown, dy, dx}, {SwipeDirectionUp, -dy, dx}};
    for (auto& d : dirs) {
        if (!(direction & d.bit)) continue;
        // The sideways allowance is a share of the distance covered, so a longer swipe may stray
        // further.
        if (d.on >= kMinimumDistance && std::abs(d.off) <= d.on * kMaximumDeviation) {
            setState(GestureState::Recognized);
            return true;
        }
    }
    // Clearly going another way.
    bool wrong = true;
    for (auto& d : dirs)
        if ((direction & d.bit) && d.on > -kMinimumDistance / 2 && std::abs(d.off) <= std::max(kMinimumDistance, d.on))
            wrong = false;
    if (wrong || final) {
        setState(GestureState::Failed);
        return true;
    }
    return false;
}

void SwipeGestureRecognizer::touchesBegan(const TouchSet&, const Event& event) {
    if (int(numberOfTouches()) > numberOfTouchesRequired) return setState(GestureState::Failed);
    // Each finger that lands restarts both the point and the clock, so the time limit runs from
    // the last one.
    start_ = centroid(trackedTouches());
    startTime_ = eventSeconds(event);
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet&, const Event& event) {
    // Fewer fingers than required are not judged yet, so a two-finger swipe cannot fail on its
    // first finger's movement.
    if (int(numberOfTouches()) == numberOfTouchesRequired) check(false, eventSeconds(event));
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&, const Event& event) {
    // A lift is the final check: what does not match by now fails.
    if (state() == GestureState::Possible) check(true, eventSeconds(event));
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet& t, const Event& e) { GestureRecognizer::touchesCancelled(t, e); }

void SwipeGestureRecognizer::reset() {
    GestureRecognizer::reset();
    // start_ can stay as it is, since the next touchesBegan sets it before use.
    startTime_ = 0;
}

}  // namespace ui
