// The automatic go-home prompts of the on-screen display hub: the low-battery
// alert and the video-lost countdown.
#include <string>

#include "ZYRWidget/ZYRImageAlertView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "flight/ZYROsdController.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Value.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCPack.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "ui/Strings.h"

namespace {

constexpr std::uint8_t kPromptModeGoingHome = 15;
// Send options of the pack manager for the confirmation.
constexpr unsigned kPromptConfirmSendOption = 1;

// The number goes between two translated halves, so a count of 8 gives the front text, then 8,
// then the tail text.
std::string goHomeCountText(const char* frontKey, unsigned count, const char* tailKey) {
    return fnd::format("%@%d%@", ui::localizedString(frontKey), static_cast<int>(count), ui::localizedString(tailKey));
}

void setGoHomeAlertText(const std::shared_ptr<ZYRImageAlertView>& alert, const std::string& text) {
    if (!alert) return;
    if (auto label = alert->messageLabel()) label->setText(text);
}

// The null test matters: without it a missing alert would compare equal to an empty
// visibleAlertView() and count as shown.
bool isTheVisibleGoHomeAlert(const std::shared_ptr<ZYRImageAlertView>& alert) {
    return alert && ZYRAlertView::visibleAlertView() == alert;
}

}  // namespace

// The notification's object must be a number: 0 may start the countdown and 1 may stop it. The ~0
// passed to toUInt matches neither case, so that value falls to the default and does nothing.
void ZYROsdController::receiveImageBreakNotification(const fnd::Notification& note) {
    if (!ZYRLinkState::isConnected()) return;
    const auto* value = note.objectAs<fnd::Value>();
    if (!value || !value->isNumber()) return;
    switch (value->toUInt(~0ull)) {
        case 0: {  // picture lost
            const ZYROsdStruct* osd = ZYRMCLogic::sharedInstance()->osdInfo();
            // Without an OSD record, with the motors down, or with mode 15 already active, losing
            // the picture starts nothing.
            if (osd && osd->isMotorUp() && osd->mode() != kPromptModeGoingHome) startCountToGohome();
            break;
        }
        case 1:  // picture back
            // Once the alert shows, the pilot decides: the picture's return does not stop it.
            if (ZYRAlertView::visibleAlertView() != disconnectGohomeAlertView_) stopCountToGohome();
            break;
        default:
            break;
    }
}

// A running timer means a countdown is under way, so a second picture loss returns here and does
// not put the count back to its start. The timer holds the controller weakly and invalidates
// itself on the first tick after the controller is gone.
void ZYROsdController::startCountToGohome() {
    if (gohomeTimer_) return;
    disconnectGohomeCount_ = kGohomeCountdownSeconds;
    std::weak_ptr<ZYROsdController> weak = weakSelf();
    gohomeTimer_ = fnd::Timer::scheduled(1.0, true, [weak](fnd::Timer& timer) {
        if (auto self = weak.lock()) self->countToGoHome();
        else timer.invalidate();
    });
}

// An empty gohomeTimer_ means no countdown. The local copy keeps the timer alive until it is
// invalidated, also when this is called from the timer's own tick.
void ZYROsdController::stopCountToGohome() {
    if (!gohomeTimer_) return;
    auto timer = std::move(gohomeTimer_);
    gohomeTimer_.reset();
    timer->invalidate();
}

// Runs once a second. Above kGohomeAlertSeconds it only counts and updates the text of the hidden
// alert; at that value the alert appears; at zero go-home is requested. The count drops before it
// is compared, so kGohomeCountdownSeconds must be greater than kGohomeAlertSeconds, or the
// equality is missed and the alert does not show.
void ZYROsdController::countToGoHome() {
    // A tick with nothing left to count (never from the timer) only stops.
    if (disconnectGohomeCount_ == 0) {
        stopCountToGohome();
        return;
    }
    --disconnectGohomeCount_;
    const auto alert = disconnectGohomeAlertView_;
    const auto message = [this] {
        return goHomeCountText("disconnect_gohome_alert_title_front", disconnectGohomeCount_,
                            "disconnect_gohome_alert_title_tail");
    };
    if (disconnectGohomeCount_ == kGohomeAlertSeconds) {
        setGoHomeAlertText(alert, message());
        ZYRTipsManager::playTipsVoiceByName("tips_voice_disconnect_gohome");
        if (alert) alert->show();
    }
    // This must follow the show() above, or the countdown would stop on the tick that opens the
    // alert. It must also precede the go-home below, so that an alert closed in the last second
    // still cancels it. A null alert ends the countdown here too.
    if (disconnectGohomeCount_ <= kGohomeAlertSeconds && !isTheVisibleGoHomeAlert(alert)) {
        // The pilot closed it, or another alert took its place.
        stopCountToGohome();
        return;
    }
    setGoHomeAlertText(alert, message());
    if (disconnectGohomeCount_ == 0) {
        ZYRFPVLogic::sharedInstance()->gohome();
        stopCountToGohome();
        if (alert) alert->close();
    }
}

// No timer runs here: the seconds come from the flight controller's cancelCount. onOsdPush calls
// this after copying the new record into lastOsdInfo_, so the go-home check sees the current push.
void ZYROsdController::checkIsNeedCountGohome() {
    const auto alert = countGohomeAlertView_;
    const bool pending = lastOsdInfo_ && lastSmartElectricityData_ && !ZYRMCPack::checkIsNoNeedGohome(&*lastOsdInfo_) &&
                         lastSmartElectricityData_->cancelCount != 0;
    if (!pending) {
        if (isTheVisibleGoHomeAlert(alert)) alert->close();
        return;
    }
    setGoHomeAlertText(alert, goHomeCountText("smart_electricity_gohome_alert_title_front", lastSmartElectricityData_->cancelCount,
                                   "smart_electricity_gohome_alert_title_tail"));
    // The voice plays only when the alert is about to open; later pushes just refresh the number.
    // If another alert has taken its place, the next pending push shows this one again.
    if (alert && !isTheVisibleGoHomeAlert(alert)) {
        ZYRTipsManager::playTipsVoiceByName("tips_voice_smart_low_battery");
        alert->show();
    }
}

// Both alerts report here and are told apart by address. In the video-lost alert any button ends
// the countdown, and index 1 also requests go-home at once.
void ZYROsdController::goHomeAlertClicked(ZYRAlertView& alert, unsigned index) {
    if (disconnectGohomeAlertView_ && &alert == disconnectGohomeAlertView_.get()) {
        if (index == 1) ZYRFPVLogic::sharedInstance()->gohome();
        stopCountToGohome();
        return;
    }
    if (!countGohomeAlertView_ || &alert != countGohomeAlertView_.get()) return;
    // With no flight controller to receive the answer, the alert has to be closed by hand, because
    // goHomeAlertNeedsClose keeps it open after a click.
    if (!ZYRProductManager::isConnectedDevice("MC")) {
        alert.close();
        return;
    }
    // It stays open: the flight controller's count closes it when it stops.
    if (index > 1) return;
    ZYRPackManager::sharedInstance()->sendPack(ZYRMCConfirmElectricityGohomePack::packForConfirm(index == 1),
                                               kPromptConfirmSendOption, nullptr);
}

bool ZYROsdController::goHomeAlertNeedsClose(ZYRAlertView& alert, unsigned index) {
    (void)index;
    return !countGohomeAlertView_ || &alert != countGohomeAlertView_.get();
}
