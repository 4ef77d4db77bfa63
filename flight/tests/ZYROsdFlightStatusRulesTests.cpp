// The flight-status rules of the hub: the plain decisions as tables, then the
// hub itself fed with frames decoded by the pack manager on the manual clock
// (top-bar bits, voices, tips, the flight tips view, the fly-limit bar).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "flight/ZYROsdWarningRules.h"
#include "flight/kit/ZYRTopbarWarningState.h"

namespace {

using namespace ZYROsdWarningRules;

ZYROsdStruct osdOf(unsigned mode, unsigned gpsNum, bool motorUp = false) {
    ZYROsdStruct r{};
    r.setMode(static_cast<std::uint8_t>(mode));
    r.gpsNum = static_cast<std::uint8_t>(gpsNum);
    r.setIsMotorUp(motorUp);
    return r;
}

TEST(OsdWarningRules, FlightStatusBitsBySatellitesModeAndGoingHome) {
    struct Row {
        unsigned mode, gpsNum;
        bool motorUp, goingHomeShown;
        std::uint32_t set, clear;
    };
    constexpr std::uint32_t A = TopbarWarningAtti, G = TopbarWarningSafeFlyNonGPS, F = TopbarWarningGoHomeFailed,
                            H = TopbarWarningGoingHome, L = TopbarWarningLanding;
    const Row rows[] = {
        {6, 5, false, false, G, A | H | L},        // too few satellites: 0x800 left alone
        {6, 6, false, false, 0, G | A | F | H | L},
        {6, 49, false, false, 0, G | A | F | H | L},
        {6, 50, false, false, G, A | H | L},       // implausibly many
        {6, 50, false, true, G | F, A | H | L},     // poor satellites while going home
        {1, 10, false, false, A, G | H | L},        // attitude mode
        {1, 10, false, true, A | F, G | H | L},
        {13, 10, true, false, A | L, G | H},        // landing and attitude at once
        {12, 10, true, false, L, G | A | F | H},
        {12, 10, false, false, 0, G | A | F | H | L},  // landing with the motors stopped
        {15, 10, true, false, H, G | A | F | L},
        {15, 3, true, true, G | F | H, A | L},
    };
    for (const auto& row : rows) {
        const auto bits = flightStatusBits(osdOf(row.mode, row.gpsNum, row.motorUp), row.goingHomeShown);
        EXPECT_EQ(bits, (ZYRTopbarBits{row.set, row.clear}))
            << "mode " << row.mode << " gps " << row.gpsNum << " motors " << row.motorUp << " home "
            << row.goingHomeShown;
    }
}

TEST(OsdWarningRules, BatteryLevelBitsAndBackground) {
    struct Row {
        unsigned level;
        std::uint32_t set, clear;
        ZYRWarningBgAction background;
    };
    constexpr std::uint32_t Low = TopbarWarningLowBattery, Serious = TopbarWarningSeriousLowBattery;
    const Row rows[] = {
        {0, 0, Low | Serious, ZYRWarningBgAction::Stop},
        {1, Low, Serious, ZYRWarningBgAction::Stop},
        {2, Serious, 0, ZYRWarningBgAction::Start},  // the first level untouched
        {3, 0, Low | Serious, ZYRWarningBgAction::Stop},
    };
    for (const auto& row : rows) {
        ZYRWarningBgAction background = row.background == ZYRWarningBgAction::Stop ? ZYRWarningBgAction::Start
                                                                                    : ZYRWarningBgAction::Stop;
        EXPECT_EQ(batteryWarningBits(row.level, background), (ZYRTopbarBits{row.set, row.clear})) << row.level;
        EXPECT_EQ(background, row.background) << row.level;
    }
}

TEST(OsdWarningRules, FailsafeAndFlightActionsByVersion) {
    constexpr std::uint32_t Fs = TopbarWarningFailsafe, Smart = TopbarWarningSmartLowBattery,
                            Volt = TopbarWarningSeriousLowVoltage;
    struct Row {
        bool failsafe;
        unsigned action;
        int version;
        std::uint32_t set, clear;
    };
    const Row rows[] = {
        {false, 4, -1, 0, Fs}, {false, 4, 0, 0, Fs},   {false, 4, 1, Smart, Fs},
        {true, 7, 1, Fs | Volt, 0}, {true, 5, 4, Fs, 0}, {false, 0, 4, 0, Fs},  // never cleared here
    };
    for (const auto& row : rows) {
        ZYROsdStruct r = osdOf(6, 10);
        r.setFailsafe(row.failsafe);
        r.flightActionReason = static_cast<std::uint8_t>(row.action);
        EXPECT_EQ(failsafeBits(r, row.version), (ZYRTopbarBits{row.set, row.clear}))
            << row.failsafe << " " << row.action << " v" << row.version;
    }
}

TEST(OsdWarningRules, HeightFromTheUltrasonicOrTheBarometer) {
    ZYROsdStruct r = osdOf(6, 10);
    r.barometerHeight = -123;
    r.visionHieght = 250;
    EXPECT_DOUBLE_EQ(height(r), -12.3);
    r.setIsUltrasonicUsed(true);
    EXPECT_DOUBLE_EQ(height(r), 25.0);
}

TEST(OsdWarningRules, CommonStatusMasks) {
    constexpr std::uint32_t Imu = TopbarWarningIMUNeedCalibration, Data = TopbarWarningMCDataError;
    const std::pair<std::uint32_t, ZYRTopbarBits> rows[] = {
        {0x0, {0, Imu | Data}},     {0x1, {Imu, Data}},          {0x2, {Imu, Data}},
        {0x8, {Imu, Data}},         {0x4, {Data, Imu}},          {0x1000, {Data, Imu}},
        {0x2000, {0, Imu | Data}},  {0xFFFFE000, {0, Imu | Data}}, {0x1FFF, {Imu | Data, 0}},
    };
    for (const auto& [word, bits] : rows) EXPECT_EQ(commonStatusBits(word), bits) << std::hex << word;
}

TEST(OsdWarningRules, HomePointAndLimitChanges) {
    OsdHomeData p{}, h{};
    EXPECT_FALSE(homePointUpdated(p, h));  // not recorded: never
    h.setRecordCount(true);
    EXPECT_TRUE(homePointUpdated(p, h));   // just recorded
    p = h;
    EXPECT_FALSE(homePointUpdated(p, h));
    h.latitude = 1e-9;
    EXPECT_TRUE(homePointUpdated(p, h));
    h = p;
    h.longitude = -1e-9;
    EXPECT_TRUE(homePointUpdated(p, h));

    OsdHomeData before{}, both{};
    both.flags0 = 0x30;  // distance and height limits reached on one push
    EXPECT_EQ(limitReached(before, both), ZYRLimitReached::Distance);
    OsdHomeData distanceBefore{};
    distanceBefore.flags0 = 0x10;
    EXPECT_EQ(limitReached(distanceBefore, both), ZYRLimitReached::Height);
    EXPECT_EQ(limitReached(both, both), ZYRLimitReached::None);
}

}  // namespace
