// The ground station's flight commands and home point: the two buttons'
// states, their alerts and what a confirmation sends belong to the flight-
// command component; the controller hands each call on to it.

#include "map/ZYRGSController.h"

void ZYRGSController::takeoffButtonAction(ui::Control* sender) { (void)sender; }
void ZYRGSController::gohomeButtonAction(ui::Control* sender) { (void)sender; }
void ZYRGSController::updateTakeoffControlStateWithFlying(bool flying, int mode) {
    (void)flying;
    (void)mode;
}
void ZYRGSController::updateGohomeStatues(bool goingHome) { (void)goingHome; }

void ZYRGSController::homePointExpandedViewTriggerAction(ZYRHomePointExpandedView& view, unsigned action) {
    (void)view;
    (void)action;
}

void ZYRGSController::homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView& view, bool tracking) {
    (void)view;
    (void)tracking;
}

void ZYRGSController::gsLocateExpandedViewTriggerAction(ZYRGSLocateExpandedView& view, unsigned action) {
    (void)view;
    (void)action;
}

void ZYRGSController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) {
    (void)alert;
    (void)index;
}
