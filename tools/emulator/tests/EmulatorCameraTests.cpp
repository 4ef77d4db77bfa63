// The emulated camera through the application's pack manager on the manual
// clock: the capture and recording states the control words start and the
// card allows, the time-lapse, the status and capture pushes (a table write
// shows in the next one, the camera's own exposure, bounds and dial menu),
// the work-mode, quick-view, spot-area, focus and clock requests, the
// exposure writes under the reply rules, the remote controller's buttons, and
// the `camera`, `rc` and `card` commands with the `state` line.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fnd/Format.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

using emulator::EmulatorCamera;
using emulator::EmulatorProtocolDevice;

// status() asks the model directly, while capture() and pushedWorkMode() read what the device
// really pushed. All three move the clock first, by 0.1 or 0.2 s, so a row of checks takes time of
// its own and the waits in the tests have to allow for it.
class EmulatorCameraTest : public emulator::testing::AircraftTest {
public:
    EmulatorCamera& model() { return camera->camera(); }
    // A control record with this camera word, as the application's channel sends it.
    void word(std::uint32_t cameraWord, std::uint16_t data = 0) {
        // `data` goes with the word: the number of shots for a burst, or the interval for a
        // time-lapse.
        ControllStatusData r{cameraWord, 0, 1, 0, data, 0};
        r.updateChecksum();
        PackExtHeader ext;
        ext.sender = PackDevice::make(2, 0);
        ext.receiver = PackDevice::make(emulator::EmulatorControlRecord::kGroundRadio, 0);
        ext.setIsNeedRes(2);
        // The number goes up with each record, so the same word sent twice still makes two
        // different frames.
        ext.setSeqNum(seq++);
        ext.cmdSet = 1;
        ext.cmdID = 1;
        device->commandBytesFromApp(
            EmulatorProtocolDevice::encodeFrame(ext, nullptr, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&r), sizeof r))
                .view());
    }
    // The status the camera pushes now.
    ZYRCameraPushStatusInfoStruct status() {
        // The record is zeroed before the model fills it, so a field the model leaves alone reads
        // 0 and not stack garbage.
        runSeconds(0.1);
        ZYRCameraPushStatusInfoStruct s;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        model().fillStatus(s);
        return s;
    }
    CaptureParamInfo capture() {
        // Capture pushes come five a second, so 0.2 s is one whole period and the last push was
        // made after the change under test.
        runSeconds(0.2);
        return last<CaptureParamInfo>(2, 129, 1);
    }
    // Sends and leaves the reply to come; the state and reply as they arrive.
    struct Pending {
        // Stays 0 until the callback runs, which tells a reply still awaited from one that came or
        // timed out.
        unsigned state = 0;
        ZYRPackPtr reply;
    };
    // The callback shares ownership of the record, so a late reply or timeout has somewhere to
    // write even if the test has let go of it.
    std::shared_ptr<Pending> sendPending(const ZYRPackPtr& pack) {
        auto pending = std::make_shared<Pending>();
        manager->sendPack(pack, [pending](const ZYRPackPtr& r, unsigned s) {
            pending->state = s;
            pending->reply = r;
        });
        runSeconds(0.1);
        return pending;
    }
    // The result byte of the reply to `pack`; -1 without a reply.
    int resultOf(const ZYRPackPtr& pack) {
        ZYRPackPtr reply;
        // Covers a timeout as well as a reply that has not come within the 0.1 s send() waits, so
        // a delayed reply also reads as -1.
        if (send(pack, &reply) != PackStateReplied || !reply) return -1;
        return reply->result();
    }
    std::uint8_t pushedWorkMode() {
        // Read from the pushed frames and not from the model, so it shows what the application
        // would be told.
        runSeconds(0.2);
        return last<ZYRCameraPushStatusInfoStruct>(2, 128, 1).workMode;
    }
    std::uint16_t seq = 1;
};

// The megabytes are gone as soon as the shot starts: they are checked while the capture state is
// still 1. The shot is followed by a storing phase with its own duration.
TEST_F(EmulatorCameraTest, APhotoHoldsTheCaptureStateThenStoresAndTakesItsMegabytes) {
    word(controllPhotoWord(1));
    auto s = status();
    EXPECT_EQ(s.captureState(), 1);
    EXPECT_FALSE(s.isDDRStoring());
    EXPECT_EQ(+s.sdCardRemainCapacity, EmulatorCamera::kCardMegabytes - EmulatorCamera::kPhotoMegabytes);
    EXPECT_EQ(+s.sdCardTotalCapacity, EmulatorCamera::kCardMegabytes);
    // The zero word lets go of the button. The second photo word is then a change and not a
    // repeat, so it is the running shot that keeps it from being taken.
    word(0);
    word(controllPhotoWord(1));  // busy: not taken
    // status() has already used 0.1 s of the shot, so after this wait the shot is over and the
    // storing has begun.
    runSeconds(EmulatorCamera::kShotSeconds);
    s = status();
    EXPECT_EQ(s.captureState(), 0);
    EXPECT_TRUE(s.isDDRStoring());
    runSeconds(EmulatorCamera::kStoreSeconds);
    s = status();
    EXPECT_FALSE(s.isDDRStoring());
    // Still one: the photo word sent during the shot was dropped, not queued for later.
    EXPECT_EQ(model().photosTaken(), 1u);

    // A burst of five holds the capture state for five shots.
    word(0);
    word(controllPhotoWord(kControllPhotoTypeBurst), 5);
    // Four shot times and the 0.1 s in status() end inside the fifth shot; one more shot time and
    // another 0.1 s end just past it.
    runSeconds(4 * EmulatorCamera::kShotSeconds);
    EXPECT_EQ(status().captureState(), 1);
    runSeconds(EmulatorCamera::kShotSeconds);
    EXPECT_EQ(status().captureState(), 0);
    // One single photo and a burst of five make six, each taking its own megabytes.
    EXPECT_EQ(model().photosTaken(), 6u);
    EXPECT_EQ(model().freeMegabytes(), EmulatorCamera::kCardMegabytes - 6 * EmulatorCamera::kPhotoMegabytes);
}

TEST_F(EmulatorCameraTest, ARecordingStartsRunsSavesAndCountsItsSeconds) {
    // The recording state goes from 1 while starting to 2 while running, 3 while saving and back
    // to 0. The start and save phases last a fixed time, which the waits below step over.
    word(kControllWordStartVideo);
    EXPECT_EQ(status().isVideoRecording(), 1);
    runSeconds(EmulatorCamera::kRecordStartSeconds);
    EXPECT_EQ(status().isVideoRecording(), 2);
    runSeconds(3);
    // The status() calls add a few tenths to the three seconds, and a second that has only begun
    // is not counted.
    EXPECT_EQ(+status().recordTime, 3);
    EXPECT_EQ(run("camera record-time 600"), "emulator: camera record time 600 s");
    runSeconds(1);
    // The command sets the count of the running recording, which goes on from there: 600 and about
    // 1.1 s more read as 601.
    EXPECT_EQ(+status().recordTime, 601);
    word(kControllWordStopVideo);
    EXPECT_EQ(status().isVideoRecording(), 3);
    runSeconds(EmulatorCamera::kRecordSaveSeconds);
    const auto s = status();
    EXPECT_EQ(s.isVideoRecording(), 0);
    // The count goes back to 0 once the file is saved, and with no recording the command has
    // nothing to set and says so.
    EXPECT_EQ(+s.recordTime, 0);
    EXPECT_EQ(run("camera record-time 5"), "emulator: the camera is not recording");
}

TEST_F(EmulatorCameraTest, NothingStartsWithoutAUsableCardOrWhileBusy) {
    struct Case {
        const char* setup;
        const char* undo;
    };
    // Each case is undone at the end of its pass, so the next one meets a single obstacle and a
    // refusal can be put down to it.
    for (const Case c : {Case{"card none", "card ok"}, Case{"card full", "card ok"}, Case{"card index-full", "card ok"},
                         Case{"card state 3", "card ok"}, Case{"card free 10", "card free 15000"},
                         Case{"camera busy on", "camera busy off"}}) {
        SCOPED_TRACE(c.setup);
        // rfind at position 0 matches only there, which makes it a test for the prefix.
        ASSERT_EQ(run(c.setup).rfind("emulator: ", 0), 0u);
        const auto before = model().photosTaken();
        // Photo, recording and time-lapse are each tried, with a zero word between them so that
        // every start word is a change. None may leave a trace once the obstacle is lifted either,
        // because the next case counts from a fresh `before`.
        word(controllPhotoWord(1));
        word(0);
        word(kControllWordStartVideo);
        word(0);
        word(controllPhotoWord(kControllPhotoTypeTimed), kControllTimedShotsData + 2);
        word(0);
        const auto s = status();
        EXPECT_EQ(s.captureState(), 0);
        EXPECT_EQ(s.isVideoRecording(), 0);
        EXPECT_FALSE(s.contiCapture());
        EXPECT_EQ(model().photosTaken(), before);
        run(c.undo);
    }
    // A slow card still takes photos.
    run("card slow");
    word(controllPhotoWord(1));
    // The count runs over the whole test, so 1 also shows that none of the refused words above
    // took a photo.
    EXPECT_EQ(model().photosTaken(), 1u);
}

TEST_F(EmulatorCameraTest, ATimeLapseShootsAtItsIntervalUntilStopped) {
    // The interval in seconds is added to the base value: here a shot every 3 s, the first at
    // once.
    word(controllPhotoWord(kControllPhotoTypeTimed), kControllTimedShotsData + 3);
    EXPECT_TRUE(status().contiCapture());
    EXPECT_EQ(model().photosTaken(), 1u);
    // With the 0.1 s in status() this ends at 6.2 s, after the shots at 0, 3 and 6 s.
    runSeconds(6.1);
    EXPECT_EQ(model().photosTaken(), 3u);
    word(kControllWordStopTimeLapse);
    // Without the stop, shots at 9 and 12 s would fall into this wait and raise the count to five.
    runSeconds(6);
    EXPECT_FALSE(status().contiCapture());
    EXPECT_EQ(model().photosTaken(), 3u);
}

TEST_F(EmulatorCameraTest, TheStatusPushCarriesTheCamera) {
    run("card free 300");
    word(kControllWordStartVideo);
    // One second takes the recording past its start phase, so the push shows state 2.
    runSeconds(1);
    const auto pushed = last<ZYRCameraPushStatusInfoStruct>(2, 128, 1);
    // A second of recording has not lowered the free space the command set. The number of photos
    // left is that space divided by a photo's size, rounded down.
    EXPECT_EQ(+pushed.sdCardRemainCapacity, 300u);
    EXPECT_EQ(+pushed.remainPhotoNum, 300u / EmulatorCamera::kPhotoMegabytes);
    EXPECT_EQ(pushed.isVideoRecording(), 2);
    EXPECT_TRUE(pushed.hasSDCard());
}

TEST_F(EmulatorCameraTest, TheCapturePushFollowsTheTableAtTheRecordsOffsets) {
    // Proportion 0 at start, so a phone's screen starts the application's loop.
    EXPECT_EQ(capture().imageSize.proportion, 0);
    // Set image size takes the size; the proportion is the sensor's, as typed.
    EXPECT_EQ(send(ZYRCameraSetImageSizePack::packWithProportionType(1)), static_cast<unsigned>(PackStateReplied));
    // The request's type 1 arrives as size code 4. The proportion stays 0 until the command below
    // changes it, and that in turn leaves the size alone.
    auto c = capture();
    EXPECT_EQ(c.imageSize.size, 4);
    EXPECT_EQ(c.imageSize.proportion, 0);
    EXPECT_EQ(run("camera proportion 1"), "emulator: camera proportion 1");
    c = capture();
    EXPECT_EQ(c.imageSize.size, 4);
    EXPECT_EQ(c.imageSize.proportion, 1);
    EXPECT_EQ(stateAt("camera.proportion"), "1");

    // Metering (34) lands in "Camera_Metering" and in the push; other parameters at their offsets.
    EXPECT_EQ(send(ZYRCameraSetMeteringPack::packWithType(2)), static_cast<unsigned>(PackStateReplied));
    EXPECT_EQ(table->value(kParam_Camera_Metering), fnd::Data{2});
    table->setValue(kParam_Camera_ISO, fnd::Data{7});
    table->setValue(kParam_Camera_WhiteBalance, fnd::Data{6, 42});
    table->setValue(kParam_Camera_AELock, fnd::Data{1});
    // The first byte stays out of the push: the three after it land at offsets 2 to 4.
    table->setValue(kParam_Camera_ShutterSpeed, fnd::Data{1, 0x11, 0x22, 0x33});
    c = capture();
    EXPECT_EQ(+c.metering, 2);
    EXPECT_EQ(+c.iso, 7);
    // Offsets are checked on the raw bytes, so a shift in the record's layout is caught even where
    // the named fields would still agree with each other.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&c);
    EXPECT_EQ(bytes[23], 6);
    EXPECT_EQ(bytes[24], 42);
    EXPECT_EQ(bytes[56], 1);
    EXPECT_EQ(bytes[2], 0x11);
    EXPECT_EQ(bytes[4], 0x33);
    // Five a second.
    const auto before = pushes<CaptureParamInfo>(2, 129, 1).size();
    runSeconds(1);
    EXPECT_EQ(pushes<CaptureParamInfo>(2, 129, 1).size() - before, 5u);
}

TEST_F(EmulatorCameraTest, QuickViewSpotAreaCaptionAndClockAreKept) {
    EXPECT_EQ(send(ZYRCameraSetQuickViewPack::packWithSeconds(5)), static_cast<unsigned>(PackStateReplied));
    ZYRPackPtr reply;
    EXPECT_EQ(send(ZYRBasePack::createRequest<ZYRCameraGetQuickViewPack>(), &reply), static_cast<unsigned>(PackStateReplied));
    ASSERT_TRUE(reply);
    // The reply holds the five seconds with the top bit set, 0x80 + 5, while the status gives the
    // plain 5.
    EXPECT_EQ(fnd::Data(reply->body(), static_cast<std::size_t>(reply->bodyLength())), fnd::Data{0x85});
    EXPECT_EQ(status().quickViewTimeSpan(), 5);

    EXPECT_EQ(send(ZYRCameraSetSpotMeteringAreaPack::packWithType(17)), static_cast<unsigned>(PackStateReplied));
    EXPECT_EQ(send(ZYRBasePack::createRequest<ZYRCameraGetSpotMeteringAreaPack>(), &reply), static_cast<unsigned>(PackStateReplied));
    ASSERT_TRUE(reply);
    // The area asked for is the first of the three bytes in the reply.
    EXPECT_EQ(reply->bodyLength(), 3);
    EXPECT_EQ(reply->body()[0], 17);

    EXPECT_EQ(send(ZYRCameraSetVideoCaptionPack::packWithType(128)), static_cast<unsigned>(PackStateReplied));
    EXPECT_EQ(table->value(kParam_Camera_VideoCaption), fnd::Data{128});

    // The clock starts unset; the date sets it, `camera clock unset` clears it again.
    EXPECT_FALSE(status().timerSyncState());
    send(ZYRCameraSetDateParamPack::packWithType(CameraDateParam{2026, 12, 17, 20, 5, 9}));
    // One date request both sets the sync bit and is counted. The text in the state pads single
    // digits, so 5 and 9 read 05 and 09.
    EXPECT_TRUE(status().timerSyncState());
    EXPECT_EQ(stateAt("camera.dateSets"), "1");
    EXPECT_EQ(stateAt("camera.date"), "\"2026-12-17 20:05:09\"");
    EXPECT_EQ(run("camera clock unset"), "emulator: camera clock unset");
    EXPECT_FALSE(status().timerSyncState());
    EXPECT_EQ(run("camera clock set"), "emulator: camera clock set");
    EXPECT_TRUE(status().timerSyncState());

    // Focus is answered and kept.
    EXPECT_EQ(stateAt("camera.focusMode"), "null");
    // The state showed null before the first request, so a camera never given a focus mode can be
    // told from one set to mode 0.
    EXPECT_EQ(resultOf(ZYRCameraSetFocusModePack::packWithType(1)), 0);
    EXPECT_EQ(stateAt("camera.focusMode"), "1");
}

TEST_F(EmulatorCameraTest, TheCameraCommandsSetTheirBitsAndRefuseBadInput) {
    struct Case {
        const char* line;
        const char* answer;
        unsigned shift, width, value;
    };
    // Shift and width locate each flag in the status word; the upgrade error takes two bits from
    // bit 15, the others one. Settings pile up through the loop, and only busy is switched off
    // again, which is why heat and the upgrade error can still be read from the state afterwards.
    for (const Case c : {Case{"camera busy on", "emulator: camera busy on", 18, 1, 1},
                         Case{"camera storing on", "emulator: camera storing on", 19, 1, 1},
                         Case{"camera sensor-error on", "emulator: camera sensor-error on", 8, 1, 1},
                         Case{"camera heat on", "emulator: camera heat on", 17, 1, 1},
                         Case{"camera upgrade-error 2", "emulator: camera upgrade error 2", 15, 2, 2},
                         Case{"camera busy off", "emulator: camera busy off", 18, 1, 0}}) {
        EXPECT_EQ(run(c.line), c.answer);
        EXPECT_EQ(status().stateBits(c.shift, c.width), c.value) << c.line;
    }
    EXPECT_EQ(stateAt("camera.heat"), "true");
    EXPECT_EQ(stateAt("camera.upgradeError"), "2");
    EXPECT_EQ(run("card free 300"), "emulator: card 300 MB free");
    EXPECT_EQ(+status().sdCardRemainCapacity, 300u);
    EXPECT_EQ(stateAt("camera.freeMB"), "300");
    EXPECT_EQ(run("card slow"), "emulator: card state 9");
    // The values lie just outside what is taken: 4 does not fit the two bits of the upgrade error,
    // 256 does not fit a byte, and 21 is past the light scale's 20. Others lack an argument or
    // name an unknown one. The answer has to name the command and say what it needs.
    for (const char* bad : {"camera", "camera busy", "camera busy maybe", "camera proportion 256", "camera upgrade-error 4",
                            "camera record-time -1", "camera lens on", "camera light 21", "camera light", "camera exposure 3",
                            "camera exposure 0", "camera bounds 1/8000", "camera bounds 1/0 1/25", "camera bounds on",
                            "camera rc-menu 256", "camera clock maybe"}) {
        const std::string answer = run(bad);
        EXPECT_EQ(answer.rfind("emulator: camera", 0), 0u) << bad;
        EXPECT_NE(answer.find("needs"), std::string::npos) << bad;
    }
    EXPECT_EQ(run("card free 20000").rfind("emulator: card free needs", 0), 0u);
    // The help is searched for these exact forms, so a change to a command's arguments has to
    // reach its help text too.
    for (const char* line : {"camera proportion N", "camera light L", "camera exposure 1|2|4|6", "camera bounds LOW HIGH|off",
                             "camera rc-menu N", "camera clock set|unset", "rc shutter", "rc wheel-moved"})
        EXPECT_NE(run("help").find(line), std::string::npos) << line;
}

TEST_F(EmulatorCameraTest, TheWorkModeSetIsTakenAndRefusedWhileRecording) {
    // Result 0 means the mode was taken and 1 that it was refused.
    EXPECT_EQ(resultOf(ZYRCameraSetModePack::packWithType(1)), 0);
    EXPECT_EQ(pushedWorkMode(), 1);
    EXPECT_EQ(table->value(kParam_Camera_Mode), fnd::Data{1});
    EXPECT_EQ(stateAt("camera.mode"), "1");
    // Video mode records; a mode change meanwhile is refused, through the saving too.
    word(kControllWordStartVideo);
    EXPECT_EQ(status().isVideoRecording(), 1);
    // Tried in each of the three phases: starting, recording and, after the stop word, saving.
    // Only when the saving time has passed is the same request taken.
    EXPECT_EQ(resultOf(ZYRCameraSetModePack::packWithType(0)), 1);
    runSeconds(EmulatorCamera::kRecordStartSeconds);
    EXPECT_EQ(resultOf(ZYRCameraSetModePack::packWithType(0)), 1);
    word(kControllWordStopVideo);
    EXPECT_EQ(resultOf(ZYRCameraSetModePack::packWithType(0)), 1);
    EXPECT_EQ(pushedWorkMode(), 1);
    runSeconds(EmulatorCamera::kRecordSaveSeconds);
    EXPECT_EQ(resultOf(ZYRCameraSetModePack::packWithType(0)), 0);
    EXPECT_EQ(pushedWorkMode(), 0);
    // Only photo, video, playback and download are set this way.
    for (unsigned mode : {3u, 5u, 255u}) EXPECT_EQ(resultOf(ZYRCameraSetModePack::packWithType(mode)), 1) << mode;
    EXPECT_EQ(pushedWorkMode(), 0);
    // A reply the rules refuse or drop leaves the mode.
    run("reply 2 16 result 3");
    // The reply carries the rule's own number, and the mode is not changed behind it.
    EXPECT_EQ(resultOf(ZYRCameraSetModePack::packWithType(1)), 3);
    run("reply 2 16 drop 1");
    // Only one copy is dropped, so this relies on the manager not sending the request again in the
    // 0.3 s before the mode is checked.
    sendPending(ZYRCameraSetModePack::packWithType(1));
    EXPECT_EQ(pushedWorkMode(), 0);
    run("reply 2 16 normal");
}

TEST_F(EmulatorCameraTest, TheCapturePushCarriesTheCamerasOwnExposure) {
    // The mode, the light and the two codes are what is set; `iso`, `ev` and `shutter` are what
    // the push must then show as the real exposure.
    struct Case {
        const char* mode;
        int light;
        std::uint8_t isoCode, evCode;
        std::uint32_t iso;
        std::uint8_t ev;
        const char* shutter;
    };
    // The chosen shutter: 1/500.
    table->setValue(kParam_Camera_ShutterSpeed, fnd::Data{1, 0xF4, 0x81, 0});
    // In the automatic modes ISO doubles for each light step below 12, from 100: light 9 gives 800
    // and light 7 the top, 3200. Light 5 is two steps beyond that, and a step costs three
    // compensation codes, so 18 falls to 12. Above 12 mode 1 halves the time instead: light 14
    // turns 1/125 into 1/500. Mode 2 keeps the chosen shutter.
    for (const Case c : {
             Case{"1", 12, 3, 16, 100, 16, "1/125"},   // daylight
             Case{"1", 14, 3, 16, 100, 16, "1/500"},   // brighter: ISO at its bottom, the shutter shorter
             Case{"1", 20, 3, 16, 100, 16, "1/8000"},  // no shorter than 1/8000
             Case{"2", 9, 3, 18, 800, 18, "1/500"},    // the chosen compensation and shutter
             Case{"1", 7, 3, 16, 3200, 16, "1/125"},   // ISO at its top
             Case{"1", 5, 3, 18, 3200, 12, "1/125"},   // darker still: EV falls, one EV a step
             Case{"2", 0, 3, 16, 3200, 7, "1/500"},    // no lower than -3 EV
             Case{"6", 10, 3, 16, 400, 16, "1/125"},   // scenes are automatic too
             Case{"4", 0, 2, 19, 200, 19, "1/500"},    // manual: the chosen codes whatever the light
             Case{"4", 12, 6, 7, 3200, 7, "1/500"},
         }) {
        SCOPED_TRACE(std::string(c.mode) + " light " + std::to_string(c.light));
        ASSERT_EQ(run(std::string("camera exposure ") + c.mode), std::string("emulator: camera exposure mode ") + c.mode);
        run("camera light " + std::to_string(c.light));
        // The chosen ISO code counts only in mode 4. The automatic rows all choose code 3, yet
        // their ISO runs from 100 to 3200 with the light.
        table->setValue(kParam_Camera_ISO, fnd::Data{c.isoCode});
        table->setValue(kParam_Camera_ExposureCompensation, fnd::Data{c.evCode});
        const auto pushed = capture();
        EXPECT_EQ(+pushed.exposureMode.exposureMode, std::stoi(c.mode));
        // The parameter has two bytes, the mode and the scene, and the command writes only the
        // first.
        EXPECT_EQ(table->value(kParam_Camera_ExposureMode), (fnd::Data{static_cast<std::uint8_t>(std::stoi(c.mode)), 0}));
        EXPECT_EQ(+pushed.realOsd.iso, c.iso);
        EXPECT_EQ(+pushed.realOsd.exposureCompensation, c.ev);
        const ShutterSpeedValue shutter = pushed.realOsd.shutterSpeed;
        // Joins the 16-bit value word and the decimal above it into the single number that
        // shutterText() reads.
        EXPECT_EQ(EmulatorCamera::shutterText(shutter.valueWord | (static_cast<std::uint32_t>(shutter.decimal) << 16)),
                  c.shutter);
    }
    EXPECT_EQ(stateAt("camera.exposureMode"), "4");
    EXPECT_EQ(stateAt("camera.light"), "12");

    // The bounds go out in mode 2 only; the dial menu always.
    EXPECT_EQ(run("camera bounds 1/8000 1/2.5"), "emulator: camera bounds 1/8000 1/2.5");
    EXPECT_EQ(run("camera rc-menu 2"), "emulator: camera rc-menu 2");
    auto c = capture();
    EXPECT_EQ(+c.rcSelectedMenuValue, 2);
    // The loop ended in mode 4, so the bounds just set are kept but not pushed, while the dial
    // menu already is.
    EXPECT_FALSE(c.unusedShutter49.hasValue());
    EXPECT_FALSE(c.unusedShutter52.hasValue());
    run("camera exposure 2");
    c = capture();
    EXPECT_EQ(c.unusedShutter49.value(), 8000);
    EXPECT_TRUE(c.unusedShutter49.isFraction());
    EXPECT_EQ(+c.unusedShutter49.decimal, 0);
    // 1/2.5 travels as a fraction with whole part 2 and decimal 5.
    EXPECT_EQ(c.unusedShutter52.value(), 2);
    EXPECT_TRUE(c.unusedShutter52.isFraction());
    EXPECT_EQ(+c.unusedShutter52.decimal, 5);
    EXPECT_EQ(stateAt("camera.bounds"), "\"1/8000 1/2.5\"");
    run("camera bounds off");
    EXPECT_FALSE(capture().unusedShutter49.hasValue());
    // The scene byte stays with a mode the camera's dial sets.
    table->setValue(kParam_Camera_ExposureMode, fnd::Data{6, 3});
    // The table held mode 6 with scene 3; the command must replace the 6 and leave the 3.
    run("camera exposure 1");
    EXPECT_EQ(table->value(kParam_Camera_ExposureMode), (fnd::Data{1, 3}));
}

TEST_F(EmulatorCameraTest, ShuttersAreWrittenAsFractionsOrSeconds) {
    struct Case {
        const char* text;
        std::uint16_t value;
        bool fraction;
        std::uint8_t decimal;
    };
    // The low 15 bits hold the whole part, 0x8000 marks a fraction and the decimal digit sits from
    // bit 16 up. So 1/2.5 is 0x58002 and 1.3 is 0x30001. 32767 is the largest whole part that
    // fits.
    for (const Case c : {Case{"1/8000", 8000, true, 0}, Case{"1/2.5", 2, true, 5}, Case{"2", 2, false, 0},
                         Case{"1.3", 1, false, 3}, Case{"0.5", 0, false, 5}, Case{"32767", 32767, false, 0}}) {
        const auto record = EmulatorCamera::shutterOf(c.text);
        ASSERT_TRUE(record) << c.text;
        EXPECT_EQ(*record & 0x7FFF, c.value) << c.text;
        EXPECT_EQ((*record & 0x8000) != 0, c.fraction) << c.text;
        EXPECT_EQ(*record >> 16, c.decimal) << c.text;
        // The text comes back exactly as typed, so values are not reduced or rounded on the way.
        EXPECT_EQ(EmulatorCamera::shutterText(*record), c.text);
    }
    // 32768 would run into the fraction bit and a decimal of 256 does not fit a byte. A time of
    // zero, a zero divisor, a sign and a point without digits after it are refused as well.
    for (const char* bad : {"", "0", "1/0", "1/", "x", "1/32768", "1/2.256", "2.", "-1", "1/2.5.1", "1//2"})
        EXPECT_FALSE(EmulatorCamera::shutterOf(bad)) << bad;
}

TEST_F(EmulatorCameraTest, TheExposureWritesGoThroughTheTableUnderTheReplyRules) {
    // `pack` is a function and not a pack, so every send in the loop starts from a new one instead
    // of reusing one that already has a reply or a timeout behind it.
    struct Write {
        const char* name;
        int id;
        ZYRPackPtr (*pack)();
        fnd::Data written;
    };
    // The shutter's bytes are stored low byte first: F4 81 is 0x81F4, the fraction bit 0x8000 and
    // 0x1F4, which is 500. The last byte is the decimal.
    const Write writes[] = {
        {kParam_Camera_AELock, 104, [] { return ZYRPackPtr(ZYRCameraSetAELockPack::packWithType(1)); }, fnd::Data{1}},
        {kParam_Camera_ISO, 42, [] { return ZYRPackPtr(ZYRCameraSetISOPack::packWithType(5)); }, fnd::Data{5}},
        {kParam_Camera_ExposureCompensation, 46, [] { return ZYRPackPtr(ZYRCameraSetExposureCompensationPack::packWithType(19)); },
         fnd::Data{19}},
        {kParam_Camera_ShutterSpeed, 40,
         [] { return ZYRPackPtr(ZYRCameraSetShutterSpeedPack::packWithShutterSpeed(ShutterSpeedValue::make(500, true, 0))); },
         fnd::Data{1, 0xF4, 0x81, 0}},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        // The value before any write, which the refused and dropped requests must leave in place.
        const auto start = table->value(w.name);
        const std::string rule = fnd::format("reply 2 %d ", w.id);
        // Refused: the reply carries the result, the value stays.
        run(rule + "result 1");
        EXPECT_EQ(resultOf(w.pack()), 1);
        EXPECT_EQ(table->value(w.name), start);
        // Dropped: no reply, the value stays (the resends too).
        run(rule + "drop all");
        auto pending = sendPending(w.pack());
        // Long enough for the manager to use up its resends and report a timeout. "drop all"
        // swallows those too, where a counted drop would let a later copy through.
        runSeconds(5);
        EXPECT_EQ(pending->state, static_cast<unsigned>(PackStateTimeout));
        EXPECT_EQ(table->value(w.name), start);
        // Delayed: the camera takes it now, the reply comes later.
        run(rule + "normal");
        run(rule + "delay 0.5");
        pending = sendPending(w.pack());
        // Only 0.1 s has passed, so the reply is still held back, yet the table already has the
        // new value: the delay applies to the answer and not to the write.
        EXPECT_EQ(pending->state, 0u);
        EXPECT_EQ(table->value(w.name), w.written);
        runSeconds(0.5);
        EXPECT_EQ(pending->state, static_cast<unsigned>(PackStateReplied));
        // And normally the next push carries it.
        run(rule + "normal");
        // The delayed request has already written the value, so it is put back first; otherwise
        // the check below would pass even if this write did nothing.
        table->setValue(w.name, *start);
        EXPECT_EQ(resultOf(w.pack()), 0);
        EXPECT_EQ(table->value(w.name), w.written);
    }
    // The loop leaves all four parameters at their written values, so a single push can be checked
    // for them together.
    const auto c = capture();
    EXPECT_EQ(+c.aeLock, 1);
    EXPECT_EQ(+c.iso, 5);
    EXPECT_EQ(+c.exposureCompensation, 19);
    EXPECT_EQ(c.shutterSpeed.value(), 500);
    EXPECT_TRUE(c.shutterSpeed.isFraction());
}

TEST_F(EmulatorCameraTest, TheRemoteControllersShutterAndWheelShowInItsChannelPush) {
    // Pushes from the whole test are kept, so the count beforehand marks where the new ones begin.
    const auto before = pushes<RcParamData>(6, 5, 6).size();
    EXPECT_EQ(run("rc shutter"), "emulator: remote controller's shutter button down for 0.3 s");
    EXPECT_EQ(model().photosTaken(), 1u);  // the remote controller has the camera take it
    EXPECT_EQ(stateAt("telemetry.rcButtons.shutterDown"), "true");
    runSeconds(1);
    // The button goes down between pushes, so the ones at 0.1 and 0.2 s show it held and the one
    // at 0.3 s shows it released.
    auto rc = pushes<RcParamData>(6, 5, 6);
    ASSERT_EQ(rc.size() - before, 10u);  // ten a second
    std::vector<bool> down;
    for (std::size_t i = before; i < rc.size(); ++i) down.push_back(rc[i].shutterBtnDown());
    // Held for 0.3 s: the first pushes, then released.
    EXPECT_EQ(down, (std::vector<bool>{true, true, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(stateAt("telemetry.rcButtons.shutterDown"), "false");
    EXPECT_EQ(stateAt("telemetry.rcButtons.shutterPresses"), "1");

    // In video mode the button takes nothing; the push still shows it.
    model().setWorkMode(EmulatorCamera::kWorkModeVideo);
    run("rc shutter");
    // Within the 0.3 s hold, so the last push must still show the button down although no photo is
    // taken.
    runSeconds(0.2);
    EXPECT_TRUE(last<RcParamData>(6, 5, 6).shutterBtnDown());
    EXPECT_EQ(model().photosTaken(), 1u);

    // The wheel's flag is in the one push after each move.
    runSeconds(0.5);
    // The half second before this lets the second press run out, so the wheel is looked at with
    // the button released.
    const auto mark = pushes<RcParamData>(6, 5, 6).size();
    EXPECT_EQ(run("rc wheel-moved"), "emulator: remote controller's wheel moved");
    // Half a second is five pushes. The flag clears itself after one push, so the two moves show
    // at places 0 and 5 of the ten.
    runSeconds(0.5);
    run("rc wheel-moved");
    runSeconds(0.5);
    rc = pushes<RcParamData>(6, 5, 6);
    std::vector<bool> wheel;
    for (std::size_t i = mark; i < rc.size(); ++i) wheel.push_back(rc[i].wheelChange());
    EXPECT_EQ(wheel, (std::vector<bool>{true, false, false, false, false, true, false, false, false, false}));
    EXPECT_EQ(stateAt("telemetry.rcButtons.wheelMoves"), "2");
    // A word too many makes the whole command invalid; it is not taken as a plain `rc shutter`.
    EXPECT_EQ(run("rc shutter now"), "emulator: rc needs role master|slave, shutter or wheel-moved");
}

}  // namespace
