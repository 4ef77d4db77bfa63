// The radio logic against the in-process emulator's ground radio (real
// framing, the emulator's own rules, the manual clock): the configuration
// read and written, and the power pushes switched on and off.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "remote/ZYRRadioLogic.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorRadio.h"

namespace {

// Keeps both ends of a write in reach: the logic's cached record and the emulated table's raw
// bytes.
class RadioEmulatorTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The radio is built on the device and its table, so both come first. The device is linked
        // to the shared pack manager before the logic is fetched, so requests have a peer from the
        // start.
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        radio = emulator::EmulatorRadio::install(*device, table);
        emulatortest::linkToSharedPackManager(*device);
        logic = ZYRRadioLogic::sharedInstance();
    }
    void TearDown() override {
        // The fixture's own reference goes before the registry is reset, or it would keep the
        // logic alive past that step.
        logic.reset();
        fnd::SingletonRegistry::instance().resetAll();
        table->setPushSink(nullptr);
        radio.reset();
        device.reset();
        AppTest::TearDown();
    }
    void runSeconds(double s) {
        // Each step moves the clock and then runs the main queue. The 1e-9 margin absorbs
        // rounding: ten steps of 0.1 add up to just under 1, which would otherwise cost an
        // eleventh step.
        for (double t = 0; t < s - 1e-9; t += 0.1) {
            advance(0.1);
            fnd::testing::pumpMain();
        }
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorRadio> radio;
    std::shared_ptr<ZYRRadioLogic> logic;
};

TEST_F(RadioEmulatorTest, TheConfigurationIsReadAndWrittenThroughTheEmulatedRadio) {
    auto target = std::make_shared<int>(0);
    std::vector<int> channels;
    logic->getRadioChannelBy(target, [&](int c, unsigned e) {
        EXPECT_EQ(e, 0u);
        channels.push_back(c);
    });
    runSeconds(0.1);
    EXPECT_EQ(channels, std::vector<int>{-1}) << "the emulated radio chooses its channel by itself";

    std::vector<unsigned> errors;
    logic->sendSetRadioChannel(6, [&](unsigned e) { errors.push_back(e); });
    logic->sendSetDualOutput(true, [&](unsigned e) { errors.push_back(e); });
    runSeconds(0.1);
    EXPECT_EQ(errors, (std::vector<unsigned>{0, 0}));
    EXPECT_EQ(logic->radioConf().frequencyPoint, 6);
    // The table's bytes lie one below the ids in the write's pairs: id 1 lands in byte 0, id 3 in
    // byte 2 and id 0x0B in byte 10, where 2 means dual output.
    EXPECT_EQ(table->radioConf()[0], 6);
    EXPECT_EQ(table->radioConf()[2], 0);
    EXPECT_EQ(table->radioConf()[10], 2);

    // A refused write fails and leaves the record as it was.
    table->setWriteResult(kParam_OFDM_MCS, 1);
    logic->sendSetMCS(3, [&](unsigned e) { errors.push_back(e); });
    runSeconds(0.1);
    // The completion gets the logic's general failure 3, not the radio's own result 1.
    EXPECT_EQ(errors.back(), 3u);
    EXPECT_EQ(logic->radioConf().mcs, 2);
    // Dropped: fails after the time-out.
    device->dropReplies(9, 13, 1);
    logic->sendSetDualOutput(false, [&](unsigned e) { errors.push_back(e); });
    runSeconds(2.5);
    EXPECT_EQ(errors.back(), 3u);
    EXPECT_EQ(logic->radioConf().singleDualVideo, 2);
}

TEST_F(RadioEmulatorTest, PowerPushesArriveOnlyWhileSwitchedOn) {
    std::vector<FrequencyPowerRecord> pushes;
    auto listening = ZYRPackManager::sharedInstance()->listenPackClass<ZYROFDMPushFrequencyPowerPack>(
        [&](const std::shared_ptr<ZYROFDMPushFrequencyPowerPack>& p) { pushes.push_back(p->requestRecord()); });
    logic->controlRssiPush(true);
    // A part step is rounded up: 2.05 s takes 21 steps, so the clock moves 2.1 s.
    runSeconds(2.05);
    ASSERT_EQ(pushes.size(), 4u);
    EXPECT_NEAR(pushes.back().power[0], emulator::EmulatorRadio::kChannelInUse, 2) << "channel 0 in use";
    EXPECT_NEAR(pushes.back().power[1], emulator::EmulatorRadio::kNoiseFloor, 2);
    logic->controlRssiPush(false);
    runSeconds(2);
    // One push more is tolerated around the switch-off; after that the count must stand still.
    EXPECT_LE(pushes.size(), 5u);
    const std::size_t after = pushes.size();
    runSeconds(2);
    EXPECT_EQ(pushes.size(), after);
}

}  // namespace
