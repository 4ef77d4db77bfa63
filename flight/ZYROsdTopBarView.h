#pragma once
// The top status bar of the flight screen: flight mode, orientation lock,
// satellites, the link bars, the battery with its flight-time bar, the
// camera's photo count, video time, card state and exposure values with the
// one the remote controller's dial adjusts, the AE lock, and the warning line.
// It computes nothing from the aircraft: the display hub feeds it, the tips
// centre writes the warning line, and its buttons reach the hub through the
// delegate. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "aircraft/battery/ZYRSmartElectricityView.h"
#include "flight/ZYROsdTopBarButtons.h"
#include "flightkit/ZYRSignalView.h"
#include "flightkit/ZYRTopbarWarningState.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "ui/ImageView.h"
#include "ui/ScrollingLabel.h"
#include "ui/TextField.h"

class ZYROsdTopBarView;

class ZYROsdTopBarViewDelegate {
public:
    virtual ~ZYROsdTopBarViewDelegate();
    virtual void buttonActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) = 0;
    // A long press on a button (so far the test button only).
    virtual void longPressActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) {
        (void)view;
        (void)type;
    }
};

class ZYROsdTopBarView : public ZYRView, public ZYRTopbarWarningDisplay {
public:
    ZYROsdTopBarView();
    ~ZYROsdTopBarView() override;
    std::string className() const override { return "ZYROsdTopBarView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;
    void awakeFromNib() override;

    std::weak_ptr<ZYROsdTopBarViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ZYROsdTopBarViewDelegate> d) { delegate_ = std::move(d); }

    // ---- Fed by the display hub
    void updateDataWithZYROsdStructObject(const ZYROsdStruct& osd);
    // The same with the flight controller's version already known (the flight state's).
    void updateDataWithZYROsdStructObject(const ZYROsdStruct& osd, int hideVersion);
    void updateDataWithZYRCameraPushStatusInfoStructObject(const ZYRCameraPushStatusInfoStruct& status);
    void updateISO(const std::string& iso, const std::string& shutter, const std::string& ev);
    // 0 ISO, 1 shutter, 2 exposure compensation, any other none.
    void changeRemoteControlParam(unsigned param);
    void highlightCameraParam();
    bool isAELock() const { return isAELock_; }
    void setIsAELock(bool on);
    bool isShowAELock() const { return isShowAELock_; }
    void setIsShowAELock(bool show);
    int warningType() const { return warningType_; }
    void setWarningType(int bits);
    void enableWarningType(int bits) { setWarningType(warningType_ | bits); }
    void disableWarningType(int bits) { setWarningType(warningType_ & ~bits); }
    void updateIOCState(unsigned mode);
    void resetMCLabel();
    void resetCameraLabel();
    void resetRCLabel();
    // A battery that went away: its percentage and its warning go with it.
    void resetBatterLabel();
    void switchMasterSlaveState(int state);
    void switchRCType(int type);

    // ---- The warning line (the tips centre)
    using ZYRTopbarWarningDisplay::updateOsdWarningWithText;
    void updateOsdWarningWithText(const std::optional<std::string>& text, const std::optional<std::string>& secondText,
                                  uint32_t warningState, bool blink) override;

    // ---- Button actions: an analytics event, then the delegate
    void backButtonAction();
    void iocButtonAction();
    void mcButtonAction();
    void rcSignalButtonAction();
    void radioSignalButtonAction();
    void showBatteryInfoButton();
    void settingButtonAction();
    void testButtonAction();
    void showCheckListButtonAction();
    void aeLockAction();
    void backButtonDown();
    void backButtonUp();

    // ---- Notifications
    void selectViewChange();
    void showBatteryInfo();

    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    // The two values every bar shares: the orientation-lock flag of the
    // previous update and the blink toggle (tests reset them).
    static bool lastIOCShown();
    static int blinkToggle();
    static void resetSharedState();

    // The satellites' level (0..5) for a count, its validity and the flight controller's level.
    static unsigned gpsLevel(unsigned gpsNum, bool gpsValid, int hideVersion);

    // ---- Outlets
    std::shared_ptr<ZYRView> view() const { return view_; }
    std::shared_ptr<ZYRLabel> modeLabel() const { return modeLabel_.lock(); }
    std::shared_ptr<ZYRButton> iocButton() const { return iocButton_.lock(); }
    std::shared_ptr<ZYRLabel> gpsNumLabel() const { return gpsNumLabel_.lock(); }
    std::shared_ptr<ZYRImageView> gpsIcon() const { return gpsIcon_.lock(); }
    std::shared_ptr<ui::ImageView> gpsVisionIcon() const { return gpsVisionIcon_.lock(); }
    std::shared_ptr<ZYRSignalView> gpsSignalView() const { return gpsSignalView_.lock(); }
    std::shared_ptr<ZYRSignalView> rcSignalView() const { return rcSignalView_.lock(); }
    std::shared_ptr<ZYRSignalView> radioSignalView() const { return radioSignalView_.lock(); }
    std::shared_ptr<ZYRLabel> rcSignalLabel() const { return rcSignalLabel_.lock(); }
    std::shared_ptr<ZYRLabel> radioSignalLabel() const { return radioSignalLabel_.lock(); }
    std::shared_ptr<ZYRLabel> electricLabel() const { return electricLabel_.lock(); }
    std::shared_ptr<ZYRSmartElectricityView> electricityView() const { return electricityView_.lock(); }
    std::shared_ptr<ZYRButton> showBatteryInfoButtonView() const { return showBatteryInfoButton_.lock(); }
    std::shared_ptr<ZYRImageView> batteryWarningView() const { return batteryWarningView_.lock(); }
    std::shared_ptr<ZYRLabel> flyTimeLabel() const { return flyTimeLabel_.lock(); }
    std::shared_ptr<ui::View> photoNumSuperView() const { return photoNumSuperView_.lock(); }
    std::shared_ptr<ZYRView> photoNumView() const { return photoNumView_.lock(); }
    std::shared_ptr<ZYRLabel> photoNumLabel() const { return photoNumLabel_.lock(); }
    std::shared_ptr<ZYRLabel> videoTimeLabel() const { return videoTimeLabel_.lock(); }
    std::shared_ptr<ZYRView> sdcardErrorView() const { return sdcardErrorView_.lock(); }
    std::shared_ptr<ZYRImageView> sdcardErrorIcon() const { return sdcardErrorIcon_.lock(); }
    std::shared_ptr<ZYRLabel> sdcardErrorLabel() const { return sdcardErrorLabel_.lock(); }
    std::shared_ptr<ZYRLabel> captureFormatLabel() const { return captureFormatLabel_.lock(); }
    std::shared_ptr<ZYRLabel> videoFormatLabel() const { return videoFormatLabel_.lock(); }
    std::shared_ptr<ZYRLabel> colorLabel() const { return colorLabel_.lock(); }
    std::shared_ptr<ui::TextField> photoInfoTextField() const { return photoInfoTextField_.lock(); }
    std::shared_ptr<ui::View> photoInfoBgView() const { return photoInfoBgView_.lock(); }
    std::shared_ptr<ZYRLabel> isoNumLabel() const { return isoNumLabel_.lock(); }
    std::shared_ptr<ZYRLabel> shutterValueLabel() const { return shutterValueLabel_.lock(); }
    std::shared_ptr<ZYRLabel> evValueLabel() const { return evValueLabel_.lock(); }
    std::shared_ptr<ZYRLabel> currentRemoteControlParamLabel() const { return currentRemoteControlParamLabel_.lock(); }
    std::shared_ptr<ZYRButton> aeLockButton() const { return aeLockButton_.lock(); }
    std::shared_ptr<ZYRImageView> aeLockIcon() const { return aeLockIcon_.lock(); }
    std::shared_ptr<ZYRLabel> aeLockTitle() const { return aeLockTitle_.lock(); }
    std::shared_ptr<ZYRView> warningView() const { return warningView_.lock(); }
    std::shared_ptr<ui::ScrollingLabel> warningLabel() const { return warningLabel_.lock(); }
    std::shared_ptr<ZYRButton> backButton() const { return backButton_.lock(); }
    std::shared_ptr<ZYRButton> settingButton() const { return settingButton_.lock(); }
    // Shown with --debug-panels only: a tap reports type 7, a long press reports it as a long press.
    std::shared_ptr<ZYRButton> testButton() const { return testButton_.lock(); }
    std::shared_ptr<ZYRView> backSelectView() const { return backSelectView_.lock(); }
    std::shared_ptr<ZYRView> MCSelectView() const { return MCSelectView_.lock(); }
    std::shared_ptr<ZYRView> iocSelectView() const { return iocSelectView_.lock(); }
    std::shared_ptr<ZYRView> rcSignalSelectView() const { return rcSignalSelectView_.lock(); }
    std::shared_ptr<ZYRView> radioSignalSelectView() const { return radioSignalSelectView_.lock(); }
    std::shared_ptr<ZYRView> aircraftBatterySelectView() const { return aircraftBatterySelectView_.lock(); }
    std::shared_ptr<ZYRView> settingSelectView() const { return settingSelectView_.lock(); }

private:
    void setupCustomUI();
    void buttonAction(unsigned type, const char* event);
    void startBlink();

    std::weak_ptr<ZYROsdTopBarViewDelegate> delegate_;
    bool isAELock_ = false;
    bool isShowAELock_ = true;
    int warningType_ = 0;
    bool setUp_ = false;
    fnd::Observation mutexToken_, showBatteryToken_;

    std::shared_ptr<ZYRView> view_;
    std::weak_ptr<ZYRLabel> modeLabel_, gpsNumLabel_, rcSignalLabel_, radioSignalLabel_, electricLabel_, flyTimeLabel_,
        photoNumLabel_, videoTimeLabel_, sdcardErrorLabel_, captureFormatLabel_, videoFormatLabel_, colorLabel_,
        isoNumLabel_, shutterValueLabel_, evValueLabel_, currentRemoteControlParamLabel_, aeLockTitle_;
    std::weak_ptr<ZYRButton> iocButton_;
    std::weak_ptr<ZYRImageView> gpsIcon_, batteryWarningView_, sdcardErrorIcon_, aeLockIcon_;
    std::weak_ptr<ui::ImageView> gpsVisionIcon_;
    std::weak_ptr<ZYRSignalView> gpsSignalView_, rcSignalView_, radioSignalView_;
    std::weak_ptr<ZYRSmartElectricityView> electricityView_;
    std::weak_ptr<ZYRButton> showBatteryInfoButton_, aeLockButton_, backButton_, settingButton_, testButton_;
    std::weak_ptr<ui::View> photoNumSuperView_, photoInfoBgView_;
    std::weak_ptr<ZYRView> photoNumView_, sdcardErrorView_, warningView_, backSelectView_, MCSelectView_,
        iocSelectView_, rcSignalSelectView_, radioSignalSelectView_, aircraftBatterySelectView_, settingSelectView_;
    std::weak_ptr<ui::TextField> photoInfoTextField_;
    std::weak_ptr<ui::ScrollingLabel> warningLabel_;
};
