/*
 * Draws the part of a track that meets the map rect being drawn. Under the track's read lock,
 * drawMapRect has updateKept extend a thinned copy of the track, then keptPath joins that copy and
 * the track's current last point into a path; stroking follows once the lock is released. The copy
 * lives on between draws, so a growing track costs only its new points. newPathForPoints makes the
 * same choice of points in one pass without the copy.
 */
#include "map/CrumbPathRenderer.h"

#include <algorithm>

CrumbPathRenderer::CrumbPathRenderer(std::shared_ptr<CrumbPath> path)
    : geo::MapOverlayRenderer(path), path_(std::move(path)) {}

namespace {
// Appends segments to a path, one subpath per run of segments meeting a clip.
struct SegmentJoiner {
    const CrumbPathRenderer& renderer;
    double x0, x1, y0, y1;
    geo::MapPoint last;
    std::optional<ui::Path> path;
    bool open = false;  // the segment before was drawn: this one continues its subpath

    SegmentJoiner(const CrumbPathRenderer& r, const geo::MapRect& clip, const geo::MapPoint& first)
        : renderer(r), x0(clip.minX()), x1(clip.maxX()), y0(clip.minY()), y1(clip.maxY()), last(first) {}
    template <class Box>
    bool misses(const Box& b) const {
        return b.minX > x1 || b.maxX < x0 || b.minY > y1 || b.maxY < y0;
    }
    // Tests the segment's bounding box, so a diagonal passing just outside a corner of the clip
    // may still be added. The path is created at the first hit, which leaves it empty for a track
    // wholly outside.
    void join(const geo::MapPoint& p) {
        // The segment's bounds meet the clip (inline: this runs for every point of a long track).
        if (std::min(last.x, p.x) <= x1 && std::max(last.x, p.x) >= x0 && std::min(last.y, p.y) <= y1 &&
            std::max(last.y, p.y) >= y0) {
            if (!path) path.emplace();
            if (!open) path->moveTo(renderer.pointForMapPoint(last));
            path->lineTo(renderer.pointForMapPoint(p));
            open = true;
        } else {
            open = false;
        }
        // Moves on even after a miss, so the next segment starts from the right point.
        last = p;
    }
};

// The step grows as the map zooms out: at zoomScale 0.5 it is twice kMinimumStepPoints. Squared,
// it compares with squared distances without a root.
double minimumStepSquared(float zoomScale) {
    const double minStep = CrumbPathRenderer::kMinimumStepPoints / zoomScale;
    return minStep * minStep;
}
}  // namespace

std::optional<ui::Path> CrumbPathRenderer::newPathForPoints(const geo::MapPoint* points, std::uint32_t pointCount,
                                                            const geo::MapRect& clipRect, float zoomScale) const {
    if (!points || pointCount < 2 || clipRect.isNull()) return std::nullopt;
    const double minStepSquared = minimumStepSquared(zoomScale);
    SegmentJoiner j(*this, clipRect, points[0]);
    for (std::uint32_t i = 1; i + 1 < pointCount; ++i) {
        const double dx = points[i].x - j.last.x, dy = points[i].y - j.last.y;
        // Measured from the last joined point, not the previous one, so small moves add up. With a
        // step of 2 and points at x = 0, 1, 3, 4, the 1 is skipped, 3 is joined, and the final 4
        // is joined below whatever its distance.
        if (dx * dx + dy * dy < minStepSquared) continue;
        j.join(points[i]);
    }
    j.join(points[pointCount - 1]);
    return std::move(j.path);
}

// Needs the track's read lock and at least two points, since pointCount - 1 would wrap at zero.
void CrumbPathRenderer::updateKept(const geo::MapPoint* points, std::uint32_t pointCount, float zoomScale) {
    Kept& k = kept_;
    // The thinning depends on the zoom, and a track shorter than what was scanned is not the one
    // copied; either starts the copy again.
    if (k.points.empty() || k.zoomScale != zoomScale || k.scanned > pointCount - 1) {
        k = Kept{};
        k.zoomScale = zoomScale;
        k.scanned = 1;
        k.points.push_back(points[0]);
    }
    // The same choice as newPathForPoints: a middle point is kept when far enough from the last kept.
    const double minStepSquared = minimumStepSquared(zoomScale);
    // Stops before the last point, which resetLastCoordinate may still move. With 5 points it
    // looks at indexes 1 to 3 and scanned becomes 4; a sixth point then makes it look at index 4
    // alone.
    for (std::uint32_t i = k.scanned; i + 1 < pointCount; ++i) {
        const geo::MapPoint& last = k.points.back();
        const double dx = points[i].x - last.x, dy = points[i].y - last.y;
        if (dx * dx + dy * dy < minStepSquared) continue;
        const std::size_t at = k.points.size();
        const geo::MapPoint& p = points[i];
        // A new run's box also takes in the last point of the run before, because the segment
        // between them belongs to the new run.
        if (at % kKeptRun == 0 || k.runBoxes.empty()) {
            k.runBoxes.push_back({std::min(last.x, p.x), std::max(last.x, p.x), std::min(last.y, p.y), std::max(last.y, p.y)});
        } else {
            Kept::Box& b = k.runBoxes.back();
            b = {std::min(b.minX, p.x), std::max(b.maxX, p.x), std::min(b.minY, p.y), std::max(b.maxY, p.y)};
        }
        k.points.push_back(points[i]);
    }
    k.scanned = std::max<std::uint32_t>(k.scanned, pointCount - 1);
}

std::optional<ui::Path> CrumbPathRenderer::keptPath(const geo::MapPoint& final, const geo::MapRect& clipRect) const {
    const std::vector<geo::MapPoint>& kept = kept_.points;
    SegmentJoiner j(*this, clipRect, kept[0]);
    // Run r holds the kept points [max(1, r * kKeptRun), (r + 1) * kKeptRun): a run missing the clip
    // draws none of its segments and leaves no subpath open.
    for (std::size_t r = 0; r < kept_.runBoxes.size(); ++r) {
        const std::size_t begin = std::max<std::size_t>(1, r * kKeptRun);
        const std::size_t end = std::min(kept.size(), (r + 1) * kKeptRun);
        if (j.misses(kept_.runBoxes[r])) {
            j.open = false;
            // Leaves the joiner as if each point of the run had been joined and missed, so the
            // next run's first segment starts correctly.
            j.last = kept[end - 1];
            continue;
        }
        for (std::size_t i = begin; i < end; ++i) j.join(kept[i]);
    }
    j.join(final);
    return std::move(j.path);
}

void CrumbPathRenderer::drawMapRect(const geo::MapRect& mapRect, double zoomScale, ui::Canvas& canvas) {
    const double width = path_->lineWidth() / zoomScale;
    const geo::MapRect clip = geo::mapRectInset(mapRect, width, width);
    std::optional<ui::Path> path;
    // The pointer and count hold only until the unlock: an added point may replace the array.
    path_->lockForReading();
    const geo::MapPoint* points = path_->points();
    const std::uint32_t count = path_->pointCount();
    if (points && count >= 2 && !clip.isNull()) {
        updateKept(points, count, static_cast<float>(zoomScale));
        path = keptPath(points[count - 1], clip);
    }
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
