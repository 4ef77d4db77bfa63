#pragma once
// The flight screen's telemetry hub: from creation it listens to the
// aircraft's pushes and to named device parameters, keeps a copy of the last
// record of each push, and feeds the views it owns (top bar, attitude and
// radar, flight tips, fly-limit bar, gimbal roll view, the status bar's
// panels). The warning rules live in four files of their own, one section of
// this class each. One instance per flight screen, main thread only.
//
// Made with ZYROsdController::create() (a shared_ptr: the views, the pack
// manager and the parameter store hold it weakly). The record copies are
// std::optional: empty until the first push of their kind after creation or
// after their module's disconnection; a rule reads the previous push until
// its handler assigns the new one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "aircraft/battery/ZYRAircraftBatteryNewView.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "aircraft/gimbal/ZYRGimbalRollAdjustView.h"
#include "app/upgrade/ZYRUpgradeManager.h"
#include "flight/ZYRAttitudeView.h"
#include "flight/ZYRInnerSettingView.h"
#include "flight/ZYROsdTopBarSettingView.h"
#include "flight/ZYROsdTopBarView.h"
#include "flightkit/ZYRFlightTipsView.h"
#include "flightkit/ZYRTopbarWarningState.h"
#include "map/ZYRGSController.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMRecords.h"

namespace fnd {
class Timer;
struct Notification;
}  // namespace fnd
namespace geo {
class LocationManager;
}  // namespace geo

class ZYRCameraSettingObject;
class ZYRCompassAdjustAlertView;
class ZYRFlyLimitStateView;
class ZYRIOCSettingView;
class ZYRImageAlertView;
class ZYRImageView;
class ZYRInfoAlertView;
class ZYRLogSettingView;
class ZYRMCSettingView;
class ZYRNewbieAlertView;
class ZYRParamValue;
class ZYROsdController;
class ZYROsdParamSettingView;
class ZYRRadioSignalView;
class ZYRRCSignalView;
class ZYRSNRView;
class ZYRStretchIntroView;

class ZYROsdControllerDelegate {
public:
    virtual ~ZYROsdControllerDelegate() = default;
    virtual void backButtonActionFromOsdController(ZYROsdController& controller) = 0;
};

class ZYROsdController : public ZYRViewController,
                         public ZYROsdTopBarViewDelegate,
                         public ZYROsdTopBarSettingViewDelegate,
                         public ZYRGimbalRollAdjustViewDelegate,
                         public ZYRCheckListViewDelegate,
                         public ZYRAlertViewDelegate,
                         public ZYRAttitudeViewDelegate,
                         public ZYRGSOsdControllerInterface,
                         public ZYRAircraftBatteryViewDelegate,
                         public ZYRFlightTipsViewDelegate,
                         public ZYRUpgradeManagerDelegate,
                         public ZYRInnerSettingViewDelegate {
public:
    // initObject, initView, then the listeners (initRefresh).
    static std::shared_ptr<ZYROsdController> create();
    ZYROsdController();
    ~ZYROsdController() override;
    std::string className() const override { return "ZYROsdController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // ---- Used by the flight screen's container and the live view
    void setDelegate(std::weak_ptr<ZYROsdControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZYROsdControllerDelegate> delegate() const { return delegate_.lock(); }
    // Moves the hub's view and itself into `parent` and lays the views in its view.
    void layoutInController(ui::ViewController& parent);
    void layoutIn(ui::View& container);
    // 0 the live view, any other value the ground-station map.
    void setBgType(unsigned type);
    unsigned bgType() const { return bgType_; }
    // 2 playback, 6 download (the camera's "Camera_Mode").
    void setCameraWorkMode(int mode);
    int cameraWorkMode() const { return cameraWorkMode_; }
    void setControlsHidden(bool hidden);
    bool controlsHidden() const { return controlsHidden_; }
    void updateControllerViewStatus();

    std::shared_ptr<ZYROsdTopBarView> osdTopBarView() const { return osdTopBarView_; }
    std::shared_ptr<ZYRAttitudeView> attitudeView() const { return attitudeView_; }
    // The ground station's waypoint bar takes the attitude view's place while it shows.
    void setAttitudeViewHiddenByGroundStation(bool hidden, bool animated) override;
    std::shared_ptr<ZYRFlightTipsView> flightTipsView() const { return flightTipsView_; }
    std::shared_ptr<ZYRFlyLimitStateView> flyLimitStateView() const { return flyLimitStateView_; }
    std::shared_ptr<ZYRGimbalRollAdjustView> gimbalRollAdjustView() const { return gimbalRollAdjustView_; }
    std::shared_ptr<ui::ImageView> warningBgImageView() const { return warningBgImageView_; }
    std::shared_ptr<ZYRStretchIntroView> cameraIntroLabelView() const { return cameraIntroLabelView_; }
    std::shared_ptr<ZYRImageView> gimbalLeftLimitWarningView() const { return gimbalLeftLimitWarningView_; }
    std::shared_ptr<ZYRImageView> gimbalRightLimitWarningView() const { return gimbalRightLimitWarningView_; }
    std::shared_ptr<ZYRImageAlertView> countGohomeAlertView() const { return countGohomeAlertView_; }
    std::shared_ptr<ZYRImageAlertView> disconnectGohomeAlertView() const { return disconnectGohomeAlertView_; }
    std::shared_ptr<ZYRIOCSettingView> iocSettingView() const { return iocSettingView_; }
    std::shared_ptr<ZYRMCSettingView> mcSettingView() const { return mcSettingView_; }
    std::shared_ptr<ZYRRCSignalView> rcSignalView() const { return rcSignalView_; }
    std::shared_ptr<ZYRRadioSignalView> radioSignalView() const { return radioSignalView_; }
    std::shared_ptr<ZYRAircraftBatteryNewView> aircraftBatteryNewView() const { return aircraftBatteryNewView_; }
    std::shared_ptr<ZYROsdTopBarSettingView> settingView() const { return settingView_; }
    std::shared_ptr<ZYRCheckListView> checkListView() const { return checkListView_; }
    std::shared_ptr<ZYRCameraSettingObject> colorSettingObject() const { return colorSettingObject_; }
    // The debug panels (made on first use, with --debug-panels only).
    std::shared_ptr<ZYRInnerSettingView> innerSettingView() const { return innerSettingView_; }
    std::shared_ptr<ZYRLogSettingView> testSettingView() const { return testSettingView_; }
    const FlightLimitState& flightLimitState() const { return flightLimitState_; }
    bool needShowCameraAdvancedSwitchTips() const { return needShowCameraAdvancedSwitchTips_; }
    bool isAdvancedMode() const { return isAdvancedMode_; }
    bool alreadyShowNoviceTips() const { return alreadyShowNoviceTips_; }

    // The record copies (read access for the screen's other parts and tests).
    const std::optional<ZYROsdStruct>& lastOsdInfo() const { return lastOsdInfo_; }
    const std::optional<OsdHomeData>& lastLowFreqOsdInfo() const { return lastLowFreqOsdInfo_; }
    const std::optional<TripodStateData>& lastTripod() const { return lastTripod_; }
    const std::optional<GimbalData>& lastGimbalData() const { return lastGimbalData_; }
    const std::optional<ZYRCenterPushBatteryCommonInfoStruct>& lastBatteryCommonInfo() const {
        return lastBatteryCommonInfo_;
    }
    const std::optional<PushedBatteryData>& lastSmartElectricityData() const { return lastSmartElectricityData_; }
    const std::optional<ZYRCameraPushStatusInfoStruct>& lastCameraStatusInfo() const { return lastCameraStatusInfo_; }

    // ---- Delegates
    void buttonActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) override;
    void longPressActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) override;
    void attitudeViewDidUpdateDistance(ZYRAttitudeView& view, float distance) override;
    void didFlightTipsViewCancelAction(ZYRFlightTipsView& view, int type) override;
    void didGimbalRollAdjustViewClose() override;
    void didAircraftBatteryViewSetVoltageWarningValue(ZYRAircraftBatteryNewView& view, std::uint8_t percent) override;
    void didAircraftBatteryViewSetSeriouVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                             std::uint8_t percent) override;
    void checkListViewHide(ZYRCheckListView& view) override;
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned index) override;
    bool ZYR_alertViewNeedCloseWhenClickButtonAtIndex(ZYRAlertView& alertView, unsigned index) override;
    void didSettingViewSwitchGimbalRollAdjustOn(ZYROsdTopBarSettingView& view, bool on) override;
    void didInnerSettingViewShowGPSSnr(ZYRInnerSettingView& view, bool show) override;
    void didInnerSettingViewShowRCSnr(ZYRInnerSettingView& view, bool show) override;

    // ---- Phone location and heading
    void startMotionManager();
    void stopMotionManager();
    void didUpdateLocations(const std::vector<geo::Location>& locations);
    void didUpdateHeading(const geo::Heading& heading);
    bool shouldDisplayHeadingCalibration() const { return false; }

    // ---- Actions and displays
    void aelockAction();
    void updateOsdParamSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel);
    void showCameraIntroLabelTips(const std::string& text);
    void receiveDeviceNotification(const fnd::Notification& note);

    // The two flags of the automatic check-list opening, shared by every hub
    // for the life of the application (the disconnection rule sets the warm-up one).
    static bool sCheckListWarmUp;
    static bool sCheckListFirstLook;

    // ---- flight status rules (ZYROsdFlightStatusRules.cpp) ----
    void onOsdPush(const ZYROsdStruct& r);
    void onLowFreqOsdPush(const OsdHomeData& h);
    void onTripodState(const TripodStateData& t);
    void onCommonPushStatus(uint32_t word, uint8_t senderType);
    void updateFlightLimitState();
    // The flight controller's `hideVersion` (-1 until known).
    int osdVersion() const;
    // Sets the bits of `set` one call each (the tips centre speaks a battery
    // prompt only for a single new bit), clears those of `clear`.
    static void applyTopbarBits(std::uint32_t set, std::uint32_t clear);
    // The tip of a take-off refusal and its alerts (upgrade, beginner without GPS, simulator).
    void showTakeoffRefusal(int reason);

    // ---- battery, link, card and gimbal rules (ZYROsdBatteryLinkRules.cpp) ----
    void onBatteryCommonInfo(const ZYRCenterPushBatteryCommonInfoStruct& r);
    // The top bar's battery fault, the battery and check-list panels, the battery's warning bits.
    void updateBatteryInfoDataInOsdTopBarView(const ZYRCenterPushBatteryCommonInfoStruct& info);
    void onCameraStatusInfo(const ZYRCameraPushStatusInfoStruct& r);
    // The tree's record of the radio signal push is RadioSignalByte.
    void onRadioSignal(const RadioSignalByte& r);
    void onGimbalAtti(const GimbalData& r);
    void onSmartElectricity(const PushedBatteryData& r);
    void onRCBattery(uint8_t percent);
    void startWarningBg();
    void stopWarningBg();
    void gimbalLeftLimitWarning();
    void gimbalRightLimitWarning();
    void stopGimbalLeftLimitWarning();
    void stopGimbalRightLimitWarning();

    // ---- go-home prompts (ZYROsdGoHomePrompts.cpp) ----
    void receiveImageBreakNotification(const fnd::Notification& note);
    void startCountToGohome();
    void stopCountToGohome();
    void countToGoHome();
    void checkIsNeedCountGohome();
    void goHomeAlertClicked(ZYRAlertView& alert, unsigned index);
    bool goHomeAlertNeedsClose(ZYRAlertView& alert, unsigned index);
    // The video-lost countdown's length and the count at which its alert shows.
    static constexpr unsigned kGohomeCountdownSeconds = 10;
    static constexpr unsigned kGohomeAlertSeconds = 5;

    // ---- signal-to-noise charts (ZYROsdSnrDisplays.cpp) ----
    // The satellite pushes: the enable packet, then a push listener (target the hub).
    void startUpdateGPSSnr();
    void stopUpdateGPSSnr();
    // The remote controller's poll, every 0.3 s while the chart is on.
    void startRCSnrRequest();
    void stopRCSnrRequest();
    void requestRCSnr();
    std::shared_ptr<ZYRSNRView> gpsSnrView() const { return gpsSnrView_; }
    std::shared_ptr<ZYRSNRView> glonassSnrView() const { return glonassSnrView_; }
    std::shared_ptr<ZYRSNRView> rcSnrView() const { return rcSnrView_; }
    std::shared_ptr<fnd::Timer> rcSnrTimer() const { return rcSnrTimer_; }
    static constexpr double kSnrEnableRetryInterval = 0.5;
    static constexpr unsigned kSnrEnableRetries = 3;
    static constexpr double kRCSnrPollInterval = 0.3;

    // ---- pre-flight prompts (ZYROsdPreflightPrompts.cpp) ----
    void runCheckListRules(const ZYROsdStruct& r);
    void runLowFreqPromptRules(const OsdHomeData& h);
    void showCheckListView();
    void hideCheckListView();
    void compassAlertClicked(ZYRAlertView& alert, unsigned index);

protected:
    // Weak reference to this hub for blocks, views and timers.
    std::weak_ptr<ZYROsdController> weakSelf() {
        return std::static_pointer_cast<ZYROsdController>(shared_from_this());
    }

    // The display the tips centre writes the warning line into: an aliasing
    // member that expires with the hub.
    struct TopbarHost : ZYRTopbarWarningHost {
        ZYROsdController* owner = nullptr;
        std::shared_ptr<ZYRTopbarWarningDisplay> osdTopBarView() const override;
    };

    void initObject();
    void initView();
    void initRefresh();
    void registerObservers();
    // Registration groups, in the order of the listener table.
    void getZYRCenterPushBatteryInfo();
    void getZYRCameraPushStatusInfo();
    void getOFDMPushOsdData();
    void getZYROFDMPushHomePointInfo();
    void getZYRRadioSignal();
    void getGimbalPushAtti();
    void getRemoteControlGps();
    void getPushSmartElectricityData();
    void getRCInfo();
    void getCaptureFormatInfo();
    void getBatteryWarningValue();
    void getRCChannels();
    void getCameraRealOsd();
    void getCameraWorkMode();
    void getPushStates();
    void onCameraRealOsd(ZYRParamValue& value);
    void onCameraMode(ZYRParamValue& value);
    void onExposureMode(ZYRParamValue& value);
    void onDigitalFilter(ZYRParamValue& value);
    void switchGimbalRollAdjustViewVisible();
    void updateProductType();
    // The panel of a status-bar button, made on first use.
    std::shared_ptr<ZYROsdParamSettingView> panelForType(unsigned type);
    // Places a panel made now and adds it to the container's view.
    void addNewPanel(ui::View& panel);
    std::shared_ptr<ZYRLogSettingView> logPanel();
    // A chart made when missing (frame, bar width 12, a 5-row grid of 32 columns).
    static void makeSnrView(std::shared_ptr<ZYRSNRView>& slot, const ui::Rect& frame);
    // Into the container's view below the inner panel; false when it was there already.
    bool insertSnrView(const std::shared_ptr<ZYRSNRView>& chart);
    void placePanel(ui::View& panel);

    std::weak_ptr<ZYROsdControllerDelegate> delegate_;
    unsigned bgType_ = 0;
    int cameraWorkMode_ = 0;
    bool controlsHidden_ = false;

    std::shared_ptr<ZYROsdTopBarView> osdTopBarView_;
    std::shared_ptr<ZYRAttitudeView> attitudeView_;
    std::shared_ptr<ZYRFlightTipsView> flightTipsView_;
    std::shared_ptr<ui::ImageView> warningBgImageView_;
    std::shared_ptr<ZYRGimbalRollAdjustView> gimbalRollAdjustView_;
    std::shared_ptr<ZYRFlyLimitStateView> flyLimitStateView_;
    std::shared_ptr<ZYRStretchIntroView> cameraIntroLabelView_;
    std::shared_ptr<ZYRImageView> gimbalLeftLimitWarningView_, gimbalRightLimitWarningView_;
    std::shared_ptr<ZYRImageAlertView> countGohomeAlertView_, disconnectGohomeAlertView_;
    std::shared_ptr<ZYRNewbieAlertView> noviceGPSAlertView_, noviceNoGPSAlertView_;
    std::shared_ptr<ZYRInfoAlertView> needUpgradeAlertView_;
    std::shared_ptr<ZYRCompassAdjustAlertView> compassAdjustAlertView_;
    std::shared_ptr<ZYRCheckListView> checkListView_;
    std::shared_ptr<ZYRIOCSettingView> iocSettingView_;
    std::shared_ptr<ZYRMCSettingView> mcSettingView_;
    std::shared_ptr<ZYRRCSignalView> rcSignalView_;
    std::shared_ptr<ZYRRadioSignalView> radioSignalView_;
    std::shared_ptr<ZYRAircraftBatteryNewView> aircraftBatteryNewView_;
    std::shared_ptr<ZYROsdTopBarSettingView> settingView_;
    std::shared_ptr<ZYRInnerSettingView> innerSettingView_;
    std::shared_ptr<ZYRLogSettingView> testSettingView_;
    std::shared_ptr<ZYRSNRView> gpsSnrView_, glonassSnrView_, rcSnrView_;
    std::shared_ptr<fnd::Timer> rcSnrTimer_;
    std::shared_ptr<fnd::Timer> gohomeTimer_;
    unsigned disconnectGohomeCount_ = 0;
    std::shared_ptr<ZYRCameraSettingObject> colorSettingObject_;
    bool alreadyShowNoviceTips_ = false;
    bool needShowCameraAdvancedSwitchTips_ = false;
    bool isAdvancedMode_ = false;
    bool hasShowFirstBatteryNotFullAlert_ = false;
    FlightLimitState flightLimitState_{};

    std::optional<ZYROsdStruct> lastOsdInfo_;
    std::optional<TripodStateData> lastTripod_;
    std::optional<GimbalData> lastGimbalData_;
    std::optional<ZYRCenterPushBatteryCommonInfoStruct> lastBatteryCommonInfo_;
    std::optional<PushedBatteryData> lastSmartElectricityData_;
    std::optional<ZYRCameraPushStatusInfoStruct> lastCameraStatusInfo_;
    std::optional<OsdHomeData> lastLowFreqOsdInfo_;

    std::unique_ptr<geo::LocationManager> locationManager_;
    TopbarHost topbarHost_;
    // Push listeners and parameter subscriptions: they end with the hub.
    std::vector<fnd::Observation> refreshTokens_;
    std::vector<fnd::Observation> observers_;
    bool balloonRunning_ = false;
};
