// Camera commands: builder bodies, the pushes' readers and the value texts.

#include <gtest/gtest.h>

#include <cstring>

#include "CommandTestSupport.h"
#include "fnd/Clock.h"
#include "fnd/Date.h"
#include "fnd/DateFormatter.h"
#include "protocol/commands/NSString+ZYRCameraPushStatusInfo.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraPlaybackCommands.h"
#include "protocol/commands/ZYRCommandsText.h"

// Table test of the request builders: each row's body is compared as hex text, and then the header
// fields that all rows share are checked.
TEST(CameraCommands, BuilderBodies) {
    struct Case { const char* what; ZYRPackPtr pack; const char* body; };
    // Words go out low byte first, so 0x01C2 becomes c2 01. One-byte bodies keep the low byte
    // alone: ISO 0x1234 becomes 34 and photo type 0x102 becomes 02. In the shutter record, 100
    // with the fraction flag in bit 15 is 0x8064, sent as 64 80, followed by the decimal 05; the
    // leading byte is 01 there and 00 for the zero record. Quick view sets bit 7 beside the
    // seconds, so 3 gives 83, while 0 gives plain 00.
    const Case cases[] = {
        {"ISO 0x1234", ZYRCameraSetISOPack::packWithType(0x1234), "34"},
        {"proportion 1", ZYRCameraSetImageSizePack::packWithProportionType(1), "04 01"},
        {"image size word", ZYRCameraSetImageSizePack::packWithType(0x0104), "04 01"},
        {"aperture", ZYRCameraSetAperturePack::packWithType(0x01C2), "c2 01"},
        {"exposure mode", ZYRCameraSetExposureModePack::packWithExposureMode(3, 7), "03 07"},
        {"time lapse", ZYRCameraSetTimeLapsePack::packWithType(0x03E80502u), "02 05 e8 03"},
        {"shutter word", ZYRCameraSetShutterSpeedPack::packWithType(0x05806401u), "01 64 80 05"},
        {"shutter record", ZYRCameraSetShutterSpeedPack::packWithShutterSpeed(ShutterSpeedValue::make(100, true, 5)), "01 64 80 05"},
        {"shutter zero", ZYRCameraSetShutterSpeedPack::packWithShutterSpeed(ShutterSpeedValue::make(0, true, 0)), "00 00 80 00"},
        {"video format", ZYRCameraSetVideoFormatPack::packWithType(CameraVideoFormat{10, 3, {1, 2, 3}}), "0a 03 01 02 03"},
        {"quick view 3 s", ZYRCameraSetQuickViewPack::packWithSeconds(3), "83"},
        {"quick view off", ZYRCameraSetQuickViewPack::packWithSeconds(0), "00"},
        {"caption on", ZYRCameraSetVideoCaptionPack::packWithCaptionOn(true), "80"},
        {"take photo", ZYRCameraTakePhotoPack::packWithType(0x102), "02"},
        {"load defaults", ZYRCameraLoadCameraParamPack::packWithType(0), "00"},
        {"delete", ZYRCameraDeletePhotoPack::packWithType(0x0201), "01 02"},
        {"virtual button", ZYRCameraVirtualButtonPack::packWithType(17), "11"},
        {"get AE lock", ZYRBasePack::createRequest<ZYRCameraGetAELockPack>(), ""},
    };
    for (const Case& c : cases) {
        // The rows share the same expectation lines, so the trace is what names the failing row.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bodyHex(*c.pack), c.body);
        EXPECT_EQ(c.pack->cmdSet(), 2);
        EXPECT_EQ(c.pack->extHeader()->receiverType(), 1);
        EXPECT_EQ(c.pack->extHeader()->senderType(), 2);
        EXPECT_EQ(c.pack->extHeader()->isNeedRes(), 2);
    }
}

// Pins the retry settings per command: 0.5 s for spot metering, 0.7 s for format and load, each
// with two retries, and 2.0 s without retries for ISO.
TEST(CameraCommands, RetrySettingsOfTheBuilders) {
    auto spot = ZYRCameraSetSpotMeteringAreaPack::packWithType(4);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which is too tight for an interval
    // that passed through float: 0.7f would fail against 0.7.
    EXPECT_DOUBLE_EQ(spot->retryInterval(), 0.5);
    EXPECT_EQ(spot->retryTime(), 2u);
    auto format = ZYRBasePack::createRequest<ZYRCameraFormatSDCardPack>();
    EXPECT_DOUBLE_EQ(format->retryInterval(), 0.7);
    EXPECT_EQ(format->retryTime(), 2u);
    EXPECT_EQ(format->bodyLength(), 0);
    auto load = ZYRCameraLoadCameraParamPack::packWithType(0);
    EXPECT_DOUBLE_EQ(load->retryInterval(), 0.7);
    EXPECT_EQ(load->retryTime(), 2u);
    auto iso = ZYRCameraSetISOPack::packWithType(1);
    EXPECT_DOUBLE_EQ(iso->retryInterval(), 2.0);
    EXPECT_EQ(iso->retryTime(), 0u);
}

// Clock and zone are both fixed, so the result does not depend on the machine. The body is the
// year low byte first, then month, day, hour, minute and second: 2015 is 0x07DF, sent as df 07,
// and hour 18 is 12 in hex.
TEST(CameraCommands, CurrentDateInLocalTime) {
    fnd::ScopedManualClock clock;
    // The zone has to be in place before fromLocal turns the local fields into an instant; a
    // change between that call and the builder would shift the hour in the body.
    fnd::setTimeZoneForTesting("Europe/Berlin");
    clock->setWallNow(fnd::Date::fromLocal(2015, 3, 7, 18, 5, 9).timeIntervalSince1970());
    auto p = ZYRCameraSetDateParamPack::packWithTypeOfCurrentDate();
    EXPECT_EQ(bodyHex(*p), "df 07 03 07 12 05 09");
    fnd::setTimeZoneForTesting("");
}

// The scale travels as hundredths and is truncated, not rounded: 0.999 gives 99, where rounding
// would give 100.
TEST(CameraCommands, PlaybackZoom) {
    const std::pair<float, std::uint16_t> cases[] = {{1.5f, 150}, {3.0f, 300}, {0.999f, 99}, {1.0f, 100}, {0.0f, 0}};
    for (const auto& [scale, hundredths] : cases) {
        auto p = ZYRCameraPlaybackScaleControlPack::packForScale(scale);
        EXPECT_EQ(p->zoomRatio(), hundredths) << scale;
        // Zoom control leaves the need-response field at 0, in contrast to the value 2 expected of
        // the requests in BuilderBodies.
        EXPECT_EQ(p->extHeader()->isNeedRes(), 0);
        EXPECT_EQ(p->bodyLength(), 2);
    }
    // The other fields start at zero. Distinct values in two of them then prove their offsets in
    // the 41-byte body: zoomRatio at byte 15 and busyState at byte 38.
    PlaybackParamInfo info{};
    info.busyState = 2;
    info.zoomRatio = 250;
    auto push = ZYRCameraPushPlaybackParamPack::packWithType(info);
    EXPECT_EQ(push->bodyLength(), 41);
    EXPECT_EQ(push->u16At(15), 250);
    EXPECT_EQ(push->u8At(38), 2);
}

// Checks which card states count as errors, and how a push shorter than its record is read.
TEST(CameraCommands, StatusPushCardErrors) {
    struct Case { int state; bool error; };
    const Case cases[] = {{2, true}, {6, true}, {10, true}, {5, false}, {12, false}, {0, false}, {15, false}};
    for (const Case& c : cases) {
        ZYRCameraPushStatusInfoStruct s{};
        s.setSDCardState(static_cast<std::uint8_t>(c.state));
        s.setHasSDCard(true);
        std::uint8_t word[4];
        // The check takes raw bytes, so the leading four bytes of the record, which hold the card
        // bits, are copied out for it.
        std::memcpy(word, &s, 4);
        EXPECT_EQ(ZYRCameraPushStatusInfoPack::checkIsSDCardError(word), c.error) << c.state;
    }
    // A null pointer is accepted and reports no error.
    EXPECT_FALSE(ZYRCameraPushStatusInfoPack::checkIsSDCardError(nullptr));

    // A short push reads as its bytes followed by zeros.
    auto push = receivedPush<ZYRCameraPushStatusInfoPack>(fnd::Data::fromHex("00 04 00 00 03"));
    // Five bytes do not fill the record, so the typed pointer is null; requestRecord still works
    // because it returns a zero-filled copy.
    EXPECT_EQ(push->requestBody(), nullptr);
    const ZYRCameraPushStatusInfoStruct status = push->requestRecord();
    // The 04 in byte 1 reads as card state 1, and the 03 in byte 4 as the work mode.
    EXPECT_EQ(status.SDCardState(), 1);
    EXPECT_FALSE(status.hasSDCard());
    EXPECT_EQ(status.workMode, 3);
    EXPECT_EQ(status.cameraType, 0);
}

// The style depends on contrast, saturation and sharpness together: (1, 0, 1) is 1, (0, 0, -1) is
// 2 and all zeros is 0. The remaining rows match none of these and give 3, even when they differ
// in one value, as (0, 0, 1) does.
TEST(CameraCommands, PictureStyleAndCaptureRecord) {
    struct Case { int contrast, saturation, sharpness; std::uint32_t style; };
    const Case cases[] = {{1, 0, 1, 1}, {0, 0, -1, 2}, {0, 0, 0, 0}, {-1, 0, 0, 3}, {1, 1, 1, 3}, {0, 0, 1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(pictureStyleOfCaptureParam(static_cast<std::int8_t>(c.contrast), static_cast<std::int8_t>(c.saturation),
                                             static_cast<std::int8_t>(c.sharpness)),
                  c.style)
            << c.contrast << c.saturation << c.sharpness;

    CaptureParamInfo info{};
    // A zero speed with a zero decimal means that no shutter speed is set, whereas 0 with decimal
    // 5 below counts as a value.
    info.shutterSpeed = ShutterSpeedValue::make(0, true, 0);
    EXPECT_EQ(info.shutterSpeedSetting().hasValue, 0);
    info.shutterSpeed = ShutterSpeedValue::make(0, false, 5);
    EXPECT_EQ(info.shutterSpeedSetting().hasValue, 1);

    // Marks three bytes of a full-length body to pin their fields: iso at 5, sharpe at 27 and
    // aeLock at 56, the last byte. The 0xFF must read as -1, which shows that sharpe is signed.
    fnd::Data body(57);
    body[5] = 9;
    body[27] = 0xFF;
    body[56] = 1;
    auto push = receivedPush<ZYRCameraPushCaptureParamPack>(body);
    // ASSERT leaves the test here on null, before the lines below dereference the pointer.
    ASSERT_NE(push->requestBody(), nullptr);
    EXPECT_EQ(push->requestBody()->iso, 9);
    EXPECT_EQ(push->requestBody()->sharpe, -1);
    EXPECT_EQ(push->requestBody()->aeLock, 1);
}

TEST(CameraCommands, VideoFileNamePush) {
    auto full = receivedPush<ZYRCameraPushVideoFileNamePack>(fnd::Data::fromString("100MEDIA\\CLIP_0012.MOV"));
    EXPECT_EQ(full->videoFileName(), "100MEDIA\\CLIP_0012.MOV");
    // A name of 32 characters has to come back whole, with nothing cut off for a terminator.
    fnd::Data thirtyTwo = fnd::Data::fromString(std::string(32, 'A'));
    auto exact = receivedPush<ZYRCameraPushVideoFileNamePack>(thirtyTwo);
    EXPECT_EQ(exact->videoFileName(), std::string(32, 'A'));
}

// The picker text leaves out the "1/" of a fraction, and the top bar shows it. Seconds end in a
// double quote in the picker and in two apostrophes in the top bar. The decimal is a tenths digit
// that is dropped when zero: 12 with decimal 5 reads 12.5, and 8 with decimal 0 reads 8.
TEST(CameraValueTexts, ShutterSpeeds) {
    struct Case { std::uint16_t value; bool fraction; std::uint8_t decimal; const char* picker; const char* topbar; };
    const Case cases[] = {
        {500, true, 0, "500", "1/500"}, {12, true, 5, "12.5", "1/12.5"},
        {2, false, 5, "2.5\"", "2.5''"}, {8, false, 0, "8\"", "8''"},
    };
    for (const Case& c : cases) {
        const ShutterSpeedValue s = ShutterSpeedValue::make(c.value, c.fraction, c.decimal);
        EXPECT_EQ(stringWithShutterSpeed(s), c.picker);
        EXPECT_EQ(topbarStringWithShutterSpeed(s), c.topbar);
    }
}

// Code 16 is zero and each step is a third of a stop, shown to one decimal: 14 is -2/3, written
// -0.7, and 0 is -16/3, written -5.3. Zero itself has neither sign nor decimal.
TEST(CameraValueTexts, ExposureCompensation) {
    const std::pair<int, const char*> cases[] = {{16, "0"}, {15, "-0.3"}, {14, "-0.7"}, {13, "-1.0"}, {17, "+0.3"},
                                                 {18, "+0.7"}, {19, "+1.0"}, {31, "+5.0"}, {1, "-5.0"}, {0, "-5.3"}};
    for (const auto& [code, text] : cases) EXPECT_EQ(stringWithExposureCompensation(static_cast<std::uint8_t>(code)), text) << code;
}

TEST(CameraValueTexts, FormatsAndTimes) {
    struct Video { int res, rate; std::optional<std::string> text; };
    // Resolution and rate must both be known. The last three rows give no text: rates 7 and 0 with
    // the known resolution 10, and resolution 5 with the known rate 3.
    const Video videos[] = {{10, 3, "1080P 30"}, {22, 6, "4K 60"}, {16, 1, "4K 24"}, {4, 5, "720P 50"},
                            {10, 7, std::nullopt}, {5, 3, std::nullopt}, {10, 0, std::nullopt}};
    for (const Video& v : videos)
        EXPECT_EQ(stringForVideoFormat(static_cast<std::uint8_t>(v.res), static_cast<std::uint8_t>(v.rate)), v.text) << v.res << "," << v.rate;

    const std::pair<int, std::optional<std::string>> captures[] = {{0, "RAW"}, {1, "JPEG"}, {2, "J+R"}, {3, std::nullopt}};
    for (const auto& [code, text] : captures) EXPECT_EQ(stringForCaptureFormat(static_cast<std::uint8_t>(code)), text);

    // Arguments are hours, minutes and seconds. The hour part is left out when zero, while minutes
    // and seconds stay, so zero time is 00:00.
    EXPECT_EQ(stringForTimeFormat(0, 5, 7), "05:07");
    EXPECT_EQ(stringForTimeFormat(1, 0, 9), "01:00:09");
    EXPECT_EQ(stringForTimeFormat(0, 0, 0), "00:00");
}

// The video text joins the last folder and the file stem with an underscore, dropping the
// extension and outer folders such as DCIM. The preview text puts ZYR in place of the prefix and
// pads the number to four digits, so CLIP_7 becomes ZYR_0007. Without a folder neither text
// exists; without an underscore before the number there is no preview text.
TEST(CameraValueTexts, FileNames) {
    struct Case { const char* path; std::optional<std::string> video; std::optional<std::string> preview; };
    const Case cases[] = {
        {"100MEDIA\\CLIP_0012.MOV", "100MEDIA_CLIP_0012", "100MEDIA_ZYR_0012"},
        {"DCIM\\100MEDIA\\CLIP_7.MP4", "100MEDIA_CLIP_7", "100MEDIA_ZYR_0007"},
        {"CLIP_0012.MOV", std::nullopt, std::nullopt},
        {"100MEDIA\\CLIP0012.MOV", "100MEDIA_CLIP0012", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stringForVideoFileName(c.path), c.video) << c.path;
        EXPECT_EQ(stringForPreviewVideoFileName(c.path), c.preview) << c.path;
    }
    // A null path gives no text, just like a path without a folder.
    EXPECT_EQ(stringForVideoFileName(nullptr), std::nullopt);
}

// States 13 and 15 share the unknown-error key with state 10. When the second argument is false
// the no-card key wins over the state, as state 8 shows.
TEST(CameraValueTexts, CardStateKeysAndTexts) {
    const std::pair<int, const char*> keys[] = {
        {0, "topbar_sdcard_error_normal"}, {1, "topbar_sdcard_error_no_sdcard"}, {2, "topbar_sdcard_error_invalid_sdcard"},
        {5, "topbar_sdcard_error_formating"}, {8, "topbar_sdcard_error_sdcard_full"},
        {10, "topbar_sdcard_error_sdcard_unknow_error"}, {11, "topbar_sdcard_error_sdcard_index_full"},
        {12, "topbar_sdcard_error_sdcard_initing"}, {13, "topbar_sdcard_error_sdcard_unknow_error"},
        {15, "topbar_sdcard_error_sdcard_unknow_error"}};
    // The keys are C strings, so EXPECT_STREQ compares their characters rather than their
    // addresses.
    for (const auto& [state, key] : keys) EXPECT_STREQ(sdStateKey(state, true), key) << state;
    EXPECT_STREQ(sdStateKey(8, false), "topbar_sdcard_error_no_sdcard");

    EXPECT_EQ(stringWithSDState(8, true), "");  // no string table yet: the fallback
    // The brackets show that a text came through the provider and reveal which key was looked up.
    ZYRCommandsText::setLocalizedStringProvider([](const std::string& key) { return "<" + key + ">"; });
    EXPECT_EQ(stringWithSDState(8, false), "<topbar_sdcard_error_no_sdcard>");
    EXPECT_EQ(stringWithSDState(8, true), "<topbar_sdcard_error_sdcard_full>");
    // The provider is shared beyond this test; left in place, it would give bracketed texts to
    // later tests and break the empty-fallback check above on a repeated run.
    ZYRCommandsText::resetProviders();
}
