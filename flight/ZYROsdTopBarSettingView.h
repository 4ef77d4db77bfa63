#pragma once
// The flight screen's general settings panel (top-bar element 8): one
// grouped table of eighteen rows in five sections (units, camera, gimbal,
// map, other). A row keeps an app-wide preference in user defaults, writes a
// named camera parameter, sends a one-shot command, posts a notification for
// another screen, or opens the about page pushed inside the panel. Its rows
// are data for the settings-table base. Made once by the on-screen display
// hub with initWithDefaultNib, laid out by "ZYROsdTopBarSettingView". Main
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flight/ZYROsdTopBarSettingAboutView.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "map/groundstation/ZYRGSSettingKeys.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"

class ZYROsdTopBarSettingView;

class ZYROsdTopBarSettingViewDelegate {
public:
    virtual ~ZYROsdTopBarSettingViewDelegate() = default;
    virtual void didSettingViewSwitchGimbalRollAdjustOn(ZYROsdTopBarSettingView& view, bool on) = 0;
};

// User-defaults keys and notifications of the panel.
inline constexpr const char* kZYRGSControlsEnableOverExposedWarningKey = "ZYRGSControlsEnableOverExposedWarning";
inline constexpr const char* kZYRMapCoordinateAdjustKey = "map_coordinate_adjust";

// The alerts' tags.
enum ZYROsdTopBarSettingAlertTag : int {
    ZYRSettingAlertConfirmFormat = 101,
    ZYRSettingAlertConfirmResetCamera = 102,
    ZYRSettingAlertFormatSuccess = 103,
    ZYRSettingAlertFormatFailure = 104,
    ZYRSettingAlertConfirmClearAirLine = 107,
    ZYRSettingAlertGimbalCalibration = 108,
    ZYRSettingAlertVideoStandard = 109,
};

class ZYROsdTopBarSettingView : public ZYROsdParamSettingView, public ZYRSettingsTable, public ui::AlertViewDelegate {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYROsdTopBarSettingView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Logs the panel's event, sets up the table and follows the device's
    // video standard and anti-flicker.
    void viewDidInit() override;
    void setupCustomUI();

    // Shown from hidden: the video caption is read once.
    void setIsShow(bool show, bool animated) override;
    using ZYROsdParamSettingView::setIsShow;
    void backButtonAction();

    std::shared_ptr<ui::TableView> settingTableView() const { return settingTableView_.lock(); }
    std::shared_ptr<ZYROsdTopBarSettingAboutView> aboutView() const { return aboutView_.lock(); }
    std::shared_ptr<ZYROsdTopBarSettingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYROsdTopBarSettingViewDelegate> d) { delegate_ = std::move(d); }

    bool isGimbalRollAdjustViewVisible() const { return isGimbalRollAdjustViewVisible_; }
    void setIsGimbalRollAdjustViewVisible(bool visible) { isGimbalRollAdjustViewVisible_ = visible; }
    // 0 PAL, 1 NTSC; 2 and above are ignored.
    std::uint8_t NTSC_PAL_mode() const { return NTSC_PAL_mode_; }
    void setNTSC_PAL_mode(std::uint8_t mode);
    bool cameraVideoCaption() const { return cameraVideoCaption_; }
    void setCameraVideoCaption(bool on);
    // 0 auto, 1 60 Hz, 2 50 Hz.
    std::int32_t antiFlickerType() const { return antiFlickerType_; }
    void setAntiFlickerType(std::int32_t type);

    // ui::AlertViewDelegate
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    std::weak_ptr<ZYROsdTopBarSettingView> weakSelf();
    std::vector<ZYRSettingsSection> sections();
    ZYRSettingsSection cameraSection();
    ZYRSettingsSection mapSection();
    ZYRSettingsSection otherSection();
    void showAlert(int tag, const std::string& title, const std::string& message, const std::string& cancel,
                   const std::string& other);
    // The rows' actions.
    void switchOverExposedWarning(bool on);
    void switchVideoCaption(bool on);
    void chooseGrid(std::uint32_t index);
    void chooseAntiFlicker(std::uint32_t index);
    void chooseQuickReview(std::uint32_t index);
    void chooseVideoStandard(std::uint32_t index);
    void answerVideoStandard(bool ok);
    void formatSDCard();
    void resetCameraSettings();
    void calibrateGimbal();
    void adjustGimbalRoll();
    void openAbout();

    std::weak_ptr<ui::TableView> settingTableView_;
    std::weak_ptr<ZYROsdTopBarSettingAboutView> aboutView_;
    std::weak_ptr<ZYROsdTopBarSettingViewDelegate> delegate_;
    bool isGimbalRollAdjustViewVisible_ = false;
    std::uint8_t NTSC_PAL_mode_ = 0;
    bool cameraVideoCaption_ = false;
    std::int32_t antiFlickerType_ = 0;
    // The video standard's and anti-flicker's subscriptions, the caption's read.
    fnd::Observation videoStandardRefresh_, antiFlickerRefresh_, videoCaptionRead_;
};
