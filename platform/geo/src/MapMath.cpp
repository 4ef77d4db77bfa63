/*
 * Converts between coordinates and a flat square map of side kMapWorldSize in the spherical
 * Mercator projection, and does the rectangle arithmetic for that map. x grows to the east and y
 * to the south, so the origin of a rectangle is its north-west corner. Regions are converted by
 * projecting opposite corners, and lengths in metres are measured by going back to coordinates.
 * The functions keep no state.
 */
#include "geo/MapMath.h"

#include <algorithm>

namespace geo {

namespace {

constexpr double kMapPi = 3.141592653589793;
constexpr double kMapEquatorRadius = 6378137.0;

}  // namespace

MapPoint mapPointForCoordinate(const Coordinate& c) {
    // The projection runs to infinity at the poles. At this limit y reaches the edge of the
    // square, so latitudes beyond it land on the edge.
    const double lat = std::clamp(c.latitude, -85.05112878, 85.05112878) * kMapPi / 180.0;
    const double x = (c.longitude + 180.0) / 360.0 * kMapWorldSize;
    // On the equator the logarithm is of 1, so y is half the world size; further north y gets
    // smaller.
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / kMapPi) / 2.0 * kMapWorldSize;
    return {x, y};
}

Coordinate coordinateForMapPoint(const MapPoint& p) {
    const double longitude = p.x / kMapWorldSize * 360.0 - 180.0;
    // Undoes the projection: y = 0 gives n = pi, and atan(sinh(pi)) is about 85.05 degrees, the
    // limit used above.
    const double n = kMapPi * (1.0 - 2.0 * p.y / kMapWorldSize);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / kMapPi;
    return {latitude, longitude};
}

double metersPerMapPointAtLatitude(double latitude) {
    // Mercator stretches the map away from the equator, so at 60 degrees a map point covers half
    // as many metres as at 0.
    return std::cos(latitude * kMapPi / 180.0) * 2.0 * kMapPi * kMapEquatorRadius / kMapWorldSize;
}

double mapPointsPerMeterAtLatitude(double latitude) { return 1.0 / metersPerMapPointAtLatitude(latitude); }

double metersBetweenMapPoints(const MapPoint& a, const MapPoint& b) {
    return distance(coordinateForMapPoint(a), coordinateForMapPoint(b));
}

MapRect mapRectSpanning(const MapPoint& a, const MapPoint& b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::fabs(a.x - b.x), std::fabs(a.y - b.y)}};
}

MapRect mapRectUnion(const MapRect& a, const MapRect& b) {
    // A null rectangle adds nothing; its origin must not enter the minimum below.
    if (a.isNull()) return b;
    if (b.isNull()) return a;
    const double x = std::min(a.minX(), b.minX()), y = std::min(a.minY(), b.minY());
    return {{x, y}, {std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y}};
}

MapRect mapRectIntersection(const MapRect& a, const MapRect& b) {
    if (a.isNull() || b.isNull()) return kMapRectNull;
    const double x = std::max(a.minX(), b.minX()), y = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
    // Strict comparisons: x ranges 0 to 10 and 10 to 20 share an edge and give a rectangle of
    // width 0, not the null one.
    if (right < x || bottom < y) return kMapRectNull;
    return {{x, y}, {right - x, bottom - y}};
}

bool mapRectIntersects(const MapRect& a, const MapRect& b) { return !mapRectIntersection(a, b).isNull(); }

MapRect mapRectInset(const MapRect& r, double dx, double dy) {
    if (r.isNull()) return r;
    // Positive values move the edges outward: with dx = 5, a rectangle at x = 10 of width 20
    // becomes one at x = 5 of width 30.
    return {{r.origin.x - dx, r.origin.y - dy}, {r.size.width + 2 * dx, r.size.height + 2 * dy}};
}

bool mapRectContainsPoint(const MapRect& r, const MapPoint& p) {
    // The right and bottom edges are excluded, so a point on the border of two adjoining
    // rectangles belongs to just one.
    return !r.isNull() && p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

MapRect mapRectForRegion(const CoordinateRegion& region) {
    const Coordinate& c = region.center;
    const MapPoint a = mapPointForCoordinate(
        {c.latitude + region.span.latitudeDelta / 2, c.longitude - region.span.longitudeDelta / 2});
    const MapPoint b = mapPointForCoordinate(
        {c.latitude - region.span.latitudeDelta / 2, c.longitude + region.span.longitudeDelta / 2});
    return mapRectSpanning(a, b);
}

CoordinateRegion regionForMapRect(const MapRect& rect) {
    const Coordinate nw = coordinateForMapPoint(rect.origin);
    const Coordinate se = coordinateForMapPoint({rect.maxX(), rect.maxY()});
    // This is the middle on the map, not the mean of the latitudes: for a rectangle from the
    // equator to 60 north it lies near 35.3, not 30. A region converted to a rectangle and back
    // can therefore return with another centre.
    const Coordinate center = coordinateForMapPoint({rect.origin.x + rect.size.width / 2,
                                                     rect.origin.y + rect.size.height / 2});
    return {center, {nw.latitude - se.latitude, se.longitude - nw.longitude}};
}

CoordinateRegion regionWithDistance(const Coordinate& center, double latitudeMeters, double longitudeMeters) {
    // One degree of latitude is about 111 km; the span follows the meridian's arc.
    const double metersPerDegreeLat = kMapPi * kMapEquatorRadius / 180.0;
    // Meridians draw together towards the poles. At 60 degrees, 222,639 m in both directions span
    // 2 degrees of latitude but 4 of longitude.
    const double metersPerDegreeLon = metersPerDegreeLat * std::cos(center.latitude * kMapPi / 180.0);
    return {center,
            {latitudeMeters / metersPerDegreeLat,
             metersPerDegreeLon > 0 ? longitudeMeters / metersPerDegreeLon : 0.0}};
}

}  // namespace geo
