/*
 * Binds the title and the busy indicator to their outlets.
 */
#include "flightkit/ZYROsdTopBarCustomButtonCell.h"

void ZYROsdTopBarCustomButtonCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("indicatorView", indicatorView_);
}
