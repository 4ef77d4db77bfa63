/*
 * Draws a progress bar whose fill can glide to a new value. The target is stored at once, and the
 * value on screen is computed from the clock whenever it is drawn, so the repeating timer only
 * asks for redraws and ends the animation.
 */
#include "ui/ProgressView.h"

#include <algorithm>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "ui/Canvas.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {
constexpr double kAnimationDuration = 0.25;
}

ProgressView::ProgressView(ProgressViewStyle style) : style_(style) {
    View::setFrame({0, 0, 150, kHeight});
    layer()->setNeedsDisplayOnBoundsChange(true);
}

ProgressView::~ProgressView() {
    if (timer_) timer_->invalidate();
}

void ProgressView::setProgress(double p, bool animated) {
    p = std::clamp(p, 0.0, 1.0);
    if (animated && p != progress_) {
        // Has to be read before the fields below change, since it depends on them. A change made
        // mid-animation thus starts from the fill now on screen, without a jump.
        animFrom_ = displayedProgress();
        animStart_ = fnd::Clock::monotonicNow();
        animating_ = true;
        progress_ = p;
        if (!timer_ || !timer_->isValid()) {
            // The timer's closure holds a weak reference, so a running animation does not keep the
            // view alive.
            std::weak_ptr<Responder> weak = weak_from_this();
            timer_ = fnd::Timer::scheduled(1.0 / 60, true, [weak](fnd::Timer&) {
                if (auto self = std::static_pointer_cast<ProgressView>(weak.lock())) self->tick();
            }, true);
        }
    } else {
        progress_ = p;
        animating_ = false;
        if (timer_) timer_->invalidate();
        timer_.reset();
    }
    setNeedsDisplay();
}

double ProgressView::displayedProgress() const {
    if (!animating_) return progress_;
    double t = fnd::microsToSeconds(fnd::Clock::monotonicNow() - animStart_) / kAnimationDuration;
    // Past the end the target is returned, even if tick has not yet cleared animating_.
    if (t >= 1) return progress_;
    double e = TimingFunction::easeInEaseOut().evaluate(t);
    // From 0.2 to 0.8, an eased fraction of 0.5 shows 0.5.
    return animFrom_ + (progress_ - animFrom_) * e;
}

void ProgressView::tick() {
    double t = fnd::microsToSeconds(fnd::Clock::monotonicNow() - animStart_);
    if (t >= kAnimationDuration) {
        animating_ = false;
        if (timer_) timer_->invalidate();
        timer_.reset();
    }
    // Also reached on the last tick, so the final value gets drawn.
    setNeedsDisplay();
}

// Images taller than the standard bar raise the height; a width of zero or less keeps the current
// one.
Size ProgressView::sizeThatFits(Size size) const {
    double h = kHeight;
    if (trackImage_) h = std::max(h, trackImage_->size().height);
    if (progressImage_) h = std::max(h, progressImage_->size().height);
    return {size.width > 0 ? size.width : bounds().size.width, h};
}

void ProgressView::drawRect(Canvas& canvas, const Rect&) {
    Rect b = bounds();
    Rect bar{b.origin.x, b.origin.y, b.size.width * displayedProgress(), b.size.height};
    if (trackImage_) canvas.drawImage(*trackImage_, b);
    else canvas.fillRect(b, trackTint_.value_or(style_ == ProgressViewStyle::Bar ? Color::clear() : Color::rgb(183, 183, 183)));
    // At zero progress only the track is drawn.
    if (bar.size.width <= 0) return;
    if (progressImage_) canvas.drawImage(*progressImage_, bar);
    else canvas.fillRect(bar, progressTint_.value_or(tintColor()));
}

// ---- Layout properties

const LayoutPropertyTable& ProgressView::layoutProperties() {
    // The lambda reduces setProgress to the single value a layout supplies.
    static const LayoutPropertyTable table =
        LayoutProperties<ProgressView>(View::layoutProperties())
            .add<double>("progress", [](ProgressView& p, double d) { p.setProgress(d); })
            .add("progressTintColor", &ProgressView::setProgressTintColor)
            .add("trackTintColor", &ProgressView::setTrackTintColor)
            .table();
    return table;
}

}  // namespace ui
