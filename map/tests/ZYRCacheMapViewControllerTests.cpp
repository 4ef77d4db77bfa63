// Pre-caching with a fake render: the grid's size and order, the step never
// below 40 m, skipping or resuming by the saved progress, retries and the
// failure at the 11th render, the locate time-out, render reports before a
// grid, and what a stop saves.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fnd/UserDefaults.h"
#include "fnd/Value.h"
#include "geo/LocationManager.h"
#include "geo/ManualLocationProvider.h"
#include "geo/MapMath.h"
#include "map/ZYRCacheMapViewController.h"
#include "map/ZYRCustomsMapView.h"
#include "dispatch/Dispatch.h"
#include "map/tests/NoTileProvider.h"
#include "ui/Canvas.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr geo::Coordinate kHere{22.54, 113.95};
constexpr double kDay = 86400;

// A map that renders only what the test says; the visible height after the
// 400 m camera is the test's.
class FakeRenderCache : public ZYRCacheMapViewController {
public:
    // Set before the first fix, because the grid is laid out from it then. The default of 1040 m
    // gives a step of 1000 m.
    double visibleHeightMetres = 1040;

protected:
    // Turns metres into map points at the map's centre latitude, since the length of a map point
    // depends on latitude. With 1040 m the rectangle is 1040 m high and about 1849 m wide. The
    // origin stays at zero, so just the size carries meaning.
    geo::MapRect visibleMapRectForGrid() const override {
        const double k = geo::metersPerMapPointAtLatitude(centerCoordinate().latitude);
        const double h = visibleHeightMetres / k;
        return {{0, 0}, {h * 16 / 9, h}};
    }
};

// Solid tiles at once, complete or (failing) never complete.
class SolidTiles : public geo::TileProvider {
public:
    // Can be switched in the middle of a run; it affects tiles asked for from then on.
    bool failing = false;
    std::optional<geo::Tile> tileIfReady(geo::MapType, geo::TileKey) override {
        if (failing) return std::nullopt;
        return geo::Tile{tile(), true};
    }
    void requestTile(geo::MapType, geo::TileKey, std::function<void(geo::Tile)> done) override {
        geo::Tile t{failing ? nullptr : tile(), !failing};
        // The answer goes through the main queue, so the callback never runs inside requestTile. A
        // failing answer still arrives, but with no image and marked incomplete.
        dispatch::asyncMain([done = std::move(done), t] { done(t); });
    }
    void cancelAll() override {}

private:
    std::shared_ptr<ui::Image> tile() {
        if (!image_) {
            ui::ImageContext ctx({256, 256}, 1, true);
            ctx.canvas().fillRect({{0, 0}, {256, 256}}, ui::Color(0.2, 0.4, 0.6));
            image_ = ctx.takeImage();
        }
        return image_;
    }
    std::shared_ptr<ui::Image> image_;
};

class Reports : public ZYRCacheMapViewControllerDelegate {
public:
    void cacheMapViewControllerFinishedCache(ZYRCacheMapViewController&) override { ++finished; }
    void cacheMapViewControllerFailedCache(ZYRCacheMapViewController&) override { ++failed; }
    int finished = 0, failed = 0;
};

// The point `metres` due east of `from`.
geo::Coordinate eastBy(const geo::Coordinate& from, double metres) {
    // Bisects the longitude offset between 0 and 1 degree: too short a distance raises lo,
    // otherwise hi comes down. Eighty halvings go beyond the precision of a double. The distance
    // must be under one degree of longitude, roughly 100 km at these latitudes; the tests ask for
    // 150 and 250 m.
    double lo = 0, hi = 1;
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        (geo::distance(from, {from.latitude, from.longitude + mid}) < metres ? lo : hi) = mid;
    }
    return {from.latitude, from.longitude + lo};
}

class PreCaching : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        provider = geo::makeManualProvider();
        geo::installLocationProvider(provider);
    }
    void TearDown() override {
        // The controller, which holds a location manager, is let go while the manual provider is
        // still installed.
        controller.reset();
        geo::installLocationProvider(nullptr);
        ScreenTest::TearDown();
    }
    // The controller as the app delegate makes it, its map rendering only on the test's word.
    void start(double visibleHeight = 1040) {
        controller = std::make_shared<FakeRenderCache>();
        controller->visibleHeightMetres = visibleHeight;
        controller->initWithNibName("ZYRCacheMapViewController");
        controller->setDelegate(reports);
        controller->loadViewIfNeeded();
        // The map comes from the layout, so it exists only once the view has been loaded.
        map = controller->mapView();
        ASSERT_TRUE(map) << "the layout's map";
        // Without a delegate the map's own render reports do not reach the controller; the ones it
        // gets come from render(), which keeps the count of reports exact.
        map->setDelegate({});
        map->setTileProvider(std::make_shared<maptest::NoTiles>());
    }
    void fix(const geo::Coordinate& c) {
        geo::Location l;
        l.coordinate = c;
        provider->deliver(l);
        // Advances no time, so a fix can be delivered without using up any of the locate time-out
        // or the pause between cells.
        step(0);
    }
    void render(bool fully) { controller->didFinishRenderingMap(*map, fully); }
    // Writes a record under the keys the controller reads. It has to come before start(), which
    // already loads the saved coordinate. daysAgo counts into the past: 6 gives a date 518400
    // seconds ago.
    void save(const geo::Coordinate& c, bool finished, int x, int y, double daysAgo) {
        fnd::Dictionary info;
        info.set("latitude", fnd::Value(c.latitude));
        info.set("longitude", fnd::Value(c.longitude));
        info.set("downloadFinished", fnd::Value(finished));
        info.set("lastIndexX", fnd::Value(static_cast<long long>(x)));
        info.set("lastIndexY", fnd::Value(static_cast<long long>(y)));
        info.set("lastUpdateDate", fnd::Value(fnd::Date::now().addingTimeInterval(-daysAgo * kDay)));
        fnd::UserDefaults::standard().setObject(kZYRCacheLastUpdateInfoKey, fnd::Value(info));
    }
    fnd::Dictionary saved() const {
        return fnd::UserDefaults::standard().dictionaryForKey(kZYRCacheLastUpdateInfoKey);
    }

    std::shared_ptr<geo::ManualLocationProvider> provider;
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    std::shared_ptr<FakeRenderCache> controller;
    std::shared_ptr<ZYRCustomsMapView> map;
};

TEST_F(PreCaching, WalksAGridOf121CellsRowByRow) {
    start(1040);
    EXPECT_EQ(map->mapType(), geo::MapType::Hybrid);
    EXPECT_EQ(controller->radius(), 5000.0f);
    EXPECT_FALSE(controller->isCacheing());
    fix(kHere);
    ASSERT_TRUE(controller->isCacheing());
    EXPECT_FALSE(controller->locationManager()->isUpdatingLocation());
    // The radius of 5000 m makes the square 10 km wide; at 1000 m a step that is 10 steps, so the
    // indexes run from 0 to 10 and the grid has 11 * 11 = 121 cells.
    EXPECT_EQ(controller->maxXIndex(), 10);
    EXPECT_EQ(controller->maxYIndex(), 10);
    const double k = geo::metersPerMapPointAtLatitude(kHere.latitude);
    EXPECT_NEAR(controller->deltaPoints(), 1000 / k, 1e-3);
    // Five steps west and north of the phone to five steps east and south.
    const geo::MapPoint c = geo::mapPointForCoordinate(kHere);
    // Map points grow eastwards and southwards, so the north-west corner has the smaller x and y.
    // Multiplying by k turns the differences back into metres.
    const geo::MapPoint nw = geo::mapPointForCoordinate(controller->centerCoordinateForXIndex(0, 0));
    const geo::MapPoint se = geo::mapPointForCoordinate(controller->centerCoordinateForXIndex(10, 10));
    EXPECT_NEAR((c.x - nw.x) * k, 5000, 1e-3);
    EXPECT_NEAR((c.y - nw.y) * k, 5000, 1e-3);
    EXPECT_NEAR((se.x - c.x) * k, 5000, 1e-3);
    EXPECT_NEAR((se.y - c.y) * k, 5000, 1e-3);

    std::vector<std::pair<int, int>> order;
    for (int cell = 0; cell < 121; ++cell) {
        // The indexes are read before the render, because a full render moves them to the next
        // cell at once, while the record still names the cell just rendered.
        order.emplace_back(controller->currentXIndex(), controller->currentYIndex());
        render(true);
        // Saved after every rendered cell, pointing at it.
        EXPECT_EQ(saved()["lastIndexX"].toInt(), order.back().first);
        EXPECT_EQ(saved()["lastIndexY"].toInt(), order.back().second);
        EXPECT_EQ(reports->finished, 0);
        // The pause between cells is one second, split here into 0.9 and 0.1. If the report in
        // between counted, a cell would be skipped and the order below would break. After the last
        // cell the finish is likewise not reported at the render itself, but during this pause.
        step(0.9);
        render(true);  // a report during the pause is not a new cell's
        step(0.1);
    }
    ASSERT_EQ(order.size(), 121u);
    // x runs fastest: entry 12, for example, is cell (1, 1).
    for (int i = 0; i < 121; ++i) EXPECT_EQ(order[i], std::make_pair(i % 11, i / 11)) << i;
    EXPECT_EQ(reports->finished, 1);
    EXPECT_TRUE(controller->isCacheFinished());
    EXPECT_FALSE(controller->isCacheing());
    EXPECT_TRUE(saved()["downloadFinished"].toBool());
    EXPECT_EQ(reports->failed, 0);
}

TEST_F(PreCaching, StepIsTheViewLess40MetresNeverBelow40) {
    struct Case {
        // The step is the visible height less 40, raised to 40 where it would be smaller: 1040
        // gives 1000, 81 gives 41, 80 gives exactly 40, and 30 would give -10 and so becomes 40.
        float visible, step;
    } cases[] = {{1040, 1000}, {30, 40}, {41, 40}, {80, 40}, {81, 41}};
    for (const auto& c : cases) EXPECT_EQ(ZYRCacheMapViewController::stepForVisibleHeight(c.visible), c.step);
    // 41 m: 250 steps each way, not 10001.
    start(41);
    fix(kHere);
    // 41 - 40 would be a step of 1 m; raised to 40 m it gives 10000 / 40 = 250.
    EXPECT_EQ(controller->maxXIndex(), 250);
}

TEST_F(PreCaching, ARecentFinishedRunNearbySkipsAndTheOwnersStopKeepsIt) {
    // 150 m away and 6 days old lies within both limits; the next test goes past one limit at a
    // time.
    save(eastBy(kHere, 150), true, 10, 11, 6);
    const fnd::Dictionary before = saved();
    start();
    fix(kHere);
    EXPECT_EQ(reports->finished, 1) << "straight after the first fix";
    EXPECT_FALSE(controller->isCacheing());
    // Still 0, so no grid was ever laid out for the skipped run.
    EXPECT_EQ(controller->maxXIndex(), 0);
    // The owner stops it: the finished run stays on record.
    controller->stopCache();
    EXPECT_TRUE(saved()["downloadFinished"].toBool());
    EXPECT_EQ(saved()["lastIndexX"].toInt(), 10);
    // An unchanged date shows that the record was left alone, not written again with the same
    // values.
    EXPECT_EQ(saved()["lastUpdateDate"].date(), before["lastUpdateDate"].date());
}

TEST_F(PreCaching, FartherOrOlderRunsCacheAgainFromTheFirstCell) {
    struct Case {
        // Each case breaks one condition and keeps the other: too far but recent enough, then near
        // enough but too old.
        double metres, daysAgo;
    } cases[] = {{250, 6}, {150, 8}};
    for (const auto& c : cases) {
        save(eastBy(kHere, c.metres), true, 10, 10, c.daysAgo);
        start();
        fix(kHere);
        EXPECT_TRUE(controller->isCacheing()) << c.metres << " m " << c.daysAgo << " days";
        EXPECT_EQ(controller->currentXIndex(), 0);
        EXPECT_EQ(controller->currentYIndex(), 0);
        // Ends this run before the next case. The stop writes a record of its own, which the next
        // save() replaces.
        controller->stopCache();
    }
    EXPECT_EQ(reports->finished, 0);
}

TEST_F(PreCaching, AnUnfinishedRunNearbyResumesAtItsCell) {
    save(eastBy(kHere, 150), false, 3, 4, 1);
    start();
    // Already loaded before any fix arrives. The comparison is in float because the saved value is
    // narrowed when read, and the latitude equals the phone's because eastBy moves the longitude
    // alone.
    EXPECT_FLOAT_EQ(static_cast<float>(controller->lastUpdateCoordinate().latitude),
                    static_cast<float>(kHere.latitude));
    fix(kHere);
    EXPECT_TRUE(controller->isCacheing());
    // Cell (3, 4) is number 4 * 11 + 3 = 47 in the walk, so 47 earlier cells are not rendered
    // again.
    EXPECT_EQ(controller->currentXIndex(), 3);
    EXPECT_EQ(controller->currentYIndex(), 4);
}

TEST_F(PreCaching, TenFailedRendersAreRetriedTheEleventhFails) {
    start();
    fix(kHere);
    for (int i = 0; i < 10; ++i) render(false);
    EXPECT_EQ(controller->retryTime(), 10);
    render(true);  // the eleventh request renders: the cell counts
    // The retry count belongs to one cell: a full render sets it back to zero, and the next cell
    // has ten retries of its own.
    EXPECT_EQ(controller->retryTime(), 0);
    EXPECT_EQ(controller->currentXIndex(), 1);
    // The pause has to pass first; failures reported during it would not be the second cell's.
    step(1.0);
    for (int i = 0; i < 10; ++i) render(false);
    EXPECT_EQ(reports->failed, 0);
    render(false);
    EXPECT_EQ(reports->failed, 1);
    EXPECT_FALSE(controller->isCacheing());
    EXPECT_FALSE(saved()["downloadFinished"].toBool());
    EXPECT_EQ(saved()["lastIndexX"].toInt(), 1) << "the progress points at the failed cell";
    EXPECT_EQ(saved()["lastIndexY"].toInt(), 0);
    // Later reports change nothing.
    render(false);
    // Even a full render does not bring a failed run back to life or count as a second failure.
    render(true);
    EXPECT_EQ(reports->failed, 1);
}

TEST_F(PreCaching, SavedCoordinatesComeBackAsFloats) {
    const geo::Coordinate precise{22.123456789, 113.987654321};
    start();
    fix(precise);
    controller->stopCache();
    EXPECT_EQ(saved()["latitude"].toDouble(), precise.latitude) << "written in full";
    start();
    // The narrowing costs less than half a metre at these coordinates, far below the distances at
    // which a run counts as nearby.
    EXPECT_EQ(controller->lastUpdateCoordinate().latitude, static_cast<double>(static_cast<float>(precise.latitude)));
    EXPECT_EQ(controller->lastUpdateCoordinate().longitude,
              static_cast<double>(static_cast<float>(precise.longitude)));
    // Guards the two checks above: a latitude that a float could hold exactly would pass them
    // without any narrowing.
    EXPECT_NE(controller->lastUpdateCoordinate().latitude, precise.latitude);
}

TEST_F(PreCaching, LocateTimeOutWithoutAFix) {
    start();
    EXPECT_TRUE(controller->hasLocateTimer());
    // Render reports before a grid exists are ignored (no failure, no request).
    for (int i = 0; i < 12; ++i) render(false);
    EXPECT_EQ(reports->failed, 0);
    // An invalid fix does not count.
    fix(geo::kInvalidCoordinate);
    // The time-out is 10 s from the start. The invalid fix neither stops the timer nor restarts
    // it: nothing at 9.9 s, failure by 10.1 s.
    step(9.9);
    EXPECT_EQ(reports->failed, 0);
    step(0.2);
    EXPECT_EQ(reports->failed, 1);
    EXPECT_FALSE(controller->hasLocateTimer());
    EXPECT_FALSE(controller->locationManager()->isUpdatingLocation());
    EXPECT_TRUE(saved().empty()) << "nothing to save without a grid";
}

TEST_F(PreCaching, TheFirstFixEndsTheTimeOut) {
    start();
    step(5);
    fix(kHere);
    EXPECT_FALSE(controller->hasLocateTimer());
    // Takes the clock to 15 s, well past the point where the time-out would have struck.
    step(10);
    EXPECT_EQ(reports->failed, 0);
}

TEST_F(PreCaching, AStopEndsTheRunAndSavesItsCell) {
    start();
    controller->stopCache();
    EXPECT_TRUE(saved().empty()) << "no grid: nothing saved";
    start();
    fix(kHere);
    render(true);
    // The index has already moved on, so the stop records cell 1, whereas the save made by the
    // render itself named cell 0.
    controller->stopCache();  // during the 1 s pause: the next cell is saved
    EXPECT_EQ(saved()["lastIndexX"].toInt(), 1);
    EXPECT_FALSE(saved()["downloadFinished"].toBool());
    // Lets the moment of the scheduled request go by, then offers both kinds of report; neither
    // moves the index nor reaches the delegate.
    step(1.0);
    render(true);
    render(false);
    EXPECT_EQ(controller->currentXIndex(), 1) << "the scheduled request did not go on";
    EXPECT_EQ(reports->finished + reports->failed, 0);
}

// The real map: each cell's camera is lifted by the zoom guard to about 401 m,
// and the map's own render reports walk the grid or, failing, end the run.
TEST_F(PreCaching, OnTheRealMapCellsRenderFromAbove400Metres) {
    auto tiles = std::make_shared<SolidTiles>();
    auto real = std::make_shared<ZYRCacheMapViewController>();
    real->initWithNibName("ZYRCacheMapViewController");
    real->setDelegate(reports);
    real->loadViewIfNeeded();
    auto m = real->mapView();
    ASSERT_TRUE(m);
    // Here the grid comes from the map's real visible area, so the frame must be set before the
    // fix.
    m->setFrame({{0, 0}, {667, 375}});
    m->setTileProvider(tiles);
    fix(kHere);
    ASSERT_TRUE(real->isCacheing());
    // 400 m shows about 214 m: some 58 steps of about 174 m across the 10 km.
    EXPECT_NEAR(real->maxXIndex(), 58, 1);
    // Long enough for the first render but shorter than the pause, so exactly one cell is done.
    // The index says 1 while the camera still stands over cell (0, 0), which the centre check
    // below relies on.
    step(0.5);
    EXPECT_EQ(real->currentXIndex(), 1) << "the first cell rendered";
    EXPECT_GE(m->camera().altitude, 400.0);
    EXPECT_LE(m->camera().altitude, 425.0);
    const geo::Coordinate first = real->centerCoordinateForXIndex(0, 0);
    EXPECT_NEAR(m->centerCoordinate().latitude, first.latitude, 1e-6);
    step(1.0);
    EXPECT_EQ(real->currentXIndex(), 2);
    // Tiles that never arrive complete: retried ten times, then the run fails.
    tiles->failing = true;
    step(1.0);
    // Steps in tenths until the failure is reported, at most 3 s, so a run that never fails ends
    // in a failed check and not in an endless loop.
    for (int i = 0; i < 30 && reports->failed == 0; ++i) step(0.1);
    EXPECT_EQ(reports->failed, 1);
    EXPECT_EQ(real->currentXIndex(), 2);
    EXPECT_EQ(saved()["lastIndexX"].toInt(), 2);
}

}  // namespace
