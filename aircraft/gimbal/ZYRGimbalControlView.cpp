/*
 * Places the dot for a finger offset and derives the fraction of the pad's size that steering
 * reads. An offset is first limited to the ring if bounds are shown, then stored, normalised and
 * added to the pad's centre for the dot. Showing bounds therefore changes the steering values as
 * well as the drawing.
 */
#include "aircraft/gimbal/ZYRGimbalControlView.h"

#include <algorithm>
#include <cmath>

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/ThreadCheck.h"
#include "ui/Color.h"
#include "ui/Layer.h"

namespace {
constexpr double kGimbalPadBorderWidth = 2.0;
constexpr ui::Color kGimbalPadBorderColor{1, 1, 1, 0.3};
}  // namespace

void ZYRGimbalControlView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRView::registerOutlets(outlets);
    outlets.outlet("pointView", pointView_);
}

void ZYRGimbalControlView::viewDidInit() {
    ZYRView::viewDidInit();
    setUserInteractionEnabled(false);
    setClipsToBounds(false);
    setAlpha(0);
    layer()->setBorderColor(kGimbalPadBorderColor);
    setShowBounds(false);
    setPointOffset({0, 0});
}

void ZYRGimbalControlView::setShowBounds(bool show) {
    showBounds_ = show;
    // The radius is taken from the width at this moment; after a resize this must be called again
    // to get a round ring.
    layer()->setCornerRadius(show ? frame().size.width / 2.0 : 0.0);
    layer()->setBorderWidth(show ? kGimbalPadBorderWidth : 0.0);
}

ui::Point ZYRGimbalControlView::constraitPoint(ui::Point p) const {
    const double width = frame().size.width;
    const double r = width / 2.0;
    if (p.x * p.x + p.y * p.y <= width * width / 4.0) return p;
    // Scales along the ray. With width 100, (60, 80) has ratio 0.75, so y = sqrt(2500 / 1.5625) =
    // 40 and x = 60 × 40 / 80 = 30. Points on an axis are clamped below, which keeps y = 0 out of
    // the division.
    if (p.x != 0 && p.y != 0) {
        const double ratio = p.x / p.y;
        const double y = std::copysign(std::sqrt(r * r / (1.0 + ratio * ratio)), p.y);
        return {p.x * y / p.y, y};
    }
    if (p.y == 0) return {std::clamp(p.x, -r, r), 0};
    return {0, std::clamp(p.y, -r, r)};
}

void ZYRGimbalControlView::setPointOffset(ui::Point offset) {
    ZYR_ASSERT_MAIN_THREAD();
    pointOffset_ = showBounds_ ? constraitPoint(offset) : offset;
    const ui::Size size = frame().size;
    // Divided by the full size, so the ring's edge gives 0.5, not 1.
    floatPointOffset_ = {size.width > 0 ? pointOffset_.x / size.width : 0.0,
                         size.height > 0 ? pointOffset_.y / size.height : 0.0};
    if (auto dot = pointView()) {
        ui::Point c = pointInCenter(*this) + pointOffset_;
        // The dot lies in the layout's content view: its centre in that view's frame.
        if (auto parent = dot->superview(); parent && parent.get() != this) c = c - parent->frame().origin;
        dot->setCenter(c);
    }
    setNeedsDisplay();
}
