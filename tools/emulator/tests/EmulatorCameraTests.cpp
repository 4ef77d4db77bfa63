// The emulated camera through the application's pack manager on the manual
// clock: the capture and recording states the control words start and the
// card allows, the time-lapse, the status and capture pushes (a table write
// shows in the next one), the quick-view, spot-area and clock requests, and
// the `camera` and `card` commands with the `state` line.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

using emulator::EmulatorCamera;
using emulator::EmulatorProtocolDevice;

class EmulatorCameraTest : public emulator::testing::AircraftTest {
public:
    EmulatorCamera& model() { return camera->camera(); }
    // A control record with this camera word, as the application's channel sends it.
    void word(std::uint32_t cameraWord, std::uint16_t data = 0) {
        ControllStatusData r{cameraWord, 0, 1, 0, data, 0};
        r.updateChecksum();
        PackExtHeader ext;
        ext.sender = PackDevice::make(2, 0);
        ext.receiver = PackDevice::make(emulator::EmulatorControlRecord::kGroundRadio, 0);
        ext.setIsNeedRes(2);
        ext.setSeqNum(seq++);
        ext.cmdSet = 1;
        ext.cmdID = 1;
        device->commandBytesFromApp(
            EmulatorProtocolDevice::encodeFrame(ext, nullptr, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&r), sizeof r))
                .view());
    }
    // The status the camera pushes now.
    ZYRCameraPushStatusInfoStruct status() {
        runSeconds(0.1);
        ZYRCameraPushStatusInfoStruct s;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        model().fillStatus(s);
        return s;
    }
    CaptureParamInfo capture() {
        runSeconds(0.2);
        return last<CaptureParamInfo>(2, 129, 1);
    }
    std::uint16_t seq = 1;
};

TEST_F(EmulatorCameraTest, APhotoHoldsTheCaptureStateThenStoresAndTakesItsMegabytes) {
    word(controllPhotoWord(1));
    auto s = status();
    EXPECT_EQ(s.captureState(), 1);
    EXPECT_FALSE(s.isDDRStoring());
    EXPECT_EQ(+s.sdCardRemainCapacity, EmulatorCamera::kCardMegabytes - EmulatorCamera::kPhotoMegabytes);
    EXPECT_EQ(+s.sdCardTotalCapacity, EmulatorCamera::kCardMegabytes);
    word(0);
    word(controllPhotoWord(1));  // busy: not taken
    runSeconds(EmulatorCamera::kShotSeconds);
    s = status();
    EXPECT_EQ(s.captureState(), 0);
    EXPECT_TRUE(s.isDDRStoring());
    runSeconds(EmulatorCamera::kStoreSeconds);
    s = status();
    EXPECT_FALSE(s.isDDRStoring());
    EXPECT_EQ(model().photosTaken(), 1u);

    // A burst of five holds the capture state for five shots.
    word(0);
    word(controllPhotoWord(kControllPhotoTypeBurst), 5);
    runSeconds(4 * EmulatorCamera::kShotSeconds);
    EXPECT_EQ(status().captureState(), 1);
    runSeconds(EmulatorCamera::kShotSeconds);
    EXPECT_EQ(status().captureState(), 0);
    EXPECT_EQ(model().photosTaken(), 6u);
    EXPECT_EQ(model().freeMegabytes(), EmulatorCamera::kCardMegabytes - 6 * EmulatorCamera::kPhotoMegabytes);
}

TEST_F(EmulatorCameraTest, ARecordingStartsRunsSavesAndCountsItsSeconds) {
    word(kControllWordStartVideo);
    EXPECT_EQ(status().isVideoRecording(), 1);
    runSeconds(EmulatorCamera::kRecordStartSeconds);
    EXPECT_EQ(status().isVideoRecording(), 2);
    runSeconds(3);
    EXPECT_EQ(+status().recordTime, 3);
    EXPECT_EQ(run("camera record-time 600"), "emulator: camera record time 600 s");
    runSeconds(1);
    EXPECT_EQ(+status().recordTime, 601);
    word(kControllWordStopVideo);
    EXPECT_EQ(status().isVideoRecording(), 3);
    runSeconds(EmulatorCamera::kRecordSaveSeconds);
    const auto s = status();
    EXPECT_EQ(s.isVideoRecording(), 0);
    EXPECT_EQ(+s.recordTime, 0);
    EXPECT_EQ(run("camera record-time 5"), "emulator: the camera is not recording");
}

TEST_F(EmulatorCameraTest, NothingStartsWithoutAUsableCardOrWhileBusy) {
    struct Case {
        const char* setup;
        const char* undo;
    };
    for (const Case c : {Case{"card none", "card ok"}, Case{"card full", "card ok"}, Case{"card index-full", "card ok"},
                         Case{"card state 3", "card ok"}, Case{"card free 10", "card free 15000"},
                         Case{"camera busy on", "camera busy off"}}) {
        SCOPED_TRACE(c.setup);
        ASSERT_EQ(run(c.setup).rfind("emulator: ", 0), 0u);
        const auto before = model().photosTaken();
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
    EXPECT_EQ(model().photosTaken(), 1u);
}

TEST_F(EmulatorCameraTest, ATimeLapseShootsAtItsIntervalUntilStopped) {
    word(controllPhotoWord(kControllPhotoTypeTimed), kControllTimedShotsData + 3);
    EXPECT_TRUE(status().contiCapture());
    EXPECT_EQ(model().photosTaken(), 1u);
    runSeconds(6.1);
    EXPECT_EQ(model().photosTaken(), 3u);
    word(kControllWordStopTimeLapse);
    runSeconds(6);
    EXPECT_FALSE(status().contiCapture());
    EXPECT_EQ(model().photosTaken(), 3u);
}

TEST_F(EmulatorCameraTest, TheStatusPushCarriesTheCamera) {
    run("card free 300");
    word(kControllWordStartVideo);
    runSeconds(1);
    const auto pushed = last<ZYRCameraPushStatusInfoStruct>(2, 128, 1);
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
    EXPECT_EQ(table->value("Camera_Metering"), fnd::Data{2});
    table->setValue("Camera_ISO", fnd::Data{7});
    table->setValue("Camera_WhiteBalance", fnd::Data{6, 42});
    table->setValue("Camera_AELock", fnd::Data{1});
    table->setValue("Camera_ShutterSpeed", fnd::Data{1, 0x11, 0x22, 0x33});
    c = capture();
    EXPECT_EQ(+c.metering, 2);
    EXPECT_EQ(+c.iso, 7);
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
    EXPECT_EQ(fnd::Data(reply->body(), static_cast<std::size_t>(reply->bodyLength())), fnd::Data{0x85});
    EXPECT_EQ(status().quickViewTimeSpan(), 5);

    EXPECT_EQ(send(ZYRCameraSetSpotMeteringAreaPack::packWithType(17)), static_cast<unsigned>(PackStateReplied));
    EXPECT_EQ(send(ZYRBasePack::createRequest<ZYRCameraGetSpotMeteringAreaPack>(), &reply), static_cast<unsigned>(PackStateReplied));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bodyLength(), 3);
    EXPECT_EQ(reply->body()[0], 17);

    EXPECT_EQ(send(ZYRCameraSetVideoCaptionPack::packWithType(128)), static_cast<unsigned>(PackStateReplied));
    EXPECT_EQ(table->value("Camera_VideoCaption"), fnd::Data{128});

    EXPECT_FALSE(status().timerSyncState());
    send(ZYRCameraSetDateParamPack::packWithType(CameraDateParam{}));
    EXPECT_TRUE(status().timerSyncState());
}

TEST_F(EmulatorCameraTest, TheCameraCommandsSetTheirBitsAndRefuseBadInput) {
    struct Case {
        const char* line;
        const char* answer;
        unsigned shift, width, value;
    };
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
    for (const char* bad : {"camera", "camera busy", "camera busy maybe", "camera proportion 256", "camera upgrade-error 4",
                            "camera record-time -1", "camera lens on"}) {
        const std::string answer = run(bad);
        EXPECT_EQ(answer.rfind("emulator: camera", 0), 0u) << bad;
        EXPECT_NE(answer.find("needs"), std::string::npos) << bad;
    }
    EXPECT_EQ(run("card free 20000").rfind("emulator: card free needs", 0), 0u);
    EXPECT_NE(run("help").find("camera proportion N"), std::string::npos);
}

}  // namespace
