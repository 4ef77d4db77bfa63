/*
 * Connects the self-test error row's three views to the names used in its layout.
 */
#include "aircraft/checklist/ZYRCheckListSelfTestCell.h"

void ZYRCheckListSelfTestCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("checkLabel", checkLabel_);
    r.outlet("iconImageView", iconImageView_);
    r.outlet("seperatorLine", seperatorLine_);
}
