/*
 * Shows two go-home prompts: a countdown after the video is lost and an alert for the flight
 * controller's low-battery count. Flight state changes and picture events feed model_, which
 * decides; the controller carries the decisions out on the alerts, the voices, the timer and the
 * go-home command. Both alerts share one click handler, and gohomeTimer_ is set only while the
 * video countdown runs. Objects must come from create(), since the alerts and the subscriptions
 * are set up there and not in the constructor.
 */
#include "flight/ZYROsdGoHomePromptsController.h"

#include "ZYRWidget/ZYRImageAlertView.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Value.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "ui/Image.h"
#include "ui/Strings.h"
#include "video/VideoPreviewer.h"

namespace osd_go_home {


// Send options of the pack manager for the confirmation.
constexpr unsigned kPromptConfirmSendOption = 1;

// Both prompts use this for their changing text; a count of 12 gives the front text, 12 and the
// tail text.
std::string goHomeCountText(const char* frontKey, unsigned count, const char* tailKey) {
    return fnd::format("%@%d%@", ui::localizedString(frontKey), static_cast<int>(count), ui::localizedString(tailKey));
}

void setGoHomeAlertText(const std::shared_ptr<ZYRImageAlertView>& alert, const std::string& text) {
    if (!alert) return;
    if (auto label = alert->messageLabel()) label->setText(text);
}

// Compares identity, not content, and a null alert is not visible even when no alert is on screen.
bool isTheVisibleGoHomeAlert(const std::shared_ptr<ZYRImageAlertView>& alert) {
    return alert && ZYRAlertView::visibleAlertView() == alert;
}

}  // namespace osd_go_home

// Setup is a second step because shared_from_this() needs an owning shared_ptr, which does not
// exist yet inside the constructor. The alerts are made before the subscriptions, so a callback
// finds them ready. The callbacks hold a raw pointer and therefore depend on tokens_ living no
// longer than the controller.
std::shared_ptr<ZYROsdGoHomePromptsController> ZYROsdGoHomePromptsController::create() {
    auto controller = std::make_shared<ZYROsdGoHomePromptsController>();
    controller->makeAlerts();
    auto* raw = controller.get();
    controller->tokens_.push_back(ZYRFlightStateModel::sharedInstance()->observe(
        [raw](const ZYRFlightState& s, ZYRFlightFields changed) { raw->onFlightState(s, changed); }));
    // The picture's events come from the decode thread.
    controller->tokens_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kVideoPreviewEventNotification,
        [raw](const fnd::Notification& note) { raw->receiveImageBreakNotification(note); }, fnd::Delivery::MainQueue));
    return controller;
}

// The tokens go first, as their callbacks point at this object. The timer's callback holds only a
// weak pointer, but invalidating it here spares one more tick.
ZYROsdGoHomePromptsController::~ZYROsdGoHomePromptsController() {
    tokens_.clear();
    if (gohomeTimer_) gohomeTimer_->invalidate();
}

// The alerts get a weak delegate because the controller owns them; a strong one would form a cycle
// and keep both alive.
void ZYROsdGoHomePromptsController::makeAlerts() {
    const std::weak_ptr<ZYRAlertViewDelegate> delegate(
        std::static_pointer_cast<ZYROsdGoHomePromptsController>(shared_from_this()));
    // This number is only a first text: both prompts write the current count before they show
    // their alert.
    auto message = [](const char* front, const char* tail) {
        return ui::localizedString(front) + std::to_string(ZYROsdGoHomePromptsModel::kCountdownSeconds) +
               ui::localizedString(tail);
    };
    // The order of the buttons is part of the logic: the click handler takes index 0 as cancel and
    // index 1 as go home. The same holds for the alert below.
    countGohomeAlertView_ = ZYRImageAlertView::initWithIcon(
        ui::Image::named("fpv_alert_icon_gohome"),
        message("smart_electricity_gohome_alert_title_front", "smart_electricity_gohome_alert_title_tail"), delegate,
        {ui::localizedString("cancel"), ui::localizedString("smart_electricity_gohome_alert_gohome_button")});
    disconnectGohomeAlertView_ = ZYRImageAlertView::initWithIcon(
        ui::Image::named("fpv_alert_icon_gohome"),
        message("disconnect_gohome_alert_title_front", "disconnect_gohome_alert_title_tail"), delegate,
        {ui::localizedString("cancel"), ui::localizedString("disconnect_gohome_alert_gohome_button")});
}

// Leaving the screen ends a running countdown, so it cannot request go-home from a view that is no
// longer shown.
void ZYROsdGoHomePromptsController::viewDidDisappear(bool animated) {
    ZYRViewController::viewDidDisappear(animated);
    stopCountToGohome();
}

// The reset comes before the records are taken; in the other order, a state that reports both a
// disconnection and a new push would lose that push.
void ZYROsdGoHomePromptsController::onFlightState(const ZYRFlightState& s, ZYRFlightFields changed) {
    const auto& records = s.records;
    if (changed.contains(ZYRFlightField::FlightControllerConnected) && !s.flightControllerConnected) model_.reset();
    bool counted = false;
    if (changed.contains(ZYRFlightField::OsdPush) && records.osd) {
        model_.takeOsd(*records.osd);
        counted = true;
    }
    if (changed.contains(ZYRFlightField::EnergyPush) && records.energy) {
        model_.takeEnergy(*records.energy);
        counted = true;
    }
    // One check serves a state that brings both an OSD and an energy push. Below version 1 the
    // model still receives the records, but the low-battery alert is left alone.
    if (counted && s.osdVersion >= 1) checkIsNeedCountGohome();
}

// ---- The video-lost countdown

void ZYROsdGoHomePromptsController::receiveImageBreakNotification(const fnd::Notification& note) {
    if (!ZYRLinkState::isConnected()) return;
    const auto* value = note.objectAs<fnd::Value>();
    if (!value || !value->isNumber()) return;
    const auto& osd = ZYRFlightStateModel::sharedInstance()->state().records.osd;
    // Narrowing ~0ull to unsigned keeps all bits set, so it cannot turn into a small event number
    // such as 0 or 1. A missing OSD record is passed on as null, and the last argument tells the
    // model whether the countdown's alert is on screen.
    const auto action =
        ZYROsdGoHomePromptsModel::pictureEvent(static_cast<unsigned>(value->toUInt(~0ull)), osd ? &*osd : nullptr,
                                               ZYRAlertView::visibleAlertView() == disconnectGohomeAlertView_);
    if (action == ZYROsdGoHomePromptsModel::PictureAction::StartCountdown) startCountToGohome();
    else if (action == ZYROsdGoHomePromptsModel::PictureAction::StopCountdown) stopCountToGohome();
}

// The timer test stands before startCountdown(), so a repeated loss does not restart the model's
// count.
void ZYROsdGoHomePromptsController::startCountToGohome() {
    if (gohomeTimer_) return;
    model_.startCountdown();
    std::weak_ptr<ZYROsdGoHomePromptsController> weak =
        std::static_pointer_cast<ZYROsdGoHomePromptsController>(shared_from_this());
    gohomeTimer_ = fnd::Timer::scheduled(1.0, true, [weak](fnd::Timer& timer) {
        if (auto self = weak.lock()) self->countToGoHome();
        else timer.invalidate();
    });
}

// Does nothing when no countdown runs, so every path that ends one may call it, including a click
// after the timer has already stopped.
void ZYROsdGoHomePromptsController::stopCountToGohome() {
    if (!gohomeTimer_) return;
    auto timer = std::move(gohomeTimer_);
    gohomeTimer_.reset();
    timer->invalidate();
}

// tick() advances the model's count, so it must be called once per timer tick. Its result is kept,
// and the text, the alert and the go-home all follow from that same step.
void ZYROsdGoHomePromptsController::countToGoHome() {
    const auto tick = model_.tick();
    if (tick.stopOnly) {
        stopCountToGohome();
        return;
    }
    const auto alert = disconnectGohomeAlertView_;
    const std::string message = osd_go_home::goHomeCountText("disconnect_gohome_alert_title_front", tick.count,
                                                             "disconnect_gohome_alert_title_tail");
    if (tick.showAlert) {
        osd_go_home::setGoHomeAlertText(alert, message);
        ZYRTipsManager::playTipsVoiceByName("tips_voice_disconnect_gohome");
        if (alert) alert->show();
    }
    // Comes after the alert is shown and before go-home is requested: closing the alert is how the
    // pilot refuses, even on the tick where goHome is set.
    if (tick.needsAlert && !osd_go_home::isTheVisibleGoHomeAlert(alert)) {
        // The pilot closed it, or another alert took its place.
        stopCountToGohome();
        return;
    }
    osd_go_home::setGoHomeAlertText(alert, message);
    if (tick.goHome) {
        ZYRFPVLogic::sharedInstance()->gohome();
        // The timer is stopped before the alert closes, so no further tick can find the alert gone
        // or count on.
        stopCountToGohome();
        if (alert) alert->close();
    }
}

// ---- The low-battery alert

void ZYROsdGoHomePromptsController::checkIsNeedCountGohome() {
    const auto alert = countGohomeAlertView_;
    const auto count = model_.lowBatteryCount();
    // An empty count means there is nothing to prompt for, and this is also how an alert left open
    // after a click gets closed.
    if (!count) {
        if (osd_go_home::isTheVisibleGoHomeAlert(alert)) alert->close();
        return;
    }
    osd_go_home::setGoHomeAlertText(alert,
                                    osd_go_home::goHomeCountText("smart_electricity_gohome_alert_title_front", *count,
                                                                 "smart_electricity_gohome_alert_title_tail"));
    // Speaks and shows only on the change from hidden to visible; while the alert stays up, each
    // check changes just the number.
    if (alert && !osd_go_home::isTheVisibleGoHomeAlert(alert)) {
        ZYRTipsManager::playTipsVoiceByName("tips_voice_smart_low_battery");
        alert->show();
    }
}

// The address of the alert tells which prompt was answered; a click from any other alert is
// ignored. For the video countdown, cancel and go home both stop the timer, and only index 1 sends
// the command.
void ZYROsdGoHomePromptsController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) {
    if (disconnectGohomeAlertView_ && &alert == disconnectGohomeAlertView_.get()) {
        if (index == 1) ZYRFPVLogic::sharedInstance()->gohome();
        stopCountToGohome();
        return;
    }
    if (!countGohomeAlertView_ || &alert != countGohomeAlertView_.get()) return;
    // No answer can reach a disconnected flight controller, and its count can no longer close the
    // alert, so it is closed here.
    if (!ZYRProductManager::isConnectedDevice("MC")) {
        alert.close();
        return;
    }
    // It stays open: the flight controller's count closes it when it stops.
    if (index > 1) return;
    // Both answers are sent: index 1 passes true and index 0 passes false, so cancelling also
    // reaches the flight controller.
    ZYRPackManager::sharedInstance()->sendPack(ZYRMCConfirmElectricityGohomePack::packForConfirm(index == 1),
                                               osd_go_home::kPromptConfirmSendOption, nullptr);
}

// Returns false only for the low-battery alert, which then outlives the click; the video-lost
// alert closes on any button.
bool ZYROsdGoHomePromptsController::ZYR_alertViewNeedCloseWhenClickButtonAtIndex(ZYRAlertView& alert, unsigned index) {
    (void)index;
    return !countGohomeAlertView_ || &alert != countGohomeAlertView_.get();
}
