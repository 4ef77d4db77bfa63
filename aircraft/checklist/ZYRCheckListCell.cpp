/*
 * Binds the row's views by outlet name, after the base class has registered its own outlets; it
 * sets no text or image itself.
 */
#include "aircraft/checklist/ZYRCheckListCell.h"

void ZYRCheckListCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("iconImageView", iconImageView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("tipsLabel", tipsLabel_);
    r.outlet("dataLabel", dataLabel_);
    r.outlet("seperatorLineView", seperatorLineView_);
    r.outlet("accessoryImageView", accessoryImageView_);
    r.outlet("detailBackgroundImageView", detailBackgroundImageView_);
}
