/*
 * Shows a movable window onto its content: the content offset is the origin of the view's own
 * bounds. A pan runs through dragBegan, dragMoved and dragEnded; the release picks a target and
 * hands a Motion to a repeating timer, whose step() moves the offset by elapsed time. Pinches and
 * zoom calls meet in applyZoom, which scales the delegate's view around an anchor. Offset changes
 * end up in setBounds, which runs the subclass hook, moves the indicators and tells the delegate.
 * Drags, pinches and animations share one Motion and one timer, so each calls stopScrolling before
 * it takes over.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "ui/Gestures.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {

constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorMargin = 3;
constexpr double kIndicatorMinLength = 7;
constexpr double kIndicatorHideDelay = 0.5;
// The share of a pull past the edge that the content follows at first; rubberBand lets it fall off
// further out.
constexpr double kRubberBand = 0.55;
// In points. step() counts a motion as arrived below this distance, and dragEnded starts no motion
// for less.
constexpr double kStopDistance = 0.5;
// Paging and bounce-back approach their target faster than a free fling.
constexpr double kSettleRate = 0.99;
// How far a fling may carry the content past an edge before it returns.
constexpr double kMaxOvershoot = 60;

// Seconds by which to multiply a release speed to get the distance still to travel, when the speed
// shrinks by the factor rate each millisecond. A rate of 0.998 gives about 0.4995, so 1000 points
// per second carry the content about 500 points. The rate must lie between 0 and 1, both excluded:
// at 1 the logarithm is 0.
double distanceFactor(double rate) { return -1.0 / (1000.0 * std::log(rate)); }

// The scroll view's pan: refuses to begin along an axis that cannot scroll,
// so horizontal swipes still reach rows of a vertical list; a touch on
// moving content stops it.
class ScrollPan : public PanGestureRecognizer {
public:
    explicit ScrollPan(ScrollView* owner) : owner_(owner) {}
    std::string className() const override { return "ScrollViewPanGestureRecognizer"; }
    void touchesBegan(const TouchSet& touches, const Event& event) override {
        // Read before stopScrolling, which clears both flags. The result is kept on the owner so
        // that a subclass can tell a touch that stopped a fling from a tap.
        bool moving = owner_->isDecelerating() || owner_->isScrollAnimating();
        if (moving) owner_->stopScrolling();
        // The window tracks the touch before handing it over: the first finger counts one.
        if (numberOfTouches() <= 1) owner_->setTouchStoppedScrolling(moving);
        PanGestureRecognizer::touchesBegan(touches, event);
    }

protected:
    // The larger component of the translation picks the axis, and a tie counts as horizontal. With
    // content 320 wide in a view 320 wide and no insets, a move of (6, -4) is refused unless
    // horizontal bouncing is forced, because the content has to be larger than the view, not
    // equal.
    bool shouldBeginWithTranslation(Point t) const override {
        if (!owner_->isScrollEnabled()) return false;
        Size content = owner_->contentSize();
        EdgeInsets in = owner_->contentInset();
        Size b = owner_->bounds().size;
        bool h = content.width + in.left + in.right > b.width || owner_->alwaysBounceHorizontal();
        bool v = content.height + in.top + in.bottom > b.height || owner_->alwaysBounceVertical();
        if (std::abs(t.x) >= std::abs(t.y)) return h;
        return v;
    }

private:
    // Not owning: the scroll view holds this recognizer through pan_, so a shared pointer back
    // would keep both alive.
    ScrollView* owner_;
};

}  // namespace

// One running animation. Approach closes in on its target exponentially and has no fixed end time,
// which suits flings; Ease follows a timing curve for a fixed duration. A zoom uses Ease as well,
// but interpolates the scale and leaves from and to unused.
struct ScrollView::Motion {
    enum class Kind { Approach, Ease } kind = Kind::Ease;
    fnd::Micros t0 = 0;
    Point from, to;
    double rate = kDecelerationRateNormal;
    double duration = kAnimationDuration;
    TimingFunction timing = TimingFunction::easeInEaseOut();
    std::optional<Point> thenEaseTo;  // bounce: back to the edge afterwards
    bool deceleration = false;        // ends with didEndDecelerating, else didEndScrollingAnimation
    // Zoom animation.
    bool zoom = false;
    double zoomFrom = 1, zoomTo = 1;
    Point anchorInView, anchorInZoomView;
};

ScrollView::ScrollView() {
    setClipsToBounds(true);
    auto pan = std::make_shared<ScrollPan>(this);
    pan->addTarget([this](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        // Translation and velocity are measured in the superview, because this view's own
        // coordinates shift with every offset the drag sets.
        const View* ref = superviewPtr();
        switch (g.state()) {
            // Recognition comes after the finger has already moved, so the translation gathered so
            // far is applied at once instead of waiting for the next change.
            case GestureState::Began: dragBegan(); dragMoved(p.translationInView(ref)); break;
            case GestureState::Changed: dragMoved(p.translationInView(ref)); break;
            case GestureState::Ended: dragEnded(p.velocityInView(ref)); break;
            case GestureState::Cancelled:
            case GestureState::Failed: dragCancelled(); break;
            default: break;
        }
    }, this);
    pan_ = pan;
    addGestureRecognizer(pan_);
    pinch_ = std::make_shared<PinchGestureRecognizer>();
    pinch_->addTarget([this](GestureRecognizer& g) {
        auto& p = static_cast<PinchGestureRecognizer&>(g);
        // The location in this view includes the content offset. Subtracting it gives a point
        // relative to the visible corner, which is what the zoom anchors expect.
        Point c = p.locationInView(this) - contentOffset();
        switch (g.state()) {
            case GestureState::Began: pinchBegan(c); pinchChanged(p.scale(), c); break;
            case GestureState::Changed: pinchChanged(p.scale(), c); break;
            case GestureState::Ended:
            case GestureState::Cancelled: pinchEnded(); break;
            default: break;
        }
    }, this);
    addGestureRecognizer(pinch_);
}

ScrollView::ScrollView(const Rect& frame) : ScrollView() { setFrame(frame); }

ScrollView::~ScrollView() {
    // Both timers hold the view weakly, but the repeating one would go on firing with nothing to
    // do.
    if (timer_) timer_->invalidate();
    if (indicatorTimer_) indicatorTimer_->invalidate();
}

// ---- Content

void ScrollView::setContentSize(Size s) {
    // The offset stays as it is, even when the new size puts it out of range. A caller that
    // shrinks the content clamps the offset itself, as TableView does after a reload.
    if (s == contentSize_) return;
    contentSize_ = s;
    updateIndicators();
    setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets i) {
    contentInset_ = i;
    updateIndicators();
}

void ScrollView::setContentOffset(Point p) { setContentOffset(p, false); }

// Stops any fling or animation first, so that the old motion cannot overwrite the new offset on
// its next step. The point is not clamped, so callers may place the content outside its edges. An
// animated call to the current offset takes the immediate path and sends no end-of-animation
// message.
void ScrollView::setContentOffset(Point p, bool animated) {
    stopScrolling();
    if (!animated || p == contentOffset()) {
        applyContentOffset(p);
        return;
    }
    auto m = std::make_unique<Motion>();
    m->kind = Motion::Kind::Ease;
    m->from = contentOffset();
    m->to = p;
    m->duration = kAnimationDuration;
    m->timing = TimingFunction::easeInEaseOut();
    animatingOffset_ = true;
    startMotion(std::move(m));
}

// Goes through setBounds rather than storing an offset, so the hook, the indicators and the
// delegate follow each change. It leaves a running motion alone, which is why step() and the drag
// code use it instead of setContentOffset.
void ScrollView::applyContentOffset(Point p, bool) {
    Rect b = bounds();
    b.origin = p;
    setBounds(b);
}

void ScrollView::setBounds(const Rect& b) {
    Rect old = bounds();
    // The order matters. The base class stores the bounds first, so the code below reads the new
    // offset. The subclass hook then places its content, the indicators come next so that they end
    // up in front of views the hook raised, and the delegate is told last, when the view is in its
    // new state.
    View::setBounds(b);
    if (old.origin != b.origin) {
        contentOffsetDidChange();
        updateIndicators();
        if (auto d = delegate()) d->scrollViewDidScroll(*this);
    } else if (old.size != b.size) {
        updateIndicators();
    }
}

void ScrollView::setFrame(const Rect& f) {
    View::setFrame(f);
    updateIndicators();
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Never below the minimum, as std::clamp in clampOffset requires. Content 1000 high with a bottom
// inset of 20 in a view 500 high gives 520. Content only 100 high would give -380; with a top
// inset of 64 the result is then -64, equal to the minimum, so short content rests at the top.
Point ScrollView::maximumContentOffset() const {
    Size b = bounds().size;
    double maxX = std::max(-contentInset_.left, contentSize_.width + contentInset_.right - b.width);
    double maxY = std::max(-contentInset_.top, contentSize_.height + contentInset_.bottom - b.height);
    return {maxX, maxY};
}

Point ScrollView::clampOffset(Point p) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

bool ScrollView::canScrollHorizontally() const {
    return contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width || alwaysBounceH_;
}

bool ScrollView::canScrollVertically() const {
    return contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height || alwaysBounceV_;
}

// Moves no further than needed on each axis. A rect larger than the view shows its start: with 0
// to 100 visible, a rect from 150 to 300 gives min(150, 200) = 150, while one from 150 to 180
// gives 80. If the clamped offset is the present one, nothing is stopped or started.
void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
    Rect visible = bounds();
    Point o = visible.origin;
    if (r.minX() < visible.minX()) o.x = r.minX();
    else if (r.maxX() > visible.maxX()) o.x = std::min(r.minX(), r.maxX() - visible.size.width);
    if (r.minY() < visible.minY()) o.y = r.minY();
    else if (r.maxY() > visible.maxY()) o.y = std::min(r.minY(), r.maxY() - visible.size.height);
    o = clampOffset(o);
    if (o != contentOffset()) setContentOffset(o, animated);
}

// Affects the finger only; setContentOffset and the other calls from code still scroll.
void ScrollView::setScrollEnabled(bool e) {
    scrollEnabled_ = e;
    if (pan_) pan_->setEnabled(e);
}

void ScrollView::setDelaysContentTouches(bool d) {
    delaysContentTouches_ = d;
    if (pan_) pan_->setDelaysTouchesBegan(d);
}

void ScrollView::setCanCancelContentTouches(bool c) {
    canCancelContentTouches_ = c;
    if (pan_) pan_->setCancelsTouchesInView(c);
}

void ScrollView::scrollToTop() {
    if (!scrollsToTop_) return;
    auto d = delegate();
    if (d && !d->scrollViewShouldScrollToTop(*this)) return;
    setContentOffset({contentOffset().x, -contentInset_.top}, true);
    if (auto d2 = delegate()) d2->scrollViewDidScrollToTop(*this);
}

// ---- Dragging

Point ScrollView::rubberBand(Point p) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Size b = bounds().size;
    auto band = [](double v, double lo1, double hi1, double dim) {
        // A view without extent has no scale for the resistance, and the formula below would
        // divide by zero.
        if (dim <= 0) return std::clamp(v, lo1, hi1);
        // Resistance past an edge. In a view 500 long a pull of 100 gives 1 - 1/1.11, about 0.099,
        // times 500, so the content follows by about 50 points. The result approaches the view's
        // length but does not reach it, however far the finger goes.
        auto soft = [dim](double excess) { return (1.0 - 1.0 / (excess * kRubberBand / dim + 1.0)) * dim; };
        if (v < lo1) return lo1 - soft(lo1 - v);
        if (v > hi1) return hi1 + soft(v - hi1);
        return v;
    };
    return {band(p.x, lo.x, hi.x, b.width), band(p.y, lo.y, hi.y, b.height)};
}

void ScrollView::dragBegan() {
    stopScrolling();
    auto keep = shared_from_this();
    tracking_ = true;
    dragging_ = true;
    // 0 means undecided, 1 horizontal and 2 vertical. With directional lock the first movement
    // decides, and the axis holds until the next drag.
    lockedAxis_ = 0;
    dragStartOffset_ = contentOffset();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    updateIndicators();
}

void ScrollView::dragMoved(Point t) {
    if (!dragging_) return;
    bool h = canScrollHorizontally(), v = canScrollVertically();
    if (directionalLock_ && lockedAxis_ == 0 && (std::abs(t.x) > 0 || std::abs(t.y) > 0))
        lockedAxis_ = std::abs(t.x) >= std::abs(t.y) ? 1 : 2;
    if (lockedAxis_ == 1) v = false;
    if (lockedAxis_ == 2) h = false;
    // Starts from the offset at the beginning of the drag, since the translation is the total
    // since then. Adding it to the current offset would count earlier movement twice and apply the
    // resistance again and again. A finger moving down lowers the offset, hence the minus.
    Point p = dragStartOffset_;
    if (h) p.x -= t.x;
    if (v) p.y -= t.y;
    p = bounces_ ? rubberBand(p) : clampOffset(p);
    if (p != contentOffset()) applyContentOffset(p);
}

// Pages are counted from offset 0. With pages of 320 and an offset of 330, a content velocity
// above 300 gives 640, one below -300 gives 320, and a slow release rounds to 320. The clamp lets
// a shorter last page end at the content's edge.
Point ScrollView::pageTarget(Point contentVelocity) const {
    Size page = bounds().size;
    Point o = contentOffset();
    auto axis = [](double offset, double v, double pageLen, double lo, double hi) {
        if (pageLen <= 0) return std::clamp(offset, lo, hi);
        double start = std::floor(offset / pageLen);
        double frac = offset / pageLen - start;
        double target;
        // A flick moves one page in its direction; a slow release goes to the nearer page.
        if (v > 300) target = (start + 1) * pageLen;
        else if (v < -300) target = start * pageLen;
        else target = std::round(offset / pageLen) * pageLen;
        (void)frac;
        return std::clamp(target, lo, hi);
    };
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {axis(o.x, contentVelocity.x, page.width, lo.x, hi.x), axis(o.y, contentVelocity.y, page.height, lo.y, hi.y)};
}

Point ScrollView::decelerationTarget(Point velocity) const {
    double f = distanceFactor(decelerationRate_);
    Point cv{-velocity.x, -velocity.y};
    return contentOffset() + Point{cv.x * f, cv.y * f};
}

// Turns the release into a target and, if that is far enough away, into a deceleration. Content
// velocity is the finger's with its sign reversed, and zero on an axis that cannot scroll or is
// locked out.
void ScrollView::dragEnded(Point fingerVelocity) {
    if (!dragging_) {
        tracking_ = false;
        return;
    }
    auto keep = shared_from_this();
    tracking_ = false;
    dragging_ = false;
    Point cv{canScrollHorizontally() ? -fingerVelocity.x : 0, canScrollVertically() ? -fingerVelocity.y : 0};
    if (lockedAxis_ == 1) cv.y = 0;
    if (lockedAxis_ == 2) cv.x = 0;
    Point current = contentOffset();
    Point natural = current;
    Point target;
    if (paging_) {
        target = pageTarget(cv);
    } else {
        double f = distanceFactor(decelerationRate_);
        natural = current + Point{cv.x * f, cv.y * f};
        target = clampOffset(natural);
    }
    // The delegate gets the target by reference and may change it; its velocity is in points per
    // millisecond. The result is clamped again, then compared with this copy to see whether the
    // delegate chose another place.
    Point proposed = target;
    if (auto d = delegate()) d->scrollViewWillEndDragging(*this, {cv.x / 1000.0, cv.y / 1000.0}, target);
    target = clampOffset(target);
    bool delegateChanged = target != proposed;
    bool decelerate = std::abs(target.x - current.x) >= kStopDistance || std::abs(target.y - current.y) >= kStopDistance;
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (!decelerate) {
        if (target != current) applyContentOffset(target);
        updateIndicators();
        hideIndicatorsLater();
        return;
    }
    // Set before the delegate is told, because a stopScrolling from that call clears it, and the
    // test below then drops the deceleration.
    decelerating_ = true;
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
    if (!decelerating_) return;  // the delegate stopped it
    auto m = std::make_unique<Motion>();
    m->kind = Motion::Kind::Approach;
    m->deceleration = true;
    m->from = current;
    // Content released outside its edges returns at the faster settle rate, and so does paging. A
    // target the delegate moved keeps the normal rate. None of these cases overshoots.
    bool outside = current != clampOffset(current);
    if (paging_ || outside || delegateChanged) {
        m->to = target;
        m->rate = paging_ || outside ? kSettleRate : decelerationRate_;
    } else {
        m->rate = decelerationRate_;
        m->to = target;
        if (bounces_ && natural != target) {
            // Carry past the edge a little, then come back.
            Point over = target;
            auto lim = [](double n, double t) {
                // Overshoot is 15 percent of the distance the fling would have gone past the edge.
                // With the edge at 500 and a natural end at 600 the content goes to 515; a natural
                // end at 900 or beyond stops at 560. An axis that stays in range has an excess of
                // 0 and keeps its target.
                double e = n - t;
                return t + std::clamp(e * 0.15, -kMaxOvershoot, kMaxOvershoot);
            };
            over.x = lim(natural.x, target.x);
            over.y = lim(natural.y, target.y);
            m->to = over;
            m->thenEaseTo = target;
        }
    }
    startMotion(std::move(m));
}

// Takes the path of a release without speed, so the delegate gets its end-of-drag calls and
// content pulled past an edge still returns.
void ScrollView::dragCancelled() { dragEnded({0, 0}); }

// Freezes the content where it is and sends no delegate message. The drag flags stay, as they
// belong to the gesture.
void ScrollView::stopScrolling() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    motion_.reset();
    decelerating_ = false;
    animatingOffset_ = false;
}

// ---- Motion on the clock

void ScrollView::startMotion(std::unique_ptr<Motion> m) {
    m->t0 = fnd::Clock::monotonicNow();
    motion_ = std::move(m);
    // A timer that still runs is reused. It holds the view weakly, so a scroll in progress does
    // not keep the view alive.
    if (!timer_ || !timer_->isValid()) {
        std::weak_ptr<Responder> weak = weak_from_this();
        timer_ = fnd::Timer::scheduled(kStepInterval, true, [weak](fnd::Timer&) {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->step();
        }, true);
    }
    updateIndicators();
}

// Computes the position from the elapsed time, not from the previous step, so a late tick skips
// ahead and the motion does not get longer.
void ScrollView::step() {
    if (!motion_) {
        if (timer_) timer_->invalidate();
        timer_.reset();
        return;
    }
    auto keep = shared_from_this();
    Motion& m = *motion_;
    double t = fnd::microsToSeconds(fnd::Clock::monotonicNow() - m.t0);
    bool done = false;
    Point p;
    if (m.kind == Motion::Kind::Approach) {
        // The share of the distance left after t seconds. At a rate of 0.99 it is about 0.37 after
        // 100 ms, and a distance of 300 points falls below half a point after about 640 ms. The
        // curve starts at the release speed when the distance came from distanceFactor with the
        // same rate.
        double remain = std::pow(m.rate, t * 1000.0);
        Point d = m.to - m.from;
        p = m.to - Point{d.x * remain, d.y * remain};
        if (std::abs(d.x * remain) < kStopDistance && std::abs(d.y * remain) < kStopDistance) {
            p = m.to;
            done = true;
        }
    } else {
        double u = m.duration > 0 ? std::min(1.0, t / m.duration) : 1.0;
        double e = m.timing.evaluate(u);
        if (m.zoom) {
            double s = m.zoomFrom + (m.zoomTo - m.zoomFrom) * e;
            applyZoom(s, m.anchorInView, m.anchorInZoomView);
            // The end of a zoom is reported as such, not as the end of a scrolling animation. The
            // motion is cleared first, so the delegate finds the view at rest.
            if (u >= 1) {
                motion_.reset();
                finishMotion();
                if (auto d = delegate()) {
                    d->scrollViewDidEndZooming(*this, zoomView().get(), zoom_);
                }
            }
            return;
        }
        p = m.from + (m.to - m.from) * e;
        done = u >= 1;
        if (done) p = m.to;
    }
    if (p != contentOffset()) applyContentOffset(p);
    // A scroll callback that stops the motion frees the object m refers to, so motion_ is tested
    // before m is read again.
    if (!done || !motion_) return;
    if (m.thenEaseTo) {
        auto back = std::make_unique<Motion>();
        back->kind = Motion::Kind::Ease;
        // The way back counts as part of the same deceleration, so the delegate hears of one end,
        // after the bounce. The timer and decelerating_ simply carry on.
        back->deceleration = m.deceleration;
        back->from = m.to;
        back->to = *m.thenEaseTo;
        back->duration = 0.35;
        back->timing = TimingFunction::easeOut();
        back->t0 = fnd::Clock::monotonicNow();
        motion_ = std::move(back);
        return;
    }
    // Copied because the reset below destroys the motion. The delegate is called last, when the
    // flags are clear and it can start another scroll.
    bool deceleration = m.deceleration;
    motion_.reset();
    finishMotion();
    if (auto d = delegate()) {
        if (deceleration) d->scrollViewDidEndDecelerating(*this);
        else d->scrollViewDidEndScrollingAnimation(*this);
    }
}

void ScrollView::finishMotion() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    decelerating_ = false;
    animatingOffset_ = false;
    updateIndicators();
    hideIndicatorsLater();
}

// ---- Indicators

void ScrollView::setIndicatorStyle(ScrollViewIndicatorStyle s) {
    indicatorStyle_ = s;
    Color c = s == ScrollViewIndicatorStyle::White ? Color::white().withAlpha(0.7) : Color::black().withAlpha(s == ScrollViewIndicatorStyle::Black ? 0.6 : 0.35);
    if (hIndicator_) hIndicator_->setBackgroundColor(c);
    if (vIndicator_) vIndicator_->setBackgroundColor(c);
}

void ScrollView::ensureIndicators() {
    // While no shared_ptr owns the view, as during construction, there are no indicators to add.
    // Callers therefore check hIndicator_ afterwards; both are created together, so one test
    // covers both.
    if (weak_from_this().expired()) return;
    if (!hIndicator_) {
        hIndicator_ = std::make_shared<View>();
        vIndicator_ = std::make_shared<View>();
        for (auto& v : {hIndicator_, vIndicator_}) {
            v->setUserInteractionEnabled(false);
            v->layer()->setCornerRadius(kIndicatorThickness / 2);
            v->setHidden(true);
        }
        setIndicatorStyle(indicatorStyle_);
    }
    for (auto& v : {hIndicator_, vIndicator_}) {
        if (v->superviewPtr() != this) addSubview(v);
        else bringSubviewToFront(v.get());
    }
}

void ScrollView::updateIndicators() {
    bool active = dragging_ || decelerating_ || animatingOffset_ || zooming_ || indicatorsShown_;
    if (!active) {
        if (hIndicator_) hIndicator_->setHidden(true);
        if (vIndicator_) vIndicator_->setHidden(true);
        return;
    }
    Rect b = bounds();
    // Compares the bare content size, without insets, so a view that scrolls just because bouncing
    // is forced shows no indicator.
    bool showH = showsH_ && contentSize_.width > b.size.width && b.size.width > 0;
    bool showV = showsV_ && contentSize_.height > b.size.height && b.size.height > 0;
    if (!showH && !showV) {
        if (hIndicator_) hIndicator_->setHidden(true);
        if (vIndicator_) vIndicator_->setHidden(true);
        return;
    }
    ensureIndicators();
    if (!hIndicator_) return;
    EdgeInsets in = indicatorInsets_;
    if (showV) {
        // Each end of the track keeps a margin, and 3.5 points more are left free when both
        // indicators show, so they do not meet in the corner. For a view 500 high and content of
        // 2000 without insets the track is 494 and the indicator 494 * 500 / 2000 = 123.5 long.
        double track = b.size.height - 2 * kIndicatorMargin - in.top - in.bottom - (showH ? kIndicatorThickness + 1 : 0);
        double total = contentSize_.height + contentInset_.top + contentInset_.bottom;
        double len = std::max(kIndicatorMinLength, track * b.size.height / total);
        double range = std::max(1.0, total - b.size.height);
        // Clamped so that the indicator rests at the end of its track while the content is pulled
        // past an edge.
        double frac = std::clamp((b.origin.y + contentInset_.top) / range, 0.0, 1.0);
        // The indicators are subviews and would scroll away with the content, so the offset is
        // added back each time. In the example above, halfway at offset 750, y is 750 + 3 + 370.5
        // * 0.5 = 938.25.
        double y = b.origin.y + kIndicatorMargin + in.top + (track - len) * frac;
        vIndicator_->setFrame({b.origin.x + b.size.width - kIndicatorThickness - kIndicatorMargin - in.right, y,
                               kIndicatorThickness, len});
    }
    vIndicator_->setHidden(!showV);
    if (showH) {
        double track = b.size.width - 2 * kIndicatorMargin - in.left - in.right - (showV ? kIndicatorThickness + 1 : 0);
        double total = contentSize_.width + contentInset_.left + contentInset_.right;
        double len = std::max(kIndicatorMinLength, track * b.size.width / total);
        double range = std::max(1.0, total - b.size.width);
        double frac = std::clamp((b.origin.x + contentInset_.left) / range, 0.0, 1.0);
        double x = b.origin.x + kIndicatorMargin + in.left + (track - len) * frac;
        hIndicator_->setFrame({x, b.origin.y + b.size.height - kIndicatorThickness - kIndicatorMargin - in.bottom, len,
                               kIndicatorThickness});
    }
    hIndicator_->setHidden(!showH);
}

void ScrollView::hideIndicatorsLater() {
    indicatorsShown_ = true;
    // Restarting the delay keeps the indicators up until half a second after the last request.
    // When the timer fires during a new drag or motion, updateIndicators still finds that active
    // and leaves them visible.
    if (indicatorTimer_) indicatorTimer_->invalidate();
    std::weak_ptr<Responder> weak = weak_from_this();
    indicatorTimer_ = fnd::Timer::scheduled(kIndicatorHideDelay, false, [weak](fnd::Timer&) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
            self->indicatorsShown_ = false;
            self->updateIndicators();
        }
    }, true);
    updateIndicators();
}

void ScrollView::flashScrollIndicators() { hideIndicatorsLater(); }

void ScrollView::didAddSubview(View* subview) {
    View::didAddSubview(subview);
    // Indicators stay above the content.
    if (hIndicator_ && subview != hIndicator_.get() && subview != vIndicator_.get() && hIndicator_->superviewPtr() == this) {
        bringSubviewToFront(hIndicator_.get());
        bringSubviewToFront(vIndicator_.get());
    }
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    updateIndicators();
}

// ---- Zoom

std::shared_ptr<View> ScrollView::zoomView() {
    auto d = delegate();
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::applyZoom(double scale, Point anchorInView, Point anchorInZoomView) {
    auto zv = zoomView();
    if (!zv || scale <= 0) return;
    auto keep = shared_from_this();
    Size base = zv->bounds().size;
    zoom_ = scale;
    zv->setTransform(AffineTransform::scale(scale, scale));
    Point anchor = zv->layer()->anchorPoint();
    // Puts the scaled view's top left corner at the content origin, whatever its anchor point.
    zv->setCenter({base.width * scale * anchor.x, base.height * scale * anchor.y});
    // Set before the offset is clamped below, since the clamp uses the new size.
    contentSize_ = {base.width * scale, base.height * scale};
    // Keeps the anchor still on screen. A point at 100 in the zoomed view, scaled by 2, lies at
    // 200 in the content; to show it 160 from the visible edge the offset must be 40.
    Point o{anchorInZoomView.x * scale - anchorInView.x, anchorInZoomView.y * scale - anchorInView.y};
    // During a pinch that may bounce, the offset is left free so that the content stays under the
    // fingers; pinchEnded brings it back into range.
    if (!zooming_ || !bouncesZoom_) o = clampOffset(o);
    applyContentOffset(o);
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double s, bool animated) {
    auto zv = zoomView();
    if (!zv) return;
    // The upper limit is raised to the lower one if they are reversed, because std::clamp needs
    // them in order.
    s = std::clamp(s, minZoom_, std::max(minZoom_, maxZoom_));
    Size vis = bounds().size;
    Point anchorInView{vis.width / 2, vis.height / 2};
    // The middle of the visible area in the zoomed view's unscaled coordinates. At offset 100,
    // zoom 2 and a view 320 wide that is (100 + 160) / 2 = 130.
    Point anchorInZoom{(contentOffset().x + anchorInView.x) / zoom_, (contentOffset().y + anchorInView.y) / zoom_};
    if (!animated) {
        applyZoom(s, anchorInView, anchorInZoom);
        return;
    }
    startZoomMotion(s, anchorInView, anchorInZoom);
}

void ScrollView::startZoomMotion(double to, Point anchorInView, Point anchorInZoom) {
    stopScrolling();
    auto m = std::make_unique<Motion>();
    m->kind = Motion::Kind::Ease;
    m->zoom = true;
    m->zoomFrom = zoom_;
    m->zoomTo = to;
    m->anchorInView = anchorInView;
    m->anchorInZoomView = anchorInZoom;
    startMotion(std::move(m));
}

void ScrollView::zoomToRect(const Rect& r, bool animated) {
    auto zv = zoomView();
    if (!zv || r.size.width <= 0 || r.size.height <= 0) return;
    Size vis = bounds().size;
    // The smaller ratio makes the whole rect fit. A rect of 100 by 100 in a view of 320 by 480
    // gives 3.2, not 4.8.
    double s = std::min(vis.width / r.size.width, vis.height / r.size.height);
    s = std::clamp(s, minZoom_, std::max(minZoom_, maxZoom_));
    Point anchorInZoom = r.center();
    Point anchorInView{vis.width / 2, vis.height / 2};
    if (!animated) {
        applyZoom(s, anchorInView, anchorInZoom);
        applyContentOffset(clampOffset(contentOffset()));
        return;
    }
    startZoomMotion(s, anchorInView, anchorInZoom);
}

void ScrollView::pinchBegan(Point centre) {
    auto zv = zoomView();
    if (!zv) return;
    stopScrolling();
    zooming_ = true;
    pinchStartZoom_ = zoom_;
    // The content point between the fingers, fixed for the whole pinch, so the content follows
    // when the fingers move as well as spread.
    pinchAnchorInZoomView_ = {(contentOffset().x + centre.x) / zoom_, (contentOffset().y + centre.y) / zoom_};
    if (auto d = delegate()) d->scrollViewWillBeginZooming(*this, zv.get());
}

void ScrollView::pinchChanged(double scale, Point centre) {
    if (!zooming_) return;
    double s = pinchStartZoom_ * scale;
    double lo = minZoom_, hi = std::max(minZoom_, maxZoom_);
    if (!bouncesZoom_) {
        s = std::clamp(s, lo, hi);
    } else if (s > hi) {
        // With a limit of 4, a pinch to 8 shows 4 * 2^0.3, about 4.9. The result equals the limit
        // at the limit itself, so the resistance sets in without a jump.
        s = hi * std::pow(s / hi, 0.3);  // resistance beyond the limits
    } else if (s < lo) {
        s = lo * std::pow(s / lo, 0.3);
    }
    applyZoom(s, centre, pinchAnchorInZoomView_);
}

void ScrollView::pinchEnded() {
    if (!zooming_) return;
    // Cleared before the zoom returns to its limits, so that applyZoom clamps the offset again. In
    // that case step() reports the end of zooming after the animation.
    zooming_ = false;
    double lo = minZoom_, hi = std::max(minZoom_, maxZoom_);
    auto zv = zoomView();
    if (zoom_ < lo || zoom_ > hi) {
        setZoomScale(std::clamp(zoom_, lo, hi), true);
        return;
    }
    applyContentOffset(clampOffset(contentOffset()));
    if (auto d = delegate()) d->scrollViewDidEndZooming(*this, zv.get(), zoom_);
}

// ---- Layout properties

const LayoutPropertyTable& ScrollView::layoutProperties() {
    static const LayoutNames<ScrollViewIndicatorStyle> indicators = {
        {"default", ScrollViewIndicatorStyle::Default}, {"black", ScrollViewIndicatorStyle::Black},
        {"white", ScrollViewIndicatorStyle::White}};
    // Built on the first call and starting from View's table, so a layout can set the inherited
    // properties too.
    static const LayoutPropertyTable table =
        LayoutProperties<ScrollView>(View::layoutProperties())
            .add("contentSize", &ScrollView::setContentSize)
            .add("contentInset", &ScrollView::setContentInset)
            .add("pagingEnabled", &ScrollView::setPagingEnabled)
            .add("bounces", &ScrollView::setBounces)
            .add("scrollEnabled", &ScrollView::setScrollEnabled)
            .add("showsHorizontalScrollIndicator", &ScrollView::setShowsHorizontalScrollIndicator)
            .add("showsVerticalScrollIndicator", &ScrollView::setShowsVerticalScrollIndicator)
            .add("alwaysBounceVertical", &ScrollView::setAlwaysBounceVertical)
            .add("alwaysBounceHorizontal", &ScrollView::setAlwaysBounceHorizontal)
            .add("delaysContentTouches", &ScrollView::setDelaysContentTouches)
            .add("minimumZoomScale", &ScrollView::setMinimumZoomScale)
            .add("maximumZoomScale", &ScrollView::setMaximumZoomScale)
            .add("indicatorStyle", &ScrollView::setIndicatorStyle, indicators)
            .table();
    return table;
}

}  // namespace ui
