/*
 * Draws a progress ring: a full circle in the tick colour, then an arc in the tint colour over it.
 * The setters store a value and ask for a redraw, and drawRect works the geometry out afresh from
 * the bounds.
 */
#include "ui/CircularProgressView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/Canvas.h"
#include "ui/Path.h"

namespace ui {

CircularProgressView::CircularProgressView(const Rect& frame) {
    setFrame(frame);
    setBackgroundColor(Color::clear());
    setUserInteractionEnabled(false);
}

void CircularProgressView::setProgress(float p) {
    // NaN is caught first, since std::clamp would hand it back unchanged.
    progress_ = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f);
    setNeedsDisplay();
}

void CircularProgressView::setTickColor(Color c) {
    tickColor_ = c;
    setNeedsDisplay();
}

void CircularProgressView::setLineWidth(double w) {
    lineWidth_ = w;
    setNeedsDisplay();
}

void CircularProgressView::drawRect(Canvas& canvas, const Rect&) {
    const Rect b = bounds();
    const Point c = b.center();
    // A stroke straddles its path, so half the line width comes off: a 40 by 60 view with width 4
    // gives radius 18.
    const double r = std::min(b.size.width, b.size.height) / 2 - lineWidth_ / 2;
    if (r <= 0) return;
    canvas.setLineWidth(lineWidth_);
    canvas.setStrokeColor(tickColor_);
    canvas.strokeEllipse({c.x - r, c.y - r, 2 * r, 2 * r});
    if (progress_ <= 0) return;
    // The arc starts a quarter turn before angle 0, so progress 0.25 ends at 0 and 0.5 at pi/2.
    const double start = -std::numbers::pi / 2;
    canvas.setStrokeColor(tintColor());
    canvas.strokePath(Path::arc(c, r, start, start + 2 * std::numbers::pi * progress_, true));
}

}  // namespace ui
