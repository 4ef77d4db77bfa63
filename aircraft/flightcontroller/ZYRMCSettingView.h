#pragma once
// The flight-controller settings panel (top-bar element 1): one table of
// four sections (flight limits; commands; flight modes; the advanced menu)
// over the flight controller's named parameters, and a view stack onto
// which the advanced menu's gain, failsafe and sensor pages are pushed.
// Keeps no settings of its own: every row mirrors a parameter the store
// reports; the rows are data for the settings-table base. Laid out by
// "ZYRMCSettingView". Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aircraft/flightcontroller/ZYRMCAdvanceSettingView.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"

namespace fnd {
struct Notification;
}
class ZYRTextField;

// The alerts' tags.
enum ZYRMCSettingAlertTag : int {
    ZYRMCSettingAlertPackMode = 3331,
    ZYRMCSettingAlertCompass = 3332,
    ZYRMCSettingAlertReset = 3333,
};

// The class names of the pages the advanced menu leads to.
inline constexpr const char* kZYRMCGainSettingViewClass = "ZYRMCGainSettingView";
inline constexpr const char* kZYRMCFailsafeSettingViewClass = "ZYRMCFailsafeSettingView";
inline constexpr const char* kZYRMCSensorSettingViewClass = "ZYRMCSensorSettingView";

// The reset of all settings: one send, 2 s.
inline constexpr double kZYRMCResetRetryInterval = 2.0;

class ZYRMCSettingView : public ZYROsdParamSettingView,
                         public ZYRSettingsTable,
                         public ui::AlertViewDelegate,
                         public ZYRAdvanceSettingViewDelegate {
public:
    // What a row is, whatever its place.
    enum class Row {
        MaximumHeight, DistanceSwitch, MaximumDistance, Beginner,
        Compass, Reset, UnlockMotor, EnterPackMode, ExitPackMode,
        MultipleModes, IOC, ResetCourseLock,
        Advanced, None,
    };

    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRMCSettingView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Event, element, rows, the pages, the subscriptions and the observers.
    void viewDidInit() override;
    // Shown: reads what is not known yet.
    void setIsShow(bool show, bool animated) override;
    using ZYROsdParamSettingView::setIsShow;
    void receiveDeviceConnection(const fnd::Notification& note);
    // The logic's values, then one batch of the listed names not yet valid.
    void fetchAllData();
    // The names fetchAllData asks for (eight from capability level 3).
    static std::vector<std::string> fetchedNames(int hideVersion);
    void refresh();

    // ZYRAdvanceSettingViewDelegate: 0 gain, 1 failsafe, 2 sensors.
    void advanceSettingViewDidSelectedIndex(ZYRMCAdvanceSettingView& view, unsigned index) override;

    // ---- outlets, pages and mirrors
    std::shared_ptr<ui::TableView> homeView() const { return homeView_.lock(); }
    std::shared_ptr<ZYRMCAdvanceSettingView> advanceView() const { return advanceView_.lock(); }
    // Null while their classes are not registered.
    const std::shared_ptr<ui::View>& gainView() const { return gainView_; }
    const std::shared_ptr<ui::View>& failsafeView() const { return failsafeView_; }
    const std::shared_ptr<ui::View>& sensorView() const { return sensorView_; }
    // The limit being typed, while it is.
    std::shared_ptr<ZYRTextField> activityTextField() const;

    bool isLimitMaximumHeightSwitchOn() const { return isLimitMaximumHeightSwitchOn_; }
    bool isLimitMinimumHeightSwitchOn() const { return isLimitMinimumHeightSwitchOn_; }
    bool isLimitDistanceSwitchOn() const { return isLimitDistanceSwitchOn_; }
    bool isBeginnerSwitchOn() const { return isBeginnerSwitchOn_; }
    bool isEnableMultipleMode() const { return isEnableMultipleMode_; }
    bool isIOCSwitchOn() const { return isIOCSwitchOn_; }
    float limitMaximumHeight() const { return limitMaximumHeight_; }
    float limitMinimumHeight() const { return limitMinimumHeight_; }
    float limitDistance() const { return limitDistance_; }
    // The six switch mirrors store and reload.
    void setIsLimitMaximumHeightSwitchOn(bool on);
    void setIsLimitMinimumHeightSwitchOn(bool on);
    void setIsLimitDistanceSwitchOn(bool on);
    void setIsBeginnerSwitchOn(bool on);
    void setIsEnableMultipleMode(bool on);
    void setIsIOCSwitchOn(bool on);
    // Store and put the value into the row's field when the row shows.
    void setLimitMaximumHeight(float metres);
    void setLimitDistance(float metres);
    void setLimitMinimumHeight(float metres) { limitMinimumHeight_ = metres; }

    // What the row at a place is, by the distance switch and the product.
    Row rowAt(int section, int row) const;

    // ---- row actions (the pilot's)
    void switchDistanceLimit(bool on);
    void switchBeginnerMode(bool on);
    void switchMultipleModes(bool on);
    void switchIOC(bool on);
    void enterMaximumHeight(const std::string& text);
    void enterMaximumDistance(const std::string& text);
    void unlockMotor();
    void exitPackMode();
    void resetCourseLock();

    // ui::AlertViewDelegate: only the second button acts.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    std::weak_ptr<ZYRMCSettingView> weakSelf();
    void bindData();
    void makePages();
    void observe();
    std::vector<ZYRSettingsSection> sections();
    ZYRSettingsSection limitsSection();
    ZYRSettingsSection commandsSection();
    // The maximum height's row (height) or the maximum distance's.
    ZYRSettingsRow limitRow(bool height);
    void openAdvancedMenu();
    // A switch or field write; any outcome but success redraws the aircraft's value.
    void writeSetting(const char* name, const fnd::Value& value);
    void reloadTable();
    void showAlert(int tag, const char* title, const char* message, const char* cancel, const char* other);
    void showResult(const char* title, const char* message);
    void calibrateCompass();
    void resetAllSettings();
    void enterPackMode();

    std::weak_ptr<ui::TableView> homeView_;
    std::weak_ptr<ZYRMCAdvanceSettingView> advanceView_;
    std::shared_ptr<ui::View> gainView_, failsafeView_, sensorView_;
    bool isLimitMaximumHeightSwitchOn_ = false, isLimitMinimumHeightSwitchOn_ = false;
    bool isLimitDistanceSwitchOn_ = false, isBeginnerSwitchOn_ = false;
    bool isEnableMultipleMode_ = false, isIOCSwitchOn_ = false;
    float limitMaximumHeight_ = 0, limitMinimumHeight_ = 0, limitDistance_ = 0;
    std::vector<fnd::Observation> observations_;
    // The mirrored parameters and the unit; their blocks use `this`.
    std::vector<fnd::Observation> subscriptions_;
    // The batch of fetchAllData (no completion: the subscriptions hear the values).
    fnd::Observation allRead_;
};
