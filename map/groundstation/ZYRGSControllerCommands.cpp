// The ground station's flight commands and home point: the two buttons'
// states, their alerts and what a confirmation sends belong to the flight-
// command component; the controller hands each call on to it.

#include "map/ZYRGSController.h"

void ZYRGSController::takeoffButtonAction(ui::Control*) {
    if (flightCommands_) flightCommands_->takeoffButtonAction();
}

void ZYRGSController::gohomeButtonAction(ui::Control*) {
    if (flightCommands_) flightCommands_->gohomeButtonAction();
}

void ZYRGSController::updateTakeoffControlStateWithFlying(bool flying, int mode) {
    if (flightCommands_) flightCommands_->updateTakeoffControlStateWithFlying(flying, mode);
}

void ZYRGSController::updateGohomeStatues(bool goingHome) {
    if (flightCommands_) flightCommands_->updateGohomeStatues(goingHome);
}

void ZYRGSController::homePointExpandedViewTriggerAction(ZYRHomePointExpandedView& view, unsigned action) {
    if (flightCommands_) flightCommands_->homePointExpandedViewTriggerAction(view, action);
}

void ZYRGSController::homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView& view, bool tracking) {
    if (flightCommands_) flightCommands_->homePointExpandedViewSwitchToTracking(view, tracking);
}

void ZYRGSController::gsLocateExpandedViewTriggerAction(ZYRGSLocateExpandedView& view, unsigned action) {
    if (flightCommands_) flightCommands_->gsLocateExpandedViewTriggerAction(view, action);
}

// The component builds its alerts with itself as delegate; an answer that
// reaches the controller is handed on all the same.
void ZYRGSController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) {
    if (flightCommands_) flightCommands_->ZYR_alertViewClickedButtonAtIndex(alert, index);
}
