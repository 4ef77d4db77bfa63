// The emulator's defaults against the application's fixed USB ports.
#include <gtest/gtest.h>

#include "tools/emulator/tests/LinkFixture.h"

namespace {

// Starts the application on two fixed ports and an emulator with default ports, then waits for a
// greeting on each channel before expecting the connection, so both ports must be free.
class FixedPortsTest : public LinkFixture {};

TEST_F(FixedPortsTest, EmulatorDefaultsMeetTheAppOn22345And22346) {
    startApp(22345, 22346);
    // Checked first, so a port already taken shows here and not as a timeout later.
    ASSERT_EQ(manager->usbService()->usbServer()->boundPort(), 22345);
    ASSERT_EQ(manager->usbVideoService()->usbServer()->boundPort(), 22346);
    emulator::EmulatorOptions o;  // the defaults: 127.0.0.1:22345/22346
    o.accessory = false;
    emu = std::make_unique<emulator::Emulator>(o);
    ASSERT_TRUE(emu->start());
    ASSERT_TRUE(emu->waitForGreetCount(emulator::Channel::Command, 1, 10));
    ASSERT_TRUE(emu->waitForGreetCount(emulator::Channel::Video, 1, 10));
    ASSERT_TRUE(until([&] { return connected(); }));
}

}  // namespace
