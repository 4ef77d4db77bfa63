// The ground station's flight commands against the emulated aircraft in
// process, on the manual clock: the buttons' states from the display push,
// each alert's texts and tag and what its confirmation makes the aircraft do,
// the go-home alert sending what it offered, the home point at the aircraft
// and at the remote controller, the dynamic home point, the locate panel.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "ZYRWidget/ZYRImageAlertView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "preferences/ZYRAppSettings.h"
#include "flightkit/ZYRDynamicHomePointAlertView.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRTakeoffAlertView.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "map/ZYRAircraftAnnotation.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRHomeAnnotation.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRGSFlightCommands.h"
#include "map/tests/NoTileProvider.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "remote/ZYRRCLogic.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorFlightControl.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

using Flight = emulator::EmulatorFlight;
using Commands = ZYRGSFlightCommands;

// Tests also place the aircraft here, so only the height differs from the default, and measure the
// far pilot and the separate aircraft position from it.
constexpr geo::Coordinate kGSCmdHome{22.5431, 113.9468};  // the emulator's default place

// Runs the real command object against an emulated aircraft. Requests go out through the shared
// pack manager, and the aircraft's pushes come back the same way to drive the buttons. Those
// shared instances outlive a test, so whatever SetUp attaches to them TearDown has to detach.
class GSFlightCommandsTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ZYRFPVModelManager::resetAllFlag();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        control = emulator::EmulatorFlightControl::install(*device, table);
        radio = emulator::EmulatorControlRecord::install(*device, table);
        emulatortest::linkToSharedPackManager(*device);
        // The results of these four calls are dropped. They are made so that each shared instance
        // exists before start() lets the first push through.
        ZYRDataManager::sharedInstance();
        ZYRMCLogic::sharedInstance();
        ZYRRCLogic::sharedInstance();
        ZYRFPVLogic::sharedInstance();

        host = std::make_shared<ZYRViewController>();
        show(host);
        takeOff = ui::View::make<ZYRStateButton>(ui::Rect{10, 100, 44, 44});
        goHome = ui::View::make<ZYRStateButton>(ui::Rect{10, 150, 44, 44});
        homePanel = ZYRView::create<ZYRHomePointExpandedView>();
        ASSERT_TRUE(homePanel) << ZYRView::lastLayoutError();
        homePanel->setControllerType(1);
        map = std::make_shared<ZYRMapView>(ui::Rect{0, 0, 400, 300}, std::make_shared<maptest::NoTiles>());
        // Listing the views as ui::View pointers lets four different types share one loop. The map
        // goes in first because its 400 by 300 area covers the places of both buttons.
        for (const auto& v : std::vector<std::shared_ptr<ui::View>>{map, takeOff, goHome, homePanel})
            host->view()->addSubview(v);
        commands = Commands::create();
        commands->setTakeOffButton(takeOff);
        commands->setGoHomeButton(goHome);
        commands->setMapView(map);
        commands->setHomePointExpandView(homePanel);
        // The buttons follow the flight state's motors and mode by themselves.
        warnings = fnd::NotificationCenter::defaultCenter().addObserver(
            kShowWarningNotification, [this](const fnd::Notification& n) {
                // The pointer form of any_cast gives null for an object of another type instead of
                // throwing, so a notification that carries something other than a string is
                // skipped.
                if (const auto* text = std::any_cast<std::string>(&n.object)) shownWarnings.push_back(*text);
            });
        notices = fnd::NotificationCenter::defaultCenter().addObserver(
            kShowTipsNotification, [this](const fnd::Notification& n) {
                if (const auto* text = std::any_cast<std::string>(&n.object)) shownNotices.push_back(*text);
            });
    }
    // The order matters. Alerts are closed while the commands that opened them still exist, and
    // the observers, which capture the fixture, go next. Only then is the aircraft silenced and
    // cut off from the shared pack manager, so that the next test's traffic can't reach this
    // test's device.
    void TearDown() override {
        while (auto a = ZYRAlertView::visibleAlertView()) a->close();
        settle();
        warnings.reset();
        notices.reset();
        commands.reset();
        device->stopPushing();
        table->stopSubscriptions();
        table->setPushSink(nullptr);
        ZYRPackManager::sharedInstance()->setPackWriter(nullptr);
        device->setOutput(nullptr);
        // The settings are shared between tests and the height test switches to unit 0, which
        // shows feet. Without this line the metre texts expected elsewhere would depend on the
        // order of the tests.
        ZYRAppSettings::sharedInstance()->setUnit(1);
        ScreenTest::TearDown();
    }
    // Pushing starts here and not in SetUp, so a test can first look at the state before any
    // display record has come in. The 0.3 s let the first pushes arrive.
    void start() {
        device->startPushing();
        fly(0.3);
    }
    // Lets the aircraft and the application run.
    void fly(double seconds) {
        // Time moves in steps of 0.05 s, so fly(0.3) makes six of them. The 1e-9 keeps a sum that
        // rounding left just under 0.3 from adding a seventh.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) step(0.05);
    }
    // The model's state pushed at once, not moved on.
    void report(int mode, bool motors) {
        // Writes straight into the aircraft's model, so modes and motor states can be set that a
        // real flight would reach only slowly or not in this combination. With pushing on, a later
        // fly() lets the simulated flight carry on from there.
        device->updateModel([&](emulator::AircraftModel& m) {
            m.flightMode = mode;
            m.motorsOn = motors;
        });
        device->pushAll();
        // A step of zero length hands the push to the application without giving the aircraft time
        // to change the mode just set.
        step(0);
    }
    // Read from the aircraft itself, not from what the application believes. A check on mode()
    // therefore proves that the command arrived, while a check on a button's currentState() proves
    // that the push came back.
    int mode() const { return device->model().flightMode; }
    // The function numbers the aircraft received since the last call.
    std::vector<int> functionsSent() {
        std::vector<int> out;
        for (const auto& r : device->requests())
            if (r.ext.cmdSet == 3 && r.ext.cmdID == 42 && !r.body.empty()) out.push_back(r.body[0]);
        // This empties the whole record, not only the function requests picked out above. A test
        // that also wants the home point requests has to read them before it calls this.
        device->clearRequests();
        return out;
    }
    std::size_t homePointRequests() const { return device->requestCount(3, 49); }
    // The control channel's go-home (2) or stop (3) words the ground radio acted on.
    std::size_t wordsActedOn(std::uint8_t word) const {
        // Counts over everything the radio has recorded, and nothing here clears that list, so the
        // number covers the test from its start. Go-home travels as such a word and never shows up
        // in functionsSent().
        std::size_t n = 0;
        for (auto w : radio->flightCommands()) n += w == word;
        return n;
    }
    // This is the alert the commands hold, which need not be the one on screen. answer() insists
    // that the two are the same before it touches anything.
    std::shared_ptr<ZYRAlertView> alert() const { return commands->presentedAlert(); }
    static std::size_t count(const analytics::RecordingSink& events, const std::string& name) {
        std::size_t n = 0;
        for (const auto& e : events.events()) n += e.name == name;
        return n;
    }
    static std::string text(const std::shared_ptr<ZYRLabel>& label) { return label ? label->text() : "<none>"; }
    // Answers the alert through its own controls: the slide or its cancel, or a button.
    void answer(unsigned index) {
        // The local pointer keeps the alert alive while its own action closes it. A failed ASSERT
        // in this helper leaves only the helper, and the test body runs on.
        auto a = alert();
        ASSERT_TRUE(a);
        ASSERT_EQ(ZYRAlertView::visibleAlertView(), a) << "answered once";
        // The sliding alert has no plain confirm button: index 1 triggers the slide and any other
        // index its cancel. The other alerts take the index as a place in buttons(), with 0 for
        // cancel and 1 for confirm.
        if (auto slide = std::dynamic_pointer_cast<ZYRTakeoffAlertView>(a)) {
            if (index == 1) {
                slide->slideButtonAction(*slide->slideButton());
            } else {
                slide->cancelButtonDown();
            }
        } else {
            ASSERT_GT(a->buttons().size(), index);
            a->buttonsAction(*a->buttons()[index]);
        }
        settle();
    }
    // Calls the command's action directly instead of touching the button, so the button's place
    // and enabled state play no part. Anything other than the take-off button counts as go-home.
    void press(std::shared_ptr<ZYRStateButton>& button) {
        if (button == takeOff) commands->takeoffButtonAction();
        else commands->gohomeButtonAction();
        settle();
    }
    // Up and hovering at `metres`.
    void hoverAt(double metres) {
        // Starts the climb on the aircraft itself, so the application sends no request and records
        // no button event for it. The flying time is the climb at kClimbSpeed plus half a second
        // for the mode to settle and be pushed.
        device->flight().takeoff(metres);
        fly(metres / Flight::kClimbSpeed + 0.5);
        ASSERT_EQ(mode(), Flight::kModeGPS);
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorFlightControl> control;
    std::shared_ptr<emulator::EmulatorControlRecord> radio;
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRStateButton> takeOff, goHome;
    std::shared_ptr<ZYRHomePointExpandedView> homePanel;
    std::shared_ptr<ZYRMapView> map;
    std::shared_ptr<Commands> commands;
    // Both observers capture the fixture by pointer, so these handles must be dropped before it
    // goes; TearDown does so.
    fnd::Observation warnings, notices;
    // Tests compare these lists whole, so one message too many fails just as a missing one does.
    std::vector<std::string> shownWarnings, shownNotices;
    // The text of a notice the tips centre showed with `key` as its title.
    static std::string notice(const char* key) { return ui::localizedString(key); }
};

// Modes 11 and 12 decide the take-off button whatever the motors do, giving states 2 and 3. In the
// other modes listed, running motors give 1 and stopped ones 0. Mode 15 alone turns the go-home
// button to 1, and the take-off button then still follows the motors.
TEST_F(GSFlightCommandsTest, ButtonStatesFollowThePushLandingOverTakeoffOverMotors) {
    start();
    // The position in the list is the state number. States 2 and 3 share the cancel icon, so only
    // the number tells cancelling a take-off from cancelling a landing.
    EXPECT_EQ(takeOff->stateIconName(), (std::vector<std::string>{"fpv_leftbar_takeoff_icon", "fpv_leftbar_landing_icon",
                                                                  "fpv_leftbar_cancel_icon", "fpv_leftbar_cancel_icon"}));
    EXPECT_EQ(goHome->stateIconName(), (std::vector<std::string>{"fpv_leftbar_gohome_icon", "fpv_leftbar_cancel_icon"}));
    struct Case {
        int mode;
        bool motors;
        unsigned takeoff, gohome;
    } cases[] = {
        {6, false, 0, 0}, {6, true, 1, 0},  {11, false, 2, 0}, {11, true, 2, 0}, {12, true, 3, 0},
        {12, false, 3, 0}, {15, true, 1, 1}, {1, false, 0, 0},  {13, true, 1, 0},
    };
    // The cases run one after another on the same buttons, so each also checks the way out of the
    // state before it. For example {15, true} has to bring the take-off button back from 3 to 1.
    for (const auto& c : cases) {
        report(c.mode, c.motors);
        EXPECT_EQ(takeOff->currentState(), c.takeoff) << c.mode << " " << c.motors;
        EXPECT_EQ(goHome->currentState(), c.gohome) << c.mode << " " << c.motors;
    }
}

// One continuous flight in which each stage starts from the state the last one left: take off,
// land, cancel the landing, land fully, take off again, cancel the climb. The same button is used
// throughout, and its state at the press decides which alert opens. The functions sent are 1 for
// take-off, 2 for landing, 14 to cancel a landing and 13 to cancel a take-off.
TEST_F(GSFlightCommandsTest, TakeoffLandingAndTheirCancelsReachTheAircraft) {
    analytics::RecordingSink events;
    start();
    press(takeOff);
    auto takeoff = std::dynamic_pointer_cast<ZYRTakeoffAlertView>(alert());
    ASSERT_TRUE(takeoff);
    EXPECT_EQ(takeoff->tag(), Commands::kTakeoffAlertTag);
    EXPECT_EQ(text(takeoff->titleLabel()), ui::localizedString("takeoff_control_takeoff_title"));
    EXPECT_EQ(text(takeoff->messageLabel()), "") << "cleared";
    EXPECT_EQ(takeoff->warningIconName(), "fpv_alert_icon_takeoff");
    answer(1);
    // Comparing the whole list proves that exactly one request went out. The call also empties the
    // record, so the next stage starts from nothing.
    EXPECT_EQ(functionsSent(), std::vector<int>{1});
    fly(0.3);
    EXPECT_EQ(mode(), Flight::kModeAutoTakeoff);
    EXPECT_EQ(takeOff->currentState(), 2u) << "the cancel icon while climbing";
    fly(1.5);
    EXPECT_EQ(mode(), Flight::kModeGPS);
    EXPECT_EQ(takeOff->currentState(), 1u) << "the landing icon once it hovers";

    press(takeOff);
    auto landing = std::dynamic_pointer_cast<ZYRTakeoffAlertView>(alert());
    ASSERT_TRUE(landing);
    EXPECT_EQ(landing->tag(), Commands::kLandingAlertTag);
    EXPECT_EQ(text(landing->titleLabel()), ui::localizedString("takeoff_control_Landing_title"));
    EXPECT_EQ(text(landing->messageLabel()), ui::localizedString("takeoff_control_Landing_warning"));
    EXPECT_EQ(text(landing->slideTips()), ui::localizedString("takeoff_control_landing_slide_tips"));
    answer(1);
    EXPECT_EQ(functionsSent(), std::vector<int>{2});
    // Kept short so that the aircraft is still on its way down. Once it had landed there would be
    // no descent left to cancel.
    fly(0.2);
    EXPECT_EQ(mode(), Flight::kModeLanding);
    EXPECT_EQ(takeOff->currentState(), 3u);

    press(takeOff);
    EXPECT_EQ(alert()->tag(), Commands::kCancelLandingAlertTag);
    EXPECT_EQ(text(alert()->titleLabel()), "");
    EXPECT_EQ(text(alert()->messageLabel()), ui::localizedString("takeoff_control_cancel_landing_warning"));
    answer(1);
    EXPECT_EQ(functionsSent(), std::vector<int>{14});
    fly(0.3);
    EXPECT_EQ(mode(), Flight::kModeGPS) << "hovering where the descent stopped";
    EXPECT_EQ(takeOff->currentState(), 1u);

    press(takeOff);  // down for good
    answer(1);
    fly(3);
    EXPECT_FALSE(device->model().motorsOn);
    EXPECT_EQ(takeOff->currentState(), 0u);

    press(takeOff);
    answer(1);
    fly(0.3);
    ASSERT_EQ(takeOff->currentState(), 2u);
    // Called only to empty the record. Since the last check the full landing sent 2 and the new
    // take-off sent 1, and both would otherwise turn up beside the 13 expected below.
    functionsSent();
    // Answered while the climb lasts: the confirmation closes once the button leaves its state.
    commands->takeoffButtonAction();
    // A zero step stands in for the settle() in press(), so the alert comes up without using any
    // of the time left in the climb.
    step(0);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), Commands::kCancelTakeoffAlertTag);
    EXPECT_EQ(text(alert()->titleLabel()), "");
    EXPECT_EQ(text(alert()->messageLabel()), ui::localizedString("takeoff_control_cancel_takeoff_warning"));
    answer(1);
    EXPECT_EQ(functionsSent(), std::vector<int>{13});
    fly(0.3);
    EXPECT_EQ(mode(), Flight::kModeGPS) << "hovering where the climb stopped";
    EXPECT_EQ(takeOff->currentState(), 1u);

    // Six presses, counting the one made without press(). The event has the same name whatever the
    // button's state was, so landings and cancels count as well.
    EXPECT_EQ(count(events, "GroundStation_LeftBarView_Button_TakeOff"), 6u);
}

// Only the look changes in this mode: the icon and the red title. The tag stays that of an
// ordinary take-off, so the answer is told apart in the same way. The alert is left open for
// TearDown to close.
TEST_F(GSFlightCommandsTest, TakeoffInAnAttitudeModeShowsTheWarningForm) {
    start();
    report(1, false);  // "Atti"
    press(takeOff);
    auto atti = std::dynamic_pointer_cast<ZYRTakeoffAlertView>(alert());
    ASSERT_TRUE(atti);
    EXPECT_EQ(atti->tag(), Commands::kTakeoffAlertTag);
    EXPECT_EQ(atti->warningIconName(), "fpv_alert_icon_takeoff_warning");
    EXPECT_EQ(atti->titleLabel()->textColor(), ui::Color::red());
    EXPECT_EQ(text(atti->messageLabel()), "");
}

// The two directions use different routes. Going home is sent as a word on the control channel, so
// no function request may appear, while cancelling it is function 12.
TEST_F(GSFlightCommandsTest, GoingHomeAndItsCancel) {
    analytics::RecordingSink events;
    start();
    hoverAt(5);
    press(goHome);
    auto ask = std::dynamic_pointer_cast<ZYRTakeoffAlertView>(alert());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->tag(), Commands::kGohomeAlertTag);
    EXPECT_EQ(text(ask->titleLabel()), ui::localizedString("gohome_control_title"));
    EXPECT_EQ(text(ask->messageLabel()), ui::localizedString("gohome_control_warning"));
    EXPECT_EQ(text(ask->slideTips()), ui::localizedString("gohome_control_slide_tips"));
    functionsSent();
    answer(1);
    fly(0.5);
    EXPECT_EQ(mode(), Flight::kModeGoHome) << "through the control channel";
    EXPECT_EQ(goHome->currentState(), 1u);
    EXPECT_TRUE(functionsSent().empty());

    press(goHome);
    // The offer and its cancel carry the same tag, so the alert's type is what shows which of them
    // opened: a slide for going home, an image alert for stopping.
    auto stop = std::dynamic_pointer_cast<ZYRImageAlertView>(alert());
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->tag(), Commands::kGohomeAlertTag);
    EXPECT_EQ(text(stop->titleLabel()), "");
    EXPECT_EQ(text(stop->messageLabel()), ui::localizedString("gohome_control_cancel_warning"));
    answer(1);
    EXPECT_EQ(functionsSent(), std::vector<int>{12});
    fly(0.3);
    EXPECT_EQ(mode(), Flight::kModeGPS);
    EXPECT_EQ(goHome->currentState(), 0u);
    EXPECT_EQ(count(events, "GroundStation_LeftBarView_Button_ReturnHome"), 2u);
}

// A confirmation whose command no longer applies closes unanswered: the aircraft went home (or
// stopped) by itself, or took off from the sticks while "Slide to take off" was open.
TEST_F(GSFlightCommandsTest, AConfirmationClosesOnceItsButtonShowsAnotherState) {
    start();
    hoverAt(5);
    press(goHome);
    auto offered = alert();
    ASSERT_TRUE(offered);
    functionsSent();
    // Ordered on the aircraft directly, so any go-home word or function found afterwards could
    // only have come from the alert.
    device->flight().goHome();  // home by itself
    fly(0.3);
    ASSERT_EQ(goHome->currentState(), 1u);
    settle();
    // Compared with the alert that was offered and not with null, since the rule is only that this
    // alert must be gone.
    EXPECT_NE(ZYRAlertView::visibleAlertView(), offered) << "the go-home slide closed";
    EXPECT_EQ(wordsActedOn(2), 0u) << "nothing sent by the alert";

    press(goHome);  // offers the cancel
    auto cancel = alert();
    ASSERT_TRUE(cancel);
    device->flight().stopGoHome();
    fly(0.5);
    ASSERT_EQ(goHome->currentState(), 0u);
    settle();
    EXPECT_NE(ZYRAlertView::visibleAlertView(), cancel) << "the cancel confirmation closed";
    EXPECT_TRUE(functionsSent().empty());

    // The take-off slide, then a take-off from elsewhere: the button turns to land.
    report(6, false);
    ASSERT_EQ(takeOff->currentState(), 0u);
    press(takeOff);
    auto slide = alert();
    ASSERT_TRUE(slide);
    // The mode stays 6 and only the motors change, which is enough to move the button from state 0
    // to 1 and make the open slide out of date.
    report(6, true);
    settle();
    EXPECT_EQ(takeOff->currentState(), 1u);
    EXPECT_NE(ZYRAlertView::visibleAlertView(), slide);

    // An alert open in the button's state stays while the state holds.
    press(takeOff);
    auto landing = alert();
    ASSERT_TRUE(landing);
    // The same state is pushed a second time. A push alone must not close the alert, only a change
    // of the button's state may; otherwise regular pushing would shut every confirmation at once.
    report(6, true);
    settle();
    EXPECT_EQ(ZYRAlertView::visibleAlertView(), landing);
}

TEST_F(GSFlightCommandsTest, CancellingAnyAlertSendsNothing) {
    start();
    auto nothingSent = [&](const char* what) {
        fly(0.5);
        EXPECT_TRUE(functionsSent().empty()) << what;
        EXPECT_EQ(homePointRequests(), 0u) << what;
        EXPECT_EQ(wordsActedOn(2) + wordsActedOn(3), 0u) << what;
    };
    struct Case {
        int mode;
        bool motors;
        int tag;
    } cases[] = {{6, false, Commands::kTakeoffAlertTag},
                 {6, true, Commands::kLandingAlertTag},
                 {11, true, Commands::kCancelTakeoffAlertTag},
                 {12, true, Commands::kCancelLandingAlertTag}};
    device->stopPushing();  // the states stay as reported
    for (const auto& c : cases) {
        report(c.mode, c.motors);
        press(takeOff);
        // Checked before cancelling, so a case can't pass by dismissing some other alert than the
        // one its state should open.
        ASSERT_EQ(alert()->tag(), c.tag);
        answer(0);
        nothingSent("take-off button");
    }
    // Mode 6 leaves the go-home button at 0 and mode 15 puts it at 1, so the loop cancels both the
    // offer to go home and the offer to stop.
    for (int m : {6, 15}) {
        report(m, true);
        press(goHome);
        answer(0);
        nothingSent("go-home button");
    }
    commands->homePointExpandedViewTriggerAction(*homePanel, kZYRHomePointActionAircraft);
    answer(0);
    commands->homePointExpandedViewSwitchToTracking(*homePanel, true);
    answer(0);
    nothingSent("home point");
}

TEST_F(GSFlightCommandsTest, HomePointAtTheAircraftShowsItsHeightInTheUsersUnit) {
    analytics::RecordingSink events;
    const std::string prefix = ui::localizedString("HomePoint_Aircraft_content_prefix");
    const std::string suffix = ui::localizedString("HomePoint_Aircraft_content_suffix");
    // Deliberately before start(): with no display record the height reads 0.0, and the alert
    // still opens.
    commands->homePointExpandedViewTriggerAction(*homePanel, kZYRHomePointActionAircraft);
    EXPECT_EQ(text(alert()->messageLabel()), prefix + " 0.0 M" + suffix) << "no display record yet";
    alert()->close();

    start();
    // Puts the aircraft at a known height without a climb, so the text can be compared exactly.
    device->flight().placeAircraft(kGSCmdHome.latitude, kGSCmdHome.longitude, 12.3, std::nullopt);
    fly(0.3);
    commands->homePointExpandedViewTriggerAction(*homePanel, kZYRHomePointActionAircraft);
    auto a = std::dynamic_pointer_cast<ZYRImageAlertView>(alert());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tag(), Commands::kHomePointAircraftAlertTag);
    EXPECT_EQ(text(a->titleLabel()), ui::localizedString("HomePoint_Aircraft_title"));
    EXPECT_EQ(text(a->messageLabel()), prefix + " 12.3 M" + suffix);
    answer(1);
    fly(0.5);
    const auto sets = device->requests();
    std::vector<int> sources;
    for (const auto& r : sets)
        if (r.ext.cmdSet == 3 && r.ext.cmdID == 49 && !r.body.empty()) sources.push_back(r.body[0]);
    // The first byte of the request body names the source of the home point, and 0 is the
    // aircraft. Comparing the whole list also rules out a second request.
    EXPECT_EQ(sources, std::vector<int>{0}) << "one request, at the aircraft";
    EXPECT_EQ(shownNotices, std::vector<std::string>{notice("home_point_set_aircraft_successful")});

    ZYRAppSettings::sharedInstance()->setUnit(0);
    commands->homePointExpandedViewTriggerAction(*homePanel, kZYRHomePointActionAircraft);
    // Pins the conversion as well as the unit: 12.3 × 3.28 = 40.344 gives 40.3, while a factor of
    // 3.2808 gives 40.354, which would round to 40.4.
    EXPECT_EQ(text(alert()->messageLabel()), prefix + " 40.3 FT" + suffix);
    alert()->close();

    // An unknown action must leave the presented alert as it was, whether there is one or not, so
    // the pointer is compared with itself from before the call.
    const auto before = alert();
    commands->homePointExpandedViewTriggerAction(*homePanel, 1);  // no such action
    EXPECT_EQ(alert(), before);
    // Three aircraft actions were triggered; the unknown one adds no event.
    EXPECT_EQ(count(events, "GroundStation_LeftBarView_HomePointExpandedView_Button_Aircraft"), 3u);
}

TEST_F(GSFlightCommandsTest, HomePointAtTheRemoteControllerNeedsItsFix) {
    analytics::RecordingSink events;
    const std::string refused = ui::localizedString("warning") + ":" + ui::localizedString("HomePoint_Mobile_alert");
    device->flight().pilot(std::nullopt, std::nullopt);  // no remote-controller position
    start();
    commands->homePointExpandedViewTriggerAction(*homePanel, kZYRHomePointActionRemoteController);
    // The refusal is a single warning made of title and text joined by a colon, and no alert opens
    // beside it.
    EXPECT_EQ(shownWarnings, std::vector<std::string>{refused});
    EXPECT_EQ(alert(), nullptr);
    fly(0.5);
    EXPECT_EQ(homePointRequests(), 0u);

    // A pilot far from the aircraft is no reason to refuse here.
    device->flight().pilot(kGSCmdHome.latitude + 0.1, kGSCmdHome.longitude);
    // The remote controller's position needs longer to come through than the aircraft's state,
    // hence more than the usual wait.
    fly(1.5);
    // Makes sure the position has arrived. Without it the next action would be refused again, and
    // the failure would point at the alert instead of the missing fix.
    ASSERT_NE(ZYRRCLogic::sharedInstance()->gpsInfo(), nullptr);
    commands->homePointExpandedViewTriggerAction(*homePanel, kZYRHomePointActionRemoteController);
    auto a = std::dynamic_pointer_cast<ZYRImageAlertView>(alert());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tag(), Commands::kHomePointRCAlertTag);
    EXPECT_EQ(text(a->titleLabel()), ui::localizedString("HomePoint_Mobile_title"));
    EXPECT_EQ(text(a->messageLabel()), ui::localizedString("HomePoint_Mobile_content"));
    EXPECT_EQ(shownWarnings.size(), 1u);
    answer(1);
    fly(0.5);
    EXPECT_EQ(homePointRequests(), 1u);
    EXPECT_EQ(shownNotices, std::vector<std::string>{notice("home_point_set_rc_successful")});
    // The refused attempt counts too, because the event records the press and not its success.
    EXPECT_EQ(count(events, "GroundStation_LeftBarView_HomePointExpandedView_Button_RCControl"), 2u);
}

TEST_F(GSFlightCommandsTest, TheDynamicHomePointAsksAndSendsNothing) {
    start();
    // Only a switch to tracking opens the question, so the false value has to pass without any
    // alert.
    commands->homePointExpandedViewSwitchToTracking(*homePanel, false);
    EXPECT_EQ(alert(), nullptr) << "switching tracking off asks nothing";
    // The panel's third button always asks to switch it on.
    commands->homePointExpandedViewSwitchToTracking(*homePanel, !homePanel->isTracking());
    auto dynamic = std::dynamic_pointer_cast<ZYRDynamicHomePointAlertView>(alert());
    ASSERT_TRUE(dynamic);
    EXPECT_EQ(dynamic->tag(), Commands::kDynamicHomePointAlertTag);
    answer(1);
    fly(0.5);
    // Read before functionsSent() on the next line, which empties the record this count is taken
    // from.
    EXPECT_EQ(homePointRequests(), 0u);
    EXPECT_TRUE(functionsSent().empty());
    // The confirmation leaves its trace in the log alone, so the log text is the one place where
    // the answer can be seen to have been handled.
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("setupHomepoint 3"), std::string::npos);
}

TEST_F(GSFlightCommandsTest, LocateMovesTheMapAndClosesTheHomePointPanel) {
    analytics::RecordingSink events;
    // Lies about 0.017 degrees of latitude from the home point, far more than the 1e-6 allowed
    // below, so the map's centre shows clearly which of the two was chosen. The test never calls
    // start(), so no push can move either position.
    const geo::Coordinate aircraft{22.56, 113.95};
    map->updateHomeLocation(kGSCmdHome);
    map->updateAircraftLocation(aircraft, 0);
    settle();
    ASSERT_TRUE(map->aircraftAnnotation() && map->homeAnnotation());
    auto locate = ZYRView::create<ZYRGSLocateExpandedView>();
    ASSERT_TRUE(locate);
    // Aircraft and home point alternate, so each case after the first has to move the map away
    // from where the last one left it. Action 7 is not a known one and is handled as the home
    // point, including its event.
    struct Case {
        unsigned action;
        bool toAircraft;
        const char* event;
    } cases[] = {
        {kZYRGSLocateActionAircraft, true, "GroundStation_LeftBarView_GSLocateExpandedView_Button_GSLocateAircraft"},
        {kZYRGSLocateActionHomePoint, false, "GroundStation_LeftBarView_GSLocateExpandedView_Button_GSLocateHomePoint"},
        {kZYRGSLocateActionAircraft, true, "GroundStation_LeftBarView_GSLocateExpandedView_Button_GSLocateAircraft"},
        {7, false, "GroundStation_LeftBarView_GSLocateExpandedView_Button_GSLocateHomePoint"},
    };
    for (const auto& c : cases) {
        // Opened again on each pass because the action closes it; without this the later checks
        // would pass on a panel that was already shut.
        homePanel->setIsExpanded(true, false);
        commands->gsLocateExpandedViewTriggerAction(*locate, c.action);
        settle();
        // Taken from the annotations and not from the coordinates passed in, so the check compares
        // the centre with where the map itself shows the marks.
        const geo::Coordinate want =
            c.toAircraft ? map->aircraftAnnotation()->coordinate() : map->homeAnnotation()->coordinate();
        EXPECT_NEAR(map->mapView()->centerCoordinate().latitude, want.latitude, 1e-6) << c.action;
        EXPECT_NEAR(map->mapView()->centerCoordinate().longitude, want.longitude, 1e-6) << c.action;
        EXPECT_FALSE(homePanel->isExpanded()) << c.action;
        ASSERT_FALSE(events.events().empty());
        EXPECT_EQ(events.events().back().name, c.event);
    }
}

// A host that is the alerts' delegate forwards its answers; the commands still tell the alerts apart.
TEST_F(GSFlightCommandsTest, AnswersForwardedByTheHost) {
    // Counts each answer and passes it on. The weak pointer means that the host doesn't keep the
    // commands alive, and an answer that comes after they are gone is only counted.
    struct Host : ZYRAlertViewDelegate {
        void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& a, unsigned index) override {
            ++answers;
            if (auto c = commands.lock()) c->ZYR_alertViewClickedButtonAtIndex(a, index);
        }
        std::weak_ptr<Commands> commands;
        int answers = 0;
    };
    auto forwarding = std::make_shared<Host>();
    forwarding->commands = commands;
    commands->setAlertDelegate(forwarding);
    start();
    press(takeOff);
    answer(1);
    EXPECT_EQ(forwarding->answers, 1);
    // A single 1 shows that the answer was acted on once, through the host, and not a second time
    // by the commands directly.
    EXPECT_EQ(functionsSent(), std::vector<int>{1});

    // A go-home answer from an alert the commands did not open sends nothing.
    auto stranger = ZYRImageAlertView::initWithTitle("", "", forwarding, {"cancel", "ok"});
    // The tag matches a real go-home alert and index 1 is the confirming button, so the only
    // difference is that the commands never presented it. The tag by itself must not be enough to
    // send the aircraft home.
    stranger->setTag(Commands::kGohomeAlertTag);
    commands->ZYR_alertViewClickedButtonAtIndex(*stranger, 1);
    fly(0.5);
    EXPECT_EQ(wordsActedOn(2) + wordsActedOn(3), 0u);
    EXPECT_TRUE(functionsSent().empty());
}

}  // namespace
