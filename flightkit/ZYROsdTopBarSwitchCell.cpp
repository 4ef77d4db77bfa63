/*
 * Keeps isSwitchOn_ equal to the switch and reports a change that came from the control.
 */
#include "flightkit/ZYROsdTopBarSwitchCell.h"

void ZYROsdTopBarSwitchCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("switchButton", switchButton_);
    r.action("switchValueChange:", [this](ui::Control&, const ui::Event*) { switchValueChange(); });
}

void ZYROsdTopBarSwitchCell::setIsSwitchOn(bool on) {
    isSwitchOn_ = on;
    if (auto s = switchButton()) s->setOn(on);
}

void ZYROsdTopBarSwitchCell::switchValueChange() {
    auto s = switchButton();
    // setIsSwitchOn stores before it moves the switch, so an event raised by that move would match
    // and stop here.
    if (!s || s->isOn() == isSwitchOn_) return;
    isSwitchOn_ = s->isOn();
    if (switchCompletion_) switchCompletion_(isSwitchOn_);
}
