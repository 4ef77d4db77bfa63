/*
 * Draws a progress ring in two strokes, a full track and then an arc over it, from values that the
 * setters store before asking for a redraw.
 */
#include "album/ZYRAlbumCircleProgressView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/Canvas.h"
#include "ui/Path.h"

ZYRAlbumCircleProgressView::ZYRAlbumCircleProgressView(const ui::Rect& frame) {
    setFrame(frame);
    setBackgroundColor(ui::Color::clear());
    setUserInteractionEnabled(false);
}

void ZYRAlbumCircleProgressView::setProgress(float p) {
    progress_ = std::clamp(p, 0.0f, 1.0f);
    setNeedsDisplay();
}

void ZYRAlbumCircleProgressView::setTickColor(ui::Color c) {
    tickColor_ = c;
    setNeedsDisplay();
}

void ZYRAlbumCircleProgressView::setLineWidth(double w) {
    lineWidth_ = w;
    setNeedsDisplay();
}

void ZYRAlbumCircleProgressView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    const ui::Rect b = bounds();
    const ui::Point c = b.center();
    // A stroke lies half on each side of its path, so half the line width comes off: 40 points at
    // width 2 give r = 19, with the outer edge at 20.
    const double r = std::min(b.size.width, b.size.height) / 2 - lineWidth_ / 2;
    if (r <= 0) return;
    canvas.setLineWidth(lineWidth_);
    canvas.setStrokeColor(tickColor_);
    canvas.strokeEllipse({c.x - r, c.y - r, 2 * r, 2 * r});
    if (progress_ <= 0) return;
    const double start = -std::numbers::pi / 2;
    canvas.setStrokeColor(tintColor());
    canvas.strokePath(ui::Path::arc(c, r, start, start + 2 * std::numbers::pi * progress_, true));
}
