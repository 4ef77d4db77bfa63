// The emulated ground radio on the manual clock: the power pushes run twice
// a second only between a (9,9) with body 0 and one with body 1, carry the
// noise model and the levels `radio-noise` sets, and the configuration
// keeps every field written.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/protocol/EmulatorRadio.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

using emulator::EmulatorRadio;

// Sends radio requests, lets the manual clock run and reads the outcome from the replies, the
// collected pushes and the `state` output. The radio is installed on the device and also added to
// the commands, which is how `radio-noise` reaches it. Pushes pile up over a whole test, so later
// checks compare a count with one taken earlier.
class EmulatorRadioTest : public emulator::testing::AircraftTest {
protected:
    void SetUp() override {
        AircraftTest::SetUp();
        radio = EmulatorRadio::install(*device, table);
        commands->addExtension(radio);
    }
    void TearDown() override {
        radio.reset();
        AircraftTest::TearDown();
    }
    std::vector<FrequencyPowerRecord> powers() const { return pushes<FrequencyPowerRecord>(9, 10, 14); }
    std::shared_ptr<EmulatorRadio> radio;
};

TEST_F(EmulatorRadioTest, PowerPushesRunTwiceASecondBetweenOnAndOff) {
    runSeconds(2);
    EXPECT_TRUE(powers().empty()) << "off until asked";
    ZYRPackPtr reply;
    EXPECT_EQ(send(ZYROFDMRequestFrequencyPowerPack::packForRequest(true), &reply), PackStateReplied);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->result(), 0);
    runSeconds(2);
    // Two seconds at two pushes a second make 4; the tolerance of one allows for where the first
    // tick falls.
    EXPECT_NEAR(double(powers().size()), 4, 1);
    EXPECT_EQ(stateAt("radio.powerPushes"), "true");
    // On again: still one push every half second.
    send(ZYROFDMRequestFrequencyPowerPack::packForRequest(true));
    const std::size_t before = powers().size();
    runSeconds(2);
    EXPECT_NEAR(double(powers().size() - before), 4, 1);

    send(ZYROFDMRequestFrequencyPowerPack::packForRequest(false));
    const std::size_t stopped = powers().size();
    runSeconds(2);
    EXPECT_LE(powers().size(), stopped + 1) << "at most the tick under way";
    // Counted afresh after the tick that could still come, so from here the number must not move
    // at all.
    const std::size_t after = powers().size();
    runSeconds(2);
    EXPECT_EQ(powers().size(), after);
    EXPECT_EQ(stateAt("radio.powerPushes"), "false");

    // Another body is refused and changes nothing; so does a dropped answer.
    EXPECT_EQ(send(zyrPackWithValue<ZYROFDMRequestFrequencyPowerPack>(std::uint8_t{7}), &reply), PackStateReplied);
    // The exchange itself succeeds; the refusal is in the result byte, 1 where the accepted
    // request got 0.
    EXPECT_EQ(reply->result(), 1);
    device->dropReplies(9, 9, 1);
    send(ZYROFDMRequestFrequencyPowerPack::packForRequest(true));
    EXPECT_EQ(stateAt("radio.powerPushes"), "false");
}

TEST_F(EmulatorRadioTest, TheNoiseModelAndTheLevelsSet) {
    // Puts channel 5 in use, so index 5 below is compared with the in-use level and not with the
    // noise floor.
    ASSERT_TRUE(table->setValue(kParam_OFDM_Channel, fnd::Data{5}));
    EXPECT_EQ(run("radio-noise 9 -70"), "emulator: radio noise on channel 9 at -70 dBm");
    for (const char* bad : {"radio-noise", "radio-noise 32 -70", "radio-noise 3 -200", "radio-noise 3 x", "radio-noise -1 -70",
                            "radio-noise 3 -70.5"})
        EXPECT_EQ(run(bad).rfind("emulator: radio-noise needs", 0), 0u) << bad;
    send(ZYROFDMRequestFrequencyPowerPack::packForRequest(true));
    runSeconds(3);
    const auto all = powers();
    ASSERT_FALSE(all.empty());
    for (const auto& p : all) {
        // A level set by command is sent exactly, while the modelled ones may vary by 2.
        EXPECT_EQ(p.power[9], -70);
        EXPECT_NEAR(p.power[5], EmulatorRadio::kChannelInUse, 2);
        EXPECT_NEAR(p.power[0], EmulatorRadio::kNoiseFloor, 2);
        EXPECT_NEAR(p.power[31], EmulatorRadio::kNoiseFloor, 2);
    }
    EXPECT_EQ(stateAt("radio.noise.9"), "-70");
    EXPECT_EQ(stateAt("radio.channelInUse"), "5");
    run("radio-noise 9 off");
    // The levels are unsigned bytes here, so a negative one reads as 256 plus itself: -70 would be
    // 186.
    EXPECT_NEAR(radio->nextPowers()[9], 256 + EmulatorRadio::kNoiseFloor, 2);
    run("radio-noise 4 -60");
    // Channel 4 still has a level set, so the empty object proves that clearing removed it.
    run("radio-noise clear");
    EXPECT_EQ(stateAt("radio.noise"), "{}");
}

TEST_F(EmulatorRadioTest, TheConfigurationKeepsEveryFieldWritten) {
    // Three separate writes, read back together at the end: none may reset what an earlier one
    // set.
    send(ZYROFDMSetConfPack::packWithDualOutput(true));
    send(ZYROFDMSetConfPack::packWithRadioMode(4));
    send(ZYROFDMSetConfPack::packWithRadioChannel(6, 0));
    ZYRPackPtr reply;
    ASSERT_EQ(send(ZYROFDMGetConfPack::packForRequest(), &reply), PackStateReplied);
    const auto conf = reply->bodyRecord<RadioConf>();
    EXPECT_EQ(conf.singleDualVideo, 2);
    EXPECT_EQ(conf.mcs, 4);
    EXPECT_EQ(conf.ifRetransition, 1);
    EXPECT_EQ(conf.frequencyPoint, 6);
    EXPECT_EQ(conf.ifFrequencyHopping, 0);
    EXPECT_EQ(stateAt("radio.conf"), "[6,0,0,0,0,1,0,0,0,4,2,50,0]");
}

}  // namespace
