/*
 * Adds a bar and, for closed zones, a ring to what the base circle renderer draws. drawMapRect
 * keeps the area being drawn in reach_ while the base works, so that a fillPath run in that time
 * can skip a bar out of reach. Sizes in metres become map points at the latitude of the circle's
 * centre.
 */
#include "map/ZYRFlyLimitCircleView.h"

#include <cmath>

namespace {
ui::Color zoneRed(double alpha) { return ui::Color(1, 0, 0, alpha); }
}  // namespace

// The base is initialised first and copies the pointer before the member moves it; the body must
// therefore use circle_, as circle is empty by then.
ZYRFlyLimitCircleView::ZYRFlyLimitCircleView(std::shared_ptr<ZYRFlyLimitCircle> circle)
    : geo::MapCircleRenderer(circle), circle_(std::move(circle)) {
    setFillColor(zoneRed(kFillAlpha));
    setStrokeColor(zoneRed(circle_->isClosed() ? kClosedStrokeAlpha : kOpenStrokeAlpha));
    setLineWidth(circle_->outerRadius() > circle_->innerRadius() ? kThinLineWidth : kThickLineWidth);
}

void ZYRFlyLimitCircleView::fillPath(const ui::Path& path, ui::Canvas& canvas) {
    geo::MapCircleRenderer::fillPath(path, canvas);
    const float r = circle_->innerRadius();
    if (!(r > 0)) return;
    // A radius of 300 m gives a bar 400 m wide and 75 m high.
    const float w = static_cast<float>(static_cast<double>(r) * 4.0 / 3.0);
    const float h = r * 0.25f;
    const geo::Coordinate center = circle_->coordinate();
    const geo::MapPoint c = geo::mapPointForCoordinate(center);
    const double k = geo::mapPointsPerMeterAtLatitude(center.latitude);
    const ui::Point pc = pointForMapPoint(c);
    // Only one corner is converted; the bar's size is twice that corner's distance from the
    // centre.
    const ui::Point corner = pointForMapPoint({c.x - w * k * 0.5, c.y - h * k * 0.5});
    const double dx = pc.x - corner.x, dy = pc.y - corner.y;
    const ui::Rect bar{corner, {2 * std::fabs(dx), 2 * std::fabs(dy)}};
    if (!reach_.isNull() && !bar.intersects(rectForMapRect(reach_))) return;
    canvas.save();
    canvas.fillRect(bar, zoneRed(circle_->isClosed() ? kClosedBarAlpha : kOpenBarAlpha));
    canvas.restore();
}

void ZYRFlyLimitCircleView::drawMapRect(const geo::MapRect& mapRect, double zoomScale, ui::Canvas& canvas) {
    if (zoomScale > 0) {
        const double room = kEdgeRoomPoints / zoomScale;
        reach_ = geo::mapRectInset(mapRect, room, room);
    }
    geo::MapCircleRenderer::drawMapRect(mapRect, zoomScale, canvas);
    // Cleared again, so that a fillPath outside a draw is not cut by an old rect.
    reach_ = geo::kMapRectNull;
    const float r = circle_->innerRadius();
    if (!circle_->isClosed() || !(r > 0)) return;
    const geo::Coordinate center = circle_->coordinate();
    const double k = geo::mapPointsPerMeterAtLatitude(center.latitude);
    const float d = static_cast<float>(k * (static_cast<double>(r) * 2.0));
    const geo::MapPoint c = geo::mapPointForCoordinate(center);
    const ui::Point pc = pointForMapPoint(c);
    const ui::Rect square{{pc.x - d / 2.0, pc.y - d / 2.0}, {d, d}};
    // Dividing by the zoom scale cancels the map's scaling: with content scale 2 the width is 20
    // at zoom 0.5 and 40 at 0.25.
    const double ringWidth = contentScaleFactor() * kRingWidthPixels / zoomScale;
    geo::DiscSide side = geo::DiscSide::Across;
    geo::MapRect reach = geo::kMapRectNull;
    // Without a usable scale or rect the side stays Across and the ring is drawn in full.
    if (zoomScale > 0 && !mapRect.isNull()) {
        const double room = ringWidth + kEdgeRoomPoints / zoomScale;
        reach = geo::mapRectInset(mapRect, room, room);
        side = geo::mapRectSideOfDisc(reach, c, d / 2.0);
    }
    if (side == geo::DiscSide::Outside) return;
    canvas.save();
    if (side == geo::DiscSide::Inside) {
        // The ring's edge is far from the rect: its fill covers the rect.
        canvas.fillRect(rectForMapRect(reach), zoneRed(kRingFillAlpha));
    } else {
        canvas.setLineWidth(ringWidth);
        canvas.setStrokeColor(zoneRed(kRingAlpha));
        canvas.strokeEllipse(square);
        canvas.setFillColor(zoneRed(kRingFillAlpha));
        canvas.fillEllipse(square);
    }
    canvas.restore();
}
