/*
 * Binds the row's title and value labels to their outlets.
 */
#include "flightkit/ZYROsdTopBarInfoCell.h"

void ZYROsdTopBarInfoCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("infoLabel", infoLabel_);
}
