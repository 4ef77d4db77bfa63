/*
 * Binds a cell's title label and switch button to layout outlets and stores its on flag.
 */
#include "flight/kit/ZYROsdTopBarSwitchCell.h"

void ZYROsdTopBarSwitchCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("switchButton", switchButton_);
}

void ZYROsdTopBarSwitchCell::setIsSwitchOn(bool on) { isSwitchOn_ = on; }

void ZYROsdTopBarSwitchCell::switchValueChange() {}
