// The emulated modules on the manual clock: each one's status push once a
// second, a module switched off sending and answering nothing, and the
// `module` and `state` commands.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/Emulator.h"
#include "tools/emulator/src/EmulatorCommands.h"
#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

using emulator::EmulatorProtocolDevice;
using zyr::pack::kPackHeaderSize;

// Records the frames the emulated device sends and counts them by sender and command, to show
// which modules speak and which are silent. The device's output callback turns each frame into one
// of these records in `sent`; requests go in as encoded frames through askVersion, and module
// switches as typed lines through EmulatorCommands. Periodic pushes need startPushing and then
// runSeconds to move the clock. Counts run over the whole of `sent`, so a test that wants a fresh
// count clears it first.
struct SentFrame {
    int sender;
    int cmdSet, cmdID;
    bool reply;
};

class EmulatorModuleTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<EmulatorProtocolDevice>();
        // The callback holds a bare `this` and appends to `sent`, so the device must not send once
        // the fixture is gone; TearDown stops the pushes and drops the device first. The extended
        // header follows the fixed pack header and is copied out with memcpy, as the byte buffer
        // promises no alignment for it.
        device->setOutput([this](const fnd::Data& f) {
            PackExtHeader ext;
            std::memcpy(&ext, f.bytes() + kPackHeaderSize, sizeof ext);
            sent.push_back({ext.senderType(), ext.cmdSet, ext.cmdID, ext.isResponse() != 0});
        });
    }
    void TearDown() override {
        device->stopPushing();
        device.reset();
        AppTest::TearDown();
    }
    // Status pushes (0, 241) per sender type.
    std::map<int, int> statusPushes() const {
        // A sender that pushed nothing has no entry at all, rather than a 0, so comparing whole
        // maps also catches a push from a module that wasn't expected.
        std::map<int, int> n;
        for (const auto& f : sent)
            if (f.cmdSet == 0 && f.cmdID == 241 && !f.reply) ++n[f.sender];
        return n;
    }
    // Pushes and replies both count here, so 0 means complete silence; repliesFrom counts the
    // replies alone.
    int framesFrom(int type) const {
        int n = 0;
        for (const auto& f : sent) n += f.sender == type;
        return n;
    }
    // The application asks a module for its version.
    void askVersion(std::uint8_t receiverType, std::uint16_t seq) {
        // Sends command 0, 1 with no body, from the application's address (type 2). With a reply
        // delay of 0 the answer is already in `sent` when this returns, which is why the tests
        // count replies without moving the clock.
        PackExtHeader ext;
        ext.sender = PackDevice::make(2, 0);
        ext.receiver = PackDevice::make(receiverType, 0);
        ext.setSeqNum(seq);
        ext.setIsNeedRes(2);
        ext.cmdSet = 0;
        ext.cmdID = 1;
        device->commandBytesFromApp(EmulatorProtocolDevice::encodeFrame(ext, nullptr, {}).view());
    }
    int repliesFrom(int type) const {
        int n = 0;
        for (const auto& f : sent) n += f.reply && f.sender == type;
        return n;
    }
    void runSeconds(double s) {
        // The 1e-9 absorbs rounding: ten additions of 0.1 give slightly less than 1, so without it
        // runSeconds(1) would take an eleventh step and could let in an extra push.
        for (double t = 0; t < s - 1e-9; t += 0.1) advance(0.1);
    }

    std::shared_ptr<EmulatorProtocolDevice> device;
    std::vector<SentFrame> sent;
};

TEST_F(EmulatorModuleTest, EveryModuleSendsItsStatusPushOnceASecond) {
    device->startPushing();
    runSeconds(3);
    std::map<int, int> expected;
    // Three seconds at one push a second. The camera, type 1, is left out because it must send no
    // 0, 241 push; its own status is counted below, 3 s at five a second = 15.
    for (int type : {3, 4, 5, 6, 8, 9, 11, 13, 14}) expected[type] = 3;
    EXPECT_EQ(statusPushes(), expected);
    int cameraStatus = 0;
    for (const auto& f : sent) cameraStatus += f.sender == 1 && f.cmdSet == 2 && f.cmdID == 128;
    EXPECT_EQ(cameraStatus, 15) << "the camera is heard from by its own status push, five times a second";
}

TEST_F(EmulatorModuleTest, AModuleOffSendsAndAnswersNothingUntilItIsOnAgain) {
    emulator::Emulator link;  // not started: only for the commands' status
    EmulatorVideoSource video;
    emulator::EmulatorCommands commands(link, video, device.get());
    // The answer to request 1 falls due at 0.5 s, but the module goes off before the clock moves.
    // The two seconds run below pass that moment, so a reply left in the queue would show up in
    // framesFrom(3).
    device->setReplyDelay(0, 1, 0.5);  // a reply already on its way when the module goes off
    askVersion(3, 1);
    EXPECT_EQ(commands.perform("module mc off").line, "emulator: module mc (3) off");
    EXPECT_EQ(commands.perform("module 14 off").line, "emulator: module ground-radio (14) off");
    // Later questions are answered at once again; otherwise the gimbal's reply would still be
    // waiting when it is counted.
    device->setReplyDelay(0, 1, 0);
    device->startPushing();
    runSeconds(2);
    askVersion(3, 2);
    askVersion(14, 3);
    askVersion(4, 4);
    EXPECT_EQ(framesFrom(3), 0) << "neither pushes nor replies, also none queued before";
    EXPECT_EQ(framesFrom(14), 0);
    EXPECT_EQ(repliesFrom(4), 1);
    EXPECT_EQ(statusPushes()[5], 2) << "the other modules go on";
    // Requests 1 to 4 all count, though 2 and 3 went to modules that were already off.
    EXPECT_EQ(device->requestCount(0, 1), 4u) << "what an off module is asked is still recorded";

    EXPECT_EQ(commands.perform("module 3 on").line, "emulator: module mc (3) on");
    // Drops the earlier frames so that the counts below cover only the time since the module came
    // back.
    sent.clear();
    runSeconds(1);
    askVersion(3, 5);
    EXPECT_EQ(statusPushes()[3], 1);
    EXPECT_EQ(repliesFrom(3), 1);
    EXPECT_EQ(framesFrom(14), 0);
    EXPECT_EQ(device->modulesOff(), (std::vector<std::uint8_t>{14}));
}

TEST_F(EmulatorModuleTest, StateIsOneJsonLineWithTheModelAndTheModulesOff) {
    emulator::Emulator link;
    EmulatorVideoSource video;
    emulator::EmulatorCommands commands(link, video, device.get());
    device->updateModel([](emulator::AircraftModel& m) {
        m.height = 12.5;
        m.motorsOn = true;
        m.pitch = -3;
    });
    commands.perform("module camera off");
    commands.perform("module battery off");
    const std::string line = commands.perform("state").line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto state = fnd::json::parse(line);
    ASSERT_TRUE(state) << line;
    const fnd::Value& s = *state;
    EXPECT_EQ(s["link"].string(), "down");
    EXPECT_EQ(s["greetings"]["command"].toInt(), 0);
    // The test sets only height, motors and pitch. Latitude, mode, battery percentage and
    // satellites are the model's starting values, so a change to those defaults must be made here
    // too.
    EXPECT_DOUBLE_EQ(s["model"]["latitude"].toDouble(), 22.5431);
    EXPECT_DOUBLE_EQ(s["model"]["height"].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(s["model"]["attitude"]["pitch"].toDouble(), -3);
    EXPECT_TRUE(s["model"]["speed"].isDictionary());
    EXPECT_TRUE(s["model"]["motors"].toBool());
    EXPECT_EQ(s["model"]["mode"].toInt(), 6);
    EXPECT_EQ(s["model"]["battery"]["percent"].toInt(), 96);
    EXPECT_EQ(s["model"]["satellites"].toInt(), 12);
    EXPECT_EQ(fnd::json::serialize(s["modulesOff"]), "[\"camera\",\"battery\"]");
}

TEST_F(EmulatorModuleTest, BadModuleCommandsSayWhatIsWanted) {
    emulator::Emulator link;
    EmulatorVideoSource video;
    emulator::EmulatorCommands commands(link, video, device.get());
    const std::string usage = "emulator: module needs NAME|TYPE off|on; modules: camera 1, mc 3, gimbal 4, center 5, "
                              "rc 6, air-encoder 8, air-radio 9, battery 11, ground-encoder 13, ground-radio 14";
    for (const char* c : {"module", "module mc", "module mc of", "module mc off now"})
        EXPECT_EQ(commands.perform(c).line, usage) << c;
    // Only the start of the line is compared, up to where the list of modules begins. Type 2 is
    // the application's own address, not a module that can be switched.
    EXPECT_EQ(commands.perform("module 2 off").line.substr(0, 33), "emulator: unknown module \"2\"; mod");
    EXPECT_EQ(commands.perform("module \x1b[2J off").line.substr(0, 35), "emulator: unknown module \"\\x1b[2J\";");
    EXPECT_TRUE(device->modulesOff().empty());
    // A command must match as a whole word: "modules" begins with "module" but is still unknown.
    EXPECT_EQ(commands.perform("modules").line.substr(0, 27), "emulator: unknown command \"");
    // Typed lines are echoed escaped, never as terminal control.
    EXPECT_EQ(commands.perform("\x1b]0;x\x07").line.substr(0, 40), "emulator: unknown command \"\\x1b]0;x\\x07\"");
}

}  // namespace

TEST_F(EmulatorModuleTest, ALongRunKeepsTheLastRequestsAndCountsThemAll) {
    // One hundred more than the log holds, so the oldest hundred must drop out while the count,
    // kept apart from the log, still reaches n.
    const auto n = EmulatorProtocolDevice::kRequestLogLength + 100;
    for (std::size_t i = 0; i < n; ++i) askVersion(4, static_cast<std::uint16_t>(i));
    const auto log = device->requests();
    ASSERT_EQ(log.size(), EmulatorProtocolDevice::kRequestLogLength);
    // Sequence numbers have 16 bits, so the expected value is narrowed just as askVersion's
    // argument was.
    EXPECT_EQ(log.back().ext.seqNum(), static_cast<std::uint16_t>(n - 1)) << "the newest is kept";
    EXPECT_EQ(device->requestCount(0, 1), n);
    // One call empties the log and also sets the per-command counts back to zero.
    device->clearRequests();
    EXPECT_TRUE(device->requests().empty());
    EXPECT_EQ(device->requestCount(0, 1), 0u);
}
