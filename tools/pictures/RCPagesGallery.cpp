// The remote-controller panel's calibration, stick-sensitivity, wheel gain
// and gimbal speed pages, each on the panel as the flight screen shows it:
// on every screen type whose layout differs nothing is cut off and no raw
// key is shown; on the 375-point phone the four make the picture
// docs/rc-settings-pages.png (scripts/pictures RCPagesGallery.*).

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
#include "remotepanels/tests/ZYRRCPageTestFixture.h"
#include "ui/Label.h"
#include "ui/testing/ScreenTest.h"

namespace {

using rcpages::RCPageTest;

class RCPagesGallery : public RCPageTest {
protected:
    struct Page {
        const char* className;
        const char* titleKey;
    };
    static constexpr Page kPages[] = {
        {"ZYRRCCalibrateView", "rc_calibrate"},
        {"ZYRRCExpSettingView", "rc_stick_sensitivity"},
        {"ZYRRCWheelControlGainSettingView", "rc_wheel_control_gain"},
        {"ZYRRCSignalGimbalSpeedView", "rc_slaver_gimbalSpeed"},
    };

    // A panel at a place of the root with the page pushed on it.
    std::shared_ptr<ui::View> panelWith(ui::View& root, double x, const Page& p) {
        auto card = ZYRView::create<ZYRRCSignalView>();
        EXPECT_TRUE(card);
        if (!card) return nullptr;
        card->setFrame(ui::Rect(x, 10, 300, 260));
        root.addSubview(card);
        card->setIsShow(true, false);
        auto page = ui::ClassRegistry::shared().create(p.className);
        EXPECT_TRUE(page) << p.className;
        if (!page) return nullptr;
        if (auto container = card->viewContainer()) page->setFrame(container->bounds());
        card->pushView(page, text(p.titleKey));
        panels.push_back(card);
        return page;
    }
    // Labels with text inside the page (horizontally) and none showing a raw key.
    static void expectReadable(const std::shared_ptr<ui::View>& page, const std::shared_ptr<ui::View>& v) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && !label->isHidden() && !label->text().empty()) {
            const ui::Rect f = page->convertRectFrom(label->bounds(), label.get());
            EXPECT_GE(f.minX(), -0.5) << label->text();
            EXPECT_LE(f.maxX(), page->bounds().width() + 0.5) << label->text();
            EXPECT_EQ(ui::localizedString(label->text(), ""), "") << "raw key on screen: " << label->text();
        }
        for (const auto& s : v->subviews()) expectReadable(page, s);
    }
    std::vector<std::shared_ptr<ui::View>> panels;
};

TEST_F(RCPagesGallery, EveryPageFitsOnEveryScreenType) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6,
                                ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
        auto root = std::make_shared<ui::View>(ui::Rect(0, 0, 1300, 700));
        showView(root);
        std::vector<std::shared_ptr<ui::View>> pages;
        double x = 10;
        for (const Page& p : kPages) {
            pages.push_back(panelWith(*root, x, p));
            x += 320;
        }
        step(0.5);
        layout();
        for (const auto& page : pages) {
            ASSERT_TRUE(page);
            EXPECT_GT(page->bounds().width(), 0);
            expectReadable(page, page);
        }
        root->removeFromSuperview();
        panels.clear();
    }
    UIDeviceZYRUIKit::resetCaches();
}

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
