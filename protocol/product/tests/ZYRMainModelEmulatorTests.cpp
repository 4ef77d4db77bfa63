// The main status model against the emulator's modules: every row is heard
// from, and a module switched off goes silent in its row alone.

#include <gtest/gtest.h>

#include <algorithm>

#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRProductManager.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace {

// Links an emulated aircraft to the shared pack manager and connects the flight controller by a
// hand-posted notification, because the model has no status rows before that. Pushes start only
// when a test asks for them, so the silent state before them can be checked too.
class MainModelEmulatorTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        emulatortest::linkToSharedPackManager(*device);
        model = ZYRMainModelManager::sharedInstance();
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(true));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string("MC")), info);
        ASSERT_TRUE(model->status());
    }
    void TearDown() override {
        device->stopPushing();
        AppTest::TearDown();
        device.reset();
    }
    void runSeconds(double s) {
        // Time moves in 0.1 s steps with the main queue pumped after each, so queued work is not
        // held back to the end. The small tolerance keeps rounding in t from adding a step: 1.5 s
        // is 15 steps.
        for (double t = 0; t < s - 1e-9; t += 0.1) {
            advance(0.1);
            fnd::testing::pumpMain();
        }
    }
    // Device types whose row shows silence.
    std::vector<std::uint32_t> silentRows() const {
        std::vector<std::uint32_t> out;
        // 0 means the module was heard from lately; the map gives the row's index for a device
        // type.
        for (const auto& [type, index] : model->statusMapDict())
            if ((*model->status())[index]->indicatorType != 0) out.push_back(type);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<ZYRMainModelManager> model;
};

TEST_F(MainModelEmulatorTest, EveryRowIsHeardFromAndAnOffModuleFallsSilentAlone) {
    EXPECT_EQ(silentRows().size(), 10u);
    device->startPushing();
    runSeconds(1.5);
    EXPECT_EQ(silentRows(), std::vector<std::uint32_t>{});
    device->setModuleOn(3, false);
    device->setModuleOn(1, false);
    // A row turns silent within five seconds of its last push, so 7 s is enough for both.
    runSeconds(7);
    EXPECT_EQ(silentRows(), (std::vector<std::uint32_t>{1, 3}));
    device->setModuleOn(3, true);
    runSeconds(1.5);
    EXPECT_EQ(silentRows(), std::vector<std::uint32_t>{1});
}

}  // namespace
