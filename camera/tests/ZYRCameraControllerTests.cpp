// The camera layer in a window: what it reads when its view will show, the
// grid notification, the grid its host is asked for per work mode, the bar's
// refresh and the lost picture, the recording chimes and time, the
// focus-mode packet, the advanced panel's settings file.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/Audio.h"
#include "camera/controller/ZYRCameraController.h"
#include "app/settings/ZYRAppSettings.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "camera/bar/ZYRGridView.h"
#include "flight/kit/ZYRFPVModelManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/testing/ScreenTest.h"

namespace {

using paramtest::Device;

struct GridHost : ZYRCameraControllerHost {
    void showGridView(int kind) override { kinds.push_back(kind); }
    std::shared_ptr<ZYRGridView> cameraFocusGridView() const override { return grid; }
    std::vector<int> kinds;
    std::shared_ptr<ZYRGridView> grid = std::make_shared<ZYRGridView>(ui::Rect{0, 0, 667, 375});
};

class CameraControllerTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<Device>();
        ZYRCameraLogic::sharedInstance();
        ZYRDataManager::sharedInstance();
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
    void pushStatus(std::uint8_t workMode, std::uint8_t recording = 0, std::uint16_t recordTime = 0) {
        ZYRCameraPushStatusInfoStruct status{};
        status.workMode = workMode;
        status.setStateBits(6, 2, recording);
        status.recordTime = recordTime;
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

TEST_F(CameraControllerTest, RecordingChimesAndTime) {
    audio::selectOutput("null");
    auto vc = showController();
    auto label = vc->cameraControllView()->timeLabel();
    ASSERT_NE(label, nullptr);
    auto chimes = [&] {
        std::vector<std::string> out;
        for (const auto& e : audio::nullEvents()) {
            if (e.kind == "start" || e.kind == "restart") out.push_back(e.file);
        }
        audio::clearNullEvents();
        return out;
    };
    audio::clearNullEvents();
    pushStatus(1, 1, 0);  // starting: no chime
    EXPECT_TRUE(chimes().empty());
    EXPECT_FALSE(label->isHidden());
    pushStatus(1, 2, 125);
    EXPECT_EQ(chimes(), (std::vector<std::string>{"video_voice.mp3"}));
    EXPECT_EQ(label->text(), "02:05");
    pushStatus(1, 2, 3725);
    EXPECT_TRUE(chimes().empty());  // no change, no chime
    EXPECT_EQ(label->text(), "01:02:05");
    pushStatus(1, 3, 3726);
    EXPECT_EQ(chimes(), (std::vector<std::string>{"end_video_record.mp3"}));
    pushStatus(1, 0, 0);
    EXPECT_EQ(chimes(), (std::vector<std::string>{"end_video_record.mp3"}));
    EXPECT_TRUE(label->isHidden());
}

TEST_F(CameraControllerTest, TheExposureModeGovernsMeteringAndTheAdvancedPanel) {
    auto vc = showController();
    std::vector<bool> allowed;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kOpenCloseMeteringNotification, [&](const fnd::Notification& note) {
            allowed.push_back(note.objectAs<fnd::Value>()->toBool(true));
        });
    auto pushExposure = [&](std::uint8_t mode) {
        fnd::Data capture(57);
        capture[20] = mode;
        device->push(1, 2, 129, capture);
        step(0.01);
    };
    host->grid->openCloseSpotMetering(true);
    ASSERT_TRUE(host->grid->isUserInteractionEnabled());
    pushExposure(4);  // manual: no metering by touch; the advanced panel on
    EXPECT_EQ(allowed, (std::vector<bool>{false}));
    EXPECT_FALSE(host->grid->isUserInteractionEnabled());
    EXPECT_EQ(ZYRAppSettings::sharedInstance()->lastAdvancedExposureMode(), 4);
    EXPECT_TRUE(ZYRFPVModelManager::sharedInstance()->cameraControlElementIsShown() & kZYRCameraControlElementAdvanced);
    EXPECT_EQ(vc->cameraControllView()->exposureMode(), 4);
    pushExposure(1);  // automatic: metering allowed, the panel off, the last advanced mode kept
    EXPECT_EQ(allowed, (std::vector<bool>{false, true}));
    EXPECT_EQ(ZYRAppSettings::sharedInstance()->lastAdvancedExposureMode(), 4);
    EXPECT_FALSE(ZYRFPVModelManager::sharedInstance()->cameraControlElementIsShown() & kZYRCameraControlElementAdvanced);
    EXPECT_EQ(vc->advancedSettingView()->exposureMode(), 1);
}

TEST_F(CameraControllerTest, TheWorkModeReachesTheBarAndThePanel) {
    auto vc = showController();
    EXPECT_EQ(vc->cameraControllView()->workMode(), -1);  // nothing reported yet
    pushStatus(1);
    step(0.01);
    EXPECT_EQ(vc->cameraControllView()->workMode(), 1);
    EXPECT_TRUE(vc->advancedSettingView()->isVideoRecord());
    pushStatus(0);
    step(0.01);
    EXPECT_EQ(vc->cameraControllView()->workMode(), 0);
    EXPECT_FALSE(vc->advancedSettingView()->isVideoRecord());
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
    ZYRCameraSettingObjectPtr filter;
    for (const auto& s : panel->moreObject())
        if (s->name() == "Camera_DigitalFilter") filter = s;
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->values().size(), filter->valueNames().size());
    EXPECT_EQ(filter->valueIntro().front(), "None");
    EXPECT_EQ(panel->expandedElement(), kZYRExpandedElementAdvanced);
}

}  // namespace
