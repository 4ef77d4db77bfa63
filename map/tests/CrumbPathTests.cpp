// The track's points: the distance filter (farther than, not as far as), the
// capacity doubling without loss, a growth that fails, replacing the last
// point, the fixed bounding rect, and readers under the lock while the main
// thread adds.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "geo/MapMath.h"
#include "map/CrumbPath.h"

namespace {

constexpr geo::Coordinate kStart{31.2, 121.5};

// The coordinate `metres` due north of `from`, as the track measures it.
geo::Coordinate northBy(const geo::Coordinate& from, double metres) {
    const geo::MapPoint a = geo::mapPointForCoordinate(from);
    double lo = 0, hi = 1e-3 * metres + 1e-3;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        const double d = geo::metersBetweenMapPoints(a, geo::mapPointForCoordinate({from.latitude + mid, from.longitude}));
        (d < metres ? lo : hi) = mid;
    }
    return {from.latitude + lo, from.longitude};
}

TEST(CrumbPath, StartsWithOnePointAndTheOwnersStyleUnset) {
    CrumbPath path(kStart);
    EXPECT_EQ(path.pointCount(), 1u);
    EXPECT_EQ(path.pointSpace(), 1000u);
    EXPECT_EQ(path.lineWidth(), 0.0f);
    EXPECT_FALSE(path.strokColor());
    EXPECT_FLOAT_EQ(path.minDistanceFilter(), 0.5f);
    EXPECT_NEAR(path.coordinate().latitude, kStart.latitude, 1e-9);
    // A quarter of the world round the first point; cut at the world's edge.
    const geo::MapRect r = path.boundingMapRect();
    EXPECT_DOUBLE_EQ(r.size.width, geo::kMapWorldSize / 4);
    const geo::MapPoint p = geo::mapPointForCoordinate(kStart);
    EXPECT_DOUBLE_EQ(r.origin.x, p.x - geo::kMapWorldSize / 8);
    CrumbPath corner({84.0, -179.9});
    EXPECT_EQ(corner.boundingMapRect().origin.x, 0.0);
    EXPECT_EQ(corner.boundingMapRect().origin.y, 0.0);
    EXPECT_LT(corner.boundingMapRect().size.width, geo::kMapWorldSize / 4);
}

TEST(CrumbPath, FilterDropsPointsNotFartherThanIt) {
    CrumbPath path(kStart);
    path.setMinDistanceFilter(3.0f);
    struct Case {
        double metres;
        bool stored;
    } cases[] = {{0.0, false}, {2.999, false}, {3.1, true}, {50.0, true}};
    geo::Coordinate last = kStart;
    for (const auto& c : cases) {
        const auto before = path.pointCount();
        const geo::Coordinate next = northBy(last, c.metres);
        const geo::MapRect r = path.addCoordinate(next);
        EXPECT_EQ(path.pointCount(), before + (c.stored ? 1 : 0)) << c.metres;
        EXPECT_EQ(r.isNull(), !c.stored) << c.metres;
        if (!c.stored) continue;
        // The rect spans the previous last point and the new one.
        const geo::MapPoint a = geo::mapPointForCoordinate(last), b = geo::mapPointForCoordinate(next);
        EXPECT_DOUBLE_EQ(r.origin.y, std::min(a.y, b.y));
        EXPECT_DOUBLE_EQ(r.size.height, std::abs(a.y - b.y));
        last = next;
    }
    // With the filter at 0 the same point again is still dropped.
    path.setMinDistanceFilter(0.0f);
    EXPECT_TRUE(path.addCoordinate(last).isNull());
}

TEST(CrumbPath, CapacityDoublesWithoutLosingPoints) {
    CrumbPath path(kStart);
    geo::Coordinate c = kStart;
    for (int i = 1; i < 1000; ++i) ASSERT_FALSE(path.addCoordinate(c = {c.latitude + 1e-4, c.longitude}).isNull());
    EXPECT_EQ(path.pointSpace(), 1000u);
    const geo::MapPoint p999 = path.points()[999];
    path.addCoordinate({c.latitude + 1e-4, c.longitude});
    EXPECT_EQ(path.pointCount(), 1001u);
    EXPECT_EQ(path.pointSpace(), 2000u);
    EXPECT_EQ(path.points()[999].y, p999.y);
    EXPECT_DOUBLE_EQ(path.points()[0].x, geo::mapPointForCoordinate(kStart).x);
}

TEST(CrumbPath, AFailedGrowthDropsThePointAndKeepsTheTrack) {
    struct NoMemory : CrumbPath {
        using CrumbPath::CrumbPath;
        bool growStorage(std::uint32_t) override { return false; }
    } path(kStart);
    geo::Coordinate c = kStart;
    for (int i = 1; i < 1000; ++i) path.addCoordinate(c = {c.latitude + 1e-4, c.longitude});
    EXPECT_TRUE(path.addCoordinate({c.latitude + 1e-4, c.longitude}).isNull());
    EXPECT_EQ(path.pointCount(), 1000u);
    EXPECT_FALSE(path.resetLastCoordinate({c.latitude + 2e-4, c.longitude}).isNull());
}

TEST(CrumbPath, ResetLastCoordinate) {
    CrumbPath path(kStart);
    // One point: it moves, nothing to redraw, and the lock is free again.
    const geo::Coordinate moved{kStart.latitude + 1e-3, kStart.longitude};
    EXPECT_TRUE(path.resetLastCoordinate(moved).isNull());
    EXPECT_NEAR(path.coordinate().latitude, moved.latitude, 1e-9);
    EXPECT_FALSE(path.addCoordinate(northBy(moved, 10)).isNull());
    // More than 0.5 m from the point before: that span; 0.4 m: nothing, but stored.
    path.setMinDistanceFilter(100.0f);  // the reset does not read the filter
    EXPECT_FALSE(path.resetLastCoordinate(northBy(moved, 20)).isNull());
    EXPECT_TRUE(path.resetLastCoordinate(northBy(moved, 0.4)).isNull());
    EXPECT_EQ(path.pointCount(), 2u);
    EXPECT_NEAR(path.points()[1].y, geo::mapPointForCoordinate(northBy(moved, 0.4)).y, 1e-6);
}

TEST(CrumbPath, ReadersUnderTheLockWhileTheMainThreadAdds) {
    CrumbPath path(kStart);
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            path.lockForReading();
            double sum = 0;
            for (std::uint32_t i = 0; i < path.pointCount(); ++i) sum += path.points()[i].y;
            path.unlockForReading();
            EXPECT_GT(sum, 0);
            reads.fetch_add(1);
        }
    });
    geo::Coordinate c = kStart;
    for (int i = 1; i < 5000; ++i) path.addCoordinate(c = {c.latitude + 1e-4, c.longitude});
    while (reads.load() < 10) std::this_thread::yield();
    done = true;
    reader.join();
    EXPECT_EQ(path.pointCount(), 5000u);
    EXPECT_EQ(path.pointSpace(), 8000u);
}

}  // namespace
