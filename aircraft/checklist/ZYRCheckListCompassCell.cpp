/*
 * Binds the compass row's views and passes the taps on its two buttons to the blocks the owner
 * set. The calibrate button gets its title in awakeFromNib, which needs the outlet bound by then.
 */
#include "aircraft/checklist/ZYRCheckListCompassCell.h"

#include "ui/Control.h"
#include "ui/Strings.h"

void ZYRCheckListCompassCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("iconImageView", iconImageView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("dataLabel", dataLabel_);
    r.outlet("seperatorLineView", seperatorLineView_);
    r.outlet("errorView", errorView_);
    r.outlet("statusLabel", statusLabel_);
    r.outlet("calibrateButton", calibrateButton_);
    r.action("calibrateButtonAction:", [this](ui::Control&, const ui::Event*) { calibrateButtonAction(); });
    r.action("questionMarkButtonAction:", [this](ui::Control&, const ui::Event*) { questionMarkButtonAction(); });
}

void ZYRCheckListCompassCell::awakeFromNib() {
    // With no button bound the title is skipped without an error.
    if (auto b = calibrateButton()) b->setTitle(ui::localizedString("check_list_calibrateButton_title"));
}

void ZYRCheckListCompassCell::calibrateButtonAction() {
    // A tap before the owner has set a block does nothing.
    if (calibrateBlock_) calibrateBlock_();
}

void ZYRCheckListCompassCell::questionMarkButtonAction() {
    if (questionMarkBlock_) questionMarkBlock_();
}
