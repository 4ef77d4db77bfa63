// The emulated gimbal on the manual clock: the application's speed, roll
// step and set-attitude packets move it as its attitude push reports, the
// push carries the work mode the control record asked for or `gimbal-mode`
// set, and the typed command's errors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "tools/emulator/protocol/EmulatorGimbal.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

// Drives the emulated gimbal the way the application does and compares what comes back. Packets go
// out through `manager`, the manual clock moves the gimbal, and results are read from the latest
// attitude push, the device's model or the entries of `state`. Each sending helper pumps the main
// queue, so work left there by a send runs before the clock moves on. Tests run the clock for at
// least 0.1 s before they read a push, so that a new one can carry the change.
class EmulatorGimbalTest : public emulator::testing::AircraftTest {
protected:
    void SetUp() override {
        AircraftTest::SetUp();
        commands->addExtension(std::make_shared<emulator::EmulatorGimbalCommands>(*device));
    }
    // Yaw travels in speed0 and pitch in speed2; the braces leave the other fields of the record
    // zero.
    void speed(std::int16_t yaw, std::int16_t pitch, bool enable) {
        GimbalSpeedCommand c{};
        c.speed0 = yaw;
        c.speed2 = pitch;
        c.setControlEnable(enable);
        manager->sendPack(zyrPackWithRecord<ZYRGimbalControlGimbalSpeedPack>(c));
        fnd::testing::pumpMain();
    }
    // The values are pitch, roll and yaw in tenths of a degree, then the follow mode: -450, 0,
    // 300, 1 means pitch -45, roll 0, yaw 30 in mode 1.
    void attitude(std::int16_t v0, std::int16_t v1, std::int16_t v2, std::int16_t v3) {
        manager->sendPack(zyrPackWithRecord<ZYRGimbalSetGimbalAttiPack>(GimbalAttiCommand{v0, v1, v2, v3}));
        fnd::testing::pumpMain();
    }
    void rollStep(std::int8_t step) {
        manager->sendPack(zyrPackWithRecord<ZYRGimbalRollAdjustPack>(step));
        fnd::testing::pumpMain();
    }
    GimbalData gimbal() const { return last<GimbalData>(4, 5); }
};

TEST_F(EmulatorGimbalTest, TheSpeedCommandTurnsPitchAndYawWhileEnabledWithinThePitchRange) {
    struct Row {
        std::int16_t yaw, pitch;
        double seconds;
        double pitchAfter, yawAfter;  // degrees, from level
    };
    // 540 units give 60 degrees/s, so 9 units are one degree/s: -270 held for 1 s ends at a yaw of
    // -30.
    const Row rows[] = {
        {540, 0, 1.0, 0, 60},       // full deflection: 60 degrees/s
        {0, 270, 0.5, 15, 0},       // half: 30 degrees/s
        {-270, -540, 1.0, -60, -30},
        {0, 540, 1.0, 30, 0},       // pitch stops at +30
        {0, -540, 2.0, -90, 0},     // and at -90
        {2000, 0, 0.5, 0, 30},      // beyond full deflection no faster
        {540, 0, 4.0, 0, -120},     // yaw wraps: 240 clockwise is 120 anticlockwise
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.yaw << ", " << row.pitch);
        // Back to level, so that each row's expected angles count from zero.
        run("gimbal 0 0");
        // Ten additions of 0.1 come to slightly less than 1.0; without the 1e-9 the loop would run
        // an eleventh step and turn 6 degrees too far.
        for (double t = 0; t < row.seconds - 1e-9; t += 0.1) {
            speed(row.yaw, row.pitch, true);  // the application's 10 Hz
            runSeconds(0.1);
        }
        speed(row.yaw, row.pitch, false);
        // Shorter than the half second a speed is held, so the stop command itself must have ended
        // the turn; at full deflection 0.3 s more would add 18 degrees.
        runSeconds(0.3);  // stopped: no further movement
        EXPECT_NEAR(device->model().gimbalPitch, row.pitchAfter, 1e-6);
        EXPECT_NEAR(device->model().gimbalYaw, row.yawAfter, 1e-6);
        EXPECT_EQ(gimbal().pitchAngleValue, std::lround(row.pitchAfter * 10));
        EXPECT_EQ(gimbal().yawAngleValue, std::lround(row.yawAfter * 10));
    }
    // One disabled command ends each of the seven rows, and levelling the gimbal does not reset
    // the count.
    EXPECT_EQ(stateAt("gimbalDrive.stopCommands"), "7");
}

TEST_F(EmulatorGimbalTest, ASpeedCommandWithoutSuccessorHoldsHalfASecond) {
    speed(0, 540, true);
    runSeconds(2);
    EXPECT_NEAR(device->model().gimbalPitch, 60 * emulator::EmulatorGimbal::kSpeedHoldSeconds, 1e-6);
    speed(0, 540, false);  // disabled: a speed that does not turn
    EXPECT_EQ(stateAt("gimbalDrive.pitchSpeed"), "0.0");
}

TEST_F(EmulatorGimbalTest, RollStepsAddTheirTenthsWithinTenDegreesAndThePushCarriesThem) {
    rollStep(2);
    runSeconds(0.1);
    EXPECT_EQ(gimbal().gimbalRollAdjustRad, 2);
    rollStep(-2);
    rollStep(-2);
    runSeconds(0.1);
    EXPECT_EQ(gimbal().gimbalRollAdjustRad, -2);
    // 60 steps of 2 from -2 would reach 118 tenths, but the adjustment stops at 100. The 120 steps
    // back would then reach -140 and stop at -100.
    for (int i = 0; i < 60; ++i) rollStep(2);
    runSeconds(0.1);
    EXPECT_EQ(gimbal().gimbalRollAdjustRad, 100);
    for (int i = 0; i < 120; ++i) rollStep(-2);
    runSeconds(0.1);
    EXPECT_EQ(gimbal().gimbalRollAdjustRad, -100);
    EXPECT_EQ(stateAt("gimbalDrive.rollAdjust"), "-10.0");
    // Steps cut off by the limit count too: 1 + 2 + 60 + 120 = 183.
    EXPECT_EQ(stateAt("gimbalDrive.rollSteps"), "183");
}

TEST_F(EmulatorGimbalTest, SetAttitudeMovesToItsAnglesAndStopsASpeed) {
    speed(540, 540, true);
    attitude(-450, 0, 300, 1);
    // Still within the hold of the speed sent before, which would have moved both angles by 18
    // degrees if the attitude had not ended it.
    runSeconds(0.3);
    EXPECT_EQ(gimbal().pitchAngleValue, -450);
    EXPECT_EQ(gimbal().yawAngleValue, 300);
    EXPECT_EQ(stateAt("gimbalDrive.followMode"), "1");
    // -120 degrees of pitch is cut to -90 and 90 degrees of roll to 45.
    attitude(-1200, 900, 0, 0);  // pitch and roll within their ranges
    runSeconds(0.1);
    EXPECT_EQ(gimbal().pitchAngleValue, -900);
    EXPECT_EQ(gimbal().rollAngleValue, 450);
    attitude(0, 0, 0, 0);  // the stop command: level
    runSeconds(0.1);
    EXPECT_EQ(gimbal().pitchAngleValue, 0);
    EXPECT_EQ(gimbal().yawAngleValue, 0);
}

TEST_F(EmulatorGimbalTest, ThePushCarriesTheAskedWorkModeOrTheOneTheGimbalTookByItself) {
    runSeconds(0.1);
    EXPECT_EQ(gimbal().gimbalWorkMode(), 0);
    // The control record's gimbal word 4 × mode + 2 asks for follow (2).
    sendControlRecord(ControllStatusData{0, 4 * 2 + 2, 1, 0, 0, 0});
    runSeconds(0.2);
    EXPECT_EQ(gimbal().gimbalWorkMode(), 2);
    EXPECT_EQ(run("gimbal-mode 1"), "emulator: gimbal work mode 1");
    runSeconds(0.1);
    EXPECT_EQ(gimbal().gimbalWorkMode(), 1);
    EXPECT_EQ(stateAt("gimbalMode"), "2") << "what the application asked stays";
    // Asked and actual mode are kept apart: the typed command changes the one the push carries,
    // not the one from the control record.
    EXPECT_EQ(stateAt("gimbalDrive.workMode"), "1");
    for (const char* bad : {"gimbal-mode", "gimbal-mode 4", "gimbal-mode -1", "gimbal-mode 1 2", "gimbal-mode x"})
        EXPECT_EQ(run(bad), "emulator: gimbal-mode needs N (0 free, 1 FPV, 2 follow, 3)") << bad;
}

TEST_F(EmulatorGimbalTest, AGimbalThatIsOffTakesNothing) {
    run("module gimbal off");
    speed(0, 540, true);
    rollStep(2);
    runSeconds(0.5);
    // Packets that came while the module was off are not kept for later: a stored roll step would
    // show as 2 here.
    run("module gimbal on");
    runSeconds(0.1);
    EXPECT_EQ(gimbal().pitchAngleValue, 0);
    EXPECT_EQ(gimbal().gimbalRollAdjustRad, 0);
}

}  // namespace
