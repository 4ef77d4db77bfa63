// The camera layer's left bar against a fake device: button states from the
// display push, every alert's texts and tag and what its confirmation sends,
// the home point at the aircraft and at the remote controller, the gimbal
// expander's choices, first-use tips and the remote controller's gimbal
// buttons, the expanders by product, the fading with the dial's menu.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRImageAlertView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "preferences/ZYRAppSettings.h"
#include "preferences/ZYRFirstUsedTipsController.h"
#include "camera/controller/ZYRCameraController.h"
#include "camera/controller/ZYRCameraControllerModel.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "flightkit/ZYRDynamicHomePointAlertView.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFlightCommandAlerts.h"
#include "flightkit/ZYRTakeoffAlertView.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "remote/ZYRRCLogic.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

namespace model = ZYRCameraControllerModel;
namespace alerts = ZYRFlightCommandAlerts;
using paramtest::Device;

constexpr double kPi = 3.14159265358979323846;
constexpr geo::Coordinate kAircraft{22.5, 113.9};
// The tests switch between these two: the first product has the gimbal and home point expanders in
// its left bar, the second does not.
constexpr std::uint32_t kProductOrivane1 = 1, kProductHalvern3X = 2;

// The point `metres` due north of kAircraft, on the ellipsoid.
geo::Coordinate northOfAircraft(double metres) {
    // Bisection over a latitude offset in degrees. The point at lo stays nearer than the wanted
    // distance and the point at hi does not, so the distance must be less than one degree of
    // latitude, about 111 km. For 5000 m the offset ends near 0.045 degrees. Eighty halvings go
    // beyond the precision of a double.
    double lo = 0, hi = 1;
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        (geo::distance(kAircraft, {kAircraft.latitude + mid, kAircraft.longitude}) < metres ? lo : hi) = mid;
    }
    return {kAircraft.latitude + lo, kAircraft.longitude};  // just inside `metres`
}

// The record holds degrees times 1e7 as 32-bit integers: 22.5 becomes 225000000, and even 180
// degrees fits. Rounding instead of truncating keeps the error within half a unit, under a
// centimetre on the ground, so points at 4999 m and 5001 m stay on their sides of the limit.
RCGPSInfo gpsAt(const geo::Coordinate& c) {
    RCGPSInfo gps{};
    gps.latitude = static_cast<std::int32_t>(std::lround(c.latitude * 1e7));
    gps.longitude = static_cast<std::int32_t>(std::lround(c.longitude * 1e7));
    gps.gpsFix = 1;
    return gps;
}

// Unlike the GPS record, the display record holds its position in radians, and its height in
// tenths of a metre, so 123 is 12.3 m. The defaults describe an aircraft in mode 6 with its motors
// off.
ZYROsdStruct osdAt(const geo::Coordinate& c, std::uint8_t mode = 6, bool motorUp = false, std::int16_t height = 0) {
    ZYROsdStruct osd{};
    osd.latitude = c.latitude * kPi / 180.0;
    osd.longitude = c.longitude * kPi / 180.0;
    osd.setMode(mode);
    osd.setIsMotorUp(motorUp);
    osd.barometerHeight = height;
    return osd;
}

// Modes 11 and 12 decide the state whatever the motors do. In the other modes listed the motors
// decide: running gives 1, the landing button, and stopped gives 0, the take-off button. Going
// home, mode 15, counts as ordinary flight here and is reported by gohomeState instead.
TEST(CameraFlightButtonsModel, TakeoffStateByModeAndMotors) {
    struct Case {
        bool flying;
        int mode;
        unsigned state;
    } cases[] = {
        {false, 11, 2}, {true, 11, 2},  // automatic take-off shows cancel, even with the motors off
        {false, 12, 3}, {true, 12, 3},  // automatic landing
        {true, 6, 1},   {false, 6, 0},  {false, 0, 0}, {true, 15, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alerts::takeoffState(c.flying, c.mode), c.state) << c.flying << " " << c.mode;
    }
    EXPECT_EQ(alerts::gohomeState(15), 1u);
    // The neighbours 14 and 16 are in the list so that a range check in place of an exact match on
    // 15 would fail.
    for (int mode : {0, 6, 11, 12, 14, 16}) EXPECT_EQ(alerts::gohomeState(mode), 0u) << mode;
}

TEST(CameraFlightButtonsModel, RemoteControllerHomePointNeedsBothFixesWithinFiveKilometres) {
    // The first call passes, and the ones after it change a single argument of it, so each refusal
    // has one possible cause.
    const ZYROsdStruct osd = osdAt(kAircraft);
    // The helper stops just inside the distance asked for, so the first point is a hair under 5000
    // m and must be accepted, while the second is almost a full metre too far.
    const geo::Coordinate at5000 = northOfAircraft(5000.0), at5001 = northOfAircraft(5001.0);
    const RCGPSInfo gps5000 = gpsAt(at5000);
    // Same position, fix flag cleared: the record alone is not enough.
    RCGPSInfo noFix = gps5000;
    noFix.gpsFix = 0;
    const geo::Coordinate rc5000 = at5000;
    EXPECT_TRUE(model::rcHomePointAllowed(&gps5000, &osd, rc5000, kAircraft));
    // The GPS record still describes the accepted point here. The refusal shows that the distance
    // is taken from the coordinates passed in, while the record answers for the fix.
    EXPECT_FALSE(model::rcHomePointAllowed(&gps5000, &osd, at5001, kAircraft)) << "5001 m";
    EXPECT_FALSE(model::rcHomePointAllowed(nullptr, &osd, rc5000, kAircraft)) << "no GPS record";
    EXPECT_FALSE(model::rcHomePointAllowed(&noFix, &osd, rc5000, kAircraft)) << "record without a fix";
    EXPECT_FALSE(model::rcHomePointAllowed(&gps5000, nullptr, rc5000, kAircraft)) << "no display record";
    EXPECT_FALSE(model::rcHomePointAllowed(&gps5000, &osd, rc5000, geo::kInvalidCoordinate)) << "aircraft unplaced";
    EXPECT_FALSE(model::rcHomePointAllowed(&gps5000, &osd, geo::kInvalidCoordinate, kAircraft)) << "RC unplaced";
}

TEST(CameraFlightButtonsModel, GimbalSwitchAndFirstUseTable) {
    // The switch goes from free (0) to follow (2), and from both FPV (1) and follow (2) back to
    // free. A mode outside these three gives an empty result, so nothing is asked of the gimbal.
    EXPECT_EQ(model::gimbalSwitchTarget(0), 2u);
    EXPECT_EQ(model::gimbalSwitchTarget(1), 0u);
    EXPECT_EQ(model::gimbalSwitchTarget(2), 0u);
    EXPECT_FALSE(model::gimbalSwitchTarget(3));
    // The texts are compared character by character, so the space after "LeftBarView" in the mode
    // events matters. The event for centring the camera has no such space.
    EXPECT_STREQ(model::gimbalModeTip(0)->event, "FPV_LeftBarView _GimbalExpandedView_Button_Free");
    EXPECT_STREQ(model::gimbalModeTip(1)->key, "gimbalFPV");
    EXPECT_STREQ(model::gimbalModeTip(2)->tipKey, "first_tips_gimbal_follow");
    // A mode without a tip gives null, so a caller has to check before reading the fields.
    EXPECT_EQ(model::gimbalModeTip(3), nullptr);
    EXPECT_STREQ(model::gimbalResetTip().event, "FPV_LeftBarView_GimbalExpandedView_Button_CenterCamera");
}

// Puts the camera controller on screen against a fake device. Records are pushed in through the
// device and commands are read back from it, while some confirmations are checked through the
// command words of ZYRFPVLogic. The helpers that push or post also pump the main queue, so the
// effect can be checked as soon as they return.
class CameraFlightButtonsTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<Device>();
        // The results of these calls are dropped; they make sure the shared objects exist before
        // the controller is built and the first record is pushed.
        ZYRCameraLogic::sharedInstance();
        ZYRDataManager::sharedInstance();
        mc = ZYRMCLogic::sharedInstance();
        ZYRRCLogic::sharedInstance();
        ZYRFPVModelManager::resetAllFlag();
        // Starts from the product with both expanders. The pump lets the change arrive before the
        // controller is created.
        ZYRProductManager::sharedInstance()->changeToProduct(kProductOrivane1);
        fnd::testing::pumpMain();
        // Warnings are caught as notifications whose object is the text. An object of another type
        // is skipped by the cast and not counted.
        warnings = fnd::NotificationCenter::defaultCenter().addObserver(
            kShowWarningNotification, [this](const fnd::Notification& n) {
                if (const auto* text = std::any_cast<std::string>(&n.object)) shownWarnings.push_back(*text);
            });
        vc = std::make_shared<ZYRCameraController>();
        vc->setPreviewer(VideoPreviewer::create());
        show(vc);
        // The flight screen shows the two buttons while the aircraft can take off.
        vc->takeoffControl()->setIsShow(true);
        vc->gohomeControl()->setIsShow(true);
        fnd::testing::pumpMain();
        // Forgets the commands sent during set-up, so the tests count their own.
        device->clear();
    }
    void TearDown() override {
        // The observer's lambda writes into this fixture, so it is removed before the screen is
        // torn down; a warning posted later would otherwise reach members that are going away.
        warnings.reset();
        ScreenTest::TearDown();
    }
    // The record's bytes are the body of the packet as they stand, without any conversion.
    void pushOsd(const ZYROsdStruct& osd) {
        device->push(3, 3, 67, fnd::Data(&osd, sizeof osd));
        fnd::testing::pumpMain();
    }
    void pushOsd(std::uint8_t mode, bool motorUp) { pushOsd(osdAt(kAircraft, mode, motorUp)); }
    void pushGimbalMode(std::uint8_t mode) {
        GimbalData g{};
        // The mode sits in the top two bits of the byte, so FPV, 1, is sent as 64 and follow, 2,
        // as 128. Values above 3 would lose bits.
        g.modeByte = static_cast<std::uint8_t>(mode << 6);
        device->push(4, 4, 5, fnd::Data(&g, sizeof g));
        fnd::testing::pumpMain();
    }
    void pushRCGPS(const RCGPSInfo& gps) {
        device->push(6, 6, 27, fnd::Data(&gps, sizeof gps));
        fnd::testing::pumpMain();
    }
    void post(const char* name) {
        fnd::NotificationCenter::defaultCenter().post(name);
        fnd::testing::pumpMain();
    }
    // The function numbers of the function-control commands sent since the last call.
    std::vector<int> functionsSent() {
        std::vector<int> out;
        // The function number is the first byte of the body. The clear below drops the device's
        // whole record, not just these commands, so a call with its result ignored serves to start
        // counting afresh. Read other commands before calling it.
        for (const auto& f : device->sent(3, 42)) out.push_back(f.body.bytes()[0]);
        device->clear();
        return out;
    }
    std::string text(const std::shared_ptr<ZYRLabel>& label) const { return label ? label->text() : "<none>"; }
    template <class T>
    std::shared_ptr<T> alert() const {
        // Null when nothing is presented and also when the alert is of another class, so asserting
        // the result checks both.
        return std::dynamic_pointer_cast<T>(vc->presentedAlert());
    }
    // Answers the alert by calling the controller's handler, with 1 to confirm and 0 to cancel.
    // The tests still close the alert themselves, which lets them cancel and then confirm the same
    // one. A failed assertion returns from this helper, not from the calling test.
    void confirm(unsigned index = 1) {
        auto a = vc->presentedAlert();
        ASSERT_TRUE(a);
        vc->ZYR_alertViewClickedButtonAtIndex(*a, index);
        fnd::testing::pumpMain();
    }
    // Read from the state kept by the shared ZYRFPVLogic, not from sent packets. A word stays
    // there after it has been checked, so tests reset it before expecting the next one.
    unsigned flightWord() const { return ZYRFPVLogic::sharedInstance()->controllStatus().flightCommand; }
    // A mode request reads as 4 * mode + 2: free is 2, FPV is 6 and follow is 10. Centring the
    // gimbal reads as 1.
    unsigned gimbalWord() const { return ZYRFPVLogic::sharedInstance()->controllStatus().gimbalCommand; }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRMCLogic> mc;
    std::shared_ptr<ZYRCameraController> vc;
    fnd::Observation warnings;
    std::vector<std::string> shownWarnings;
};

TEST_F(CameraFlightButtonsTest, ButtonsFollowEveryDisplayPush) {
    auto takeoff = vc->takeoffControl();
    auto gohome = vc->gohomeControl();
    ASSERT_TRUE(takeoff && gohome && vc->gimbalControl() && vc->homeControl());
    EXPECT_EQ(takeoff->currentState(), 0u);
    pushOsd(11, false);
    EXPECT_EQ(takeoff->currentState(), 2u);
    pushOsd(6, true);
    EXPECT_EQ(takeoff->currentState(), 1u);
    EXPECT_EQ(gohome->currentState(), 0u);
    pushOsd(15, true);
    EXPECT_EQ(gohome->currentState(), 1u);
    // One push changes both buttons: the take-off button goes to 3, and the go-home button must
    // fall back to 0 because the mode is no longer 15.
    pushOsd(12, true);
    EXPECT_EQ(takeoff->currentState(), 3u);
    EXPECT_EQ(gohome->currentState(), 0u);
    // Not listened to while the layer is off screen.
    vc->viewDidDisappear(false);
    // This record would set the take-off button to 0 if it were handled, so the 3 left from the
    // landing shows that it was not.
    pushOsd(6, false);
    EXPECT_EQ(takeoff->currentState(), 3u);
}

TEST_F(CameraFlightButtonsTest, TakeoffButtonAlertsByStateAndWhatTheyConfirm) {
    // Created before the first tap, since it has to be in place to record the events counted at
    // the end.
    analytics::RecordingSink events;
    auto takeoff = vc->takeoffControl();
    // A row gives the pushed mode and motors, then what the alert must show and the function
    // number its confirmation must send. The four rows cover the four states of the button, and
    // the tags differ so that the handler can tell the alerts apart.
    struct Case {
        std::uint8_t mode;
        bool motorUp;
        int tag;
        std::string title, message;
        int function;
    } cases[] = {
        {6, false, 1003, ui::localizedString("takeoff_control_takeoff_title"),
         ui::localizedString("takeoff_control_takeoff_warning"), 1},
        {6, true, 1009, ui::localizedString("takeoff_control_Landing_title"),
         ui::localizedString("takeoff_control_Landing_warning"), 2},
        {11, false, 1010, "", ui::localizedString("takeoff_control_cancel_takeoff_warning"), 13},
        {12, true, 1011, "", ui::localizedString("takeoff_control_cancel_landing_warning"), 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        pushOsd(c.mode, c.motorUp);
        tap(*takeoff);
        settle();
        auto a = vc->presentedAlert();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->tag(), c.tag);
        EXPECT_EQ(text(a->titleLabel()), c.title);
        EXPECT_EQ(text(a->messageLabel()), c.message);
        functionsSent();  // the retries of the case before
        // Cancelling comes first, on the same open alert, so the command checked next can come
        // from the confirmation alone.
        confirm(0);
        EXPECT_TRUE(functionsSent().empty()) << "cancel sends nothing";
        confirm(1);
        // Comparing the whole vector also fails if the command goes out twice for one
        // confirmation.
        EXPECT_EQ(functionsSent(), std::vector<int>{c.function});
        // Closed by hand, so that the next row's tap opens an alert of its own.
        a->close();
        settle();
    }
    std::size_t taps = 0;
    // Adds 1 for a matching name and 0 otherwise. The tap is logged under the same name in all
    // four states, hence four.
    for (const auto& e : events.events()) taps += e.name == "FPV_LeftBarView_Button_TakeOff";
    EXPECT_EQ(taps, 4u);
}

TEST_F(CameraFlightButtonsTest, TakeoffInAttitudeModeWarnsAndLandingSlideIsRetitled) {
    // Mode 1 with the motors off gives the same button state as mode 6, so the same kind of alert
    // opens and the warning text is what differs.
    pushOsd(1, false);  // "Atti"
    tap(*vc->takeoffControl());
    settle();
    auto atti = alert<ZYRTakeoffAlertView>();
    ASSERT_TRUE(atti);
    EXPECT_EQ(text(atti->messageLabel()), ui::localizedString("takeoff_control_takeoff_warning_atti"));
    atti->close();
    settle();
    // With the motors running, the same alert class asks about landing, so the hint on its slider
    // has to be replaced as well.
    pushOsd(6, true);
    tap(*vc->takeoffControl());
    settle();
    auto landing = alert<ZYRTakeoffAlertView>();
    ASSERT_TRUE(landing);
    EXPECT_EQ(text(landing->slideTips()), ui::localizedString("takeoff_control_landing_slide_tips"));
}

TEST_F(CameraFlightButtonsTest, GohomeAlertsAndWhatTheyConfirm) {
    auto gohome = vc->gohomeControl();
    pushOsd(6, true);
    tap(*gohome);
    settle();
    auto ask = alert<ZYRTakeoffAlertView>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->tag(), 1004);
    EXPECT_EQ(text(ask->titleLabel()), ui::localizedString("gohome_control_title"));
    EXPECT_EQ(text(ask->slideTips()), ui::localizedString("gohome_control_slide_tips"));
    confirm();
    EXPECT_EQ(flightWord(), 2u) << "go home";
    ask->close();
    settle();
    // The go-home word 2 would otherwise still be there when the second alert is confirmed.
    ZYRFPVLogic::sharedInstance()->resetFlightControl();

    pushOsd(15, true);
    tap(*gohome);
    settle();
    auto stop = alert<ZYRImageAlertView>();
    ASSERT_TRUE(stop);
    // Both go-home alerts carry the tag 1004, so the tag does not tell starting from stopping.
    // What does differ is the alert class and the word sent, 2 to go home and 3 to stop.
    EXPECT_EQ(stop->tag(), 1004);
    EXPECT_EQ(text(stop->messageLabel()), ui::localizedString("gohome_control_cancel_warning"));
    confirm();
    EXPECT_EQ(flightWord(), 3u) << "stop going home";
}

// A confirmation whose command no longer applies closes unanswered when the button changes
// (a take-off from the sticks, a landing that ended, home reached); a push that leaves the
// button as it was leaves the alert open.
TEST_F(CameraFlightButtonsTest, ConfirmationClosesWhenItsButtonChanges) {
    // A row holds the record that opens the alert, the record that follows, and whether the alert
    // must close. The button state decides, not the mode: mode 6 with motors starting moves the
    // take-off button from 0 to 1 and closes its alert, while going from mode 6 to mode 1 in the
    // air leaves the go-home button at 0 and its alert open.
    struct Case {
        const char* what;
        bool gohomeButton;
        std::uint8_t mode;
        bool motorUp;
        std::uint8_t nextMode;
        bool nextMotorUp;
        bool closes;
    } cases[] = {
        {"take-off asked, the aircraft takes off by the sticks", false, 6, false, 6, true, true},
        {"take-off asked, an automatic take-off starts elsewhere", false, 6, false, 11, false, true},
        {"take-off asked, still on the ground", false, 6, false, 6, false, false},
        {"landing asked, landed", false, 6, true, 6, false, true},
        {"landing asked, an automatic landing starts", false, 6, true, 12, true, true},
        {"cancel of the take-off asked, it ended", false, 11, false, 6, true, true},
        {"cancel of the landing asked, it ended", false, 12, true, 6, false, true},
        {"going home asked, it started by itself", true, 6, true, 15, true, true},
        {"going home asked, another mode in the air", true, 6, true, 1, true, false},
        {"stop going home asked, home reached", true, 15, true, 6, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pushOsd(c.mode, c.motorUp);
        // The two buttons have different types, so one is cast to the common view base for the
        // conditional to have a single type.
        tap(c.gohomeButton ? static_cast<ui::View&>(*vc->gohomeControl()) : *vc->takeoffControl());
        settle();
        auto opened = vc->presentedAlert();
        ASSERT_TRUE(opened);
        // Without this check, an alert that was not visible to begin with would pass as closed
        // below.
        ASSERT_EQ(ZYRAlertView::visibleAlertView(), opened);
        functionsSent();
        pushOsd(c.nextMode, c.nextMotorUp);
        settle();
        // One comparison covers both outcomes: no visible alert where the row says it closes, and
        // one still visible where it says it stays.
        EXPECT_EQ(ZYRAlertView::visibleAlertView() == nullptr, c.closes);
        EXPECT_TRUE(functionsSent().empty()) << "closing sends nothing";
        // An alert that rightly stayed open has to be closed here, or it would still be up when
        // the next row taps its button.
        if (ZYRAlertView::visibleAlertView()) opened->close();
        settle();
    }
}

TEST_F(CameraFlightButtonsTest, AircraftHomePointShowsTheHeightInTheUsersUnit) {
    auto home = vc->homeControl();
    const std::string prefix = ui::localizedString("HomePoint_Aircraft_content_prefix");
    const std::string suffix = ui::localizedString("HomePoint_Aircraft_content_suffix");
    // Asked before any display record has arrived: the alert still opens and shows a height of
    // 0.0.
    vc->homePointExpandedViewTriggerAction(*home, kZYRHomePointActionAircraft);
    ASSERT_TRUE(alert<ZYRImageAlertView>());
    EXPECT_EQ(text(vc->presentedAlert()->messageLabel()), prefix + " 0.0 M" + suffix) << "no display record";
    vc->presentedAlert()->close();

    // A height of 123 tenths must be shown as 12.3 M.
    pushOsd(osdAt(kAircraft, 6, true, 123));
    vc->homePointExpandedViewTriggerAction(*home, kZYRHomePointActionAircraft);
    auto a = alert<ZYRImageAlertView>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tag(), 1012);
    EXPECT_EQ(text(a->titleLabel()), ui::localizedString("HomePoint_Aircraft_title"));
    EXPECT_EQ(text(a->messageLabel()), prefix + " 12.3 M" + suffix);
    device->clear();
    confirm(1);
    auto sets = device->sent(3, 49);
    ASSERT_EQ(sets.size(), 1u);
    // The first byte names the source of the new home point: 0 for the aircraft here, 1 for the
    // remote controller in the next test.
    EXPECT_EQ(sets[0].body.bytes()[0], 0) << "at the aircraft";
    a->close();

    // Unit 0 is feet and 1 is metres. 12.3 m is 40.354 feet, so a change of factor or rounding
    // that gives 40.4 fails on the text below.
    ZYRAppSettings::sharedInstance()->setUnit(0);
    vc->homePointExpandedViewTriggerAction(*home, kZYRHomePointActionAircraft);
    EXPECT_EQ(text(vc->presentedAlert()->messageLabel()), prefix + " 40.3 FT" + suffix);
    vc->presentedAlert()->close();
    // The settings object is shared, so metres are restored for the checks and tests that follow.
    ZYRAppSettings::sharedInstance()->setUnit(1);

    // The alert from before is the reference, not null, because the check is that an unknown
    // action leaves things as they were.
    const auto before = vc->presentedAlert();
    vc->homePointExpandedViewTriggerAction(*home, 1);  // no such action
    EXPECT_EQ(vc->presentedAlert(), before);
}

TEST_F(CameraFlightButtonsTest, RemoteControllerHomePointIsCheckedFirst) {
    auto home = vc->homeControl();
    // The warning is expected as title and text joined by a colon in one string.
    const std::string refused = ui::localizedString("warning") + ":" + ui::localizedString("HomePoint_Mobile_alert");
    vc->homePointExpandedViewTriggerAction(*home, kZYRHomePointActionRemoteController);
    EXPECT_EQ(shownWarnings, std::vector<std::string>{refused}) << "no positions yet";
    EXPECT_EQ(vc->presentedAlert(), nullptr);

    // Places the aircraft, so that with the next push both positions are known and distance is the
    // one reason left to refuse.
    pushOsd(osdAt(kAircraft));
    pushRCGPS(gpsAt(northOfAircraft(5001.0)));
    vc->homePointExpandedViewTriggerAction(*home, kZYRHomePointActionRemoteController);
    EXPECT_EQ(shownWarnings.size(), 2u) << "too far";
    EXPECT_EQ(vc->presentedAlert(), nullptr);

    // The same request passes once a nearer position has been pushed, so a refusal is not
    // remembered. The warning count must stay at 2.
    pushRCGPS(gpsAt(northOfAircraft(4999.0)));
    vc->homePointExpandedViewTriggerAction(*home, kZYRHomePointActionRemoteController);
    auto a = alert<ZYRImageAlertView>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tag(), 1013);
    EXPECT_EQ(text(a->titleLabel()), ui::localizedString("HomePoint_Mobile_title"));
    EXPECT_EQ(text(a->messageLabel()), ui::localizedString("HomePoint_Mobile_content"));
    EXPECT_EQ(shownWarnings.size(), 2u);
    device->clear();
    confirm(0);
    EXPECT_TRUE(device->sent(3, 49).empty()) << "cancel sends nothing";
    confirm(1);
    auto sets = device->sent(3, 49);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].body.bytes()[0], 1) << "the packet's source of the remote controller";

    // The previous alert is left open on purpose. Turning tracking off must keep it as the
    // presented one, while turning it on replaces it with the dynamic home point alert.
    vc->homePointExpandedViewSwitchToTracking(*home, false);
    EXPECT_EQ(vc->presentedAlert(), a) << "switching tracking off asks nothing";
    vc->homePointExpandedViewSwitchToTracking(*home, true);
    auto dynamic = alert<ZYRDynamicHomePointAlertView>();
    ASSERT_TRUE(dynamic);
    EXPECT_EQ(dynamic->tag(), 2001);
}

TEST_F(CameraFlightButtonsTest, GimbalChoicesAskAndFirstUseTipsShowOnce) {
    analytics::RecordingSink events;
    auto gimbal = vc->gimbalControl();
    auto tips = vc->firstTipsViewForGimbal();
    ASSERT_TRUE(gimbal && tips);
    auto keeper = ZYRFirstUsedTipsController::sharedInstance();
    vc->gimbalExpandedViewSelectWorkType(*gimbal, kZYRGimbalWorkTypeFPV);
    EXPECT_EQ(gimbalWord(), 4u * 1 + 2) << "the FPV mode word";
    EXPECT_FALSE(tips->isHidden());
    EXPECT_EQ(tips->tipsLabel()->text(), ui::localizedString("first_tips_gimbal_fpv"));
    EXPECT_TRUE(keeper->hasShowForKey("gimbalFPV"));
    EXPECT_EQ(gimbal->workType(), kZYRGimbalWorkTypeFollow) << "the highlight waits for the gimbal";

    // Moves time on far enough for the tip to go away by itself, so that the second choice of FPV
    // can be seen not to bring it back.
    step(5.0);  // the tip has faded
    ASSERT_TRUE(tips->isHidden());
    vc->gimbalExpandedViewSelectWorkType(*gimbal, kZYRGimbalWorkTypeFPV);
    EXPECT_TRUE(tips->isHidden()) << "once per key";

    // Centring has a tip of its own, so it shows although the FPV tip has been used up.
    vc->gimbalExpandedViewTriggerTurnMiddle(*gimbal);
    EXPECT_EQ(gimbalWord(), 1u);
    EXPECT_EQ(tips->tipsLabel()->text(), ui::localizedString("first_tips_gimbal_reset_gimbal"));
    std::vector<std::string> names;
    for (const auto& e : events.events()) names.push_back(e.name);
    // FPV is listed twice because the event is logged for both choices, although the tip was shown
    // for the first one alone.
    EXPECT_EQ(names, (std::vector<std::string>{"FPV_LeftBarView _GimbalExpandedView_Button_FPV",
                                               "FPV_LeftBarView _GimbalExpandedView_Button_FPV",
                                               "FPV_LeftBarView_GimbalExpandedView_Button_CenterCamera"}));
}

TEST_F(CameraFlightButtonsTest, GimbalPushMovesTheHighlightAndRemoteButtonsAskByIt) {
    auto gimbal = vc->gimbalControl();
    auto fpv = ZYRFPVLogic::sharedInstance();
    // The mode button on the remote controller carries no target. The request is worked out from
    // the mode the gimbal last reported, so a push has to come first.
    pushGimbalMode(kZYRGimbalWorkTypeFree);
    EXPECT_EQ(gimbal->workType(), kZYRGimbalWorkTypeFree);
    post(kZYRCustomFunctionNotificationNameGimbalSwitchMode);
    EXPECT_EQ(gimbalWord(), 4u * 2 + 2) << "free asks for follow";
    // Clears the word 10 left by the follow request, so the 2 expected after the FPV push has to
    // come from a new request.
    fpv->resetGimbalControl();
    pushGimbalMode(kZYRGimbalWorkTypeFPV);
    EXPECT_EQ(gimbal->workType(), kZYRGimbalWorkTypeFPV);
    post(kZYRCustomFunctionNotificationNameGimbalSwitchMode);
    EXPECT_EQ(gimbalWord(), 2u) << "FPV asks for free";
    fpv->resetGimbalControl();
    post(kZYRCustomFunctionNotificationNameGimbalReset);
    EXPECT_EQ(gimbalWord(), 1u);
}

TEST_F(CameraFlightButtonsTest, ExpandersOnlyOnTheProductThatHasThem) {
    auto gimbal = vc->gimbalControl();
    auto home = vc->homeControl();
    EXPECT_EQ(gimbal->cameraControlElement(), kZYRCameraControlElementControlBar);
    EXPECT_EQ(home->cameraControlElement(), kZYRCameraControlElementControlBar);
    ZYRProductManager::sharedInstance()->changeToProduct(kProductHalvern3X);
    fnd::testing::pumpMain();
    // Both are cast to their common base so that the braced list has one element type. An element
    // of 0 takes a control out of the bar, and it must also stop being shown.
    for (const auto& v : {std::static_pointer_cast<ZYRExpandedView>(gimbal), std::static_pointer_cast<ZYRExpandedView>(home)}) {
        EXPECT_EQ(v->cameraControlElement(), 0u);
        EXPECT_FALSE(v->isShow());
    }
    // The dial's menu closing brings the bar back, without these two.
    auto dial = vc->cameraSettingView();
    // This call normally shows the bar again, so it is the place where removed expanders could
    // reappear.
    vc->setMenuHiddenInZYRCameraSettingView(*dial, true);
    EXPECT_TRUE(gimbal->isHidden());
    EXPECT_TRUE(home->isHidden());
    ZYRProductManager::sharedInstance()->changeToProduct(kProductOrivane1);
    fnd::testing::pumpMain();
    EXPECT_EQ(gimbal->cameraControlElement(), kZYRCameraControlElementControlBar);
    // A different element set in the meantime must survive a second product update. Assigning the
    // element anew in updateProduct would bring these controls back into a bar they had been moved
    // out of.
    gimbal->setCameraControlElement(kZYRCameraControlElementAdvanced);
    vc->updateProduct();
    EXPECT_EQ(gimbal->cameraControlElement(), kZYRCameraControlElementAdvanced) << "given once";
}

TEST_F(CameraFlightButtonsTest, LeftBarFadesWithTheDialsMenu) {
    auto dial = vc->cameraSettingView();
    std::vector<std::shared_ptr<ui::View>> bar = {vc->takeoffControl(), vc->gohomeControl(), vc->gimbalControl(),
                                                  vc->homeControl()};
    // The fade is found on the layer under this key. It is read without settling first, while the
    // animation is still attached.
    auto fadeOf = [](const ui::View& v) { return v.layer()->animationForKey("ZYRHidden"); };
    vc->setMenuHiddenInZYRCameraSettingView(*dial, false);  // the menu opens
    // The hidden flag changes at once and the fade runs after it, so both can be checked right
    // after the call. Going out takes 0.15 s and coming back 0.3 s.
    for (const auto& v : bar) {
        EXPECT_TRUE(v->isHidden());
        auto fade = fadeOf(*v);
        ASSERT_TRUE(fade);
        EXPECT_FLOAT_EQ(static_cast<float>(fade->duration), 0.15f);
    }
    vc->setMenuHiddenInZYRCameraSettingView(*dial, true);
    for (const auto& v : bar) {
        EXPECT_FALSE(v->isHidden());
        // The longer duration shows that a new fade has replaced the one from hiding under the
        // same key.
        EXPECT_FLOAT_EQ(static_cast<float>(fadeOf(*v)->duration), 0.3f);
    }
    // The closing menu would bring the bar back, but a hidden dial takes precedence.
    dial->setHidden(true);
    vc->setMenuHiddenInZYRCameraSettingView(*dial, true);
    for (const auto& v : bar) EXPECT_TRUE(v->isHidden()) << "a hidden dial hides the bar too";
    dial->setHidden(false);
    // The go-home button's own show flag is cleared while the bar is hidden. Bringing the bar back
    // must respect that flag button by button, so take-off returns and go-home does not.
    vc->gohomeControl()->setIsShow(false);  // the flight screen's rule
    vc->setMenuHiddenInZYRCameraSettingView(*dial, true);
    EXPECT_FALSE(vc->takeoffControl()->isHidden());
    EXPECT_TRUE(vc->gohomeControl()->isHidden()) << "kept hidden by its owner";
}

}  // namespace
