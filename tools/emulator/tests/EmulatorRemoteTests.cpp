// The emulated remote controller's own commands: pairing and calibration
// on the manual clock, the custom buttons in the channel push, the commands
// of standard input and its part of `state`.

#include <gtest/gtest.h>

#include <vector>

#include "fnd/testing/Testing.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorRemote.h"
#include "tools/emulator/tests/DeviceFrames.h"

namespace {

using emulator::EmulatorProtocolDevice;
using emulator::EmulatorRemote;
using emulator::testing::DeviceFrame;

// Runs the remote controller on a bare protocol device, with no application behind it. Requests
// are encoded and fed in as bytes, and whatever the device sends lands in `frames` through the
// output callback. Command lines go straight to the remote controller, and advancing the clock
// lets pairing and calibration move on.
class EmulatorRemoteTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<EmulatorProtocolDevice>();
        device->setOutput([this](const fnd::Data& f) { frames.push_back(DeviceFrame::of(f)); });
        remote = EmulatorRemote::install(*device);
    }
    void TearDown() override {
        // The callback captures the test object, so it is taken off the device before the test
        // goes.
        device->setOutput(nullptr);
        remote.reset();
        AppTest::TearDown();
    }
    // The reply's body (result byte first) to one request.
    fnd::Data ask(const ZYRPackPtr& pack) {
        pack->extHeader()->setSeqNum(++seq);
        // Earlier frames are dropped, so the first reply found below belongs to this request.
        frames.clear();
        device->commandBytesFromApp(pack->encode()->view());
        for (const auto& f : frames)
            if (f.reply) return f.body;
        // An empty body means no reply; the search for hosts below relies on it.
        return {};
    }
    std::string run(const std::string& command) { return remote->perform(command).value_or("(not its)"); }

    std::shared_ptr<EmulatorProtocolDevice> device;
    std::shared_ptr<EmulatorRemote> remote;
    std::vector<DeviceFrame> frames;
    std::uint16_t seq = 0;
};

TEST_F(EmulatorRemoteTest, PairingAndCalibrationMoveOnByThemselves) {
    // Code 0 asks without changing anything, 1 starts pairing and 2 cancels it; the second byte of
    // the answer is the state.
    auto pair = [&](std::uint8_t code) { return ask(ZYRRCRequestPairFrequencyPack::pairFrequencyPackWithCode(code)).toHex(true); };
    EXPECT_EQ(pair(0), "00 00");
    EXPECT_EQ(pair(1), "00 01");
    // The two checks at 7.9 s and 8.1 s enclose the moment at which pairing finishes.
    advance(7.9);
    EXPECT_EQ(pair(0), "00 01");
    advance(0.2);
    EXPECT_EQ(pair(0), "00 00");
    EXPECT_EQ(pair(1), "00 01");
    EXPECT_EQ(pair(2), "00 02");
    advance(9);
    EXPECT_EQ(pair(0), "00 02");  // a cancelled pairing does not finish
    EXPECT_EQ(run("rc-pair never"), "emulator: rc pairing never finishes");
    pair(1);
    advance(60);
    EXPECT_EQ(pair(0), "00 01");

    // State 0 merely asks. After 1 and 2 the state reaches 3 by itself within 1.1 s, and sending 3
    // brings it back to 0.
    auto calibrate = [&](std::uint8_t s) { return ask(ZYRRCCalibrateChannelsPack::packWithCalibrateState(s)).toHex(true); };
    EXPECT_EQ(calibrate(1), "00 01");
    EXPECT_EQ(calibrate(2), "00 02");
    advance(1.1);
    EXPECT_EQ(calibrate(0), "00 03");
    EXPECT_EQ(calibrate(3), "00 00");
    EXPECT_EQ(run("rc-calibration-state 2"), "emulator: calibration-state 2");
    EXPECT_EQ(calibrate(0), "00 02");
}

TEST_F(EmulatorRemoteTest, TheChannelPushCarriesTheButtonsAndTheWheel) {
    EXPECT_EQ(run("rc-press c1"), "emulator: rc C1 down for 3 pushes");
    run("rc-hold c2");
    run("rc-wheel 1500");
    std::vector<int> c1, c2;
    for (int i = 0; i < 5; ++i) {
        frames.clear();
        // Pushes are sent by hand, one round a pass, because a press lasts a number of pushes and
        // not a time.
        device->pushAll();
        const auto pushes = emulator::testing::pushedRecords<RcParamData>(frames, 6, 5);
        ASSERT_EQ(pushes.size(), 1u);
        c1.push_back(pushes[0].customFunctionButton1Down());
        c2.push_back(pushes[0].customFunctionButton2Down());
        // The wheel's value travels in the push's GYRO field.
        EXPECT_EQ(pushes[0].GYRO, 1500);
    }
    EXPECT_EQ(c1, (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_EQ(c2, (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST_F(EmulatorRemoteTest, CommandsCheckTheirArgumentsAndTheStateShowsTheController) {
    // Unknown words, missing or out-of-range values and incomplete entries: `1:A` lacks the third
    // part that `1:A:10` has below.
    const char* const bad[] = {"rc-role boss", "rc-func maybe", "rc-name TOOLONGNAME", "rc-password 70000", "rc-master 1 X",
                               "rc-hosts 1:A", "rc-slaves 1:A:2", "rc-sticks 100 1024 1024 1024", "rc-wheel",
                               "rc-press c3", "rc-pair finish-after x", "rc-gimbal-request x NAME",
                               "rc-calibration-state 4"};
    for (const char* command : bad) EXPECT_NE(run(command).find(" needs "), std::string::npos) << command;
    // A shorter word than `rc-gimbal-request` must be passed over as unknown, not refused with a
    // usage text.
    EXPECT_EQ(run("rc-gimbal"), "(not its)");

    EXPECT_EQ(run("rc-role slave"), "emulator: remote controller slave");
    run("rc-hosts 1:A:10,2:B:20");
    run("rc-slaves 3:C:30:16");
    run("rc-master 4 D 1234");
    fnd::Dictionary state;
    remote->addState(state);
    const fnd::Value rc = state["rc"];
    // The one `rc-name` above was refused, so the default name is still there.
    EXPECT_EQ(rc["name"].string(), "EMU-RC");
    EXPECT_EQ(rc["role"].string(), "slave");
    EXPECT_EQ(rc["hosts"].array().size(), 2u);
    // The rights are the last part of the entry `3:C:30:16`.
    EXPECT_EQ(rc["slaves"][0]["rights"].toInt(), 16);
    EXPECT_EQ(rc["master"]["password"].toInt(), 1234);
    EXPECT_EQ(rc["clock"].string(), "unset");
    // Hosts are answered only while searching.
    EXPECT_EQ(ask(ZYRBasePack::createRequest<ZYRRCGetAvailableHostsPack>()).size(), 0u);
    ask(ZYRRCSetSearchModePack::packWithSearchMode(1));
    EXPECT_EQ(ask(ZYRBasePack::createRequest<ZYRRCGetAvailableHostsPack>()).size(), 22u);
}

}  // namespace
