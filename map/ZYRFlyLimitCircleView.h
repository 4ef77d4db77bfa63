#pragma once
// Draws a fly-limit zone like a no-entry sign: a red circle with a red bar
// across its centre, four thirds of the zone's radius wide and a quarter of
// it high; a zone the aircraft reports (closed) also gets a ring of its inner
// radius, 5 screen pixels thick at every zoom. The outline is fixed when the
// renderer is made; the bar and ring follow the circle's values at each draw.
// A small redraw (the map's dirtied rects) draws only what reaches it: the
// base's shortcuts, no bar that misses it, and the ring only where its edge
// comes near (wholly inside, its fill of the rect).

#include <memory>

#include "geo/MapOverlay.h"
#include "map/ZYRFlyLimitCircle.h"

class ZYRFlyLimitCircleView : public geo::MapCircleRenderer {
public:
    explicit ZYRFlyLimitCircleView(std::shared_ptr<ZYRFlyLimitCircle> circle);
    const std::shared_ptr<ZYRFlyLimitCircle>& flyLimitCircle() const { return circle_; }

    // The base fill, then the bar.
    void fillPath(const ui::Path& path, ui::Canvas& canvas) override;
    // The base circle, then the ring of a closed zone.
    void drawMapRect(const geo::MapRect& mapRect, double zoomScale, ui::Canvas& canvas) override;

    static constexpr double kFillAlpha = 0.2;
    static constexpr double kClosedStrokeAlpha = 0.4, kOpenStrokeAlpha = 0.9;
    static constexpr double kThinLineWidth = 1.0, kThickLineWidth = 5.0;
    static constexpr double kClosedBarAlpha = 0.7, kOpenBarAlpha = 0.4;
    static constexpr double kRingAlpha = 0.7, kRingFillAlpha = 0.2, kRingWidthPixels = 5.0;

private:
    std::shared_ptr<ZYRFlyLimitCircle> circle_;
    // What drawMapRect is drawing, grown by the clip's room; null outside it.
    geo::MapRect reach_ = geo::kMapRectNull;
};
