/*
 * Helpers that aim a map view: one moves it to a region after checking the centre, one frames the
 * annotations it holds, and one computes a camera height in metres from a region without touching
 * a map. They keep no state between calls.
 */
#include "map/ZYRMapViewCategory.h"

#include <cmath>

namespace {
// An annotation's share of the fitted rect, in map points.
constexpr double kAnnotationRectSide = 0.1;

// Back into -180…180, so a corner past the 180° meridian is measured across it.
double wrapRegionLongitude(double lon) {
    // One turn is taken off or added, enough for inputs within ±540: an east edge of 181 becomes
    // -179.
    if (lon > 180.0) return lon - 360.0;
    if (lon < -180.0) return lon + 360.0;
    return lon;
}
}  // namespace

void setRegion(geo::MapView& map, const geo::CoordinateRegion& region, bool animated,
               const std::function<void()>& invalidCoordinateHandler) {
    if (!geo::isValid(region.center)) {
        if (invalidCoordinateHandler) invalidCoordinateHandler();
        return;
    }
    geo::CoordinateRegion fitted = map.regionThatFits(region);
    // A NaN latitude from the fit would reach the map as its centre, so the requested centre is
    // used with a zero span.
    if (std::isnan(fitted.center.latitude)) fitted = {region.center, {0, 0}};
    map.setRegion(fitted, animated);
}

void zoomToFitAnnotationsAnimated(geo::MapView& map, bool animated, const ui::EdgeInsets& edgePadding) {
    if (map.annotations().empty()) return;
    // The null rect adds nothing to a union, so the first annotation alone sets the starting
    // bounds.
    geo::MapRect rect = geo::kMapRectNull;
    for (const auto& a : map.annotations()) {
        const geo::MapPoint p = geo::mapPointForCoordinate(a->coordinate());
        rect = geo::mapRectUnion(rect, {p, {kAnnotationRectSide, kAnnotationRectSide}});
    }
    map.setVisibleMapRect(rect, edgePadding, animated);
}

double determineAltitudeForCoordinateRegion(const geo::CoordinateRegion& region, ui::Size) {
    const double lat = region.center.latitude, lon = region.center.longitude;
    const double dLat = region.span.latitudeDelta, dLon = region.span.longitudeDelta;
    const double westEdge = wrapRegionLongitude(lon - dLon / 2), eastEdge = wrapRegionLongitude(lon + dLon / 2);
    const geo::MapPoint nw = geo::mapPointForCoordinate({lat + dLat / 2, westEdge});
    const geo::MapPoint ne = geo::mapPointForCoordinate({lat + dLat / 2, eastEdge});
    const geo::MapPoint sw = geo::mapPointForCoordinate({lat - dLat / 2, westEdge});
    const double width = geo::metersBetweenMapPoints(nw, ne);
    const double height = geo::metersBetweenMapPoints(nw, sw);

    const double northSouth = geo::distance({lat - dLat, lon}, {lat + dLat, lon});
    const double eastWest = geo::distance({lat, wrapRegionLongitude(lon - dLon)}, {lat, wrapRegionLongitude(lon + dLon)});

    // The centre lines, each measured over twice the span, pick the side; a tie takes the width,
    // which is measured along the north edge.
    const double length = static_cast<float>(northSouth) > static_cast<float>(eastWest) ? height : width;
    // Half the side over the tangent of half the view angle: 1000 m gives 500 / tan.
    return length * 0.5 / geo::kMapCameraTanHalfFieldOfView;
}
