// The map widget on the manual clock over a map with blank tiles: the
// aircraft's status 0 → 1 → 2 and the updates dropped meanwhile, home and
// limit-circle rules, the track, the line during a pinch, the renderers,
// taps and moved recognisers, and the fly-limit zones' refetch and
// reported-zone rules against a search of the test's own.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <numbers>
#include <thread>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "geo/MapMath.h"
#include "map/CrumbPath.h"
#include "map/GISCoordinateConverter.h"
#include "map/ZYRAircraftAnnotation.h"
#include "map/ZYRAircraftAnnotationView.h"
#include "map/ZYRAnnotationLinkView.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRFlightRecordHomeAnnotationView.h"
#include "map/ZYRFlyLimitCircle.h"
#include "map/ZYRFlyLimitCircleView.h"
#include "map/ZYRHomeAnnotation.h"
#include "map/ZYRMapView.h"
#include "map/ZYRPolyline.h"
#include "map/ZYRUserAnnotation.h"
#include "map/ZYRUserAnnotationView.h"
#include "map/tests/NoTileProvider.h"
#include "ui/Gestures.h"
#include "ui/Image.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using maptest::BlankTiles;

// The zone search the widget's queue runs: records each centre and answers from a list the test sets.
struct ZoneSearchLog {
    // The search lambda runs on the widget's queue while the test thread reads and sets the log,
    // so count(), setAnswer() and the lambda each take this lock before they touch either vector.
    std::mutex mutex;
    std::vector<geo::Coordinate> centres;
    std::vector<ZYRFlightLimitZone> answer;
    std::size_t count() {
        std::lock_guard lock(mutex);
        return centres.size();
    }
};

constexpr geo::Coordinate kMapTestHome{22.5431, 113.9468};  // the emulator's default place

// Gives each test a new 400 by 300 widget whose zone search is replaced by one that logs to `log`.
// Time moves only when a test steps the clock, so a test can stop in the middle of an animated
// region change and look at the state there.
class MapViewTest : public ui::testing::ScreenTest {
protected:
    // The base class comes first because showView() and settle() rely on it. The adjust setting is
    // written before the widget is made, and the search is installed before the widget is shown,
    // so that region changes caused by the first layout already reach the log and not another
    // search.
    void SetUp() override {
        ScreenTest::SetUp();
        fnd::UserDefaults::standard().setBool(kMapCoordinateAdjustKey, false);  // WGS-84 shown as it is
        map = std::make_shared<ZYRMapView>(ui::Rect{0, 0, 400, 300}, std::make_shared<BlankTiles>());
        // The lambda captures its own shared pointer to the log, not `this`, so a search that is
        // still running keeps the log alive whatever happens to the fixture.
        map->setZoneSearch([log = log](const geo::Coordinate& c) {
            std::lock_guard lock(log->mutex);
            log->centres.push_back(c);
            // The answer is copied under the lock. An empty list is returned as an optional that
            // holds an empty vector, which means "searched and found nothing" and differs from no
            // answer at all.
            return std::optional(log->answer);
        });
        showView(map);
        settle();
    }
    // The widget goes first, while what the base class set up for the screen still exists.
    void TearDown() override {
        map.reset();
        ScreenTest::TearDown();
    }
    // Lets the map's animated region changes end (they run on the clock's timers).
    void settleMap() {
        // The extra 0.05 s carries the clock past the end of the animation, so the handlers for
        // the end of the region change have run before a test reads its results.
        step(geo::MapView::kAnimationDuration + 0.05);
        settle();
    }
    // Waits for the zone queue, then lets the main queue merge.
    void finishSearches() {
        // Waiting for the queue only ends the searches themselves. Their results reach the widget
        // in a block on the main queue, and without the step that follows, flightLimitZones()
        // would still hold the former zones.
        map->updateFlightZoneQueue().waitUntilAllOperationsAreFinished();
        step(0.01);
    }
    // A search reads the answer when it runs, so a test must set it before the call that starts
    // the search.
    void setAnswer(std::vector<ZYRFlightLimitZone> zones) {
        std::lock_guard lock(log->mutex);
        log->answer = std::move(zones);
    }
    // A coordinate `metres` east of `c`.
    static geo::Coordinate east(const geo::Coordinate& c, double metres) {
        // Metres become map points at this latitude, and map points become degrees, since the
        // world's width in map points spans 360 degrees. At latitude 22.5431, 1000 m comes to
        // about 0.0097 degrees. Negative metres go west, and the latitude stays as it is.
        return {c.latitude, c.longitude + metres * geo::mapPointsPerMeterAtLatitude(c.latitude) * 360.0 /
                                              geo::kMapWorldSize};
    }
    void lookAt(const geo::Coordinate& c) {
        map->mapView()->setCenterCoordinate(c, false);
        settleMap();
    }
    // The cast gives null both when the map has no view for the aircraft and when the view is of
    // another type.
    std::shared_ptr<ZYRAircraftAnnotationView> aircraftView() {
        return std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(
            map->mapView()->viewForAnnotation(map->aircraftAnnotation().get()));
    }

    std::shared_ptr<ZoneSearchLog> log = std::make_shared<ZoneSearchLog>();
    std::shared_ptr<ZYRMapView> map;
};

// Checks the state straight after setup, before a marker or a zone search answer plays a part.
// Later tests build on these defaults, such as the orange home line and the status of no aircraft.
TEST_F(MapViewTest, SetUpMakesAHybridMapWithItsRecognisersAndDefaults) {
    auto m = map->mapView();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mapType(), geo::MapType::Hybrid);
    EXPECT_EQ(m->delegate() != nullptr, true);
    EXPECT_EQ(map->doubleTapGestureRecognizer()->numberOfTapsRequired, 2);
    EXPECT_EQ(map->tapGestureRecognizer()->numberOfTapsRequired, 1);
    EXPECT_EQ(map->tapGestureRecognizer()->view(), m.get());
    EXPECT_EQ(map->pinchGestureRecognizer()->view(), m.get());
    // The single tap waits for the double tap to fail. Without this one requirement, the first
    // half of a double tap would also be reported as a tap.
    ASSERT_EQ(map->tapGestureRecognizer()->failureRequirements().size(), 1u);
    EXPECT_EQ(map->tapGestureRecognizer()->failureRequirements()[0].lock(), map->doubleTapGestureRecognizer());
    EXPECT_EQ(map->homeLineColor(), ui::Color::rgb(255, 168, 0));
    EXPECT_TRUE(map->transformForHeading().isIdentity());
    EXPECT_TRUE(map->shouldZoomWhenFetchingUserLocation());
    EXPECT_EQ(map->aircraftStatus(), ZYRMapView::kAircraftNone);
    // The overlay covers the whole map, as the frame check below shows, so it must not take
    // touches or they would never reach the map and its markers.
    EXPECT_FALSE(map->draggableOverlayView()->isUserInteractionEnabled());
    EXPECT_EQ(map->draggableOverlayView()->frame(), map->bounds());
    EXPECT_EQ(m->frame(), map->bounds());
}

// Follows the status through its three values. The first valid location makes the annotation and
// starts a zoom, the end of that zoom makes the aircraft shown, and only then do new locations
// move it. Each later region change blocks updates again until it ends.
TEST_F(MapViewTest, TheAircraftWaitsForItsFirstZoomThenFollowsUpdatesButNotWhileTheRegionChanges) {
    map->updateAircraftLocation(geo::kInvalidCoordinate, 10);
    EXPECT_EQ(map->aircraftAnnotation(), nullptr) << "an invalid point is ignored";

    map->updateAircraftLocation(kMapTestHome, 30);
    ASSERT_NE(map->aircraftAnnotation(), nullptr);
    EXPECT_EQ(map->aircraftStatus(), ZYRMapView::kAircraftWaitingForRegion);
    EXPECT_FLOAT_EQ(map->aircraftAnnotation()->heading(), 30);
    step(0.05);
    // The 50 m step is used twice: first while the zoom runs, where it must have no effect, and
    // again after it, where the same call must move the marker.
    const geo::Coordinate moved = east(kMapTestHome, 50);
    map->updateAircraftLocation(moved, 40);  // before the zoom has ended: dropped
    EXPECT_DOUBLE_EQ(map->aircraftAnnotation()->coordinate().longitude, kMapTestHome.longitude);

    settleMap();
    EXPECT_EQ(map->aircraftStatus(), ZYRMapView::kAircraftShown);
    const geo::MapRect visible = map->mapView()->visibleMapRect();
    // The height is the short side of the 400 by 300 view, so if it shows 500 m the width shows
    // more. The lower bound of 499 leaves a metre for rounding, and the upper bound allows a
    // little over twice the 500 m.
    const double shownMetres = visible.size.height * geo::metersPerMapPointAtLatitude(kMapTestHome.latitude);
    EXPECT_GE(shownMetres, 499.0) << "at least 500 m by 500 m";
    EXPECT_LT(shownMetres, 1100.0);
    ASSERT_NE(aircraftView(), nullptr);
    // For a rotation, a is the cosine and b the sine, so atan2(b, a) gives back the angle: at 30
    // degrees a is about 0.866 and b is 0.5.
    EXPECT_NEAR(std::atan2(aircraftView()->transform().b, aircraftView()->transform().a) * 180 / std::numbers::pi, 30,
                1e-4) << "a new view turns by the annotation's heading";

    map->updateAircraftLocation(moved, 40);
    EXPECT_DOUBLE_EQ(map->aircraftAnnotation()->coordinate().longitude, moved.longitude);
    // The first update turned the annotation view itself. From the next one on, the view's own
    // transform goes back to identity and the inner aircraft view carries the heading, kept in
    // radians: 40 degrees is about 0.698. If both turned, the angles would add up.
    EXPECT_TRUE(aircraftView()->transform().isIdentity()) << "the icon turns, not the view";
    ASSERT_NE(aircraftView()->aircraftView(), nullptr);
    EXPECT_NEAR(aircraftView()->aircraftView()->savedHeading(), 40 * std::numbers::pi / 180, 1e-6);

    // While the map moves (the user pans or zooms) the icon stays still.
    map->mapView()->setCenterCoordinate(east(kMapTestHome, 300), true);
    step(0.05);
    // Asserts that the move is really under way, since the dropped update below would prove
    // nothing if the region had already come to rest.
    ASSERT_TRUE(map->isRegionChanging());
    map->updateAircraftLocation(east(kMapTestHome, 80), 50);
    // The marker is still at the 50 m point, so neither the 80 m position nor its heading of 50
    // was taken as a normal update.
    EXPECT_DOUBLE_EQ(map->aircraftAnnotation()->coordinate().longitude, moved.longitude);
    settleMap();
    EXPECT_FALSE(map->isRegionChanging());

    // Following: the map re-centres on every update.
    map->setUpdateType(ZYRMapView::kUpdateTypeFollow);
    const geo::Coordinate far = east(kMapTestHome, 200);
    map->updateAircraftLocation(far, 0);
    settleMap();
    // A difference of 1e-7 degrees is about one centimetre here, so the map is centred on the new
    // location and not merely near it.
    EXPECT_NEAR(map->mapView()->centerCoordinate().longitude, far.longitude, 1e-7);
}

// A circle needs three things at once: a home point, the limit switched on and a radius above 0.
// The test takes these away and gives them back one by one, and in between checks which changes
// are too small to make a new circle.
TEST_F(MapViewTest, HomeUpdatesMoveTheMarkerAndTheLimitCircleFollowsItsRules) {
    map->setLimitRadius(500);
    map->setEnabledLimitRadius(true);
    map->updateLimitCircle();
    EXPECT_EQ(map->limitCircle(), nullptr) << "no home point yet";

    map->updateHomeLocation(kMapTestHome);
    ASSERT_NE(map->homeAnnotation(), nullptr);
    ASSERT_NE(map->limitCircle(), nullptr) << "the first home update adds it";
    EXPECT_DOUBLE_EQ(map->limitCircle()->radius(), 500);
    EXPECT_FALSE(map->mapView()->showsUserLocation()) << "our own markers replace the map's dot";
    settleMap();
    auto homeView = std::dynamic_pointer_cast<ZYRFlightRecordHomeAnnotationView>(
        map->mapView()->viewForAnnotation(map->homeAnnotation().get()));
    ASSERT_NE(homeView, nullptr);
    ASSERT_NE(homeView->flightRecordHomeView(), nullptr);
    EXPECT_EQ(homeView->flightRecordHomeView()->layer()->zPosition(), 100.0);
    settleMap();  // the new marker's fall
    // The fall of the new marker must be over here, or the check for no drop after the next small
    // move would see this first animation instead.
    ASSERT_FALSE(homeView->flightRecordHomeView()->isAnimating());

    const auto circle = map->limitCircle();
    map->updateHomeLocation({kMapTestHome.latitude + 5e-8, kMapTestHome.longitude - 5e-8});
    EXPECT_FALSE(homeView->flightRecordHomeView()->isAnimating()) << "within 1e-7 degrees: no drop";
    // Setting the radius only stores it. The circle on the map keeps 500 through the next home
    // update, because that update moves home by at most 5e-8 degrees and so does not rebuild
    // anything.
    map->setLimitRadius(800);
    map->updateHomeLocation({kMapTestHome.latitude + 5e-8, kMapTestHome.longitude});
    EXPECT_EQ(map->limitCircle(), circle) << "nor a new circle";

    // 100 m is about 0.00097 degrees, thousands of times the 1e-7 limit, so this update drops the
    // marker and makes a new circle, which now picks up the stored radius of 800.
    const geo::Coordinate moved = east(kMapTestHome, 100);
    map->updateHomeLocation(moved);
    EXPECT_TRUE(homeView->flightRecordHomeView()->isAnimating()) << "the marker drops into place";
    ASSERT_NE(map->limitCircle(), circle);
    EXPECT_DOUBLE_EQ(map->limitCircle()->radius(), 800);
    EXPECT_NEAR(map->limitCircle()->coordinate().longitude, moved.longitude, 1e-12);
    // The local `circle` still holds the old object, so the search of the overlays compares
    // against a live pointer and cannot match a new circle at a reused address.
    const auto overlays = map->mapView()->overlays();
    EXPECT_EQ(std::count(overlays.begin(), overlays.end(), circle), 0) << "the old one left the map";

    // The same radius within 0.001 and a centre within 1e-5 degrees keep it.
    const auto kept = map->limitCircle();
    // The difference of 0.0005 lies under the 0.001 limit, and floats near 800 are about 0.00006
    // apart, so it is not lost in rounding and the comparison really sees two unequal radii.
    map->setLimitRadius(800.0005f);
    map->updateLimitCircle();
    EXPECT_EQ(map->limitCircle(), kept);

    map->setLimitRadius(0);
    map->updateLimitCircle();
    EXPECT_EQ(map->limitCircle(), nullptr) << "radius 0 removes it";
    map->setLimitRadius(300);
    // The circle is already gone from the step before, so this checks that a valid radius of 300
    // does not add one while the limit is off. Switching it on again, with the same radius, does.
    map->setEnabledLimitRadius(false);
    map->updateLimitCircle();
    EXPECT_EQ(map->limitCircle(), nullptr);
    map->setEnabledLimitRadius(true);
    map->updateLimitCircle();
    ASSERT_NE(map->limitCircle(), nullptr);
    map->removeLimitCircle();
    EXPECT_EQ(map->limitCircle(), nullptr);
    EXPECT_TRUE(map->mapView()->overlays().empty());
}

TEST_F(MapViewTest, TheTrackIgnoresNoFixStartsWhiteAndEightWideAndGrows) {
    map->addAircraftLineWithCoordinate({0, 0});
    // The two parts have opposite signs and add up to zero, and each is within a millionth of a
    // degree of it. Such a point must not start a track, as a line from there would cross half the
    // world.
    map->addAircraftLineWithCoordinate({5e-7, -5e-7});
    EXPECT_EQ(map->aircraftLine(), nullptr) << "(0, 0)-like points are no fix";

    map->addAircraftLineWithCoordinate(kMapTestHome);
    auto track = map->aircraftLine();
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->lineWidth(), 8);
    EXPECT_EQ(track->strokColor(), ui::Color::white());
    EXPECT_FLOAT_EQ(track->minDistanceFilter(), 3);
    EXPECT_NE(map->mapView()->rendererForOverlay(track.get()), nullptr);

    // The first point lies at 0 m. The one at 2 m is nearer than the 3 m filter and is dropped,
    // the one at 10 m is kept, so the count below is 2.
    map->addAircraftLineWithCoordinate(east(kMapTestHome, 2));  // within the 3 m filter
    map->addAircraftLineWithCoordinate(east(kMapTestHome, 10));
    // The count is read between lock and unlock. The check in between is an EXPECT, which carries
    // on after a failure; an ASSERT would return from the test and leave the track locked.
    track->lockForReading();
    EXPECT_EQ(track->pointCount(), 2u);
    track->unlockForReading();

    map->clearAircraftLine();
    EXPECT_EQ(map->aircraftLine(), nullptr);
    EXPECT_TRUE(map->mapView()->overlays().empty());
    map->addAircraftLineWithCoordinate(east(kMapTestHome, 20));
    ASSERT_NE(map->aircraftLine(), nullptr);
    // `track` keeps the old object alive, so a different pointer here surely means a new track and
    // not the old address used again.
    EXPECT_NE(map->aircraftLine(), track) << "the next point starts a new track";
}

// The line is a link view held by the aircraft's annotation. updateHomeToAircraftLine() makes,
// keeps or removes it according to the switch, the pinch state, the two positions and the colour,
// and the test goes through each of these in turn.
TEST_F(MapViewTest, TheHomeLineLeavesDuringAPinchAndComesBackAfterIt) {
    map->setShowHomeAicraftLine(true);
    map->updateAircraftLocation(kMapTestHome, 0);
    map->updateHomeLocation(east(kMapTestHome, -120));
    settleMap();
    map->updateHomeToAircraftLine();
    ASSERT_NE(map->aircraftAnnotation()->linkToOtherView(), nullptr);
    EXPECT_EQ(map->homeAnnotation()->linkToOtherView(), nullptr);
    EXPECT_EQ(map->aircraftAnnotation()->linkToOtherView()->strokColor(), ui::Color::rgb(255, 168, 0));
    // Holding the first link view allows the checks for sameness below, and later the check that
    // the replaced view has left its superview.
    const auto first = map->aircraftAnnotation()->linkToOtherView();
    map->updateHomeToAircraftLine();
    EXPECT_EQ(map->aircraftAnnotation()->linkToOtherView(), first) << "an unchanged line is kept";
    // The aircraft is already in its shown state after settleMap(), so this update is applied. A
    // second call right after the zoom began would have been dropped and the line would not
    // change.
    map->updateAircraftLocation(east(kMapTestHome, 30), 0);
    map->updateHomeToAircraftLine();
    ASSERT_NE(map->aircraftAnnotation()->linkToOtherView(), nullptr);
    EXPECT_NE(map->aircraftAnnotation()->linkToOtherView(), first) << "a new link view once the aircraft moved";
    EXPECT_EQ(first->superview(), nullptr);
    map->setHomeLineColor(ui::Color::rgb(0, 0, 255));
    map->updateHomeToAircraftLine();
    EXPECT_EQ(map->aircraftAnnotation()->linkToOtherView()->strokColor(), ui::Color::rgb(0, 0, 255))
        << "a new colour makes a new line";
    map->setHomeLineColor(ui::Color::rgb(255, 168, 0));

    auto& pinch = *map->pinchGestureRecognizer();
    // The recogniser's state is set by hand and the handler called directly, so the test decides
    // exactly when the pinch begins and ends, without touches or a change of region.
    pinch.commitState(ui::GestureState::Began);
    map->handlePinch(pinch);
    EXPECT_TRUE(map->isPinching());
    EXPECT_EQ(map->aircraftAnnotation()->linkToOtherView(), nullptr) << "gone while pinching";
    map->updateHomeToAircraftLine();
    EXPECT_EQ(map->aircraftAnnotation()->linkToOtherView(), nullptr) << "not rebuilt while pinching";
    pinch.commitState(ui::GestureState::Ended);
    map->handlePinch(pinch);
    EXPECT_FALSE(map->isPinching());
    EXPECT_NE(map->aircraftAnnotation()->linkToOtherView(), nullptr) << "back at once with no region change";
    EXPECT_FALSE(map->needUpdateAnootationSubViews());

    // A pinch that ends inside a region change: the line returns when the change ends.
    pinch.commitState(ui::GestureState::Began);
    map->handlePinch(pinch);
    // The animated move is still running when the pinch is cancelled, so the line cannot return
    // yet. The need for it is remembered in needUpdateAnootationSubViews(), which the end of the
    // region change acts on and clears.
    map->mapView()->setCenterCoordinate(east(kMapTestHome, 400), true);
    step(0.05);
    pinch.commitState(ui::GestureState::Cancelled);
    map->handlePinch(pinch);
    EXPECT_EQ(map->aircraftAnnotation()->linkToOtherView(), nullptr);
    EXPECT_TRUE(map->needUpdateAnootationSubViews());
    settleMap();
    EXPECT_NE(map->aircraftAnnotation()->linkToOtherView(), nullptr);
    EXPECT_FALSE(map->needUpdateAnootationSubViews());

    map->setShowHomeAicraftLine(false);
    map->updateHomeToAircraftLine();
    EXPECT_EQ(map->aircraftAnnotation()->linkToOtherView(), nullptr);
}

// A link view refers to the map, and the map in turn holds the views of its annotations. The test
// builds every such part, the line, the markers and the track, and then checks that no ring of
// owning pointers keeps them alive once the widget is let go.
TEST_F(MapViewTest, TheMapGoesWithTheWidgetThoughALinkViewHoldsIt) {
    map->setShowHomeAicraftLine(true);
    map->updateAircraftLocation(kMapTestHome, 0);
    map->updateHomeLocation(east(kMapTestHome, -120));
    map->addAircraftLineWithCoordinate(kMapTestHome);
    settleMap();
    map->updateHomeToAircraftLine();
    ASSERT_NE(map->aircraftAnnotation()->linkToOtherView(), nullptr);
    // Weak pointers watch the objects without adding an owner. The window's reference goes with
    // removeFromSuperview() and the fixture's with reset(), and the step lets blocks already on
    // the main queue run. TearDown() then resets an empty pointer, which does nothing.
    std::weak_ptr<geo::MapView> inner = map->mapView();
    std::weak_ptr<ZYRAircraftAnnotation> aircraft = map->aircraftAnnotation();
    map->removeFromSuperview();
    map.reset();
    step(0.01);
    EXPECT_TRUE(inner.expired());
    EXPECT_TRUE(aircraft.expired());
}

TEST_F(MapViewTest, RenderersAndViewsAsTheTableSays) {
    auto m = map->mapView();
    const geo::Coordinate line[] = {kMapTestHome, east(kMapTestHome, 100)};
    // `plain` has no width or colour of its own and gets the defaults, 6 and the route colour,
    // while `own` keeps the values set on it. Both widths are divided by the renderer's scale, so
    // with a scale of 2 the default 6 would become 3.
    auto plain = ZYRPolyline::polylineWithCoordinates(line, 2);
    auto own = ZYRPolyline::polylineWithCoordinates(line, 2);
    own->setLineWidth(3);
    own->setStrokeColor(ui::Color::rgb(10, 20, 30));
    m->addOverlay(plain);
    m->addOverlay(own);
    settleMap();
    auto r = std::dynamic_pointer_cast<geo::MapPolylineRenderer>(m->rendererForOverlay(plain.get()));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->strokeColor(), ui::Color::rgb(0, 211, 224));
    EXPECT_DOUBLE_EQ(r->lineWidth(), 6.0 / r->contentScaleFactor());
    auto r2 = std::dynamic_pointer_cast<geo::MapPolylineRenderer>(m->rendererForOverlay(own.get()));
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->strokeColor(), ui::Color::rgb(10, 20, 30));
    EXPECT_DOUBLE_EQ(r2->lineWidth(), 3.0 / r2->contentScaleFactor());

    map->setLimitRadius(100);
    map->setEnabledLimitRadius(true);
    map->updateHomeLocation(kMapTestHome);
    auto circle = std::dynamic_pointer_cast<geo::MapCircleRenderer>(m->rendererForOverlay(map->limitCircle().get()));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->strokeColor(), ui::Color::rgb(71, 143, 13));
    EXPECT_EQ(circle->fillColor(), ui::Color::rgb(71, 143, 13, 0.2));
    EXPECT_DOUBLE_EQ(circle->lineWidth(), 2.0);
    // This circle has the library's base type and not the widget's own, which is how the widget
    // tells its limit circles from others. An overlay without a renderer stays in the list but is
    // not drawn.
    auto other = geo::MapCircle::make(kMapTestHome, 10);
    m->addOverlay(other);
    EXPECT_EQ(m->rendererForOverlay(other.get()), nullptr) << "a circle that is not ours is not drawn";

    // Twins beneath, the aircraft above; the pilot's arrow from its heading.
    map->updateAircraftLocation(kMapTestHome, 0);
    map->UpdateUserLocation(east(kMapTestHome, 30));
    map->userAnnotation()->setHeading(45);
    settleMap();
    // The twin is a second annotation that belongs to the aircraft's. Its view is disabled and
    // lies at -10, and the aircraft's inner layer lies at 100, so the twin neither takes touches
    // nor covers a marker.
    auto twin = map->aircraftAnnotation()->backGroundAnnotation();
    ASSERT_NE(twin, nullptr);
    auto twinView = m->viewForAnnotation(twin.get());
    ASSERT_NE(twinView, nullptr);
    EXPECT_EQ(twinView->reuseIdentifier(), "ZYRBackgroundAnnotation");
    EXPECT_FALSE(twinView->isEnabled());
    EXPECT_EQ(twinView->zPosition(), -10.0);
    EXPECT_EQ(aircraftView()->reuseIdentifier(), "ZYRAircraftAnnotationView");
    EXPECT_EQ(aircraftView()->aircraftView()->layer()->zPosition(), 100.0);
    EXPECT_EQ(map->aircraftAnnotation()->annotationView(), aircraftView());
    auto pilot = std::dynamic_pointer_cast<ZYRUserAnnotationView>(m->viewForAnnotation(map->userAnnotation().get()));
    ASSERT_NE(pilot, nullptr);
    EXPECT_FALSE(pilot->isDraggable());
    map->setRCLocationValidate(false);
    EXPECT_EQ(pilot->userLocationView()->locationImageView()->image(), ui::Image::named(kZYRUserAnnotationImageInvalid));
    // The heading was 45 and the result must be 90, not 135: each heading is an absolute angle
    // that replaces the one before.
    map->updateUserLocationHeading(90);
    const auto t = pilot->userLocationView()->directionView()->layer()->affineTransform();
    EXPECT_NEAR(std::atan2(t.b, t.a) * 180 / std::numbers::pi, 90, 1e-4);
    map->updateAircraftGimbalDirection(-90);
    const auto w = aircraftView()->aircraftView()->directionView()->layer()->affineTransform();
    EXPECT_NEAR(std::atan2(w.b, w.a) * 180 / std::numbers::pi, -90, 1e-4);
}

TEST_F(MapViewTest, ZoomsPickTheirMarkerInOrderAndDropNoFix) {
    auto centre = [&] { return map->mapView()->centerCoordinate(); };
    // The phone, the pilot and home lie 900, 600 and 300 m east, so the longitude of the centre
    // alone tells which of them a zoom chose.
    map->setMobileLocation(geo::Location{east(kMapTestHome, 900)});
    map->zoomToAircraft();
    settleMap();
    EXPECT_NEAR(centre().longitude, east(kMapTestHome, 900).longitude, 1e-6) << "no marker: the phone's last place";

    map->updateHomeLocation(east(kMapTestHome, 300));
    map->UpdateUserLocation(east(kMapTestHome, 600));
    map->zoomToAircraft();
    settleMap();
    EXPECT_NEAR(centre().longitude, east(kMapTestHome, 600).longitude, 1e-6) << "no aircraft: the pilot before home";
    // The pilot's marker is still there, yet this call goes to home: the order of preference
    // belongs to zoomToAircraft() only.
    map->zoomToHomePoint();
    settleMap();
    EXPECT_NEAR(centre().longitude, east(kMapTestHome, 300).longitude, 1e-6);
    const double closest = map->mapView()->visibleMapRect().size.width;
    // The closest zoom, held back by the clamp at a camera of 401 m.
    EXPECT_LT(closest * geo::metersPerMapPointAtLatitude(kMapTestHome.latitude), 400);

    map->zoomToCoordinate({0, 0});
    map->zoomToCoordinate(geo::kInvalidCoordinate);
    settleMap();
    EXPECT_NEAR(centre().longitude, east(kMapTestHome, 300).longitude, 1e-6) << "(0, 0) and invalid points are dropped";

    // This zoom shows a wider area than the marker zooms: the height of the view comes to at least
    // 3000 m less a metre of rounding, and at most a little over twice that.
    map->zoomInLocation(kMapTestHome);
    settleMap();
    const double shown = map->mapView()->visibleMapRect().size.height *
                         geo::metersPerMapPointAtLatitude(kMapTestHome.latitude);
    EXPECT_GE(shown, 2999.0);
    EXPECT_LT(shown, 6100.0);
}

TEST_F(MapViewTest, CompassModeCounterRotatesHomeAndAircraftButNotThePilotAndRegionChangesTellTheScaleBar) {
    int scaleNotes = 0;
    // The notification is delivered through the main queue, so the count is read only after
    // settleMap() has let that queue run.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRUpdateScaleViewNotificationName, [&](const fnd::Notification&) { ++scaleNotes; }, fnd::Delivery::MainQueue);
    const ui::Transform3D turn = ui::Transform3D::fromAffine(ui::AffineTransform::rotation(0.5));
    // The mode and the turn are set before any marker exists, so the views made for the markers
    // must take on the turn when they are added, without a later update call.
    map->setInCompassMode(true);
    map->setTransformForHeading(turn);
    map->updateAircraftLocation(kMapTestHome, 0);
    map->updateHomeLocation(east(kMapTestHome, 50));
    map->UpdateUserLocation(east(kMapTestHome, -50));
    step(0.05);
    EXPECT_TRUE(map->draggableOverlayView()->isHidden()) << "hidden while the region changes";
    settleMap();
    EXPECT_GE(scaleNotes, 1);
    auto homeView = std::dynamic_pointer_cast<ZYRFlightRecordHomeAnnotationView>(
        map->mapView()->viewForAnnotation(map->homeAnnotation().get()));
    ASSERT_NE(homeView, nullptr);
    EXPECT_EQ(homeView->flightRecordHomeView()->layer()->transform(), turn) << "a home view added in compass mode";
    auto pilot = map->mapView()->viewForAnnotation(map->userAnnotation().get());
    ASSERT_NE(pilot, nullptr);
    EXPECT_TRUE(pilot->layer()->transform().isIdentity()) << "the pilot's arrow turns by heading instead";

    const ui::Transform3D other = ui::Transform3D::fromAffine(ui::AffineTransform::rotation(-1.0));
    map->setTransformForHeading(other);
    // Views that already exist take a new turn through these update calls. Home carries it on its
    // inner view's layer, the aircraft on the layer of the annotation view itself, which is why
    // the two checks read different layers.
    map->updateMapAnnotationTransform();
    map->updateAircraftTransform();
    EXPECT_EQ(homeView->flightRecordHomeView()->layer()->transform(), other);
    EXPECT_EQ(aircraftView()->layer()->transform(), other);
}

TEST_F(MapViewTest, TapsReportTheCoordinateAndTheMapsRecognisersMoveAndComeBack) {
    std::vector<geo::Coordinate> taps;
    map->setTapHandler([&](ui::Point, geo::Coordinate c) { taps.push_back(c); });
    lookAt(kMapTestHome);
    tap(centerOf(*map));
    // The single tap is reported only after the double tap has failed, so the clock must move on
    // before `taps` is read.
    settleMap();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_NEAR(taps[0].latitude, kMapTestHome.latitude, 1e-3);
    EXPECT_NEAR(taps[0].longitude, kMapTestHome.longitude, 1e-3);

    auto other = std::make_shared<ui::View>(ui::Rect{0, 0, 50, 50});
    window().addSubview(other);
    // The map's own recognisers sit on its tile view. The count taken before the move is the
    // measure for the reset, which must neither lose a recogniser nor add one twice.
    auto tiles = map->mapView()->tileView();
    const std::size_t before = tiles->gestureRecognizers().size();
    map->addMapPanGestureRecognizerToView(*other);
    map->addMapPinchGestureRecognizerToView(*other);
    ASSERT_FALSE(map->mapViewPanGestureRecognizers().empty());
    ASSERT_FALSE(map->mapViewPinchGestureRecognizers().empty());
    for (const auto& g : map->mapViewPanGestureRecognizers()) EXPECT_EQ(g->view(), other.get());
    for (const auto& g : map->mapViewPinchGestureRecognizers()) {
        EXPECT_EQ(g->view(), other.get());
        EXPECT_EQ(std::dynamic_pointer_cast<ui::TapGestureRecognizer>(g), nullptr) << "taps stay";
    }
    map->resetMapGestureRecognizer();
    EXPECT_EQ(tiles->gestureRecognizers().size(), before);
    map->addMapPanGestureRecognizerToView(*other);  // again: the remembered ones
    for (const auto& g : map->mapViewPanGestureRecognizers()) EXPECT_EQ(g->view(), other.get());
    // Resets the pan recognisers alone, after a second move that reused the remembered ones, and
    // checks that they return to the tile view and not to the view they were last on.
    map->resetMapPanGestureRecognizer();
    for (const auto& g : map->mapViewPanGestureRecognizers()) EXPECT_EQ(g->view(), tiles.get());
}

// The distance counts from the centre of the last search, not from the last region. The stops at
// 800, 1200, 2000 and 4000 m lie 800, 1200, 800 and 2800 m from that centre, so only the second
// and the fourth search.
TEST_F(MapViewTest, ZonesAreFetchedAgainOnlyAfterTheCentreMoved1000Metres) {
    setAnswer({{kMapTestHome, 8000}});
    lookAt(kMapTestHome);
    finishSearches();
    // Showing the widget may already have caused a search, so the counts below are compared with
    // this number and not with fixed ones.
    const std::size_t first = log->count();
    ASSERT_GE(first, 1u) << "the first change away from (0, 0) searches";
    ASSERT_EQ(map->flightLimitZones().size(), 1u);
    const auto zone = map->flightLimitZones()[0];
    EXPECT_FLOAT_EQ(zone->innerRadius(), 8000);
    EXPECT_FLOAT_EQ(zone->outerRadius(), 0);
    EXPECT_FALSE(zone->isClosed());
    EXPECT_DOUBLE_EQ(zone->realCoordinate().latitude, kMapTestHome.latitude);

    lookAt(east(kMapTestHome, 800));
    finishSearches();
    EXPECT_EQ(log->count(), first) << "800 m: no search";
    lookAt(east(kMapTestHome, 1200));
    finishSearches();
    EXPECT_EQ(log->count(), first + 1) << "1200 m: one search";
    lookAt(east(kMapTestHome, 2000));
    finishSearches();
    EXPECT_EQ(log->count(), first + 1) << "800 m from the new centre";
    ASSERT_EQ(map->flightLimitZones().size(), 1u);
    // The search at 1200 m answered with the same zone again. The object shown before is kept, so
    // its overlay is not removed and drawn anew.
    EXPECT_EQ(map->flightLimitZones()[0], zone) << "a zone shown is not added a second time";

    setAnswer({});
    lookAt(east(kMapTestHome, 4000));
    finishSearches();
    EXPECT_TRUE(map->flightLimitZones().empty()) << "an empty answer removes the table zones";
    EXPECT_TRUE(map->mapView()->overlays().empty());
}

TEST_F(MapViewTest, TheReportedZoneReplacesTheShownOnesAndSurvivesSearches) {
    const geo::Coordinate table1 = east(kMapTestHome, 5000), table2 = east(kMapTestHome, -5000);
    // The two zones differ in radius and lie 10 km apart, so the one that returns after a report
    // at table1 can only be table2.
    setAnswer({{table1, 8000}, {table2, 5000}});
    lookAt(kMapTestHome);
    finishSearches();
    ASSERT_EQ(map->flightLimitZones().size(), 2u);

    // Reported at a table zone's centre: the table zone comes back, not twice.
    map->addFlightLimitCircle(table1, 1500, 2500);
    auto reported = map->currentLimitCircle();
    ASSERT_NE(reported, nullptr);
    EXPECT_TRUE(reported->isClosed());
    EXPECT_DOUBLE_EQ(reported->radius(), 2500) << "the larger of the two radii";
    EXPECT_EQ(map->flightLimitZones().size(), 1u);
    finishSearches();
    ASSERT_EQ(map->flightLimitZones().size(), 2u) << "the other table zone is back, the one at the centre is not doubled";
    EXPECT_EQ(map->flightLimitZones()[0], reported);

    // Taken once the queue is empty, so an unchanged count after the same report shows that it
    // returned without queuing work.
    const std::size_t searches = log->count();
    map->addFlightLimitCircle(table1, 1500, 2500);
    finishSearches();
    EXPECT_EQ(map->currentLimitCircle(), reported) << "the same report changes nothing";
    EXPECT_EQ(log->count(), searches) << "and queues no search";

    map->addFlightLimitCircle(table1, 1500, 4000);
    ASSERT_NE(map->currentLimitCircle(), reported) << "a larger outer radius replaces it";
    EXPECT_DOUBLE_EQ(map->currentLimitCircle()->radius(), 4000);
    reported = map->currentLimitCircle();

    // The view moves 3000 m, more than the 1000 m needed, so this search does run and finds
    // nothing. That removes the table zones but must leave the reported one, which does not come
    // from the search.
    setAnswer({});
    lookAt(east(kMapTestHome, 3000));
    finishSearches();
    ASSERT_EQ(map->flightLimitZones().size(), 1u) << "a search that finds nothing keeps the reported zone";
    EXPECT_EQ(map->flightLimitZones()[0], reported);

    setAnswer({{table2, 5000}});
    map->addFlightLimitCircle({0, 0}, 0, 0);
    EXPECT_EQ(map->currentLimitCircle(), nullptr);
    finishSearches();
    ASSERT_EQ(map->flightLimitZones().size(), 1u) << "a report at (0, 0) brings the table zones back";
    EXPECT_FALSE(map->flightLimitZones()[0]->isClosed());
    const auto overlays = map->mapView()->overlays();
    EXPECT_EQ(std::count(overlays.begin(), overlays.end(), reported), 0);

    // "None" means both degrees near zero, whatever their signs: the south-west quarter is a real place.
    map->addFlightLimitCircle({0.0005, -0.0005}, 1500, 2500);
    EXPECT_EQ(map->currentLimitCircle(), nullptr);
    // Both degrees are negative, so a comparison with a small limit that ignored the sign would
    // take this point for none. The size of each degree has to be compared.
    map->addFlightLimitCircle({-34, -58}, 1500, 2500);
    ASSERT_NE(map->currentLimitCircle(), nullptr) << "a zone reported at -34, -58 is shown";
    EXPECT_DOUBLE_EQ(map->currentLimitCircle()->realCoordinate().latitude, -34);
    EXPECT_DOUBLE_EQ(map->currentLimitCircle()->realCoordinate().longitude, -58);
}

// The first search is held open while five more region changes arrive. Each of them asks for a
// search, but a newer request takes the place of the one still waiting, so only the last centre is
// searched after the first.
TEST_F(MapViewTest, QuickRegionChangesLeaveAtMostOneSearchWaiting) {
    std::binary_semaphore entered{0}, release{0};
    std::atomic<int> ran{0};
    map->setZoneSearch([&](const geo::Coordinate&) {
        // The counter is atomic because it is raised on the queue and read on the test's thread.
        // Only the first search stops here; the later ones pass straight through, or
        // finishSearches() would wait without end.
        if (ran++ == 0) {
            entered.release();
            release.acquire();
        }
        return std::optional(std::vector<ZYRFlightLimitZone>{});
    });
    lookAt(kMapTestHome);
    // The wait is in real time, as the search runs on a real thread. After five seconds the test
    // fails instead of hanging.
    ASSERT_TRUE(entered.try_acquire_for(std::chrono::seconds(5)));
    // The stops are 1500 m apart and therefore each far enough from the centre before, so the
    // limit on waiting searches is tested and not the 1000 m rule.
    for (int i = 1; i <= 5; ++i) lookAt(east(kMapTestHome, 1500.0 * i));
    EXPECT_LE(map->updateFlightZoneQueue().operationCount(), 2u) << "the running one and at most one waiting";
    // The first search must be let go before finishSearches(), which waits for it.
    release.release();
    finishSearches();
    EXPECT_EQ(ran.load(), 2) << "the first and the last";
}

TEST_F(MapViewTest, ASearchStillQueuedWhenTheWidgetGoesFindsItGone) {
    std::binary_semaphore entered{0}, release{0};
    map->setZoneSearch([&](const geo::Coordinate&) {
        entered.release();
        release.acquire();
        return std::optional(std::vector<ZYRFlightLimitZone>{{kMapTestHome, 8000}});
    });
    lookAt(kMapTestHome);
    ASSERT_TRUE(entered.try_acquire_for(std::chrono::seconds(5)));
    map->removeFromSuperview();
    // Resetting the widget waits for the running search, and that search waits for `release`, so
    // another thread has to give it. Either order works, since the semaphore remembers a release
    // that comes before the acquire.
    std::thread releaser([&] { release.release(); });
    map.reset();  // joins the running search; its merge finds nothing
    releaser.join();
    // Runs the main queue once more with the widget gone. The test passes if the late merge
    // reaches nothing; there is no value left to compare.
    step(0.01);
}

}  // namespace
