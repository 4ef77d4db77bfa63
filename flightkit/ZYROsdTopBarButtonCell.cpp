/*
 * Binds the layout's title label to the cell's weak pointer.
 */
#include "flightkit/ZYROsdTopBarButtonCell.h"

void ZYROsdTopBarButtonCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
}
