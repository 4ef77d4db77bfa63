// The map plane: corners and centre of the world, round trips, metres per map
// point, and the rectangle operations with their null cases.

#include <gtest/gtest.h>

#include "geo/MapMath.h"

namespace {

using namespace geo;

TEST(MapMath, PointsAndCoordinates) {
    const MapPoint centre = mapPointForCoordinate({0, 0});
    EXPECT_DOUBLE_EQ(centre.x, kMapWorldSize / 2);
    EXPECT_NEAR(centre.y, kMapWorldSize / 2, 1e-6);
    EXPECT_NEAR(mapPointForCoordinate({0, -180}).x, 0, 1e-9);
    EXPECT_NEAR(mapPointForCoordinate({85.05112878, 0}).y, 0, 1.0);
    for (const Coordinate c : {Coordinate{22.5431, 113.9468}, Coordinate{-54.8, -68.3}, Coordinate{69.7, 18.9}}) {
        const Coordinate back = coordinateForMapPoint(mapPointForCoordinate(c));
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
    }
    // North is up: a larger latitude has a smaller y.
    EXPECT_LT(mapPointForCoordinate({10, 0}).y, mapPointForCoordinate({0, 0}).y);
}

TEST(MapMath, MetresPerMapPoint) {
    // At the equator the world's width is the equator's length.
    EXPECT_NEAR(metersPerMapPointAtLatitude(0) * kMapWorldSize, 40075016.686, 1e-3);
    EXPECT_NEAR(metersPerMapPointAtLatitude(60), metersPerMapPointAtLatitude(0) / 2, 1e-12);
    EXPECT_NEAR(mapPointsPerMeterAtLatitude(0) * metersPerMapPointAtLatitude(0), 1.0, 1e-12);
    // Between map points on the ellipsoid: a degree of meridian at the equator.
    const double d = metersBetweenMapPoints(mapPointForCoordinate({0, 10}), mapPointForCoordinate({1, 10}));
    EXPECT_NEAR(d, 110574, 5);
    EXPECT_DOUBLE_EQ(roadWidthAtZoomScale(0.5), 20);
}

TEST(MapMath, Rectangles) {
    const MapRect a = mapRectSpanning({10, 40}, {30, 20});
    EXPECT_EQ(a.minX(), 10);
    EXPECT_EQ(a.minY(), 20);
    EXPECT_EQ(a.size.width, 20);
    EXPECT_EQ(a.size.height, 20);
    const MapRect b{{25, 35}, {10, 10}};
    const MapRect u = mapRectUnion(a, b);
    EXPECT_EQ(u.maxX(), 35);
    EXPECT_EQ(u.maxY(), 45);
    const MapRect i = mapRectIntersection(a, b);
    EXPECT_EQ(i.minX(), 25);
    EXPECT_EQ(i.size.width, 5);
    EXPECT_TRUE(mapRectIntersection(a, MapRect{{100, 100}, {1, 1}}).isNull());
    EXPECT_FALSE(mapRectIntersects(a, MapRect{{100, 100}, {1, 1}}));
    EXPECT_TRUE(mapRectIntersects(a, b));
    EXPECT_TRUE(mapRectUnion(kMapRectNull, kMapRectNull).isNull());
    EXPECT_EQ(mapRectUnion(kMapRectNull, b).minX(), 25);
    const MapRect grown = mapRectInset(b, 2, 3);
    EXPECT_EQ(grown.minX(), 23);
    EXPECT_EQ(grown.size.height, 16);
    EXPECT_TRUE(mapRectInset(kMapRectNull, 1, 1).isNull());
    EXPECT_EQ(mapRectIntersection(kMapRectWorld, b).size.width, 10);
}

}  // namespace
