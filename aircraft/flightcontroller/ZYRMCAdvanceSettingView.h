#pragma once
// The advanced menu of the flight-controller settings panel: three entries
// (gain, failsafe, sensors) the panel turns into page pushes and, above
// capability level 3, the switch of the flight controller into its SD
// (read data) mode. The switch counts as done when the flight controller
// then leaves the link while the aircraft's battery stays. Held in the
// panel's layout. Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableView.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/LayoutResource.h"

namespace fnd {
class Timer;
struct Notification;
}  // namespace fnd

class ZYRMCAdvanceSettingView;

class ZYRAdvanceSettingViewDelegate {
public:
    virtual ~ZYRAdvanceSettingViewDelegate() = default;
    // 0 gain, 1 failsafe, 2 sensors.
    virtual void advanceSettingViewDidSelectedIndex(ZYRMCAdvanceSettingView& view, unsigned index) = 0;
};

// The flight controller's capability level (hideVersion; 0 without the device).
int ZYRMCHideVersion();

// The one check after a switch without an answer, seconds.
inline constexpr double kMCSDModeCheckSeconds = 10.0;

class ZYRMCAdvanceSettingView : public ZYRTableView,
                                public ui::LayoutConfigurable,
                                public ZYRSettingsTable,
                                public ui::AlertViewDelegate {
public:
    using ZYRTableView::ZYRTableView;
    ~ZYRMCAdvanceSettingView() override;
    std::string className() const override { return "ZYRMCAdvanceSettingView"; }

    // initWithCoder: built from a layout it sets itself up.
    void didDecodeFromLayout() override { setDefaults(); }
    // Own data source and delegate, its two row kinds, the flight controller's connection.
    void setDefaults();

    std::shared_ptr<ZYRAdvanceSettingViewDelegate> advanceDelegate() const { return advanceDelegate_.lock(); }
    void setAdvanceDelegate(std::weak_ptr<ZYRAdvanceSettingViewDelegate> d) { advanceDelegate_ = std::move(d); }
    bool isSwitchingSDMode() const { return isSwitchingSDMode_; }
    // Does not redraw: row 3 shows it at the next reload.
    void setIsSwitchingSDMode(bool on) { isSwitchingSDMode_ = on; }
    const std::shared_ptr<fnd::Timer>& checkOSDTimer() const { return checkOSDTimer_; }

    // The switch: sends MC 57 once and judges the outcome.
    void confirmSwitchSDMode();
    // Ten seconds after a switch without a judgement.
    void checkOSD();
    // Any connection change of the flight controller.
    void deviceDisConnected(const fnd::Notification& note);
    void showInfoSwitchSuccess();
    void showInfoSwitchError();
    void showInfoSwitchErrorWithMotorUp();

    // ui::AlertViewDelegate
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    std::weak_ptr<ZYRMCAdvanceSettingView> weakSelf();
    std::vector<ZYRSettingsSection> sections();
    void askSwitchSDMode();
    void startCheck();
    void cancelCheck();
    void showResult(const char* titleKey);

    std::weak_ptr<ZYRAdvanceSettingViewDelegate> advanceDelegate_;
    bool isSwitchingSDMode_ = false;
    std::shared_ptr<fnd::Timer> checkOSDTimer_;
    fnd::Observation connectionObservation_;
};
