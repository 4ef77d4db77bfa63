/*
 * Binds the title here and leaves the field outlets to the base.
 */
#include "flightkit/ZYROsdTopBarInputCell.h"

void ZYROsdTopBarInputCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    registerFieldOutlets(r);
}
