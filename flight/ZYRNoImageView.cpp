#include "flight/ZYRNoImageView.h"

void ZYRNoImageView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("warningView", warningView_);
    outlets.outlet("warningLabel", warningLabel_);
}

void ZYRNoImageView::awakeFromNib() {}
