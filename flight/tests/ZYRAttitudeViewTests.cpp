// The attitude and radar view from its layout, fed as the hub feeds it, on
// the manual clock: the radar's placements, the behind warning, the
// distance's reference point, the vision panel, the read-outs in both unit
// systems, the gimbal heading, the camera strip, the backgrounds and reset.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/gimbal/ZYRGimbalScaleView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "preferences/ZYRAppSettings.h"
#include "camera/bar/ZYRCameraOsdView.h"
#include "flight/AttitudeBall.h"
#include "flight/ZYRAttitudeBallYawDrawView.h"
#include "flight/ZYRAttitudeIndicateView.h"
#include "flight/ZYRAttitudeRadarScaleView.h"
#include "flight/ZYRAttitudeView.h"
#include "flight/ZYRAttitudeVisionView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "map/ZYRAircraftView.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/Image.h"
#include "ui/Screen.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr double kAttRad = std::numbers::pi / 180.0;
const geo::Coordinate kAttPilot{47.0, 8.0};

// A point `north` and `east` metres from a coordinate (small offsets).
geo::Coordinate attOffset(const geo::Coordinate& c, double north, double east) {
    const double m = 111132.954 - 559.822 * std::cos(2 * c.latitude * kAttRad);
    const double p = 111412.84 * std::cos(c.latitude * kAttRad);
    return {c.latitude + north / m, c.longitude + east / p};
}

ZYROsdStruct attOsdAt(const geo::Coordinate& c, double yawDegrees = 0) {
    ZYROsdStruct osd{};
    osd.latitude = c.latitude * kAttRad;
    osd.longitude = c.longitude * kAttRad;
    osd.yaw = static_cast<std::int16_t>(std::lround(yawDegrees * 10));
    return osd;
}

OsdHomeData attHomeAt(const geo::Coordinate& c, bool recorded = true) {
    OsdHomeData home{};
    home.latitude = c.latitude * kAttRad;
    home.longitude = c.longitude * kAttRad;
    home.setRecordCount(recorded);
    return home;
}

double attRotationDegrees(const ui::AffineTransform& t) { return std::atan2(t.b, t.a) / kAttRad; }
double attWrap(double degrees) { return std::remainder(degrees, 360.0); }

struct AttDistanceSpy : ZYRAttitudeViewDelegate {
    std::vector<float> distances;
    void attitudeViewDidUpdateDistance(ZYRAttitudeView&, float d) override { distances.push_back(d); }
};

class AttitudeViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ui::Device::setStatusBarOrientation(3);
        view_ = ZYRAttitudeView::create();
        ASSERT_NE(view_, nullptr) << ZYRView::lastLayoutError();
        warnings_ = fnd::NotificationCenter::defaultCenter().addObserver(
            kShowWarningNotification, [this](const fnd::Notification&) { ++warningCount_; });
    }
    // The phone faces north: (magnetic 270 + 90) mod 360 in landscape right.
    void faceNorth() { view_->updateHeading({270, -1, -1, 0}); }
    std::string text(const std::shared_ptr<ui::Label>& l) { return l ? l->text() : "<none>"; }
    ui::Point aircraftCentre() { return view_->aircraftView()->center(); }

    std::shared_ptr<ZYRAttitudeView> view_;
    fnd::Observation warnings_;
    int warningCount_ = 0;
};

TEST_F(AttitudeViewTest, SetupFromTheLayout) {
    EXPECT_FLOAT_EQ(view_->radarRadius(), 50.0f);
    EXPECT_FLOAT_EQ(view_->topOffset(), 4.0f);
    EXPECT_FALSE(view_->isUserInteractionEnabled());
    EXPECT_FALSE(view_->isUltrasonicUsed());
    EXPECT_TRUE(view_->isCameraOsdVisible());
    EXPECT_EQ(view_->vsAttitudeIndicateView(), nullptr);  // phones have no gauges
    for (auto l : {view_->distanceLabel(), view_->heightLabel(), view_->gimbalDegreeLabel()}) EXPECT_EQ(text(l), "N/A");
    EXPECT_EQ(text(view_->visionView()->heightLabel()), "N/A");
    EXPECT_FALSE(geo::isValid(view_->homeCoordinate()));
    // With no positions the aircraft sits at the disc's centre.
    EXPECT_NEAR(aircraftCentre().x, 50, 1e-9);
    EXPECT_NEAR(aircraftCentre().y, 50, 1e-9);
    // Every outlet of the layout is connected.
    EXPECT_NE(view_->aircraftView()->aircraft(), nullptr);
    EXPECT_NE(view_->aircraftView()->directionView(), nullptr);
    EXPECT_NE(view_->gimbalScaleView()->scaleView(), nullptr);
    EXPECT_NE(view_->attitudeBall(), nullptr);
    EXPECT_NE(view_->attitudeBallYawDrawView(), nullptr);
    EXPECT_NE(view_->radarScaleView(), nullptr);
    EXPECT_NE(view_->speedDirectionImageView(), nullptr);
    EXPECT_NE(view_->lineSeperatorView(), nullptr);
    EXPECT_NE(view_->visionBackgroundImageView(), nullptr);
    EXPECT_NE(view_->radarView()->image(), nullptr);
}

TEST_F(AttitudeViewTest, RadarPlacements) {
    struct Case {
        const char* what;
        double north, east;       // aircraft from the pilot, metres
        double aircraftYaw;       // degrees
        double wantY;             // centre of the aircraft icon on the disc (R = 50)
        double wantBearing;       // K, also the disc's turn with the phone facing north
    };
    const Case cases[] = {
        {"50 m north", 50, 0, 0, 45, 0},
        {"250 m north", 250, 0, 30, 25, 0},
        {"600 m north: the top offset", 600, 0, 0, 4, 0},
        {"100 m east", 0, 100, 90, 40, 90},
        {"100 m west", 0, -100, 0, 40, 270},
        {"100 m north-east", 70.7107, 70.7107, 0, 40, 45},
        {"300 m south-west", -212.132, -212.132, 0, 20, 225},
        {"on the pilot", 0, 0, 10, 50, 0},
    };
    for (const Case& c : cases) {
        view_->reset();
        faceNorth();
        view_->updateDeviceCoordinate(kAttPilot);
        view_->updateOsdData(attOsdAt(attOffset(kAttPilot, c.north, c.east), c.aircraftYaw));
        EXPECT_NEAR(aircraftCentre().x, 50, 1e-9) << c.what;
        EXPECT_NEAR(aircraftCentre().y, c.wantY, 0.05) << c.what;
        EXPECT_NEAR(attWrap(view_->angleOfDrone() - c.wantBearing), 0, 0.3) << c.what;
        EXPECT_NEAR(attWrap(attRotationDegrees(view_->aircraftSuperView()->transform()) - c.wantBearing), 0, 0.3) << c.what;
        // The icon turns by (yaw - K); its view keeps the identity.
        EXPECT_NEAR(attWrap(attRotationDegrees(view_->aircraftView()->aircraft()->layer()->affineTransform()) -
                         (c.aircraftYaw - c.wantBearing)),
                    0, 0.3)
            << c.what;
        EXPECT_TRUE(view_->aircraftView()->transform().isIdentity()) << c.what;
    }
}

TEST_F(AttitudeViewTest, PhoneHeadingTurnsTheDiscAndTheHomeSpot) {
    view_->updateDeviceCoordinate(kAttPilot);
    view_->updateHomePoint(attHomeAt(attOffset(kAttPilot, 250, 0)));
    view_->updateOsdData(attOsdAt(attOffset(kAttPilot, 0, 100)));
    // Distance needs both positions: now home is the home coordinate of the radar.
    faceNorth();
    auto home = view_->homeView();
    // 250 m in the direction the phone faces: half-way between the centre and the top edge.
    EXPECT_NEAR(home->center().x, 50, 0.05);
    EXPECT_NEAR(home->center().y, 50 - 25 - 7, 0.05);
    // The phone turns to the east (magnetic 0 + 90): the home spot moves to the left, the aircraft ahead.
    view_->updateHeading({0, -1, -1, 0});
    EXPECT_FLOAT_EQ(view_->deviceHeading(), 90.0f);
    EXPECT_NEAR(home->center().x, 25, 0.05);
    EXPECT_NEAR(home->center().y, 50 - 7, 0.05);
    EXPECT_NEAR(attWrap(attRotationDegrees(view_->aircraftSuperView()->transform())), 0, 0.3);
    // Landscape left takes 90 off: magnetic 180 faces east as well; the modulo keeps the sign.
    ui::Device::setStatusBarOrientation(4);
    view_->updateHeading({180, -1, -1, 0});
    EXPECT_FLOAT_EQ(view_->deviceHeading(), 90.0f);
    view_->updateHeading({30, -1, -1, 0});
    EXPECT_FLOAT_EQ(view_->deviceHeading(), -60.0f);
    // A heading that is not a number is not taken.
    view_->updateHeading({NAN, -1, -1, 0});
    EXPECT_FLOAT_EQ(view_->deviceHeading(), -60.0f);
    EXPECT_FALSE(std::isnan(view_->aircraftSuperView()->transform().a));
}

TEST_F(AttitudeViewTest, BearingClampsARatioThatRoundsOverOne) {
    // Due north or south the two distances are equal; rounding can make f a little larger than e.
    const double e = 1234.5;
    const double f = std::nextafter(std::nextafter(e, 1e9), 1e9);
    ASSERT_GT(f / e, 1.0);
    EXPECT_EQ(ZYRAttitudeView::bearingForDistances(f, e, true, true), 0.0);
    EXPECT_DOUBLE_EQ(ZYRAttitudeView::bearingForDistances(f, e, false, false), 180.0);
    EXPECT_DOUBLE_EQ(ZYRAttitudeView::bearingForDistances(f, e, false, true), 180.0);
    EXPECT_DOUBLE_EQ(ZYRAttitudeView::bearingForDistances(-f, e, true, true), 180.0);
    EXPECT_EQ(ZYRAttitudeView::bearingForDistances(0, 0, true, true), 0.0);
    // Straight north on the map: no NaN reaches the transforms.
    for (double north : {1e-3, 1.0, 35.0, 499.0}) {
        view_->updateDeviceCoordinate(kAttPilot);
        view_->updateOsdData(attOsdAt(attOffset(kAttPilot, north, 0)));
        const double k = view_->angleOfDrone();
        EXPECT_FALSE(std::isnan(k)) << north;
        EXPECT_FALSE(std::isnan(view_->aircraftSuperView()->transform().a)) << north;
        EXPECT_FALSE(std::isnan(aircraftCentre().y)) << north;
    }
}

TEST_F(AttitudeViewTest, BehindWarningOnceAndNotWithTheSimulator) {
    faceNorth();
    view_->updateDeviceCoordinate(kAttPilot);
    // 100 m ahead: not behind.
    view_->updateOsdData(attOsdAt(attOffset(kAttPilot, 100, 0)));
    EXPECT_FALSE(view_->isBehindSelf());
    // 100 m behind the phone's heading: one warning, then none while it stays.
    view_->updateOsdData(attOsdAt(attOffset(kAttPilot, -100, 0)));
    EXPECT_TRUE(view_->isBehindSelf());
    step(0.01);
    EXPECT_EQ(warningCount_, 1);
    view_->updateOsdData(attOsdAt(attOffset(kAttPilot, -120, 3)));
    faceNorth();
    step(0.01);
    EXPECT_EQ(warningCount_, 1);
    // Close by (within an eighth of the radius of the centre) nothing is behind.
    view_->updateOsdData(attOsdAt(attOffset(kAttPilot, -50, 0)));
    EXPECT_FALSE(view_->isBehindSelf());
    // Back behind with the simulator on: the flag, no warning.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    view_->updateOsdData(attOsdAt(attOffset(kAttPilot, -100, 0)));
    EXPECT_TRUE(view_->isBehindSelf());
    step(0.01);
    EXPECT_EQ(warningCount_, 1);
    // Off again, a new change to behind warns again.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);
    view_->updateOsdData(attOsdAt(attOffset(kAttPilot, 100, 0)));
    view_->updateOsdData(attOsdAt(attOffset(kAttPilot, -100, 0)));
    step(0.01);
    EXPECT_EQ(warningCount_, 2);
}

TEST_F(AttitudeViewTest, DistanceReferencePoint) {
    auto spy = std::make_shared<AttDistanceSpy>();
    view_->setDelegate(spy);
    const geo::Coordinate home = attOffset(kAttPilot, 0, 30);
    const geo::Coordinate drone = attOffset(kAttPilot, 200, 30);
    // The home point alone, or the aircraft alone, shows no distance.
    view_->updateHomePoint(attHomeAt(home));
    EXPECT_EQ(text(view_->distanceLabel()), "N/A");
    view_->updateOsdData(attOsdAt(drone));
    // No pilot position: the label shows home to aircraft, and the radar measures from home.
    ASSERT_EQ(spy->distances.size(), 1u);
    EXPECT_NEAR(spy->distances[0], 200, 0.5);
    EXPECT_EQ(text(view_->distanceLabel()), "200.0 M");
    EXPECT_NEAR(view_->distanceOfDrone(), 200, 0.5);
    EXPECT_NEAR(view_->radarScaleView()->distance(), 200, 0.5);
    // A remote controller at exactly (0, 0): ignored for the label and the aircraft distance,
    // but valid for the bearings and the home distance.
    view_->updateRemoteControlCoordinate({0, 0});
    view_->updateOsdData(attOsdAt(drone));
    EXPECT_EQ(text(view_->distanceLabel()), "200.0 M");
    EXPECT_NEAR(view_->distanceOfDrone(), 200, 0.5);
    EXPECT_GT(view_->distanceOfHome(), 1e6);
    // The phone's position: the label measures from the pilot; the delegate still gets home to aircraft.
    view_->updateDeviceCoordinate(kAttPilot);
    view_->updateOsdData(attOsdAt(drone));
    EXPECT_NEAR(std::stod(text(view_->distanceLabel())), geo::distance(kAttPilot, drone), 0.06);
    EXPECT_NEAR(spy->distances.back(), 200, 0.5);
    // Imperial: the same distance in feet.
    ZYRAppSettings::instance()->setUnit(0);
    view_->updateOsdData(attOsdAt(drone));
    EXPECT_NE(text(view_->distanceLabel()).find(" FT"), std::string::npos);
    EXPECT_NEAR(std::stod(text(view_->distanceLabel())), geo::distance(kAttPilot, drone) * 3.28, 0.2);
    // The recorded flag clear changes nothing.
    const geo::Coordinate before = view_->homeCoordinate();
    view_->updateHomePoint(attHomeAt(attOffset(kAttPilot, 900, 900), false));
    EXPECT_EQ(view_->homeCoordinate().latitude, before.latitude);
    EXPECT_EQ(spy->distances.size(), 4u);
}

TEST_F(AttitudeViewTest, VisionPanelOpensOnlyWhileTheSensorWorks) {
    settle();  // setup closed the panel over 0.3 s
    auto vision = view_->visionView();
    auto right = view_->rightBgView();
    const ui::Rect closedRight = right->frame();
    EXPECT_EQ(closedRight.origin.x, 270);
    EXPECT_EQ(vision->frame().size.width, 0);
    EXPECT_TRUE(view_->lineSeperatorView()->isHidden());

    ZYROsdStruct osd = attOsdAt(kAttPilot);
    osd.setIsUltrasonicUsed(true);
    osd.visionHieght = 15;
    view_->updateOsdData(osd);
    settle();
    EXPECT_TRUE(view_->isUltrasonicUsed());
    EXPECT_FALSE(view_->lineSeperatorView()->isHidden());
    EXPECT_EQ(vision->frame().size.width, 50);
    EXPECT_EQ(right->frame().origin.x, closedRight.origin.x + 50);
    EXPECT_EQ(text(vision->heightLabel()), "1.5 M");

    // The simulator at 2 m keeps it open with the record's height; at 4 m it closes.
    auto record = ZYRFlightRecordReceiverBinary::sharedInstance();
    record->setSimulatorIsOn(true);
    record->setSimulatorHeight(2);
    osd.visionHieght = 12;
    view_->updateOsdData(osd);
    EXPECT_TRUE(view_->isUltrasonicUsed());
    EXPECT_EQ(text(vision->heightLabel()), "1.2 M");
    EXPECT_EQ(text(view_->heightLabel()), "2.0 M");  // the simulator's height
    record->setSimulatorHeight(4);
    view_->updateOsdData(osd);
    settle();
    EXPECT_FALSE(view_->isUltrasonicUsed());
    EXPECT_EQ(vision->frame().size.width, 0);
    EXPECT_EQ(right->frame(), closedRight);
    record->setSimulatorIsOn(false);
    // The bit clear closes it; the same value again does nothing.
    osd.setIsUltrasonicUsed(false);
    view_->updateOsdData(osd);
    EXPECT_FALSE(view_->isUltrasonicUsed());
}

TEST_F(AttitudeViewTest, SpeedHeightAndBallReadouts) {
    struct Case {
        std::int16_t speedX, speedY, speedZ, height;
        bool metric;
        const char *vertical, *horizontal, *heightText;
        bool arrowHidden, arrowHighlighted;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true, "0.0 M/S", "0.0 M/S", "0.0 M", true, false},
        {30, 40, 12, 123, true, "1.2 M/S", "5.0 M/S", "12.3 M", false, true},     // sinking 1.2 m/s
        {0, 0, -25, -15, true, "2.5 M/S", "0.0 M/S", "-1.5 M", false, false},    // climbing
        {30, 40, 12, 123, false, "2.7 MPH", "11.2 MPH", "40.3 FT", false, true},
    };
    for (const Case& c : cases) {
        ZYRAppSettings::instance()->setUnit(c.metric ? 1 : 0);
        ZYROsdStruct osd = attOsdAt(kAttPilot);
        osd.speedX = c.speedX;
        osd.speedY = c.speedY;
        osd.speedZ = c.speedZ;
        osd.barometerHeight = c.height;
        osd.pitch = 100;
        osd.roll = -150;
        view_->updateOsdData(osd);
        EXPECT_EQ(text(view_->verticalSpeedLabel()), c.vertical);
        EXPECT_EQ(text(view_->horizontalSpeedLabel()), c.horizontal);
        EXPECT_EQ(text(view_->heightLabel()), c.heightText);
        EXPECT_EQ(view_->speedDirectionImageView()->isHidden(), c.arrowHidden) << c.vertical;
        if (!c.arrowHidden) {
            EXPECT_EQ(view_->speedDirectionImageView()->isHighlighted(), c.arrowHighlighted);
        }
        EXPECT_FLOAT_EQ(view_->attitudeBall()->pitch(), -10.0f);
        EXPECT_FLOAT_EQ(view_->attitudeBall()->roll(), -15.0f);
    }
    // The value in white, the unit in grey 171.
    const auto& runs = view_->heightLabel()->attributedText()->runs();
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs.front().attributes.color, ui::Color::white());
    EXPECT_EQ(runs.back().attributes.color, ui::Color::rgb(171, 171, 171));
}

// While the simulator runs the real aircraft stands still: the readouts are the simulated flight's,
// and a simulated height a hair below the ground reads as zero.
TEST_F(AttitudeViewTest, SimulatorReadoutsAreTheSimulatedFlights) {
    ZYRAppSettings::instance()->setUnit(1);
    auto record = ZYRFlightRecordReceiverBinary::sharedInstance();
    record->setSimulatorIsOn(true);
    ZYROsdStruct osd = attOsdAt(kAttPilot);  // on the ground, still
    struct Case {
        float horizontal, vertical, height;
        const char *horizontalText, *verticalText, *heightText;
        bool arrowHidden;
    } cases[] = {
        {3.04f, 1.5f, 6.5f, "3.0 M/S", "1.5 M/S", "6.5 M", false},
        {0, 0, -0.0f, "0.0 M/S", "0.0 M/S", "0.0 M", true},
        {0, -0.02f, -0.03f, "0.0 M/S", "0.0 M/S", "0.0 M", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.horizontalText);
        record->setSimulatorSpeeds(c.horizontal, c.vertical);
        record->setSimulatorHeight(c.height);
        view_->updateOsdData(osd);
        EXPECT_EQ(text(view_->horizontalSpeedLabel()), c.horizontalText);
        EXPECT_EQ(text(view_->verticalSpeedLabel()), c.verticalText);
        EXPECT_EQ(text(view_->heightLabel()), c.heightText);
        EXPECT_EQ(view_->speedDirectionImageView()->isHidden(), c.arrowHidden);
    }
    record->setSimulatorIsOn(false);
    view_->updateOsdData(osd);
    EXPECT_EQ(text(view_->horizontalSpeedLabel()), "0.0 M/S") << "the record's again";
}

TEST_F(AttitudeViewTest, GimbalHeadingNeedsBothInputs) {
    GimbalData g{};
    g.yawAngleValue = 100;
    g.yawAngleOppositeDrone = 2000;
    g.pitchAngleValue = -450;
    view_->updateGimbalAtti(g);
    EXPECT_EQ(text(view_->gimbalDegreeLabel()), "N/A");
    EXPECT_DOUBLE_EQ(view_->gimbalScaleView()->scaleRate(), -45.0);
    faceNorth();
    EXPECT_EQ(text(view_->gimbalDegreeLabel()), "190 \u02DA");
    // The yaw arcs get the gimbal's yaw against the nose at the next placement: 200 degrees, steady red.
    EXPECT_FALSE(view_->attitudeBallYawDrawView()->redLayer()->path()->length() < 1e-6);
    // The simulator's own gimbal heading while it runs.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    view_->updateGimbalAtti(g);
    EXPECT_FLOAT_EQ(view_->yawAngleOppositeDrone(), 0.0f);
    // Reset keeps the gimbal flag but drops the phone heading.
    view_->reset();
    EXPECT_TRUE(view_->hasGimbalYaw());
    EXPECT_FALSE(view_->hasMotion());
    EXPECT_EQ(text(view_->gimbalDegreeLabel()), "N/A");
    view_->updateGimbalAtti(g);
    EXPECT_EQ(text(view_->gimbalDegreeLabel()), "N/A");
}

TEST_F(AttitudeViewTest, ResetDropsPositionsAndRecentres) {
    faceNorth();
    view_->updateDeviceCoordinate(kAttPilot);
    view_->updateHomePoint(attHomeAt(kAttPilot));
    ZYROsdStruct osd = attOsdAt(attOffset(kAttPilot, 300, 0), 45);
    osd.pitch = 200;
    osd.roll = 100;
    view_->updateOsdData(osd);
    ASSERT_TRUE(view_->hasAircraftPoint());
    ASSERT_NE(text(view_->distanceLabel()), "N/A");
    view_->reset();
    EXPECT_FALSE(view_->hasHomePoint());
    EXPECT_FALSE(view_->hasAircraftPoint());
    EXPECT_EQ(text(view_->distanceLabel()), "N/A");
    EXPECT_EQ(text(view_->heightLabel()), "N/A");
    EXPECT_FLOAT_EQ(view_->aircraftYaw(), 0);
    EXPECT_FALSE(geo::isValid(view_->deviceCoordinate()));
    EXPECT_NEAR(aircraftCentre().y, 50, 1e-9);
    EXPECT_FLOAT_EQ(view_->attitudeBall()->pitch(), 0);
    EXPECT_NEAR(view_->attitudeBall()->transform().a, -1.0, 1e-9);
}

TEST_F(AttitudeViewTest, CameraStripShowsTheEightParameters) {
    auto strip = view_->cameraOsdView();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->needDisplayParams(), ZYRAttitudeView::cameraOsdParamNames());
    ASSERT_EQ(strip->paramIcons().size(), 8u);  // two rows of four
    const ui::Size s = strip->bounds().size;
    EXPECT_NEAR(strip->paramIcons()[5]->center().x, 0.05 * s.width + 0.225 * s.width * 1.5, 1e-9);
    EXPECT_NEAR(strip->paramIcons()[5]->center().y, 0.75 * s.height, 1e-9);
    for (auto& icon : strip->paramIcons()) EXPECT_NE(icon->image(), nullptr);
}

TEST_F(AttitudeViewTest, BackgroundsByScreenAndType) {
    view_->changeBgType(1);
    EXPECT_EQ(view_->radarBackgroundImageView()->image(), ui::Image::named("osd_attitude_bg_normal_iPhone"));
    EXPECT_EQ(view_->rightBgView()->image(), ui::Image::named("fpv_attitude_speed_bg_right_iPhone"));
    auto before = view_->speedBackgroundImageView()->image();
    view_->changeBgType(2);
    EXPECT_EQ(view_->speedBackgroundImageView()->image(), before);
}

TEST_F(AttitudeViewTest, PadGaugesAndArtwork) {
    setScreenType(ui::ScreenType::IPad);
    UIDeviceZYRUIKit::resetCaches();
    auto pad = ZYRAttitudeView::create();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->loadedLayoutName(), "ZYRAttitudeView_iPad");
    auto vs = pad->vsAttitudeIndicateView();
    auto hs = pad->hsAttitudeIndicateView();
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(hs, nullptr);
    const ui::Rect bg = pad->speedBackgroundImageView()->frame();
    EXPECT_EQ(vs->frame(), (ui::Rect{bg.origin.x + 4, bg.origin.y + 33, 85, 35}));
    EXPECT_EQ(hs->frame(), (ui::Rect{bg.origin.x + 96, bg.origin.y + 33, 85, 35}));
    EXPECT_EQ(vs->headTipLabel()->text(), "V.S");
    EXPECT_EQ(hs->headTipLabel()->text(), "H.S");
    EXPECT_FALSE(vs->positiveIcon()->isHidden());
    EXPECT_TRUE(hs->positiveIcon()->isHidden());
    ZYROsdStruct osd = attOsdAt(kAttPilot);
    osd.speedZ = -40;  // climbing 4 m/s
    osd.speedX = 150;
    pad->updateOsdData(osd);
    EXPECT_FLOAT_EQ(vs->sectorView()->currentValue(), 4.0f);
    EXPECT_FLOAT_EQ(hs->sectorView()->currentValue(), 15.0f);
    EXPECT_EQ(vs->numberLabel()->text(), "4.0 M/S");
    EXPECT_EQ(pad->verticalSpeedLabel()->attributedText()->runs().front().attributes.font->pointSize(), 18);
    pad->changeBgType(1);
    EXPECT_EQ(pad->radarBackgroundImageView()->image(), ui::Image::named("osd_attitude_bg_normal_gs"));
    EXPECT_EQ(pad->visionBackgroundImageView()->image(), ui::Image::named("fpv_attitude_speed_bg_middle_gs"));
    pad->reset();
    EXPECT_EQ(vs->numberLabel()->text(), "N/A");
}

struct AttWarningLine : ZYRTopbarWarningDisplay, ZYRTopbarWarningHost {
    std::optional<std::string> secondText;
    void updateOsdWarningWithText(const std::optional<std::string>&, const std::optional<std::string>& second,
                                  uint32_t, bool) override {
        secondText = second;
    }
    std::shared_ptr<ZYRTopbarWarningDisplay> osdTopBarView() const override { return self.lock(); }
    std::weak_ptr<AttWarningLine> self;
};

TEST_F(AttitudeViewTest, TheTipsCentreReadsTheDistanceToHome) {
    auto line = std::make_shared<AttWarningLine>();
    line->self = line;
    auto mc = ZYRMCLogic::sharedInstance();
    EXPECT_FLOAT_EQ(mc->currentDistance(), 0);
    ZYRTipsManager::sharedInstance()->setOsdController(line);
    mc->setCurrentDistance(120);
    ZYRTipsManager::hideTopbarState(ZYRTipsManager::currentState());
    ZYRTipsManager::showTopbarState(TopbarWarningGoingHome);
    step(0.01);
    EXPECT_EQ(line->secondText, std::optional<std::string>(":120M"));
}

TEST_F(AttitudeViewTest, CameraStripFollowsTheParameters) {
    paramtest::Device device;
    ZYRDataManager::sharedInstance();
    auto strip = view_->cameraOsdView();
    auto format = strip->iconForParam(kParam_Camera_ImageFormat);
    auto video = strip->iconForParam(kParam_Camera_VideoFormat);
    ASSERT_NE(format, nullptr);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(format->image(), ui::Image::named("camera_osd_format_jpeg"));
    EXPECT_EQ(video->image(), ui::Image::named("camera_osd_video_10_3"));
    // The camera's capture parameters: RAW and JPEG, 4K at 60 frames (the first two bytes of the video format).
    fnd::Data capture(57);
    capture[12] = 2;
    capture[13] = 16;
    capture[14] = 6;
    device.push(1, 2, 129, capture);
    step(0.01);
    EXPECT_EQ(format->image(), ui::Image::named("camera_osd_format_raw_jpeg"));
    EXPECT_EQ(video->image(), ui::Image::named("camera_osd_video_16_6"));
    // Once the view is gone the refreshes reach nobody (the sanitizer run watches).
    std::weak_ptr<ZYRAttitudeView> weak = view_;
    view_.reset();
    EXPECT_TRUE(weak.expired());
    capture[12] = 0;
    device.push(1, 2, 129, capture);
    step(0.01);
}

}  // namespace

namespace {

// Fed as in flight, on the small phone, the common phone and the pad: the
// cluster fits the screen and draws its instruments (the PNGs stay in the
// test's folder for a look).
TEST_F(AttitudeViewTest, DrawnOnThreeScreenTypes) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
        auto v = ZYRAttitudeView::create();
        ASSERT_NE(v, nullptr);
        const ui::Size screen = ui::Screen::main().size();
        v->setFrame({(screen.width - v->frame().size.width) / 2, screen.height - v->frame().size.height,
                     v->frame().size.width, v->frame().size.height});
        GimbalData g{};
        g.yawAngleValue = -350;
        g.yawAngleOppositeDrone = 2100;  // steady red past 190 degrees
        g.pitchAngleValue = -300;
        v->updateGimbalAtti(g);
        v->updateHeading({300, -1, -1, 0});
        v->updateDeviceCoordinate(kAttPilot);
        v->updateHomePoint(attHomeAt(attOffset(kAttPilot, -40, 20)));
        ZYROsdStruct osd = attOsdAt(attOffset(kAttPilot, 180, 120), 60);
        osd.pitch = 80;
        osd.roll = 120;
        osd.speedX = 52;
        osd.speedZ = -18;
        osd.barometerHeight = 356;
        osd.setIsUltrasonicUsed(true);
        osd.visionHieght = 24;
        v->updateOsdData(osd);
        showView(v);
        settle();
        layout();
        EXPECT_LE(v->frame().size.width, screen.width);
        EXPECT_GE(v->frame().origin.y, 0);
        // The ball's fill lies low at this pitch; the yaw arcs ring the ball.
        const ui::Point ball = centerOf(*v->attitudeBall());
        const double r = v->attitudeBall()->radius();
        EXPECT_GT(colorDistance(pixelAt({ball.x, ball.y + r - 3}), pixelAt({ball.x, ball.y - r + 3})), 0.02);
        const ui::Rect arcs = frameInWindow(*v->attitudeBallYawDrawView());
        const ui::Color top = pixelAt({arcs.origin.x + arcs.size.width / 2, arcs.origin.y + 1});
        EXPECT_GT(top.b, 0.8) << "blue arc at the nose";
        writeScreenshot(std::string("attitude-") + std::to_string(static_cast<int>(type)));
    }
}

}  // namespace
