/*
 * Carries out what the flight status model decides: it passes each flight-state push and fly-limit
 * notification to the model and turns the outcome into top bar bits, tips, voices, alerts and
 * changes to its two views. The model remembers the previous records, so this class keeps only
 * views, alerts and subscriptions. create() loads the views and then subscribes. The top bar's
 * state is shared through ZYRTipsManager and is both read and written here, which makes the order
 * inside onOsd() matter.
 */
#include "flight/ZYROsdFlightStatusController.h"

#include "ZYRWidget/ZYRInfoAlertView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "app/ZYRVersionLogic.h"
#include "flight/ZYROsdHubPlace.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "ui/Strings.h"

namespace osd_flight_status {


constexpr int kTakeoffFailDeviceLocked = 3;
constexpr int kTakeoffFailNoviceNoGPS = 10;
constexpr int kTakeoffFailSimulatorRestart = 19;
// Added to the limit bar's original top offset while the area is strict.
constexpr float kFlyLimitStrictOffset = 20;

// A cached parameter that is valid and reads NO.
bool paramIsValidAndOff(const char* name) {
    // A parameter that is missing or not yet initialised does not count as off, so no warning
    // rests on a value that has not arrived.
    auto value = ZYRDataManager::paramValueByName(name);
    return value && value->isInit() && !value->numberValue().toBool(true);
}

}  // namespace osd_flight_status

std::shared_ptr<ZYROsdFlightStatusController> ZYROsdFlightStatusController::create() {
    auto controller = std::make_shared<ZYROsdFlightStatusController>();
    controller->flightTipsView_ = osdLoadedView(ZYRFlightTipsView::create(), "ZYRFlightTipsView");
    // Set here and not in a constructor, because the weak delegate needs an owning shared_ptr.
    // Either view may be null, so each use of them tests first.
    if (controller->flightTipsView_)
        controller->flightTipsView_->setDelegate(std::weak_ptr<ZYRFlightTipsViewDelegate>(controller));
    controller->flyLimitStateView_ = osdLoadedView(ZYRFlyLimitStateView::create(), "ZYRFlyLimitStateView");
    if (auto& bar = controller->flyLimitStateView_) {
        if (auto button = bar->actionButton()) button->setTitle(ui::localizedString("ok"));
        bar->close();
    }
    // Comes last, since the handlers use the views as soon as a push arrives.
    controller->observe();
    return controller;
}

void ZYROsdFlightStatusController::observe() {
    // The handlers capture a bare this, so they must not outlive the controller. tokens_ is the
    // last member declared and is therefore destroyed first, while the model and the views still
    // exist; keep it last.
    tokens_.push_back(ZYRFlightStateModel::sharedInstance()->observe(
        [this](const ZYRFlightState& s, ZYRFlightFields changed) { onFlightState(s, changed); }));
    tokens_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFlightLimitUpdateNotificationName, [this](const fnd::Notification&) { updateFlightLimitState(); }));
}

void ZYROsdFlightStatusController::onFlightState(const ZYRFlightState& s, ZYRFlightFields changed) {
    const auto& records = s.records;
    // Handled before the records, so a record arriving with the disconnect is treated as the first
    // of a new series and not compared with one from the old connection.
    if (changed.contains(ZYRFlightField::FlightControllerConnected) && !s.flightControllerConnected) {
        model_.reset();
        if (flightTipsView_) flightTipsView_->close();
        if (flyLimitStateView_) flyLimitStateView_->close();
    }
    if (changed.contains(ZYRFlightField::OsdPush) && records.osd) onOsd(*records.osd, s.osdVersion);
    if (changed.contains(ZYRFlightField::HomePush) && records.home) onHome(*records.home, s.osdVersion);
    if (changed.contains(ZYRFlightField::LandingGearPush) && records.landingGear) {
        // True for ZYROrivane1 and the classes derived from it. Other products still pass their
        // record on, which keeps the stored gear state current.
        const bool firstFamily = std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr;
        if (const auto prompt = model_.takeLandingGear(*records.landingGear, firstFamily)) {
            ZYRTipsManager::showTipsWithTitle(std::string(prompt->tip), std::nullopt);
            if (prompt->voice) ZYRTipsManager::playTipsVoiceByName(prompt->voice);
        }
    }
    if (changed.contains(ZYRFlightField::FlightControllerStatusPush) && records.flightControllerStatus) {
        // No value means the version is too old for the status word, and the top bar is then left
        // as it is.
        if (const auto bits = ZYROsdFlightStatusModel::statusWordBits(*records.flightControllerStatus, s.osdVersion))
            ZYRTipsManager::applyTopbarBits(*bits);
    }
}

void ZYROsdFlightStatusController::onOsd(const ZYROsdStruct& r, int osdVersion) {
    // Read before the new bits are applied, because those overwrite the going-home bit. The model
    // needs the old one: going home was shown, and the aircraft is now in attitude mode or short
    // of satellites, so the return has failed.
    const bool goingHomeShown = (ZYRTipsManager::currentState() & TopbarWarningGoingHome) != 0;
    // The parameter lookup is handed over as a function, so it runs only if the model finds that
    // the mode switch has moved.
    const auto out = model_.takeOsd(r, osdVersion, goingHomeShown, [] {
        return osd_flight_status::paramIsValidAndOff(kParam_MC_g_config_control_multi_control_mode_enable_0);
    });
    ZYRTipsManager::applyTopbarBits(out.flightStatus);
    if (flightTipsView_) flightTipsView_->setHeight(out.tipsHeight);
    // Without a prompt for the current mode the tips view keeps its last type, though its height
    // is updated at each push.
    if (out.tipsType && flightTipsView_) flightTipsView_->setType(*out.tipsType);
    if (out.modeVoice) ZYRTipsManager::playTipsVoiceByName(out.modeVoice);
    if (out.takeoffRefusal) showTakeoffRefusal(*out.takeoffRefusal);
    if (out.flightAction) ZYRTipsManager::showTipsWithFlightActionReason(*out.flightAction);
    ZYRTipsManager::applyTopbarBits(out.failsafe);
    if (out.attitudeNotReady) ZYRTipsManager::showWarning("atti_gps_not_ready");
    if (out.switchWithMultiModeOff) ZYRTipsManager::showWarning("mc_switch_mode_with_mulit_off");
    ZYRTipsManager::applyTopbarBits(out.sensors);
}

void ZYROsdFlightStatusController::onHome(const OsdHomeData& h, int osdVersion) {
    const auto out = model_.takeHome(h, osdVersion);
    if (out.homePointVoice) ZYRTipsManager::playTipsVoiceByName("tips_voice_home_point_is_update");
    // At most one limit is announced for each push, as the model returns a single value.
    switch (out.limit) {
        case ZYRLimitReached::Distance:
            ZYRTipsManager::showWarning("tips_reach_distance_limit");
            ZYRTipsManager::playTipsVoiceByName("tips_voice_distance_limit");
            break;
        case ZYRLimitReached::Height:
            ZYRTipsManager::showWarning("tips_reach_height_limit");
            ZYRTipsManager::playTipsVoiceByName("tips_voice_height_limit");
            break;
        case ZYRLimitReached::None: break;
    }
}

void ZYROsdFlightStatusController::showTakeoffRefusal(int reason) {
    // The tip is shown for any reason; the alerts and simulator tips below are additions to it.
    ZYRTipsManager::showTipsWithTakeoffFailReason(reason);
    // A locked device brings the upgrade alert only if the firmware has expired. The alert is made
    // once and shown again on later refusals.
    if (reason == osd_flight_status::kTakeoffFailDeviceLocked &&
        ZYRVersionLogic::sharedInstance()->firmwareVersionExpired()) {
        if (!needUpgradeAlertView_) {
            needUpgradeAlertView_ = ZYRInfoAlertView::initWithTitle(ui::localizedString("firmware_upgrade_alert"), "",
                                                                   std::weak_ptr<ZYRAlertViewDelegate>(),
                                                                   {ui::localizedString("ok")});
        }
        if (needUpgradeAlertView_) needUpgradeAlertView_->show();
    } else if (reason == osd_flight_status::kTakeoffFailNoviceNoGPS) {
        if (!noviceNoGPSAlertView_) noviceNoGPSAlertView_ = ZYRNewbieAlertView::newbieAlertForNoGPS();
        if (noviceNoGPSAlertView_) noviceNoGPSAlertView_->show();
    }
    // Separate from the chain above, so with the simulator on reason 10 gives both the novice
    // alert and the GPS tip.
    if (ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn()) {
        if (reason == osd_flight_status::kTakeoffFailSimulatorRestart)
            ZYRTipsManager::showTips("simulator_pressRestart");
        else if (reason == osd_flight_status::kTakeoffFailNoviceNoGPS)
            ZYRTipsManager::showTips("simulator_settingUpGPS");
    }
}

void ZYROsdFlightStatusController::updateFlightLimitState() {
    const FlightLimitState* state = ZYRMCLogic::sharedInstance()->limitStateInfo();
    // Without a state the model is not called, and its last state stays the one to compare with.
    if (!state) return;
    const auto out = model_.takeFlyLimit(*state);
    // A title is present only when the area has changed to 1, 2 or 3; repeated states leave the
    // bar alone.
    if (out.titleKey && flyLimitStateView_) {
        auto& bar = *flyLimitStateView_;
        bar.show();
        if (auto button = bar.actionButton()) button->setHidden(out.strict);
        if (auto label = bar.titleLabel()) label->setText(ui::localizedString(out.titleKey));
        // Counted from the original offset each time, so the shift never adds up: an origin of 10
        // becomes 30 in a strict area and 10 again outside it.
        if (auto top = bar.topConstraint())
            top->setConstant(bar.originConstrantValue() +
                             (out.strict ? osd_flight_status::kFlyLimitStrictOffset : 0.0f));
        bar.setNeedsLayout();
        bar.layoutIfNeeded();
    }
    if (out.collisionWarning) ZYRTipsManager::showWarning("flight_limit_action_collison");
    // Area 0 has no title, so opening and closing cannot both happen in one update.
    if (out.close && flyLimitStateView_) flyLimitStateView_->close();
}

void ZYROsdFlightStatusController::showDistance(float distance) {
    if (flightTipsView_) flightTipsView_->setDistance(distance);
}

void ZYROsdFlightStatusController::didFlightTipsViewCancelAction(ZYRFlightTipsView& view, int type) {
    (void)view;
    // The types are those modePrompt() gives: 0 for take-off, 1 for landing. Going home, type 2,
    // cancels nothing here.
    if (type == 0) ZYRMCLogic::sharedInstance()->cancelTakeoff();
    else if (type == 1) ZYRMCLogic::sharedInstance()->cancelLanding();
}
