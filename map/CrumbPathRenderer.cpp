#include "map/CrumbPathRenderer.h"

#include <algorithm>

CrumbPathRenderer::CrumbPathRenderer(std::shared_ptr<CrumbPath> path)
    : geo::MapOverlayRenderer(path), path_(std::move(path)) {}

std::optional<ui::Path> CrumbPathRenderer::newPathForPoints(const geo::MapPoint* points, std::uint32_t pointCount,
                                                            const geo::MapRect& clipRect, float zoomScale) const {
    if (!points || pointCount < 2 || clipRect.isNull()) return std::nullopt;
    const double x0 = clipRect.minX(), x1 = clipRect.maxX(), y0 = clipRect.minY(), y1 = clipRect.maxY();
    const double minStep = kMinimumStepPoints / zoomScale;
    const double minStepSquared = minStep * minStep;
    std::optional<ui::Path> path;
    geo::MapPoint last = points[0];
    bool open = false;  // the segment before was drawn: this one continues its subpath
    auto join = [&](const geo::MapPoint& p) {
        // The segment's bounds meet the clip (inline: this runs for every point of a long track).
        if (std::min(last.x, p.x) <= x1 && std::max(last.x, p.x) >= x0 && std::min(last.y, p.y) <= y1 &&
            std::max(last.y, p.y) >= y0) {
            if (!path) path.emplace();
            if (!open) path->moveTo(pointForMapPoint(last));
            path->lineTo(pointForMapPoint(p));
            open = true;
        } else {
            open = false;
        }
        last = p;
    };
    for (std::uint32_t i = 1; i + 1 < pointCount; ++i) {
        const double dx = points[i].x - last.x, dy = points[i].y - last.y;
        if (dx * dx + dy * dy < minStepSquared) continue;
        join(points[i]);
    }
    join(points[pointCount - 1]);
    return path;
}

void CrumbPathRenderer::drawMapRect(const geo::MapRect& mapRect, double zoomScale, ui::Canvas& canvas) {
    const double width = path_->lineWidth() / zoomScale;
    const geo::MapRect clip = geo::mapRectInset(mapRect, width, width);
    path_->lockForReading();
    std::optional<ui::Path> path =
        newPathForPoints(path_->points(), path_->pointCount(), clip, static_cast<float>(zoomScale));
    path_->unlockForReading();
    if (!path) return;
    canvas.save();
    if (auto c = path_->strokColor()) canvas.setStrokeColor(*c);
    canvas.setLineJoin(ui::LineJoin::Round);
    canvas.setLineCap(ui::LineCap::Round);
    canvas.setLineWidth(width);
    canvas.strokePath(*path);
    canvas.restore();
}
