// The web-style zoom level and its clamp, the zoom-level setters, the safe
// region setter, zoom to fit, and the camera altitude of a region (width or
// height by the larger extent, across the 180° meridian too), on the real map.

#include <gtest/gtest.h>

#include <cmath>

#include "fnd/testing/Testing.h"
#include "geo/MapMath.h"
#include "map/ZYRAnnotation.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapViewCategory.h"

namespace {

constexpr double kTan15 = 0.2679491924311227;
constexpr double kMetresPerDegree = 111319.49;  // along the equator

class MapZoom : public fnd::testing::AppTest {
protected:
    std::shared_ptr<ZYRCustomsMapView> makeMap(double w, double h) {
        return ui::View::make<ZYRCustomsMapView>(ui::Rect{{0, 0}, {w, h}});
    }
    // A visible rect `perPoint` map points a point wide, centred on c.
    static void show(ZYRCustomsMapView& map, const geo::Coordinate& c, double perPoint) {
        const geo::MapPoint p = geo::mapPointForCoordinate(c);
        const double w = map.bounds().width() * perPoint, h = map.bounds().height() * perPoint;
        map.setVisibleMapRect({{p.x - w / 2, p.y - h / 2}, {w, h}}, false);
    }
};

TEST_F(MapZoom, LevelAndTheClamp) {
    auto map = makeMap(400, 300);
    show(*map, {0, 0}, 2.0);
    EXPECT_NEAR(map->getZoomLevel(), 19.0, 1e-6);

    struct Case {
        const char* what;
        geo::Coordinate centre;
        double width, height, perPoint;
        double expected;  // < 0: the altitude before plus this much's magnitude
    } cases[] = {
        {"below 400 m at level 17: 401 m", {60, 10}, 400, 300, 7.0, 401},
        {"level 19.5 at 473 m: 10 m more", {0, 10}, 1200, 1200, std::sqrt(2.0), -10},
        {"level 20 at 84 m: both, 411 m", {0, 10}, 400, 300, 1.0, 411},
    };
    for (const auto& c : cases) {
        auto m = makeMap(c.width, c.height);
        show(*m, c.centre, c.perPoint);
        const double before = m->camera().altitude;
        m->checkAndResetZoomScale();
        const double want = c.expected < 0 ? static_cast<float>(before) - c.expected : c.expected;
        EXPECT_NEAR(m->camera().altitude, want, 0.5) << c.what << " (from " << before << " m)";
    }
    // Above 400 m and at level 18.999 or lower: nothing.
    auto quiet = makeMap(400, 300);
    show(*quiet, {0, 10}, 8.0);
    const double before = quiet->camera().altitude;
    ASSERT_GT(before, 400);
    quiet->checkAndResetZoomScale();
    EXPECT_NEAR(quiet->camera().altitude, before, 1e-6);
}

TEST_F(MapZoom, ZoomLevelSetters) {
    auto map = makeMap(400, 300);
    const geo::Coordinate c{31.2, 121.5};
    show(*map, c, 8.0);
    map->setZoomLevel(19, false);
    EXPECT_NEAR(map->visibleMapRect().size.width, 800, 1e-6);
    EXPECT_NEAR(map->visibleMapRect().size.height, 600, 1e-6);
    EXPECT_NEAR(map->centerCoordinate().latitude, c.latitude, 1e-9);
    // Level 20 is kept on the standard map; satellite and hybrid stop at 19 while protected.
    map->setProtectZoomLevel(true);
    map->setZoomLevel(20, false);
    EXPECT_NEAR(map->visibleMapRect().size.width, 400, 1e-6);
    map->setMapType(geo::MapType::Hybrid);
    map->setZoomLevel(20, false);
    EXPECT_NEAR(map->visibleMapRect().size.width, 800, 1e-6);
    map->setProtectZoomLevel(false);
    map->setZoomLevel(20, false);
    EXPECT_NEAR(map->visibleMapRect().size.width, 400, 1e-6);
    // A region of a level round a coordinate, at the visible rect's aspect.
    const geo::Coordinate there{-33.9, 151.2};
    const geo::CoordinateRegion r = map->coordinateRegionForZoomLevel(18, there);
    const geo::MapRect rect = geo::mapRectForRegion(r);
    EXPECT_NEAR(rect.size.width, 1600, 1e-3);
    EXPECT_NEAR(rect.size.height, 1200, 1e-3);
    EXPECT_NEAR(r.center.latitude, there.latitude, 1e-6);
    // The fine level: a region twice as wide is one level out.
    const geo::CoordinateRegion a{there, {0.01, 0.01}}, b{there, {0.01, 0.02}};
    EXPECT_NEAR(map->getFineZoomLevelForRegion(a) - map->getFineZoomLevelForRegion(b), 1.0, 1e-3);
}

TEST_F(MapZoom, SafeRegionSetter) {
    auto map = makeMap(400, 300);
    show(*map, {10, 10}, 8.0);
    const geo::MapRect before = map->visibleMapRect();
    int handled = 0;
    setRegion(*map, {geo::kInvalidCoordinate, {0.1, 0.1}}, false, [&] { ++handled; });
    EXPECT_EQ(handled, 1);
    setRegion(*map, {geo::kInvalidCoordinate, {0.1, 0.1}}, false, nullptr);
    EXPECT_EQ(map->visibleMapRect().origin.x, before.origin.x) << "left as it was";
    setRegion(*map, {{20, 30}, {0.05, 0.05}}, false, [&] { ++handled; });
    EXPECT_EQ(handled, 1);
    EXPECT_NEAR(map->centerCoordinate().latitude, 20, 1e-6);
    EXPECT_NEAR(map->centerCoordinate().longitude, 30, 1e-6);
}

TEST_F(MapZoom, ZoomToFitAnnotations) {
    auto map = makeMap(400, 300);
    show(*map, {10, 10}, 8.0);
    const geo::MapRect before = map->visibleMapRect();
    zoomToFitAnnotationsAnimated(*map, false);
    EXPECT_EQ(map->visibleMapRect().origin.x, before.origin.x) << "no annotations: nothing";
    // One: its point at the closest zoom.
    const geo::Coordinate a{30, 120};
    map->addAnnotation(ZYRAnnotation::annotationWithCoordinate(a));
    zoomToFitAnnotationsAnimated(*map, false);
    EXPECT_NEAR(map->getZoomLevel(), 20, 1e-6);
    EXPECT_NEAR(map->centerCoordinate().latitude, a.latitude, 1e-6);
    // Two, inside the padding.
    const geo::Coordinate b{30.01, 120.02};
    map->addAnnotation(ZYRAnnotation::annotationWithCoordinate(b));
    zoomToFitAnnotationsAnimated(*map, false, {20, 20, 20, 20});
    for (const auto& c : {a, b}) {
        const ui::Point p = map->convertCoordinateToPoint(c, nullptr);
        EXPECT_GE(p.x, 19.9);
        EXPECT_LE(p.x, 380.1);
        EXPECT_GE(p.y, 19.9);
        EXPECT_LE(p.y, 280.1);
    }
}

TEST_F(MapZoom, AltitudeForARegion) {
    struct Case {
        const char* what;
        geo::CoordinateRegion region;
        double metres;  // the extent that counts
    } cases[] = {
        {"twice as wide: the width", {{0, 0}, {0.01, 0.02}}, 0.02 * kMetresPerDegree},
        {"twice as tall: the height", {{0, 0}, {0.02, 0.01}}, 0.02 * 110574.3},
        {"across the 180th meridian", {{0, 179.995}, {0.01, 0.02}}, 0.02 * kMetresPerDegree},
        {"across it the other way", {{0, -179.995}, {0.01, 0.02}}, 0.02 * kMetresPerDegree},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(determineAltitudeForCoordinateRegion(c.region, {}), c.metres * 0.5 / kTan15, 5.0) << c.what;
}

}  // namespace
