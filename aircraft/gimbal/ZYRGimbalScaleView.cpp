/*
 * Converts a pitch angle into the marker's height on the bar and its highlight, limiting the angle
 * to the end stops first.
 */
#include "aircraft/gimbal/ZYRGimbalScaleView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/ThreadCheck.h"

namespace {
constexpr double kGimbalScaleLimit = 90.0;
}

ZYRGimbalScaleView::ZYRGimbalScaleView() = default;
ZYRGimbalScaleView::ZYRGimbalScaleView(const ui::Rect& frame) : ZYRView(frame) {}

void ZYRGimbalScaleView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("bgView", bgView_);
    r.outlet("scaleView", scaleView_);
}

void ZYRGimbalScaleView::setScaleRate(double degrees) {
    ZYR_ASSERT_MAIN_THREAD();
    bool limited = false;
    if (degrees >= kGimbalScaleLimit) {
        scaleRate_ = kGimbalScaleLimit;
        limited = true;
    } else if (degrees <= -kGimbalScaleLimit) {
        scaleRate_ = -kGimbalScaleLimit;
        limited = true;
    } else if (degrees > -kGimbalScaleLimit && degrees < kGimbalScaleLimit) {
        scaleRate_ = degrees;
    } else {
        return;  // not a number: keep the last angle shown
    }
    auto marker = scaleView();
    auto bar = bgView();
    // The angle is already stored, so scaleRate() is right even before the outlets are connected.
    if (!marker || !bar) return;
    marker->setHighlighted(limited);
    const ui::Point c = marker->center();
    // With a bar 200 high and the centre at y = 100, 45 degrees gives 100 - 0.25 × 200 = 50; 90
    // degrees reaches y = 0.
    marker->setCenter({c.x, pointInCenter(*this).y - scaleRate_ / 180.0 * bar->frame().size.height});
}
