#pragma once
// Draws a CrumbPath as round-capped strokes of its lineWidth screen points at
// every zoom, in its strokColor. Segments outside the drawn rect are skipped,
// and so are middle points closer than 5 screen points to the last one
// drawn; the final point is always joined. Consecutive segments drawn make
// one subpath: the stroker's cost grows with the subpaths, and with round
// caps and joins the pixels are those of the whole track. The path is built
// under the track's read lock. For the track's own points the middle points
// kept at a zoom are remembered as the track grows, in runs with their
// bounding boxes, so that a small rect visits only the runs reaching it.

#include <memory>
#include <optional>
#include <vector>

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
    // The middle points kept at one zoom (the first point first), and per run of
    // kKeptRun of them the box of the run and of the point before it.
    struct Kept {
        float zoomScale = 0;
        std::uint32_t scanned = 0;  // points before this index are looked at
        std::vector<geo::MapPoint> points;
        struct Box {
            double minX, maxX, minY, maxY;
        };
        std::vector<Box> runBoxes;
    };
    static constexpr std::size_t kKeptRun = 64;
    void updateKept(const geo::MapPoint* points, std::uint32_t pointCount, float zoomScale);
    std::optional<ui::Path> keptPath(const geo::MapPoint& final, const geo::MapRect& clipRect) const;

    std::shared_ptr<CrumbPath> path_;
    Kept kept_;
};
