#pragma once
// Map maths on the Web Mercator plane the maps draw on: a world of
// 268435456 × 268435456 map points (at level 20 one map point is one screen
// point), y growing southward. Map rectangles, point ↔ coordinate, metres per
// map point at a latitude, and metres between map points on the ellipsoid.

#include <cmath>
#include <limits>

#include "geo/Location.h"

namespace geo {

inline constexpr double kMapWorldSize = 268435456.0;

struct MapPoint {
    double x = 0, y = 0;
};
struct MapSize {
    double width = 0, height = 0;
};
struct MapRect {
    MapPoint origin;
    MapSize size;
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
};

// A region on the globe: its centre and its extent in degrees.
struct CoordinateSpan {
    double latitudeDelta = 0, longitudeDelta = 0;
};
struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;
};
inline constexpr MapRect kMapRectNull{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
                                      {0, 0}};
inline constexpr MapRect kMapRectWorld{{0, 0}, {kMapWorldSize, kMapWorldSize}};

MapPoint mapPointForCoordinate(const Coordinate& c);
Coordinate coordinateForMapPoint(const MapPoint& p);
// Along the parallel at that latitude.
double metersPerMapPointAtLatitude(double latitude);
double mapPointsPerMeterAtLatitude(double latitude);
// On the ellipsoid (geo::distance of the two points' coordinates).
double metersBetweenMapPoints(const MapPoint& a, const MapPoint& b);
// The width of a road at a zoom scale (screen points per map point), in map points.
inline double roadWidthAtZoomScale(double zoomScale) { return 10.0 / zoomScale; }

// The rectangle spanned by two points (origin at the smaller x and y).
MapRect mapRectSpanning(const MapPoint& a, const MapPoint& b);
// Null with a null rectangle on either side: the other one.
MapRect mapRectUnion(const MapRect& a, const MapRect& b);
// Null when they do not overlap.
MapRect mapRectIntersection(const MapRect& a, const MapRect& b);
bool mapRectIntersects(const MapRect& a, const MapRect& b);
// Grown by dx and dy on every side (shrunk when negative).
MapRect mapRectInset(const MapRect& r, double dx, double dy);
bool mapRectContainsPoint(const MapRect& r, const MapPoint& p);

// Regions and map rects: the rect spans the region's corners; the region of
// a rect is its centre with the spans of its edges.
MapRect mapRectForRegion(const CoordinateRegion& region);
CoordinateRegion regionForMapRect(const MapRect& rect);
// Centred on `center`, latitudeMeters north-south and longitudeMeters
// east-west (along the centre's parallel).
CoordinateRegion regionWithDistance(const Coordinate& center, double latitudeMeters, double longitudeMeters);

}  // namespace geo
