/*
 * Turns a press into repeated hook calls on a background queue. The start of a touch stores its
 * point, picks pitch or yaw by the side of the divider it landed on, shows that guide and starts
 * the loop. Moves update the end point; an end or cancel clears the touched flag and wakes the
 * loop, so it leaves without waiting out its tick. The points cross threads under a mutex, the
 * mode and the flag as atomics. A subclass does the sending by overriding the tick hook.
 */
#include "aircraft/gimbal/VelocityControlPad.h"

#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

namespace {

constexpr double kGuideOffset = 90, kDividerOffset = 60;
constexpr double kDividerWidth = 1.5, kDividerAlpha = 0.5;
constexpr char kPitchGuideImage[] = "btn_pitch_normal.png";
constexpr char kYawGuideImage[] = "btn_yaw_normal.png";

}  // namespace

VelocityControlPad::VelocityControlPad(const ui::Rect& frame)
    : BaseControlPad(frame), asyncDispatchQueue_(dispatch::createConcurrentQueue("VelocityControlPadAsyncDispatchQueue")) {
    const double w = frame.size.width, h = frame.size.height;
    guideImageViewLeft_ = std::make_shared<ui::ImageView>(ui::Image::named(kPitchGuideImage));
    guideImageViewLeft_->setFrame(ui::Rect({w / 2 + kGuideOffset, h / 6}, guideImageViewLeft_->frame().size));
    guideImageViewLeft_->setAlpha(0);
    guideImageViewRight_ = std::make_shared<ui::ImageView>(ui::Image::named(kYawGuideImage));
    guideImageViewRight_->setCenter({(w / 2 + kGuideOffset) / 2, h / 2});
    guideImageViewRight_->setAlpha(0);
    divider_ = std::make_shared<ui::View>(ui::Rect(w / 2 + kDividerOffset, 0, kDividerWidth, h));
    divider_->setBackgroundColor(ui::Color::blue().withAlpha(kDividerAlpha));
    divider_->setAlpha(kDividerAlpha);
    addSubview(guideImageViewLeft_);
    addSubview(guideImageViewRight_);
    addSubview(divider_);
}

VelocityControlPad::~VelocityControlPad() = default;

ui::Point VelocityControlPad::touchPoint(const ui::TouchSet& touches) const {
    // An empty set or a null first touch counts as the origin, which lies on the yaw side of the
    // divider.
    if (touches.empty() || !touches.front()) return {0, 0};
    return touches.front()->locationInView(this);
}

ui::Point VelocityControlPad::touchBeginPoint() const {
    std::lock_guard lock(pointsMutex_);
    return touchBeginPoint_;
}

ui::Point VelocityControlPad::touchEndPoint() const {
    std::lock_guard lock(pointsMutex_);
    return touchEndPoint_;
}

void VelocityControlPad::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
    const ui::Point p = touchPoint(touches);
    {
        std::lock_guard lock(pointsMutex_);
        touchBeginPoint_ = touchEndPoint_ = p;
    }
    // The limit is the divider's left edge: on a pad 568 wide, x = 344 is still yaw and 345 is
    // pitch.
    isPitchControlMode_.store(p.x > frame().size.width / 2 + kDividerOffset);
    showGuideImage();
    // A second finger while one is down starts no second loop.
    if (isTouched_.exchange(true)) return;
    asyncSendVelocity();
}

void VelocityControlPad::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    std::lock_guard lock(pointsMutex_);
    touchEndPoint_ = touchPoint(touches);
}

void VelocityControlPad::touchesEnded(const ui::TouchSet&, const ui::Event&) { endTouch(); }
void VelocityControlPad::touchesCancelled(const ui::TouchSet&, const ui::Event&) { endTouch(); }

void VelocityControlPad::endTouch() {
    hideGuideImage();
    // The flag is cleared before the wake; the other way round the loop could wake, still read
    // true and sleep another tick.
    isTouched_.store(false);
    pacer_.wake();
}

void VelocityControlPad::showGuideImage() {
    (isPitchControlMode_.load() ? guideImageViewLeft_ : guideImageViewRight_)->setAlpha(kGuideTouchAlpha);
}

void VelocityControlPad::hideGuideImage() {
    guideImageViewLeft_->setAlpha(0);
    guideImageViewRight_->setAlpha(0);
}

void VelocityControlPad::asyncSendVelocity() {
    // The loop holds the pad by this pointer, so the pad must already be owned by a shared_ptr
    // when a touch begins.
    auto self = std::static_pointer_cast<VelocityControlPad>(shared_from_this());
    // Counted before the block is queued, so a waiter on the pacer also sees a loop that has not
    // begun to run.
    pacer_.loopBegan();
    asyncDispatchQueue_->async([self]() mutable {
        while (self->isTouched_.load()) {
            self->onDispatchTimerTicked(nullptr);
            self->pacer_.sleep(kTickInterval, self->isTouched_);
        }
        // The pacer belongs to the pad, so it is told of the end before the loop gives up its
        // reference.
        self->pacer_.loopEnded();
        gimbalReleaseOnMain(self);
    });
}

void VelocityControlPad::onDispatchTimerTicked(const void*) {}
