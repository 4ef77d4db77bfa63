// The live-view screen in a window, fed real frames through the pack
// manager on the manual clock: the pitch indicator's dimming, the flight
// tips, camera mode and metering, the exposure data given to the previewer,
// which views show, touches and the gimbal pad, the gimbal-control alert,
// the grid and the simulator host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "aircraft/gimbal/ZYRGimbalControlView.h"
#include "aircraft/gimbal/ZYRGimbalLogic.h"
#include "app/ZYRTutorialManager.h"
#include "preferences/ZYRAppSettings.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "camera/bar/ZYRGridView.h"
#include "flight/ZYRFPVController.h"
#include "flight/ZYRFPVPitchView.h"
#include "flight/ZYROsdController.h"
#include "flight/ZYROsdTopBarView.h"
#include "flight/ZYRPreviewController.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlightTipsView.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "map/simulator/ZYRFlySimulatorViewController.h"
#include "map/simulator/ZYRFlySimulatorTipsView.h"
#include "map/simulator/ZYRFlySimulatorWorldLayer.h"
#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "album/ZYRAlbumViewController.h"
#include "album/ZYRPlayBackController.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRLinkState.h"
#include "remote/ZYRRCLogic.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"
#include "ui/Button.h"
#include "ui/testing/ScreenTest.h"
#include "video/VideoPreviewer.h"

namespace {

using paramtest::Device;

// Builds the live-view controller in a test window, with a fake device standing in for the
// aircraft and the link held as disconnected. The push helpers encode raw records and hand them to
// the device; the tests then read back what the controller, its child views and the shared
// managers made of them. Other tests call the controller's gesture, tap and mode methods directly,
// or send touches through the window. Many of the objects are process-wide singletons, so a test
// must put them into a known state before it trusts a reading. Time moves by step and settle, and
// work posted to the main queue runs when it is pumped.
class FPVControllerTest : public ui::testing::ScreenTest {
protected:
    // The link override comes first so that nothing built afterwards sees a connection. The shared
    // managers are created and the main queue pumped before the controller is made, so they exist
    // when it loads its views. A second pump runs whatever showing the screen has queued.
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRLinkState::setConnectedOverride(false);
        device = std::make_unique<Device>();
        ZYRDataManager::sharedInstance();
        ZYRCameraLogic::sharedInstance();
        ZYRRCLogic::sharedInstance();
        fnd::testing::pumpMain();
        vc = std::make_shared<ZYRFPVController>();
        show(vc);
        fnd::testing::pumpMain();
        // Packets sent while the screen opened are dropped here, so a test that looks at the sent
        // packets sees those of its own actions.
        device->clear();
    }
    // The override is set through a static call and would outlive this fixture; an empty optional
    // removes it before the window is taken down.
    void TearDown() override {
        ZYRLinkState::setConnectedOverride(std::nullopt);
        ScreenTest::TearDown();
    }

    // The simulator screen set up, its 3D scene stopped: the tests of the flight screen's side look at
    // none of its frames, which the software rasteriser draws at 30 a second of the clock.
    void setupSimulatorWithoutFrames() {
        vc->setupSimulator();
        // A failed ASSERT leaves this helper alone, and the calling test goes on. The check guards
        // the two pointers that the next line follows.
        ASSERT_TRUE(vc->flySimulatorController() && vc->flySimulatorController()->worldLayer());
        vc->flySimulatorController()->worldLayer()->stopAnimation();
    }

    // The raw value is in tenths of a degree: 100 stands for 10.0 degrees and -300 for -30.0. The
    // rest of the record is zero.
    void pushGimbalPitch(std::int16_t raw) {
        GimbalData g{};
        g.pitchAngleValue = raw;
        device->push(4, 4, 5, fnd::Data(&g, sizeof g));
    }
    // Height is in tenths as well, so 123 is read back as 12.3. The mode byte goes out whole,
    // including a top bit that the caller may set beside the mode number.
    void pushOsd(std::uint8_t modeByte, std::int16_t height) {
        ZYROsdStruct osd{};
        osd.modeByte = modeByte;
        osd.barometerHeight = height;
        device->push(14, 9, 1, fnd::Data(&osd, sizeof osd));
    }
    // Work modes used by the tests: 0 is photo work, 1 video and 2 playback. Pushing the value
    // already in force is no change and its readers do not hear it, so a test that needs a
    // reaction must push a different mode first.
    void pushCameraMode(std::uint8_t workMode) {
        ZYRCameraPushStatusInfoStruct status{};
        status.workMode = workMode;
        device->push(1, 2, 128, fnd::Data(&status, sizeof status));
    }
    // The whole record goes out on each call. Tests keep one CaptureParamInfo and alter a field
    // between pushes, so the fields set earlier are sent again unchanged.
    void pushCapture(const CaptureParamInfo& info) { device->push(1, 2, 129, fnd::Data(&info, sizeof info)); }
    void pushGimbalRequest(std::uint32_t id, const char* name) {
        RCIdentity who{};
        who.rcID = id;
        // The copy is cut to the size of the name field and takes no terminator. The record starts
        // zeroed, so a shorter name still ends in zero bytes, while one that fills the field has
        // none.
        std::memcpy(who.rcName, name, std::min<std::size_t>(std::strlen(name), sizeof who.rcName));
        device->push(6, 6, 35, fnd::Data(&who, sizeof who));
    }
    // Reads the flag of the camera controller's own view. A part inside it, such as the camera
    // bar, can be hidden while this still says false.
    bool cameraControlsHidden() { return vc->cameraController()->view()->isHidden(); }
    // Hidden itself or by a view it lies in (the container takes touches while shown).
    bool playbackHidden() {
        // The walk stops short of the screen's own view, so hiding the whole screen does not count
        // as hiding playback. A playback view with no parent and no flag set would count as shown.
        for (auto* v = vc->playBackController()->view().get(); v && v != vc->view().get(); v = v->superviewPtr())
            if (v->isHidden()) return true;
        return false;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the controller before the
    // device goes. Keep the device declared first.
    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRFPVController> vc;
};

TEST_F(FPVControllerTest, LayoutConnectsEveryOutletAndStartsWithTheSimulatorHidden) {
    EXPECT_TRUE(vc->previewController());
    EXPECT_TRUE(vc->cameraController());
    EXPECT_TRUE(vc->playBackController());
    // The three children match the preview, camera and playback controllers checked just above, so
    // a controller added to the screen as a child must change this number.
    EXPECT_EQ(vc->children().size(), 3u);
    EXPECT_TRUE(vc->photoCoverView());
    EXPECT_TRUE(vc->cameraFocusGridView());
    EXPECT_TRUE(vc->errorTipsPlaceView());
    EXPECT_TRUE(vc->flightTipsView());
    EXPECT_TRUE(vc->bgView());
    EXPECT_TRUE(vc->fpvPitchView());
    EXPECT_TRUE(vc->interactionView());
    EXPECT_TRUE(vc->gimbalControlView());
    EXPECT_EQ(vc->interactionView()->delegate().get(), static_cast<ZYRFPVInteractionViewDelegate*>(vc.get()));
    for (auto v : std::vector<std::shared_ptr<ui::View>>{vc->simulatorView(), vc->simulatorRestartView(),
                                                         vc->simulatorTipsButton(), vc->simulatorTipsContent(),
                                                         vc->simulatorTipsContentTri()}) {
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->isHidden());
    }
    EXPECT_TRUE(vc->simulatorRestart());
    EXPECT_FALSE(vc->simulatorIsOnFPV());
    // The starting value lies far from the pitch a first push brings: a push that reads as 0 is
    // 100 away from it, and so counts as a movement.
    EXPECT_FLOAT_EQ(vc->savedPitch(), 100.0f);
    EXPECT_FALSE(vc->gimbalIsDisappear());
    // The grid overlay covers the picture, and the error tips lie above everything of the live view.
    EXPECT_EQ(vc->cameraFocusGridView()->frame(), vc->previewController()->view()->bounds());
    EXPECT_EQ(vc->view()->subviews().back(), vc->errorTipsPlaceView());
}

// Pitch is cut toward zero to whole degrees and compared with the saved pitch. A large enough
// difference is a movement: it saves the new value, brings the indicator to full alpha and cancels
// a pending dimming. A smaller one leaves the saved value alone and starts the one-second wait
// unless it is already running.
TEST_F(FPVControllerTest, PitchBrightensOnMovementAndDimsOneSecondAfterItSettles) {
    auto pitch = vc->fpvPitchView();
    // The first push is a movement whatever it says; -0.9 degrees reads as 0.
    pushGimbalPitch(-9);
    EXPECT_FLOAT_EQ(vc->savedPitch(), 0.0f);
    EXPECT_DOUBLE_EQ(pitch->alpha(), 1.0);
    EXPECT_FALSE(vc->gimbalIsDisappear());
    // +0.9 is 0 too: steady, the dimming starts.
    pushGimbalPitch(9);
    // The flag says that the dimming is pending, not that it has happened: alpha is still 1.0
    // after 0.99 s.
    EXPECT_TRUE(vc->gimbalIsDisappear());
    step(0.99);
    EXPECT_DOUBLE_EQ(pitch->alpha(), 1.0);
    // A further steady push does not restart the second.
    pushGimbalPitch(20);
    // The wait began with the push of 9, and 0.99 + 0.01 makes the full second. Had the push of 20
    // started it again, alpha would still be 1.0 here.
    step(0.01);
    EXPECT_NEAR(pitch->alpha(), 0.4, 1e-6);

    // 10.0 to 12.9 degrees is 2 degrees: no movement.
    pushGimbalPitch(100);
    // The saved pitch was 0, so 10 degrees is a movement and undoes the dimming at once, with no
    // step of the clock.
    EXPECT_DOUBLE_EQ(pitch->alpha(), 1.0);
    EXPECT_FLOAT_EQ(vc->savedPitch(), 10.0f);
    pushGimbalPitch(129);
    // 129 is cut to 12, which is 2 away from 10. The saved pitch stays 10 and does not creep along
    // with small changes, so a slow drift still adds up to a movement in the end.
    EXPECT_FLOAT_EQ(vc->savedPitch(), 10.0f);
    step(0.5);
    // A movement in the second cancels the dimming.
    pushGimbalPitch(-300);
    // From 10 to -30 is a movement made halfway through the second. Two more seconds take the
    // clock well past the point where the cancelled dimming would have shown.
    step(2.0);
    EXPECT_DOUBLE_EQ(pitch->alpha(), 1.0);
    EXPECT_FLOAT_EQ(vc->savedPitch(), -30.0f);
    // A short record is read zero-filled: pitch 0, a movement from -30.
    device->push(4, 4, 5, fnd::Data{0x01});
    EXPECT_FLOAT_EQ(vc->savedPitch(), 0.0f);
}

// Modes 11, 13 and 15 show the tips as types 0, 1 and 2, and mode 6 hides them. The mode number is
// read without the top bit, as the first push shows: 0x80 | 11 still gives type 0.
TEST_F(FPVControllerTest, FlightTipsFollowTheOnScreenDisplayPush) {
    auto tips = vc->flightTipsView();
    pushOsd(0x80 | 11, 123);
    EXPECT_TRUE(tips->isShow());
    EXPECT_EQ(tips->type(), 0);
    EXPECT_FLOAT_EQ(tips->height(), 12.3f);
    pushOsd(13, 50);
    EXPECT_EQ(tips->type(), 1);
    pushOsd(15, 50);
    EXPECT_EQ(tips->type(), 2);
    EXPECT_TRUE(tips->isShow());
    pushOsd(6, -20);
    EXPECT_FALSE(tips->isShow());
    // The height is passed on even when the push hides the tips: -20 becomes -2.0.
    EXPECT_FLOAT_EQ(tips->height(), -2.0f);
}

TEST_F(FPVControllerTest, CameraModeSetsTheWorkModeAndTheOverExposureThreshold) {
    auto previewer = VideoPreviewer::instance();
    struct Case {
        std::int64_t setting;
        std::uint8_t mode;
        float threshold;
    };
    // The setting is a percentage, but the threshold is kept within limits: 30 gives 0.6 rather
    // than 0.3, 120 gives 1.0 rather than 1.2, and 75 passes as 0.75. A setting of 0 turns the
    // warning off, and so do modes 2 and 3 whatever the setting.
    const Case cases[] = {{30, 0, 0.6f}, {120, 1, 1.0f}, {0, 0, 0.0f}, {80, 2, 0.0f}, {80, 3, 0.0f}, {75, 1, 0.75f}};
    // 0xFF matches no mode in the table, so the first case never takes the extra push below.
    std::uint8_t last = 0xFF;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "setting " << c.setting << " mode " << int(c.mode));
        // The setting is written before the mode is pushed, because the threshold is read back
        // after the mode change with no other signal sent.
        fnd::UserDefaults::standard().setInteger("ZYRGSControlsEnableOverExposedWarning", c.setting);
        // The value must change for its readers to hear it.
        if (c.mode == last) pushCameraMode(c.mode == 0 ? 1 : 0);
        pushCameraMode(c.mode);
        last = c.mode;
        EXPECT_EQ(vc->cameraWorkMode(), c.mode);
        EXPECT_EQ(previewer->currentCameraMode(), c.mode);
        EXPECT_FLOAT_EQ(previewer->overExposedThreshold(), c.threshold);
    }
}

TEST_F(FPVControllerTest, PlaybackFromTheCameraIsIgnoredWhileTheSimulatorRuns) {
    pushCameraMode(1);
    // The flag lives in a shared object and must be put back to false, or later tests would ignore
    // playback as well.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    pushCameraMode(2);
    EXPECT_EQ(vc->cameraWorkMode(), 1);
    // The previewer still hears the camera.
    EXPECT_EQ(VideoPreviewer::instance()->currentCameraMode(), 2);
    pushCameraMode(0);
    // Playback alone is held back: a change to photo work gets through while the simulator runs.
    // It also makes the last push 0, so the 2 sent after the run is a change again.
    EXPECT_EQ(vc->cameraWorkMode(), 0);
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);
    pushCameraMode(2);
    EXPECT_EQ(vc->cameraWorkMode(), 2);
}

TEST_F(FPVControllerTest, MeteringDrivesSpotMeteringAndPlaybackDisablesIt) {
    auto grid = vc->cameraFocusGridView();
    // Spot metering has to be open on the grid before metering types can turn its touches on and
    // off.
    grid->openCloseSpotMetering(true);
    pushCameraMode(1);
    CaptureParamInfo info{};
    info.metering = 2;
    pushCapture(info);
    EXPECT_EQ(ZYRCameraLogic::sharedInstance()->currentMeteringType(), 2);
    EXPECT_TRUE(grid->isUserInteractionEnabled());
    info.metering = 1;
    pushCapture(info);
    // Type 1 is the one that takes touches away from the grid; types 2 and 0 leave them enabled
    // outside playback.
    EXPECT_FALSE(grid->isUserInteractionEnabled());
    // Centre metering: the centre mark pulses, then spot metering is enabled.
    info.metering = 0;
    pushCapture(info);
    EXPECT_TRUE(grid->isUserInteractionEnabled());
    EXPECT_TRUE(grid->focusLayer());
    // In playback a metering change disables it whatever the type.
    pushCameraMode(2);
    // The order matters. Type 0 is in force when the loop starts, so 2 and then 0 are both
    // changes; starting with 0 would push a value nobody hears.
    for (std::uint8_t t : {2, 0}) {
        info.metering = t;
        pushCapture(info);
        EXPECT_FALSE(grid->isUserInteractionEnabled()) << int(t);
    }
}

// The previewer gets the shutter limits and the current speed in seconds. Outside the limits in
// photo work the scale follows how far off the speed is: 0.1 s over a maximum of 0.004 s is 25
// times, and the scale is 5, its square root.
TEST_F(FPVControllerTest, CaptureParametersGiveThePreviewerItsShutterSpeedsAndLuminanceScale) {
    auto previewer = VideoPreviewer::instance();
    // Going through mode 1 makes the following 0 a change, whatever mode an earlier test left
    // behind.
    pushCameraMode(1);
    pushCameraMode(0);
    CaptureParamInfo info{};
    info.exposureMode.exposureMode = 2;
    info.unusedShutter49 = ShutterSpeedValue::make(1000, true, 0);  // min 1/1000 s
    info.unusedShutter52 = ShutterSpeedValue::make(250, true, 0);   // max 1/250 s
    info.shutterSpeed = ShutterSpeedValue::make(0, false, 1);       // current 0.1 s: 25 times max
    pushCapture(info);
    EXPECT_EQ(previewer->expoMode(), 2);
    EXPECT_FLOAT_EQ(previewer->shutterSpeedMin(), 0.001f);
    EXPECT_FLOAT_EQ(previewer->shutterSpeedMax(), 0.004f);
    EXPECT_FLOAT_EQ(previewer->shutterSpeedCurrent(), 0.1f);
    EXPECT_NEAR(previewer->luminanceScale(), 5.0f, 1e-5);
    // A fraction of nothing as the current speed: 0, and the scale falls back to 1.
    info.shutterSpeed = ShutterSpeedValue::make(0, true, 0);
    pushCapture(info);
    EXPECT_FLOAT_EQ(previewer->shutterSpeedCurrent(), 0.0f);
    EXPECT_FLOAT_EQ(previewer->luminanceScale(), 1.0f);
    // Inside the range in manual, or any speed in video work: 1.
    info.shutterSpeed = ShutterSpeedValue::make(500, true, 0);
    pushCapture(info);
    // 1/500 s is 0.002 s, between the limits of 0.001 and 0.004, so nothing needs correcting.
    EXPECT_FLOAT_EQ(previewer->luminanceScale(), 1.0f);
    info.shutterSpeed = ShutterSpeedValue::make(0, false, 1);
    pushCapture(info);
    // The long exposure is put back to bring the scale to 5 again. Without it the last check would
    // find a 1 that was already there.
    EXPECT_NEAR(previewer->luminanceScale(), 5.0f, 1e-5);
    pushCameraMode(1);
    // No new capture record is sent here, so the mode change by itself must work the scale out
    // again.
    EXPECT_FLOAT_EQ(previewer->luminanceScale(), 1.0f);
}

TEST_F(FPVControllerTest, VisibilityFollowsModeLayoutAndPanels) {
    auto models = ZYRFPVModelManager::sharedInstance();
    // The bar element is chosen before the mode is set, since the take-off control shows with it.
    // At the end of the test the element is 0 and the take-off control is gone.
    models->setCameraControlElementIsShown(kZYRCameraControlElementControlBar);
    vc->setCameraWorkMode(0);
    EXPECT_FALSE(cameraControlsHidden());
    EXPECT_TRUE(playbackHidden());
    EXPECT_FALSE(vc->fpvPitchView()->isHidden());
    EXPECT_TRUE(vc->cameraController()->takeoffControl()->isShow());

    vc->setCameraWorkMode(2);
    EXPECT_TRUE(cameraControlsHidden());
    EXPECT_TRUE(vc->cameraController()->isControlsHidden());
    EXPECT_FALSE(playbackHidden());
    EXPECT_TRUE(vc->fpvPitchView()->isHidden());

    // In the widget the controls and the playback screen stay hidden, even in playback.
    vc->setControllerType(1);
    EXPECT_TRUE(cameraControlsHidden());
    EXPECT_TRUE(playbackHidden());
    vc->setCameraWorkMode(6);
    EXPECT_TRUE(playbackHidden());
    vc->setCameraWorkMode(0);
    EXPECT_TRUE(cameraControlsHidden());

    // Type 0 is the full-screen layout. The mode was set back to 0 while in the widget, so the
    // controls return with the layout alone.
    vc->setControllerType(0);
    EXPECT_FALSE(cameraControlsHidden());
    vc->setControlsHidden(true);
    EXPECT_TRUE(cameraControlsHidden());
    vc->setControlsHidden(false);

    // The capture settings panel hides the pitch indicator and, on the broadcast, the camera bar.
    models->setExpandedElementIsShown(kZYRExpandedElementCaptureSetting);
    // Setting the model does not move the views by itself; this call applies it, and the step
    // after it lets the views finish changing.
    ZYRFPVMutexView::updateMutexUIViewStatus();
    step(0.5);
    EXPECT_TRUE(vc->fpvPitchView()->isHidden());
    EXPECT_TRUE(vc->cameraController()->cameraControllView()->isHidden());
    // The camera bar is hidden inside its controller's view while that view stays shown, so the
    // other controls can remain on the screen.
    EXPECT_FALSE(cameraControlsHidden());
    models->setExpandedElementIsShown(0);
    models->setCameraControlElementIsShown(0);
    ZYRFPVMutexView::updateMutexUIViewStatus();
    step(0.5);
    EXPECT_FALSE(vc->fpvPitchView()->isHidden());
    EXPECT_FALSE(vc->cameraController()->cameraControllView()->isHidden());
    EXPECT_FALSE(vc->cameraController()->takeoffControl()->isShow());
    EXPECT_FALSE(vc->cameraController()->gohomeControl()->isShow());
}

TEST_F(FPVControllerTest, FullScreenLayoutTellsTheTutorialsWhatShows) {
    auto tutorials = ZYRTutorialManager::sharedInstance();
    // The tutorials ask this provider about the link, so it must say yes although the fixture
    // holds the link as disconnected.
    tutorials->setLinkConnectedProvider([] { return true; });
    auto main = std::make_shared<ui::View>(ui::Rect{0, 0, 667, 375});
    vc->setMainControllerView(main);
    vc->setCameraWorkMode(2);
    EXPECT_EQ(tutorials->currentViewType(), ZYRTutorialManager::ViewPlayback);
    // Playback is reported as the current view but has no tutorial waiting, so the key is empty.
    EXPECT_TRUE(tutorials->currentTutorialKey().empty());
    vc->setCameraWorkMode(0);
    EXPECT_EQ(tutorials->currentViewType(), ZYRTutorialManager::ViewFPV);
    EXPECT_EQ(tutorials->currentTutorialKey(), kZYRFinishShownFPVTutorial);
    ASSERT_TRUE(tutorials->bgView());
    EXPECT_EQ(tutorials->bgView()->superview(), main);
    // In the widget the screen leaves the tutorials alone.
    vc->setControllerType(1);
    vc->setCameraWorkMode(2);
    // On the full screen, mode 2 gave ViewPlayback. The value left from photo work shows that the
    // widget reported nothing.
    EXPECT_EQ(tutorials->currentViewType(), ZYRTutorialManager::ViewFPV);
}

TEST_F(FPVControllerTest, PlaybackBackReturnsToPhotoWorkAndRunsTheContainersBlock) {
    int returns = 0;
    vc->setPlaybackReturnButtonAction([&] { ++returns; });
    vc->setCameraWorkMode(2);
    // Going back sets the work mode itself and then leaves the rest to the container's block,
    // which must run exactly once.
    vc->playBackController()->backAction();
    EXPECT_EQ(vc->cameraWorkMode(), 0);
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(playbackHidden());

    // The album from its storyboard opens over the screen in browse mode; its back button, in the home
    // button's place, closes it.
    vc->playBackController()->albumAction();
    settle();
    auto album = std::dynamic_pointer_cast<ZYRAlbumViewController>(vc->presentedViewController());
    ASSERT_TRUE(album);
    EXPECT_TRUE(album->storyboard());
    EXPECT_EQ(album->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
    EXPECT_TRUE(album->editButtonsView()->isHidden());
    EXPECT_FALSE(album->shareSyncButtonsView()->isHidden());
    // Both names refer to the same button object, so the tap below on the home button is a tap on
    // the album's back button.
    EXPECT_EQ(album->homeButton(), album->backLabelButton());
    EXPECT_FALSE(album->homeButton()->isHidden());
    tap(*album->homeButton());
    settle();
    EXPECT_FALSE(vc->presentedViewController());
}

// A tap is offered in order: an open side panel uses it up and closes, an open top bar panel or a
// locked exposure stops it, and otherwise it reaches the grid. The grid's focus layer serves as
// the sign that the tap arrived.
TEST_F(FPVControllerTest, TapClosesASidePanelElseGoesToTheGridUnlessTheExposureIsLocked) {
    auto models = ZYRFPVModelManager::sharedInstance();
    auto grid = vc->cameraFocusGridView();
    // A picture size is supplied by hand, since no video is decoded here. The tapped point {300,
    // 200} lies inside the 667 by 375 picture.
    grid->setPictureSource([] { return ZYRGridView::Picture{{0, 0, 667, 375}, true}; });
    grid->openCloseSpotMetering(true);
    models->setExpandedElementIsShown(kZYRExpandedElementGimbal);
    vc->tapAtPoint({300, 200});
    EXPECT_EQ(models->expandedElementIsShown(), 0u);
    EXPECT_FALSE(grid->focusLayer());

    models->setTopbarElementIsShown(kZYRTopbarElementCheckList);
    vc->tapAtPoint({300, 200});
    EXPECT_FALSE(grid->focusLayer());
    // The test clears the top bar element itself, so that the next taps are decided by the
    // exposure lock alone.
    models->setTopbarElementIsShown(0);

    CaptureParamInfo info{};
    info.metering = 2;  // spot metering: no centre mark of its own
    info.aeLock = 1;
    pushCapture(info);
    vc->tapAtPoint({300, 200});
    EXPECT_FALSE(grid->focusLayer());
    info.aeLock = 0;
    pushCapture(info);
    vc->tapAtPoint({300, 200});
    EXPECT_TRUE(grid->focusLayer());
}

TEST_F(FPVControllerTest, SwipesFoldTheAdvancedPanelAndHideOrShowTheControls) {
    auto models = ZYRFPVModelManager::sharedInstance();
    auto advanced = vc->cameraController()->advancedSettingView();
    auto intro = vc->cameraController()->advancedViewHideIntroView();
    auto settings = ZYRAppSettings::sharedInstance();
    auto gesture = std::make_shared<ui::SwipeGestureRecognizer>();
    auto& touches = *vc->interactionView();

    // Without the advanced panel a left swipe closes an expanded side panel.
    models->setCameraControlElementIsShown(0);
    models->setExpandedElementIsShown(kZYRExpandedElementHomePoint);
    vc->interactionViewActionLeftSwipeGesture(touches, *gesture);
    EXPECT_EQ(models->expandedElementIsShown(), 0u);
    vc->interactionViewActionRightSwipeGesture(touches, *gesture);
    // Swiping right unfolds the advanced panel only when it is the chosen camera element; with
    // element 0 it stays folded.
    EXPECT_FALSE(advanced->isExpanded());

    models->setCameraControlElementIsShown(kZYRCameraControlElementAdvanced);
    vc->interactionViewActionRightSwipeGesture(touches, *gesture);
    EXPECT_TRUE(advanced->isExpanded());
    // The introduction is put on show first, so that the left swipe has something to dismiss: it
    // folds the panel, hides the introduction and clears the setting so that it is not needed
    // again.
    settings->setNeedShowAdvancedHideIntro(true);
    intro->setHidden(false);
    models->setCameraControlElementIsShown(kZYRCameraControlElementAdvanced);
    vc->interactionViewActionLeftSwipeGesture(touches, *gesture);
    step(0.5);
    EXPECT_FALSE(advanced->isExpanded());
    EXPECT_TRUE(intro->isHidden());
    EXPECT_FALSE(settings->needShowAdvancedHideIntro());

    vc->interactionViewActionUpSwipeGesture(touches, *gesture);
    EXPECT_TRUE(vc->controlsHidden());
    EXPECT_TRUE(cameraControlsHidden());
    vc->interactionViewActionDownSwipeGesture(touches, *gesture);
    EXPECT_FALSE(vc->controlsHidden());
    EXPECT_FALSE(cameraControlsHidden());
}

TEST_F(FPVControllerTest, LongPressSteersTheGimbalOnTheSecondFamilyOnly) {
    auto pm = ZYRProductManager::sharedInstance();
    auto gimbal = ZYRGimbalLogic::sharedInstance();
    auto pad = vc->gimbalControlView();
    // Half of the dot's height would reach its edge; the pad is raised by a quarter of it above
    // the finger. With a dot 40 high, a press at y = 200 centres the pad at 190.
    const double dotHeight = pad->pointView()->frame().size.height;
    // The sink is in place before the first press, so the empty list below proves that the ignored
    // press was not reported either.
    analytics::RecordingSink events;

    pm->changeToProduct(2);  // the first family
    vc->longPressAtPoint(ui::GestureState::Began, {300, 200});
    EXPECT_FALSE(gimbal->isControllingGimbal());
    EXPECT_DOUBLE_EQ(pad->alpha(), 0.0);
    EXPECT_TRUE(events.events().empty());

    pm->changeToProduct(1);
    vc->longPressAtPoint(ui::GestureState::Began, {300, 200});
    EXPECT_TRUE(gimbal->isControllingGimbal());
    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events()[0].name, "FPV_LongPressGesture_ControlGimbal");
    EXPECT_DOUBLE_EQ(pad->center().x, 300);
    EXPECT_DOUBLE_EQ(pad->center().y, 200 - dotHeight / 4);
    EXPECT_DOUBLE_EQ(gimbal->controlOffsetPoint().x, 0);
    step(0.3);
    EXPECT_NEAR(pad->alpha(), 1.0, 1e-6);

    vc->longPressAtPoint(ui::GestureState::Changed, {330, 180});
    // Offsets are measured from where the press began, not from the raised centre of the pad: 330
    // - 300 is 30 and 180 - 200 is -20.
    EXPECT_DOUBLE_EQ(pad->pointOffset().x, 30);
    EXPECT_DOUBLE_EQ(pad->pointOffset().y, -20);
    EXPECT_DOUBLE_EQ(gimbal->controlOffsetPoint().x, pad->floatPointOffset().x);
    EXPECT_DOUBLE_EQ(gimbal->controlOffsetPoint().y, pad->floatPointOffset().y);
    EXPECT_GT(gimbal->controlOffsetPoint().x, 0);
    // The 0.1 s timer sends speed commands while the press lasts.
    device->clear();
    // A quarter of a second holds two ticks of the 0.1 s timer, enough for a command without
    // relying on the exact moment of the first.
    step(0.25);
    EXPECT_FALSE(device->sent(4, 12).empty());

    vc->longPressAtPoint(ui::GestureState::Ended, {330, 180});
    EXPECT_FALSE(gimbal->isControllingGimbal());
    step(0.3);
    EXPECT_NEAR(pad->alpha(), 0.0, 1e-6);
    // Other states do nothing.
    vc->longPressAtPoint(ui::GestureState::Possible, {100, 100});
    EXPECT_FALSE(gimbal->isControllingGimbal());
}

TEST_F(FPVControllerTest, TouchesOnThePictureArriveThroughTheTouchLayer) {
    ZYRProductManager::sharedInstance()->changeToProduct(1);
    const ui::Point centre = centerOf(*vc->interactionView());
    drag(centre, {centre.x, centre.y - 120}, 0.2, 6);
    // The wait lets the swipe's animation finish and keeps the next drag apart from this one.
    step(1.0);
    EXPECT_TRUE(vc->controlsHidden());
    drag(centre, {centre.x, centre.y + 120}, 0.2, 6);
    step(1.0);
    EXPECT_FALSE(vc->controlsHidden());
    // A held press steers the gimbal until it ends, and is not also a tap.
    auto gimbal = ZYRGimbalLogic::sharedInstance();
    auto models = ZYRFPVModelManager::sharedInstance();
    // The open panel is a witness: a tap would close it, so finding it still open after the hold
    // shows that the press was not taken for a tap as well.
    models->setExpandedElementIsShown(kZYRExpandedElementGimbal);
    touchDown(centre);
    step(0.4);
    EXPECT_TRUE(gimbal->isControllingGimbal());
    touchMove({centre.x + 20, centre.y});
    EXPECT_GT(gimbal->controlOffsetPoint().x, 0);
    touchUp({centre.x + 20, centre.y});
    step(0.5);
    EXPECT_FALSE(gimbal->isControllingGimbal());
    EXPECT_EQ(models->expandedElementIsShown(), kZYRExpandedElementGimbal);
    // A tap closes the side panel.
    tap(centre);
    step(1.0);
    EXPECT_EQ(models->expandedElementIsShown(), 0u);
}

TEST_F(FPVControllerTest, GimbalControlRequestAsksThePilotAndSendsTheAnswer) {
    // Both buttons are tried, and the request is pushed anew for each, because answering closes
    // the alert.
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        pushGimbalRequest(0x00012345, "SLAVE1");
        fnd::testing::pumpMain();
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->tag(), kZYRFPVGimbalControlAlertTag);
        EXPECT_EQ(alert->title(), "Notice");
        EXPECT_NE(alert->message().find("SLAVE1"), std::string::npos);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Agree");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "Disagree");
        device->clear();
        alert->clickButtonAtIndex(index);
        settle();
        auto sent = device->sent(6, 35);
        ASSERT_EQ(sent.size(), 1u);
        // The answer is the button's index followed by the low 16 bits of the requester's id, low
        // byte first: 0x00012345 gives 0x45, 0x23, and the upper half is not sent. Index 0
        // therefore means consent, so the order of the buttons is part of the protocol.
        EXPECT_EQ(sent[0].body, paramtest::bytesOf({static_cast<std::uint8_t>(index), 0x45, 0x23}));
    }
    // Another alert's answer is not this one's.
    auto other = std::make_shared<ui::AlertView>("x", "y", std::weak_ptr<ui::AlertViewDelegate>{}, "OK");
    device->clear();
    vc->alertViewClickedButtonAtIndex(*other, 0);
    EXPECT_TRUE(device->sent(6, 35).empty());
}

TEST_F(FPVControllerTest, GridModes) {
    auto grid = vc->cameraFocusGridView();
    // The frame is kept for a comparison at the end, after the grid has been through all three
    // modes.
    const ui::Rect before = grid->frame();
    vc->showGridView(1);
    EXPECT_EQ(grid->show3x3Grid(), 1);
    EXPECT_FALSE(grid->show3x3GridSlash());
    EXPECT_FALSE(grid->gridSegments().empty());
    vc->showGridView(2);
    EXPECT_EQ(grid->show3x3Grid(), 2);
    EXPECT_TRUE(grid->show3x3GridSlash());
    // The same mode again changes nothing.
    grid->setShow3x3GridSlash(false);
    vc->showGridView(2);
    // The flag was cleared by hand as a marker. Had mode 2 been applied a second time, it would be
    // true again.
    EXPECT_FALSE(grid->show3x3GridSlash());
    vc->showGridView(0);
    EXPECT_EQ(grid->show3x3Grid(), 0);
    EXPECT_TRUE(grid->gridSegments().empty());
    // Without a picture size the overlay keeps its frame.
    EXPECT_EQ(grid->frame(), before);
    // The camera controls reach the grid through their host.
    EXPECT_EQ(vc->cameraController()->host(), static_cast<ZYRCameraControllerHost*>(vc.get()));
    // And this screen asks them for the focus-mode packet.
    device->clear();
    vc->setFocusModeAction();
    EXPECT_EQ(device->sent(2, 36).size(), 1u);
}

TEST_F(FPVControllerTest, LinkLossResetsTheCameraButtons) {
    auto bar = vc->cameraController()->cameraControllView();
    pushCameraMode(1);
    // The bar must hold a status before the link breaks, or the empty status afterwards would
    // prove nothing.
    ASSERT_TRUE(bar->lastStatus());
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
    fnd::testing::pumpMain();
    EXPECT_FALSE(bar->lastStatus());
    // Leaving the screen closes every panel.
    auto models = ZYRFPVModelManager::sharedInstance();
    models->setTopbarElementIsShown(kZYRTopbarElementCheckList);
    models->setExpandedElementIsShown(kZYRExpandedElementGimbal);
    // The hook is called directly, without dismissing the screen, so the models can be checked for
    // its effect alone.
    vc->viewWillDisappear(false);
    EXPECT_EQ(models->topbarElementIsShown(), 0u);
    EXPECT_EQ(models->expandedElementIsShown(), 0u);
}

TEST_F(FPVControllerTest, SimulatorHostBlinksUntilTheTipsButtonIsFirstTapped) {
    settle();  // the screen's own opening animations end first: the blinks are timed from here
    setupSimulatorWithoutFrames();
    settle(0.1);
    EXPECT_TRUE(vc->simulatorIsOnFPV());
    EXPECT_TRUE(ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn());
    EXPECT_TRUE(vc->previewController()->isSimulatorOn());
    ASSERT_TRUE(vc->flySimulatorController());
    EXPECT_EQ(vc->flySimulatorController()->view()->superview(), vc->simulatorView());
    EXPECT_FALSE(vc->simulatorView()->isHidden());
    EXPECT_FALSE(vc->simulatorRestartView()->isHidden());
    EXPECT_TRUE(vc->simulatorTipsContent()->isHidden());
    EXPECT_EQ(vc->simulatorRestart()->titleForState(ui::ControlStateNormal).value_or(""), "Restart");
    auto button = vc->simulatorTipsButton();
    EXPECT_FALSE(button->isHidden());
    // State 1 goes with closed tips and state 0 with open ones, as the taps below show.
    EXPECT_EQ(button->currentState(), 1u);
    EXPECT_EQ(button->stateIconName(), (std::vector<std::string>{"simulatorTipsOn.png", "simulatorTipsOff.png"}));
    EXPECT_TRUE(vc->isTipsShining());

    // Each second the button fades in over 0.5 s, then out over 0.3 s.
    step(1.5);
    // Counted from the first step here, a blink starts at 1.0 s, is full at 1.5 s and has faded by
    // 1.8 s. The next starts at 2.0 s and is full at 2.5 s, which is where the later step of 0.7 s
    // lands for the tap.
    EXPECT_NEAR(button->alpha(), 1.0, 1e-6);
    step(0.3);
    EXPECT_NEAR(button->alpha(), 0.0, 1e-6);

    // The pilot taps it while it shows (the next blink, half a second in).
    step(0.7);
    tap(*button);
    EXPECT_TRUE(vc->simulatorTipsContentOn());
    EXPECT_EQ(button->currentState(), 0u);
    EXPECT_FALSE(vc->isTipsShining());
    step(1.0);
    EXPECT_FALSE(vc->simulatorTipsContent()->isHidden());
    EXPECT_FALSE(vc->simulatorTipsContentTri()->isHidden());
    step(5.0);
    // Five seconds would have held several blinks; a steady alpha of 1.0 shows that the first tap
    // ended them and left the button visible.
    EXPECT_NEAR(button->alpha(), 1.0, 1e-6);
    // The blinking does not come back when the tips close.
    tap(*button);
    step(1.0);
    EXPECT_FALSE(vc->simulatorTipsContentOn());
    EXPECT_EQ(button->currentState(), 1u);
    EXPECT_TRUE(vc->simulatorTipsContent()->isHidden());
    step(3.0);
    EXPECT_NEAR(button->alpha(), 1.0, 1e-6);
}

TEST_F(FPVControllerTest, OpenSimulatorTipsHideTheTopBarsPhotoCount) {
    auto hub = ZYROsdController::create();
    vc->setOsdController(hub);
    auto photoNum = hub->osdTopBarView()->photoNumSuperView();
    ASSERT_TRUE(photoNum);
    // The count is shown by hand first, so that its hiding can be credited to the tips.
    photoNum->setHidden(false);
    setupSimulatorWithoutFrames();
    // The handler is a toggle: this call opens the tips and the same call below closes them. It is
    // called directly, so the sender may be null here.
    vc->simulatorTipsClicked(nullptr);
    step(1.0);
    EXPECT_TRUE(photoNum->isHidden());
    vc->simulatorTipsClicked(nullptr);
    step(1.0);
    EXPECT_FALSE(photoNum->isHidden());
    // Up and down swipes reach the hub too.
    auto gesture = std::make_shared<ui::SwipeGestureRecognizer>();
    vc->interactionViewActionUpSwipeGesture(*vc->interactionView(), *gesture);
    EXPECT_TRUE(hub->controlsHidden());
    vc->interactionViewActionDownSwipeGesture(*vc->interactionView(), *gesture);
    EXPECT_FALSE(hub->controlsHidden());
    // Leaving playback sets the hub's work mode too.
    hub->setCameraWorkMode(2);
    vc->playBackController()->backAction();
    // The hub was put into mode 2 beforehand, so a 0 here must have come from the back action.
    EXPECT_EQ(hub->cameraWorkMode(), 0);
}

// This test keeps the 3D scene running, unlike the others with a simulator, because it checks that
// the animation stops in the background.
TEST_F(FPVControllerTest, SimulatorHostForwardsRestartAndTheApplicationsState) {
    vc->setupSimulator();
    settle(0.1);
    auto sim = vc->flySimulatorController();
    // Without an aircraft the simulator's restart tells of the lost link.
    const auto lostLink = [] {
        auto alert = ui::AlertView::visibleAlert();
        const bool shown = alert && alert->title() == ui::localizedString("simulator_disconnected_title");
        // The alert is dismissed after being looked at; otherwise it would still be visible at the
        // second call and pass for a new one.
        if (alert) alert->dismiss();
        return shown;
    };
    tap(*vc->simulatorRestart());
    EXPECT_TRUE(lostLink());
    auto& center = fnd::NotificationCenter::defaultCenter();
    center.post(fnd::kApplicationDidEnterBackgroundNotification);
    fnd::testing::pumpMain();
    EXPECT_TRUE(sim->isBackground());
    EXPECT_FALSE(sim->isAnimating());
    center.post(fnd::kApplicationWillEnterForegroundNotification);
    fnd::testing::pumpMain();
    EXPECT_FALSE(sim->isBackground());
    // The container ends the run.
    vc->deleteShiningThread();
    // Once the listener is removed, a background notice no longer reaches the simulator screen,
    // which is why the later post leaves isBackground false.
    vc->removeBgFgListener();
    EXPECT_FALSE(vc->isTipsShining());
    center.post(fnd::kApplicationDidEnterBackgroundNotification);
    fnd::testing::pumpMain();
    EXPECT_FALSE(sim->isBackground());
    vc->hideSimulator();
    EXPECT_FALSE(vc->simulatorIsOnFPV());
    EXPECT_TRUE(vc->simulatorView()->isHidden());
    EXPECT_TRUE(vc->simulatorTipsButton()->isHidden());
    // Restart asks nothing once the run is over.
    vc->restartSimulator(nullptr);
    EXPECT_FALSE(lostLink());
    // A second run has a simulator screen and tips of its own, in place of the first's.
    vc->setupSimulator();
    EXPECT_NE(vc->flySimulatorController(), sim);
    EXPECT_TRUE(ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn()) << "the first screen went before";
    // One subview in each container shows that the first run's views were taken out and not merely
    // covered by the new ones.
    EXPECT_EQ(vc->simulatorView()->subviews().size(), 1u);
    EXPECT_EQ(vc->simulatorTipsContent()->subviews().size(), 1u);
    // The second run started its blinking afresh, so it is stopped before the fixture goes.
    vc->deleteShiningThread();
}

}  // namespace
