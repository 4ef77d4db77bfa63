/*
 * Binds firstLabel itself, then leaves the other outlets to registerFieldOutlets.
 */
#include "flightkit/ZYROsdTopBarSelectInputCell.h"

void ZYROsdTopBarSelectInputCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("firstLabel", firstLabel_);
    registerFieldOutlets(r);
}
