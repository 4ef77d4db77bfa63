#pragma once
// Draws a CrumbPath as round-capped strokes of its lineWidth screen points at
// every zoom, in its strokColor. Segments outside the drawn rect are skipped,
// and so are middle points closer than 5 screen points to the last one
// drawn; the final point is always joined. Consecutive segments drawn make
// one subpath: the stroker's cost grows with the subpaths, and with round
// caps and joins the pixels are those of the whole track. The path is built
// under the track's read lock.

#include <memory>
#include <optional>

#include "geo/MapOverlay.h"
#include "map/CrumbPath.h"

class CrumbPathRenderer : public geo::MapOverlayRenderer {
public:
    explicit CrumbPathRenderer(std::shared_ptr<CrumbPath> path);
    std::shared_ptr<CrumbPath> crumbPath() const { return path_; }

    void drawMapRect(const geo::MapRect& mapRect, double zoomScale, ui::Canvas& canvas) override;
    // The segments that meet clipRect, one subpath per run of them; nothing
    // with fewer than two points or when no segment meets it.
    std::optional<ui::Path> newPathForPoints(const geo::MapPoint* points, std::uint32_t pointCount,
                                             const geo::MapRect& clipRect, float zoomScale) const;

    // Screen points between middle points kept.
    static constexpr double kMinimumStepPoints = 5.0;

private:
    std::shared_ptr<CrumbPath> path_;
};
