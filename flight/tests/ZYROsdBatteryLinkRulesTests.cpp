// The battery, link, card and gimbal rules of the hub: the plain decisions as
// tables, then the hub fed with frames decoded by the pack manager on the
// manual clock (top-bar bits, the battery bar, card voices, the yaw marks).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "flight/ZYROsdWarningRules.h"
#include "flight/kit/ZYRTopbarWarningState.h"

namespace {

using namespace ZYROsdWarningRules;

TEST(OsdWarningRules, BatteryStateMasks) {
    constexpr std::uint32_t Broken = TopbarWarningBatteryBroken, Current = TopbarWarningBatteryOverCurrent,
                            Hot = TopbarWarningBatteryOverTemperature, Cold = TopbarWarningBatteryLowTemperature;
    const std::pair<std::uint32_t, ZYRTopbarBits> rows[] = {
        {0x0, {0, Broken | Current | Hot | Cold}},
        {0x1, {Current, Broken | Hot | Cold}},
        {0x2, {Current, Broken | Hot | Cold}},
        {0x4, {Hot, Broken | Current | Cold}},
        {0x8, {Hot, Broken | Current | Cold}},
        {0x10, {Cold, Broken | Current | Hot}},
        {0x20, {Cold, Broken | Current | Hot}},
        {0x400, {Broken, Current | Hot | Cold}},
        {0x1000, {Broken, Current | Hot | Cold}},
        // Short circuit, under-voltage and replace-cell flags are not these warnings.
        {0x40 | 0x380 | 0xE000, {0, Broken | Current | Hot | Cold}},
        {0x1C3F, {Broken | Current | Hot | Cold, 0}},
    };
    for (const auto& [state, bits] : rows) EXPECT_EQ(batteryStateBits(state), bits) << std::hex << state;
}

TEST(OsdWarningRules, LinkAndRemoteBatteryThresholds) {
    constexpr std::uint32_t Rc = TopbarWarningRCWeakSignal, Video = TopbarWarningRadioWeakSignal,
                            RcBattery = TopbarWarningRCLowBattery;
    EXPECT_EQ(radioSignalBits(false, 49), (ZYRTopbarBits{Video, 0}));
    EXPECT_EQ(radioSignalBits(false, 50), (ZYRTopbarBits{0, Video}));
    EXPECT_EQ(radioSignalBits(true, 49), (ZYRTopbarBits{Rc, 0}));
    EXPECT_EQ(radioSignalBits(true, 50), (ZYRTopbarBits{0, Rc}));
    EXPECT_EQ(rcBatteryBits(9), (ZYRTopbarBits{RcBattery, 0}));
    EXPECT_EQ(rcBatteryBits(10), (ZYRTopbarBits{0, RcBattery}));
}

TEST(OsdWarningRules, CardVoiceOnlyOnAChangeToFullOrAnError) {
    auto status = [](unsigned card) {
        ZYRCameraPushStatusInfoStruct s{};
        s.setSDCardState(static_cast<std::uint8_t>(card));
        return s;
    };
    struct Row {
        unsigned from, to;
        const char* voice;
    };
    const Row rows[] = {
        {0, 0, nullptr}, {8, 8, nullptr}, {2, 2, nullptr}, {0, 8, "tips_voice_sdcard_full"},
        {0, 2, "tips_voice_sdcard_error"}, {8, 6, "tips_voice_sdcard_error"}, {0, 10, "tips_voice_sdcard_error"},
        {2, 0, nullptr}, {0, 1, nullptr},
    };
    for (const auto& row : rows) {
        const char* voice = sdCardVoice(status(row.from), status(row.to));
        EXPECT_EQ(std::string(voice ? voice : "-"), std::string(row.voice ? row.voice : "-"))
            << row.from << " -> " << row.to;
    }
}

TEST(OsdWarningRules, GimbalCalibrationAndYawMarks) {
    auto gimbal = [](bool calibrating, bool succeeded, bool limited, std::int16_t yaw) {
        GimbalData g{};
        g.setIsAutoCalibration(calibrating);
        g.setCalibrationState(succeeded);
        g.stateByte = zyrSetBits<std::uint8_t>(g.stateByte, 2, 1, limited ? 1 : 0);
        g.yawAngleOppositeDrone = yaw;
        return g;
    };
    EXPECT_EQ(gimbalCalibrationTip(gimbal(false, false, false, 0), gimbal(true, false, false, 0)),
              ZYRGimbalCalibrationTip::Started);
    EXPECT_EQ(gimbalCalibrationTip(gimbal(true, false, false, 0), gimbal(true, true, false, 0)),
              ZYRGimbalCalibrationTip::None);
    EXPECT_EQ(gimbalCalibrationTip(gimbal(true, false, false, 0), gimbal(false, true, false, 0)),
              ZYRGimbalCalibrationTip::Succeeded);
    EXPECT_EQ(gimbalCalibrationTip(gimbal(true, true, false, 0), gimbal(false, false, false, 0)),
              ZYRGimbalCalibrationTip::Failed);

    const GimbalData free = gimbal(false, false, false, 0), left = gimbal(false, false, true, -1),
                     right = gimbal(false, false, true, 0);
    EXPECT_EQ(yawLimitMarks(nullptr, left), ZYRYawLimitMarks::Left);
    EXPECT_EQ(yawLimitMarks(nullptr, right), ZYRYawLimitMarks::Right);
    EXPECT_EQ(yawLimitMarks(nullptr, free), ZYRYawLimitMarks::Neither);
    EXPECT_EQ(yawLimitMarks(&left, right), ZYRYawLimitMarks::Keep);  // only a change of the flag acts
    EXPECT_EQ(yawLimitMarks(&free, right), ZYRYawLimitMarks::Right);
    EXPECT_EQ(yawLimitMarks(&right, free), ZYRYawLimitMarks::Neither);
    EXPECT_FLOAT_EQ(yawMarkFadeDuration(0.5f, 1.0f), 0.15f);
    EXPECT_FLOAT_EQ(yawMarkFadeDuration(0.25f, 0.0f), 0.075f);
}

}  // namespace
