// What the camera layer decides without its views: the bar's button road,
// the shutter sounds and icons, the recording chimes and time, the grid per
// work mode, the shutter bounds and date rules, the toggles' writes and the
// shutter's bytes.

#include <gtest/gtest.h>

#include <optional>

#include "camera/controller/ZYRCameraControllerModel.h"
#include "protocol/commands/ZYRCameraRecords.h"

namespace model = ZYRCameraControllerModel;
using A = ZYRCameraButtonAction;

// Types 0 to 7 lead to TakePhoto and differ just in their sound; 8 to 16 have an action of their
// own and no sound. 17 is the first number past the list and 0xFFFFFFFF the largest the type can
// hold: both must give None and a null sound, so an unknown type does nothing.
TEST(ZYRCameraControllerModel, ButtonRoadAndShutterSounds) {
    struct Case {
        std::uint32_t type;
        A action;
        const char* sound;
    };
    const Case cases[] = {
        {0, A::TakePhoto, "shutter_1.wav"},      {1, A::TakePhoto, "shutter_3.wav"},
        {2, A::TakePhoto, "shutter_5.wav"},      {3, A::TakePhoto, "shutter_7.wav"},
        {4, A::TakePhoto, "shutter_1.wav"},      {5, A::TakePhoto, "shutter_3.wav"},
        {6, A::TakePhoto, "shutter_5.wav"},      {7, A::TakePhoto, "shutter_1.wav"},
        {8, A::StopTimeLapse, nullptr},          {9, A::StartVideo, nullptr},
        {10, A::StopVideo, nullptr},             {11, A::EnterPlayback, nullptr},
        {12, A::ExposureToggle, nullptr},        {13, A::OpenCaptureMenu, nullptr},
        {14, A::VideoClip, nullptr},             {15, A::AELockToggle, nullptr},
        {16, A::ToggleFN, nullptr},              {17, A::None, nullptr},
        {0xFFFFFFFFu, A::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(model::buttonAction(c.type), c.action);
        const char* sound = model::shutterSound(c.type);
        if (c.sound) {
            ASSERT_NE(sound, nullptr);
            EXPECT_STREQ(sound, c.sound);
        } else {
            EXPECT_EQ(sound, nullptr);
        }
    }
}

TEST(ZYRCameraControllerModel, ShutterIconTableLeavesOutOfTablePairs) {
    struct Case {
        int mode;
        std::uint32_t count;
        // 0 is a real icon type, so "not in the table" needs nullopt; a caller that read it as 0
        // would change the icon instead of leaving it.
        std::optional<std::uint32_t> type;
    };
    const Case cases[] = {
        {1, 0, 0u},    {1, 9, 0u},    {3, 1, 7u},  {4, 3, 1u},  {4, 5, 2u},  {4, 7, 3u},  {4, 4, std::nullopt},
        {4, 259, 1u},  // the count is read as 8 bits
        {5, 3, 5u},    {5, 5, 6u},    {5, 7, std::nullopt},      {6, 2, 4u},  {2, 3, std::nullopt},
        {0, 3, std::nullopt},         {7, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.count);
        EXPECT_EQ(model::shutterIconType(c.mode, c.count), c.type);
    }
}

TEST(ZYRCameraControllerModel, RecordChimesPerEdgeAndTheTimeText) {
    struct Edge {
        std::uint8_t from, to;
        const char* sound;
    };
    // The sound hangs on the change, not on the state reached: entering 2 chimes the start, 2 to 3
    // and 3 to 0 both chime the end, and 2 to 2 is silent because nothing changed. A stop that
    // skips 3 (2 to 0) still chimes once.
    const Edge edges[] = {{0, 1, nullptr},  {1, 2, "video_voice.mp3"}, {2, 3, "end_video_record.mp3"},
                          {3, 0, "end_video_record.mp3"}, {2, 2, nullptr}, {0, 2, "video_voice.mp3"},
                          {2, 0, "end_video_record.mp3"}, {0, 0, nullptr}, {2, 1, nullptr}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(testing::Message() << int(e.from) << "->" << int(e.to));
        const char* sound = model::recordSound(e.from, e.to);
        if (e.sound) {
            ASSERT_NE(sound, nullptr);
            EXPECT_STREQ(sound, e.sound);
        } else {
            EXPECT_EQ(sound, nullptr);
        }
    }
    // 3725 is 1 x 3600 + 2 x 60 + 5. Below an hour the hours are left out, so 125 gives two
    // fields. 65535 is the largest 16-bit time: 18 x 3600 = 64800 leaves 735, which is 12:15.
    EXPECT_EQ(model::recordTimeText(3725), "01:02:05");
    EXPECT_EQ(model::recordTimeText(125), "02:05");
    EXPECT_EQ(model::recordTimeText(0), "00:00");
    EXPECT_EQ(model::recordTimeText(65535), "18:12:15");
}

TEST(ZYRCameraControllerModel, GridDateAndShutterBoundsRules) {
    ZYRCameraPushStatusInfoStruct status{};
    for (std::uint8_t mode : {0, 1}) {
        status.workMode = mode;
        // In photo and video work the chosen kind passes through unchanged, 0 included.
        EXPECT_EQ(model::gridKind(&status, 2), 2);
        EXPECT_EQ(model::gridKind(&status, 0), 0);
    }
    status.workMode = 2;  // playback
    EXPECT_EQ(model::gridKind(&status, 2), 0);
    EXPECT_EQ(model::gridKind(nullptr, 1), 0);

    // The date is due while this state bit is 0 and no longer once it is 1.
    status.setStateBits(2, 1, 0);
    EXPECT_TRUE(model::needsDateSync(status));
    status.setStateBits(2, 1, 1);
    EXPECT_FALSE(model::needsDateSync(status));

    // The arguments are the exposure mode, then the camera mode; of the pairs tried, 2 with 0
    // alone passes.
    EXPECT_TRUE(model::passesShutterBounds(2, 0));
    EXPECT_FALSE(model::passesShutterBounds(2, 1));  // video
    EXPECT_FALSE(model::passesShutterBounds(1, 0));
    EXPECT_FALSE(model::passesShutterBounds(4, 0));
}

TEST(ZYRCameraControllerModel, ExposureAndAELockToggles) {
    using Bytes = std::array<std::uint8_t, 2>;
    // From mode 1 the toggle goes to the remembered mode, the third argument; from another mode it
    // goes back to 1 and ignores the remembered one. The second byte is 0 either way, and without
    // a valid mode there is nothing to write.
    EXPECT_EQ(model::exposureToggle(true, 1, 4), (Bytes{4, 0}));
    EXPECT_EQ(model::exposureToggle(true, 2, 4), (Bytes{1, 0}));
    EXPECT_EQ(model::exposureToggle(true, 4, 2), (Bytes{1, 0}));
    EXPECT_EQ(model::exposureToggle(false, 1, 4), std::nullopt);

    struct Case {
        // In order the state holds: exposure mode valid, exposure mode, lock valid, lock write
        // under way, locked.
        model::AELockState state;
        // true writes a lock, false a release, and nullopt writes nothing, so false must not be
        // taken for "no write".
        std::optional<bool> write;
    };
    const Case cases[] = {
        {{true, 1, true, false, false}, true},          // automatic, unlocked: lock
        {{true, 4, true, false, false}, std::nullopt},  // manual, unlocked: never locked
        {{true, 4, true, false, true}, false},          // manual, locked: release
        {{false, 0, true, false, true}, false},         // no valid mode, locked: release
        {{false, 0, true, false, false}, std::nullopt}, // no valid mode counts as manual
        {{true, 1, true, true, false}, std::nullopt},   // a lock write under way
        {{true, 1, false, false, false}, std::nullopt}, // the lock has no valid value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state.exposureMode) << c.state.exposureValid << c.state.locked);
        EXPECT_EQ(model::aeLockToggle(c.state), c.write);
    }
}

TEST(ZYRCameraControllerModel, ShutterBytesPutTheFlagInTheTopBit) {
    using Bytes = std::array<std::uint8_t, 4>;
    // 0x8001 with the flag: the integer part's top bit is dropped and the flag takes its place.
    EXPECT_EQ(model::shutterBytes(2, 0x8001, 5, true), (Bytes{2, 0x01, 0x80, 5}));
    EXPECT_EQ(model::shutterBytes(2, 0x8001, 5, false), (Bytes{2, 0x01, 0x00, 5}));
    // 500 is 0x01F4: the low byte 0xF4 goes first, then the high byte 0x01 with the flag's 0x80
    // added gives 0x81.
    EXPECT_EQ(model::shutterBytes(1, 500, 0, true), (Bytes{1, 0xF4, 0x81, 0}));
}
