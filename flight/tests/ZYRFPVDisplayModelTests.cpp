// The live-view screen's plain rules as tables: shutter records, the
// over-exposure threshold, the luminance scale, the gimbal pitch and its
// dimming, the flight tips, metering, the tap and which views show.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "flight/ZYRFPVDisplayModel.h"

namespace {

using namespace ZYRFPVDisplayModel;

std::uint32_t packed(std::uint16_t word, std::uint8_t decimal) { return word | (std::uint32_t{decimal} << 16); }

TEST(FPVDisplayModel, ShutterRecords) {
    struct Case {
        std::uint16_t word;
        std::uint8_t decimal;
        float seconds;
    };
    const Case cases[] = {
        {0x8000 + 500, 0, 1.0f / 500},  // 1/500 s
        {2, 5, 2.5f},                   // 2.5 s
        {2, 9, 2.9f},                   // tenths below 10
        {1, 10, 1.1f},                  // hundredths from 10
        {1, 99, 1.99f},
        {1, 100, 1.1f},                 // thousandths from 100
        {0, 255, 0.255f},
        {0x8000 + 1, 5, 1.0f / 1.5f},   // a fraction with a decimal part
        {0x7FFF, 0, 32767.0f},          // the largest integer part, no flag
        {0x8000, 0, 0.0f},              // a fraction of nothing is 0, not infinity
        {0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "word " << c.word << " decimal " << int(c.decimal));
        EXPECT_FLOAT_EQ(shutterSpeedSeconds(packed(c.word, c.decimal)), c.seconds);
        EXPECT_FALSE(std::isinf(shutterSpeedSeconds(packed(c.word, c.decimal))));
    }
    // The record as the capture push carries it packs the same way.
    EXPECT_EQ(packShutter(ShutterSpeedValue::make(500, true, 7)), packed(0x8000 + 500, 7));
    // Bits above the decimal byte are not part of the record.
    EXPECT_FLOAT_EQ(shutterSpeedSeconds(0xFF000000u | packed(2, 5)), 2.5f);
}

TEST(FPVDisplayModel, OverExposedThreshold) {
    struct Case {
        int mode;
        std::int64_t setting;
        float threshold;
    };
    const Case cases[] = {
        {0, 30, 0.6f}, {1, 30, 0.6f}, {0, 60, 0.6f}, {0, 75, 0.75f}, {1, 100, 1.0f}, {0, 120, 1.0f},
        {0, 0, 0.0f},  // off
        {2, 80, 0.0f}, {3, 80, 0.0f}, {6, 80, 0.0f}, {-1, 80, 0.0f},  // no marking outside photo and video
        {0, -5, 0.6f},  // a damaged setting still gives a threshold in range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " setting " << c.setting);
        EXPECT_FLOAT_EQ(overExposedThreshold(c.mode, c.setting), c.threshold);
    }
}

TEST(FPVDisplayModel, LuminanceScale) {
    struct Case {
        int mode, expo;
        float min, max, current, scale;
    };
    const Case cases[] = {
        {0, 2, 0.01f, 0.04f, 0.16f, 2.0f},    // current above max: sqrt(current / max)
        {0, 2, 0.04f, 0.16f, 0.01f, 0.5f},    // below min: sqrt(current / min)
        {0, 2, 0.01f, 0.04f, 0.02f, 1.0f},    // inside the range
        {0, 2, 0.01f, 0.01f, 0.01f, 1.0f},    // on both ends
        {0, 1, 0.01f, 0.04f, 0.16f, 1.0f},    // not manual
        {1, 2, 0.01f, 0.04f, 0.16f, 1.0f},    // video work
        {0, 2, 0.04f, 0.01f, 0.16f, 1.0f},    // min above max
        {0, 2, 0.0f, 0.04f, 0.16f, 1.0f},     // unknown min
        {0, 2, 0.01f, 0.0f, 0.16f, 1.0f},     // unknown max
        {0, 2, 0.01f, 0.04f, 0.0f, 1.0f},     // unknown current
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(luminanceScale(c.mode, c.expo, c.min, c.max, c.current), c.scale);
    }
}

TEST(FPVDisplayModel, PitchIsWholeDegreesAndSmallChangesDim) {
    struct Case {
        std::int16_t raw;
        float degrees;
    };
    const Case cases[] = {{-9, 0}, {9, 0}, {100, 10}, {129, 12}, {-905, -90}, {-10, -1}, {300, 30},
                          {32767, 3276}, {-32768, -3276}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(gimbalPitch(c.raw), c.degrees) << c.raw;

    // 10.0 to 12.9 degrees is a change of 2: no movement.
    EXPECT_EQ(pitchAction(gimbalPitch(129), gimbalPitch(100), false), PitchAction::StartDimming);
    EXPECT_EQ(pitchAction(gimbalPitch(129), gimbalPitch(100), true), PitchAction::None);
    EXPECT_EQ(pitchAction(13, 10, true), PitchAction::None);  // exactly 3 is not more than 3
    EXPECT_EQ(pitchAction(14, 10, true), PitchAction::Brighten);
    EXPECT_EQ(pitchAction(6, 10, false), PitchAction::Brighten);
    // Before the first push every pitch the gimbal can report is a movement.
    EXPECT_EQ(pitchAction(30, kPitchUnknown, false), PitchAction::Brighten);
    EXPECT_EQ(pitchAction(-90, kPitchUnknown, false), PitchAction::Brighten);
}

TEST(FPVDisplayModel, FlightTipsFollowTheFlightMode) {
    struct Case {
        std::uint8_t mode;
        std::optional<int> type;
    };
    const Case cases[] = {{10, 0}, {11, 0}, {12, 1}, {13, 1}, {15, 2}, {0x80 | 15, 2}, {0x80 | 10, 0},
                          {14, std::nullopt}, {9, std::nullopt}, {0, std::nullopt}, {0x80, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(flightTipsType(c.mode), c.type) << int(c.mode);
    EXPECT_FLOAT_EQ(flightTipsHeight(-123), -12.3f);
}

TEST(FPVDisplayModel, MeteringAndTaps) {
    using M = MeteringAction;
    struct Case {
        std::int64_t type;
        int mode;
        M action;
    };
    const Case cases[] = {{2, 0, M::Enable}, {2, 1, M::Enable}, {0, 0, M::CenterAnimationThenEnable},
                          {0, 1, M::CenterAnimationThenEnable}, {1, 0, M::Disable}, {7, 1, M::Disable},
                          // Playback disables whatever the type.
                          {2, 2, M::Disable}, {0, 2, M::Disable}, {0, 6, M::Disable}, {2, 3, M::Disable}};
    for (const auto& c : cases) {
        EXPECT_EQ(meteringAction(c.type, c.mode), c.action) << "type " << c.type << " mode " << c.mode;
    }

    EXPECT_EQ(tapAction(true, true, true), TapAction::CloseSidePanel);
    EXPECT_EQ(tapAction(false, false, false), TapAction::GridTap);
    EXPECT_EQ(tapAction(false, true, false), TapAction::None);
    EXPECT_EQ(tapAction(false, false, true), TapAction::None);
}

TEST(FPVDisplayModel, GridTakesThePicturesRows) {
    const ui::Rect overlay{5, 0, 667, 375};
    EXPECT_EQ(gridFrame(overlay, {0, 20, 600, 335}), (ui::Rect{5, 20, 667, 335}));
    EXPECT_EQ(gridFrame(overlay, {0, 20, 0, 335}), overlay);
    EXPECT_EQ(gridFrame(overlay, {0, 20, 600, 0}), overlay);
}

TEST(FPVDisplayModel, WhichViewsShow) {
    struct Case {
        ViewsInput in;
        bool controlsHidden, playbackHidden, pitchHidden, takeoffShown;
        unsigned tutorial;
        bool fpvTutorial;
    };
    const Case cases[] = {
        // Full screen, photo work: everything of the live view.
        {{0, 0, false, 0, 2}, false, true, false, true, 1, true},
        // Playback (and its multiple-edit form): the playback screen, no controls.
        {{2, 0, false, 0, 2}, true, false, true, true, 3, false},
        {{6, 0, false, 0, 0}, true, false, true, false, 3, false},
        // The widget keeps the controls and the playback hidden, even in playback; no tutorial.
        {{2, 1, false, 0, 2}, true, true, true, true, 0, false},
        {{0, 1, false, 0, 0}, true, true, true, false, 0, false},
        // The pilot hid the controls.
        {{1, 0, true, 0, 3}, true, true, true, true, 1, true},
        // The capture settings panel hides the pitch indicator only.
        {{0, 0, false, 7, 2}, false, true, true, true, 1, true},
        {{0, 0, false, 6, 1}, false, true, false, false, 1, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        const ViewsStatus s = viewsStatus(c.in);
        EXPECT_EQ(s.cameraControlsHidden, c.controlsHidden);
        EXPECT_EQ(s.playbackHidden, c.playbackHidden);
        EXPECT_EQ(s.pitchHidden, c.pitchHidden);
        EXPECT_EQ(s.takeoffGohomeShown, c.takeoffShown);
        EXPECT_EQ(s.tutorialViewType, c.tutorial);
        EXPECT_EQ(s.layoutFPVTutorial, c.fpvTutorial);
    }
}

}  // namespace
