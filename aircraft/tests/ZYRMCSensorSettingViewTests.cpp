// The sensors page: the IMU rules on their own (state codes, progress,
// cooling window, the local verdicts), then the page against the emulated
// flight controller on the manual clock: the live values and lengths, the
// subscriptions ended on a loss and renewed on the return, the calibration
// state machine and its alerts, the cooling wait, the remote and local IMU
// checks, and the mended poll stop and basic-calibration refusal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "aircraft/flightcontroller/ZYRIMUCalibration.h"
#include "aircraft/flightcontroller/ZYRMCSensorSettingView.h"
#include "aircraft/tests/MCPagesFixture.h"
#include "tools/emulator/protocol/EmulatorIMU.h"
#include "ui/ClassRegistry.h"

namespace {

using mcpages::MCPagesTest;
namespace imu = ZYRIMUCalibration;

// ---------------------------------------------------------------- the rules

TEST(IMUCalibrationRules, FlightControllerStatesMapToCodesOverEveryBoundary) {
    // The pairs sit on both sides of each edge: -30 and -41 bound code 9, -43 and -48 bound code
    // 10, and -42 between them falls to 11. Negative states outside the named ones give 11, while
    // unnamed states from zero up, such as 3 or 79, give 0.
    const std::pair<int, int> cases[] = {
        {2, 1},    {1, 2},    {81, 3},   {80, 4},   {-10, 5},  {-11, 6},  {-12, 7},   {-13, 8},
        {-30, 9},  {-41, 9},  {-29, 11}, {-42, 11}, {-43, 10}, {-48, 10}, {-49, 11},  {-14, 11},
        {-9, 11},  {-1, 11},  {-128, 11}, {0, 0},   {3, 0},    {79, 0},   {127, 0},
    };
    // The state is a signed byte, so the table also takes both ends of that type, -128 and 127.
    for (auto [state, code] : cases) EXPECT_EQ(imu::codeOfState(static_cast<std::int8_t>(state)), code) << state;
}

TEST(IMUCalibrationRules, ProgressByStateWithAndWithoutAWait) {
    // The process value is a fraction of the current phase, and the ticks matter in the rows for
    // state 4, the cooling wait.
    struct Case {
        unsigned state;
        float process;
        bool waited;
        unsigned ticks;
        int percent;
    };
    // Without a wait, state 2 fills 0 to 80 and state 3 fills 80 to 100, so half of state 2 is 40.
    // After a wait they fill 50 to 90 and 90 to 100, so the same half is 50 + 0.5 * 40 = 70. The
    // wait itself fills the first half over 240 ticks: 120 ticks give 25, and a single tick still
    // shows 0.
    const Case cases[] = {
        {1, 0.7f, false, 0, 0},    {2, 0.5f, false, 0, 40},  {2, 0.5f, true, 0, 70},  {2, 1.0f, false, 0, 80},
        {3, 0.0f, false, 0, 80},   {3, 1.0f, false, 0, 100}, {3, 0.5f, true, 0, 95},  {4, 0, false, 120, 25},
        {4, 0, false, 240, 50},    {4, 0, false, 1, 0},      {5, 0.3f, false, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.process << " " << c.waited << " " << c.ticks);
        EXPECT_EQ(imu::percent(imu::progress(c.state, c.process, c.waited, c.ticks)), c.percent);
    }
    EXPECT_FLOAT_EQ(imu::progress(4, 0, false, 120), 0.25f);
    // A negative result means there is no progress to show; it must not be drawn as a value.
    EXPECT_LT(imu::progress(0, 0.5f, false, 0), 0) << "idle leaves the bar";
    EXPECT_LT(imu::progress(6, 0.5f, false, 0), 0);
}

TEST(IMUCalibrationRules, TheCoolingWaitEndsWhenTheWindowStopsFallingOrAtTick240) {
    struct Case {
        const char* what;
        std::function<float(unsigned tick)> temperature;
        unsigned endsAt;  // 0: not within 100 ticks
    };
    // The window holds ten samples, so tick 10 is the earliest end. In the last row the reading is
    // 21 from tick 19 on; ticks 19 to 28 are the first ten equal samples. At tick 27 the window
    // still starts at 22, a fall of 1.
    const Case cases[] = {
        // Over the window's nine seconds: 0.5 (goes on), 0.25 (ends).
        {"falls 0.5 over the window", [](unsigned t) { return 30.5f - 0.5f * (t - 1) / 9.0f; }, 0},
        {"falls 0.25 over the window", [](unsigned t) { return 30.25f - 0.25f * (t - 1) / 9.0f; }, 10},
        {"rises", [](unsigned t) { return 30.0f + 0.1f * t; }, 10},
        {"falls fast, then settles", [](unsigned t) { return t < 20 ? 40.0f - t : 21.0f; }, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<float> temps;
        // Zero stands for "has not ended", which matches the endsAt value of the row that goes on
        // falling.
        unsigned ended = 0;
        for (unsigned tick = 1; tick <= 100 && !ended; ++tick) {
            // The caller owns the samples and hands the same deque back on each tick; coolingTick
            // adds to it and drops the oldest.
            if (imu::coolingTick(temps, tick, c.temperature(tick))) ended = tick;
            EXPECT_LE(temps.size(), imu::kCoolingWindow);
        }
        EXPECT_EQ(ended, c.endsAt);
    }
    std::deque<float> temps;
    // One degree a tick is a fall of 9 over a full window, so settling cannot end this loop; the
    // tick limit does.
    unsigned tick = 1;
    while (!imu::coolingTick(temps, tick, 60.0f - tick)) ++tick;
    EXPECT_EQ(tick, 240u) << "never settles";
}

TEST(IMUCalibrationRules, TheLocalCheckJudgesTheLastAccelerations) {
    struct Case {
        float ax, ay, az;
        const char* verdict;
    };
    // The verdict rests on how far the vector's length is from 1. Lengths 1.02 and 1.005 pass,
    // 1.04 and 0.96 need a calibration, and (0.6, 0, 0.8) passes because its length is 1 although
    // no axis is. A length of 0 is off by 1 and still counts as "need calibrate"; 10 is off by 9
    // and counts as abnormal.
    const Case cases[] = {
        {0, 0, 1.02f, "mc_sensor_imu_no_need_calibrate"}, {0, 0, 1.04f, "mc_sensor_imu_need_calibrate"},
        {0.1f, 0, 1.0f, "mc_sensor_imu_no_need_calibrate"}, {0, 0, 10, "mc_sensor_imu_abnormally"},
        {0, 0, 0.96f, "mc_sensor_imu_need_calibrate"},     {0.6f, 0, 0.8f, "mc_sensor_imu_no_need_calibrate"},
        {0, 0, 0, "mc_sensor_imu_need_calibrate"},         {1.1f, 0, 0, "mc_sensor_imu_need_calibrate"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(imu::localVerdict(c.ax, c.ay, c.az), c.verdict) << c.ax << " " << c.ay << " " << c.az;
        // The verdict is a text key rather than a text, so a key without an entry would leave the
        // alert with nothing to say.
        EXPECT_NE(ui::localizedString(c.verdict, ""), "");
    }
    EXPECT_NEAR(imu::gravityDeviation(0, 0, 1.02f), 0.02, 1e-6);
    // The length is sqrt(0.01 + 1) = 1.00499, hence the wider tolerance around 0.005.
    EXPECT_NEAR(imu::gravityDeviation(0.1f, 0, 1.0f), 0.005, 1e-4);
}

// ---------------------------------------------------------------- the page

class SensorPage : public MCPagesTest {
protected:
    // The base fixture has to be set up first, because the parameter writes and the page depend on
    // it. The 30 degrees are set before the page exists, so its first temperature is known; the
    // loss test compares against it.
    void SetUp() override {
        MCPagesTest::SetUp();
        setAircraftFloat(kParam_MC_IMU_Data_gyro_tempX_0, 30.0f);
        // Creation goes through the registry by class name, so a missing registration or a wrong
        // type shows up here as a null pointer.
        page = std::dynamic_pointer_cast<ZYRMCSensorSettingView>(
            ui::ClassRegistry::shared().create("ZYRMCSensorSettingView"));
        ASSERT_TRUE(page) << ZYRView::lastLayoutError();
        page->setFrame(ui::Rect(100, 40, 300, 260));
        showView(page);
        layout();
        // The first values have arrived before a test body runs, so tests start from a page that
        // is already receiving.
        pushes();
    }
    // Two rounds of the 2 Hz group pushes, applied a turn later.
    void pushes(double seconds = 1.0) {
        // The cooling tests also use one call with the default second as one tick of the page's
        // cooling check.
        step(seconds);
        step(0);
    }
    // A field that is not connected yields a readable mismatch instead of a null dereference.
    std::string textOf(const std::shared_ptr<ZYRTextField>& f) const { return f ? f->text() : "(none)"; }
    bool advanceEnabled() const { return page->advanceCalibrateButton()->isUserInteractionEnabled(); }
    bool panelShown() const { return !page->progressStatusView()->isHidden(); }
    std::string percentText() const { return textOf(page->processTextField()); }
    std::string tips() const { return page->tipsLabel()->text(); }
    // State and count are both set before the push, so the page sees them together. The count is a
    // percentage of the phase: 50 becomes a process of 0.5. Half a second covers one round of
    // pushes.
    void report(int state, int count = 0) {
        setAircraftByte(kParam_MC_imu_app_temp_cali_state_0, state);
        setAircraftByte(kParam_MC_imu_app_temp_cali_cali_cnt_0, count);
        pushes(0.5);
    }
    // The pilot's way into an advanced calibration: alert 12, then 13.
    void startAdvanced() {
        // Button 1 confirms and button 0 cancels. The first confirmation opens the second alert,
        // and the start is written after the second. A failed ASSERT leaves this helper but not
        // the calling test.
        page->advanceCalibrate();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->tag(), ZYRSensorAlertAdvanceCalibrate);
        click(1);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->tag(), ZYRSensorAlertAdvanceConfirm);
        EXPECT_EQ(alert()->message(), text("mc_sensor_adva_cali_confirm_msg"));
        click(1);
    }
    // The values written to the start flag, in order: 1 starts an advanced calibration, 2 a basic
    // one. A restart after cooling therefore appears as a second 1.
    std::vector<int> starts() const { return writesOf(kParam_MC_imu_app_temp_cali_start_flag_0); }
    // Writes to the check flag: 1 begins the flight controller's check and 2 follows once it has
    // ended.
    std::vector<int> checks() const { return writesOf(kParam_MC_imu_check_status_check_flag_0); }
    std::shared_ptr<ZYRMCSensorSettingView> page;
};

TEST_F(SensorPage, ShowsEachReadingToTwoDecimalsAndTheLengthOfEachVector) {
    EXPECT_EQ(page->className(), page->loadedLayoutName());
    EXPECT_EQ(page->basicCalibrateButton()->titleForState(0), text("mc_sensor_basic_cali_title"));
    EXPECT_EQ(page->checkImuButton()->titleForState(0), text("mc_sensor_check_imu_title"));
    // The vectors are chosen for exact lengths: (0.6, 0, 0.8) gives 1, (about 0, 3, 4) gives 5 and
    // (120, -50, 0) gives 130.
    setAircraftFloat(kParam_MC_g_real_imu_ax_0, 0.6f);
    setAircraftFloat(kParam_MC_g_real_imu_ay_0, 0.0f);
    setAircraftFloat(kParam_MC_g_real_imu_az_0, 0.8f);
    setAircraftFloat(kParam_MC_g_real_imu_wx_0, -0.004f);
    setAircraftFloat(kParam_MC_g_real_imu_wy_0, 3.0f);
    setAircraftFloat(kParam_MC_g_real_imu_wz_0, 4.0f);
    setAircraftFloat(kParam_MC_g_real_imu_mx_0, 120.0f);
    setAircraftFloat(kParam_MC_g_real_imu_my_0, -50.0f);
    setAircraftFloat(kParam_MC_g_real_imu_mz_0, 0.0f);
    pushes();
    EXPECT_EQ(textOf(page->acceXTextFiled()), "0.60");
    EXPECT_EQ(textOf(page->acceYTextFiled()), "0.00");
    EXPECT_EQ(textOf(page->acceZTextFiled()), "0.80");
    EXPECT_EQ(textOf(page->acceModeTextFiled()), "1.00");
    EXPECT_EQ(textOf(page->gyroscopeXTextFiled()), "0.00");  // -0.004: no negative zero
    EXPECT_EQ(textOf(page->gyroscopeModeTextFiled()), "5.00");
    EXPECT_EQ(textOf(page->compassYTextFiled()), "-50.00");
    EXPECT_EQ(textOf(page->compassModeTextFiled()), "130.00");
    EXPECT_FLOAT_EQ(page->accerationz(), 0.8f);
    EXPECT_FALSE(page->acceXTextFiled()->isEnabled()) << "display only";
}

TEST_F(SensorPage, AfterALossNothingReachesThePageUntilBothGroupsAreSubscribedAgain) {
    setAircraftFloat(kParam_MC_g_real_imu_ax_0, 0.25f);
    pushes();
    EXPECT_EQ(textOf(page->acceXTextFiled()), "0.25");
    // Taken as a baseline, since the page has already subscribed during set-up; the test checks
    // the increase.
    const std::size_t subscriptions = device->requestCount(3, 252);
    // This tells the page of the loss but leaves the emulator running, so values that arrive
    // afterwards must be dropped by the page itself.
    postDevice("MC", false);
    setAircraftFloat(kParam_MC_g_real_imu_ax_0, 0.5f);
    setAircraftFloat(kParam_MC_IMU_Data_gyro_tempX_0, 41.0f);
    pushes(2);
    EXPECT_EQ(textOf(page->acceXTextFiled()), "0.25") << "the emulator still pushes; the page takes none";
    EXPECT_FLOAT_EQ(page->currentTemp(), 30.0f);
    postDevice("RC", true);
    pushes();
    EXPECT_EQ(textOf(page->acceXTextFiled()), "0.25") << "another device changes nothing";
    postDevice("MC", true);
    // No time passes between the notification and this count, so the requests must go out while
    // the return is being handled.
    EXPECT_EQ(device->requestCount(3, 252), subscriptions + 2) << "both groups anew";
    pushes();
    EXPECT_EQ(textOf(page->acceXTextFiled()), "0.50");
    EXPECT_FLOAT_EQ(page->currentTemp(), 41.0f);
    EXPECT_TRUE(advanceEnabled());
}

TEST_F(SensorPage, ValuesAfterThePageHasGoneReachNothingAndANewPageTakesTheNextOnes) {
    setAircraftFloat(kParam_MC_g_real_imu_ax_0, 0.75f);
    fnd::testing::pumpMain();
    advance(0.5);  // the next push is due
    // A weak pointer watches the page without keeping it alive. If a pending push or a
    // subscription held a strong reference, the page would outlive its removal and the check below
    // would fail.
    std::weak_ptr<ZYRMCSensorSettingView> weak = page;
    page->removeFromSuperview();
    page.reset();
    EXPECT_TRUE(weak.expired());
    step(1);  // nothing left to apply it to
    auto again = ZYRMCSensorSettingView::create();
    ASSERT_TRUE(again);
    EXPECT_EQ(textOf(again->acceXTextFiled()), "--") << "the layout's text until a value arrives";
    setAircraftFloat(kParam_MC_g_real_imu_ax_0, 0.5f);
    pushes();
    EXPECT_EQ(textOf(again->acceXTextFiled()), "0.50");
}

TEST_F(SensorPage, TheCalibrationStateFollowsItsTableAndIgnoresWhatItMust) {
    struct Case {
        unsigned from, t, expected;
    };
    // From idle, 5 (finished) and 6 (failed) are ignored. State 1 ignores 5 as well but accepts 6,
    // so a fresh start can fail but cannot finish before a running phase has been seen. Numbers
    // beyond the table, such as 7 and 9, are stored as they come.
    const Case cases[] = {
        {0, 5, 0}, {0, 6, 0}, {0, 1, 1}, {1, 5, 1}, {1, 6, 6}, {1, 2, 2}, {1, 4, 4}, {2, 3, 3},
        {2, 5, 5}, {3, 6, 6}, {4, 4, 4}, {4, 2, 2}, {5, 0, 0}, {6, 3, 3}, {5, 7, 7}, {0, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.t);
        page->updateAppCalibrateState(0);
        // Idle ignores 5 and 6, so these two starting states are reached by way of a running
        // phase; otherwise the ASSERT below would fail.
        if (c.from == 5 || c.from == 6) page->updateAppCalibrateState(2);
        page->updateAppCalibrateState(c.from);
        ASSERT_EQ(page->appCalibrateState(), c.from);
        page->updateAppCalibrateState(c.t);
        EXPECT_EQ(page->appCalibrateState(), c.expected);
        // Waiting must match state 4 exactly: leaving 4 for 2 ends the wait, and 4 to 4 keeps it.
        EXPECT_EQ(page->isWaitingCool(), c.expected == 4);
        // States 1 to 4 are a calibration in progress, during which a second one must not be
        // startable.
        if (c.expected >= 1 && c.expected <= 4) {
            EXPECT_FALSE(advanceEnabled());
            EXPECT_TRUE(panelShown());
        }
        if (c.expected == 5 || c.expected == 6) {
            EXPECT_TRUE(advanceEnabled());
        }
    }
    page->updateAppCalibrateState(0);
}

TEST_F(SensorPage, AnAdvancedCalibrationWithoutHeatFillsTheBarTo80ThenTo100) {
    analytics::RecordingSink sink;
    startAdvanced();
    EXPECT_EQ(page->appCalibrateState(), 1u);
    EXPECT_EQ(percentText(), "0%");
    EXPECT_EQ(tips(), text("mc_sensor_calibrating"));
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(starts(), std::vector<int>{1});
    EXPECT_EQ(events(sink), std::vector<std::string>{"FPV_MCSettings_AdvancedSettings_Sensors_Calibrate_Button_Advanced"});
    // 0.5 of the 80 points given to the advanced phase.
    report(1, 50);  // the advanced phase, half way
    EXPECT_EQ(page->appCalibrateState(), 2u);
    EXPECT_EQ(percentText(), "40%");
    // 80 + 0.5 * 20 = 90, as there was no wait.
    report(2, 50);  // the basic phase
    EXPECT_EQ(page->appCalibrateState(), 3u);
    EXPECT_EQ(percentText(), "90%");
    report(81, 100);
    EXPECT_EQ(page->appCalibrateState(), 5u);
    EXPECT_EQ(percentText(), "100%");
    EXPECT_EQ(tips(), text("mc_sensor_adv_finish"));
    EXPECT_TRUE(advanceEnabled());
    // -44 lies in the -43 to -48 range. A failure reported after the finish still replaces the
    // finished state and its tip.
    report(-44);  // the IMU moved
    EXPECT_EQ(page->appCalibrateState(), 6u);
    EXPECT_EQ(tips(), text("mc_sensor_move_imu_tips"));
}

TEST_F(SensorPage, TooHotTheWaitRunsUntilTheTemperatureSettlesThenStartsAgainAndTheBarShowsTheWait) {
    startAdvanced();
    // -10 is one of the reports for too much heat: the page enters state 4 and starts its own
    // cooling check.
    report(-10);
    EXPECT_EQ(page->appCalibrateState(), 4u);
    ASSERT_TRUE(page->isWaitingCool());
    // This mark outlasts the wait itself and selects the 50 to 100 part of the bar for the phases
    // that follow.
    EXPECT_TRUE(page->hasWaitingCool());
    // Falling 0.1 a second: 0.9 over the window, so it goes on.
    float temp = 45;
    for (int s = 0; s < 20; ++s) {
        temp -= 0.1f;
        setAircraftFloat(kParam_MC_IMU_Data_gyro_tempX_0, temp);
        pushes();
    }
    EXPECT_TRUE(page->isWaitingCool());
    EXPECT_EQ(starts(), std::vector<int>{1});
    // One tick of slack, as the cooling check and the pushes need not start at the same moment.
    EXPECT_GE(page->checkCount(), 19u);
    // The percentage is cut, not rounded: 19 ticks give 3.96 and show 3%, 20 ticks give 4.17 and
    // show 4%.
    EXPECT_EQ(percentText(), std::to_string(static_cast<int>(page->checkCount() / 240.0f * 0.5f * 100)) + "%");
    // Settled: it ends within the window and writes the start again.
    for (int s = 0; s < 10 && page->isWaitingCool(); ++s) pushes();
    EXPECT_FALSE(page->isWaitingCool());
    EXPECT_EQ(starts(), (std::vector<int>{1, 1}));
    EXPECT_EQ(page->appCalibrateState(), 4u) << "until the flight controller reports again";
    report(1, 50);
    EXPECT_EQ(percentText(), "70%") << "after a wait the advanced phase runs from 50 to 90";
    report(2, 50);
    EXPECT_EQ(percentText(), "95%");
}

TEST_F(SensorPage, AWaitThatNeverSettlesEndsAtTick240AndStartsAgainAtHalfTheBar) {
    startAdvanced();
    report(-12);
    ASSERT_TRUE(page->isWaitingCool());
    float temp = 80;
    for (int s = 0; s < 240 && page->isWaitingCool(); ++s) {
        // Half a degree a second is 4.5 over the window, too much to count as settled, so the tick
        // limit has to end the wait.
        temp -= 0.5f;
        setAircraftFloat(kParam_MC_IMU_Data_gyro_tempX_0, temp);
        pushes();
    }
    EXPECT_FALSE(page->isWaitingCool());
    EXPECT_EQ(page->checkCount(), 240u);
    // 240 / 240 * 0.5 is half the bar, which is where the advanced phase begins after a wait, so
    // the bar does not jump back.
    EXPECT_EQ(percentText(), "50%");
    EXPECT_EQ(starts(), (std::vector<int>{1, 1}));
}

TEST_F(SensorPage, WhileTheMotorsRunHeatStartsNoWaitAndAnEndingWaitStartsNothing) {
    startAdvanced();
    pushMotors(true);
    report(-10);
    // The heat report leaves the running state as it was, which also keeps the advanced button
    // off.
    EXPECT_EQ(page->appCalibrateState(), 1u) << "no wait";
    EXPECT_FALSE(page->isWaitingCool());
    EXPECT_FALSE(advanceEnabled());
    pushMotors(false);
    report(-12);
    ASSERT_TRUE(page->isWaitingCool());
    pushMotors(true);
    // The temperature has been steady throughout, so the wait settles at about the tenth tick;
    // twelve rounds leave room for that.
    for (int s = 0; s < 12; ++s) pushes();
    EXPECT_FALSE(page->isWaitingCool());
    EXPECT_EQ(starts(), std::vector<int>{1}) << "no restart in flight";
}

TEST_F(SensorPage, ALossDuringAWaitStopsItAndReturnsThePageToIdle) {
    startAdvanced();
    report(-10);
    ASSERT_TRUE(page->isWaitingCool());
    postDevice("MC", false);
    EXPECT_FALSE(page->isWaitingCool());
    EXPECT_EQ(page->appCalibrateState(), 0u);
    EXPECT_EQ(tips(), "");
    EXPECT_FALSE(panelShown());
    EXPECT_FALSE(advanceEnabled());
    EXPECT_EQ(page->progressView()->progress(), 0);
    // Thirty seconds is far more than a steady temperature needs to settle. A cooling check that
    // survived the loss would have written a second start by then.
    step(30);
    EXPECT_EQ(starts(), std::vector<int>{1});
}

TEST_F(SensorPage, ABasicCalibrationNeedsTheTemperatureReadyAndTheMotorsOff) {
    analytics::RecordingSink sink;
    struct Case {
        const char* what;
        int ready;
        bool motors;
        bool allowed;
    };
    // Each of the two conditions fails once on its own before both hold. The refused rounds come
    // first, so the start list can be checked as empty.
    for (const Case& c : {Case{"not ready", 0, false, false}, Case{"ready, motors running", 1, true, false},
                          Case{"ready", 1, false, true}}) {
        SCOPED_TRACE(c.what);
        setAircraftByte(kParam_MC_imu_app_temp_cali_temp_ready_0, c.ready);
        pushes();
        pushMotors(c.motors);
        page->basicCalibrate();
        ASSERT_TRUE(alert());
        if (!c.allowed) {
            EXPECT_EQ(alert()->title(), text("mc_sensor_basic_cali_not_ready"));
            EXPECT_EQ(alert()->numberOfButtons(), 1);
            click(0);
            EXPECT_TRUE(starts().empty());
            continue;
        }
        EXPECT_EQ(alert()->tag(), ZYRSensorAlertBasicCalibrate);
        // Opening the alert must not start anything; the write waits for the confirmation.
        click(0);  // cancel
        EXPECT_TRUE(starts().empty());
        page->basicCalibrate();
        click(1);
        EXPECT_EQ(starts(), std::vector<int>{2});
    }
    // The sink covers the whole test, yet one event is expected from four calls: the refused and
    // the cancelled attempts record nothing.
    EXPECT_EQ(events(sink), std::vector<std::string>{"FPV_MCSettings_AdvancedSettings_Sensors_Calibrate_Button_Basic"});
    // The page goes from idle straight to state 3, with no advanced phase before it. The bar still
    // uses the same scale, so half of this phase is 90.
    report(2, 50);
    EXPECT_EQ(page->appCalibrateState(), 3u) << "the basic phase alone";
    EXPECT_EQ(percentText(), "90%");
}

TEST_F(SensorPage, TheVersionChoosesTheFlightControllersCheckOrThePagesOwn) {
    // With the other axes at zero the length is 1.04, enough for the page's own check to ask for a
    // calibration.
    setAircraftFloat(kParam_MC_g_real_imu_az_0, 1.04f);
    pushes();
    // Levels -1 and 3 get the page's own verdict at once; 4 is the first level tried here that
    // uses the flight controller's check.
    for (int level : {-1, 3}) {
        SCOPED_TRACE(level);
        setHideVersion(level);
        // A new sink for each level, so that each round expects exactly one event.
        analytics::RecordingSink sink;
        page->checkIMUStatus();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), text("Check IMU"));
        EXPECT_EQ(alert()->message(), text("mc_sensor_imu_need_calibrate"));
        EXPECT_EQ(events(sink), std::vector<std::string>{"FPV_MCSettings_AdvancedSettings_Sensors_Calibrate_Button_CheckIMU"});
        click(0);
    }
    EXPECT_TRUE(checks().empty());
    setHideVersion(4);
    page->checkIMUStatus();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), ZYRSensorAlertCheckIMU);
    EXPECT_EQ(alert()->message(), text("mc_sensor_check_imu_msg"));
    click(0);
    EXPECT_TRUE(checks().empty()) << "cancelled";
}

TEST_F(SensorPage, TheFlightControllersCheckIsPolledEachSecondUntilItEndsAndThenUsableAgain) {
    setHideVersion(4);
    page->checkIMUStatus();
    click(1);
    EXPECT_EQ(checks(), std::vector<int>{1});
    // 10 is the page's value between sending the command and reading the first status.
    EXPECT_EQ(page->imuState(), 10u);
    EXPECT_TRUE(page->isPollingIMUCheck());
    EXPECT_FALSE(page->checkImuButton()->isEnabled());
    const auto hash = *ZYRDataManager::hashByName(kParam_MC_imu_check_status_status_0);
    // Counts the parameter reads whose body begins with the hash of the status parameter, so that
    // other reads sent with the same command do not distort the number. The size is tested before
    // the compare to keep short bodies out.
    auto statusReads = [&] {
        int n = 0;
        for (const auto& r : device->requests())
            if (r.ext.cmdSet == 3 && r.ext.cmdID == 248 && r.body.size() >= 4 &&
                std::memcmp(r.body.bytes(), &hash, 4) == 0)
                ++n;
        return n;
    };
    step(3);
    EXPECT_EQ(statusReads(), 3) << "status 0 goes on";
    EXPECT_EQ(page->imuState(), 0u);
    // Status 3 ends the check: the page keeps it as the result, writes 2 to the check flag, stops
    // polling and enables the button again.
    setAircraftByte(kParam_MC_imu_check_status_status_0, 3);
    step(1);
    EXPECT_EQ(page->imuState(), 3u);
    EXPECT_EQ(checks(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(page->isPollingIMUCheck());
    EXPECT_TRUE(page->checkImuButton()->isEnabled());
    step(3);
    // Three reads while the status was 0 and one that saw the 3; the three seconds after that add
    // none.
    EXPECT_EQ(statusReads(), 4);
}

TEST_F(SensorPage, ALossStopsThePollAndARefusedCheckCommandLeavesTheButtonUsable) {
    setHideVersion(4);
    page->checkIMUStatus();
    click(1);
    ASSERT_TRUE(page->isPollingIMUCheck());
    postDevice("MC", false);
    EXPECT_FALSE(page->isPollingIMUCheck()) << "no poll of an absent flight controller";
    EXPECT_TRUE(page->checkImuButton()->isEnabled());
    // This counts reads of any parameter, so the page must send none at all while the flight
    // controller is away.
    const std::size_t reads = device->requestCount(3, 248);
    step(5);
    EXPECT_EQ(device->requestCount(3, 248), reads);
    postDevice("MC", true);
    // The emulated table now refuses the check flag. The page learns of it from the answer, which
    // the step below delivers, and must then drop the poll and free the button.
    table->setWriteResult(kParam_MC_imu_check_status_check_flag_0, 1);
    page->checkIMUStatus();
    click(1);
    step(0);
    EXPECT_FALSE(page->isPollingIMUCheck());
    EXPECT_TRUE(page->checkImuButton()->isEnabled());
}

TEST_F(SensorPage, WithTheEmulatedIMUTheReadingsFollowAndAHotCalibrationWaitsRestartsAndFinishes) {
    // The model takes over the IMU parameters that other tests set by hand; the pointer is held to
    // the end of the test because commands go through it.
    auto model = emulator::EmulatorIMU::install(*device, table);
    pushes();
    EXPECT_EQ(textOf(page->acceModeTextFiled()), "1.00");
    model->perform("imu accel 0.6 0 0.8");
    pushes();
    EXPECT_EQ(textOf(page->acceXTextFiled()), "0.60");
    EXPECT_EQ(textOf(page->acceZTextFiled()), "0.80");
    model->perform("imu hot");
    // The heat has to reach the page before the calibration is started.
    pushes();
    startAdvanced();
    pushes();
    EXPECT_EQ(page->appCalibrateState(), 4u) << "too hot: the page waits";
    std::vector<int> percents;
    // The round limit keeps a calibration that does not finish from hanging the test; the checks
    // after the loop report it instead.
    for (int s = 0; s < 120 && page->appCalibrateState() != 5; ++s) {
        pushes();
        // stoi stops at the percent sign, so "37%" gives 37.
        const int p = std::stoi(percentText());
        if (percents.empty() || percents.back() != p) percents.push_back(p);
    }
    EXPECT_EQ(page->appCalibrateState(), 5u);
    EXPECT_EQ(percentText(), "100%");
    EXPECT_EQ(starts(), (std::vector<int>{1, 1})) << "the wait restarted it once";
    // The bar must not move backwards, not even where the wait hands over to the restarted
    // calibration. The first value below 50 shows that the wait was part of the record.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LT(percents.front(), 50);
}

TEST_F(SensorPage, EveryKeyThePageShowsHasAnEnglishText) {
    // "Check IMU" is itself a key, used as the alert title, although it looks like a finished
    // text.
    for (const char* key :
         {"mc_sensor_gyrosope_title", "mc_sensor_acceration_title", "mc_sensor_compass_title",
          "mc_sensor_calibrate_title", "mc_sensor_information_title", "mc_sensor_basic_cali_title",
          "mc_sensor_adva_cali_title", "mc_sensor_check_imu_title", "mc_sensor_basic_cali_alert_title",
          "mc_sensor_basic_cali_msg", "mc_sensor_basic_cali_not_ready", "mc_sensor_adva_cali_alert_title",
          "mc_sensor_adva_cali_msg", "mc_sensor_adva_cali_confirm_msg", "Check IMU", "mc_sensor_check_imu_msg",
          "mc_sensor_calibrating", "mc_sensor_adv_finish", "mc_sensor_flash_error_tips", "mc_sensor_move_imu_tips",
          "mc_sensor_unknown_error_tips"})
        EXPECT_NE(ui::localizedString(key, ""), "") << key;
}

}  // namespace
