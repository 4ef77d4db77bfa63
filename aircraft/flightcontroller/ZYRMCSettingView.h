#pragma once
// The flight-controller settings panel (top-bar element 1): one table of
// four sections (flight limits; commands; flight modes; the advanced menu)
// over the flight controller's named parameters, and a view stack onto
// which the advanced menu's gain, failsafe and sensor pages are pushed.
// Keeps no settings of its own: every row mirrors a parameter the store
// reports. Laid out by "ZYRMCSettingView". Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aircraft/flightcontroller/ZYRMCAdvanceSettingView.h"
#include "flightkit/ZYROsdParamSettingView.h"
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

// Keyboard avoidance: the room kept above the keyboard, and the scroll's delay.
inline constexpr double kZYRMCKeyboardMargin = 45;
inline constexpr double kZYRMCKeyboardScrollDelay = 0.1;
// The reset of all settings: one send, 2 s.
inline constexpr double kZYRMCResetRetryInterval = 2.0;

class ZYRMCSettingView : public ZYROsdParamSettingView,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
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
    ~ZYRMCSettingView() override;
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
    std::shared_ptr<ZYRTextField> activityTextField() const { return activityTextField_.lock(); }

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

    void keyboardWillShow(const fnd::Notification& note);
    void keyboardWillHide(const fnd::Notification& note);

    // ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    // ui::TableViewDelegate
    double tableViewHeightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    double tableViewHeightForHeaderInSection(ui::TableView& table, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& table, int section) override;
    void tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    // ui::AlertViewDelegate: only the second button acts.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    std::weak_ptr<ZYRMCSettingView> weakSelf();
    void bindData();
    void makePages();
    // The section's footer text key, or null.
    const char* footerKey(int section) const;
    // A switch or field write; any outcome but success redraws the aircraft's value.
    void writeSetting(const char* name, const fnd::Value& value);
    void reloadTable();
    void showAlert(int tag, const char* title, const char* message, const char* cancel, const char* other);
    void showResult(const char* title, const char* message);
    void calibrateCompass();
    void resetAllSettings();
    void enterPackMode();
    // The maximum height's row (height) or the maximum distance's.
    std::shared_ptr<ui::TableViewCell> inputCell(ui::TableView& table, bool height);

    std::weak_ptr<ui::TableView> homeView_;
    std::weak_ptr<ZYRMCAdvanceSettingView> advanceView_;
    std::shared_ptr<ui::View> gainView_, failsafeView_, sensorView_;
    std::weak_ptr<ZYRTextField> activityTextField_;
    bool isLimitMaximumHeightSwitchOn_ = false, isLimitMinimumHeightSwitchOn_ = false;
    bool isLimitDistanceSwitchOn_ = false, isBeginnerSwitchOn_ = false;
    bool isEnableMultipleMode_ = false, isIOCSwitchOn_ = false;
    float limitMaximumHeight_ = 0, limitMinimumHeight_ = 0, limitDistance_ = 0;
    std::vector<fnd::Observation> observations_;
    std::shared_ptr<fnd::Timer> scrollTimer_;
};
