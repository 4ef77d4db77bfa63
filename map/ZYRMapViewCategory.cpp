#include "map/ZYRMapViewCategory.h"

#include <cmath>

namespace {
// An annotation's share of the fitted rect, in map points.
constexpr double kAnnotationRectSide = 0.1;
}  // namespace

void setRegion(geo::MapView& map, const geo::CoordinateRegion& region, bool animated,
               const std::function<void()>& invalidCoordinateHandler) {
    if (!geo::isValid(region.center)) {
        if (invalidCoordinateHandler) invalidCoordinateHandler();
        return;
    }
    geo::CoordinateRegion fitted = map.regionThatFits(region);
    if (std::isnan(fitted.center.latitude)) fitted = {region.center, {0, 0}};
    map.setRegion(fitted, animated);
}

void zoomToFitAnnotationsAnimated(geo::MapView& map, bool animated, const ui::EdgeInsets& edgePadding) {
    if (map.annotations().empty()) return;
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
    const geo::MapPoint nw = geo::mapPointForCoordinate({lat + dLat / 2, lon - dLon / 2});
    const geo::MapPoint ne = geo::mapPointForCoordinate({lat + dLat / 2, lon + dLon / 2});
    const geo::MapPoint sw = geo::mapPointForCoordinate({lat - dLat / 2, lon - dLon / 2});
    const double width = geo::metersBetweenMapPoints(nw, ne);
    const double height = geo::metersBetweenMapPoints(nw, sw);

    const double northSouth = geo::distance({lat - dLat, lon}, {lat + dLat, lon});
    double east = lon + dLon, west = lon - dLon;
    if (east > 180.0) east -= 360.0;
    if (west < -180.0) west += 360.0;
    const double eastWest = geo::distance({lat, west}, {lat, east});

    const double length = static_cast<float>(northSouth) > static_cast<float>(eastWest) ? height : width;
    return length * 0.5 / geo::kMapCameraTanHalfFieldOfView;
}
