// The on-screen control channel on the manual clock against the emulated
// ground radio and flight controller in process: the records of each button
// byte for byte, the 6-tick hold, resending until acknowledged, the link's
// events, and the home point's bytes and completions.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/frame/PackFrame.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRRCLogic.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "ui/Strings.h"

namespace {

using emulator::EmulatorControlRecord;
using emulator::EmulatorProtocolDevice;

// Bodies the application wrote, by command, then into the emulated device.
class FPVWire final : public ZYRPackWriter {
public:
    // Holds the device by plain reference, so the device must outlive the last write; TearDown
    // detaches this writer before it releases the device.
    explicit FPVWire(EmulatorProtocolDevice& d) : device(d) {}
    // A frame is the pack header, the PackExtHeader, the body and two trailing bytes, and must be
    // at least as long as those fixed parts. The body is what remains when they are cut off. It is
    // recorded before the frame is passed on, so a request whose reply the device drops still
    // counts as sent.
    bool writePackData(const fnd::Data& frame) override {
        PackExtHeader ext;
        // Copied rather than cast, since the header may lie at an unaligned address inside the
        // frame.
        std::memcpy(&ext, frame.bytes() + zyr::pack::kPackHeaderSize, sizeof ext);
        const std::size_t start = zyr::pack::kPackHeaderSize + sizeof(PackExtHeader);
        const fnd::Data body(frame.bytes() + start, frame.size() - start - 2);
        // Control records are kept as hex text for comparison with literals; home point bodies
        // stay raw, because one test copies them back into a struct.
        if (ext.cmdSet == 1 && ext.cmdID == 1) controls.push_back(body.toHex(true));
        if (ext.cmdSet == 3 && ext.cmdID == 49) homepoints.push_back(body);
        device.commandBytesFromApp(frame.view());
        return true;
    }
    EmulatorProtocolDevice& device;
    std::vector<std::string> controls;
    std::vector<fnd::Data> homepoints;
};

// The record with no command active. Its last byte is the exclusive or of the nine before it: here
// just the flight group's idle 01, so 01.
constexpr const char* kFPVIdleRecord = "00 00 00 00 00 01 00 00 00 01";

// Closes the loop in process: the logic writes through ZYRPackManager to FPVWire, which records
// the body and hands the frame to the emulated device, whose answers come back through
// receiveCommandData. Time moves just when a test advances the clock, so the number of records
// sent can be stated exactly. Warnings and tips are collected in posting order in `tips`.
class FPVLogicTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<EmulatorProtocolDevice>();
        radio = EmulatorControlRecord::install(*device);
        wire = std::make_shared<FPVWire>(*device);
        // The writer and the device's output are both in place before the logic is fetched, so
        // whatever it sends has somewhere to go and a way back.
        ZYRPackManager::sharedInstance()->setPackWriter(wire);
        device->setOutput([](const fnd::Data& f) { ZYRPackManager::sharedInstance()->receiveCommandData(f); });
        logic = ZYRFPVLogic::sharedInstance();
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const char* name : {kShowWarningNotification, kShowTipsNotification})
            observations.push_back(center.addObserver(name, [this, name](const fnd::Notification& n) {
                // The pointer form of any_cast gives null instead of throwing when the object is
                // not a string; the tip is then recorded with an empty text.
                const auto* text = std::any_cast<std::string>(&n.object);
                tips.push_back(std::string(name == kShowWarningNotification ? "warning " : "tips ") +
                               (text ? *text : std::string()));
            }));
    }
    void TearDown() override {
        // The observers go first, because they capture this fixture and write into its `tips`.
        observations.clear();
        logic.reset();
        // Detached while the device still exists, since the writer refers to it.
        ZYRPackManager::sharedInstance()->setPackWriter(nullptr);
        device->setOutput(nullptr);
        radio.reset();
        device.reset();
        AppTest::TearDown();
    }
    // Moves the clock one control interval at a time, so n is a count of timer ticks; twenty of
    // them make a second.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) advance(ZYRFPVLogic::kControlTimerInterval);
    }
    // Dumps the struct's memory as it stands, which works because its layout is the layout on the
    // wire. The check byte shown is the one last written, so it can lag behind the other fields
    // until the record is sent.
    std::string record() const {
        const ControllStatusData r = logic->controllStatus();
        return fnd::Data(&r, sizeof r).toHex(true);
    }
    // The tip as the tips centre posts it: its title and text.
    static std::string warningOf(const char* key) {
        return "warning " + ui::localizedString("warning") + ":" + ui::localizedString(key);
    }
    // A notice carries the bare text, with no title and colon in front as a warning has.
    static std::string noticeOf(const char* key) { return "tips " + ui::localizedString(key); }

    std::shared_ptr<EmulatorProtocolDevice> device;
    std::shared_ptr<EmulatorControlRecord> radio;
    std::shared_ptr<FPVWire> wire;
    std::shared_ptr<ZYRFPVLogic> logic;
    std::vector<fnd::Observation> observations;
    std::vector<std::string> tips;
};

TEST_F(FPVLogicTest, EachButtonSendsItsRecordOnceAndTheClearedRecordAfterTheHold) {
    EXPECT_EQ(record(), "00 00 00 00 00 01 00 00 00 00");  // idle, check byte not yet written
    EXPECT_TRUE(logic->isTimerRunning());
    ticks(10);
    EXPECT_TRUE(wire->controls.empty());  // unchanged and not asked for: nothing

    // One button press and the ten bytes it must send. Counting from 0, the camera word starts at
    // byte 0 with its low byte first, the gimbal command is byte 4, the flight command byte 5, the
    // camera data bytes 7 and 8, low byte first, and the check byte is 9. For the bracket of 7 the
    // check is b0 ^ 01 ^ 07 = b6.
    struct Case {
        const char* what;
        std::function<void(ZYRFPVLogic&)> press;
        const char* sent;
    };
    // Gimbal and flight first: they leave the camera data as it is.
    const Case cases[] = {
        {"gimbal free", [](ZYRFPVLogic& l) { l.setupGimbalMode(0); }, "00 00 00 00 02 01 00 00 00 03"},
        {"gimbal FPV", [](ZYRFPVLogic& l) { l.setupGimbalMode(1); }, "00 00 00 00 06 01 00 00 00 07"},
        {"gimbal follow", [](ZYRFPVLogic& l) { l.setupGimbalMode(2); }, "00 00 00 00 0a 01 00 00 00 0b"},
        {"re-centre", [](ZYRFPVLogic& l) { l.resetGimbal(); }, "00 00 00 00 01 01 00 00 00 00"},
        {"go home", [](ZYRFPVLogic& l) { l.gohome(); }, "00 00 00 00 00 02 00 00 00 02"},
        {"stop going home", [](ZYRFPVLogic& l) { l.stopGohome(); }, "00 00 00 00 00 03 00 00 00 03"},
        {"single photo", [](ZYRFPVLogic& l) { l.takePhoto(); }, "30 00 00 00 00 01 00 00 00 31"},
        {"photo type 2",
         [](ZYRFPVLogic& l) {
             l.setTakePhotoType(2);
             l.takePhoto();
         },
         "50 00 00 00 00 01 00 00 00 51"},
        {"burst of 3",
         [](ZYRFPVLogic& l) {
             l.setTakePhotoType(4);
             l.takePhoto();
         },
         "90 00 00 00 00 01 00 03 00 92"},
        {"bracket of 7",
         [](ZYRFPVLogic& l) {
             l.setTakePhotoType(5);
             l.setTakePhotoNum(7);
             l.takePhoto();
         },
         "b0 00 00 00 00 01 00 07 00 b6"},
        {"timed shots every 5 s",
         [](ZYRFPVLogic& l) {
             l.setTakePhotoType(6);
             l.takePhoto();
         },
         "d0 00 00 00 00 01 00 05 ff 2b"},
        {"start video", [](ZYRFPVLogic& l) { l.startVideo(); }, "0c 00 00 00 00 01 00 00 00 0d"},
        {"stop video", [](ZYRFPVLogic& l) { l.stopVideo(); }, "04 00 00 00 00 01 00 00 00 05"},
        {"stop time-lapse", [](ZYRFPVLogic& l) { l.stopTimeLapse(); }, "10 00 00 00 00 01 00 00 00 11"},
        {"enter playback", [](ZYRFPVLogic& l) { l.enterPlayback(); }, "03 00 00 00 00 01 00 00 00 02"},
        {"exit playback", [](ZYRFPVLogic& l) { l.exitPlayback(); }, "01 00 00 00 00 01 00 00 00 00"},
        {"playback word with data", [](ZYRFPVLogic& l) { l.setupCameraControl(0x0100, 0x0203); },
         "00 01 00 00 00 01 00 03 02 01"},
    };
    std::string cleared = kFPVIdleRecord;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wire->controls.clear();
        c.press(*logic);
        ticks(1);
        // The radio's answer arrives within the same tick, so the record goes out once and is not
        // repeated while it is held.
        ASSERT_EQ(wire->controls.size(), 1u);
        EXPECT_EQ(wire->controls[0], c.sent);
        ticks(5);  // held, acknowledged: not sent again
        EXPECT_EQ(wire->controls.size(), 1u);
        ticks(1);  // the seventh tick clears the group and sends the cleared record
        ASSERT_EQ(wire->controls.size(), 2u);
        // A camera reset leaves the data: only the word reads 0.
        const ControllStatusData now = logic->controllStatus();
        // Read from the logic instead of using kFPVIdleRecord, because camera data outlives its
        // command: after the bracket of 7 the cleared record is 00 00 00 00 00 01 00 07 00 06.
        cleared = fnd::Data(&now, sizeof now).toHex(true);
        EXPECT_EQ(wire->controls[1], cleared);
        EXPECT_EQ(+now.cameraCommand, 0u);
        EXPECT_EQ(+now.gimbalCommand, 0);
        EXPECT_EQ(+now.flightCommand, 1);  // the flight group's idle value
        // The cleared record is acknowledged like the others, so three more ticks add nothing.
        ticks(3);
        EXPECT_EQ(wire->controls.size(), 2u);
    }
    EXPECT_EQ(cleared, "00 00 00 00 00 01 00 03 02 00");  // the last data stayed
    // A word without data after one with data sends data 0.
    wire->controls.clear();
    logic->enterPlayback();
    ticks(1);
    EXPECT_EQ(wire->controls.at(0), "03 00 00 00 00 01 00 00 00 02");
}

TEST_F(FPVLogicTest, HoldsACommandForSixTicksAndASecondPressReplacesItAndRestartsTheHold) {
    logic->takePhoto();
    // The press sets the count to the full hold before the first tick has run.
    EXPECT_EQ(logic->cameraControlResetCount(), ZYRFPVLogic::kControlHoldTicks);
    for (int t = 1; t <= 6; ++t) {
        ticks(1);
        // The count is down to 0 on the sixth tick, yet the word is still there; the clearing
        // belongs to the tick after it.
        EXPECT_EQ(+logic->controllStatus().cameraCommand, 48u) << "tick " << t;
        EXPECT_EQ(logic->cameraControlResetCount(), 6 - t);
    }
    ticks(1);
    EXPECT_EQ(+logic->controllStatus().cameraCommand, 0u);

    // Two buttons 0.15 s apart: one word at a time, the hold from the second.
    wire->controls.clear();
    logic->takePhoto();
    ticks(3);
    logic->startVideo();
    // Three of the photo's six ticks were used up. Had the count not been set afresh, the video
    // word would vanish after three more instead of lasting six.
    for (int t = 1; t <= 6; ++t) {
        ticks(1);
        EXPECT_EQ(+logic->controllStatus().cameraCommand, 12u) << "tick " << t;
    }
    ticks(1);
    EXPECT_EQ(+logic->controllStatus().cameraCommand, 0u);
    // No cleared record lies between the two commands, since the second replaced the first while
    // it was held.
    EXPECT_EQ(wire->controls, (std::vector<std::string>{"30 00 00 00 00 01 00 00 00 31", "0c 00 00 00 00 01 00 00 00 0d",
                                                        kFPVIdleRecord}));

    // A touch tracking a control holds back no tick.
    fnd::RunLoop::main().setMode(fnd::RunLoopMode::Tracking);
    wire->controls.clear();
    logic->gohome();
    // Seven ticks take the command through its hold and its clearing. A timer tied to the default
    // mode would send neither record here.
    ticks(7);
    fnd::RunLoop::main().setMode(fnd::RunLoopMode::Default);
    EXPECT_EQ(wire->controls, (std::vector<std::string>{"00 00 00 00 00 02 00 00 00 02", kFPVIdleRecord}));

    // The groups count down each on its own.
    logic->gohome();
    ticks(2);
    logic->setupGimbalMode(2);
    // Seven ticks after going home was pressed the flight group is idle again, while the gimbal
    // group has used five of its own and still holds mode 2's value, 10.
    ticks(5);
    EXPECT_EQ(+logic->controllStatus().flightCommand, 1);
    EXPECT_EQ(+logic->controllStatus().gimbalCommand, 10);
    // These are the gimbal's sixth and seventh ticks, the last of the hold and the one that
    // clears.
    ticks(2);
    EXPECT_EQ(+logic->controllStatus().gimbalCommand, 0);
}

TEST_F(FPVLogicTest, ResendsEveryTickUntilTheGroundRadioAnswers) {
    radio->setAcknowledging(false);
    logic->gohome();  // before the first tick: still goes out
    ticks(4);
    // With no answer the flag stays set, and each of the four ticks sends the same record again.
    EXPECT_EQ(wire->controls, std::vector<std::string>(4, "00 00 00 00 00 02 00 00 00 02"));
    EXPECT_TRUE(logic->isNeedControllStatusAck());
    radio->setAcknowledging(true);
    ticks(1);  // one more, answered
    EXPECT_EQ(wire->controls.size(), 5u);
    EXPECT_FALSE(logic->isNeedControllStatusAck());
    ticks(1);
    EXPECT_EQ(wire->controls.size(), 5u);
    // The radio received all five records, also the four it left unanswered.
    EXPECT_EQ(radio->recordCount(), 5u);

    // No ground radio at all: the cleared record repeats at 20 a second.
    device->setModuleOn(EmulatorControlRecord::kGroundRadio, false);
    wire->controls.clear();
    // Six ticks have passed since the press, so the first of these twenty is the seventh, which
    // clears the command. From then on nothing answers, and one record goes out per tick.
    ticks(20);
    EXPECT_EQ(wire->controls, std::vector<std::string>(20, kFPVIdleRecord));
}

TEST_F(FPVLogicTest, AConnectSendsTheIdleRecordUntilAnsweredAndABreakClearsEveryCommand) {
    radio->setAcknowledging(false);
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted on the link's thread; handled on the main queue.
    std::thread link([&] { center.post(ZYRServiceNotificationSuccess); });
    link.join();
    // The thread has ended but the handler is merely queued: the logic's state changes on the main
    // queue, which advance(0) runs.
    EXPECT_FALSE(logic->isNeedControllStatusAck());
    advance(0);
    EXPECT_TRUE(logic->isNeedControllStatusAck());
    ticks(3);
    // Nothing in the record has changed; the connect alone asks for an acknowledgement and so
    // makes the idle record go out.
    EXPECT_EQ(wire->controls, std::vector<std::string>(3, kFPVIdleRecord));
    radio->setAcknowledging(true);
    ticks(3);
    // Three ticks add one record: the first is answered and the other two have nothing to send.
    EXPECT_EQ(wire->controls.size(), 4u);
    EXPECT_EQ(radio->lastRecord()->toHex(true), kFPVIdleRecord);

    // A break clears the command that was active; the cleared record goes out once.
    logic->gohome();
    logic->takePhoto();
    ticks(1);
    wire->controls.clear();
    std::thread broken([&] { center.post(ZYRServiceNotificationBroken); });
    broken.join();
    advance(0);
    ticks(1);
    EXPECT_EQ(wire->controls, std::vector<std::string>{kFPVIdleRecord});
    // One tick into the hold both counts stood at 5; the break sets them to 0 at once instead of
    // letting them run out.
    EXPECT_EQ(logic->cameraControlResetCount(), 0);
    EXPECT_EQ(logic->flightControlResetCount(), 0);
    ticks(5);
    EXPECT_EQ(wire->controls.size(), 1u);
    // What the radio acted on: one photo, one go home (nothing to fly home on the ground).
    EXPECT_EQ(radio->photosTaken(), 1u);
}

// Each metering entry holds the camera word found at the moment of the notification, which shows
// whether it was posted before or after the command was set. No tick runs in between, so the words
// stay in place.
TEST_F(FPVLogicTest, VideoAndTimeLapseEndSpotMeteringAndReCentreTellsTheSimulator) {
    std::vector<std::string> heard;
    auto& center = fnd::NotificationCenter::defaultCenter();
    observations.push_back(center.addObserver(kEndSpotMeteringNotification, [&](const fnd::Notification&) {
        heard.push_back("metering word " + std::to_string(logic->controllStatus().cameraCommand));
    }));
    observations.push_back(center.addObserver(kResetSimulatorGimbalNotification,
                                              [&](const fnd::Notification&) { heard.push_back("simulator gimbal"); }));
    logic->startVideo();  // before its word
    logic->stopVideo();
    logic->stopTimeLapse();  // after its word
    logic->takePhoto();
    logic->resetGimbal();
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    logic->resetGimbal();
    // startVideo posts while the word is still 0. stopVideo also posts ahead of its own word and
    // so finds the 12 of startVideo, while stopTimeLapse posts after setting 16. takePhoto posts
    // nothing, and re-centring is announced just the second time, once the simulator is on.
    EXPECT_EQ(heard, (std::vector<std::string>{"metering word 0", "metering word 12", "metering word 16",
                                               "simulator gimbal"}));
}

// ---------------------------------------------------------------- home point

class FPVHomepointTest : public FPVLogicTest {
protected:
    // Counts the calls and keeps the last result apart from them; an empty `ok` means the
    // completion has not been called.
    struct Outcome {
        int calls = 0;
        std::optional<bool> ok;
    };
    // The closure refers to the Outcome, which must live as long as the request can still
    // complete.
    std::function<void(bool)> into(Outcome& o) {
        return [&o](bool ok) {
            ++o.calls;
            o.ok = ok;
        };
    }
    // Turns degrees times 10^7 into radians: 225426000 is 22.5426 degrees, about 0.3934. The
    // results are compared with EXPECT_EQ, to the last bit, so reordering this expression could
    // break the tests through rounding alone.
    static double radiansOf(std::int32_t e7) { return e7 * 1e-7 * M_PI / 180.0; }
    // The remote controller's GPS push, as the emulator sends it.
    void pushRCGPS(std::int32_t latitude, std::int32_t longitude) {
        RCGPSInfo gps{};
        gps.latitude = latitude;
        gps.longitude = longitude;
        gps.gpsFix = 3;
        device->sendFrame(6, 6, 27, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&gps), sizeof gps));
        advance(0);
    }
};

TEST_F(FPVHomepointTest, FromTheAircraftAnsweredRefusedAndTimedOut) {
    Outcome done;
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceAircraft, into(done));
    ASSERT_EQ(wire->homepoints.size(), 1u);
    // Eighteen zero bytes: one for the source, eight each for latitude and longitude, one for the
    // flag. The aircraft's own position needs no coordinates.
    EXPECT_EQ(wire->homepoints[0].toHex(true), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The request left during the call; the answer and the completion wait for the main queue.
    advance(0);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.ok, true);
    EXPECT_EQ(tips, std::vector<std::string>{noticeOf("home_point_set_aircraft_successful")});

    // A refusal (result 1).
    tips.clear();
    Outcome refused;
    device->setResult(3, 49, 1);
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceAircraft, into(refused));
    advance(0);
    EXPECT_EQ(refused.ok, false);
    EXPECT_EQ(tips, std::vector<std::string>{warningOf("home_point_set_aircraft_failed")});

    // No answer: the request and its two resends 0.7 s apart, then the time-out.
    tips.clear();
    wire->homepoints.clear();
    // The refusal set above stays in force until its rule is cleared, and would otherwise be what
    // the next request gets.
    device->clearRule(3, 49);
    device->dropReplies(3, 49);
    Outcome silent;
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceAircraft, into(silent));
    // Sent at 0, 0.7 and 1.4 s, the request gives up at 2.1 s, so 2.0 s is still too early and 2.2
    // s is past it.
    advance(2.0);
    EXPECT_EQ(silent.calls, 0);
    advance(0.2);
    EXPECT_EQ(wire->homepoints.size(), 3u);
    EXPECT_EQ(silent.calls, 1);
    EXPECT_EQ(silent.ok, false);
    EXPECT_EQ(tips, std::vector<std::string>{warningOf("home_point_set_aircraft_timeout")});

    // Without a completion the tips still show.
    tips.clear();
    device->clearRule(3, 49);
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceAircraft);
    advance(0);
    EXPECT_EQ(tips, std::vector<std::string>{noticeOf("home_point_set_aircraft_successful")});
}

TEST_F(FPVHomepointTest, ANewerRequestCancelsTheWaitingOneWhoseCompletionIsNeverCalled) {
    device->dropReplies(3, 49, 1);  // the first gets no answer
    Outcome first, second;
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceAircraft, into(first));
    advance(0.1);
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceAircraft, into(second));
    // Runs beyond 2.1 s, when the first request would have timed out. That neither its completion
    // nor a time-out tip appears shows it was really cancelled.
    advance(3);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.ok, true);
    EXPECT_EQ(tips, std::vector<std::string>{noticeOf("home_point_set_aircraft_successful")});
}

TEST_F(FPVHomepointTest, FromTheRemoteControllerOnlyWithItsGPSRecord) {
    // None heard yet: nothing is sent, the warning shows, the completion gets NO.
    Outcome none;
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceRC, into(none));
    EXPECT_TRUE(wire->homepoints.empty());
    // Refused inside the call: no time has been advanced before this check.
    EXPECT_EQ(none.calls, 1);
    EXPECT_EQ(none.ok, false);
    EXPECT_EQ(tips, std::vector<std::string>{warningOf("home_point_set_rc_failed")});

    // An invalid record (no fix) is not kept; a valid one is.
    tips.clear();
    // The position is plausible and the other fields are 0, so the missing fix is what makes the
    // record invalid.
    RCGPSInfo noFix{};
    noFix.latitude = 225426000;
    noFix.longitude = 1139468000;
    device->sendFrame(6, 6, 27, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&noFix), sizeof noFix));
    advance(0);
    EXPECT_EQ(ZYRRCLogic::sharedInstance()->gpsInfo(), nullptr);
    pushRCGPS(225426000, -1139468000);
    ASSERT_NE(ZYRRCLogic::sharedInstance()->gpsInfo(), nullptr);
    // A later invalid record leaves the last valid one.
    device->sendFrame(6, 6, 27, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&noFix), sizeof noFix));
    advance(0);
    ASSERT_NE(ZYRRCLogic::sharedInstance()->gpsInfo(), nullptr);
    // The two records differ in the sign of the longitude, so this tells which of them was kept.
    EXPECT_EQ(+ZYRRCLogic::sharedInstance()->gpsInfo()->longitude, -1139468000);

    Outcome done;
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceRC, into(done));
    ASSERT_EQ(wire->homepoints.size(), 1u);
    HomePointSetting sent{};
    std::memcpy(&sent, wire->homepoints[0].bytes(), sizeof sent);
    // The wire's source byte is not numbered like the argument: the remote controller is sent as
    // 1, whereas 1 passed to setupHomepoint does nothing.
    EXPECT_EQ(+sent.source, 1);
    EXPECT_EQ(+sent.latitude, radiansOf(225426000));
    EXPECT_EQ(+sent.longitude, radiansOf(-1139468000));
    EXPECT_EQ(+sent.flagByte, 1);
    advance(0);
    EXPECT_EQ(done.ok, true);
    EXPECT_EQ(tips, std::vector<std::string>{noticeOf("home_point_set_rc_successful")});
    // The emulated flight controller took the position as its home.
    EXPECT_NEAR(device->model().homeLatitude, 22.5426, 1e-9);
    EXPECT_NEAR(device->model().homeLongitude, -113.9468, 1e-9);

    tips.clear();
    // A result other than 1 counts as a refusal too.
    device->setResult(3, 49, 4);
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceRC);
    advance(0);
    device->clearRule(3, 49);
    device->dropReplies(3, 49);
    logic->setupHomepoint(ZYRFPVLogic::kHomepointSourceRC);
    advance(2.2);
    EXPECT_EQ(tips, (std::vector<std::string>{warningOf("home_point_set_rc_failed"),
                                              warningOf("home_point_set_rc_timeout")}));

    // After a link loss the old record is not the controller's position.
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
    // The loss is handled on the main queue, so the record is gone after this and not right after
    // the post.
    advance(0);
    EXPECT_EQ(ZYRRCLogic::sharedInstance()->gpsInfo(), nullptr);
}

TEST_F(FPVHomepointTest, OtherSourcesDoNothing) {
    Outcome done;
    for (unsigned source : {1u, 3u, 255u}) logic->setupHomepoint(source, into(done));
    // Longer than the 2.1 s time-out, so a request that had been started silently would have
    // reported by now.
    advance(3);
    EXPECT_TRUE(wire->homepoints.empty());
    EXPECT_EQ(done.calls, 0);
    EXPECT_TRUE(tips.empty());
}

}  // namespace
