/*
 * Binds the row's button and its "clickButton:" action, so that a tap runs the block the owner
 * set.
 */
#include "aircraft/checklist/ZYRCalibrateButtonCell.h"

#include "ui/Control.h"

void ZYRCalibrateButtonCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("button", button_);
    r.action("clickButton:", [this](ui::Control&, const ui::Event*) { clickButton(); });
}

void ZYRCalibrateButtonCell::clickButton() {
    if (clickBlock_) clickBlock_();
}
