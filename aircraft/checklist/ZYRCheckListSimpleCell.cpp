/*
 * Connects the plain row's views to their layout names; the texts, colours and visibility are set
 * from outside through the accessors.
 */
#include "aircraft/checklist/ZYRCheckListSimpleCell.h"

void ZYRCheckListSimpleCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("iconImageView", iconImageView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("dataLabel", dataLabel_);
    r.outlet("buttonLabel", buttonLabel_);
    r.outlet("seperatorLineView", seperatorLineView_);
    r.outlet("indicatorImageView", indicatorImageView_);
}
