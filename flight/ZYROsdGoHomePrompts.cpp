// The automatic go-home prompts of the on-screen display hub: the low-battery
// alert and the video-lost countdown.
#include "flight/ZYROsdController.h"

void ZYROsdController::receiveImageBreakNotification(const fnd::Notification& note) { (void)note; }
void ZYROsdController::startCountToGohome() {}
void ZYROsdController::stopCountToGohome() {}
void ZYROsdController::countToGoHome() {}
void ZYROsdController::checkIsNeedCountGohome() {}
void ZYROsdController::goHomeAlertClicked(ZYRAlertView& alert, unsigned index) {
    (void)alert;
    (void)index;
}
bool ZYROsdController::goHomeAlertNeedsClose(ZYRAlertView& alert, unsigned index) {
    (void)alert;
    (void)index;
    return true;
}
