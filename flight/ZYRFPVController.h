#pragma once
// The live-view screen of the flight screen: the live picture, the camera
// controls and the camera's playback as child screens, with the grid and
// metering overlay, the flight tips, the gimbal pitch indicator, the touch
// layer and the gimbal pad over them. It decides which of them show (from the
// camera's work mode, the layout type and the open panels), turns touches on
// the picture into panel, camera and gimbal actions, feeds telemetry to the
// tips and the pitch indicator and exposure data to the video previewer, and
// hosts the flight simulator. The plain rules live in ZYRFPVDisplayModel.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRStateButton.h"
#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "camera/controller/ZYRCameraController.h"
#include "flight/ZYRFPVInteractionView.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"

namespace fnd {
class Timer;
struct Notification;
}

class ZYROsdController;
class ZYRPreviewController;
class ZYRPlayBackController;
class ZYRFlySimulatorViewController;
class ZYRFlightTipsView;
class ZYRFPVPitchView;
class ZYRGimbalControlView;
class ZYRGridView;

// The tag of the alert that answers another controller's gimbal-control request.
inline constexpr int kZYRFPVGimbalControlAlertTag = 3324;

// The place of a child screen over the picture: touches that land on no
// control of the child (its own root view included) go on to what lies below.
class ZYRFPVChildContainerView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRFPVChildContainerView"; }
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
};

class ZYRFPVController : public ZYRViewController,
                         public ZYRCameraControllerHost,
                         public ZYRFPVInteractionViewDelegate,
                         public ui::AlertViewDelegate {
public:
    ZYRFPVController();
    ~ZYRFPVController() override;
    std::string className() const override { return "ZYRFPVController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Given by the container
    void setOsdController(std::weak_ptr<ZYROsdController> osd) { osdController_ = std::move(osd); }
    std::shared_ptr<ZYROsdController> osdController() const { return osdController_.lock(); }
    void setMainControllerView(std::shared_ptr<ui::View> view) { mainControllerView_ = std::move(view); }
    const std::shared_ptr<ui::View>& mainControllerView() const { return mainControllerView_; }
    void setPlaybackReturnButtonAction(std::function<void()> action) { playbackReturnButtonAction_ = std::move(action); }

    // ---- Inputs of the visibility rule; each stores and re-applies it
    // 0 live view full screen, 1 in the container's small widget.
    unsigned controllerType() const { return controllerType_; }
    void setControllerType(unsigned type);
    int cameraWorkMode() const { return cameraWorkMode_; }
    void setCameraWorkMode(int mode);
    bool controlsHidden() const { return controlsHidden_; }
    void setControlsHidden(bool hidden);
    void updateControllerViewsStatus();
    void setFPVPitchViewHidden(bool hidden);

    // ---- Camera controls' host: 0 none, 1 3x3 grid, 2 grid with diagonals
    void showGridView(int mode) override;
    std::shared_ptr<ZYRGridView> cameraFocusGridView() const override { return cameraFocusGridView_.lock(); }
    // Asks the camera controls to send their focus-mode packet.
    void setFocusModeAction();

    // ---- Simulator host
    void setupSimulator();
    void hideSimulator();
    void restartSimulator(ui::Button* sender);
    void simulatorTipsClicked(ui::Button* sender);
    void deleteShiningThread();
    void stopTipsShiningStopThread();
    void tipsShiningRun();
    void removeBgFgListener();
    void simulatorDidEnterBackground(const fnd::Notification& note);
    void simulatorWillEnterForeGround(const fnd::Notification& note);
    bool simulatorIsOnFPV() const { return simulatorIsOnFPV_; }
    bool simulatorTipsContentOn() const { return simulatorTipsContentOn_; }
    bool isTipsShining() const { return tipsShiningTimer_ != nullptr; }
    const std::shared_ptr<ZYRFlySimulatorViewController>& flySimulatorController() const { return flySimulatorController_; }

    // ---- Touches on the live picture (the touch layer's delegate)
    void interactionViewActionTapGesture(ZYRFPVInteractionView& view, ui::TapGestureRecognizer& g) override;
    void interactionViewActionLongPressGesture(ZYRFPVInteractionView& view, ui::LongPressGestureRecognizer& g) override;
    void interactionViewActionLeftSwipeGesture(ZYRFPVInteractionView& view, ui::SwipeGestureRecognizer& g) override;
    void interactionViewActionRightSwipeGesture(ZYRFPVInteractionView& view, ui::SwipeGestureRecognizer& g) override;
    void interactionViewActionDownSwipeGesture(ZYRFPVInteractionView& view, ui::SwipeGestureRecognizer& g) override;
    void interactionViewActionUpSwipeGesture(ZYRFPVInteractionView& view, ui::SwipeGestureRecognizer& g) override;
    // What the tap and the long press do with their point (in the grid
    // overlay's and in this screen's view).
    void tapAtPoint(ui::Point pointInGrid);
    void longPressAtPoint(ui::GestureState state, ui::Point pointInView);

    // The gimbal-control request alert (tag kZYRFPVGimbalControlAlertTag): 0 agrees.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;
    void updateFPVUIElementNotification(const fnd::Notification& note);

    // ---- Pitch indicator's dimming
    // A gimbal attitude push's pitch (degrees): moves the marker, brightens or dims it.
    void updateGimbalPitch(float pitch);
    float savedPitch() const { return savedPitch_; }
    bool gimbalIsDisappear() const { return gimbalIsDisappear_; }

    // ---- Outlets
    std::shared_ptr<ZYRPreviewController> previewController() const { return previewController_.lock(); }
    std::shared_ptr<ZYRCameraController> cameraController() const { return cameraController_.lock(); }
    std::shared_ptr<ZYRPlayBackController> playBackController() const { return playBackController_.lock(); }
    std::shared_ptr<ui::ImageView> photoCoverView() const { return photoCoverView_.lock(); }
    std::shared_ptr<ZYRView> errorTipsPlaceView() const { return errorTipsPlaceView_.lock(); }
    std::shared_ptr<ZYRFlightTipsView> flightTipsView() const { return flightTipsView_.lock(); }
    std::shared_ptr<ui::ImageView> bgView() const { return bgView_.lock(); }
    std::shared_ptr<ZYRFPVPitchView> fpvPitchView() const { return fpvPitchView_.lock(); }
    std::shared_ptr<ZYRFPVInteractionView> interactionView() const { return interactionView_.lock(); }
    std::shared_ptr<ZYRGimbalControlView> gimbalControlView() const { return gimbalControlView_.lock(); }
    std::shared_ptr<ZYRView> simulatorView() const { return simulatorView_.lock(); }
    std::shared_ptr<ZYRView> simulatorRestartView() const { return simulatorRestartView_.lock(); }
    std::shared_ptr<ZYRStateButton> simulatorTipsButton() const { return simulatorTipsButton_.lock(); }
    std::shared_ptr<ZYRView> simulatorTipsContent() const { return simulatorTipsContent_.lock(); }
    std::shared_ptr<ui::Button> simulatorRestart() const { return simulatorRestart_.lock(); }
    std::shared_ptr<ui::ImageView> simulatorTipsContentTri() const { return simulatorTipsContentTri_.lock(); }

private:
    struct Impl;
    // Null while no shared_ptr owns the screen.
    std::shared_ptr<ZYRFPVController> self();
    void initObject();
    void initUI();
    void gimbalTimerStart();
    void gimbalTimerStop();
    void hidGimbalPitchView();
    void autoAdjustLuminanceScale();

    std::weak_ptr<ZYROsdController> osdController_;
    std::shared_ptr<ui::View> mainControllerView_;
    std::function<void()> playbackReturnButtonAction_;
    unsigned controllerType_ = 0;
    int cameraWorkMode_ = 0;
    bool controlsHidden_ = false;
    float savedPitch_ = 100.0f;
    bool gimbalIsDisappear_ = false;
    bool simulatorIsOnFPV_ = false;
    bool simulatorTipsContentOn_ = false;
    std::shared_ptr<fnd::Timer> updateGimbalTimer_;
    std::shared_ptr<fnd::Timer> tipsShiningTimer_;
    std::shared_ptr<ZYRFlySimulatorViewController> flySimulatorController_;

    // Outlets (weak: the layout and the children list own them).
    std::weak_ptr<ZYRPreviewController> previewController_;
    std::weak_ptr<ZYRCameraController> cameraController_;
    std::weak_ptr<ZYRPlayBackController> playBackController_;
    std::weak_ptr<ui::ImageView> photoCoverView_;
    std::weak_ptr<ZYRGridView> cameraFocusGridView_;
    std::weak_ptr<ZYRView> errorTipsPlaceView_;
    std::weak_ptr<ZYRFlightTipsView> flightTipsView_;
    std::weak_ptr<ui::ImageView> bgView_;
    std::weak_ptr<ZYRFPVPitchView> fpvPitchView_;
    std::weak_ptr<ZYRFPVInteractionView> interactionView_;
    std::weak_ptr<ZYRGimbalControlView> gimbalControlView_;
    std::weak_ptr<ZYRView> simulatorView_;
    std::weak_ptr<ZYRView> simulatorRestartView_;
    std::weak_ptr<ZYRStateButton> simulatorTipsButton_;
    std::weak_ptr<ZYRView> simulatorTipsContent_;
    std::weak_ptr<ui::Button> simulatorRestart_;
    std::weak_ptr<ui::ImageView> simulatorTipsContentTri_;

    std::unique_ptr<Impl> impl_;
};
