// The ground station against a fake device whose pushes go through the real
// decoder: its content screen, the container's calls in order, the two
// presentations with the scale bar's places by screen type, the square map
// that keeps its compass rotation, the controls and the bottom bar; the
// telemetry (satellites, the line home, the stored last position, the
// pilot's source, the reported zone, the simulator's wedge) and the compass
// (stored mode, turning by a heading, no heading sensor, the overview, the
// pop-ups). The telemetry rules as tables. Also the simulator screen's calls
// and its paged tips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRDeviceNotifications.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "map/LXMapScaleView.h"
#include "map/ZYRAircraftAnnotation.h"
#include "map/ZYRAircraftAnnotationView.h"
#include "map/ZYRAircraftView.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/ZYRHomeAnnotation.h"
#include "map/ZYRUserAnnotation.h"
#include "map/ZYRWaypointManager.h"
#include "map/groundstation/ZYRGSCompassButton.h"
#include "map/groundstation/ZYRGSCompassController.h"
#include "map/groundstation/ZYRGSLeftBarController.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/groundstation/ZYRGSTelemetryController.h"
#include "map/groundstation/ZYRGSWaypointBarController.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRGSTelemetryModel.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "map/tests/NoTileProvider.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "telemetry/ZYRFlightState.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Image.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

namespace telemetry = ZYRGSTelemetry;
// The pushed records hold radians and the map degrees: multiplying by this fills a record,
// dividing by it reads an angle back.
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
// Six decimals are what the stored position prints, so tests can compare this place with the text
// "47.123456,8.654321,..." exactly.
constexpr geo::Coordinate kAircraftAt{47.123456, 8.654321};

// Builds a display record from a place in degrees. The yaw is in tenths of a degree, so 450 means
// 45.0. The defaults pass the limit of six satellites and use a mode with the normal line colour,
// so a call with just a coordinate is enough to place the aircraft.
ZYROsdStruct osdAt(const geo::Coordinate& c, std::uint8_t mode = 6, std::uint8_t satellites = 12,
                   std::int16_t yaw = 0) {
    // Starting from zeros matters because pushOsd() sends the whole struct as bytes, including the
    // fields that are not set here.
    ZYROsdStruct osd{};
    osd.latitude = c.latitude * kRadiansPerDegree;
    osd.longitude = c.longitude * kRadiansPerDegree;
    osd.setMode(mode);
    osd.gpsNum = satellites;
    osd.yaw = yaw;
    return osd;
}

// The pilot's source weighs two of these values: the accuracy in metres against its limit of 5,
// and the timestamp in seconds against the other source's fix.
geo::Location fix(double lat, double lon, double accuracy, double timestamp) {
    geo::Location l;
    l.coordinate = {lat, lon};
    l.horizontalAccuracy = accuracy;
    l.timestamp = timestamp;
    return l;
}

// Reads the turn about the z axis from the matrix's first row. The result lies between -180 and
// 180, so a turn of 270 degrees reads as -90; expected values must be written in that range.
double zAngleDegrees(const ui::Transform3D& t) { return std::atan2(t.m12, t.m11) / kRadiansPerDegree; }

// The tolerance is in degrees and applies to each axis by itself; a millionth of a degree of
// latitude is about 11 cm. Longitudes on either side of the 180 degree line do not count as near.
bool near(const geo::Coordinate& a, const geo::Coordinate& b, double eps = 1e-6) {
    return std::fabs(a.latitude - b.latitude) < eps && std::fabs(a.longitude - b.longitude) < eps;
}

// ---------------------------------------------------------------- rules

TEST(GSTelemetryModel, TheStatePlacesTheAircraftOnlyWithAFixAndSixSatellites) {
    // Both fields are marked as known here. A position that is filled in but not marked is
    // ignored, which the case after the table checks.
    const auto stateAt = [](const geo::Coordinate& c, int satellites) {
        ZYRFlightState state;
        state.known = {ZYRFlightField::Position, ZYRFlightField::Satellites};
        state.position = {c.latitude, c.longitude};
        state.satellites = satellites;
        return state;
    };
    // (0, 0) is no fix within the records' millionth of a radian.
    constexpr double kEdge = 1e-6 / kRadiansPerDegree;
    // The edge of a millionth of a radian is about 0.0000573 degrees. At 0.99 of it on both axes
    // the place still counts as (0, 0); at 1.01 on one axis it is a fix. So 0.0001 degrees on a
    // single axis is enough to place the aircraft.
    struct Case {
        geo::Coordinate at;
        int satellites;
        bool placed;
    } cases[] = {
        {kAircraftAt, 6, true},  {kAircraftAt, 5, false},     {kAircraftAt, 0, false},
        {{0, 0}, 12, false},     {{0.0001, 0}, 12, true},      {{0, -0.0001}, 12, true},
        {{kEdge * 0.99, -kEdge * 0.99}, 12, false},          {{kEdge * 1.01, 0}, 12, true},
    };
    for (const auto& c : cases) {
        const auto got = telemetry::aircraftCoordinate(stateAt(c.at, c.satellites));
        EXPECT_EQ(got.has_value(), c.placed) << c.at.latitude << "," << c.at.longitude << " " << c.satellites;
        // The first check reports a mismatch without stopping the test, so the value may be read
        // only when there is one.
        if (got && c.placed) {
            EXPECT_TRUE(near(*got, c.at));
        }
    }
    ZYRFlightState unknown = stateAt(kAircraftAt, 12);
    // The position keeps its valid numbers and loses just its mark, so the missing mark alone must
    // cause the refusal.
    unknown.known = {ZYRFlightField::Satellites};
    EXPECT_FALSE(telemetry::aircraftCoordinate(unknown)) << "no position pushed yet";

    EXPECT_FLOAT_EQ(telemetry::aircraftHeading(-905), -90.5f);
    ZYRFlightState yawed;
    // A tenth such as 123.4 has no exact float form, so the way back from degrees has to reach the
    // original whole number all the same: 1234 becomes 123.4f and must read as 1234, not 1233.
    for (std::int16_t tenths : {-1800, -905, 0, 1, 1234, 1799}) {
        yawed.attitude.yaw = tenths / 10.0f;  // as the flight state keeps it
        EXPECT_EQ(telemetry::yawTenths(yawed), tenths);
    }
    ZYRFlightState home;
    EXPECT_FALSE(telemetry::homeCoordinate(home));
    // Being marked as known is not enough for a home: its coordinate is still (0, 0) here, which
    // counts as no fix.
    home.known = {ZYRFlightField::HomePoint};
    EXPECT_FALSE(telemetry::homeCoordinate(home)) << "a home at (0, 0)";
    home.homePoint.coordinate = {22.5, 113.9};
    ASSERT_TRUE(telemetry::homeCoordinate(home));
    EXPECT_TRUE(near(*telemetry::homeCoordinate(home), {22.5, 113.9}));
}

TEST(GSTelemetryModel, TheStoredPositionIsThreeNumbersWithAValidCoordinate) {
    // The yaw is written in tenths of a degree, unscaled, and the parser returns it the same way:
    // "450" gives 450, not 45.
    EXPECT_EQ(telemetry::formatAircraftLocation({47.123456, 8.654321}, -905), "47.123456,8.654321,-905");
    const auto ok = telemetry::parseAircraftLocation("47.123456,8.654321,450");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(near(ok->coordinate, kAircraftAt));
    EXPECT_EQ(ok->yaw, 450);
    // A stored value that does not parse as three numbers, or gives no valid coordinate, is ignored.
    for (const char* bad : {"", "47.1,8.6", "47.1,8.6,450,1", "a,8.6,450", "47.1,8.6,", ",8.6,450", "47.1 ,8.6,450",
                            "91,8.6,450", "47.1,181,450", "-180,-180,0", "nan,8.6,0", "inf,8.6,0", "47.1,8.6,45.5",
                            "47.1,8.6,99999", "47.1;8.6;450"}) {
        // The rejected texts cover a wrong number of parts, an empty part, a space before a comma,
        // a wrong separator, a coordinate out of range, values that are not finite, and a yaw that
        // is no whole number or, like 99999, too large for 16 bits.
        EXPECT_FALSE(telemetry::parseAircraftLocation(bad)) << '"' << bad << '"';
    }
    // A long run of digits without a comma must be refused like the other bad texts, whatever its
    // length.
    EXPECT_FALSE(telemetry::parseAircraftLocation(std::string(200, '1')));
}

TEST(GSTelemetryModel, TheHeadingTurnsWithTheScreen) {
    struct Case {
        int orientation;
        double magnetic;
        float heading;
    } cases[] = {
        {3, 300, 30}, {3, 10, 100}, {3, 270, 0}, {4, 100, 10}, {4, 30, 300}, {4, 90, 0}, {1, 123, 0}, {0, 45, 0},
    };
    // Orientation 3 adds 90 degrees and orientation 4 takes 90 away, and the result is brought
    // back into 0 to 360: 300 + 90 = 390 gives 30, and 30 - 90 = -60 gives 300. The other
    // orientations in the table give 0 whatever the sensor says.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(telemetry::headingForOrientation(c.orientation, c.magnetic), c.heading)
            << c.orientation << " " << c.magnetic;
}

TEST(GSTelemetryModel, TheWedgeFollowsTheSimulatorWhileItRuns) {
    GimbalData g{};
    // The gimbal's record counts in tenths of a degree and the simulator's yaw in whole degrees:
    // 455 becomes 45.5, while 30 stays 30.
    g.yawAngleOppositeDrone = 455;
    EXPECT_FLOAT_EQ(telemetry::gimbalDirection(false, 30, g), 45.5f);
    EXPECT_FLOAT_EQ(telemetry::gimbalDirection(true, 30, g), 30.0f);
}

TEST(GSTelemetryModel, TheSameZoneIsTheOneWithinAThousandthOfADegreeAndTheSameRadii) {
    const FlightLimitState drawn{22.5, 113.9, 500, 1000, 0, 0, 0, 0};
    // The second row differs from the drawn zone in its last four fields too and still counts as
    // the same, so those fields must not enter the comparison. Of the centres, 0.0009 degrees away
    // is the same zone and 0.0011 is another; the radii must match exactly.
    struct Case {
        FlightLimitState reported;
        bool same;
    } cases[] = {
        {drawn, true},
        {{22.5009, 113.9009, 500, 1000, 1, 1, 1, 1}, true},
        {{22.5011, 113.9, 500, 1000, 0, 0, 0, 0}, false},
        {{22.5, 113.8989, 500, 1000, 0, 0, 0, 0}, false},
        {{22.5, 113.9, 501, 1000, 0, 0, 0, 0}, false},
        {{22.5, 113.9, 500, 999, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(telemetry::sameLimitZone(c.reported, drawn), c.same) << c.reported.latitude << " " << c.reported.innerRadius;
}

TEST(GSTelemetryModel, TheControllersFixWinsUntilThePhonesIsTenSecondsNewer) {
    // One source goes through the whole test, so each step starts from what the steps before it
    // left, and moving one changes the meaning of the later ones. An empty Step means the marker
    // is left as it is; a Step without a location but with false means it turns invalid.
    telemetry::PilotSource pilot;
    using Step = telemetry::PilotSource::Step;
    // No controller fix and no phone: invalid.
    EXPECT_EQ(pilot.controllerFix(std::nullopt), (Step{std::nullopt, false}));
    // The controller's fix carries the time 1000. A phone fix at 1010 is exactly 10 s newer and
    // does not win yet; the one at 1010.5 does.
    const auto rc = fix(22.5, 113.9, 2, 1000);
    EXPECT_EQ(pilot.controllerFix(rc).show->coordinate.latitude, 22.5);
    // The phone's fix does not move the marker until it is more than 10 s newer.
    EXPECT_EQ(pilot.phoneFix(fix(22.6, 113.9, 3, 1010)), Step{});
    // The phone's fix is kept even though it did not move the marker, so "unchanged" does not mean
    // "forgotten".
    ASSERT_TRUE(pilot.mobileLocation());
    const Step newer = pilot.phoneFix(fix(22.6, 113.9, 3, 1010.5));
    ASSERT_TRUE(newer.show);
    EXPECT_EQ(newer.show->coordinate.latitude, 22.6);
    EXPECT_EQ(newer.valid, true);
    // A fix worse than 5 m is dropped; the controller's fix keeps the marker valid.
    EXPECT_EQ(pilot.phoneFix(fix(22.7, 113.9, 8, 2000)), Step{});
    // The inaccurate fix also clears the phone's earlier one. That is why losing the controller
    // next leaves no source at all.
    EXPECT_FALSE(pilot.mobileLocation());
    // The controller loses its fix: with no phone fix either the marker turns invalid.
    EXPECT_EQ(pilot.controllerFix(std::nullopt), (Step{std::nullopt, false}));
    // The phone alone moves the marker; its failure (no location yet) drops it.
    EXPECT_TRUE(pilot.phoneFix(fix(22.8, 113.9, 4, 3000)).show);
    EXPECT_EQ(pilot.controllerFix(std::nullopt), Step{});  // a phone fix stands: unchanged
    // Only the failure that says there is no location yet forgets the phone's fix. Another error
    // code, here 1, leaves both the fix and the marker alone.
    EXPECT_EQ(pilot.phoneFailure(1), Step{});
    EXPECT_TRUE(pilot.mobileLocation());
    EXPECT_EQ(pilot.phoneFailure(geo::kErrorLocationUnknown), (Step{std::nullopt, false}));
    EXPECT_FALSE(pilot.mobileLocation());
    // With 8 m and no controller fix the marker turns invalid.
    EXPECT_EQ(pilot.phoneFix(fix(22.8, 113.9, 8, 3001)), (Step{std::nullopt, false}));
}

// ---------------------------------------------------------------- the screen

class GSControllerTest : public ui::testing::ScreenTest {
protected:
    // The fake device is made before the shared managers are asked for and the product is chosen.
    // The final pump runs what this queued on the main queue, so that a test does not begin with
    // leftovers of its own set-up.
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<paramtest::Device>();
        ZYRDataManager::sharedInstance();
        mc = ZYRMCLogic::sharedInstance();
        ZYRProductManager::sharedInstance()->changeToProduct(1);
        fnd::testing::pumpMain();
    }
    // The station goes before the base class tears down the screen it was shown on. The
    // simulator's switch sits in a shared instance that outlives the test; left on, it would make
    // the wedge in later tests follow the simulator.
    void TearDown() override {
        gs.reset();
        ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);
        ScreenTest::TearDown();
    }
    // A station whose map asks no tiles and finds no zones of the table.
    std::shared_ptr<ZYRGSController> station() {
        // Replaces the station of an earlier call. It is shown before map() is used, and then gets
        // a tile provider without tiles and a zone search that finds nothing, so a limit circle
        // seen in a test comes from a pushed record.
        gs = std::make_shared<ZYRGSController>();
        show(gs);
        map()->mapView()->setTileProvider(std::make_shared<maptest::NoTiles>());
        map()->setZoneSearch([](const geo::Coordinate&) { return std::vector<ZYRFlightLimitZone>{}; });
        return gs;
    }
    // Hands out a bare pointer that is good only as long as gs holds its station. It must be
    // fetched anew after gs.reset() and another station().
    ZYRMapView* map() const { return gs->mapView().get(); }
    // Sends the struct's bytes through the device and then runs the main queue, so the effects of
    // the push can be checked as soon as this returns. pushGimbal() and pushLimit() work the same
    // way with their own records.
    void pushOsd(const ZYROsdStruct& osd) {
        device->push(3, 3, 67, fnd::Data(&osd, sizeof osd));
        fnd::testing::pumpMain();
    }
    // The yaw is in tenths of a degree, relative to the aircraft; the record's other fields stay
    // zero.
    void pushGimbal(std::int16_t yawOpposite) {
        GimbalData g{};
        g.yawAngleOppositeDrone = yawOpposite;
        device->push(4, 4, 5, fnd::Data(&g, sizeof g));
        fnd::testing::pumpMain();
    }
    void pushLimit(const FlightLimitState& s) {
        device->push(3, 3, 85, fnd::Data(&s, sizeof s));
        fnd::testing::pumpMain();
    }
    // Posts without an object or extra values, then runs the main queue, so that handlers that put
    // off their work are done before the next check.
    void post(const char* name) {
        fnd::NotificationCenter::defaultCenter().post(name);
        fnd::testing::pumpMain();
    }
    std::unique_ptr<paramtest::Device> device;
    std::shared_ptr<ZYRMCLogic> mc;
    // Empty until station() or a test fills it. Tests that loop over cases reset it at the end of
    // each round, so the next case starts with a station built under its own settings.
    std::shared_ptr<ZYRGSController> gs;
};

// Stands in for the attitude display. The count is needed beside the flag because a call that
// repeats the same value would not show in the flag.
struct FakeOsd : ZYRGSOsdControllerInterface {
    void setAttitudeViewHiddenByGroundStation(bool hidden, bool) override {
        attitudeHidden = hidden;
        ++calls;
    }
    bool attitudeHidden = false;
    int calls = 0;
};

TEST_F(GSControllerTest, TheContentScreenEmbedsOneMapController) {
    auto content = std::make_shared<ZYRGSContentController>();
    show(content);
    const auto& child = content->gsController();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), content.get());
    EXPECT_EQ(child->view()->superview(), content->view());
    EXPECT_EQ(child->view()->frame(), content->view()->bounds());
    EXPECT_NE(child->errorTipsPlaceView(), nullptr);
    content->setControlsHidden(false, false);
    // The log holds exactly this one entry: the container passes the call on unchanged, and
    // embedding the child has logged nothing by itself.
    EXPECT_EQ(child->calls(), (std::vector<std::string>{"setControlsHidden NO NO"}));
    // The class's first use keeps the flown track drawn.
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey(kZYRGSControlsAirLineSettingKeyName));
    EXPECT_TRUE(child->parts().telemetry->markAirline());
}

TEST_F(GSControllerTest, EveryPanelAndButtonOfTheLayoutIsConnected) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        setScreenType(type);
        // The device helper keeps its answers, so its caches are dropped after the screen type
        // changes and before the station is built; otherwise a round could lay itself out for the
        // previous type.
        UIDeviceZYRUIKit::resetCaches();
        station();
        auto left = gs->parts().leftBar->panel();
        auto right = gs->parts().compass->panel();
        auto bottom = gs->parts().waypointBar->panel();
        // This must stop the test on failure, since the checks below go through these panels
        // without asking again.
        ASSERT_TRUE(gs->mapView() && gs->views().handPaintedView.lock() && left && right && gs->views().controlsViewTop.lock() && bottom);
        EXPECT_TRUE(left->leftMenuView() && left->locateMenuView() && left->addPointsMenuView() && left->tapToAddButton());
        EXPECT_TRUE(right->topMenuView() && right->mapTypeSelectionView() && right->hybirdMapTypeButton() &&
                    right->locationSelectionView() && right->searchButton());
        EXPECT_TRUE(std::dynamic_pointer_cast<ZYRGSCompassButton>(right->compassButton()));
        EXPECT_TRUE(bottom->collectionView() && bottom->distanceLabel() && bottom->threeDButton() &&
                    bottom->allSelectButton() && bottom->deleteButton() && bottom->OKButton());
        EXPECT_TRUE(gs->views().takeOffButton.lock() && gs->views().goHomeButton.lock() && gs->views().drawLineButton.lock() && gs->views().clearLineButton.lock() &&
                    gs->views().gsClearDrawLineButton.lock());
        EXPECT_TRUE(gs->views().homePointExpandView.lock() && gs->views().locateExpand.lock() && gs->parts().compass->widgetCompassButton() && gs->views().pitchButton.lock() &&
                    gs->views().earaserButton.lock() && gs->errorTipsPlaceView());
        EXPECT_EQ(gs->views().homePointExpandView.lock()->expandedElement(), 3u);
        // Each panel is its child's view, in its place view's place among the station's views.
        const auto& below = gs->view()->subviews();
        // Gives a view's place among the station's subviews, counted from the back. A view that is
        // not among them gives the number of subviews, as if it lay in front of all the others.
        const auto at = [&](const std::shared_ptr<ui::View>& v) {
            return std::find(below.begin(), below.end(), v) - below.begin();
        };
        for (const std::shared_ptr<ZYRViewController>& child :
             {std::shared_ptr<ZYRViewController>(gs->parts().leftBar), std::shared_ptr<ZYRViewController>(gs->parts().compass),
              std::shared_ptr<ZYRViewController>(gs->parts().waypointBar)}) {
            // Being a child controller and having its view under the station's view are two
            // separate links, and both have to hold for each of the three panels.
            EXPECT_EQ(child->parent(), gs.get());
            EXPECT_EQ(child->view()->superview(), gs->view());
        }
        EXPECT_EQ(gs->parts().leftBar->view(), std::shared_ptr<ui::View>(left));
        EXPECT_LT(at(gs->views().handPaintedView.lock()), at(left));
        EXPECT_LT(at(left), at(right));
        EXPECT_LT(at(right), at(bottom));
        EXPECT_LT(at(bottom), at(gs->views().takeOffButton.lock()));
        // The layout's place views are held weakly here, so an expired pointer shows that nothing
        // else kept them after the panels took their places.
        EXPECT_TRUE(gs->views().leftBarPlace.expired() && gs->views().compassPlace.expired() &&
                    gs->views().waypointBarPlace.expired())
            << "the place views are gone";
        EXPECT_EQ(gs->views().takeOffButton.lock()->stateIconName().size(), 4u);
        EXPECT_EQ(gs->views().goHomeButton.lock()->stateIconName().size(), 2u);
        // Hidden until used: the drawing surface, the bottom bar, the clear-line button with its title.
        EXPECT_TRUE(gs->views().handPaintedView.lock()->isHidden());
        EXPECT_TRUE(bottom->isHidden());
        EXPECT_TRUE(gs->views().clearLineButton.lock()->isHidden());
        EXPECT_EQ(gs->views().clearLineButton.lock()->titleForState(ui::ControlStateNormal).value_or(""), ui::localizedString("ClearLineButton_title"));
        // The square map and the drawing surface over the screen's diagonal, centred.
        const ui::Size s = gs->view()->bounds().size;
        // The same rule as the overview's square: for a screen of 667 by 375 the side would be
        // about 765.2.
        const double d = std::sqrt(s.width * s.width + s.height * s.height);
        EXPECT_NEAR(gs->mapView()->bounds().size.width, d, 1e-6);
        EXPECT_NEAR(gs->mapView()->center().x, s.width / 2, 1e-6);
        EXPECT_EQ(gs->views().handPaintedView.lock()->frame(), gs->mapView()->frame());
        // The inner map is measured in the coordinates of the square around it, hence its frame is
        // compared with the bounds there and not with the frame.
        EXPECT_EQ(map()->mapView()->frame(), gs->mapView()->bounds());
        render();
        writeScreenshot("gs-layout-" + std::to_string(int(type)));
        gs.reset();
    }
}

TEST_F(GSControllerTest, TheContainersSwitchIsRecordedInOrder) {
    station();
    auto osd = std::make_shared<FakeOsd>();
    auto widgetWindow = std::make_shared<ui::View>(ui::Rect{0, 0, 120, 80});
    gs->setOsdController(osd);
    // An empty handler is enough here, because setting it is what gets logged; when it is called
    // is checked in the test of the bottom bar.
    gs->setBottomControlsShinkHandler([](bool, double) {});
    gs->setControlsHidden(true, false);
    gs->willSwitchToGS();
    gs->updateMapViewFrameWithSuperViewSize({667, 375});
    gs->setWidgetButtonHidden(true);
    gs->setControlsHidden(false, true);
    gs->switchToGroundStation();
    EXPECT_TRUE(gs->isGroundStation());
    gs->willSwitchToWidget();
    gs->addMapGestureToView(widgetWindow);
    gs->setWidgetButtonHidden(false, false);
    gs->switchToWidget();
    EXPECT_FALSE(gs->isGroundStation());
    // The small window stays the gesture view after the switch to the widget, which comes after
    // the gestures were added.
    EXPECT_EQ(gs->mapGestureView(), widgetWindow);
    // The small window drags and pinches the map.
    EXPECT_FALSE(widgetWindow->gestureRecognizers().empty());
    EXPECT_EQ(gs->osdController(), osd);
    // The log keeps the arguments as well as the order. The call with one argument appears as "YES
    // YES", so leaving out the second means true. The last entry has no call of its own above:
    // switchToWidget() hides the controls itself, without animation, and does so after logging its
    // own name.
    const std::vector<std::string> expected = {
        "setOsdController", "setBottomControlsShinkHandler", "setControlsHidden YES NO", "willSwitchToGS",
        "updateMapViewFrameWithSuperViewSize 667x375", "setWidgetButtonHidden YES YES", "setControlsHidden NO YES",
        "switchToGroundStation", "willSwitchToWidget", "addMapGestureToView", "setWidgetButtonHidden NO NO",
        "switchToWidget", "setControlsHidden YES NO"};
    EXPECT_EQ(gs->calls(), expected);
}

TEST_F(GSControllerTest, ThePresentationsAndTheScaleBarsPlaceByScreen) {
    struct Case {
        ui::ScreenType type;
        int stationPosition;
        double stationTop;
    } cases[] = {{ui::ScreenType::IPhone6, 2, 140}, {ui::ScreenType::IPhone4, 2, 140}, {ui::ScreenType::IPad, 0, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        setScreenType(c.type);
        UIDeviceZYRUIKit::resetCaches();
        station();
        // Shows the controls and the bottom bar and selects the pitch button first, so that the
        // switch to the widget has something to undo. Without this the hidden checks could pass on
        // views that were hidden from the start.
        gs->setControlsHidden(false, false);
        gs->setBottomControlsHidden(false, false, false);
        gs->views().pitchButton.lock()->setSelected(true);
        gs->switchToWidget();
        settle();
        EXPECT_FALSE(gs->views().pitchButton.lock()->isSelected());
        EXPECT_FALSE(gs->views().pitchButton.lock()->isHidden());
        EXPECT_FALSE(gs->views().widgetCompassView.lock()->isHidden());
        EXPECT_FALSE(gs->views().earaserButton.lock()->isHidden());
        for (auto v : {std::shared_ptr<ui::View>(gs->parts().leftBar->panel()), std::shared_ptr<ui::View>(gs->parts().compass->panel()),
                       gs->views().controlsViewTop.lock(), std::shared_ptr<ui::View>(gs->parts().waypointBar->panel()),
                       std::shared_ptr<ui::View>(gs->views().takeOffButton.lock()), std::shared_ptr<ui::View>(gs->views().goHomeButton.lock()),
                       std::shared_ptr<ui::View>(gs->views().homePointExpandView.lock()), std::shared_ptr<ui::View>(gs->views().locateExpand.lock())})
            EXPECT_TRUE(v->isHidden()) << v->className();
        // Going to the widget also puts the way of adding points back to locating, so a mode
        // chosen in the station does not stay active in the small map.
        EXPECT_EQ(gs->parts().route->addPointsType(), kZYRGSAddPointsLocating);
        EXPECT_EQ(map()->updateType(), ZYRMapView::kUpdateTypeFollow);
        // The scale bar is read through several times below, so a missing one has to end the test
        // here.
        ASSERT_TRUE(gs->parts().scaleView);
        EXPECT_EQ(gs->parts().scaleView->position(), 3);
        EXPECT_EQ(gs->parts().scaleView->padding(), (ui::EdgeInsets{10, 50, -5, 10}));
        EXPECT_FLOAT_EQ(gs->parts().scaleView->maxWidth(), 100.0f);

        gs->switchToGroundStation();
        // The map follows in the widget and stays where it is in the station, so a user looking at
        // a route there is not pulled away by the next position. There is no settle() before this:
        // the switch must take effect at once.
        EXPECT_EQ(map()->updateType(), ZYRMapView::kUpdateTypeStay);
        EXPECT_TRUE(gs->views().pitchButton.lock()->isHidden());
        EXPECT_TRUE(gs->views().widgetCompassView.lock()->isHidden());
        EXPECT_TRUE(gs->views().earaserButton.lock()->isHidden());
        // The place depends on the screen type in the station alone; the widget's values above are
        // the same for the three types.
        EXPECT_EQ(gs->parts().scaleView->position(), c.stationPosition);
        EXPECT_EQ(gs->parts().scaleView->padding(), (ui::EdgeInsets{c.stationTop, 10, 10, 10}));
        gs.reset();
    }
}

TEST_F(GSControllerTest, ControlsAndTheBottomBar) {
    station();
    auto osd = std::make_shared<FakeOsd>();
    gs->setOsdController(osd);
    // Collects each call of the handler with its arguments, so the test can tell both how often
    // the container was told and what.
    std::vector<std::pair<bool, double>> shrinks;
    gs->setBottomControlsShinkHandler([&](bool hidden, double d) { shrinks.emplace_back(hidden, d); });
    // No drawn path: the clear-line button stays hidden whatever the flag.
    gs->setControlsHidden(false, true);
    settle();
    EXPECT_FALSE(gs->parts().leftBar->panel()->isHidden());
    EXPECT_FALSE(gs->views().locateExpand.lock()->isHidden());
    EXPECT_TRUE(gs->views().clearLineButton.lock()->isHidden());
    // Involving the widget hides the attitude view and tells the container (NO, 0.3).
    gs->setBottomControlsHidden(false, true, true);
    settle();
    EXPECT_FALSE(gs->parts().waypointBar->panel()->isHidden());
    EXPECT_TRUE(osd->attitudeHidden);
    // The first value is the bar's hidden flag and the second the duration in seconds, which lets
    // the container move its own controls along with the bar.
    EXPECT_EQ(shrinks, (std::vector<std::pair<bool, double>>{{false, 0.3}}));
    gs->setBottomControlsHidden(true, false, false);
    EXPECT_TRUE(gs->parts().waypointBar->panel()->isHidden());
    // The last argument was false this time, so neither the attitude view nor the container hears
    // of it: both counts stay at one although the bar itself was hidden.
    EXPECT_EQ(osd->calls, 1);
    EXPECT_EQ(shrinks.size(), 1u);
}

TEST_F(GSControllerTest, ReLayingOutKeepsTheCompassRotation) {
    station();
    gs->setCompassType(1);
    // Turning needs the heading-up mode and a heading sensor. Both are set by hand, so the result
    // does not depend on the machine that runs the test.
    gs->parts().compass->setHeadingAvailable(true);
    gs->parts().compass->changeMapRotateToHeading(30);
    const ui::Transform3D turned = gs->mapView()->layer()->transform();
    gs->updateMapViewFrameWithSuperViewSize({300, 400});
    // The diagonal of 300 by 400 is 500, and the square is centred on (150, 200), so its origin is
    // 150 - 250 = -100 and 200 - 250 = -50.
    EXPECT_EQ(gs->mapFrame(), (ui::Rect{-100, -50, 500, 500}));
    // Bounds and centre are checked one by one because they do not depend on the rotation. The
    // enclosing box of a 500 square turned by 30 degrees is about 683 wide, so sizing the turned
    // view by that box would give a wrong map.
    EXPECT_EQ(gs->mapView()->bounds(), (ui::Rect{0, 0, 500, 500}));
    EXPECT_EQ(gs->mapView()->center(), (ui::Point{150, 200}));
    EXPECT_EQ(gs->mapView()->layer()->transform(), turned);
    // A heading of 30 turns the map by -30, the same sense as in the compass rules.
    EXPECT_NEAR(zAngleDegrees(turned), -30, 1e-9);
    // A rotation of the device sets the map upright until the next heading.
    post(kZYRDeviceWillRotateNotificationName);
    EXPECT_TRUE(gs->mapView()->layer()->transform().isIdentity());
}

// ---------------------------------------------------------------- telemetry

TEST_F(GSControllerTest, FiveSatellitesMoveOnlyTheButtonsAndTheLineColour) {
    station();
    // Five satellites are one too few to place the aircraft, so there is no marker, no line and
    // nothing stored. The mode is read all the same: 15 already gives the line home its other
    // colour.
    pushOsd(osdAt(kAircraftAt, 15, 5));
    EXPECT_FALSE(map()->aircraftAnnotation());
    EXPECT_FALSE(map()->aircraftLine());
    EXPECT_EQ(map()->homeLineColor(), telemetry::kGoHomeLineColor);
    EXPECT_FALSE(fnd::UserDefaults::standard().hasKey(kUserDefaultKeyAircraftLocation));
    // The sixth satellite is enough. This one push sets the marker, its heading, the track, the
    // line's colour and the stored text, and the yaw of -905 shows up as -90.5 degrees on the
    // marker and as -905 in the text.
    pushOsd(osdAt(kAircraftAt, 6, 6, -905));
    ASSERT_TRUE(map()->aircraftAnnotation());
    EXPECT_TRUE(near(gs->parts().telemetry->lastAircraftCoordinate(), kAircraftAt));
    EXPECT_FLOAT_EQ(map()->aircraftAnnotation()->heading(), -90.5f);
    EXPECT_TRUE(map()->aircraftLine());
    EXPECT_EQ(map()->homeLineColor(), telemetry::kHomeLineColor);
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey(kUserDefaultKeyAircraftLocation), "47.123456,8.654321,-905");
    // Mode 15 turns the line orange, the next push in another mode green again.
    pushOsd(osdAt(kAircraftAt, 15));
    EXPECT_EQ(map()->homeLineColor(), telemetry::kGoHomeLineColor);
    pushOsd(osdAt(kAircraftAt, 6));
    EXPECT_EQ(map()->homeLineColor(), telemetry::kHomeLineColor);
}

TEST_F(GSControllerTest, TheAirLineSettingSwitchesTheTrackAndTheLineTogether) {
    station();
    ASSERT_TRUE(gs->parts().telemetry->markAirline());
    pushOsd(osdAt(kAircraftAt));
    ASSERT_TRUE(map()->aircraftLine());
    EXPECT_TRUE(map()->showHomeAicraftLine());
    // The setting is written before the notification is posted, as the notification carries no
    // value and the new one has to be found in the store.
    fnd::UserDefaults::standard().setBool(kZYRGSControlsAirLineSettingKeyName, false);
    post(kZYRGSControlsAirLineSettingChangeNotification);
    EXPECT_FALSE(map()->aircraftLine());
    EXPECT_FALSE(map()->showHomeAicraftLine());
    // With the setting off a new position must not start a track again, even though the aircraft
    // itself has moved.
    pushOsd(osdAt({47.2, 8.7}));
    EXPECT_FALSE(map()->aircraftLine());
    fnd::UserDefaults::standard().setBool(kZYRGSControlsAirLineSettingKeyName, true);
    post(kZYRGSControlsAirLineSettingChangeNotification);
    EXPECT_TRUE(map()->showHomeAicraftLine());
    // Switching the setting back on does not bring back the old track; a new one begins with the
    // next position.
    pushOsd(osdAt({47.3, 8.7}));
    ASSERT_TRUE(map()->aircraftLine());
    // Clearing from the settings, the remote controller's button and the eraser starts a new track.
    for (const char* clear : {kZYRGSControlsAirLineClearNotification, kZYRCustomFunctionNotificationNameClearLine}) {
        post(clear);
        EXPECT_FALSE(map()->aircraftLine()) << clear;
        // Draws the track again after each clearing, so the next way of clearing has something to
        // remove and cannot pass on a line that was already gone.
        pushOsd(osdAt({47.3, 8.7}));
    }
    gs->parts().telemetry->clickEaraserButton(nullptr);
    EXPECT_FALSE(map()->aircraftLine());
}

TEST_F(GSControllerTest, TheStoredPositionPlacesTheAircraftBeforeAnyPush) {
    struct Case {
        const char* stored;
        bool placed;
    } cases[] = {{"47.123456,8.654321,450", true}, {"47.123456,8.654321", false}, {"x,8.654321,450", false},
                 {"95.0,8.654321,450", false}, {"47.1,8.6,450,7", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The text has to be in the store before the station is built, since that is when it is
        // read.
        fnd::UserDefaults::standard().setString(kUserDefaultKeyAircraftLocation, c.stored);
        station();
        EXPECT_EQ(bool(map()->aircraftAnnotation()), c.placed);
        // For a text that was refused the last coordinate must be an invalid one and not (0, 0),
        // which would pass as a real place.
        EXPECT_EQ(geo::isValid(gs->parts().telemetry->lastAircraftCoordinate()), c.placed);
        if (c.placed) {
            EXPECT_TRUE(near(map()->aircraftAnnotation()->coordinate(), kAircraftAt));
            // The stored 450 is in tenths, so the marker stands at 45 degrees, just as it would
            // after a push with that yaw.
            EXPECT_FLOAT_EQ(map()->aircraftAnnotation()->heading(), 45.0f);
            EXPECT_TRUE(map()->mapView()->showsUserLocation());
        }
        gs.reset();
    }
}

TEST_F(GSControllerTest, ThePilotMarkerTakesThePhoneOnlyWhileTheControllerHasNoNewerFix) {
    station();
    gs->parts().telemetry->takeRCLocation(fix(22.5, 113.9, 2, 1000));
    ASSERT_TRUE(map()->userAnnotation());
    EXPECT_TRUE(near(map()->userAnnotation()->coordinate(), {22.5, 113.9}, 1e-3));
    // While the marker stands on the controller's fix, the map's own dot for the phone is off, so
    // the pilot is not shown in two places.
    EXPECT_FALSE(map()->mapView()->showsUserLocation());
    // This fix is 5 s newer than the controller's, less than the 10 s it needs. It is remembered
    // and reaches the map, but the marker stays at 22.5.
    gs->parts().telemetry->locationManagerDidUpdateLocations({fix(22.6, 113.9, 3, 1005)});
    EXPECT_TRUE(near(map()->userAnnotation()->coordinate(), {22.5, 113.9}, 1e-3));
    EXPECT_TRUE(gs->parts().telemetry->mobileLocation());
    // The first usable phone fix after appearing zooms the map there once.
    EXPECT_FALSE(gs->parts().telemetry->firstShow());
    ASSERT_TRUE(map()->mobileLocation());
    EXPECT_EQ(map()->mobileLocation()->timestamp, 1005);
    // Now the difference is 1011 - 1000 = 11 s, so the phone takes over the marker.
    gs->parts().telemetry->locationManagerDidUpdateLocations({fix(22.7, 113.9, 3, 1011)});
    EXPECT_TRUE(near(map()->userAnnotation()->coordinate(), {22.7, 113.9}, 1e-3));
    // At 8 m the fix is too inaccurate: it clears the remembered phone location, but the marker
    // stays at the last place it was given, because the controller's fix still stands.
    gs->parts().telemetry->locationManagerDidUpdateLocations({fix(22.8, 113.9, 8, 1020)});
    EXPECT_FALSE(gs->parts().telemetry->mobileLocation());
    EXPECT_TRUE(near(map()->userAnnotation()->coordinate(), {22.7, 113.9}, 1e-3));
    // An update with an empty list must be harmless: there is no newest fix to read, and the
    // marker stays.
    gs->parts().telemetry->locationManagerDidUpdateLocations({});
    EXPECT_TRUE(near(map()->userAnnotation()->coordinate(), {22.7, 113.9}, 1e-3));
}

TEST_F(GSControllerTest, TheSameReportedZoneTwiceIsDrawnOnce) {
    station();
    // The pushed limits are observed between appearing and disappearing, so the test has to say
    // that the screen appears before the first push.
    gs->viewWillAppear(false);
    FlightLimitState zone{22.5, 113.9, 500, 1000, 0, 0, 0, 1};
    pushLimit(zone);
    ASSERT_TRUE(map()->currentLimitCircle());
    const auto first = map()->currentLimitCircle();
    EXPECT_EQ(gs->parts().telemetry->limitStateStruct().innerRadius, 500);
    // The centre moves by 0.0005 degrees, less than the thousandth that makes another zone. The
    // same circle object must remain; comparing the pointers shows that it was not merely redrawn
    // with equal values.
    zone.latitude += 0.0005;
    pushLimit(zone);
    EXPECT_EQ(map()->currentLimitCircle(), first);
    // A changed radius makes it another zone: a new circle replaces the first, and the remembered
    // record takes over the new values.
    zone.outerRadius = 1200;
    pushLimit(zone);
    EXPECT_NE(map()->currentLimitCircle(), first);
    EXPECT_EQ(gs->parts().telemetry->limitStateStruct().outerRadius, 1200);
    // Not observed while away.
    gs->viewWillDisappear(false);
    const auto last = map()->currentLimitCircle();
    zone.outerRadius = 1500;
    pushLimit(zone);
    EXPECT_EQ(map()->currentLimitCircle(), last);
}

TEST_F(GSControllerTest, InTheSimulatorTheWedgeFollowsTheSharedYaw) {
    station();
    pushOsd(osdAt(kAircraftAt));
    settle();
    auto view = std::dynamic_pointer_cast<ZYRAircraftAnnotationView>(map()->aircraftAnnotation()->annotationView());
    ASSERT_TRUE(view && view->aircraftView() && view->aircraftView()->directionView());
    // Reads the wedge's own turn from its layer, at the time of the call.
    const auto wedge = [&] { return zAngleDegrees(view->aircraftView()->directionView()->layer()->transform()); };
    pushGimbal(455);
    // The reading from the gimbal's own 45.5 degrees serves as the base. Whatever else turns the
    // wedge is in both readings and drops out of their difference.
    const double fromPush = wedge();
    auto shared = ZYRFlightRecordReceiverBinary::sharedInstance();
    shared->setSimulatorIsOn(true);
    shared->setSimulatorYawAngleOppositeDrone(10);
    // The same record is pushed again, as the change in the shared instance is taken up with a
    // gimbal push. The wedge now uses 10 instead of 45.5, a difference of -35.5 degrees.
    pushGimbal(455);
    EXPECT_NEAR(wedge() - fromPush, 10 - 45.5, 1e-3);
}

TEST_F(GSControllerTest, ADeviceOtherThanTheFlightControllerReadsNothing) {
    station();
    gs->viewWillAppear(false);
    fnd::testing::pumpMain();
    // Forgets what was sent while the screen appeared, so that the last check sees just what the
    // connection notice causes.
    device->clear();
    fnd::Dictionary info;
    info.set("isConnected", fnd::Value(true));
    fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string("RC")), info);
    fnd::testing::pumpMain();
    EXPECT_TRUE(device->sent().empty());
}

TEST_F(GSControllerTest, AStationMadeAfterThePushesWaitsForTheNextToPlaceTheAircraft) {
    // The shared flight state has to exist before the push, or there would be nothing to keep the
    // record until the station is built.
    ZYRFlightStateModel::sharedInstance();
    ZYROsdStruct osd = osdAt(kAircraftAt, 6, 12, 450);
    // Running motors turn the take-off button into the landing one, which is how the test sees
    // that the kept state reached the buttons.
    osd.setIsMotorUp(true);
    pushOsd(osd);
    station();
    // Placing it zooms the map, which is laid out only once the station shows.
    EXPECT_FALSE(map()->aircraftAnnotation());
    EXPECT_EQ(gs->views().takeOffButton.lock()->currentState(), 1u) << "the buttons show the state at once: landing";
    // The same record again: every push places it, as the display pushes always have.
    pushOsd(osd);
    ASSERT_TRUE(map()->aircraftAnnotation());
    // The record did not change between the two pushes, so a station that reacted to changes alone
    // would still have no aircraft here.
    EXPECT_TRUE(near(map()->aircraftAnnotation()->coordinate(), kAircraftAt));
    EXPECT_FLOAT_EQ(map()->aircraftAnnotation()->heading(), 45.0f);
    pushOsd(osdAt(kAircraftAt, 15, 12, 450));
    EXPECT_EQ(map()->homeLineColor(), telemetry::kGoHomeLineColor);
    EXPECT_EQ(gs->views().goHomeButton.lock()->currentState(), 1u);
}

TEST_F(GSControllerTest, HomeAndControllerPushesPlaceTheirMarkers) {
    station();
    // A record of zeros is a home at (0, 0), which counts as no fix, so the first push must leave
    // the map without a home marker.
    OsdHomeData home{};
    device->push(3, 3, 68, fnd::Data(&home, sizeof home));  // a home at (0, 0): no fix
    fnd::testing::pumpMain();
    EXPECT_FALSE(map()->homeAnnotation());
    home.latitude = 22.5 * kRadiansPerDegree;
    home.longitude = 113.9 * kRadiansPerDegree;
    device->push(3, 3, 68, fnd::Data(&home, sizeof home));
    fnd::testing::pumpMain();
    ASSERT_TRUE(map()->homeAnnotation());
    EXPECT_TRUE(near(map()->homeAnnotation()->coordinate(), {22.5, 113.9}, 1e-3));
    // The remote controller's fix moves the pilot; a push without one leaves it.
    RCGPSInfo gps{};
    // These values are degrees times ten million: 225010000 is 22.501 degrees and 1139000000 is
    // 113.9.
    gps.latitude = 225010000;
    gps.longitude = 1139000000;
    gps.gpsFix = 1;
    device->push(6, 6, 27, fnd::Data(&gps, sizeof gps));
    fnd::testing::pumpMain();
    ASSERT_TRUE(map()->userAnnotation());
    EXPECT_TRUE(near(map()->userAnnotation()->coordinate(), {22.501, 113.9}, 1e-3));
    EXPECT_TRUE(gs->parts().telemetry->rcLocation());
    gps.gpsFix = 0;
    device->push(6, 6, 27, fnd::Data(&gps, sizeof gps));
    fnd::testing::pumpMain();
    // Losing the fix forgets the controller's location but not the marker: it stays at the last
    // known place, since a vanished pilot would tell the user less than a slightly old one.
    EXPECT_FALSE(gs->parts().telemetry->rcLocation());
    EXPECT_TRUE(near(map()->userAnnotation()->coordinate(), {22.501, 113.9}, 1e-3));
}

TEST_F(GSControllerTest, AStationThatIsGoneHearsNothing) {
    station();
    // Starts the observers that belong to a visible screen too, so the test covers them as well as
    // those set up when the station is built.
    gs->viewWillAppear(false);
    std::weak_ptr<ZYRGSController> weak = gs;
    // The window holds the station as well. Both references have to go, and the weak pointer then
    // shows that no observer or child keeps it alive in a circle.
    window().setRootViewController(nullptr);
    gs.reset();
    ASSERT_TRUE(weak.expired());
    pushOsd(osdAt(kAircraftAt));
    pushGimbal(100);
    pushLimit({22.5, 113.9, 500, 1000, 0, 0, 0, 1});
    for (const char* name : {kZYRGSControlsAirLineSettingChangeNotification, kZYRGSControlsAirLineClearNotification,
                             kZYRUpdateScaleViewNotificationName, kZYRDeviceWillRotateNotificationName,
                             ZYRWaypointManagerClearNotificationName})
        post(name);
    // A telemetry part still listening would have stored the position on the push above, since
    // that record has enough satellites. The absent key shows that none did.
    EXPECT_FALSE(fnd::UserDefaults::standard().hasKey(kUserDefaultKeyAircraftLocation));
}

// ---------------------------------------------------------------- compass

TEST_F(GSControllerTest, ANewCompassButtonShowsNorthUp) {
    auto button = std::make_shared<ZYRGSCompassButton>(ui::Rect{0, 0, 40, 40});
    // The button starts with the look of mode 0 without being told, although the mode used when
    // nothing is stored is 1. It therefore needs the stored mode set on it after it is made.
    EXPECT_EQ(button->compassType(), 0u);
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal), ui::Image::named("gs_compass_indicator"));
    EXPECT_EQ(button->imageForState(ui::ControlStateNormal), ui::Image::named("gs_compass_lock"));
    button->setCompassType(1);
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal), ui::Image::named("gs_compass_button"));
    EXPECT_FALSE(button->imageForState(ui::ControlStateNormal));
    // Another value is only kept.
    button->setCompassType(7);
    // The value 7 is returned as it was set, but the pictures stay those of the mode before, here
    // heading up.
    EXPECT_EQ(button->compassType(), 7u);
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal), ui::Image::named("gs_compass_button"));
}

TEST_F(GSControllerTest, TheStoredCompassModeAndItsButtons) {
    struct Case {
        // Empty stands for no stored value at all, which has to be told apart from a stored 0: the
        // first gives heading up, the second north up.
        std::optional<long long> stored;
        unsigned mode;
    } cases[] = {{std::nullopt, 1}, {0, 0}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "none");
        if (c.stored) fnd::UserDefaults::standard().setInteger(kZYRGSCompassTypeKey, *c.stored);
        else fnd::UserDefaults::standard().removeObject(kZYRGSCompassTypeKey);
        // The station is built after the store is prepared and reads the mode then. The panel's
        // button and the widget's button must both agree with it.
        station();
        EXPECT_EQ(gs->parts().compass->compassType(), c.mode);
        auto right = std::dynamic_pointer_cast<ZYRGSCompassButton>(gs->parts().compass->panel()->compassButton());
        ASSERT_TRUE(right);
        EXPECT_EQ(right->compassType(), c.mode);
        EXPECT_EQ(gs->parts().compass->widgetCompassButton()->compassType(), c.mode);
        gs.reset();
    }
    // Two presses come back; each is stored.
    station();
    // The last case stored 2, which counts as heading up, so the first press leads to 0 and the
    // second back to 1. The sender is not needed, hence the null pointer.
    gs->parts().compass->showCompass(nullptr);
    EXPECT_EQ(gs->parts().compass->compassType(), 0u);
    EXPECT_EQ(ZYRGSStoredCompassType(fnd::UserDefaults::standard()), 0u);
    gs->parts().compass->showCompass(nullptr);
    EXPECT_EQ(gs->parts().compass->compassType(), 1u);
}

TEST_F(GSControllerTest, AHeadingTurnsTheMapAndBothNeedlesWhileTheAnnotationsStayUpright) {
    station();
    gs->parts().compass->setHeadingAvailable(true);
    gs->setCompassType(1);
    EXPECT_TRUE(map()->inCompassMode());
    // The screen's orientation enters the heading. With 4, the sensor's 180 becomes 180 - 90 = 90,
    // so the map and what lies with it turn by -90.
    ui::Device::setStatusBarOrientation(4);
    geo::Heading h;
    h.magneticHeading = 180;  // landscape left: 180 - 90
    gs->parts().telemetry->locationManagerDidUpdateHeading(h);
    EXPECT_NEAR(zAngleDegrees(gs->mapView()->layer()->transform()), -90, 1e-9);
    // The drawing surface has to turn with the map, or a line drawn by hand would land on other
    // places than those under the finger.
    EXPECT_NEAR(zAngleDegrees(gs->views().handPaintedView.lock()->layer()->transform()), -90, 1e-9);
    EXPECT_NEAR(zAngleDegrees(gs->parts().compass->panel()->compassButton()->layer()->transform()), -90, 1e-9);
    EXPECT_NEAR(zAngleDegrees(gs->parts().compass->widgetCompassButton()->layer()->transform()), -90, 1e-9);
    // The opposite turn for the annotations: -90 and 90 cancel, so the markers stay upright on the
    // turned map.
    EXPECT_NEAR(zAngleDegrees(map()->transformForHeading()), 90, 1e-9);
    // North up sets everything upright at once; later headings turn nothing.
    gs->parts().compass->showCompass(nullptr);
    EXPECT_TRUE(gs->mapView()->layer()->transform().isIdentity());
    EXPECT_TRUE(map()->transformForHeading().isIdentity());
    EXPECT_FALSE(map()->inCompassMode());
    // The same heading that turned the map before is sent again, so the mode alone makes the
    // difference.
    gs->parts().telemetry->locationManagerDidUpdateHeading(h);
    EXPECT_TRUE(gs->mapView()->layer()->transform().isIdentity());
}

TEST_F(GSControllerTest, WithoutAHeadingSensorHeadingUpChangesOnlyTheIcon) {
    // Starts from north up, so the one press below leads to heading up, the mode that would need
    // the sensor.
    fnd::UserDefaults::standard().setInteger(kZYRGSCompassTypeKey, 0);
    station();
    gs->parts().compass->setHeadingAvailable(false);
    auto right = std::dynamic_pointer_cast<ZYRGSCompassButton>(gs->parts().compass->panel()->compassButton());
    // The lock picture is checked before the press, so its absence afterwards is a change and not
    // a picture that failed to load.
    const auto lockImage = right->imageForState(ui::ControlStateNormal);
    ASSERT_TRUE(lockImage);
    gs->parts().compass->showCompass(nullptr);
    EXPECT_EQ(gs->parts().compass->compassType(), 1u);
    // The mode is stored and shown as heading up, yet the map does not enter its compass mode:
    // without headings it would wait for turns that do not come.
    EXPECT_FALSE(map()->inCompassMode());
    EXPECT_FALSE(right->imageForState(ui::ControlStateNormal));
    EXPECT_TRUE(gs->mapView()->layer()->transform().isIdentity());
}

TEST_F(GSControllerTest, TheOverviewReturnsToTheRegionAndTheFollowing) {
    station();
    // The widget's map follows the aircraft. Starting there makes it visible that the overview
    // stops the following and that leaving it starts it again.
    gs->switchToWidget();
    pushOsd(osdAt(kAircraftAt));
    settle();
    auto inner = map()->mapView();
    inner->setRegion({kAircraftAt, {0.05, 0.05}}, false);
    settle();
    // Read back from the map once it has settled, and not taken from the values asked for, since a
    // map may adjust a region to its own shape.
    const geo::CoordinateRegion before = inner->region();
    gs->parts().compass->clickPithchButton(nullptr);
    EXPECT_TRUE(gs->views().pitchButton.lock()->isSelected());
    EXPECT_EQ(map()->updateType(), ZYRMapView::kUpdateTypeStay);
    ASSERT_TRUE(gs->parts().compass->preMapRegion());
    // Moves the map far away while the overview is on, so the return to the first region cannot
    // pass by the map simply having stayed there.
    inner->setRegion({{10, 10}, {1, 1}}, false);
    settle();
    gs->parts().compass->clickPithchButton(nullptr);
    // The way back is animated, so time has to pass before the region is compared.
    step(2.0);
    EXPECT_FALSE(gs->views().pitchButton.lock()->isSelected());
    EXPECT_EQ(map()->updateType(), ZYRMapView::kUpdateTypeFollow);
    EXPECT_NEAR(inner->region().center.latitude, before.center.latitude, 1e-6);
    EXPECT_NEAR(inner->region().center.longitude, before.center.longitude, 1e-6);
}

TEST_F(GSControllerTest, MapTypesAndPopUps) {
    station();
    auto right = gs->parts().compass->panel();
    auto types = right->mapTypeSelectionView();
    gs->parts().compass->showMapTypeSelection(right->mapTypeSelectionButton().get());
    settle();
    EXPECT_FALSE(types->isHidden());
    // The button that opens the pop-up also closes it, so the same call is made twice with
    // opposite results.
    gs->parts().compass->showMapTypeSelection(right->mapTypeSelectionButton().get());
    settle();
    EXPECT_TRUE(types->isHidden());
    struct Case {
        std::shared_ptr<ZYRButton> button;
        geo::MapType type;
    } cases[] = {{right->satelliteMapTypeButton(), geo::MapType::Satellite},
                 {right->hybirdMapTypeButton(), geo::MapType::Hybrid},
                 {right->standardMapTypeButton(), geo::MapType::Standard}};
    for (const auto& c : cases) {
        // The pop-up is opened again in each round because choosing a type closes it; without this
        // the hidden check would pass with nothing to close. The pressed button tells
        // changeMapType() which type is meant.
        gs->parts().compass->showMapTypeSelection(nullptr);
        settle();
        gs->parts().compass->changeMapType(c.button.get());
        EXPECT_EQ(map()->mapView()->mapType(), c.type);
        EXPECT_TRUE(types->isHidden());
    }
    // The compass button closes the pop-up too.
    gs->parts().compass->showMapTypeSelection(nullptr);
    settle();
    gs->parts().compass->showCompass(nullptr);
    EXPECT_TRUE(types->isHidden());
}

}  // namespace

// The map grows from the widget to the station: the markers are placed again
// on the new size, before any push moves them (5 satellites move nothing).
TEST_F(GSControllerTest, TheMarkersKeepTheirPlaceWhenTheMapGrows) {
    station();
    gs->switchToWidget();
    settle();
    // The widget's small size. The square map has a side of about 184 points here and about 765
    // after the switch, so a marker kept at its old point would end up far from its place.
    gs->updateMapViewFrameWithSuperViewSize({160, 90});
    settle();
    pushOsd(osdAt(kAircraftAt));
    settle();
    // Measures in points how far the marker's centre lies from where the map now puts the
    // aircraft's coordinate. Both are taken in the coordinates of the marker's superview, as they
    // could not be compared otherwise.
    auto offPlace = [&] {
        auto v = map()->aircraftAnnotation()->annotationView();
        const ui::Point p = map()->mapView()->convertCoordinateToPoint(kAircraftAt, v->superview().get());
        return std::hypot(p.x - v->center().x, p.y - v->center().y);
    };
    EXPECT_LT(offPlace(), 1.0);
    gs->switchToGroundStation();
    gs->updateMapViewFrameWithSuperViewSize({667, 375});
    settle();
    // No position was pushed since the map grew, so the marker can be right only if the new layout
    // placed it again.
    EXPECT_LT(offPlace(), 1.0);
    // With five satellites this push must leave the marker alone, and the distance has to stay
    // below one point as before.
    pushOsd(osdAt(kAircraftAt, 6, 5));
    settle();
    EXPECT_LT(offPlace(), 1.0);
}
