// The zone table and its search: the haversine distance, the band's binary
// search and the two scans (nearest first), the 60 km query with the fixed
// zone last, the path test against the fixed zone, and the table's resource
// form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "map/GSFlyLimitManager.h"
#include "map/tests/FlyLimitTestTable.h"

namespace {

using flylimit::greatCircleDistance;

// The point `metres` due north of (lon, lat) on the search's sphere.
double latitudeNorthBy(double lat, double metres) { return lat + metres / flylimit::kEarthRadius * 180.0 / M_PI; }

TEST(FlyLimitSearch, HaversineOnItsOwnSphere) {
    // One degree of meridian on a sphere of 6371393 m.
    EXPECT_NEAR(greatCircleDistance(10, 0, 10, 1), 6371393.0 * M_PI / 180.0, 1e-6);
    EXPECT_DOUBLE_EQ(greatCircleDistance(116.4, 39.9, 116.4, 39.9), 0.0);
    EXPECT_NEAR(greatCircleDistance(0, 0, 180, 0), 6371393.0 * M_PI, 1e-3);
}

TEST(FlyLimitSearch, EveryZoneWithinTheRadiusNearestFirstAsAPlainScanFinds) {
    const auto table = flylimit::testing::testTable714();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> lat(-60, 75), lon(-180, 180);
    int nonEmpty = 0;
    for (int q = 0; q < 300; ++q) {
        const FlyLimitPoint c{lon(rng), lat(rng), 0};
        const double r = q % 3 == 0 ? 2e6 : 6e5;
        const auto got = flylimit::findLimitPointsInRadius(table.data(), static_cast<int>(table.size()), c, r);
        std::size_t expected = 0;
        double nearest = 1e100;
        for (const auto& p : table) {
            const double g = greatCircleDistance(c.longitude, c.latitude, p.longitude, p.latitude);
            if (g > r) continue;
            ++expected;
            nearest = std::min(nearest, g);
        }
        ASSERT_EQ(got.size(), expected) << q;
        if (got.empty()) continue;
        ++nonEmpty;
        EXPECT_DOUBLE_EQ(greatCircleDistance(c.longitude, c.latitude, got[0].longitude, got[0].latitude), nearest);
    }
    EXPECT_GT(nonEmpty, 50) << "the table exercises the search";
}

TEST(FlyLimitSearch, EdgesOfTheSearch) {
    const double lat0 = 10.0;
    const double north = latitudeNorthBy(lat0, 60000.0);
    const FlyLimitPoint center{20.0, lat0, 0};
    // Exactly at the radius counts as inside (the distance is measured as the search measures it).
    const double exact = greatCircleDistance(20.0, lat0, 20.0, north);
    std::vector<FlyLimitPoint> one = {{20.0, north, 8000}};
    EXPECT_EQ(flylimit::findLimitPointsInRadius(one.data(), 1, center, exact).size(), 1u);
    EXPECT_TRUE(flylimit::findLimitPointsInRadius(one.data(), 1, center, exact * (1 - 1e-12)).empty());
    // A single record in the band, where the binary search ends.
    std::vector<FlyLimitPoint> table = {{0, -40, 8000}, {0, -20, 8000}, {0, 0, 8000}, {20.0, lat0, 8000}};
    auto got = flylimit::findLimitPointsInRadius(table.data(), 4, center, 60000.0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].latitude, lat0);
    EXPECT_TRUE(flylimit::findLimitPointsInRadius(table.data(), 0, center, 60000.0).empty());
    EXPECT_TRUE(flylimit::findLimitPointsInRadius(nullptr, 4, center, 60000.0).empty());
    // Duplicates come back apart; the zone searched at comes first.
    table = {{20.0, lat0, 8000}, {20.1, lat0, 8000}, {20.0, lat0, 5000}, {20.0, lat0, 8000}};
    got = flylimit::findLimitPointsInRadius(table.data(), 4, {20.1, lat0, 0}, 60000.0);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].longitude, 20.1);
}

TEST(FlyLimitSearch, QueryAddsTheFixedZoneOnlyWithinThirtyKilometres) {
    GSFlyLimitManager manager({{116.2, 39.5, 8000}, {116.4, 40.1, 8000}});
    EXPECT_FALSE(manager.fetchAllLimitAreaWithSearchCenter(geo::kInvalidCoordinate));
    auto far = manager.fetchAllLimitAreaWithSearchCenter({-33.9, 151.2});
    ASSERT_TRUE(far);
    EXPECT_TRUE(far->empty());
    // Due south of the fixed centre at 29 and 31 km (geodesic).
    auto south = [](double metres) {
        double lo = 0, hi = 1;
        for (int i = 0; i < 80; ++i) {
            const double mid = (lo + hi) / 2;
            (geo::distance(flylimit::kFixedZoneCenter,
                           {flylimit::kFixedZoneCenter.latitude - mid, flylimit::kFixedZoneCenter.longitude}) < metres
                 ? lo
                 : hi) = mid;
        }
        return geo::Coordinate{flylimit::kFixedZoneCenter.latitude - lo, flylimit::kFixedZoneCenter.longitude};
    };
    auto near = manager.fetchAllLimitAreaWithSearchCenter(south(29000));
    ASSERT_TRUE(near);
    ASSERT_FALSE(near->empty());
    EXPECT_EQ(near->back(), (ZYRFlightLimitZone{flylimit::kFixedZoneCenter, 30000.0}));
    EXPECT_EQ(near->size(), 3u) << "both table zones lie within 60 km";
    auto outside = manager.fetchAllLimitAreaWithSearchCenter(south(31000));
    ASSERT_TRUE(outside);
    for (const auto& z : *outside) EXPECT_NE(z.radius, 30000.0);
    EXPECT_FALSE(outside->empty()) << "table zones up to 60 km still come";
}

TEST(FlyLimitSearch, PathsPastTheFixedZone) {
    const auto c = flylimit::kFixedZoneCenter;
    // 40 km west and east: the path crosses the centre.
    const double dLon = 40000.0 / (111320.0 * std::cos(c.latitude * M_PI / 180.0));
    const geo::Coordinate west{c.latitude, c.longitude - dLon}, east{c.latitude, c.longitude + dLon};
    EXPECT_TRUE(GSFlyLimitManager::isBeijingArea(west, east));
    EXPECT_FALSE(GSFlyLimitManager::isBeijingArea(west, west));
    // A path 40 km north of the centre, running east-west, passes by.
    const geo::Coordinate nw{c.latitude + 0.36, c.longitude - dLon}, ne{c.latitude + 0.36, c.longitude + dLon};
    EXPECT_FALSE(GSFlyLimitManager::isBeijingArea(nw, ne));
    EXPECT_TRUE(GSFlyLimitManager::isBeijingArea(c, c));
    EXPECT_FALSE(GSFlyLimitManager::isBeijingArea(geo::kInvalidCoordinate, c));
    // The flat triangle: an end inside, ends on one side, a line passing within R, and degenerate ends.
    EXPECT_TRUE(flylimit::segmentTouchesCircle(10, 5, 4, 12));
    EXPECT_FALSE(flylimit::segmentTouchesCircle(10, 5, 20, 30));  // both beyond, collinear on one side
    EXPECT_TRUE(flylimit::segmentTouchesCircle(20, 5, 10, 10));    // the chord passes 0 from the centre
    EXPECT_FALSE(flylimit::segmentTouchesCircle(0, 5, 10, 10));    // one point, outside
}

TEST(FlyLimitTable, ResourceFormAndItsDamage) {
    std::string error;
    auto t = flylimit::parseTable("[[1, -2, 8000], [3.5, 4, 5000]]", &error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->size(), 2u);
    EXPECT_EQ((*t)[1].longitude, 3.5);
    EXPECT_EQ((*t)[1].radius, 5000);
    const char* bad[] = {"", "{}", "[[1, 2]]", "[[1, 2, \"x\"]]", "[[1, 95, 8000]]", "[[200, 2, 8000]]",
                         "[[1, 2, 0]]", "[[1, 5, 8000], [1, 4, 8000]]", "[[1, 2, 8000]"};
    for (const char* text : bad) EXPECT_FALSE(flylimit::parseTable(text, &error)) << text;
    EXPECT_TRUE(flylimit::parseTable("[]"));
    // The shipped table: what the file holds, in order.
    const auto shipped = GSFlyLimitManager::instance();
    ASSERT_EQ(shipped->limitPointsNum(), 8) << "only the zones we know";
    EXPECT_EQ(shipped->limitPoints()[0].latitude, -54.843333);
    EXPECT_EQ(shipped->limitPoints()[5].radius, 20000);
    EXPECT_EQ(shipped->limitPoints()[7].latitude, 69.679714);
    // A file that is not a table is said so, never half read.
    EXPECT_FALSE(flylimit::loadTable("/nonexistent/FlyLimitPoints.json", &error));
    EXPECT_EQ(error, "missing");
}

TEST(FlyLimitTable, AFullTableFromItsFile) {
    const auto table = flylimit::testing::testTable714();
    // The fixture has the shipped list's shape.
    ASSERT_EQ(table.size(), 714u);
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [](auto& p) { return p.latitude < 0; }), 72);
    EXPECT_EQ(std::count_if(table.begin(), table.end(), [](auto& p) { return p.radius == 8000; }), 698);
    EXPECT_EQ(table.front().longitude, -68.295556);
    EXPECT_EQ(table.back().longitude, 18.907714);

    const fnd::testing::TempDir dir;
    const std::string path = dir.path() + "/FlyLimitPoints.json";
    const std::string text = flylimit::testing::tableText(table);
    ASSERT_TRUE(fnd::files::writeAtomically(
        path, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    std::string error;
    auto loaded = flylimit::loadTable(path, &error);
    ASSERT_TRUE(loaded) << error;
    GSFlyLimitManager manager(std::move(*loaded));
    ASSERT_EQ(manager.limitPointsNum(), 714);
    // The two records of one latitude keep their stored order.
    const auto* p = manager.limitPoints();
    const auto pair = std::find_if(p, p + 714, [](auto& r) { return r.latitude == 36.89867; });
    ASSERT_NE(pair, p + 714);
    EXPECT_EQ(pair[0].longitude, 30.800492);
    EXPECT_EQ(pair[1].longitude, -76.205764);

    // At a zone's centre: that zone first; the 20 km zone is found for its centre, not its edge.
    auto zones = manager.fetchAllLimitAreaWithSearchCenter({43.85, 87.58});
    ASSERT_TRUE(zones);
    ASSERT_FALSE(zones->empty());
    EXPECT_EQ(zones->front(), (ZYRFlightLimitZone{{43.85, 87.58}, 20000}));
    // Every repeated centre comes back as often as it is stored.
    std::size_t repeats = 0;
    for (int i = 1; i < 714; ++i) {
        if (p[i].latitude != p[i - 1].latitude || p[i].longitude != p[i - 1].longitude) continue;
        ++repeats;
        const auto got = manager.fetchAllLimitAreaWithSearchCenter({p[i].latitude, p[i].longitude});
        ASSERT_TRUE(got);
        const auto same = std::count_if(got->begin(), got->end(), [&](auto& z) {
            return z.center.latitude == p[i].latitude && z.center.longitude == p[i].longitude;
        });
        EXPECT_EQ(same, std::count_if(p, p + 714, [&](auto& r) {
                      return r.latitude == p[i].latitude && r.longitude == p[i].longitude;
                  }));
    }
    EXPECT_EQ(repeats, 9u) << "six centres twice, one four times";
}

}  // namespace
