// The gain page with the aircraft's gains and the sensors page in a running
// advanced calibration (the emulated IMU in its advanced phase), side by side
// on the panels' card as the flight-controller panel holds them: the
// picture docs/mc-settings-pages.png
// (scripts/pictures MCPagesGallery.*).

#include <gtest/gtest.h>

#include <memory>

#include "aircraft/flightcontroller/ZYRMCGainSettingView.h"
#include "aircraft/flightcontroller/ZYRMCSensorSettingView.h"
#include "aircraft/tests/MCPagesFixture.h"
#include "tools/emulator/protocol/EmulatorIMU.h"
#include "ui/ClassRegistry.h"

namespace {

class MCPagesGallery : public mcpages::MCPagesTest {};

TEST_F(MCPagesGallery, TheGainPageAndARunningCalibration) {
    auto imu = emulator::EmulatorIMU::install(*device, table);
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 667, 375));
    root->setBackgroundColor(ui::Color(0.12, 0.14, 0.17));
    auto card = [&](double x) {
        auto c = std::make_shared<ui::View>(ui::Rect(x, 40, 300, 300));
        c->setBackgroundColor(ui::Color(16 / 255.0, 19 / 255.0, 24 / 255.0, 0.9));
        c->layer()->setCornerRadius(5);
        c->setClipsToBounds(true);
        root->addSubview(c);
        return c;
    };
    auto gainCard = card(22), sensorCard = card(345);
    auto gain = ui::ClassRegistry::shared().create("ZYRMCGainSettingView");
    auto sensors = std::dynamic_pointer_cast<ZYRMCSensorSettingView>(
        ui::ClassRegistry::shared().create("ZYRMCSensorSettingView"));
    ASSERT_TRUE(gain && sensors);
    gain->setFrame(gainCard->bounds());
    sensors->setFrame(sensorCard->bounds());
    gainCard->addSubview(gain);
    sensorCard->addSubview(sensors);
    showView(root);
    imu->perform("imu accel 0.012 -0.008 1.003");
    step(1);
    sensors->handleAdvanceCalibrate();
    for (int s = 0; s < 6; ++s) step(1);  // into the advanced phase
    EXPECT_EQ(sensors->appCalibrateState(), 2u);
    EXPECT_NE(sensors->processTextField()->text(), "0%");
    auto picture = render();
    ASSERT_TRUE(picture);
    writeGalleryPicture(*picture, "mc-settings-pages.png", "ZYR_MC_PAGES_OUT");
}

}  // namespace
