// The ground station over its waypoint store's file: a store that refuses
// a save (writes refused, the disk full, the file damaged) keeps the route on
// screen, tells the pilot once a launch and takes the next change; stored
// rows that cannot be read are told once and stay in the file; a waypoint
// thousands of kilometres away opens and redraws at once, and 200,000 stored
// rows load at once.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/ZYRWaypointManager.h"
#include "map/groundstation/ZYRAnnotationView.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/tests/GroundStationOnScreen.h"
#include "map/tests/WaypointStoreFiles.h"
#include "protocol/params/ZYRDataManager.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr geo::Coordinate kStationArea{46.9480, 7.4474};

maptest::RawWaypoint rawAt(double latitude, double longitude, std::size_t index) {
    return {std::to_string(latitude), std::to_string(longitude), "20", std::to_string(index)};
}

class GSRouteStoreTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        launch();
    }
    void TearDown() override {
        gs.reset();
        store.reset();
        ScreenTest::TearDown();
    }
    std::string storePath() const {
        return fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName);
    }
    // What the app shell does before any screen: the store on its file.
    void launch() {
        ZYRDataManager::sharedInstance();
        ZYRMCLogic::sharedInstance();
        store = ZYRWaypointManager::sharedManager();
        fnd::files::createDirectories(fnd::container::documentsPath());
        store->setManagedObjectContext(ZYRWaypointManager::openContext(storePath()));
    }
    void restart() {
        gs.reset();
        store.reset();
        fnd::testing::resetApplication();
        launch();
    }
    // The full-size ground station over the waypoint area, its map asking no tiles.
    void station() {
        gs = std::make_shared<ZYRGSController>();
        show(gs);
        maptest::prepareStation(*gs, kStationArea);
        settle();
    }
    ZYRMapView* map() const { return gs->mapView().get(); }
    ZYRGSRouteModel& route() const { return *gs->parts().route; }
    geo::Coordinate near(int i) const { return {kStationArea.latitude + 0.001 * i, kStationArea.longitude + 0.001 * i}; }
    std::size_t storedRows() const { return maptest::rawWaypointRows(storePath()).size(); }

    std::shared_ptr<ZYRWaypointManager> store;
    std::shared_ptr<ZYRGSController> gs;
};

// Something that makes the store's writes fail while it is in place.
struct Obstacle {
    const char* name;
    std::function<void(const std::string& store)> on, off;
};

TEST_F(GSRouteStoreTest, ARefusedSaveKeepsTheRouteShowsOneAlertAndTheNextChangeSavesIt) {
    const Obstacle obstacles[] = {
        // SQLite writes its journal beside the file: a folder there refuses every write, root or not.
        {"writes refused",
         [](const std::string& path) { ASSERT_TRUE(fnd::files::createDirectories(path + "-journal")); },
         [](const std::string& path) { fnd::files::remove(path + "-journal"); }},
        // A file may not grow by a byte: what a full disk answers.
        {"the disk full",
         [](const std::string&) {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit none{0, RLIM_INFINITY};
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
         },
         [](const std::string&) {
             rlimit any{RLIM_INFINITY, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &any);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const Obstacle& o : obstacles) {
        SCOPED_TRACE(o.name);
        fnd::files::remove(storePath());
        restart();
        station();
        route().addWaypoints({near(1), near(2)});
        settle();
        ASSERT_EQ(storedRows(), 2u);

        o.on(storePath());
        route().addWaypoint(near(3));
        settle();
        o.off(storePath());
        auto alert = store->saveFailureAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(ZYRAlertView::visibleAlertView(), alert);
        const std::string message = alert->messageLabel()->text();
        EXPECT_EQ(message.rfind("The route could not be saved: ", 0), 0u) << message;
        EXPECT_EQ(message.find(storePath()), std::string::npos) << "the reason, not the path: " << message;
        EXPECT_EQ(route().waypoints().size(), 3u);
        EXPECT_EQ(map()->allAnnotations().size(), 3u) << "the pilot still sees every waypoint";
        EXPECT_EQ(storedRows(), 2u);
        alert->close();
        settle();

        // Once a launch: a second refusal only logs.
        o.on(storePath());
        route().moveWaypoint(0, near(4));
        settle();
        o.off(storePath());
        EXPECT_FALSE(ZYRAlertView::visibleAlertView());
        EXPECT_EQ(storedRows(), 2u);

        // The next change writes the whole route.
        route().addWaypoint(near(5));
        settle();
        EXPECT_FALSE(ZYRAlertView::visibleAlertView());
        restart();
        ASSERT_EQ(store->waypoints().size(), 4u);
        EXPECT_NEAR(store->waypoints()[0].coordinate.latitude, near(4).latitude, 1e-6);
    }
}

TEST_F(GSRouteStoreTest, ADamagedStoreShowsTheAlertOnTheFirstChangeAndStaysAsItIs) {
    const std::string garbage = std::string("SQLite format 3") + std::string(3000, '\x7f');
    ASSERT_TRUE(fnd::files::writeAtomically(storePath(), fnd::Data(garbage.data(), garbage.size()).view()));
    restart();
    station();
    EXPECT_FALSE(ZYRAlertView::visibleAlertView()) << "nothing is lost before the pilot makes something";
    route().addWaypoint(near(1));
    settle();
    auto alert = store->saveFailureAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), alert);
    EXPECT_EQ(route().waypoints().size(), 1u);
    EXPECT_EQ(fnd::files::readAll(storePath())->toString(), garbage);
}

TEST_F(GSRouteStoreTest, StoredRowsThatCannotBeReadAreToldOnceAndStayInTheFile) {
    maptest::insertRawWaypoints(storePath(), {rawAt(near(1).latitude, near(1).longitude, 1),
                                              {"abc", "7.5", "20", "2"},
                                              {"nan", "", "20", "3"},
                                              rawAt(near(2).latitude, near(2).longitude, 4)});
    const auto before = maptest::rawWaypointRows(storePath());
    restart();
    std::vector<std::string> tips;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kShowTipsNotification, [&](const fnd::Notification& n) {
            if (const auto* text = n.objectAs<std::string>()) tips.push_back(*text);
        });
    station();
    ASSERT_EQ(route().waypoints().size(), 2u);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_NE(tips[0].find("2 stored waypoints could not be read"), std::string::npos) << tips[0];
    route().addWaypoint(near(3));
    settle();
    // A ground station made again in the same launch says nothing more.
    gs.reset();
    station();
    EXPECT_EQ(tips.size(), 1u);
    const auto after = maptest::rawWaypointRows(storePath());
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
}

TEST_F(GSRouteStoreTest, AWaypointFiveThousandKilometresAwayOpensAndRedrawsAtOnce) {
    gs.reset();
    fnd::files::remove(storePath());
    maptest::insertRawWaypoints(storePath(), {rawAt(near(1).latitude, near(1).longitude, 1), rawAt(40.0, 70.0, 2),
                                              rawAt(near(2).latitude, near(2).longitude, 3)});
    const double start = fnd::testing::processCpuSeconds();
    restart();
    station();
    // Closest in, then a new size: the overlay tiles drawn anew (the way the hang was met).
    map()->mapView()->setRegion({near(1), {0.0005, 0.0005}}, false);
    settle();
    auto mapView = map()->mapView();
    const ui::Rect frame = mapView->frame();
    mapView->setFrame({frame.origin, {frame.size.width - 40, frame.size.height - 20}});
    settle();
    ASSERT_TRUE(render());
    const double seconds = fnd::testing::processCpuSeconds() - start;
    EXPECT_EQ(route().waypoints().size(), 3u);
    // Minutes before; a bound on CPU, not wall time (bench_map_redraw times the drawing itself).
    EXPECT_LT(seconds, fnd::testing::scaledBound(20.0));
}

// The route model over the store, as a ground station takes it, without its screen.
TEST_F(GSRouteStoreTest, TwoHundredThousandStoredRowsLoadAtOnce) {
    std::vector<maptest::RawWaypoint> many;
    for (std::size_t i = 0; i < 200000; ++i)
        many.push_back(rawAt(kStationArea.latitude + 0.005 * double(i % 400), kStationArea.longitude + 0.005 * double(i / 400), i + 1));
    maptest::insertRawWaypoints(storePath(), many);
    const double start = fnd::testing::processCpuSeconds();
    restart();
    ZYRGSRouteModel model(store);
    fnd::testing::pumpMain();  // the save of the renumbered route: nothing differs
    const double seconds = fnd::testing::processCpuSeconds() - start;
    EXPECT_EQ(model.waypoints().size(), many.size());
    EXPECT_EQ(storedRows(), many.size());
    // It never finished before (a fetch cost the rows' number squared); a generous bound on CPU.
    EXPECT_LT(seconds, fnd::testing::scaledBound(20.0));
}

// The screen over many stored rows: its drawing costs what shows, not a stroke per segment nor a view per waypoint
// (bench_gs_open times 200,000 rows).
TEST_F(GSRouteStoreTest, ManyStoredRowsOpenWithAStrokeATileAndViewsOnlyForTheMarkersShown) {
    std::vector<maptest::RawWaypoint> many;
    for (std::size_t i = 0; i < 1500; ++i)
        many.push_back(rawAt(kStationArea.latitude + 0.005 * double(i % 30), kStationArea.longitude + 0.005 * double(i / 30), i + 1));
    maptest::insertRawWaypoints(storePath(), many);
    restart();
    station();
    ASSERT_TRUE(render());
    ASSERT_EQ(route().waypoints().size(), many.size());
    auto mapView = map()->mapView();
    // Zoomed in, then out to the whole route: each time a stroke or two a tile drawn.
    for (const geo::CoordinateRegion& region : {geo::CoordinateRegion{near(1), {0.02, 0.02}},
                                                geo::CoordinateRegion{{kStationArea.latitude + 0.075, kStationArea.longitude + 0.125}, {0.3, 0.4}}}) {
        const std::size_t before = mapView->overlayDrawCount();
        mapView->setRegion(region, false);
        settle();
        ASSERT_TRUE(render());
        EXPECT_LE(mapView->overlayDrawCount() - before, 3 * mapView->overlayTileCount() + 10);
        std::size_t markerViews = 0;
        for (const auto& v : mapView->annotationContainer()->subviews())
            markerViews += dynamic_cast<const ZYRAnnotationView*>(v.get()) ? 1 : 0;
        // Zoomed in, views only for the markers in sight; out, one a cell of the map at most (a crowded
        // map keeps one view per cell), never one a waypoint.
        EXPECT_LT(markerViews, region.span.latitudeDelta < 0.1 ? 100u : many.size() * 3 / 4);
    }
    EXPECT_EQ(storedRows(), many.size());
}

}  // namespace
