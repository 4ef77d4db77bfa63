/*
 * Draws a speed as coloured arcs on a round gauge. On each draw, drawRect takes the colour from
 * the type, has arcsForValue turn the speed into angles, and strokes the grey sweep, the value and
 * any excess over each other in that order.
 */
#include "flight/ZYRIndicateSectorView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ZYRWidget/ZYRUIKit.h"
#include "ui/Canvas.h"
#include "ui/Path.h"

namespace {
constexpr double kSectorStart = std::numbers::pi / 2;  // straight down
constexpr double kSectorWarning = 0.6;                  // red above 60 % of the full scale
}  // namespace

ZYRIndicateSectorView::ZYRIndicateSectorView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    backColor_ = ui::Color::rgb(82, 82, 82);
    progressColor_ = ui::Color::rgb(10, 218, 255);
    endlessColor_ = ui::Color::rgb(255, 0, 0);
    lineWidth_ = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 7.0f : 3.0f;
    layer()->setNeedsDisplayOnBoundsChange(true);
}

double ZYRIndicateSectorView::fullScaleForType(int type) { return type == 0 ? 5.0 : 25.0; }

ZYRIndicateSectorArcs ZYRIndicateSectorView::arcsForValue(float value, int type) {
    ZYRIndicateSectorArcs arcs;
    // Direction is dropped, and an infinite or not-a-number speed is drawn as zero.
    const double v = std::isfinite(value) ? std::fabs(value) : 0.0;
    arcs.start = kSectorStart;
    arcs.end = kSectorStart + kSweep;
    // For type 1 at 20 m/s, 20 / 25 = 0.8 of the sweep ends the value at about 4.86 rad; the
    // warning angle is about 4.04, so red covers 4.04 to 4.86.
    const double b = kSectorStart + v / fullScaleForType(type) * kSweep;
    const double c = kSectorStart + kSectorWarning * kSweep;
    arcs.valueEnd = std::max(std::min(b, arcs.end), kSectorStart);
    const double warning = std::max(std::min(c, arcs.end), kSectorStart);
    arcs.hasExcess = arcs.valueEnd > warning;
    arcs.excessStart = warning;
    return arcs;
}

void ZYRIndicateSectorView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    progressColor_ = type_ == 0 ? ui::Color::rgb(10, 218, 255) : ui::Color::rgb(0, 255, 89);
    // Written back to the member: after a draw, currentValue() returns 3 for a speed set as -3.
    currentValue_ = std::fabs(currentValue_);
    const ZYRIndicateSectorArcs arcs = arcsForValue(currentValue_, type_);
    const ui::Size s = bounds().size;
    const ui::Point c{s.width / 2, s.height / 2};
    // Half the line width is taken off because a stroke straddles its path; otherwise the outer
    // half would cross the view's sides.
    const double r = s.width / 2 - lineWidth_ / 2;
    canvas.setLineWidth(lineWidth_);
    auto stroke = [&](double from, double to, ui::Color color) {
        canvas.setStrokeColor(color);
        canvas.strokePath(ui::Path::arc(c, r, from, to, true));
    };
    stroke(arcs.start, arcs.end, backColor_);
    stroke(arcs.start, arcs.valueEnd, progressColor_);
    if (arcs.hasExcess) stroke(arcs.excessStart, arcs.valueEnd, endlessColor_);
}
