// The remote-controller panel's calibration, stick-sensitivity, wheel gain
// and gimbal speed pages on the 375-point phone, each on the panel as the
// flight screen shows it: the picture docs/rc-settings-pages.png
// (scripts/pictures RCPagesGallery.*). remotepanels/tests checks that they
// fit on every screen type.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/Container.h"
#include "remotepanels/ZYRRCCalibrateView.h"
#include "remotepanels/ZYRRCExpSettingCell.h"
#include "remotepanels/ZYRRCExpSettingView.h"
#include "remotepanels/ZYRRCSignalGimbalSpeedView.h"
#include "remotepanels/ZYRRCWheelControlGainSettingView.h"
#include "remotepanels/tests/ZYRRCPagesOnThePanel.h"
#include "ui/Label.h"
#include "ui/testing/ScreenTest.h"

namespace {

class RCPagesGallery : public rcpages::RCPagesOnThePanelTest {};

TEST_F(RCPagesGallery, TheFourPages) {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 1250, 280));
    root->setBackgroundColor(ui::Color(0.12, 0.14, 0.17));
    showView(root);
    std::vector<std::shared_ptr<ui::View>> pages;
    double x = 10;
    for (const Page& p : kPages) {
        pages.push_back(panelWith(*root, x, p));
        x += 310;
    }
    step(0.5);
    layout();
    // The aircraft's curves and the sticks.
    table->setValue(kParam_MC_g_config_control_thr_exp_mid_point_0, fnd::Data{55, 0});
    table->setValue(kParam_MC_g_config_control_yaw_exp_mid_point_0, fnd::Data{35, 0});
    setDevice("MC", true);
    step(0.5);
    pushChannels(1024, 1024, 1288, 760, 1024);
    table->setValue(kParam_RC_GimbalControlGain, fnd::Data{60});
    ZYRDataManager::resetCacheByDevice("RC");
    ZYRDataManager::fetchByName(kParam_RC_GimbalControlGain);
    ZYRRCLogic::sharedInstance()->gimbalChannelContrlSpeed()->completeReadingWithData(fnd::Value(fnd::Data{30, 70, 50}), 0);
    step(0.5);
    setDevice("MC", false);
    // A calibration recording the limits, the sticks off centre.
    auto calibrate = std::dynamic_pointer_cast<ZYRRCCalibrateView>(pages[0]);
    ASSERT_TRUE(calibrate);
    calibrate->clickCalibrateButton();
    calibrate->clickCalibrateButton();
    ui::AlertView::visibleAlert()->clickButtonAtIndex(1);
    step(1.0);
    pushChannels(1354, 860, 1500, 700, 1200);
    step(0.5);
    EXPECT_EQ(calibrate->viewState(), ZYRRCCalibrateView::RecordingLimits);
    auto exp = std::dynamic_pointer_cast<ZYRRCExpSettingView>(pages[1]);
    ASSERT_TRUE(exp && exp->visibleCell());
    EXPECT_EQ(exp->visibleCell()->throttleExpTextField()->text(), "0.55");
    layout();
    auto picture = root->layer()->renderToImage(2);
    ASSERT_TRUE(picture);
    ui::testing::ScreenTest::writeGalleryPicture(*picture, "rc-settings-pages.png", "ZYR_RC_PAGES_OUT");
}

}  // namespace
