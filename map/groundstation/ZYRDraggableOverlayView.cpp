/*
 * Strokes one open line through up to three stored points, skipping those marked missing. The
 * slots are filled by setPoint() or through points(), and clearPoint() empties one.
 */
#include "map/groundstation/ZYRDraggableOverlayView.h"

#include "ui/Canvas.h"
#include "ui/Path.h"

ZYRDraggableOverlayView::ZYRDraggableOverlayView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
}

void ZYRDraggableOverlayView::setPoint(std::size_t i, ui::Point p) {
    if (i >= points_.size()) return;
    points_[i] = {static_cast<float>(p.x), static_cast<float>(p.y)};
}

void ZYRDraggableOverlayView::clearPoint(std::size_t i) {
    // The empty initializer gives the default (-1, -1), not the origin, so the slot counts as
    // missing.
    if (i < points_.size()) points_[i] = {};
}

void ZYRDraggableOverlayView::drawRect(ui::Canvas& canvas, const ui::Rect&) {
    ui::Path path;
    bool started = false;
    for (const auto& p : points_) {
        if (p.x == -1 && p.y == -1) continue;
        if (started) {
            path.lineTo({p.x, p.y});
        } else {
            path.moveTo({p.x, p.y});
            started = true;
        }
    }
    // With all three slots missing there is nothing to stroke.
    if (!started) return;
    canvas.setStrokeColor(ui::Color::rgb(0, 211, 224));
    canvas.setLineWidth(3);
    canvas.strokePath(path);
}
