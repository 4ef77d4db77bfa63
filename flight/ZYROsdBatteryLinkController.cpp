/*
 * Takes each flight state change, passes the records it names to the model and carries out the
 * answers as top bar bits, tips, an alert, yaw mark fades and the flashing background. Losses of
 * the flight controller or the gimbal are handled before new records, so a record in the same
 * change is judged as the first one after the loss. The model keeps what must be remembered
 * between records; here only the background's hidden state serves as memory, telling whether it is
 * flashing.
 */
#include "flight/ZYROsdBatteryLinkController.h"

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "flightkit/ZYRTipsManager.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "telemetry/ZYRFlightStateRecords.h"
#include "ui/AlertView.h"
#include "ui/ImageView.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"

namespace osd_battery_link {

constexpr double kWarningBgFlashInterval = 1.0;

// The fade starts from the mark's present alpha, so a mark caught halfway takes only the time for
// the rest.
void fadeYawMark(const std::shared_ptr<ZYRImageView>& mark, float target) {
    if (!mark) return;
    animateAlphaTo(*mark, target,
                   ZYROsdBatteryLinkModel::yawMarkFadeDuration(static_cast<float>(mark->alpha()), target));
}

}  // namespace osd_battery_link

std::shared_ptr<ZYROsdBatteryLinkController> ZYROsdBatteryLinkController::create() {
    auto controller = std::make_shared<ZYROsdBatteryLinkController>();
    // The views are loaded before observing starts, because the observer works on the outlets.
    // Constructing the controller directly does not subscribe it.
    controller->loadViewIfNeeded();
    controller->flightToken_ = ZYRFlightStateModel::sharedInstance()->observe(
        [raw = controller.get()](const ZYRFlightState& s, ZYRFlightFields changed) { raw->onFlightState(s, changed); });
    return controller;
}

ZYROsdBatteryLinkController::ZYROsdBatteryLinkController() { initWithDefaultNib(); }

void ZYROsdBatteryLinkController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("warningBgImageView", warningBgImageView_);
    outlets.outlet("gimbalLeftLimitWarningView", gimbalLeftLimitWarningView_);
    outlets.outlet("gimbalRightLimitWarningView", gimbalRightLimitWarningView_);
}

void ZYROsdBatteryLinkController::viewDidDisappear(bool animated) {
    ZYRViewController::viewDidDisappear(animated);
    // The flashing does not resume by itself on return; the next OSD record with a critical level
    // starts it again.
    stopWarningBg();
}

void ZYROsdBatteryLinkController::onFlightState(const ZYRFlightState& s, ZYRFlightFields changed) {
    const auto& records = s.records;
    if (changed.contains(ZYRFlightField::FlightControllerConnected) && !s.flightControllerConnected) {
        model_.resetFlightController();
        stopWarningBg();
    }
    // A gimbal push without a record means there is no gimbal data any more. Both marks fade out,
    // and the model forgets the last record so that the next one is not compared with it.
    if (changed.contains(ZYRFlightField::GimbalPush) && !records.gimbal) {
        model_.resetGimbal();
        osd_battery_link::fadeYawMark(gimbalLeftLimitWarningView_, 0.0f);
        osd_battery_link::fadeYawMark(gimbalRightLimitWarningView_, 0.0f);
    }
    // The card-reading mode, the battery level and its flashing background.
    if (changed.contains(ZYRFlightField::OsdPush) && records.osd) {
        ZYRTipsManager::hideTopbarState(TopbarWarningMCReadSDMode);
        const auto out = model_.takeOsd(*records.osd);
        // A critical level that may not start yet leaves the background as it is, neither started
        // nor stopped. So the first record after a connection sets the bar's bits only, and a
        // second critical one starts the flashing.
        if (out.background == ZYRWarningBgAction::Start) {
            if (out.backgroundMayStart) startWarningBg();
        } else {
            stopWarningBg();
        }
        ZYRTipsManager::applyTopbarBits(out.battery);
    }
    if (changed.contains(ZYRFlightField::SmartBatteryPush) && records.smartBattery)
        ZYRTipsManager::applyTopbarBits(ZYROsdBatteryLinkModel::batteryStateBits(records.smartBattery->state.word));
    // The model's call stands last in the condition because it changes state: it must run only for
    // a real energy record, and a true answer uses up the one alert.
    if (changed.contains(ZYRFlightField::EnergyPush) && records.energy && model_.takeEnergy(*records.energy)) {
        auto alert = std::make_shared<ui::AlertView>(ui::localizedString("ZYRBattery_first_charge_not_full"), "",
                                                     std::weak_ptr<ui::AlertViewDelegate>(), ui::localizedString("ok"));
        alert->show();
    }
    if (changed.contains(ZYRFlightField::SignalPush) && records.signal) {
        // One push serves both links. The record tells which link it speaks of, and only that
        // link's percentage and bit are used.
        const bool remoteControlLink = ZYRFlightStateRecords::namesRemoteControllerLink(*records.signal);
        ZYRTipsManager::applyTopbarBits(ZYROsdBatteryLinkModel::radioSignalBits(
            remoteControlLink, remoteControlLink ? s.rcSignalPercent : s.radioSignalPercent));
    }
    if (changed.contains(ZYRFlightField::RCBatteryPush))
        ZYRTipsManager::applyTopbarBits(
            ZYROsdBatteryLinkModel::rcBatteryBits(static_cast<unsigned>(s.rcBatteryPercent)));
    if (changed.contains(ZYRFlightField::GimbalPush) && records.gimbal) onGimbal(*records.gimbal);
}

void ZYROsdBatteryLinkController::onGimbal(const GimbalData& g) {
    // The model compares the record with the one before, so an unchanged state gives no tip and
    // leaves the marks alone.
    const auto out = model_.takeGimbal(g);
    switch (out.tip) {
        case ZYRGimbalCalibrationTip::Started:
            ZYRTipsManager::showTipsWithTitle(std::string("AutoCalibrationGimbal"), std::nullopt);
            break;
        case ZYRGimbalCalibrationTip::Succeeded:
            ZYRTipsManager::showTipsWithTitle(std::string("AutoCalibrationGimablSuccess"), std::nullopt);
            break;
        case ZYRGimbalCalibrationTip::Failed:
            ZYRTipsManager::showWarningWithTitle(std::string("AutoCalibrationGimbalFailed"), std::nullopt);
            break;
        case ZYRGimbalCalibrationTip::None: break;
    }
    switch (out.marks) {
        // Only the mark on the limited side is raised. The other needs no fade here, since the end
        // of a limit or the loss of the gimbal fades both out.
        case ZYRYawLimitMarks::Left: osd_battery_link::fadeYawMark(gimbalLeftLimitWarningView_, 1.0f); break;
        case ZYRYawLimitMarks::Right: osd_battery_link::fadeYawMark(gimbalRightLimitWarningView_, 1.0f); break;
        case ZYRYawLimitMarks::Neither:
            osd_battery_link::fadeYawMark(gimbalLeftLimitWarningView_, 0.0f);
            osd_battery_link::fadeYawMark(gimbalRightLimitWarningView_, 0.0f);
            break;
        case ZYRYawLimitMarks::Keep: break;
    }
}

// ---- The flashing background

void ZYROsdBatteryLinkController::startWarningBg() {
    // A visible background is already flashing, so repeated critical records do not restart it.
    if (!warningBgImageView_ || !warningBgImageView_->isHidden()) return;
    auto& bg = *warningBgImageView_;
    // Made transparent before it is unhidden, so it does not appear at full strength for a moment.
    bg.setAlpha(0);
    bg.setImage(imageFileName("fpv_warningBgImage"));
    bg.setHidden(false);
    startFlashingWithTimerInterval(bg, osd_battery_link::kWarningBgFlashInterval);
}

void ZYROsdBatteryLinkController::stopWarningBg() {
    if (!warningBgImageView_ || warningBgImageView_->isHidden()) return;
    auto& bg = *warningBgImageView_;
    // The flashing ends before the view is hidden and its image let go; starting sets the image
    // afresh.
    stopFlashing(bg);
    bg.setHidden(true);
    bg.setImage(nullptr);
}
