// The flight controller's reset of all settings and its SD-mode switch, sent
// through the application's pack manager, and the `sd-mode` command.

#include <gtest/gtest.h>

#include <string>

#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/protocol/EmulatorMCSettings.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

// Drives the emulated flight controller (module 3) through a settings reset and an SD-mode switch,
// and checks the result code of each answer against what changed on the device. The fixture
// installs the settings handler on the device and its parameter table, and adds it to the commands
// so that typed `sd-mode` lines reach the same object. A forced refusal must leave both parameters
// and modules as they were.
constexpr const char* kSettingsTestHeight = kParam_MC_g_config_flying_limit_max_height_0;

class EmulatorMCSettingsTest : public emulator::testing::AircraftTest {
protected:
    void SetUp() override {
        AircraftTest::SetUp();
        settings = emulator::EmulatorMCSettings::install(*device, table);
        commands->addExtension(settings);
    }
    void TearDown() override {
        settings.reset();
        AircraftTest::TearDown();
    }
    // Returns the reply's result code, or -1 when no reply came, so a timeout can't pass for a
    // success of 0. Retries are off, so one call is one request.
    int answer(const ZYRPackPtr& pack) {
        pack->setRetryTime(0);
        ZYRPackPtr reply;
        const unsigned state = send(pack, &reply);
        return state == PackStateReplied && reply ? reply->result() : -1;
    }
    std::shared_ptr<emulator::EmulatorMCSettings> settings;
};

TEST_F(EmulatorMCSettingsTest, TheResetPutsTheDefaultsBackOnlyWhenItsAnswerIsASuccess) {
    // Values are little-endian: 0x2C, 0x01 is 0x012C = 300, and the default checked below, {120,
    // 0}, is 120.
    table->setValue(kSettingsTestHeight, fnd::Data{0x2C, 0x01});  // 300 m
    device->setResult(3, 243, 1);
    EXPECT_EQ(answer(ZYRBasePack::createRequest<ZYRMCResetParamsPack>()), 1);
    EXPECT_EQ(*table->value(kSettingsTestHeight), (fnd::Data{0x2C, 0x01}));
    device->clearRule(3, 243);
    EXPECT_EQ(answer(ZYRBasePack::createRequest<ZYRMCResetParamsPack>()), 0);
    EXPECT_EQ(*table->value(kSettingsTestHeight), (fnd::Data{120, 0}));
    EXPECT_EQ(settings->resetCount(), 1u);
}

TEST_F(EmulatorMCSettingsTest, TheSDModeSwitchSilencesTheFlightControllerForThirtySecondsUnlessItStays) {
    EXPECT_EQ(run("sd-mode"), "emulator: sd-mode needs stay|leave");
    EXPECT_EQ(run("sd-mode sometimes"), "emulator: sd-mode needs stay|leave");
    EXPECT_EQ(answer(ZYRBasePack::createRequest<ZYRMCSetSwitchReadDataModePack>()), 0);
    EXPECT_FALSE(device->isModuleOn(3));
    EXPECT_TRUE(device->isModuleOn(11)) << "the battery keeps reporting";
    runSeconds(29.5);
    EXPECT_FALSE(device->isModuleOn(3));
    // 29.5 + 0.6 = 30.1 s, just past the thirty.
    runSeconds(0.6);
    EXPECT_TRUE(device->isModuleOn(3));

    EXPECT_EQ(run("sd-mode stay"), "emulator: the SD-mode switch stays on the link");
    EXPECT_EQ(answer(ZYRBasePack::createRequest<ZYRMCSetSwitchReadDataModePack>()), 0);
    EXPECT_TRUE(device->isModuleOn(3));
    EXPECT_EQ(stateAt("mcSettings.sdMode"), "\"stay\"");
    EXPECT_EQ(stateAt("mcSettings.sdSwitches"), "2");
    // Back to leaving, so that only the refusal can explain the module staying on below.
    run("sd-mode leave");
    device->setResult(3, 57, 2);  // the motors run
    EXPECT_EQ(answer(ZYRBasePack::createRequest<ZYRMCSetSwitchReadDataModePack>()), 2);
    EXPECT_TRUE(device->isModuleOn(3)) << "a refused switch changes nothing";
}

}  // namespace
