// The replay map view from its layout over a real map on the manual clock
// (blank tiles, or the built-in base map for the picture): defaults, the
// aircraft, home and photo markers and their views, trace lines and the flown
// path with its small redraws, the renderers, the control overlay's buttons
// and its pass-through to the map, compass and map types, regions, release.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

#include "analytics/Analytics.h"
#include "dispatch/Dispatch.h"
#include "fnd/UserDefaults.h"
#include "geo/MapMath.h"
#include "map/CrumbPath.h"
#include "map/CrumbPathRenderer.h"
#include "map/GISCoordinateConverter.h"
#include "map/ZYRAircraftAnnotation.h"
#include "map/ZYRAircraftAnnotationView.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRFlightRecordHomeAnnotationView.h"
#include "map/ZYRPolyline.h"
#include "map/tests/NoTileProvider.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "recordscreens/ZYRFlightRecordAnnotations.h"
#include "recordscreens/ZYRFlightRecordMapControlView.h"
#include "recordscreens/ZYRFlightRecordMapView.h"
#include "ui/ClassRegistry.h"
#include "ui/Compositor.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using maptest::BlankTiles;

// Every track, marker and region in these tests is placed round this point.
constexpr geo::Coordinate kTrackStart{22.5431, 113.9468};
// About 1.1 km each way round the start.
constexpr RecordDetailRegion kTrackRegion{22.5431, 113.9468, 0.01, 0.01};

// Reads a view's turn back from its transform: for a rotation, a is the cosine and b the sine, so
// atan2 gives the angle in degrees. The result lies between -180 and 180, so a heading of 200
// would read as -160; the headings checked here stay below 180.
double turnOf(const ui::View& v) {
    const auto t = v.layer()->affineTransform();
    return std::atan2(t.b, t.a) * 180 / std::numbers::pi;
}

// Shows one map view on a window of the manual clock, with blank tiles so that no test waits for
// map pictures. The region is set and settled before a test body starts, so every test begins from
// the same view of the track.
class FlightRecordMapViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Set before the view is made, so the coordinates a test puts in are the ones it reads
        // back; with the adjustment on, markers would sit at shifted places.
        fnd::UserDefaults::standard().setBool(kMapCoordinateAdjustKey, false);  // WGS-84 shown as it is
        map = ZYRView::create<ZYRFlightRecordMapView>();
        // The layout's error goes into the message, as a view that fails to load leaves nothing
        // else to look at. A fatal failure in SetUp also keeps the test body from running on a
        // null map.
        ASSERT_NE(map, nullptr) << ZYRView::lastLayoutError();
        map->mapView()->setTileProvider(std::make_shared<BlankTiles>());
        // The frame comes before the region, since the region shown depends on the shape of the
        // view it has to fit.
        map->setFrame({0, 0, 667, 375});
        showView(map);
        map->setupDefaults(kTrackRegion);
        settleMap();
    }
    void TearDown() override {
        map.reset();
        ScreenTest::TearDown();
    }
    // Steps just past the map's animation time, then lets the rest finish and lays out. Marker
    // views and regions are read after this, because before it they may still be on their way.
    void settleMap() {
        step(geo::MapView::kAnimationDuration + 0.05);
        settle();
        layout();
    }
    std::shared_ptr<ZYRFlightRecordMapControlView> control() { return map->mapControlView(); }
    // The markers of one class, in the order the map holds them, which lets a test compare the
    // last one with the view's newest.
    template <class T>
    std::vector<std::shared_ptr<T>> annotationsOf() {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& a : map->mapView()->annotations())
            if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(t);
        return out;
    }
    std::shared_ptr<geo::MapAnnotationView> viewOf(const std::shared_ptr<geo::MapAnnotation>& a) {
        return map->mapView()->viewForAnnotation(a.get());
    }
    // Compares by identity: the map must hold this very overlay, not an equal one.
    bool onMap(const std::shared_ptr<geo::MapOverlay>& o) {
        for (const auto& x : map->mapView()->overlays())
            if (x == o) return true;
        return false;
    }
    // `metres` east of the start.
    static geo::Coordinate east(double metres) {
        return {kTrackStart.latitude,
                kTrackStart.longitude + metres * geo::mapPointsPerMeterAtLatitude(kTrackStart.latitude) * 360.0 /
                                            geo::kMapWorldSize};
    }

    std::shared_ptr<ZYRFlightRecordMapView> map;
};

TEST_F(FlightRecordMapViewTest, LoadsFromItsLayoutAndSetsTheDefaults) {
    auto m = map->mapView();
    ASSERT_NE(m, nullptr);
    // A superview shows that the map was placed by the layout; one made on its own would have
    // none.
    EXPECT_EQ(m->superview() != nullptr, true) << "the layout's map, not the stand-in";
    EXPECT_NE(m->delegate(), nullptr);
    EXPECT_EQ(m->mapType(), geo::MapType::Satellite);
    EXPECT_FALSE(m->isRotateEnabled());
    EXPECT_EQ(m->frame().size.width, 667) << "the content fills the view";
    auto c = control();
    ASSERT_NE(c, nullptr);
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             c->mapTypeButton(), c->compassButton(), c->mapTypeSecondMenuView(), c->mapTypeStandardButton(),
             c->mapTypeSatelliteButton(), c->mapTypeHybridButton(), c->mapCompassImageView()})
        EXPECT_NE(v, nullptr);
    EXPECT_FALSE(c->isHidden());
    // The overlay is visible from the start but its menu is closed, and mapTypeIsSelected has to
    // agree with that, since both change together on a tap.
    EXPECT_TRUE(c->mapTypeSecondMenuView()->isHidden());
    EXPECT_FALSE(map->mapTypeIsSelected());
    const std::pair<std::shared_ptr<ui::Label>, const char*> labels[] = {
        {map->standard(), "flightRecord_standardMap"},
        {map->satellite(), "flightRecord_satelliteMap"},
        {map->hybrid(), "flightRecord_hybridMap"}};
    for (const auto& [label, key] : labels) {
        ASSERT_NE(label, nullptr) << key;
        EXPECT_EQ(label->text(), ui::localizedString(key)) << key;
    }
    // The region that fits the track's: its centre, at least its span.
    const geo::CoordinateRegion r = m->region();
    // The view is 667 by 375, so a region with equal spans comes out wider than asked. The centre
    // has to match, while each span may be larger; the factor 0.99 allows for rounding.
    EXPECT_NEAR(r.center.latitude, kTrackRegion.centerLatitude, 1e-4);
    EXPECT_NEAR(r.center.longitude, kTrackRegion.centerLongitude, 1e-4);
    EXPECT_GE(r.span.longitudeDelta, kTrackRegion.longitudeSpan * 0.99);
    EXPECT_GE(r.span.latitudeDelta, kTrackRegion.latitudeSpan * 0.99);
}

// The other way into the view: a layout names the class and the registry makes it, without
// ZYRView::create. Registering has to come first, or the name in the layout would mean nothing.
TEST_F(FlightRecordMapViewTest, ARegistryMadeViewFromAnEnclosingLayoutHasItsMap) {
    ZYRRegisterRecordMapClasses();
    ZYRRegisterRecordMapClasses();  // idempotent
    auto r = ui::LayoutResource::loadFromString(
        R"({"format": 1, "objects": [{"class": "ZYRFlightRecordMapView", "frame": [0, 0, 480, 320]}]})", "replay");
    auto view = std::dynamic_pointer_cast<ZYRFlightRecordMapView>(r.contentView());
    ASSERT_NE(view, nullptr);
    // The view made from the outer layout has loaded its own layout as well, which is where its
    // map and overlay come from.
    EXPECT_EQ(view->loadedLayoutName(), "ZYRFlightRecordMapView");
    ASSERT_NE(view->mapControlView(), nullptr);
    EXPECT_NE(view->mapView()->superview(), nullptr);
    EXPECT_NE(view->mapView()->tileProvider(), nullptr) << "the application's tiles";
    view->setFrame({0, 0, 480, 320});
    // This view is in no window, so it is laid out by hand before its map's width is read.
    view->layoutIfNeeded();
    EXPECT_EQ(view->mapView()->frame().size.width, 480);
}

TEST_F(FlightRecordMapViewTest, InvalidCoordinatesAnswerFalseAndDrawNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One case for each way to be invalid: latitude above 90, longitude above 180, not a number,
    // and the library's own invalid value. NaN needs its own case, as every ordered comparison
    // with it is false and a check for "greater than 90" alone would let it through.
    for (const geo::Coordinate bad : {geo::Coordinate{91, 0}, geo::Coordinate{0, 181}, geo::Coordinate{nan, 10},
                                      geo::kInvalidCoordinate}) {
        SCOPED_TRACE(testing::Message() << bad.latitude << ", " << bad.longitude);
        EXPECT_FALSE(map->updateAircraftLocation(bad, 10, 0));
        EXPECT_FALSE(map->setupHomeLocation(bad));
        // These two calls return nothing, so whether they refused the point is seen below, where
        // the photo marker and the flown line must still be null.
        map->setupPhotoLocation(bad);
        map->addAircraftLineWithCoordinate(bad);
    }
    EXPECT_EQ(map->aircraftAnnotation(), nullptr);
    EXPECT_EQ(map->homeAnnotation(), nullptr);
    EXPECT_EQ(map->flightRecordPhotoAnnotation(), nullptr);
    EXPECT_EQ(map->aircraftLine(), nullptr);
    EXPECT_TRUE(map->mapView()->annotations().empty());
}

TEST_F(FlightRecordMapViewTest, TheAircraftIsPlacedOnceThenMovedAndTurned) {
    // The first valid position creates the marker; its view comes from the map a little later, so
    // the map is settled before the view is asked for.
    ASSERT_TRUE(map->updateAircraftLocation(kTrackStart, 30, 10));
    settleMap();
    auto aircraft = map->aircraftAnnotation();
    ASSERT_NE(aircraft, nullptr);
    EXPECT_FLOAT_EQ(aircraft->heading(), 30);
    auto view = std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(viewOf(aircraft));
    ASSERT_NE(view, nullptr);
    // The view that the map holds for the marker and the one the replay keeps must be the same
    // object. Otherwise later headings would turn a view nobody sees.
    EXPECT_EQ(view, map->aircraftAnnotationView());
    EXPECT_EQ(view->reuseIdentifier(), "ZYRAircraftAnnotationView");
    // Above the photo markers, which sit at 5, so the aircraft is not covered when it passes over
    // one.
    EXPECT_EQ(view->zPosition(), 100);
    EXPECT_FALSE(view->isDraggable());
    ASSERT_NE(view->aircraftView(), nullptr);
    EXPECT_NEAR(turnOf(*view->aircraftView()->aircraft()), 30, 1e-3);
    // The third argument is measured from the aircraft's nose: heading 30 and 10 more give a wedge
    // at 40. It was passed before this view existed, so it had to be kept until the view was made.
    EXPECT_NEAR(turnOf(*view->aircraftView()->directionView()), 40, 1e-3) << "the view made later has the wedge";

    const geo::Coordinate next = east(40);
    ASSERT_TRUE(map->updateAircraftLocation(next, 120, -25));
    // Moving must reuse the marker; adding a new one per position would leave a trail of aircraft.
    EXPECT_EQ(annotationsOf<ZYRAircraftAnnotation>().size(), 1u);
    EXPECT_EQ(aircraft->coordinate().longitude, next.longitude);
    EXPECT_FLOAT_EQ(aircraft->heading(), 120);
    EXPECT_NEAR(turnOf(*view->aircraftView()->aircraft()), 120, 1e-3);
    // The wedge is turned by both values: 120 - 25 = 95.
    EXPECT_NEAR(turnOf(*view->aircraftView()->directionView()), 95, 1e-3) << "the wedge against the aircraft";
    // An invalid point leaves it where it was.
    EXPECT_FALSE(map->updateAircraftLocation({95, 0}, 0, 0));
    EXPECT_EQ(aircraft->coordinate().longitude, next.longitude);
}

TEST_F(FlightRecordMapViewTest, ASecondHomeMovesTheOneMarker) {
    ASSERT_TRUE(map->setupHomeLocation(kTrackStart));
    settleMap();
    auto home = map->homeAnnotation();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->title(), "");
    auto view = std::dynamic_pointer_cast<ZYRFlightRecordHomeAnnotationView>(viewOf(home));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->reuseIdentifier(), "ZYRFlightRecordHomeAnnotationView");
    EXPECT_EQ(view->zPosition(), 100);

    const geo::Coordinate moved = east(100);
    ASSERT_TRUE(map->setupHomeLocation(moved));
    // The same place a second time is still a success and must not add a marker.
    ASSERT_TRUE(map->setupHomeLocation(moved));
    settleMap();
    EXPECT_EQ(annotationsOf<ZYRFlightRecordHomeAnnotation>().size(), 1u);
    // The same annotation object is moved, so its view stays with it and anything else holding
    // `home` sees the new place.
    EXPECT_EQ(map->homeAnnotation(), home);
    EXPECT_EQ(home->coordinate().longitude, moved.longitude);
    // Compares the marker's view with where the map itself draws that coordinate, within one
    // point. This catches an annotation that moves while its view stays behind.
    const ui::Point shown = map->mapView()->convertCoordinateToPoint(moved, map->mapView().get());
    EXPECT_NEAR(viewOf(home)->center().x, shown.x, 1.0);
}

TEST_F(FlightRecordMapViewTest, EveryPhotoPlaceKeepsItsMarker) {
    // Places at 0, 60 and 120 metres. Unlike home, each call adds a marker of its own, and the
    // view remembers just the latest.
    for (int i = 0; i < 3; ++i) map->setupPhotoLocation(east(60.0 * i));
    map->setupPhotoLocation({-100, 0});  // skipped
    settleMap();
    const auto photos = annotationsOf<ZYRFlightRecordPhotoAnnotation>();
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(map->flightRecordPhotoAnnotation(), photos.back());
    for (const auto& p : photos) {
        auto view = std::dynamic_pointer_cast<ZYRFlightRecordPhotoAnnotationView>(viewOf(p));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->reuseIdentifier(), "ZYRFlightRecordPhotoAnnotationView");
        EXPECT_EQ(view->zPosition(), 5);
        ASSERT_NE(view->flightRecordPhotoView(), nullptr) << ZYRView::lastLayoutError();
        ASSERT_NE(view->flightRecordPhotoView()->photoImageView(), nullptr);
        EXPECT_NE(view->flightRecordPhotoView()->photoImageView()->image(), nullptr) << "its picture exists";
        // The marker takes its size from the photo view inside it, and that view is its one
        // subview; a second would mean the content had been added twice.
        EXPECT_EQ(view->bounds().size.width, view->flightRecordPhotoView()->frame().size.width);
        EXPECT_EQ(view->subviews().size(), 1u);
    }
    // The titled annotations: empty at creation, the heading ignored.
    auto titled = ZYRFlightRecordPhotoAnnotation::annotationWithCoordinate(kTrackStart, 77);
    // Having no title is different from having an empty one: annotationTitle is unset until it is
    // given, and title() then answers with it.
    EXPECT_EQ(titled->annotationTitle(), std::nullopt);
    titled->setAnnotationTitle("photo");
    EXPECT_EQ(titled->title(), "photo");
}

TEST_F(FlightRecordMapViewTest, RemovingTraceLinesKeepsTheWholeTrack) {
    // Four points 100 metres apart. The last argument of setupTraceLine tells the whole track
    // (false) from a trace line (true), and just the trace lines are kept in traceOverlays for
    // removal.
    const geo::Coordinate track[] = {kTrackStart, east(100), east(200), east(300)};
    map->setupTraceLine(track, 4, ui::Color::white().withAlpha(0.3), 4, false);
    map->setupTraceLine(track, 2, ui::Color::yellow(), 0, true);
    // Starts one point in and takes three, so it runs from 100 to 300 metres without reading past
    // the end of the array.
    map->setupTraceLine(track + 1, 3, ui::Color::red(), 6, true);
    map->setupTraceLine(track, 0, ui::Color::red(), 6, true);  // nothing to draw
    // Three overlays from four calls: the one with no points adds nothing to either list.
    ASSERT_EQ(map->mapView()->overlays().size(), 3u);
    ASSERT_EQ(map->traceOverlays().size(), 2u);
    const auto whole = std::dynamic_pointer_cast<ZYRPolyline>(map->mapView()->overlays().front());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->pointCount(), 4u);

    struct Case {
        std::shared_ptr<ZYRPolyline> line;
        double width;
    };
    // A width of 0 asks for the default, so the yellow line is drawn 4 wide; the widths 4 and 6
    // are used as given.
    for (const Case& c : {Case{whole, 4}, Case{map->traceOverlays()[0], 4}, Case{map->traceOverlays()[1], 6}}) {
        auto r = std::dynamic_pointer_cast<geo::MapPolylineRenderer>(map->mapView()->rendererForOverlay(c.line.get()));
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->lineWidth(), c.width);
        EXPECT_EQ(r->strokeColor(), c.line->strokeColor());
    }

    // Takes the two trace lines off the map and empties the list. The whole track was never in
    // that list and so stays.
    map->removeTraceLine();
    EXPECT_TRUE(map->traceOverlays().empty());
    ASSERT_EQ(map->mapView()->overlays().size(), 1u);
    EXPECT_EQ(map->mapView()->overlays().front(), whole);
}

TEST_F(FlightRecordMapViewTest, TheFlownPathSkipsNullIslandAndRedrawsOnlyItsNewPart) {
    // Half a millionth of a degree from 0, 0 still counts as no position. The next point, 0.00001
    // degrees away or about a metre, is taken as real, so the limit lies between the two.
    map->addAircraftLineWithCoordinate({0.0000005, -0.0000005});
    EXPECT_EQ(map->aircraftLine(), nullptr) << "a position never had";
    map->addAircraftLineWithCoordinate({0, 0.00001});
    ASSERT_NE(map->aircraftLine(), nullptr);
    // Clearing has to drop both the path and its overlay, so the points added next begin a new
    // path and are not joined to this one near 0, 0.
    map->clearAircraftLine();
    EXPECT_EQ(map->aircraftLine(), nullptr);
    EXPECT_TRUE(map->mapView()->overlays().empty());

    // The points are 2 metres apart, more than the path's filter of 0.5, so none is dropped and
    // the count below is exactly 200.
    for (int i = 0; i < 200; ++i) map->addAircraftLineWithCoordinate(east(2.0 * i));
    auto path = map->aircraftLine();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(onMap(path));
    EXPECT_EQ(path->strokColor(), ui::Color::yellow());
    EXPECT_FLOAT_EQ(path->lineWidth(), 8);
    EXPECT_FLOAT_EQ(path->minDistanceFilter(), 0.5f) << "the path's own default";
    // The path's points are read under its own lock, and the lock is given back before the map
    // draws the path again.
    path->lockForReading();
    EXPECT_EQ(path->pointCount(), 200u);
    path->unlockForReading();
    EXPECT_NE(std::dynamic_pointer_cast<CrumbPathRenderer>(map->mapView()->rendererForOverlay(path.get())), nullptr);

    // Once the path is drawn, the next point redraws a small patch round the new segment, not the map.
    step(0.01);
    // This first picture takes in the whole path. Without it the new point would be drawn along
    // with everything else and the figures below would say nothing about it.
    render();
    // The last point was at 398 metres, so the new segment is 4 metres long.
    map->addAircraftLineWithCoordinate(east(402));
    step(0.01);
    render();
    const ui::RenderStats& stats = window().compositor().lastStats();
    EXPECT_FALSE(stats.fullRedraw);
    EXPECT_GT(stats.redrawnArea, 0);
    // The bound is a tenth of the 667 by 375 view, about 25000 of 250000. The area must also be
    // above 0, or the new segment would not have been drawn at all.
    EXPECT_LT(stats.redrawnArea, 667 * 375 * 0.1);
}

TEST_F(FlightRecordMapViewTest, TheMapTypeMenuAndItsButtons) {
    // Made before the first tap, so that the list of events compared at the end is complete.
    analytics::RecordingSink events;
    auto c = control();
    tap(*c->mapTypeButton());
    EXPECT_TRUE(map->mapTypeIsSelected());
    EXPECT_FALSE(c->mapTypeSecondMenuView()->isHidden());
    struct Case {
        std::shared_ptr<ui::Button> button;
        geo::MapType type;
    };
    // The map starts on Satellite, so this order makes every tap a real change; beginning with
    // Satellite would pass even if its button did nothing.
    for (const Case& k : {Case{c->mapTypeStandardButton(), geo::MapType::Standard},
                          Case{c->mapTypeHybridButton(), geo::MapType::Hybrid},
                          Case{c->mapTypeSatelliteButton(), geo::MapType::Satellite}}) {
        tap(*k.button);
        EXPECT_EQ(map->mapView()->mapType(), k.type);
        EXPECT_FALSE(c->mapTypeSecondMenuView()->isHidden()) << "the menu stays open";
    }
    tap(*c->mapTypeButton());
    EXPECT_FALSE(map->mapTypeIsSelected());
    EXPECT_TRUE(c->mapTypeSecondMenuView()->isHidden());
    // The map cannot be turned by hand, so the heading is 0 before this tap as well; what the tap
    // adds is its event, the last in the list.
    tap(*c->compassButton());
    settleMap();
    EXPECT_EQ(map->mapView()->camera().heading, 0);

    std::vector<std::string> names;
    for (const auto& e : events.events()) names.push_back(e.name);
    // The whole list is compared, in order. Opening and closing the menu send the same event,
    // which is why it appears twice.
    const std::vector<std::string> expected = {
        "UserCenter_FlightRecord_FlightRecordMapView_Button_SelectMapType",
        "UserCenter_FlightRecordDetailView_SelectMapType_Button_Standard",
        "UserCenter_FlightRecordDetailView_SelectMapType_Button_Hybrid",
        "UserCenter_FlightRecordDetailView_SelectMapType_Button_Satellite",
        "UserCenter_FlightRecord_FlightRecordMapView_Button_SelectMapType",
        "UserCenter_FlightRecordDetailView_Button_CompassLock"};
    EXPECT_EQ(names, expected);
}

TEST_F(FlightRecordMapViewTest, TheOverlayTakesOnlyItsButtonsAndATouchBesideThemPansTheMap) {
    auto c = control();
    const ui::Rect frame = frameInWindow(*c);
    // Its empty corner below the menu, left of the compass: inside the overlay, on no button.
    const ui::Point empty{frame.origin.x + 40, frame.origin.y + frame.size.height - 10};
    // The touch falls inside the overlay's frame yet reaches the tiles: the overlay must answer
    // for its buttons and not for itself, or the map could not be panned through it.
    EXPECT_EQ(window().hitTest(empty, nullptr), map->mapView()->tileView());
    EXPECT_EQ(window().hitTest(centerOf(*c->mapTypeButton()), nullptr), c->mapTypeButton());
    EXPECT_EQ(window().hitTest(centerOf(*c->compassButton()), nullptr), c->compassButton());
    // The hidden menu takes nothing.
    EXPECT_NE(window().hitTest(centerOf(*c->mapTypeStandardButton()), nullptr), c->mapTypeStandardButton());

    const geo::Coordinate before = map->mapView()->centerCoordinate();
    drag(empty, {empty.x - 150, empty.y + 20});
    settleMap();
    // Either direction will do, as the check is that the map moved at all. The menu must also
    // still be closed, so the drag was not taken for a tap on its button.
    EXPECT_GT(std::fabs(map->mapView()->centerCoordinate().longitude - before.longitude), 1e-4) << "the map moved";
    EXPECT_FALSE(map->mapTypeIsSelected());

    map->setMapControlViewHidden(true);
    EXPECT_TRUE(c->isHidden());
    // Hiding the overlay has to take its buttons out of touch as well as out of sight.
    EXPECT_NE(window().hitTest(centerOf(*c->mapTypeButton()), nullptr), c->mapTypeButton());
    map->setMapControlViewHidden(false);
    EXPECT_FALSE(c->isHidden());
}

TEST_F(FlightRecordMapViewTest, RegionChangesKeepTheCompassNorthAndTheCameraHighEnough) {
    ASSERT_TRUE(map->updateAircraftLocation(kTrackStart, 45, 0));
    settleMap();
    // Far closer than the 400 m the map allows.
    map->showRegion({kTrackStart.latitude, kTrackStart.longitude, 0.00001, 0.00001});
    settleMap();
    EXPECT_GE(map->mapView()->camera().altitude, ZYRCustomsMapView::kMinimumAltitude);
    EXPECT_TRUE(control()->mapCompassImageView()->transform().isIdentity()) << "the map never turns";
    // The aircraft's own turn must outlast a change of region; with a map that stays north up, its
    // heading of 45 is also its angle on the screen.
    EXPECT_NEAR(turnOf(*map->aircraftAnnotationView()->aircraftView()->aircraft()), 45, 1e-3);

    // Back to the whole track; a region of a record without positions leaves the map.
    map->showRegion(kTrackRegion);
    settleMap();
    // Remembered so that each bad region below can be shown to change nothing.
    const geo::CoordinateRegion framed = map->mapView()->region();
    EXPECT_NEAR(framed.center.longitude, kTrackRegion.centerLongitude, 1e-4);
    EXPECT_GE(framed.span.longitudeDelta, kTrackRegion.longitudeSpan * 0.99);
    const double inf = std::numeric_limits<double>::infinity();
    // The first case has a centre that is a valid coordinate, so its negative spans are what must
    // give it away. The second fails on latitude and the third on an infinite span.
    for (const RecordDetailRegion bad : {RecordDetailRegion{-1, -1, -1, -1}, RecordDetailRegion{200, 0, 1, 1},
                                         RecordDetailRegion{0, 0, inf, 1}}) {
        map->showRegion(bad);
        // Setting up the defaults goes through the same test for a bad region, so it is tried with
        // each case too.
        map->setupDefaults(bad);
        settleMap();
        EXPECT_NEAR(map->mapView()->region().center.longitude, framed.center.longitude, 1e-9);
        EXPECT_NEAR(map->mapView()->region().span.longitudeDelta, framed.span.longitudeDelta, 1e-9);
    }
}

TEST_F(FlightRecordMapViewTest, ReleaseLeavesTheMapWithoutDelegateOrSuperview) {
    map->setupHomeLocation(kTrackStart);
    map->addAircraftLineWithCoordinate(kTrackStart);
    settleMap();
    // A second owner, which keeps the map alive after the view that made it has gone.
    std::shared_ptr<ZYRCustomsMapView> kept = map->mapView();
    map->removeFromSuperview();
    // Off the window first, then the fixture's pointer: after both nothing here holds the replay
    // view, and its end has to take the map off and clear the delegate.
    map.reset();
    EXPECT_EQ(kept->delegate(), nullptr);
    EXPECT_EQ(kept->superview(), nullptr);
    // An animated change of region would report to a delegate if one were still set, so the map is
    // moved and settled after the view has gone.
    kept->setRegion({{kTrackStart.latitude + 0.01, kTrackStart.longitude}, {0.01, 0.01}}, true);
    settleMap();  // region changes reach no one
}

// On the smallest phone and on the pad the map fills the screen and the overlay sits inside it.
class FlightRecordMapViewScreensTest : public ui::testing::ScreenTest {};

TEST_F(FlightRecordMapViewScreensTest, TheLayoutFitsEveryScreenType) {
    for (const ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The screen type changes before the view is made, so each round builds a new view for its
        // own screen.
        setScreenType(type);
        auto map = ZYRView::create<ZYRFlightRecordMapView>();
        ASSERT_NE(map, nullptr);
        map->mapView()->setTileProvider(std::make_shared<BlankTiles>());
        const ui::Rect screen = window().bounds();
        map->setFrame(screen);
        showView(map);
        map->setupDefaults(kTrackRegion);
        settle();
        EXPECT_EQ(frameInWindow(*map->mapView()), screen);
        for (const auto& b : {map->mapControlView()->mapTypeButton(), map->mapControlView()->compassButton()}) {
            const ui::Rect f = frameInWindow(*b);
            // One point is taken off the far corner, so a button that ends right at the screen's
            // edge still counts as inside.
            EXPECT_TRUE(screen.contains(f.origin) && screen.contains({f.maxX() - 1, f.maxY() - 1}));
            // Being inside the screen is not enough: nothing else may lie over the button where it
            // would be tapped.
            EXPECT_EQ(window().hitTest(centerOf(*b), nullptr), b);
        }
    }
}

// The picture: the built-in base map with the whole track, a flown part, home, photos, the aircraft
// and the map-type menu open.
class FlightRecordMapViewPictureTest : public ui::testing::ScreenTest {};

// Leaves the view's own tile provider in place, unlike the other tests, so the tiles come in real
// time and the test has to wait for them.
TEST_F(FlightRecordMapViewPictureTest, ATrackWithItsMarkersOnTheBaseMap) {
    fnd::UserDefaults::standard().setBool(kMapCoordinateAdjustKey, false);
    auto map = ZYRView::create<ZYRFlightRecordMapView>();
    ASSERT_NE(map, nullptr);
    map->setFrame({0, 0, 667, 375});
    showView(map);
    map->setupDefaults(kTrackRegion);
    std::vector<geo::Coordinate> track;
    // A closed loop round the start with a small wave of five periods on its latitude. It reaches
    // 0.0045 degrees east and west and at most 0.0041 north and south, inside the 0.005 that the
    // region allows on each side.
    for (int i = 0; i < 600; ++i) {
        const double t = i / 600.0 * 2 * std::numbers::pi;
        track.push_back({kTrackStart.latitude + 0.0035 * std::sin(t) + 0.0006 * std::sin(5 * t),
                         kTrackStart.longitude + 0.0045 * (1 - std::cos(t)) - 0.0045});
    }
    map->setupTraceLine(track.data(), track.size(), ui::Color::white().withAlpha(0.3), 4, false);
    // Photos at points 60, 180, 300, 420 and 540, so some lie on the flown part and some ahead of
    // it.
    for (int i = 60; i < 600; i += 120) map->setupPhotoLocation(track[i]);
    map->setupHomeLocation(track[0]);
    // The flown path covers points 0 to 250 and the aircraft is put on the last of them, so the
    // line ends under it.
    for (int i = 0; i <= 250; ++i) map->addAircraftLineWithCoordinate(track[i]);
    map->updateAircraftLocation(track[250], 200, -30);
    map->mapTypeSelectAction();  // the menu open, with its three names
    // The limit is in real time, since tiles are loaded while the manual clock is stepped. The
    // loop runs at least once, which gives the map a chance to ask for its tiles before the
    // pending count is read, and after 60 seconds the picture is taken with whatever has arrived.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        step(0.05);
        layout();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (map->mapView()->pendingTileCount() > 0 && std::chrono::steady_clock::now() < end);
    settle();
    auto picture = render();
    ASSERT_NE(picture, nullptr);
    // In the build folder, and where ZYR_REPLAY_MAP_OUT names.
    writeGalleryPicture(*picture, "replay-map.png", "ZYR_REPLAY_MAP_OUT");
    // The flown path's yellow at a point it passed, halfway along.
    const ui::Point mid = map->mapView()->convertCoordinateToPoint(track[125], nullptr);
    // Point 125 is the middle of the flown part and well away from home at 0, the photos at 60 and
    // 180, and the aircraft at 250, so no marker covers the line there.
    const ui::Color c = pixelAt(frameInWindow(*map->mapView()).origin + mid);
    // Yellow is high in red and green and low in blue. The loose limits allow for smoothing at the
    // line's edge.
    EXPECT_GT(c.r, 0.8);
    EXPECT_GT(c.g, 0.8);
    EXPECT_LT(c.b, 0.3);
}

}  // namespace
