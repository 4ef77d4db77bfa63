/*
 * Draws a spinner of twelve spokes and advances it from elapsed time. Starting records a monotonic
 * time and schedules a repeating timer; a tick turns the time since then into phase_ and asks for
 * a redraw when that value changes, and drawing maps phase_ to spoke opacity. Stopping invalidates
 * the timer and may hide the view.
 */
#include "ui/ActivityIndicatorView.h"

#include <cmath>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "ui/Canvas.h"
#include "ui/LayoutProperties.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style) : style_(style) {
    Size s = sizeThatFits({});
    View::setFrame({0, 0, s.width, s.height});
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    // The run loop may still hold the timer, so it is cancelled here rather than left to tick for
    // a dead view.
    if (timer_) timer_->invalidate();
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle s) {
    style_ = s;
    // The centre stays put while the size changes: a 20-point view at (10, 10) becomes a 37-point
    // view at (1.5, 1.5).
    Rect f = frame();
    Size size = sizeThatFits({});
    setFrame({f.midX() - size.width / 2, f.midY() - size.height / 2, size.width, size.height});
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // A running spinner stays visible; the new flag then takes effect in stopAnimating.
    if (!animating_) setHidden(h);
}

void ActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    startMicros_ = fnd::Clock::monotonicNow();
    phase_ = 0;
    // The view owns the timer, so a strong capture would form a cycle and keep both alive.
    std::weak_ptr<Responder> weak = weak_from_this();
    timer_ = fnd::Timer::scheduled(kStepInterval, true, [weak](fnd::Timer&) {
        auto self = std::static_pointer_cast<ActivityIndicatorView>(weak.lock());
        if (!self) return;
        // Phase comes from the clock, not from counting ticks, so a late tick skips spokes instead
        // of slowing the turn. The 1e-3 absorbs a slightly early tick: 2.9995 steps counts as 3.
        double t = fnd::microsToSeconds(fnd::Clock::monotonicNow() - self->startMicros_);
        int p = int(std::floor(t / kStepInterval + 1e-3)) % 12;
        if (p != self->phase_) {
            self->phase_ = p;
            self->setNeedsDisplay();
        }
    }, true);
    setNeedsDisplay();
}

void ActivityIndicatorView::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (!animating_) return;
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
    setNeedsDisplay();
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
    return style_ == ActivityIndicatorViewStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::drawRect(Canvas& canvas, const Rect&) {
    Rect b = bounds();
    Color c = color_.value_or(style_ == ActivityIndicatorViewStyle::Gray ? Color::gray(0.5) : Color::white());
    double r = std::min(b.size.width, b.size.height) / 2;
    Point o = b.center();
    // At 20 points r is 10, inner 4.5 and w 1.8. Spokes end at r - w / 2 = 9.1, which leaves room
    // for the round cap.
    double inner = r * 0.45, w = std::max(1.5, r * 0.18);
    canvas.save();
    canvas.setLineCap(LineCap::Round);
    canvas.setLineWidth(w);
    for (int i = 0; i < 12; ++i) {
        // The brightest spoke turns clockwise; the others fade behind it.
        int age = (phase_ - i + 12) % 12;
        // Running, age 0 gives 1.0 and age 11 about 0.22. Stopped, spoke 0 is full and the rest
        // sit at 0.3.
        double alpha = animating_ ? 1.0 - age / 12.0 * 0.85 : 0.3 + 0.7 * (i == 0);
        double a = -M_PI / 2 + i * (M_PI / 6);
        canvas.setStrokeColor(c.withAlpha(c.a * alpha));
        canvas.drawLine({o.x + std::cos(a) * inner, o.y + std::sin(a) * inner},
                        {o.x + std::cos(a) * (r - w / 2), o.y + std::sin(a) * (r - w / 2)});
    }
    canvas.restore();
}

// ---- Layout properties

const LayoutPropertyTable& ActivityIndicatorView::layoutProperties() {
    static const LayoutNames<ActivityIndicatorViewStyle> styles = {
        {"whitelarge", ActivityIndicatorViewStyle::WhiteLarge}, {"white", ActivityIndicatorViewStyle::White},
        {"gray", ActivityIndicatorViewStyle::Gray}};
    static const LayoutPropertyTable table =
        LayoutProperties<ActivityIndicatorView>(View::layoutProperties())
            .add("style", &ActivityIndicatorView::setStyle, styles)
            .add("color", &ActivityIndicatorView::setColor)
            .add("hidesWhenStopped", &ActivityIndicatorView::setHidesWhenStopped)
            .add<bool>("animating", [](ActivityIndicatorView& a, bool on) {
                // Going through start and stop keeps the timer and the hidden flag in step with
                // animating_.
                if (on) a.startAnimating();
                else a.stopAnimating();
            })
            .table();
    return table;
}

}  // namespace ui
