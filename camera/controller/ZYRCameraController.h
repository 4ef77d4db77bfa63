#pragma once
// The camera layer of the flight screen, least: its side bars, the camera
// bar, the take-off and go-home buttons, the advanced exposure panel and its
// hint, as the flight screen uses them. It reads the grid kind and the
// quick-view duration each time its view is about to show, follows
// "grid_switch_notification", and on every camera status push asks its host
// (the live-view screen) to show the grid in photo and video work only,
// refreshes the camera bar and plays the recording's start and end chimes.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRGroupView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRMutexButton.h"
#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/bar/ZYRCameraControllView.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/frame/ZYRBasePack.h"
#include "video/VideoPreviewer.h"

// Written by the general settings panel; read here.
inline constexpr const char* kZYRGSShowGridKey = "ZYRGSShowGrid";
inline constexpr const char* kSelectQuickViewDurationKey = "SelectQuickViewDuration";
// Object: the new grid kind (0 none, 1 grid, 2 grid and diagonals).
inline constexpr const char* kGridSwitchNotification = "grid_switch_notification";

class ZYRGridView;

// The screen that holds the camera layer and draws the grid over the picture.
class ZYRCameraControllerHost {
public:
    virtual ~ZYRCameraControllerHost() = default;
    virtual void showGridView(int kind) = 0;
    // The grid and metering overlay over the picture, when the screen has one.
    virtual std::shared_ptr<ZYRGridView> cameraFocusGridView() const { return nullptr; }
};

class ZYRCameraController : public ZYRViewController, public VideoPreviewerDelegate {
public:
    ZYRCameraController();
    ~ZYRCameraController() override;
    std::string className() const override { return "ZYRCameraController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The live-view screen; without one set, the parent screen when it is a host.
    void setHost(std::weak_ptr<ZYRCameraControllerHost> host) { host_ = std::move(host); }
    ZYRCameraControllerHost* host() const;

    bool isControlsHidden() const { return controlsHidden_; }
    void setControlsHidden(bool hidden) { setControlsHidden(hidden, false); }
    void setControlsHidden(bool hidden, bool animated);

    int showGrid() const { return showGrid_; }
    void setShowGrid(int kind) { showGrid_ = kind; }
    // The host shows showGrid in photo and video work, nothing in playback or without a status.
    void showGridInCaptureMode(const ZYRCameraPushStatusInfoStruct* status);
    void handleStatusPush(const ZYRCameraPushStatusInfoStruct& status);
    // The camera's exposure mode (1 automatic, 4 manual): metering by touch, the advanced panel.
    void exposureModeChanged(int mode);

    // Event 0 (picture lost) disables the camera bar until the next status push.
    void previewDidReceiveEvent(unsigned event) override;
    // Sets the focus mode (command 36); the completion gets the reply (or null) and the packet state.
    void sendZYRCameraSetFocusModePackWithCompletion(ZYRPackCompletion completion, int mode);

    std::shared_ptr<ZYRCameraControllView> cameraControllView() const { return cameraControllView_.lock(); }
    std::shared_ptr<ZYRCameraAdvancedView> advancedSettingView() const { return advancedSettingView_.lock(); }
    std::shared_ptr<ZYRMutexButton> takeoffControl() const { return takeoffControl_.lock(); }
    std::shared_ptr<ZYRMutexButton> gohomeControl() const { return gohomeControl_.lock(); }
    std::shared_ptr<ZYRView> advancedViewHideIntroView() const { return advancedViewHideIntroView_.lock(); }
    std::shared_ptr<ZYRLabel> advancedViewHideIntroLabel() const { return advancedViewHideIntroLabel_.lock(); }
    std::shared_ptr<ZYRGroupView> leftBarView() const { return leftBarView_.lock(); }
    std::shared_ptr<ZYRGroupView> rightBarView() const { return rightBarView_.lock(); }

private:
    void layoutAdvancedHint();
    void switchGridNotification(const fnd::Notification& note);

    std::weak_ptr<ZYRCameraControllView> cameraControllView_;
    std::weak_ptr<ZYRCameraAdvancedView> advancedSettingView_;
    std::weak_ptr<ZYRMutexButton> takeoffControl_;
    std::weak_ptr<ZYRMutexButton> gohomeControl_;
    std::weak_ptr<ZYRView> advancedViewHideIntroView_;
    std::weak_ptr<ZYRLabel> advancedViewHideIntroLabel_;
    std::weak_ptr<ZYRGroupView> leftBarView_;
    std::weak_ptr<ZYRGroupView> rightBarView_;
    std::weak_ptr<ZYRCameraControllerHost> host_;
    // The last status push's recording state, to find its changes (0 at load).
    std::uint8_t keptIsVideoRecording_ = 0;
    bool controlsHidden_ = false;
    int showGrid_ = 0;
    fnd::Observation gridObserver_;
    fnd::Observation statusListener_;
    fnd::Observation exposureRefresh_;
    fnd::Observation aeLockRefresh_;
    fnd::Observation modeRefresh_;
    fnd::Observation ntscPalRefresh_;
};
