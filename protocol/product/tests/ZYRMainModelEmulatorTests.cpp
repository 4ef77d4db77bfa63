// The main status model against the emulator's modules: every row is heard
// from, and a module switched off goes silent in its row alone.

#include <gtest/gtest.h>

#include <algorithm>

#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRProductManager.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace {

// The app's writes go into the emulated device, its frames back into the pack manager.
class EmulatorWriter final : public ZYRPackWriter {
public:
    explicit EmulatorWriter(emulator::EmulatorProtocolDevice& d) : device(d) {}
    bool writePackData(const fnd::Data& frame) override {
        device.commandBytesFromApp(frame.view());
        return true;
    }
    emulator::EmulatorProtocolDevice& device;
};

class MainModelEmulatorTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        auto pm = ZYRPackManager::sharedInstance();
        writer = std::make_shared<EmulatorWriter>(*device);
        pm->setPackWriter(writer);
        device->setOutput([pm](const fnd::Data& f) { pm->receiveCommandData(f); });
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
        for (double t = 0; t < s - 1e-9; t += 0.1) {
            advance(0.1);
            fnd::testing::pumpMain();
        }
    }
    // Device types whose row shows silence.
    std::vector<std::uint32_t> silentRows() const {
        std::vector<std::uint32_t> out;
        for (const auto& [type, index] : model->statusMapDict())
            if ((*model->status())[index]->indicatorType != 0) out.push_back(type);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<EmulatorWriter> writer;
    std::shared_ptr<ZYRMainModelManager> model;
};

TEST_F(MainModelEmulatorTest, EveryRowIsHeardFromAndAnOffModuleFallsSilentAlone) {
    EXPECT_EQ(silentRows().size(), 10u);
    device->startPushing();
    runSeconds(1.5);
    EXPECT_EQ(silentRows(), std::vector<std::uint32_t>{});
    device->setModuleOn(3, false);
    device->setModuleOn(1, false);
    runSeconds(7);
    EXPECT_EQ(silentRows(), (std::vector<std::uint32_t>{1, 3}));
    device->setModuleOn(3, true);
    runSeconds(1.5);
    EXPECT_EQ(silentRows(), std::vector<std::uint32_t>{1});
}

}  // namespace
