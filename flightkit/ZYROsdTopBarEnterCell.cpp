/*
 * Binds the title, the only outlet this row keeps.
 */
#include "flightkit/ZYROsdTopBarEnterCell.h"

void ZYROsdTopBarEnterCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
}
