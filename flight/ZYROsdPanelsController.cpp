/*
 * Makes panels on demand, keeps them in member slots and shows or hides them in the container that
 * the shared place object finds. A press goes through panelForType(), which fills the slot and
 * sets a delegate where one is needed, and then through toggle(), which attaches the panel if
 * necessary and flips its shown state. Meanwhile the subscriptions made in listen() feed the
 * battery panel and the roll view, skipping whichever does not exist. Choices made in the panels
 * come back through the delegate methods, as parameter writes or as a change of the roll view.
 */
#include "flight/ZYROsdPanelsController.h"

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRIOCSettingView.h"
#include "aircraft/flightcontroller/ZYRMCSettingView.h"
#include "analytics/Analytics.h"
#include "flight/ZYRLogSettingView.h"
#include "flight/ZYROsdHubPlace.h"
#include "flight/ZYROsdTopBarButtons.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "remotepanels/ZYRRCSignalView.h"
#include "remotepanels/ZYRRadioSignalView.h"
#include "telemetry/ZYRFlightStateModel.h"

namespace osd_panels {

constexpr int kRollTransition = 3;

// A parameter subscription that hears only valid values, as a byte.
fnd::Observation listenByte(const char* name, std::function<void(std::uint8_t)> handler) {
    return ZYRDataManager::autoRefreshByName(
        name, [handler = std::move(handler)](const std::shared_ptr<ZYRParamValue>& value, ParamState) {
            // A value without the init flag is dropped, so the handler is not given a level that
            // has not been initialised.
            if (!value || (value->flag() & ZYRParamFlagIsInit) == 0) return;
            std::uint8_t b = 0;
            value->readBytesValue(&b, 1);
            handler(b);
        });
}

}  // namespace osd_panels

std::shared_ptr<ZYROsdPanelsController> ZYROsdPanelsController::create(std::shared_ptr<ZYROsdHubPlace> place) {
    auto controller = std::make_shared<ZYROsdPanelsController>();
    controller->place_ = std::move(place);
    controller->gimbalRollAdjustView_ =
        osdLoadedView(ZYRView::create<ZYRGimbalRollAdjustView>(), "ZYRGimbalRollAdjustView");
    if (auto& roll = controller->gimbalRollAdjustView_) {
        roll->setDelegate(std::weak_ptr<ZYRGimbalRollAdjustViewDelegate>(controller));
        // The roll view starts hidden; the settings switch or the notification brings it up.
        roll->setHidden(true);
    }
    controller->listen();
    return controller;
}

void ZYROsdPanelsController::listen() {
    // The subscriptions are kept in tokens_, so they share the controller's lifetime.
    tokens_.push_back(ZYRFlightStateModel::sharedInstance()->observe(
        [this](const ZYRFlightState& s, ZYRFlightFields changed) { onFlightState(s, changed); }));
    // The panel is tested when the value arrives, not when subscribing, because it is made only on
    // its button's first press.
    tokens_.push_back(osd_panels::listenByte(kParam_MC_SeriousVoltageWarning, [this](std::uint8_t level) {
        if (aircraftBatteryNewView_) aircraftBatteryNewView_->updateSeriousVoltageWarningValue(level);
    }));
    tokens_.push_back(osd_panels::listenByte(kParam_MC_VoltageWarning, [this](std::uint8_t level) {
        if (aircraftBatteryNewView_) aircraftBatteryNewView_->updateVoltageWarningValue(level);
    }));
    auto& centre = fnd::NotificationCenter::defaultCenter();
    // An alert about to show closes the bar's panel.
    tokens_.push_back(centre.addObserver(kZYRAlertViewWillAppearNotification, [](const fnd::Notification&) {
        if (ZYRFPVMutexView::isTopbarViewShow()) ZYRFPVMutexView::closeTopbarView();
    }));
    // Nothing posts it yet; the roll view's toggle stays reachable through it.
    tokens_.push_back(centre.addObserver(kGimbalRollCalibrationNotification,
                                         [this](const fnd::Notification&) { switchGimbalRollAdjustViewVisible(); }));
}

void ZYROsdPanelsController::onFlightState(const ZYRFlightState& s, ZYRFlightFields changed) {
    const auto& records = s.records;
    // The flight time is passed on even while the panel is hidden, unlike the battery data below.
    if (changed.contains(ZYRFlightField::OsdPush) && records.osd && aircraftBatteryNewView_)
        aircraftBatteryNewView_->updateFlightTime(records.osd->lastFlightTime);
    // A hidden panel is skipped, so after it shows again its battery data is renewed by the next
    // push.
    if (changed.contains(ZYRFlightField::SmartBatteryPush) && records.smartBattery && aircraftBatteryNewView_ &&
        !aircraftBatteryNewView_->isHidden())
        aircraftBatteryNewView_->updateDataWithZYRCenterPushBatteryCommonInfoStruct(*records.smartBattery);
    // The pushed value counts tenths: 15 is shown as "1.5". Dividing by 10.0 rather than 10 keeps
    // the fraction if the field is an integer.
    if (changed.contains(ZYRFlightField::GimbalPush) && records.gimbal && gimbalRollAdjustView_) {
        if (auto label = gimbalRollAdjustView_->adjustNumLabel())
            label->setText(fnd::format("%.1f", records.gimbal->gimbalRollAdjustRad / 10.0));
    }
}

// ---- The panels

void ZYROsdPanelsController::togglePanel(unsigned type) {
    // A type without a panel, or a layout that fails to load, gives null and the press does
    // nothing.
    if (auto panel = panelForType(type)) toggle(panel);
}

void ZYROsdPanelsController::toggleLogPanel() { toggle(logPanel()); }

std::shared_ptr<ZYRLogSettingView> ZYROsdPanelsController::logPanel() {
    // A failed load leaves the slot empty, so the next press tries again.
    if (!testSettingView_) {
        testSettingView_ = osdLoadedView(ZYRView::create<ZYRLogSettingView>(), "ZYRLogSettingView");
        if (testSettingView_) place_->addPanel(*testSettingView_);
    }
    return testSettingView_;
}

std::shared_ptr<ZYROsdParamSettingView> ZYROsdPanelsController::panelForType(unsigned type) {
    // The slot is taken by reference so that the new panel lands in the member itself, and its
    // element type selects the class to create. A filled slot is returned as it is.
    auto make = [this](auto& slot, const char* what) -> std::shared_ptr<ZYROsdParamSettingView> {
        using T = typename std::decay_t<decltype(slot)>::element_type;
        if (!slot) {
            slot = osdLoadedView(ZYRView::create<T>(), what);
            if (!slot) return nullptr;
            place_->addPanel(*slot);
        }
        return slot;
    };
    // Needs a controller owned by a shared_ptr. The delegates below are given weak pointers, so a
    // panel does not keep its controller alive.
    auto self = std::static_pointer_cast<ZYROsdPanelsController>(shared_from_this());
    switch (type) {
    case ZYROsdTopBarButtonIOC: return make(iocSettingView_, "ZYRIOCSettingView");
    case ZYROsdTopBarButtonMC: return make(mcSettingView_, "ZYRMCSettingView");
    case ZYROsdTopBarButtonRCSignal: return make(rcSignalView_, "ZYRRCSignalView");
    case ZYROsdTopBarButtonRadioSignal: return make(radioSignalView_, "ZYRRadioSignalView");
    case ZYROsdTopBarButtonTest: {
        // Noted before make() fills the slot; afterwards a new panel could not be told from an old
        // one, and the delegate is set only on creation.
        const bool made = innerSettingView_ != nullptr;
        auto panel = make(innerSettingView_, "ZYRInnerSettingView");
        if (panel && !made) innerSettingView_->setDelegate(innerDelegate_);
        return panel;
    }
    case ZYROsdTopBarButtonBattery: {
        const bool made = aircraftBatteryNewView_ != nullptr;
        auto panel = make(aircraftBatteryNewView_, "ZYRAircraftBatteryNewView");
        if (panel && !made) aircraftBatteryNewView_->setDelegate(std::weak_ptr<ZYRAircraftBatteryViewDelegate>(self));
        return panel;
    }
    case ZYROsdTopBarButtonSetting: {
        const bool made = settingView_ != nullptr;
        auto panel = make(settingView_, "ZYROsdTopBarSettingView");
        if (!panel) return nullptr;
        if (!made) settingView_->setDelegate(std::weak_ptr<ZYROsdTopBarSettingViewDelegate>(self));
        // Refreshed on each press, not just on creation, because the roll view can change while
        // this panel is closed. The flag is set before the reload so that the rows are rebuilt
        // from the current value.
        settingView_->setIsGimbalRollAdjustViewVisible(gimbalRollAdjustView_ && !gimbalRollAdjustView_->isHidden());
        if (auto table = settingView_->settingTableView()) table->reloadData();
        return panel;
    }
    default: return nullptr;
    }
}

void ZYROsdPanelsController::toggle(const std::shared_ptr<ZYROsdParamSettingView>& panel) {
    if (!panel) return;
    // Asked for on each toggle, since the hub may have no container yet; in that case the panel
    // stays made but its shown state does not change.
    auto super = place_->container();
    if (!super) return;
    // Catches a panel made while there was no container, or one left in a former container: it is
    // placed afresh, detached and added here. After an ordinary first press, addPanel() has
    // already attached it.
    if (!checkIsExsitView(*super, panel.get())) {
        place_->placePanel(*panel);
        panel->removeFromSuperview();
        super->addSubview(panel);
    }
    panel->setIsShow(!panel->isShow(), true);
}

// ---- The roll view and the battery panel

void ZYROsdPanelsController::switchGimbalRollAdjustViewVisible() {
    if (!gimbalRollAdjustView_) return;
    // isHidden() still gives the old state here, so true means the view is about to show and the
    // settings switch must turn on. Moved below the toggle, the test would read the new state.
    if (settingView_ && gimbalRollAdjustView_->isHidden()) settingView_->setIsGimbalRollAdjustViewVisible(true);
    ::setHidden(*gimbalRollAdjustView_, !gimbalRollAdjustView_->isHidden(), osd_panels::kRollTransition);
}

void ZYROsdPanelsController::didSettingViewSwitchGimbalRollAdjustOn(ZYROsdTopBarSettingView& view, bool on) {
    (void)view;
    // The switch says "on" where the view takes "hidden", hence the negation. The settings panel
    // is not told, as the change came from it.
    if (gimbalRollAdjustView_) ::setHidden(*gimbalRollAdjustView_, !on, osd_panels::kRollTransition);
}

void ZYROsdPanelsController::didGimbalRollAdjustViewClose() {
    // Only the switch is updated here; the roll view's own visibility is left alone.
    if (settingView_) settingView_->setIsGimbalRollAdjustViewVisible(false);
}

void ZYROsdPanelsController::didAircraftBatteryViewSetVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                                          std::uint8_t percent) {
    (void)view;
    analytics::logEvent("FPV_AircraftBattery_Slider_LowBatteryWarning");
    // Writes one byte to the same parameter whose changes listen() passes to the battery panel.
    ZYRDataManager::writeByName(kParam_MC_VoltageWarning, &percent, 1, shared_from_this(), nullptr);
}

void ZYROsdPanelsController::didAircraftBatteryViewSetSeriouVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                                                std::uint8_t percent) {
    (void)view;
    analytics::logEvent("FPV_AircraftBattery_Slider_CriticalBatteryWarning");
    // The same one-byte write, for the serious level's own parameter.
    ZYRDataManager::writeByName(kParam_MC_SeriousVoltageWarning, &percent, 1, shared_from_this(), nullptr);
}
