// The flight status rules of the on-screen display hub: the OSD push, the
// low-frequency push, the landing gear, the flight controller's sensor word
// and the fly-limit state. The decisions are ZYROsdWarningRules'; this file
// applies them in the order of the steps, each comparing with the previous copy.
#include "flight/ZYROsdController.h"

#include "ZYRWidget/ZYRInfoAlertView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "app/ZYRVersionLogic.h"
#include "flight/ZYROsdWarningRules.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Format.h"
#include "protocol/commands/ZYRMCPack.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "telemetry/ZYRBatteryPercentRule.h"
#include "ui/Screen.h"
#include "ui/Strings.h"

// A named namespace: the flight sources are compiled in batches.
namespace flight_status {

constexpr std::uint8_t kSenderTypeMC = 3;
constexpr int kModeChannelNoChange = 2;  // the switch position the multi-mode warning ignores
constexpr int kTakeoffFailDeviceLocked = 3;
constexpr int kTakeoffFailNoviceNoGPS = 10;
constexpr int kTakeoffFailSimulatorRestart = 19;
constexpr int kOrientationLandscapeLeft = 4;
constexpr float kFlyLimitStrictOffset = 20;
const char* const kMultiModeParam = "MC_g_config.control.multi_control_mode_enable_0";

void apply(const ZYRTopbarBits& bits) { ZYROsdController::applyTopbarBits(bits.set, bits.clear); }

// A cached parameter that is valid and reads NO.
bool paramIsValidAndOff(const std::string& name) {
    auto value = ZYRDataManager::paramValueByName(name);
    return value && value->isInit() && !value->numberValue().toBool(true);
}

}  // namespace flight_status

void ZYROsdController::applyTopbarBits(std::uint32_t set, std::uint32_t clear) {
    if (clear) ZYRTipsManager::hideTopbarState(clear);
    // One bit per call: the tips centre speaks a battery prompt only for a single new bit,
    // and a call with a bit already set changes nothing.
    for (std::uint32_t rest = set; rest; rest &= rest - 1) ZYRTipsManager::showTopbarState(rest & (~rest + 1));
}

int ZYROsdController::osdVersion() const {
    return ZYRProductManager::flightControllerHideVersion();
}

void ZYROsdController::onOsdPush(const ZYROsdStruct& r) {
    using namespace ZYROsdWarningRules;
    const int v = osdVersion();
    const std::optional<ZYROsdStruct> previous = lastOsdInfo_;

    // 1, 2: the card-reading mode, the battery level and its flashing background.
    ZYRTipsManager::hideTopbarState(TopbarWarningMCReadSDMode);
    ZYRWarningBgAction background = ZYRWarningBgAction::Stop;
    const ZYRTopbarBits battery = batteryWarningBits(r.batteryWarning(), background);
    if (background == ZYRWarningBgAction::Start) startWarningBg();
    else stopWarningBg();
    flight_status::apply(battery);

    // 3-7: satellites, attitude, go-home failed (read before going home is decided), going home, landing.
    flight_status::apply(flightStatusBits(r, (ZYRTipsManager::currentState() & TopbarWarningGoingHome) != 0));

    // 8, 9: the flight tips view's height and type, the voice of a new busy mode.
    if (flightTipsView_) flightTipsView_->setHeight(static_cast<float>(height(r)));
    if (const auto prompt = modePrompt(r.mode())) {
        if (flightTipsView_) flightTipsView_->setType(prompt->tipsType);
        if (previous && previous->mode() != r.mode()) ZYRTipsManager::playTipsVoiceByName(prompt->voice);
    }

    // 10: before version 1 the OSD push carries the battery percentage.
    if (const auto percent = batteryPercentByOsdVersion(v, &r, nullptr); percent && osdTopBarView_) {
        if (auto label = osdTopBarView_->electricLabel()) label->setText(fnd::format("%d%%", *percent));
    }

    // 11: a take-off refusal once, on the push where it turns on; a flight action on a new busy mode.
    if (previous && v >= 1) {
        if (!previous->isTakeoffFail() && r.isTakeoffFail()) showTakeoffRefusal(r.takeoffFailReason());
        if (previous->mode() != r.mode() && ZYRMCPack::checkIsBusy(r.mode())) {
            ZYRTipsManager::showTipsWithFlightActionReason(r.flightActionReason);
        }
    }

    // 12, 13: failsafe and the flight actions that only set; the attitude warning on a switch move.
    flight_status::apply(failsafeBits(r, v));
    if (v >= 1 && previous && previous->modeChannel() != r.modeChannel() &&
        ZYRMCPack::checkIsAttiMode(r.mode()) && r.modeChannel() == flight_status::kModeChannelNoChange) {
        ZYRTipsManager::showWarning("atti_gps_not_ready");
    }

    // 14: the copy.
    const int previousModeChannel = previous ? int(previous->modeChannel()) : -1;
    lastOsdInfo_ = r;

    // 15: a move of the mode switch with the multiple flight modes off.
    if (v >= 3 && int(r.modeChannel()) != previousModeChannel &&
        r.modeChannel() != flight_status::kModeChannelNoChange &&
        flight_status::paramIsValidAndOff(flight_status::kMultiModeParam)) {
        ZYRTipsManager::showWarning("mc_switch_mode_with_mulit_off");
    }

    // 16: the low-battery go-home check.
    if (v >= 1) checkIsNeedCountGohome();

    // 17: displays.
    if (osdTopBarView_) osdTopBarView_->updateDataWithZYROsdStructObject(r);
    if (attitudeView_) {
        attitudeView_->setIsLeft(ui::Device::statusBarOrientation() == flight_status::kOrientationLandscapeLeft);
        attitudeView_->updateOsdData(r);
    }
    if (aircraftBatteryNewView_) aircraftBatteryNewView_->updateFlightTime(r.lastFlightTime);

    // 18: IMU warming up, compass error.
    flight_status::apply(sensorBits(r));

    // 19: the check list.
    runCheckListRules(r);
}

void ZYROsdController::showTakeoffRefusal(int reason) {
    ZYRTipsManager::showTipsWithTakeoffFailReason(reason);
    if (reason == flight_status::kTakeoffFailDeviceLocked &&
        ZYRVersionLogic::sharedInstance()->firmwareVersionExpired()) {
        if (!needUpgradeAlertView_) {
            needUpgradeAlertView_ = ZYRInfoAlertView::initWithTitle(
                ui::localizedString("firmware_upgrade_alert"), "",
                std::weak_ptr<ZYRAlertViewDelegate>(weakSelf().lock()), {ui::localizedString("ok")});
        }
        if (needUpgradeAlertView_) needUpgradeAlertView_->show();
    } else if (reason == flight_status::kTakeoffFailNoviceNoGPS) {
        if (!noviceNoGPSAlertView_) noviceNoGPSAlertView_ = ZYRNewbieAlertView::newbieAlertForNoGPS();
        if (noviceNoGPSAlertView_) noviceNoGPSAlertView_->show();
    }
    if (ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn()) {
        if (reason == flight_status::kTakeoffFailSimulatorRestart) ZYRTipsManager::showTips("simulator_pressRestart");
        else if (reason == flight_status::kTakeoffFailNoviceNoGPS) ZYRTipsManager::showTips("simulator_settingUpGPS");
    }
}

void ZYROsdController::onLowFreqOsdPush(const OsdHomeData& h) {
    using namespace ZYROsdWarningRules;
    runLowFreqPromptRules(h);
    if (const auto& previous = lastLowFreqOsdInfo_) {
        if (homePointUpdated(*previous, h)) ZYRTipsManager::playTipsVoiceByName("tips_voice_home_point_is_update");
        if (osdVersion() >= 3) {
            switch (limitReached(*previous, h)) {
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
    }
    lastLowFreqOsdInfo_ = h;
}

void ZYROsdController::onTripodState(const TripodStateData& t) {
    if (lastTripod_ && lastTripod_->tripodState() != t.tripodState() &&
        std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct())) {
        if (const auto prompt = ZYROsdWarningRules::tripodPrompt(t.tripodState())) {
            ZYRTipsManager::showTipsWithTitle(std::string(prompt->tip), std::nullopt);
            if (prompt->voice) ZYRTipsManager::playTipsVoiceByName(prompt->voice);
        }
    }
    lastTripod_ = t;
}

void ZYROsdController::onCommonPushStatus(uint32_t word, uint8_t senderType) {
    if (senderType != flight_status::kSenderTypeMC || osdVersion() < 4) return;
    flight_status::apply(ZYROsdWarningRules::commonStatusBits(word));
}

void ZYROsdController::updateFlightLimitState() {
    const FlightLimitState* state = ZYRMCLogic::sharedInstance()->limitStateInfo();
    if (!state) return;
    const FlightLimitState n = *state;
    const FlightLimitState& o = flightLimitState_;
    if (const char* title = ZYROsdWarningRules::flyLimitTitleKey(n.areaState);
        title && n.areaState != o.areaState && flyLimitStateView_) {
        auto& bar = *flyLimitStateView_;
        bar.show();
        if (auto button = bar.actionButton()) button->setHidden(n.areaState == 3);
        if (auto label = bar.titleLabel()) label->setText(ui::localizedString(title));
        if (auto top = bar.topConstraint()) {
            const float offset = n.areaState == 3 ? flight_status::kFlyLimitStrictOffset : 0.0f;
            top->setConstant(bar.originConstrantValue() + offset);
        }
        bar.setNeedsLayout();
        bar.layoutIfNeeded();
    }
    if (o.actionState != 1 && n.actionState == 1) ZYRTipsManager::showWarning("flight_limit_action_collison");
    if (n.areaState == 0 && flyLimitStateView_) flyLimitStateView_->close();
    flightLimitState_ = n;
}
