// The ground radio's control records on the manual clock: the check byte,
// the echo and `ack off`, the camera, gimbal and flight commands acted on
// once per new command, the camera status push and "Camera_Mode", and the
// `ack`, `control` and `state` lines.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace {

using emulator::EmulatorControlRecord;
using emulator::EmulatorProtocolDevice;
using zyr::pack::kPackHeaderSize;

// Drives the emulated ground radio with control records, each wrapped in a command frame and
// handed to the device, whose output callback splits every outgoing frame into header and payload
// and keeps it in one list. The helpers search that list for echoes and camera pushes. What a
// record did is read from the control object, the aircraft model or the parameter table. State
// carries over from one record to the next within a test, so the order of sends matters, and
// captures need the manual clock moved on.
struct CtlFrame {
    PackExtHeader ext;
    fnd::Data payload;  // result byte (replies) and body
};

class EmulatorControlRecordTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        control = EmulatorControlRecord::install(*device, table);
        device->setOutput([this](const fnd::Data& f) {
            CtlFrame frame;
            std::memcpy(&frame.ext, f.bytes() + kPackHeaderSize, sizeof frame.ext);
            const std::size_t start = kPackHeaderSize + sizeof(PackExtHeader);
            // The payload starts after both headers; the frame's last two bytes, its trailer, are
            // left off.
            frame.payload = fnd::Data(f.bytes() + start, f.size() - start - 2);
            sent.push_back(frame);
        });
    }
    void TearDown() override {
        // Pushing stops first, then the control object goes before the device it was installed on,
        // and both are gone when the base fixture tears down.
        device->stopPushing();
        control.reset();
        device.reset();
        AppTest::TearDown();
    }
    static ControllStatusData record(std::uint32_t camera, std::uint8_t gimbal, std::uint8_t flight,
                                     std::uint16_t data = 0) {
        // The check byte is computed last, over the filled-in fields, so a test that wants a bad
        // record must alter it afterwards. In bytes: camera (four, low byte first), gimbal,
        // flight, a zero, data (two), check byte. Camera 48 with flight 1 gives 30 00 00 00 00 01
        // 00 00 00 31.
        ControllStatusData r{camera, gimbal, flight, 0, data, 0};
        r.updateChecksum();
        return r;
    }
    void send(const fnd::Data& body, std::uint8_t receiver = EmulatorControlRecord::kGroundRadio) {
        PackExtHeader ext;
        ext.sender = PackDevice::make(2, 0);
        ext.receiver = PackDevice::make(receiver, 0);
        // Every call takes a fresh sequence number, so a record sent twice is a repeat by its
        // contents only. The once-per-command rule has to hold without help from the sequence
        // number.
        ext.setSeqNum(seq++);
        ext.setIsNeedRes(2);
        ext.cmdSet = 1;
        ext.cmdID = 1;
        device->commandBytesFromApp(EmulatorProtocolDevice::encodeFrame(ext, nullptr, body.view()).view());
    }
    void send(const ControllStatusData& r, std::uint8_t receiver = EmulatorControlRecord::kGroundRadio) {
        send(fnd::Data(&r, sizeof r), receiver);
    }
    // The echoes of the ground radio.
    std::vector<fnd::Data> echoes() const {
        std::vector<fnd::Data> out;
        for (const auto& f : sent)
            if (f.ext.isResponse() && f.ext.cmdSet == 1 && f.ext.cmdID == 1 && f.ext.senderType() == 14)
                out.push_back(f.payload);
        return out;
    }
    // The last camera status push.
    std::optional<ZYRCameraPushStatusInfoStruct> cameraStatus() const {
        // Searches from the newest frame back, so after two pushes the later state is read.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (!it->ext.isResponse() && it->ext.cmdSet == 2 && it->ext.cmdID == 128)
                return zyrRecordFromBytes<ZYRCameraPushStatusInfoStruct>(it->payload.bytes(), it->payload.size());
        return std::nullopt;
    }

    std::shared_ptr<EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<EmulatorControlRecord> control;
    std::vector<CtlFrame> sent;
    std::uint16_t seq = 1;
};

TEST_F(EmulatorControlRecordTest, EchoesGoodRecordsDropsBadOnesAndStaysQuietWithAckOff) {
    const ControllStatusData idle = record(0, 0, 1);
    send(idle);
    ASSERT_EQ(echoes().size(), 1u);
    // The echo carries the record after the result byte.
    const fnd::Data echo = echoes()[0];
    ASSERT_EQ(echo.size(), 11u);
    EXPECT_EQ(fnd::Data(echo.bytes() + 1, 10).toHex(true), "00 00 00 00 00 01 00 00 00 01");
    ASSERT_TRUE(control->lastRecord());
    EXPECT_EQ(control->lastRecord()->toHex(true), "00 00 00 00 00 01 00 00 00 01");

    struct Bad {
        const char* what;
        fnd::Data body;
    };
    // A photo record on purpose: its check byte 0x31 becomes 0x71, and had it been acted on, the
    // photo count below would not be 0.
    ControllStatusData wrongCheck = record(48, 0, 1);
    wrongCheck.checksum ^= 0x40;
    const Bad bad[] = {
        {"check byte off", fnd::Data(&wrongCheck, sizeof wrongCheck)},
        {"short", fnd::Data{0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"long", fnd::Data{0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {"empty", fnd::Data()},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        send(b.body);
    }
    EXPECT_EQ(echoes().size(), 1u);
    EXPECT_EQ(control->recordCount(), 1u);
    EXPECT_EQ(control->droppedCount(), 4u);
    EXPECT_EQ(control->photosTaken(), 0u);  // the dropped photo record was not acted on

    // A record for another module is not the ground radio's.
    send(record(48, 0, 1), 9);
    EXPECT_EQ(control->recordCount(), 1u);

    EXPECT_EQ(*control->perform("ack off"), "emulator: ack off");
    send(record(48, 0, 1));
    EXPECT_EQ(echoes().size(), 1u);
    EXPECT_EQ(control->recordCount(), 2u);
    EXPECT_EQ(control->photosTaken(), 1u);  // acted on without an answer
    EXPECT_EQ(*control->perform("ack on"), "emulator: ack on");
    // The same camera value as in the record before: a repeat, but still echoed and counted as
    // received, the third after the idle record and the first photo.
    send(record(48, 0, 1));
    EXPECT_EQ(echoes().size(), 2u);
    EXPECT_EQ(*control->perform("control"), "emulator: control 30 00 00 00 00 01 00 00 00 31, 3 received, 4 dropped");
    EXPECT_EQ(*control->perform("ack maybe"), "emulator: ack needs off or on");
    EXPECT_EQ(*control->perform("control 1"), "emulator: control takes no arguments");
    // An empty result means the line is not one of this object's commands, so a longer word that
    // begins like one must not match. A known command with bad arguments gets a text instead.
    EXPECT_FALSE(control->perform("acknowledge"));
    EXPECT_FALSE(control->perform("controls"));
}

TEST_F(EmulatorControlRecordTest, ActsOnEachNewCommandOnceAndNotOnResends) {
    // Record after record, as the application's channel sends them.
    // Each capture takes its time: the clock moves on between them.
    const auto settle = [this] { clock().advanceSeconds(5); };
    send(record(48, 0, 1));
    send(record(48, 0, 1));  // resent: still one photo
    settle();
    // The idle value between two equal ones makes the second 48 a new press; without it, it would
    // pass for a resend.
    send(record(0, 0, 1));
    send(record(48, 0, 1));  // a new press
    EXPECT_EQ(control->photosTaken(), 2u);
    settle();
    // A changed camera value needs no idle record before it. The running count goes from 2 to 5
    // with this burst, to 10 with the bracketed five and to 11 with the first time-lapse shot.
    send(record(144, 0, 1, 3));  // three of a burst
    settle();
    send(record(176, 0, 1, 5));  // five bracketed
    settle();
    send(record(208, 0, 1, 0xFF05));  // a time-lapse: one now
    EXPECT_EQ(control->photosTaken(), 11u);
    send(record(16, 0, 1));  // stopped before its next shot
    settle();
    EXPECT_EQ(control->photosTaken(), 11u);
    EXPECT_EQ(control->remainingPhotos(), EmulatorControlRecord::kInitialPhotos - 11);

    send(record(12, 0, 1));
    EXPECT_TRUE(control->isRecording());
    send(record(48, 0, 1));  // no photo while recording
    EXPECT_EQ(control->photosTaken(), 11u);
    send(record(4, 0, 1));
    settle();
    EXPECT_FALSE(control->isRecording());

    send(record(3, 0, 1));
    EXPECT_EQ(control->workMode(), EmulatorControlRecord::kWorkModePlayback);
    EXPECT_EQ(table->value(kParam_Camera_Mode), fnd::Data{2});
    // The camera value goes from 3 to 48 to 12, so both records are new commands; it is playback
    // that refuses them, not the resend rule.
    send(record(48, 0, 1));  // no photo in playback
    send(record(12, 0, 1));  // nor a recording
    EXPECT_EQ(control->photosTaken(), 11u);
    EXPECT_FALSE(control->isRecording());
    send(record(1, 0, 1));
    EXPECT_EQ(control->workMode(), EmulatorControlRecord::kWorkModeCapture);
    EXPECT_EQ(table->value(kParam_Camera_Mode), fnd::Data{0});

    // Gimbal: the mode stored, 1 re-centres.
    device->updateModel([](emulator::AircraftModel& m) {
        // Roll starts off zero as well, to show that re-centring clears pitch and yaw and leaves
        // roll alone.
        m.gimbalPitch = -45;
        m.gimbalYaw = 30;
        m.gimbalRoll = 2;
    });
    // No mode is reported until a gimbal byte sets one. Byte 10 reads back as mode 2 and byte 6 as
    // mode 1, and the re-centre byte keeps the stored mode.
    EXPECT_FALSE(control->gimbalMode());
    send(record(0, 10, 1));
    EXPECT_EQ(control->gimbalMode(), 2u);
    send(record(0, 6, 1));
    EXPECT_EQ(control->gimbalMode(), 1u);
    send(record(0, 1, 1));
    EXPECT_EQ(device->model().gimbalPitch, 0);
    EXPECT_EQ(device->model().gimbalYaw, 0);
    EXPECT_EQ(device->model().gimbalRoll, 2);
    EXPECT_EQ(control->gimbalMode(), 1u);

    // Flight: go home, resent, stop, idle.
    std::vector<bool> asked;
    // The handler hears true for go home and false for the stop. The repeated 2 and the closing 3
    // do not reach it, so four records make two calls.
    control->setGoHomeHandler([&](bool goHome) { asked.push_back(goHome); });
    send(record(0, 0, 2));
    send(record(0, 0, 2));
    send(record(0, 0, 1));
    send(record(0, 0, 3));
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
    // The state keeps the flight bytes acted on, a resend not among them.
    auto commands = control->flightCommands();
    // Asserted, not just expected, because stepping back three from the end needs three entries.
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(commands.end() - 3, commands.end()), (std::vector<std::uint8_t>{2, 1, 3}));
}

TEST_F(EmulatorControlRecordTest, TheFlightByteFliesTheAircraftHomeAndStopsIt) {
    device->updateModel([](emulator::AircraftModel& m) {
        m.motorsOn = true;
        m.height = 20;
    });
    send(record(0, 0, 2));
    EXPECT_EQ(device->model().flightMode, emulator::EmulatorFlight::kModeGoHome);
    send(record(0, 0, 1));
    send(record(0, 0, 3));
    EXPECT_EQ(device->model().flightMode, emulator::EmulatorFlight::kModeGPS);
}

TEST_F(EmulatorControlRecordTest, PhotosStopAtAnEmptyCard) {
    // The card starts with 1000 pictures (the state line below shows 999 after one), so there are
    // 1000 / 200 + 1 = 6 rounds. They ask for 6 * 255 = 1530, and the count must stop at exactly
    // 1000.
    for (std::uint32_t i = 0; i < EmulatorControlRecord::kInitialPhotos / 200 + 1; ++i) {
        send(record(144, 0, 1, 255));
        // The idle record makes the next 144 a new press, and the 200 seconds let the burst run.
        send(record(0, 0, 1));
        clock().advanceSeconds(200);
    }
    EXPECT_EQ(control->remainingPhotos(), 0u);
    EXPECT_EQ(control->photosTaken(), EmulatorControlRecord::kInitialPhotos);
}

TEST_F(EmulatorControlRecordTest, TheCameraStatusPushAndTheStateLineShowTheCamera) {
    send(record(48, 0, 1));
    clock().advanceSeconds(5);
    send(record(12, 0, 1));
    device->pushAll();
    auto status = cameraStatus();
    ASSERT_TRUE(status);
    // The unary plus makes a plain value of the field, so the macro binds no reference to a member
    // of the record.
    EXPECT_EQ(+status->remainPhotoNum, EmulatorControlRecord::kInitialPhotos - 1);
    EXPECT_EQ(status->isVideoRecording(), 1);
    EXPECT_EQ(+status->workMode, 0);
    // Changing to playback also ends the recording still running.
    send(record(3, 0, 1));
    device->pushAll();
    status = cameraStatus();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->isVideoRecording(), 0);
    EXPECT_EQ(+status->workMode, 2);

    send(record(0, 10, 1));
    fnd::Dictionary state;
    control->addState(state);
    const std::string line = fnd::json::serialize(fnd::Value(std::move(state)));
    EXPECT_NE(line.find("\"camera\":{\"mode\":2,\"photos\":999,\"photosTaken\":1,\"recording\":false,"), std::string::npos) << line;
    // The four records are 48, 12, 3 and the gimbal 10. All carry flight byte 1, yet the flight
    // list stays empty: a 1 with no other flight byte before it is not noted as a command.
    EXPECT_NE(line.find("\"gimbalMode\":2,\"control\":{\"records\":4,\"dropped\":0,\"ack\":true,\"flightCommands\":[],"
                        "\"last\":\"00 00 00 00 0a 01 00 00 00 0b\"}"),
              std::string::npos)
        << line;
}

}  // namespace
