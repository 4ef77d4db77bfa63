// The per-module common status words: each module's push carries its own
// word, the ground encoder starts healthy, the one-word form stays the
// flight controller's, and bad lines change nothing. On the manual clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tools/emulator/protocol/EmulatorModuleStatus.h"
#include "tools/emulator/tests/AircraftFixture.h"

namespace {

class EmulatorModuleStatusTest : public emulator::testing::AircraftTest {
protected:
    void SetUp() override {
        AircraftTest::SetUp();
        status = std::make_shared<emulator::EmulatorModuleStatus>(*device);
    }
    // The module form first, as the emulator's commands take it; then the rest.
    std::string command(const std::string& line) {
        if (auto reply = status->perform(line)) return *reply;
        return run(line);
    }
    std::uint32_t lastWord(int sender) { return last<std::uint32_t>(0, 241, sender); }
    std::shared_ptr<emulator::EmulatorModuleStatus> status;
};

TEST_F(EmulatorModuleStatusTest, EachModuleSendsItsOwnWordAndTheEncoderStartsHealthy) {
    runSeconds(1.1);
    EXPECT_EQ(lastWord(13), emulator::kEmulatorGroundEncoderHealthy);
    EXPECT_EQ(lastWord(4), 0u);
    EXPECT_EQ(lastWord(3), 0u);

    EXPECT_NE(command("common-status gimbal 4").find("0x4"), std::string::npos);
    command("common-status ground-encoder 0");
    command("common-status 14 0x2");
    command("common-status mc 1");
    runSeconds(1.1);
    EXPECT_EQ(lastWord(4), 4u);
    EXPECT_EQ(lastWord(13), 0u);
    EXPECT_EQ(lastWord(14), 2u);
    EXPECT_EQ(lastWord(3), 1u);
    // The one-word form is the flight controller's, as before.
    command("common-status 0x20");
    runSeconds(1.1);
    EXPECT_EQ(lastWord(3), 0x20u);
    EXPECT_EQ(lastWord(4), 4u);

    fnd::Dictionary state;
    status->addState(state);
    EXPECT_EQ(state["moduleStatus"]["gimbal"].toInt(), 4);
    EXPECT_EQ(state["moduleStatus"]["mc"].toInt(), 0x20);
}

TEST_F(EmulatorModuleStatusTest, BadLinesAreRefusedAndChangeNothing) {
    for (const char* bad : {"common-status nobody 1", "common-status camera 1", "common-status gimbal zz",
                            "common-status gimbal 0x100000000"}) {
        const std::string line = command(bad);
        EXPECT_TRUE(line.find("needs") != std::string::npos || line.find("no common status") != std::string::npos)
            << bad << ": " << line;
    }
    runSeconds(1.1);
    EXPECT_EQ(lastWord(4), 0u);
    EXPECT_EQ(lastWord(13), emulator::kEmulatorGroundEncoderHealthy);
    EXPECT_NE(status->help().find("common-status MODULE HEX"), std::string::npos);
}

}  // namespace
