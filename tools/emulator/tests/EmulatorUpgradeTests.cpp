// The aircraft-driven upgrade of the emulator on the manual clock: the status
// pushes through the phases, the actions heard from the application, the
// reboot's 5 silent seconds, the completed notice and the `upgrade` commands.

#include <gtest/gtest.h>

#include <cstring>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorUpgrade.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

using emulator::EmulatorProtocolDevice;
using zyr::pack::kPackHeaderSize;
using zyr::pack::kPackExtHeaderSize;

// An emulated device and the typed commands run in one process on a clock the tests step by hand,
// and the device's output callback splits what it sends into header and body and appends it to
// `frames`. Commands start or stop a run, fromApp() plays the application and runSeconds() lets
// the timed pushes happen; pushes(), repliesFrom() and state() read the outcome. Action 1 during
// phase 2 leads through phase 3 to the result in phase 4. Because `frames` keeps growing, tests
// clear it to choose where counting starts, before or after an action's own frames.
struct Frame {
    PackExtHeader ext;
    std::vector<std::uint8_t> body;
};

class EmulatorUpgradeTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<EmulatorProtocolDevice>();
        device->setOutput([this](const fnd::Data& f) {
            Frame frame;
            std::memcpy(&frame.ext, f.bytes() + kPackHeaderSize, sizeof frame.ext);
            const std::size_t start = kPackHeaderSize + kPackExtHeaderSize;
            // The two bytes that end the frame are not body, so a push of phase 4 with one value
            // byte compares equal to {4, 1}.
            frame.body.assign(f.bytes() + start, f.bytes() + f.size() - 2);
            frames.push_back(frame);
        });
        commands = std::make_unique<emulator::EmulatorCommands>(link, video, device.get());
    }
    void TearDown() override {
        // `commands` was given a bare pointer to the device, so it goes before the device does.
        commands.reset();
        device.reset();
        AppTest::TearDown();
    }
    // The application's frame to a module (a request, or a response to `seq`).
    void fromApp(std::uint8_t receiver, std::uint8_t cmdID, std::vector<std::uint8_t> body, std::uint16_t seq,
                 bool response = false) {
        PackExtHeader ext;
        ext.sender = PackDevice::make(2, 0);
        ext.receiver = PackDevice::make(receiver, 0);
        ext.setSeqNum(seq);
        ext.setIsNeedRes(response ? 1 : 2);
        ext.setIsResponse(response ? 1 : 0);
        ext.cmdSet = 0;
        ext.cmdID = cmdID;
        device->commandBytesFromApp(
            EmulatorProtocolDevice::encodeFrame(ext, nullptr, fnd::ByteView(body.data(), body.size())).view());
        // Work the device has posted to the main loop runs here, so a test can look at `frames` as
        // soon as fromApp() returns.
        fnd::testing::pumpMain();
    }
    void runSeconds(double s) {
        // Adding 0.1 ten times gives slightly less than 1, so without the margin runSeconds(1)
        // would take an eleventh step.
        for (double t = 0; t < s - 1e-9; t += 0.1) advance(0.1);
    }
    // The status pushes so far as "P:B" words (B: byte 1, or the 16-bit result of phase 4).
    std::vector<std::string> pushes() const {
        std::vector<std::string> out;
        for (const auto& f : frames) {
            // Pushes of a single byte, as `upgrade phase 7` makes, have no second value to show
            // and are passed over.
            if (f.ext.cmdSet != 0 || f.ext.cmdID != 66 || f.body.size() < 2) continue;
            EXPECT_EQ(f.ext.senderType(), 1);
            int value = f.body[1];
            // Result 260 travels as {4, 4, 1}, and 4 | 1 << 8 puts it together again; a phase 4
            // push of two bytes keeps its one value byte.
            if (f.body[0] == 4 && f.body.size() >= 3) value |= f.body[2] << 8;
            out.push_back(std::to_string(f.body[0]) + ":" + std::to_string(value));
        }
        return out;
    }
    fnd::Value state() {
        auto s = fnd::json::parse(commands->perform("state").line);
        return s ? (*s)["upgrade"] : fnd::Value();
    }
    int repliesFrom(int type) const {
        int n = 0;
        for (const auto& f : frames) n += f.ext.isResponse() && f.ext.senderType() == type;
        return n;
    }

    emulator::Emulator link;
    EmulatorVideoSource video;
    std::shared_ptr<EmulatorProtocolDevice> device;
    std::unique_ptr<emulator::EmulatorCommands> commands;
    std::vector<Frame> frames;
};

TEST_F(EmulatorUpgradeTest, ARunGoesThroughThePhasesAndTheRebootSilencesCameraAndFlightController) {
    EXPECT_EQ(commands->perform("upgrade run").line, "emulator: upgrade run (result 1)");
    // With a push a second, 4.5 s hold five: three of phase 1, then two of phase 2.
    runSeconds(4.5);
    EXPECT_EQ(pushes(), (std::vector<std::string>{"1:0", "1:0", "1:0", "2:0", "2:0"}));
    frames.clear();
    fromApp(1, 65, {1}, 10);
    EXPECT_EQ(repliesFrom(1), 1) << "the action is answered";
    runSeconds(20.5);
    auto p = pushes();
    // Twenty-one progress pushes, 0 to 100 in steps of 5, and then the result.
    ASSERT_EQ(p.size(), 22u);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(p[i], "3:" + std::to_string(i * 5));
    EXPECT_EQ(p[21], "4:1");
    runSeconds(2);
    EXPECT_EQ(pushes().back(), "4:1");
    EXPECT_EQ(state()["stage"].string(), "finished");

    fromApp(1, 65, {5}, 11);
    // Cleared after the action, so that an answer to the action itself is not counted as one from
    // the rebooting camera below.
    frames.clear();
    runSeconds(2);
    EXPECT_TRUE(pushes().empty());
    fromApp(1, 1, {}, 12);
    fromApp(3, 1, {}, 13);
    fromApp(4, 1, {}, 14);
    EXPECT_EQ(repliesFrom(1) + repliesFrom(3), 0) << "camera and flight controller reboot";
    EXPECT_EQ(repliesFrom(4), 1);
    auto s = state();
    EXPECT_EQ(fnd::json::serialize(s["actions"]), "[1,5]");
    EXPECT_TRUE(s["rebooting"].toBool());
    // With the 2 s already run this makes 5.1, just past the silence.
    runSeconds(3.1);
    fromApp(1, 1, {}, 15);
    fromApp(3, 1, {}, 16);
    // `frames` still holds everything since the reboot began, so a count of 1 also shows that the
    // requests sent during the silence are not answered late.
    EXPECT_EQ(repliesFrom(1), 1);
    EXPECT_EQ(repliesFrom(3), 1);
    EXPECT_EQ(state()["stage"].string(), "idle");
}

TEST_F(EmulatorUpgradeTest, CancelEndsWithResultFiveForThirtySecondsAndTheResultIsChosen) {
    commands->perform("upgrade run 3");
    runSeconds(3.5);
    frames.clear();
    // Action 0 during phase 2 ends the run with 5 in place of the chosen 3. `frames` was cleared
    // before it, so a push it causes at once is counted too.
    fromApp(1, 65, {0}, 1);
    // Ten seconds longer than the result is repeated, so the list also shows the pushes stopping.
    runSeconds(40);
    EXPECT_EQ(pushes(), std::vector<std::string>(30, "4:5"));
    EXPECT_EQ(state()["stage"].string(), "idle");

    // After a confirmation the chosen result comes, 16 bits.
    commands->perform("upgrade run 260");
    // 3.5 s reach phase 2, where action 1 is heard as the confirmation; the 21.5 s after it
    // outlast the 21 progress pushes.
    runSeconds(3.5);
    fromApp(1, 65, {1}, 2);
    runSeconds(21.5);
    EXPECT_EQ(pushes().back(), "4:260");
    // An action outside the confirmation step changes nothing but is recorded.
    fromApp(1, 65, {1}, 3);
    // The list carries on from one run to the next: 0 cancelled the first, 1 confirmed the second,
    // and the last 1 came while the result was being pushed.
    EXPECT_EQ(fnd::json::serialize(state()["actions"]), "[0,1,1]");
    EXPECT_EQ(commands->perform("upgrade stop").line, "emulator: upgrade stopped");
    // The result has been pushed for far less than its 30 s, so the silence that follows is due to
    // the stop.
    frames.clear();
    runSeconds(3);
    EXPECT_TRUE(pushes().empty());
}

TEST_F(EmulatorUpgradeTest, RawPhasesNoticeAndBadCommands) {
    EXPECT_EQ(commands->perform("upgrade phase 4 1").line, "emulator: upgrade phase 4 pushed (2 bytes)");
    EXPECT_EQ(commands->perform("upgrade phase 7").line, "emulator: upgrade phase 7 pushed (1 bytes)");
    // Raw phases need no run and go out once, before perform() returns: nothing here has moved the
    // clock or pumped the main loop.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].body, (std::vector<std::uint8_t>{4, 1}));
    EXPECT_EQ(frames[1].body, (std::vector<std::uint8_t>{7}));

    frames.clear();
    const std::string line = commands->perform("upgrade notice 9").line;
    ASSERT_EQ(frames.size(), 1u);
    // A copy, because frames appended later could move the vector's elements.
    const Frame notice = frames[0];
    EXPECT_EQ(notice.ext.cmdID, 67);
    EXPECT_EQ(notice.body, (std::vector<std::uint8_t>{9}));
    EXPECT_NE(notice.ext.isNeedRes(), 0);
    // The device picks the sequence number, so the expected text is built from the frame it sent.
    EXPECT_EQ(line, "emulator: upgrade notice 9 sent (sequence " + std::to_string(notice.ext.seqNum()) + ")");
    EXPECT_FALSE(state().dictionary().contains("noticeResponseSeq"));
    // The response repeats the notice's sequence number, and the state shows that number from then
    // on.
    fromApp(1, 67, {0}, notice.ext.seqNum(), true);
    EXPECT_EQ(state()["noticeResponseSeq"].toInt(), notice.ext.seqNum());
    EXPECT_EQ(device->requestCount(0, 67), 0u) << "a response is not a request";

    const std::string usage = commands->perform("upgrade").line;
    // This pins the start of the usage text; the loop below compares the whole line.
    EXPECT_EQ(usage.substr(0, 26), "emulator: upgrade needs ru");
    // Refused for an unknown, missing or surplus word, or for range: the result has to fit 16
    // bits, which 70000 does not, and phases, their bytes and notices have to fit 8.
    for (const char* c : {"upgrade walk", "upgrade run x", "upgrade run 70000", "upgrade phase", "upgrade phase 256",
                          "upgrade phase 1 -1", "upgrade notice", "upgrade notice 300", "upgrade stop now"})
        EXPECT_EQ(commands->perform(c).line, usage) << c;
    // Neither the raw phases nor the refused commands have begun a run.
    EXPECT_EQ(state()["stage"].string(), "idle");
}

}  // namespace
