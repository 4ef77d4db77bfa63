// The camera layer in a window: what it reads when its view will show, the
// grid notification, the grid its host is asked for per work mode, the bar's
// refresh and the lost picture, the focus-mode packet, the advanced panel's
// settings file.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/ZYRCameraController.h"
#include "camera/ZYRCameraLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/testing/ScreenTest.h"

namespace {

using paramtest::Device;

struct GridHost : ZYRCameraControllerHost {
    void showGridView(int kind) override { kinds.push_back(kind); }
    std::vector<int> kinds;
};

class CameraControllerTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<Device>();
        ZYRCameraLogic::sharedInstance();
        fnd::testing::pumpMain();
        device->clear();
    }
    std::shared_ptr<ZYRCameraController> showController() {
        auto vc = std::make_shared<ZYRCameraController>();
        vc->setHost(host);
        show(vc);
        fnd::testing::pumpMain();
        return vc;
    }
    void pushStatus(std::uint8_t workMode) {
        ZYRCameraPushStatusInfoStruct status{};
        status.workMode = workMode;
        device->push(1, 2, 128, fnd::Data(&status, sizeof status));
    }

    std::unique_ptr<Device> device;
    std::shared_ptr<GridHost> host = std::make_shared<GridHost>();
};

TEST_F(CameraControllerTest, WillShowReadsTheGridAndTheQuickViewDuration) {
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setInteger(kZYRGSShowGridKey, 2);
    defaults.setInteger(kSelectQuickViewDurationKey, 3);
    auto vc = showController();
    EXPECT_EQ(vc->showGrid(), 2);
    auto sets = device->sent(2, 78);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].body, fnd::Data{0x83});
}

TEST_F(CameraControllerTest, WithoutTheKeysNothingIsSentAndNoGridShows) {
    auto vc = showController();
    EXPECT_EQ(vc->showGrid(), 0);
    EXPECT_TRUE(device->sent(2, 78).empty());
    pushStatus(0);
    EXPECT_EQ(host->kinds, (std::vector<int>{0}));
}

TEST_F(CameraControllerTest, TheGridFollowsTheNotificationInPhotoAndVideoOnly) {
    auto vc = showController();
    fnd::NotificationCenter::defaultCenter().post(kGridSwitchNotification, fnd::Value(2));
    fnd::testing::pumpMain();
    EXPECT_EQ(vc->showGrid(), 2);
    for (std::uint8_t mode : {0, 1, 2}) pushStatus(mode);
    // Playback hides the grid even when one is chosen.
    EXPECT_EQ(host->kinds, (std::vector<int>{2, 2, 0}));
    // No status (the camera is gone): no grid either.
    vc->showGridInCaptureMode(nullptr);
    EXPECT_EQ(host->kinds.back(), 0);
}

TEST_F(CameraControllerTest, StatusRefreshesTheBarAndALostPictureDisablesIt) {
    auto vc = showController();
    auto bar = vc->cameraControllView();
    ASSERT_NE(bar, nullptr);
    pushStatus(1);
    ASSERT_TRUE(bar->buttonsEnabled());
    EXPECT_EQ(bar->lastStatus()->workMode, 1);
    vc->previewDidReceiveEvent(VideoPreviewerEventHasImage);
    EXPECT_TRUE(bar->buttonsEnabled());
    vc->previewDidReceiveEvent(VideoPreviewerEventNoImage);
    EXPECT_FALSE(bar->buttonsEnabled());
    // Gone from the screen: no more pushes reach it.
    const unsigned updates = bar->statusUpdateCount();
    vc->viewDidDisappear(false);
    pushStatus(1);
    EXPECT_EQ(bar->statusUpdateCount(), updates);
}

TEST_F(CameraControllerTest, OutletsControlsAndFocus) {
    auto vc = showController();
    EXPECT_NE(vc->takeoffControl(), nullptr);
    EXPECT_NE(vc->gohomeControl(), nullptr);
    EXPECT_NE(vc->advancedViewHideIntroView(), nullptr);
    EXPECT_EQ(vc->advancedViewHideIntroLabel()->text(), "Tap the picture to hide the advanced settings");
    vc->setControlsHidden(true, false);
    EXPECT_TRUE(vc->isControlsHidden());
    EXPECT_TRUE(vc->leftBarView()->isHidden());
    vc->setControlsHidden(false, true);
    settle();
    EXPECT_FALSE(vc->rightBarView()->isHidden());
    unsigned state = 0;
    vc->sendZYRCameraSetFocusModePackWithCompletion([&](const ZYRPackPtr&, unsigned s) { state = s; }, 1);
    fnd::testing::pumpMain();
    auto focus = device->sent(2, 36);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].body, fnd::Data{1});
    device->reply(focus[0], 0, {});
    EXPECT_EQ(state, static_cast<unsigned>(PackStateReplied));
}

TEST_F(CameraControllerTest, TheAdvancedPanelReadsItsMoreList) {
    auto vc = showController();
    auto panel = vc->advancedSettingView();
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->moreObject().empty());
    auto filter = panel->moreObject().front();
    EXPECT_EQ(filter->name(), "Camera_DigitalFilter");
    EXPECT_EQ(filter->values().size(), filter->valueNames().size());
    EXPECT_EQ(filter->valueIntro().front(), "Digital filter: None");
    EXPECT_EQ(panel->expandedElement(), kZYRExpandedElementAdvanced);
}

}  // namespace
