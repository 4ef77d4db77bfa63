/*
 * Copies the flight state into the top bar and makes the bar the target of the tips centre's
 * warnings. create() builds the bar, then observe() subscribes and paints the current state at
 * once; later changes take the same path through showFlightState(), which clears what was lost and
 * then writes what is available. The remote controller's state comes by two separate callbacks.
 */
#include "flight/ZYROsdStatusBarController.h"

#include "flight/ZYROsdHubPlace.h"
#include "flightkit/ZYRSignalView.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Format.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "remote/ZYRRCLogic.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "telemetry/ZYRFlightStateRecords.h"

namespace osd_status_bar {


constexpr int kBatteryConnectWarning = 1;  // the bar's warning type of a battery link fault
constexpr float kPercent = 100.0f;

// A warning level of the parameter cache as an unsigned byte; 0 when not valid.
std::int32_t cachedWarningLevel(const char* name) {
    auto value = ZYRDataManager::paramValueByName(name);
    if (!value || !value->isInit()) return 0;
    // Keeps the low 8 bits only: 30 stays 30, while 300 would become 44.
    return static_cast<std::int32_t>(static_cast<std::uint8_t>(value->numberValue().toUInt(0)));
}

}  // namespace osd_status_bar

std::shared_ptr<ZYROsdStatusBarController> ZYROsdStatusBarController::create() {
    auto controller = std::make_shared<ZYROsdStatusBarController>();
    controller->osdTopBarView_ = osdLoadedView(ZYRView::create<ZYROsdTopBarView>(), "ZYROsdTopBarView");
    controller->observe();
    return controller;
}

void ZYROsdStatusBarController::observe() {
    auto model = ZYRFlightStateModel::sharedInstance();
    flightToken_ =
        model->observe([this](const ZYRFlightState& s, ZYRFlightFields changed) { showFlightState(s, changed); });
    // Paints what is already known, with the fields present passed as the changed set, so the bar
    // does not wait for the next push.
    showFlightState(model->state(), ZYRFlightStateRecords::present(model->state()));
    // The callbacks below have no token kept here, so they hold only the bar, weakly: once it is
    // gone they do nothing.
    std::weak_ptr<ZYROsdTopBarView> weakBar = osdTopBarView_;
    auto rc = ZYRRCLogic::sharedInstance();
    rc->syncTopBarIsSlaverFuncOpenBlock([weakBar](bool open) {
        if (auto bar = weakBar.lock()) bar->switchMasterSlaveState(open ? 1 : 0);
    });
    rc->syncTopBarRcType([weakBar](std::uint32_t type) {
        if (auto bar = weakBar.lock()) bar->switchRCType(static_cast<int>(type));
    });
}

void ZYROsdStatusBarController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    topbarHost_.owner = this;
    // Shares the controller's reference count while pointing at its member, so the member cannot
    // be destroyed while someone holds host.
    std::shared_ptr<ZYRTopbarWarningHost> host(self(), &topbarHost_);
    ZYRTipsManager::sharedInstance()->setOsdController(host);
    ZYRTipsManager::flashTopbarState();
}

std::shared_ptr<ZYRTopbarWarningDisplay> ZYROsdStatusBarController::TopbarHost::osdTopBarView() const {
    // Null until viewDidLoad() has set the owner.
    return owner ? owner->osdTopBarView_ : nullptr;
}

void ZYROsdStatusBarController::showFlightState(const ZYRFlightState& s, ZYRFlightFields changed) {
    auto bar = osdTopBarView_;
    if (!bar) return;
    const auto& records = s.records;
    // A module that went away: what it showed goes with it.
    if (changed.contains(ZYRFlightField::FlightControllerConnected) && !s.flightControllerConnected)
        bar->resetMCLabel();
    // A changed record that is now empty means a loss; the same field with a record is handled
    // further down.
    if (changed.contains(ZYRFlightField::SmartBatteryPush) && !records.smartBattery) bar->resetBatterLabel();
    if (changed.contains(ZYRFlightField::SignalPush) && !records.signal) bar->resetRCLabel();

    if (changed.contains(ZYRFlightField::OsdPush) && records.osd)
        bar->updateDataWithZYROsdStructObject(*records.osd, s.osdVersion);
    // known is tested as well as changed, so that a value which is not available is not written.
    if (changed.contains(ZYRFlightField::BatteryPercent) && s.known.contains(ZYRFlightField::BatteryPercent)) {
        if (auto label = bar->electricLabel()) label->setText(fnd::format("%d%%", s.batteryPercent));
    }
    // Needs the percentage as well as the energy record, and runs on an energy push only. The
    // charge goes in as a fraction, so 45 becomes 0.45, and both warning levels are read from the
    // cache each time.
    if (changed.contains(ZYRFlightField::EnergyPush) && records.energy &&
        s.known.contains(ZYRFlightField::BatteryPercent)) {
        if (auto electricity = bar->electricityView())
            electricity->updateElectricityWithTotalTime(
                s.energy.remainingFlightTime, s.energy.landLevel, s.energy.goHomeLevel,
                static_cast<float>(s.batteryPercent) / osd_status_bar::kPercent,
                osd_status_bar::cachedWarningLevel(kParam_MC_VoltageWarning),
                osd_status_bar::cachedWarningLevel(kParam_MC_SeriousVoltageWarning));
    }
    if (auto signal = bar->rcSignalView();
        signal && changed.contains(ZYRFlightField::RCSignal) && s.known.contains(ZYRFlightField::RCSignal))
        signal->setSignalPercent(static_cast<unsigned>(s.rcSignalPercent));
    if (auto signal = bar->radioSignalView();
        signal && changed.contains(ZYRFlightField::RadioSignal) && s.known.contains(ZYRFlightField::RadioSignal))
        signal->setSignalPercent(static_cast<unsigned>(s.radioSignalPercent));
    if (changed.contains(ZYRFlightField::SmartBatteryPush) && records.smartBattery) {
        // A battery record settles the warning either way, so it goes out as soon as connectState
        // is 0 again.
        if (records.smartBattery->connectState != 0) bar->enableWarningType(osd_status_bar::kBatteryConnectWarning);
        else bar->disableWarningType(osd_status_bar::kBatteryConnectWarning);
    }
}
