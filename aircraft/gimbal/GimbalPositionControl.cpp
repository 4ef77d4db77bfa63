/*
 * Turns a drag on the bound view into gimbal commands. The touch methods record the begin and end
 * points and queue work, and the queued dispatchAngleHandler reads those points under pointsMutex_
 * and sends the scaled drag. bindWithView must come first, since without its queue nothing is
 * sent. The queue is serial, so the stop queued when a touch ends runs after the positions queued
 * before it.
 */
#include "aircraft/gimbal/GimbalPositionControl.h"

#include <algorithm>
#include <cmath>

#include "fnd/ThreadCheck.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/View.h"

namespace {

constexpr double kGuideTouchAlpha = 0.5;
constexpr char kPositionGuideImage[] = "hua_touch.png";

// Thousandths of the view's extent, truncated toward zero, within ±1000.
std::int32_t positionValue(float delta, float extent) {
    // Written as a negation so that a NaN extent gives 0 as well, not only a zero or negative one.
    if (!(extent > 0)) return 0;
    // A delta of 30 on an extent of 400 gives 75; a delta of 500 gives 1250, which the clamp cuts
    // to 1000.
    const float v = std::trunc(delta * GimbalPositionControl::kPositionScale / extent);
    return static_cast<std::int32_t>(std::clamp(v, -GimbalPositionControl::kPositionScale, GimbalPositionControl::kPositionScale));
}

}  // namespace

GimbalPositionControl::GimbalPositionControl() = default;
GimbalPositionControl::~GimbalPositionControl() = default;

GimbalPositionControl& GimbalPositionControl::bindWithView(std::shared_ptr<ui::View> view) {
    ZYR_ASSERT_MAIN_THREAD();
    view_ = view;
    auto image = ui::Image::named(kPositionGuideImage);
    guideImageView_ = std::make_shared<ui::ImageView>(image);
    guideImageView_->setAlpha(0);
    if (view) view->addSubview(guideImageView_);
    asyncDispatchQueue_ = dispatch::createSerialQueue("PositionControlPadAsyncDispatchQueue");
    isTouched_.store(false);
    const ui::Size size = view ? view->frame().size : ui::Size{0, 0};
    // The size is copied into atomics so that the queued command need not touch the view off the
    // main thread.
    viewHeight_.store(static_cast<float>(size.height));
    viewWidth_.store(static_cast<float>(size.width));
    return *this;
}

ui::Point GimbalPositionControl::touchPoint(const ui::TouchSet& touches) const {
    if (touches.empty() || !touches.front()) return {0, 0};
    return touches.front()->locationInView(view_.lock().get());
}

void GimbalPositionControl::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
    const ui::Point p = touchPoint(touches);
    {
        std::lock_guard lock(pointsMutex_);
        // Both points start equal, so the command queued by the press itself sees a zero drag and
        // sends nothing.
        touchBeginPoint_ = touchEndPoint_ = p;
    }
    showGuideImage(p);
    isTouched_.store(true);
    asyncSendPosition();
}

void GimbalPositionControl::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    if (guideImageView_) guideImageView_->setAlpha(0);
    // A move without a press before it has no begin point of its own, so it is dropped.
    if (!isTouched_.load()) return;
    {
        std::lock_guard lock(pointsMutex_);
        touchEndPoint_ = touchPoint(touches);
    }
    asyncSendPosition();
}

void GimbalPositionControl::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    if (guideImageView_) guideImageView_->setAlpha(0);
    isTouched_.store(false);
    if (!asyncDispatchQueue_) return;
    auto self = std::static_pointer_cast<GimbalPositionControl>(weak_from_this().lock());
    // Null when no shared_ptr owns the control: then no stop is queued.
    if (!self) return;
    asyncDispatchQueue_->async([self]() mutable {
        self->stopGimbal();
        gimbalReleaseOnMain(self);
    });
}

void GimbalPositionControl::showGuideImage(ui::Point point) {
    if (!guideImageView_) return;
    guideImageView_->setCenter(point);
    guideImageView_->setAlpha(kGuideTouchAlpha);
}

void GimbalPositionControl::hideGuideImage() {
    if (guideImageView_) guideImageView_->setAlpha(0);
    guideImageView_.reset();
}

void GimbalPositionControl::asyncSendPosition() {
    if (!asyncDispatchQueue_) return;  // not bound
    auto self = std::static_pointer_cast<GimbalPositionControl>(weak_from_this().lock());
    if (!self) return;
    // The lambda is mutable because gimbalReleaseOnMain moves self out of it.
    asyncDispatchQueue_->async([self]() mutable {
        self->dispatchAngleHandler();
        gimbalReleaseOnMain(self);
    });
}

void GimbalPositionControl::dispatchAngleHandler(const void*) {
    ui::Point begin, end;
    {
        // The points are read when the command runs, not when it was queued, so commands that
        // waited send the latest drag.
        std::lock_guard lock(pointsMutex_);
        begin = touchBeginPoint_;
        end = touchEndPoint_;
    }
    const float dy = static_cast<float>(end.y - begin.y), dx = static_cast<float>(end.x - begin.x);
    const std::int32_t pitch = positionValue(dy, viewHeight_.load());
    const std::int32_t horizontal = positionValue(dx, viewWidth_.load());
    // The test is in points, before scaling, and strict: a drag of exactly 10 sends nothing. One
    // axis past the threshold is enough to send both values.
    if (std::fabs(dx) > kDragThreshold || std::fabs(dy) > kDragThreshold) updateGimbalOnPitch(pitch, horizontal, 0);
}

void GimbalPositionControl::setPitch(std::int16_t, std::int16_t, bool, std::int16_t) {}
bool GimbalPositionControl::getPitch(std::int16_t*, std::int16_t*, std::int16_t*) { return false; }
