// The emulated aircraft's telemetry for the flight screen on the manual
// clock: each record's rate and fields read back with the application's
// record structs (and packets), the low-battery return's count and answers,
// compass calibration, cancelling a take-off or a landing, the home recorded
// at the first motor start, and the typed commands read back in `state`.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/tests/AircraftFixture.h"
#include "tools/emulator/tests/DeviceFrames.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorTelemetryCommands.h"
#include "tools/emulator/protocol/EmulatorVersions.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/src/EmulatorControl.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

using emulator::EmulatorProtocolDevice;

// Drives the emulated aircraft through the base fixture: run() types a command, send() passes a
// packet through the application's pack manager, and runSeconds() moves the manual clock. What the
// device pushes meanwhile is read back with last(), pushes() or the shorthands osd(), home() and
// energy(). A change therefore shows in a record only after the clock has run far enough for the
// next push, while stateAt() and the model can be read at once.
class EmulatorTelemetryTest : public emulator::testing::AircraftTest {};


TEST_F(EmulatorTelemetryTest, EachRecordAtItsRate) {
    runSeconds(2);
    // Twenty in two seconds is ten a second. The counts below are for the same two seconds, so 2
    // means once a second.
    EXPECT_EQ(pushes<ZYROsdStruct>(3, 67).size(), 20u);
    EXPECT_EQ(pushes<PushedBatteryData>(3, 81, 3).size(), 4u) << "twice a second";
    EXPECT_EQ(pushes<FlightLimitState>(3, 85, 3).size(), 2u);
    // Two links, each once a second for two seconds, make four.
    EXPECT_EQ(pushes<RadioSignalByte>(9, 8, 14).size(), 4u) << "both links once a second";
    EXPECT_EQ(pushes<RCBatteryPush>(6, 30, 6).size(), 2u);
    EXPECT_EQ(pushes<TripodStateData>(3, 50, 3).size(), 2u) << "the second family's landing gear";
    run("product 2");
    // The landing gear records of the first two seconds are still in the list, and the check for
    // none would find them.
    frames.clear();
    runSeconds(2);
    EXPECT_TRUE(pushes<TripodStateData>(3, 50).empty()) << "no landing gear on the first family";
    EXPECT_EQ(table->groundRadioProductCode(), 2);
}

TEST_F(EmulatorTelemetryTest, TheApplicationsPacketsReadTheRecords) {
    run("signal video 90");
    run("signal rc 49");
    run("rc-battery 9");
    std::vector<int> video, rc;
    std::vector<int> rcBattery;
    auto target = std::make_shared<int>();
    // Both links arrive in the same packet class. Bit 0x80 marks the remote controller's, whose
    // code is kept as it is; the others go through the rssi conversion. The callbacks hold
    // references to the local vectors, so they must not run once this test has returned.
    manager->addListenPackClass<ZYROFDMPushRadioSignalPack>(target, [&](const std::shared_ptr<ZYROFDMPushRadioSignalPack>& p) {
        if (p->requestRecord().bits & 0x80) rc.push_back(p->requestRecord().code());
        else video.push_back(p->rssi());
    });
    manager->addListenPackClass<ZYRRCPushBatteryPack>(
        target, [&](const std::shared_ptr<ZYRRCPushBatteryPack>& p) { rcBattery.push_back(p->batteryPercent()); });
    runSeconds(1);
    // Asserted rather than expected, because back() on an empty vector is undefined.
    ASSERT_FALSE(video.empty());
    // The typed 90 is a raw code that the application converts to a value under 50, while the
    // remote controller's 49 comes through unchanged.
    EXPECT_EQ(video.back(), ZYROFDMPushRadioSignalPack::rssiFromCode(90));
    EXPECT_LT(video.back(), 50);
    ASSERT_FALSE(rc.empty());
    EXPECT_EQ(rc.back(), 49);
    ASSERT_FALSE(rcBattery.empty());
    EXPECT_EQ(rcBattery.back(), 9);

    // The role the remote controller answers.
    ZYRPackPtr reply;
    EXPECT_EQ(send(ZYRRCGetHostSlavePack::packForRequest(), &reply), PackStateReplied);
    ASSERT_TRUE(reply);
    EXPECT_EQ(std::static_pointer_cast<ZYRRCGetHostSlavePack>(reply)->mode(), 0);
    run("rc role slave");
    EXPECT_EQ(send(ZYRRCGetHostSlavePack::packForRequest(), &reply), PackStateReplied);
    EXPECT_EQ(std::static_pointer_cast<ZYRRCGetHostSlavePack>(reply)->mode(), 1);
    // Written by packet this time and read in the state line, which shows that the typed command
    // and the application set the same role. The expected text is JSON, so the quotes belong to
    // it.
    EXPECT_EQ(send(ZYRRCSetHostSlavePack::packWithType(0)), PackStateReplied);
    EXPECT_EQ(stateAt("telemetry.rcRole"), "\"master\"");
}

TEST_F(EmulatorTelemetryTest, TheEnergyRecordFollowsTheBatteryAndTheFlight) {
    run("battery 50");
    runSeconds(0.5);
    PushedBatteryData e = energy();
    EXPECT_EQ(e.powerPercent, 50);
    // 20 minutes are 1200 s, or 12 s for each percent, and 50 percent leaves 600 s.
    EXPECT_EQ(static_cast<long>(e.remainFlyTime), 600) << "20 minutes for a full battery";
    EXPECT_EQ(static_cast<long>(e.gohomeElectricity), 0) << "nothing to bring home on the ground";
    EXPECT_EQ(e.batteryWarningValue(), 30);
    EXPECT_TRUE(e.isBatteryWarningEnable());
    EXPECT_EQ(e.seriousBatteryWarningValue(), 10);
    EXPECT_EQ(e.cancelCount, 0);
    EXPECT_FALSE(e.isFirstChargeIncomplete());
    EXPECT_EQ(osd().powerPercentReserve, 50) << "the display record's copy for version 0";
    EXPECT_EQ(osd().batteryWarningValueReserve(), 30);

    run("param MC_VoltageWarning 40");
    run("first-charge on");
    runSeconds(0.5);
    EXPECT_EQ(energy().batteryWarningValue(), 40) << "the warning level written to the flight controller";
    EXPECT_TRUE(energy().isFirstChargeIncomplete());
    // Replacing the word also drops what "first-charge on" put in it, since that flag lives in the
    // same word.
    run("battery-state 0x3");
    runSeconds(0.5);
    EXPECT_EQ(static_cast<long>(energy().smartBatteryState), 3) << "the whole word replaced";

    run("battery 80");
    flyAt(20);
    e = energy();
    // 20 m at 0.8 m/s take 25 s. At 12 s a percent that is 2.08, rounded up to 3.
    EXPECT_EQ(static_cast<long>(e.landElectricity), 3) << "25 s down at 0.8 m/s, 12 s a percent";
    // The descent from 30 m alone takes 37.5 s, or 3.1 percent. The climb from 20 m to 30 m comes
    // on top, and the sum stays within the fourth percent.
    EXPECT_EQ(static_cast<long>(e.gohomeElectricity), 4) << "up to 30 m, then 37.5 s down";
    EXPECT_EQ(static_cast<long>(e.needLandTime), 25);
}

TEST_F(EmulatorTelemetryTest, TheLowBatteryReturnCountsThenGoesHome) {
    // One above the warning level of 30, so there is no warning yet. At 30 itself the warning
    // comes, which makes the level part of the range.
    run("battery 31");
    flyAt(10);
    EXPECT_EQ(osd().batteryWarning(), 0);
    // Marks where the list of frames ends now, so that only counts sent after the battery drops
    // are compared.
    const std::size_t from = frames.size();
    run("battery 30");
    runSeconds(0.5);
    EXPECT_EQ(osd().batteryWarning(), 1);
    EXPECT_TRUE(energy().needGoHome);
    // With the half second above this makes 10.5 s, enough for the count from 10 to reach 0.
    runSeconds(10);
    EXPECT_EQ(countsSince(from), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(osd().mode(), 15) << "home when the count ran out";
    EXPECT_EQ(osd().flightActionReason, 1);
    runSeconds(5);
    // The battery is still at 30, yet the count does not begin again after it has run out.
    EXPECT_EQ(countsSince(from).back(), 0) << "one count per stage";
    EXPECT_EQ(stateAt("telemetry.flightAction"), "1");
}

TEST_F(EmulatorTelemetryTest, ThePilotsAnswerGoesHomeAtOnceOrStopsTheCount) {
    flyAt(10);
    run("battery 25");
    runSeconds(3);
    // The count shows 8 after three seconds and 9 after two, as further down: it still stands at
    // 10 at the end of the first second.
    EXPECT_EQ(energy().cancelCount, 8);
    EXPECT_EQ(send(ZYRMCConfirmElectricityGohomePack::packForConfirm(false)), PackStateReplied);
    runSeconds(0.5);
    EXPECT_EQ(energy().cancelCount, 0);
    // Longer than a whole count of ten seconds, so a count that was only hidden and not stopped
    // would have sent the aircraft home by now.
    runSeconds(12);
    EXPECT_EQ(osd().mode(), 6) << "cancelled: no return";
    EXPECT_EQ(osd().batteryWarning(), 1) << "the warning stays";

    // Back above the level and down again: the count runs again; yes goes home.
    run("battery 60");
    // Above the level the warning clears, and this is what lets the next drop start a new count
    // even though the last one was cancelled.
    runSeconds(0.5);
    EXPECT_EQ(osd().batteryWarning(), 0);
    run("battery 28");
    runSeconds(2);
    EXPECT_EQ(energy().cancelCount, 9);
    EXPECT_EQ(send(ZYRMCConfirmElectricityGohomePack::packForConfirm(true)), PackStateReplied);
    // The count stood at 9, so a return within half a second comes from the answer and not from
    // the count running out.
    runSeconds(0.5);
    EXPECT_EQ(osd().mode(), 15);
    EXPECT_EQ(osd().flightActionReason, 1);
    EXPECT_EQ(energy().cancelCount, 0);

    // An answer with nothing pending changes nothing; a byte that means nothing is refused.
    ZYRPackPtr reply;
    EXPECT_EQ(send(ZYRMCConfirmElectricityGohomePack::packForConfirm(true), &reply), PackStateReplied);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->result(), 0);
    auto odd = ZYRMCConfirmElectricityGohomePack::packForConfirm(true);
    // Overwrites the answer byte of an otherwise valid packet. The refusal still arrives as a
    // reply, so the send state is the same as for success and only result() tells them apart.
    odd->requestBody()[0] = 7;
    EXPECT_EQ(send(odd, &reply), PackStateReplied);
    EXPECT_EQ(reply->result(), 1);
}

TEST_F(EmulatorTelemetryTest, ACriticalBatteryLandsAndTheGroundNeverCounts) {
    run("battery 25");
    runSeconds(2);
    EXPECT_EQ(osd().batteryWarning(), 1) << "the level shows on the ground";
    EXPECT_EQ(energy().cancelCount, 0) << "no count on the ground";
    run("takeoff 5");
    runSeconds(2);
    // The battery was already low before take-off. The count begins at 10 in the air and shows 9
    // after two seconds, just as when the battery drops in flight.
    EXPECT_EQ(energy().cancelCount, 9) << "the count starts on leaving the ground";
    // 10 is the serious level, and reaching it counts as critical. The landing takes the place of
    // the return count that is still running, so cancelCount falls to 0.
    run("battery 10");
    runSeconds(0.5);
    EXPECT_EQ(osd().batteryWarning(), 2);
    EXPECT_EQ(osd().mode(), 12) << "landing";
    EXPECT_EQ(osd().flightActionReason, 2);
    EXPECT_EQ(energy().cancelCount, 0);
    // From 5 m at 0.8 m/s the descent takes 6.25 s at most, so the aircraft is down and its motors
    // are off within this time.
    runSeconds(8);
    EXPECT_FALSE(device->model().motorsOn);
    EXPECT_EQ(osd().flightActionReason, 0) << "the reason ends with the flight";
}

TEST_F(EmulatorTelemetryTest, CompassCalibrationStepsAndCancel) {
    runSeconds(1);
    EXPECT_FALSE(home().isCompassAdjust());
    EXPECT_EQ(send(ZYRMCFunctionControlPack::packWithType(FunctionControlCompassCalibration)), PackStateReplied);
    // The state is 0 for the first five seconds, 1 for the next five and 2 when done. The checks
    // fall at 1, 6 and 11 s, each a second past a change.
    runSeconds(1);
    EXPECT_TRUE(home().isCompassAdjust());
    EXPECT_EQ(home().compassState(), 0) << "first rotation";
    runSeconds(5);
    EXPECT_EQ(home().compassState(), 1) << "second rotation after 5 s";
    EXPECT_TRUE(home().isCompassAdjust());
    runSeconds(5);
    EXPECT_FALSE(home().isCompassAdjust()) << "done after 10 s";
    EXPECT_EQ(home().compassState(), 2);

    EXPECT_EQ(send(ZYRMCFunctionControlPack::packWithType(FunctionControlCompassCalibration)), PackStateReplied);
    runSeconds(2);
    EXPECT_TRUE(home().isCompassAdjust());
    // While a calibration runs, this function code cancels it.
    EXPECT_EQ(send(ZYRMCFunctionControlPack::packWithType(FunctionControlCompassWarningAnswer)), PackStateReplied);
    runSeconds(1);
    EXPECT_FALSE(home().isCompassAdjust()) << "cancelled";
    // Waits out the time the cancelled calibration would have needed, so that one coming back by
    // itself would be seen.
    runSeconds(10);
    EXPECT_FALSE(home().isCompassAdjust());

    // A refused request starts nothing.
    run("reply 3 42 result 1");
    // The request counts as replied although the reply carries result 1. That the refusal took
    // effect shows only in the home record, where no calibration begins.
    EXPECT_EQ(send(ZYRMCFunctionControlPack::packWithType(FunctionControlCompassCalibration)), PackStateReplied);
    runSeconds(1);
    EXPECT_FALSE(home().isCompassAdjust());
}

TEST_F(EmulatorTelemetryTest, TheGimbalsCalibrationSucceedsAfterFiveSeconds) {
    runSeconds(1);
    EXPECT_FALSE(last<GimbalData>(4, 5).isAutoCalibration());
    EXPECT_EQ(send(ZYRBasePack::createRequest<ZYRGimbalAutoCalibrationPack>()), PackStateReplied);
    // Half a second short of the end: the calibration still runs and its result is not yet set.
    // The next half second completes the five, and the two flags change places.
    runSeconds(4.5);
    EXPECT_TRUE(last<GimbalData>(4, 5).isAutoCalibration());
    EXPECT_FALSE(last<GimbalData>(4, 5).calibrationState());
    runSeconds(0.5);
    EXPECT_FALSE(last<GimbalData>(4, 5).isAutoCalibration());
    EXPECT_TRUE(last<GimbalData>(4, 5).calibrationState());
}

TEST_F(EmulatorTelemetryTest, CancelTakeoffAndLandingHover) {
    run("takeoff 10");
    runSeconds(2);
    EXPECT_EQ(send(ZYRMCFunctionControlPack::packWithType(FunctionControlCancelTakeOff)), PackStateReplied);
    // Gives the cancel a moment to take effect before the height is taken, since the check below
    // allows a difference of only 1e-6.
    runSeconds(0.2);
    const double held = device->model().height;
    runSeconds(3);
    EXPECT_EQ(osd().mode(), 6);
    EXPECT_NEAR(device->model().height, held, 1e-6) << "hovers where the take-off stopped";
    // Without this, a take-off that never left the ground would also pass as a steady height.
    EXPECT_GT(held, 1.5);

    run("land");
    runSeconds(1);
    EXPECT_EQ(send(ZYRMCFunctionControlPack::packWithType(FunctionControlCancelLanding)), PackStateReplied);
    runSeconds(0.2);
    const double low = device->model().height;
    runSeconds(3);
    EXPECT_EQ(osd().mode(), 6);
    EXPECT_NEAR(device->model().height, low, 1e-6);
    // The motors still run, so the steady height is a hover and not the end of the landing.
    EXPECT_TRUE(device->model().motorsOn);

    // Nothing to cancel: answered, nothing moves.
    EXPECT_EQ(send(ZYRMCFunctionControlPack::packWithType(FunctionControlCancelTakeOff)), PackStateReplied);
    // The aircraft hovers with no take-off under way, so the cancel must leave it at the same
    // height.
    runSeconds(1);
    EXPECT_NEAR(device->model().height, low, 1e-6);
}

TEST_F(EmulatorTelemetryTest, TheHomeIsRecordedWhereTheMotorsFirstRunWithSixSatellites) {
    // Moves the aircraft off its starting point, so that a home recorded here differs from the one
    // the model began with.
    device->updateModel([](emulator::AircraftModel& m) { m.latitude += 0.001; });
    run("gps 5");
    runSeconds(1);
    EXPECT_FALSE(home().recordCount());
    run("motors on");
    runSeconds(1);
    EXPECT_FALSE(home().recordCount()) << "five satellites are not enough";
    // The motors are already running when the sixth satellite comes. The home is recorded then, so
    // it does not depend on the two conditions being met in a certain order.
    run("gps 6");
    runSeconds(1);
    ASSERT_TRUE(home().recordCount());
    // Copied now, because the model's latitude changes again below and the home has to be compared
    // with the place where it was recorded.
    const double latitude = device->model().latitude;
    EXPECT_DOUBLE_EQ(device->model().homeLatitude, latitude);
    // The model holds degrees and the record radians.
    EXPECT_NEAR(home().latitude, latitude * 3.14159265358979323846 / 180.0, 1e-12);
    // Later starts keep it.
    run("motors off");
    // Moves the aircraft while the motors are off. Without this a second recording would store the
    // same latitude and go unnoticed.
    device->updateModel([](emulator::AircraftModel& m) { m.latitude += 0.001; });
    run("motors on");
    runSeconds(1);
    EXPECT_DOUBLE_EQ(device->model().homeLatitude, latitude);
}

TEST_F(EmulatorTelemetryTest, TypedCommandsReachTheRecords) {
    struct Case {
        const char* command;
        std::function<bool(const EmulatorTelemetryTest&)> check;
    };
    // The cases run in order on one device and their effects add up, so a case that turns
    // something off relies on the one that turned it on. Some records use finer units than the
    // commands: 2.5 m of ultrasonic height reads as 25, a length in tenths. In the lambdas t has a
    // deduced type, so a call such as last<...>() needs the word template before it.
    const Case cases[] = {
        {"failsafe on", [](const auto& t) { return t.osd().failsafe(); }},
        {"compass-error on", [](const auto& t) { return t.osd().isCompassError(); }},
        {"imu-warm on", [](const auto& t) { return !t.osd().isIMUHeatFinished(); }},
        {"imu-warm off", [](const auto& t) { return t.osd().isIMUHeatFinished(); }},
        {"gps 49 invalid", [](const auto& t) { return t.osd().gpsNum == 49 && !t.osd().isGPSValid(); }},
        {"gps 50", [](const auto& t) { return t.osd().gpsNum == 50 && t.osd().isGPSValid(); }},
        {"mode 13", [](const auto& t) { return t.osd().mode() == 13; }},
        {"battery-warning 3", [](const auto& t) { return t.osd().batteryWarning() == 3; }},
        {"flight-action 4", [](const auto& t) { return t.osd().flightActionReason == 4; }},
        {"takeoff-fail 10", [](const auto& t) { return t.osd().isTakeoffFail() && t.osd().takeoffFailReason() == 10; }},
        {"osd-version 3", [](const auto& t) { return t.osd().versionC == 3; }},
        {"ultrasonic 2.5", [](const auto& t) { return t.osd().isUltrasonicUsed() && t.osd().visionHieght == 25; }},
        {"ultrasonic off", [](const auto& t) { return !t.osd().isUltrasonicUsed(); }},
        {"beginner on", [](const auto& t) { return t.home().isBeginnerMode(); }},
        {"near-limit distance", [](const auto& t) { return t.home().isNearDistanceLimit() && !t.home().isNearHeightLimit(); }},
        {"near-limit height", [](const auto& t) { return !t.home().isNearDistanceLimit() && t.home().isNearHeightLimit(); }},
        {"compass-cal 3", [](const auto& t) { return t.home().isCompassAdjust() && t.home().compassState() == 3; }},
        {"compass-cal off", [](const auto& t) { return !t.home().isCompassAdjust(); }},
        {"limit-state 2 1",
         [](const auto& t) {
             const auto l = t.template last<FlightLimitState>(3, 85);
             // The command gives only the area and the action; enable becomes 1 along with them.
             return l.areaState == 2 && l.actionState == 1 && l.enable == 1;
         }},
        {"common-status 0x1ff4",
         [](const auto& t) {
             // The same 0,241 push is looked up for 3 and for 4. The typed word must appear under
             // 3 and leave the one under 4 at zero.
             return t.template last<std::uint32_t>(0, 241, 3) == 0x1FF4 && t.template last<std::uint32_t>(0, 241, 4) == 0;
         }},
        {"tripod 4", [](const auto& t) { return t.template last<TripodStateData>(3, 50).tripodState() == 4; }},
        {"gimbal -45 10",
         [](const auto& t) {
             const auto g = t.template last<GimbalData>(4, 5);
             // Angles travel in tenths of a degree, so -45 is sent as -450 and 10 as 100.
             return g.pitchAngleValue == -450 && g.yawAngleValue == 100;
         }},
        {"gimbal-yaw-limit left",
         [](const auto& t) {
             const auto g = t.template last<GimbalData>(4, 5);
             // The sign tells the side: left is negative here, and right is positive in the next
             // case.
             return g.isYawLimited() && g.yawAngleOppositeDrone < 0;
         }},
        {"gimbal-yaw-limit right",
         [](const auto& t) { return t.template last<GimbalData>(4, 5).yawAngleOppositeDrone > 0; }},
        {"gimbal-cal start", [](const auto& t) { return t.template last<GimbalData>(4, 5).isAutoCalibration(); }},
        {"gimbal-cal ok",
         [](const auto& t) {
             const auto g = t.template last<GimbalData>(4, 5);
             return !g.isAutoCalibration() && g.calibrationState();
         }},
        {"card full",
         [](const auto& t) {
             const auto c = t.template last<ZYRCameraPushStatusInfoStruct>(2, 128);
             return c.hasSDCard() && c.SDCardState() == 8;
         }},
        {"card none", [](const auto& t) { return !t.template last<ZYRCameraPushStatusInfoStruct>(2, 128).hasSDCard(); }},
        {"camera-mode 2", [](const auto& t) { return t.template last<ZYRCameraPushStatusInfoStruct>(2, 128).workMode == 2; }},
    };
    for (const auto& c : cases) {
        const std::string line = run(c.command);
        // Checked apart from the record, so that a line the emulator refuses is reported with its
        // answer and not only as a failed check.
        EXPECT_EQ(line.find("needs"), std::string::npos) << c.command << ": " << line;
        // One second is enough for the records that go out once a second, and short enough for the
        // take-off refusal, which lasts two, to be still there when its case is checked.
        runSeconds(1);
        EXPECT_TRUE(c.check(*this)) << c.command;
    }
    // The camera mode and the beginner mode also have to reach the parameter table, where each is
    // stored as a single byte.
    EXPECT_EQ(table->value(kParam_Camera_Mode), fnd::Data{2});
    EXPECT_EQ(table->value(kParam_MC_g_config_novice_cfg_novice_func_enabled_0), fnd::Data{1})
        << "the beginner mode the flight controller reports";
    runSeconds(2);
    EXPECT_FALSE(osd().isTakeoffFail()) << "a refusal lasts 2 s, so that the next is a new one";
}

TEST_F(EmulatorTelemetryTest, StateShowsEachCommandAndBadLinesChangeNothing) {
    struct Case {
        const char* command;
        const char* path;
        const char* json;
    };
    // Each value is compared as JSON text: strings keep their quotes, 10 degrees print as 10.0 and
    // 0xb prints as 11. The word of battery-state is read as hexadecimal even without a prefix, so
    // 800 sets the first-charge bit. The case after it clears that bit and leaves the word at 0,
    // which holds only in this order.
    const Case cases[] = {
        {"battery 42", "telemetry.battery.percent", "42"},
        {"battery-warning 2", "telemetry.battery.warning", "2"},
        {"battery-state 800", "telemetry.battery.firstChargeNotFull", "true"},
        {"first-charge off", "telemetry.battery.state", "0"},
        {"gps 7 invalid", "telemetry.gps", "{\"count\":7,\"valid\":false,\"enabled\":true}"},
        {"mode 15", "telemetry.mode", "15"},
        {"failsafe on", "telemetry.failsafe", "true"},
        {"compass-error on", "telemetry.compassError", "true"},
        {"imu-warm on", "telemetry.imuWarming", "true"},
        {"compass-cal 1", "telemetry.compassCalibration", "1"},
        {"beginner on", "telemetry.beginner", "true"},
        {"near-limit height", "telemetry.nearLimit", "\"height\""},
        {"limit-state 3", "telemetry.limitState", "{\"area\":3,\"action\":0}"},
        {"takeoff-fail 19", "telemetry.takeoffFail", "19"},
        {"flight-action 7", "telemetry.flightAction", "7"},
        {"common-status 0xb", "telemetry.commonStatus", "11"},
        {"osd-version 1", "telemetry.osdVersion", "1"},
        {"tripod 2", "telemetry.tripod", "2"},
        {"gimbal 10", "telemetry.gimbal.pitch", "10.0"},
        {"gimbal-cal fail", "telemetry.gimbal.calibration", "\"failed\""},
        {"gimbal-yaw-limit right", "telemetry.gimbal.yawLimit", "\"right\""},
        {"signal video 53", "telemetry.signal.videoRaw", "53"},
        {"signal rc 50", "telemetry.signal.rc", "50"},
        {"rc-battery 10", "telemetry.rcBattery", "10"},
        {"card state 4", "telemetry.card", "4"},
        {"camera-mode 6", "camera.mode", "6"},
        {"ultrasonic 1.5", "telemetry.ultrasonic", "1.5"},
        {"rc role slave", "telemetry.rcRole", "\"slave\""},
        {"product 3", "telemetry.product", "3"},
    };
    for (const auto& c : cases) {
        // The clock does not run between the command and the reading, so the state line must show
        // the new value at once, without waiting for a push.
        run(c.command);
        EXPECT_EQ(stateAt(c.path), c.json) << c.command;
    }
    // The clock stands still from here to the comparison below, so a difference in the line could
    // come only from one of the refused commands.
    const std::string before = run("state");
    // Many are the first value past a limit: 101 percent, 256 for a byte, 128 where 127 is the
    // highest, 0x100000000 for a 32-bit word. Others have trailing characters, a missing or extra
    // argument, an unknown word, or nan and inf, which a number parser may accept.
    for (const char* bad : {"battery 101", "battery -1", "battery 5x", "battery-warning 4", "battery-state zz",
                            "battery-state 0x100000000", "first-charge maybe", "gps 256", "gps 6 valid", "mode 128",
                            "failsafe", "compass-cal 4", "near-limit far", "limit-state 4", "limit-state 1 256",
                            "takeoff-fail 128", "flight-action 256", "common-status", "osd-version nan", "tripod 8",
                            "gimbal inf", "gimbal 1 2 3", "gimbal-cal maybe", "gimbal-yaw-limit up", "signal video 128",
                            "signal rc 101", "signal radio 5", "rc-battery 200", "card state 16", "card broken",
                            "camera-mode 256", "ultrasonic 26", "ultrasonic -1", "rc role boss", "product 4", "product 0"}) {
        const std::string line = run(bad);
        EXPECT_NE(line.find("needs"), std::string::npos) << bad << ": " << line;
    }
    // Compares the whole state line, so a command that is refused but has already stored part of
    // its arguments fails here.
    EXPECT_EQ(run("state"), before) << "refused lines change nothing";

    const std::string help = run("help");
    // Looks for each word anywhere in the help text, so the order and the wording around it may
    // change freely.
    for (const char* word : {"battery PERCENT", "battery-warning", "battery-state HEX", "first-charge", "gps COUNT",
                             "mode N", "failsafe", "compass-error", "imu-warm", "compass-cal", "beginner", "near-limit",
                             "limit-state AREA", "takeoff-fail", "flight-action", "common-status", "osd-version",
                             "tripod STATE", "gimbal PITCH", "gimbal-cal", "gimbal-yaw-limit", "signal video",
                             "rc-battery", "rc role", "card ok", "camera-mode", "ultrasonic", "product 1|2|3"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
