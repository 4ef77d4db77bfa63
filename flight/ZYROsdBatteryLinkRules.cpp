// The battery, link, camera card and gimbal rules of the on-screen display
// hub: the smart battery's faults, the flight controller's energy estimate,
// the remote controller's battery, both radio links, the card voices, the
// gimbal's calibration tips and yaw-limit marks, the flashing background.
#include "flight/ZYROsdController.h"

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/battery/ZYRSmartElectricityView.h"
#include "flight/ZYROsdWarningRules.h"
#include "flightkit/ZYRSignalView.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Format.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "telemetry/ZYRBatteryPercentRule.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"

// A named namespace: the flight sources are compiled in batches.
namespace battery_link {

constexpr int kTopbarBatteryConnectWarning = 1;  // the top bar's warning type of a battery link fault
constexpr double kWarningBgFlashInterval = 1.0;

// A warning level of the parameter cache as an unsigned byte; 0 when not valid.
std::int32_t cachedWarningLevel(const char* name) {
    // The low byte alone is kept, so a stored 300 would come out as 44. The result always lies in
    // 0 to 255, and 0 can mean either a real zero or a value not yet valid.
    auto value = ZYRDataManager::paramValueByName(name);
    if (!value || !value->isInit()) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint8_t>(value->numberValue().toUInt(0)));
}

void apply(const ZYRTopbarBits& bits) { ZYROsdController::applyTopbarBits(bits.set, bits.clear); }

void fadeYawMark(const std::shared_ptr<ZYRImageView>& mark, float target) {
    // A missing mark is ignored here, which is why the four gimbal limit methods pass their member
    // on without a check of their own.
    if (!mark) return;
    // The duration depends on the alpha the mark has at this moment, so it has to be worked out
    // before the animation starts to change it.
    const float duration = ZYROsdWarningRules::yawMarkFadeDuration(static_cast<float>(mark->alpha()), target);
    animateAlphaTo(*mark, target, duration);
}

}  // namespace battery_link

// ---- Smart battery

void ZYROsdController::onBatteryCommonInfo(const ZYRCenterPushBatteryCommonInfoStruct& r) {
    // The record is stored before the views are updated, and the views are fed from the stored
    // copy, so the member already holds the newest push while they run.
    lastBatteryCommonInfo_ = r;
    updateBatteryInfoDataInOsdTopBarView(*lastBatteryCommonInfo_);
}

void ZYROsdController::updateBatteryInfoDataInOsdTopBarView(const ZYRCenterPushBatteryCommonInfoStruct& info) {
    if (osdTopBarView_) {
        // Each push settles the warning one way or the other: any nonzero connectState raises it
        // and 0 takes it down, so no earlier state has to be remembered.
        if (info.connectState != 0) osdTopBarView_->enableWarningType(battery_link::kTopbarBatteryConnectWarning);
        else osdTopBarView_->disableWarningType(battery_link::kTopbarBatteryConnectWarning);
    }
    // Hidden views are skipped to save work; a view shown later has nothing from this push until
    // this method runs again.
    if (aircraftBatteryNewView_ && !aircraftBatteryNewView_->isHidden()) {
        aircraftBatteryNewView_->updateDataWithZYRCenterPushBatteryCommonInfoStruct(info);
    }
    if (checkListView_ && !checkListView_->isHidden()) {
        checkListView_->updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(info);
    }
    // This stands outside the view checks, so the smart battery's fault bits are set and cleared
    // even while no battery view or top bar exists.
    battery_link::apply(ZYROsdWarningRules::batteryStateBits(info.state.word));
}

// ---- The flight controller's energy estimate

void ZYROsdController::onSmartElectricity(const PushedBatteryData& r) {
    const int v = osdVersion();
    const std::int32_t first = battery_link::cachedWarningLevel("MC_VoltageWarning");
    const std::int32_t second = battery_link::cachedWarningLevel("MC_SeriousVoltageWarning");

    // The first-charge alert once while its bit stays on; again after the bit went off.
    if (!r.isFirstChargeIncomplete()) {
        // Dropping the flag re-arms the alert. With the bit on, on, off, on over four pushes, the
        // alert shows at the first and the fourth.
        hasShowFirstBatteryNotFullAlert_ = false;
    } else if (!hasShowFirstBatteryNotFullAlert_) {
        auto alert = std::make_shared<ui::AlertView>(ui::localizedString("ZYRBattery_first_charge_not_full"), "",
                                                     std::weak_ptr<ui::AlertViewDelegate>(),
                                                     ui::localizedString("ok"));
        alert->show();
        hasShowFirstBatteryNotFullAlert_ = true;
    }

    // The percentage by the version: the last OSD push's before version 1, this
    // push's from version 1 (which the label shows as well).
    if (const auto own = batteryPercentByOsdVersion(v, nullptr, &r)) {
        // The OSD record was held back from the call above, so only a percentage carried by this
        // push can reach the label here.
        if (auto label = osdTopBarView_ ? osdTopBarView_->electricLabel() : nullptr) {
            label->setText(fnd::format("%u%%", unsigned(*own)));
        }
    }
    auto bar = osdTopBarView_ ? osdTopBarView_->electricityView() : nullptr;
    // The record holds whole percents while the bar takes fractions: 25 becomes 0.25. The
    // remaining charge below is scaled the same way, so all three can be compared on one scale.
    const float land = static_cast<float>(r.landElectricity) / 100.0f;
    const float goHome = static_cast<float>(r.gohomeElectricity) / 100.0f;
    // Asked a second time, now with the last OSD record if there is one, because the bar also
    // needs a percentage in versions where the label is not written from this push.
    const auto percent = batteryPercentByOsdVersion(v, lastOsdInfo_ ? &*lastOsdInfo_ : nullptr, &r);
    if (percent && bar) {
        bar->updateElectricityWithTotalTime(r.remainFlyTime, land, goHome, static_cast<float>(*percent) / 100.0f,
                                            first, second);
    }
    // The go-home check takes no argument, so the record is stored first; otherwise the member
    // would still hold the previous push while the check runs.
    lastSmartElectricityData_ = r;
    if (v >= 1) checkIsNeedCountGohome();
}

// ---- The flashing background

void ZYROsdController::startWarningBg() {
    // The hidden flag doubles as the sign that no flashing runs, so a repeated start leaves a
    // running flash undisturbed. Nothing starts before the first OSD record either.
    if (!lastOsdInfo_ || !warningBgImageView_ || !warningBgImageView_->isHidden()) return;
    auto& bg = *warningBgImageView_;
    // Alpha goes to 0 before the view is unhidden, so the picture does not appear at full strength
    // for a moment before the flashing takes over.
    bg.setAlpha(0);
    bg.setImage(imageFileName("fpv_warningBgImage"));
    bg.setHidden(false);
    startFlashingWithTimerInterval(bg, battery_link::kWarningBgFlashInterval);
}

void ZYROsdController::stopWarningBg() {
    // A view that is already hidden counts as stopped, which makes repeated stops harmless.
    if (!warningBgImageView_ || warningBgImageView_->isHidden()) return;
    auto& bg = *warningBgImageView_;
    // The flashing ends before the view is hidden and its image let go; the next start sets the
    // image again.
    stopFlashing(bg);
    bg.setHidden(true);
    bg.setImage(nullptr);
}

// ---- Remote controller and links

void ZYROsdController::onRCBattery(uint8_t percent) { battery_link::apply(ZYROsdWarningRules::rcBatteryBits(percent)); }

void ZYROsdController::onRadioSignal(const RadioSignalByte& r) {
    // The top bit of the byte tells the two links apart: with 0x80 set the reading belongs to the
    // remote control link, without it to the video link.
    const bool remoteControlLink = (r.bits & 0x80) != 0;
    // The remote control link's code is already used as a percentage, while the video link's code
    // must first be converted. Both the signal view and the warning rule then work on the
    // converted number.
    const int percent = remoteControlLink ? int(r.code()) : ZYROFDMPushRadioSignalPack::rssiFromCode(r.code());
    if (osdTopBarView_) {
        auto signal = remoteControlLink ? osdTopBarView_->rcSignalView() : osdTopBarView_->radioSignalView();
        if (signal) signal->setSignalPercent(static_cast<unsigned>(percent));
    }
    battery_link::apply(ZYROsdWarningRules::radioSignalBits(remoteControlLink, percent));
}

// ---- Camera card

void ZYROsdController::onCameraStatusInfo(const ZYRCameraPushStatusInfoStruct& r) {
    if (osdTopBarView_) osdTopBarView_->updateDataWithZYRCameraPushStatusInfoStructObject(r);
    // A voice needs two records to compare, so the first one after start is only stored. The store
    // at the end must stay behind this comparison, or every record would be compared with itself.
    if (lastCameraStatusInfo_) {
        if (const char* voice = ZYROsdWarningRules::sdCardVoice(*lastCameraStatusInfo_, r)) {
            ZYRTipsManager::playTipsVoiceByName(voice);
        }
    }
    lastCameraStatusInfo_ = r;
}

// ---- Gimbal

void ZYROsdController::onGimbalAtti(const GimbalData& g) {
    using namespace ZYROsdWarningRules;
    // This points into the member, not at a copy, so lastGimbalData_ may be overwritten only after
    // both rules below have run.
    const GimbalData* previous = lastGimbalData_ ? &*lastGimbalData_ : nullptr;
    if (previous) {
        switch (gimbalCalibrationTip(*previous, g)) {
            case ZYRGimbalCalibrationTip::Started:
                ZYRTipsManager::showTipsWithTitle(std::string("AutoCalibrationGimbal"), std::nullopt);
                break;
            case ZYRGimbalCalibrationTip::Succeeded:
                ZYRTipsManager::showTipsWithTitle(std::string("AutoCalibrationGimablSuccess"), std::nullopt);
                break;
            case ZYRGimbalCalibrationTip::Failed:
                // A failed calibration goes out as a warning, unlike the start and the success,
                // which are plain tips.
                ZYRTipsManager::showWarningWithTitle(std::string("AutoCalibrationGimbalFailed"), std::nullopt);
                break;
            case ZYRGimbalCalibrationTip::None: break;
        }
    }
    // The marks are judged on the first record too, with a null previous, whereas the calibration
    // tips above need a record to compare with.
    switch (yawLimitMarks(previous, g)) {
        case ZYRYawLimitMarks::Left: gimbalLeftLimitWarning(); break;
        case ZYRYawLimitMarks::Right: gimbalRightLimitWarning(); break;
        case ZYRYawLimitMarks::Neither:
            // Both marks are faded out because the result does not say which one was showing; for
            // the other one the fade merely runs to the alpha it already has.
            stopGimbalLeftLimitWarning();
            stopGimbalRightLimitWarning();
            break;
        case ZYRYawLimitMarks::Keep: break;
    }
    if (attitudeView_) attitudeView_->updateGimbalAtti(g);
    if (gimbalRollAdjustView_) {
        if (auto label = gimbalRollAdjustView_->adjustNumLabel()) {
            // The value counts tenths, so 15 is shown as 1.5.
            label->setText(fnd::format("%.1f", g.gimbalRollAdjustRad / 10.0));
        }
    }
    lastGimbalData_ = g;
}

// The marks are shown and removed through alpha alone, 1 for visible and 0 for gone; their hidden
// flag is not touched here.
void ZYROsdController::gimbalLeftLimitWarning() { battery_link::fadeYawMark(gimbalLeftLimitWarningView_, 1.0f); }
void ZYROsdController::gimbalRightLimitWarning() { battery_link::fadeYawMark(gimbalRightLimitWarningView_, 1.0f); }
void ZYROsdController::stopGimbalLeftLimitWarning() { battery_link::fadeYawMark(gimbalLeftLimitWarningView_, 0.0f); }
void ZYROsdController::stopGimbalRightLimitWarning() { battery_link::fadeYawMark(gimbalRightLimitWarningView_, 0.0f); }
