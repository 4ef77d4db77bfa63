#pragma once
// The camera layer of the flight screen: the camera bar and the capture-mode
// panel on the right, the settings dial, the advanced exposure panel with its
// hint, the FN panel, and the left bar's flight buttons. While its view is on
// screen it listens to the camera's status and capture pushes, the camera's
// named parameters and the remote controller's channel push, and spreads them
// over those panels; it turns the panels' choices into camera writes and
// control-channel words. The panels show what the camera reports back, not
// what was asked for. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRGroupView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRMutexButton.h"
#include "ZYRWidget/ZYRStretchTipsView.h"
#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/advanced/ZYRCameraFNView.h"
#include "camera/bar/ZYRCameraCaptureSettingView.h"
#include "camera/bar/ZYRCameraControllView.h"
#include "aircraft/gimbal/ZYRGimbalExpandedView.h"
#include "camera/settings/ZYRCameraSettingView.h"
#include "flightkit/ZYRFlightCommandAlerts.h"
#include "fnd/Observation.h"
#include "fnd/RunLoop.h"
#include "map/ZYRHomePointExpandedView.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/params/ZYRTargetCompletion.h"
#include "video/VideoPreviewer.h"

// Written by the general settings panel; read here.
inline constexpr const char* kZYRGSShowGridKey = "ZYRGSShowGrid";
inline constexpr const char* kSelectQuickViewDurationKey = "SelectQuickViewDuration";
// Object: the new grid kind (0 none, 1 grid, 2 grid and diagonals).
inline constexpr const char* kGridSwitchNotification = "grid_switch_notification";
// The clip button's images while a clip is cut and when it can cut again.
inline constexpr const char* kZYRVideoClipBusyImage = "star_full.png";
inline constexpr const char* kZYRVideoClipReadyImage = "star_empty.png";

class ZYRGridView;
class ZYRParamValue;

// The screen that holds the camera layer and draws the grid over the picture.
class ZYRCameraControllerHost {
public:
    virtual ~ZYRCameraControllerHost() = default;
    virtual void showGridView(int kind) = 0;
    // The grid and metering overlay over the picture, when the screen has one.
    virtual std::shared_ptr<ZYRGridView> cameraFocusGridView() const { return nullptr; }
};

class ZYRCameraController : public ZYRViewController,
                            public ZYRCameraControllViewDelegate,
                            public ZYRCameraCaptureSettingViewDelegate,
                            public CameraSettingViewDelegate,
                            public ZYRCameraAdvancedViewDelegate,
                            public ZYRCameraFNViewDelegate,
                            public VideoPreviewerDelegate,
                            public ZYRAlertViewDelegate,
                            public ZYRGimbalExpandedViewDelegate,
                            public ZYRHomePointExpandedViewDelegate {
public:
    // The clip button stays busy this long after a press.
    static constexpr double kVideoClipBusySeconds = 11.0;

    ZYRCameraController();
    ~ZYRCameraController() override;
    std::string className() const override { return "ZYRCameraController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The live-view screen; without one set, the parent screen when it is a host.
    void setHost(std::weak_ptr<ZYRCameraControllerHost> host) { host_ = std::move(host); }
    ZYRCameraControllerHost* host() const;
    // The live video (the application's previewer unless set before the view loads).
    std::shared_ptr<VideoPreviewer> previewer() const;
    void setPreviewer(std::shared_ptr<VideoPreviewer> previewer) { previewer_ = std::move(previewer); }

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
    // The capture push: the shutter bounds and the remote controller's dial menu.
    void handleCapturePush(const CaptureParamInfo& capture);
    void handleRCChannelPush(const RcParamData& params);
    // An auto-refreshed camera parameter to the panels it reaches.
    void cameraParamChanged(const std::string& name, const std::shared_ptr<ZYRParamValue>& value, ParamState state);
    // Only captureState and isVideoRecording of the last status push.
    const ZYRCameraPushStatusInfoStruct& currentStatusInfo() const { return currentStatusInfo_; }

    // ---- Capture road
    // The shutter icon of a capture mode and count; pairs outside the table leave it.
    void setCameraControllPhotoBtnType(int captureMode, std::uint32_t count);
    void startTakePhotoAnimation(std::uint32_t type);
    void saveVideoClipAction();
    bool isVideoClipBusy() const { return videoClipTimer_ != nullptr; }

    // ---- Camera settings
    // The date goes out while the camera's clock is not set.
    void syncDateToCamera(const ZYRCameraPushStatusInfoStruct* status);
    // Sets the focus mode (command 36); the completion gets the reply (or null) and the packet state.
    void sendZYRCameraSetFocusModePackWithCompletion(ZYRPackCompletion completion, int mode);

    // ---- The bar
    void cameraControllViewButtonAction(ZYRCameraControllView& bar, ZYRCameraControllButtonType type) override;
    void cameraControlViewSwitchTo(ZYRCameraControllView& bar, std::int32_t mode) override;
    // ---- The capture-mode panel
    void didCaptureSettingViewSelectCaptureType(ZYRCameraCaptureSettingView& panel, ZYRCameraCaptureType type,
                                                std::uint32_t number, std::uint32_t interval) override;
    // ---- The dial
    void selectParam(const std::string& name, const fnd::Value& value) override;
    void selectTakePhotoType(int type, const fnd::Value& numberOfRepeat, const fnd::Value& timeInterval) override;
    void selectShutterSpeedMode(std::uint32_t mode, std::uint16_t integerPart, std::uint8_t decimalPart,
                                bool isBottom) override;
    void selectExposureMode(int exposureMode, int sceneMode) override;
    void setMenuHiddenInZYRCameraSettingView(ZYRCameraSettingView& view, bool menuHidden) override;
    // ---- The advanced panel
    void advancedViewSelectISO(ZYRCameraAdvancedView& view, std::uint8_t iso) override;
    void advancedViewSelectEV(ZYRCameraAdvancedView& view, std::uint8_t ev) override;
    void advancedViewSelectShutter(ZYRCameraAdvancedView& view, const CameraShutterSpeedSetting& shutter) override;
    void advancedViewSelectExposureMode(ZYRCameraAdvancedView& view, int mode) override;
    void advancedViewSelectParam(ZYRCameraAdvancedView& view, const std::string& name, const fnd::Value& number) override;
    void advancedViewSelectCustomWhiteBalance(ZYRCameraAdvancedView& view, const CameraWhiteBalance& wb) override;
    void advancedViewShowExtraMenuView(ZYRCameraAdvancedView& view, bool show) override;
    // ---- The FN panel
    void FNViewSelectParam(ZYRCameraFNView& view, const std::string& name, const fnd::Value& number) override;
    void FNViewSelectCustomWhiteBalance(ZYRCameraFNView& view, const CameraWhiteBalance& wb) override;
    // ---- The left bar's flight buttons: each asks in an alert, the alert's tag says what a
    // confirmation sends (1003 take off, 1009 land, 1010/1011 cancel them, 1004 go home or stop,
    // 1012/1013 home point at the aircraft or the remote controller, 2001 dynamic home point).
    static constexpr int kTakeoffAlertTag = 1003;
    static constexpr int kGohomeAlertTag = 1004;
    static constexpr int kLandingAlertTag = 1009;
    static constexpr int kCancelTakeoffAlertTag = 1010;
    static constexpr int kCancelLandingAlertTag = 1011;
    static constexpr int kHomePointAircraftAlertTag = 1012;
    static constexpr int kHomePointRCAlertTag = 1013;
    static constexpr int kDynamicHomePointAlertTag = 2001;
    void takeoffButtonAction(ui::Control& button);
    void gohomeButtonAction(ui::Control& button);
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) override;
    // From the display push: the take-off button's state by mode and motors, the go-home button's.
    void updateTakeoffControlStateWithFlying(bool flying, int mode);
    void updateGohomeStatues(bool goingHome);
    // The gimbal's reported work mode to the expander's highlight.
    void updateGimbalControlStatus(unsigned workType);
    void gimbalExpandedViewSelectWorkType(ZYRGimbalExpandedView& view, unsigned workType) override;
    void gimbalExpandedViewTriggerTurnMiddle(ZYRGimbalExpandedView& view) override;
    void homePointExpandedViewTriggerAction(ZYRHomePointExpandedView& view, unsigned action) override;
    void homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView& view, bool tracking) override;
    // The expanders belong to the flight screen's panels only on the product that has them.
    void updateProduct();
    // The remote controller's custom buttons.
    void resetGimbalNotificatiion();
    void switchGimbalModeNotification();
    // The alert last opened by a button (tests and the script driver read it).
    std::shared_ptr<ZYRAlertView> presentedAlert() const { return presentedAlert_.lock(); }

    // ---- The live video: event 0 (picture lost) disables the camera bar until the next status push.
    void previewDidReceiveEvent(unsigned event) override;

    // ---- Outlets
    std::shared_ptr<ZYRCameraSettingView> cameraSettingView() const { return cameraSettingView_.lock(); }
    std::shared_ptr<ZYRCameraControllView> cameraControllView() const { return cameraControllView_.lock(); }
    std::shared_ptr<ZYRCameraCaptureSettingView> captureSettingView() const { return captureSettingView_.lock(); }
    std::shared_ptr<ZYRCameraAdvancedView> advancedSettingView() const { return advancedSettingView_.lock(); }
    std::shared_ptr<ZYRCameraFNView> fnView() const { return fnView_.lock(); }
    std::shared_ptr<ZYRMutexButton> takeoffControl() const { return takeoffControl_.lock(); }
    std::shared_ptr<ZYRMutexButton> gohomeControl() const { return gohomeControl_.lock(); }
    std::shared_ptr<ZYRGimbalExpandedView> gimbalControl() const { return gimbalControl_.lock(); }
    std::shared_ptr<ZYRHomePointExpandedView> homeControl() const { return homeControl_.lock(); }
    std::shared_ptr<ZYRStretchTipsView> firstTipsViewForGimbal() const { return firstTipsViewForGimbal_.lock(); }
    std::shared_ptr<ZYRStretchTipsView> firstTipsViewForHomePoint() const { return firstTipsViewForHomePoint_.lock(); }
    std::shared_ptr<ZYRView> advancedViewHideIntroView() const { return advancedViewHideIntroView_.lock(); }
    std::shared_ptr<ZYRLabel> advancedViewHideIntroLabel() const { return advancedViewHideIntroLabel_.lock(); }
    std::shared_ptr<ZYRGroupView> leftBarView() const { return leftBarView_.lock(); }
    std::shared_ptr<ZYRGroupView> rightBarView() const { return rightBarView_.lock(); }

private:
    std::shared_ptr<ZYRCameraController> selfPtr();
    void wireDelegates();
    void layoutAdvancedHint();
    void placeDialHints();
    void initRightBarViews();
    void realTimeUpdateCameraMode();
    void realTimeUpdateCameraParam();
    void realTimeUpdateRCChannelParam();
    void refreshParam(const std::string& name);
    bool isMoreParam(const std::string& name) const;
    void moreParamChanged(const std::string& name, ZYRParamValue& value);
    void updateTimeLabel(const ZYRCameraPushStatusInfoStruct& status);
    void switchGridNotification(const fnd::Notification& note);
    void receiveVideoCacheEvent(const fnd::Notification& note);
    void receiveFPVMutexNotification();
    void setVideoClipButton(bool busy);
    // Writes
    void write(const std::string& name, const fnd::Value& number);
    void write(const std::string& name, const void* bytes, int length);
    void writeBehindAELock(const std::string& name, fnd::Data bytes);
    void writeMoreParam(const std::string& name, const fnd::Value& number);
    void exposureModeToggle();
    void aeLockToggle();

    // The left bar (ZYRCameraControllerFlightButtons.cpp): the icons by state and the
    // delegates, the gimbal push (from load), the product and the remote controller's
    // gimbal buttons (from the first appearance), the display push (while shown).
    void initLeftBarViews();
    void registerGimbalListener();
    void observeFlightNotifications();
    void registerDisplayListener();
    void showAlert(const std::shared_ptr<ZYRAlertView>& alert, int tag);
    void showFirstUseTip(const char* key, const char* tipKey);

    std::weak_ptr<ZYRCameraSettingView> cameraSettingView_;
    std::weak_ptr<ZYRCameraControllView> cameraControllView_;
    std::weak_ptr<ZYRCameraCaptureSettingView> captureSettingView_;
    std::weak_ptr<ZYRCameraAdvancedView> advancedSettingView_;
    std::weak_ptr<ZYRCameraFNView> fnView_;
    std::weak_ptr<ZYRMutexButton> takeoffControl_;
    std::weak_ptr<ZYRMutexButton> gohomeControl_;
    std::weak_ptr<ZYRGimbalExpandedView> gimbalControl_;
    std::weak_ptr<ZYRHomePointExpandedView> homeControl_;
    std::weak_ptr<ZYRStretchTipsView> firstTipsViewForGimbal_;
    std::weak_ptr<ZYRStretchTipsView> firstTipsViewForHomePoint_;
    std::weak_ptr<ZYRView> advancedViewHideIntroView_;
    std::weak_ptr<ZYRLabel> advancedViewHideIntroLabel_;
    std::weak_ptr<ZYRGroupView> leftBarView_;
    std::weak_ptr<ZYRGroupView> rightBarView_;
    std::weak_ptr<ZYRCameraControllerHost> host_;
    std::shared_ptr<VideoPreviewer> previewer_;

    ZYRCameraPushStatusInfoStruct currentStatusInfo_{};
    RcParamData rcChannelParams_{};
    bool controlsHidden_ = false;
    int showGrid_ = 0;
    std::shared_ptr<fnd::Timer> videoClipTimer_;
    std::weak_ptr<ZYRAlertView> presentedAlert_;
    // What the open go-home alert asks for: a confirmation sends that (the alert closes when
    // the button's state changes, so it is also what the button shows).
    bool gohomeAlertStops_ = false;
    ZYRFlightCommandAlerts::StateBoundAlert takeoffAlert_, gohomeAlert_;
    fnd::Observation gimbalListener_;
    // From the first appearance until the controller goes.
    std::vector<fnd::Observation> observers_;
    fnd::Observation mutexObserver_;
    // Only between did-appear and did-disappear.
    std::vector<fnd::Observation> listeners_;
};
