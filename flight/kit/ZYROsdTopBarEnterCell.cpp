/*
 * Connects the layout's title label to this settings row's field.
 */
#include "flight/kit/ZYROsdTopBarEnterCell.h"

void ZYROsdTopBarEnterCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
}
