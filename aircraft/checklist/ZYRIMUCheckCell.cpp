/*
 * Runs the two animations of the working row. Loading the cell darkens the bright light and calls
 * start, which sets the circle turning and schedules a repeating timer; each tick calls flash for
 * a short burst of blinks. stop removes the animations and the timer, which is what lets a later
 * start set them up afresh.
 */
#include "aircraft/checklist/ZYRIMUCheckCell.h"

#include <limits>
#include <numbers>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ui/Animation.h"
#include "ui/Layer.h"

namespace {
constexpr double kTurnSeconds = 1.5;
constexpr double kBlinkInterval = 1.4;
constexpr double kBlinkSeconds = 0.1;
constexpr float kBlinkRepeats = 4;
}  // namespace

ZYRIMUCheckCell::~ZYRIMUCheckCell() {
    // The timer's block holds a bare pointer to the cell, so the timer must end before the cell
    // does.
    if (timer_) timer_->invalidate();
}

void ZYRIMUCheckCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("contentLable", contentLable_);
    r.outlet("brightLightImageView", brightLightImageView_);
    r.outlet("darkLightImageView", darkLightImageView_);
    r.outlet("circleImageView", circleImageView_);
    r.outlet("circleCenterImageView", circleCenterImageView_);
}

void ZYRIMUCheckCell::awakeFromNib() {
    if (auto light = brightLightImageView()) light->setAlpha(0);
    start();
}

void ZYRIMUCheckCell::start() {
    // The check is for any animation on the circle's layer, not just the rotation, so a second
    // start does not restart a turn in progress.
    if (auto circle = circleImageView(); circle && circle->layer()->animationKeys().empty()) {
        auto turn = ui::BasicAnimation::make("transform.rotation.z", std::nullopt,
                                             ui::AnimValue(2 * std::numbers::pi), kTurnSeconds);
        turn->cumulative = true;
        turn->repeatCount = std::numeric_limits<float>::infinity();
        circle->layer()->addAnimation(turn, kZYRPopKeyRotate);
    }
    if (!timer_) timer_ = fnd::Timer::scheduled(kBlinkInterval, true, [this](fnd::Timer&) { flash(); });
}

// Four repeats of 0.1 s make a burst of 0.4 s, which leaves about 1 s of darkness before the next
// tick at 1.4 s. The layer's own opacity stays 0, so the light is dark between bursts.
void ZYRIMUCheckCell::flash() {
    auto light = brightLightImageView();
    if (!light) return;
    auto blink = ui::BasicAnimation::make("opacity", std::nullopt, ui::AnimValue(1.0), kBlinkSeconds);
    blink->repeatCount = kBlinkRepeats;
    light->layer()->addAnimation(blink, kZYRPopKeyAlpha);
}

void ZYRIMUCheckCell::stop() {
    if (auto circle = circleImageView()) circle->layer()->removeAllAnimations();
    if (auto light = brightLightImageView()) light->layer()->removeAllAnimations();
    if (timer_) timer_->invalidate();
    timer_.reset();
}
