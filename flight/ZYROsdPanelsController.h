#pragma once
// The status bar's panels, each made on its button's first press and toggled
// by the next: orientation lock, flight controller, remote controller,
// image transmission, battery, general settings, and with --debug-panels the
// inner and log panels; the gimbal roll view the settings panel switches.
// It is their delegate (the battery panel's warning levels, the roll view's
// switch) and feeds the battery panel from the flight state model (the smart
// battery, the flight time) and its warning parameters, and the roll view
// from the gimbal. Each panel has its own layout; the hub places the roll view.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "aircraft/battery/ZYRAircraftBatteryNewView.h"
#include "aircraft/gimbal/ZYRGimbalRollAdjustView.h"
#include "flight/ZYRInnerSettingView.h"
#include "flight/ZYROsdTopBarSettingView.h"
#include "fnd/Observation.h"
#include "telemetry/ZYRFlightState.h"

// Posted to show or hide the gimbal roll view.
inline constexpr const char* kGimbalRollCalibrationNotification = "gimbal_roll_calibration_notification";

class ZYRIOCSettingView;
class ZYRLogSettingView;
class ZYRMCSettingView;
class ZYROsdHubPlace;
class ZYROsdParamSettingView;
class ZYRRadioSignalView;
class ZYRRCSignalView;

class ZYROsdPanelsController : public ZYRViewController,
                               public ZYROsdTopBarSettingViewDelegate,
                               public ZYRGimbalRollAdjustViewDelegate,
                               public ZYRAircraftBatteryViewDelegate {
public:
    static std::shared_ptr<ZYROsdPanelsController> create(std::shared_ptr<ZYROsdHubPlace> place);
    std::string className() const override { return "ZYROsdPanelsController"; }

    // The panel of a status-bar button: shown, or hidden when it shows.
    void togglePanel(unsigned type);
    void toggleLogPanel();
    // The inner panel's delegate, given to it when it is made.
    void setInnerPanelDelegate(std::weak_ptr<ZYRInnerSettingViewDelegate> delegate) {
        innerDelegate_ = std::move(delegate);
    }

    void didSettingViewSwitchGimbalRollAdjustOn(ZYROsdTopBarSettingView& view, bool on) override;
    void didGimbalRollAdjustViewClose() override;
    void didAircraftBatteryViewSetVoltageWarningValue(ZYRAircraftBatteryNewView& view, std::uint8_t percent) override;
    void didAircraftBatteryViewSetSeriouVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                             std::uint8_t percent) override;

    std::shared_ptr<ZYRGimbalRollAdjustView> gimbalRollAdjustView() const { return gimbalRollAdjustView_; }
    std::shared_ptr<ZYRIOCSettingView> iocSettingView() const { return iocSettingView_; }
    std::shared_ptr<ZYRMCSettingView> mcSettingView() const { return mcSettingView_; }
    std::shared_ptr<ZYRRCSignalView> rcSignalView() const { return rcSignalView_; }
    std::shared_ptr<ZYRRadioSignalView> radioSignalView() const { return radioSignalView_; }
    std::shared_ptr<ZYRAircraftBatteryNewView> aircraftBatteryNewView() const { return aircraftBatteryNewView_; }
    std::shared_ptr<ZYROsdTopBarSettingView> settingView() const { return settingView_; }
    std::shared_ptr<ZYRInnerSettingView> innerSettingView() const { return innerSettingView_; }
    std::shared_ptr<ZYRLogSettingView> testSettingView() const { return testSettingView_; }

private:
    void listen();
    void onFlightState(const ZYRFlightState& s, ZYRFlightFields changed);
    void switchGimbalRollAdjustViewVisible();
    // The panel of a status-bar button, made on first use.
    std::shared_ptr<ZYROsdParamSettingView> panelForType(unsigned type);
    std::shared_ptr<ZYRLogSettingView> logPanel();
    // Shows a panel that is not shown and hides one that is, in the container.
    void toggle(const std::shared_ptr<ZYROsdParamSettingView>& panel);

    std::shared_ptr<ZYROsdHubPlace> place_;
    std::weak_ptr<ZYRInnerSettingViewDelegate> innerDelegate_;
    std::shared_ptr<ZYRGimbalRollAdjustView> gimbalRollAdjustView_;
    std::shared_ptr<ZYRIOCSettingView> iocSettingView_;
    std::shared_ptr<ZYRMCSettingView> mcSettingView_;
    std::shared_ptr<ZYRRCSignalView> rcSignalView_;
    std::shared_ptr<ZYRRadioSignalView> radioSignalView_;
    std::shared_ptr<ZYRAircraftBatteryNewView> aircraftBatteryNewView_;
    std::shared_ptr<ZYROsdTopBarSettingView> settingView_;
    std::shared_ptr<ZYRInnerSettingView> innerSettingView_;
    std::shared_ptr<ZYRLogSettingView> testSettingView_;
    std::vector<fnd::Observation> tokens_;
};
