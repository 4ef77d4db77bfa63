/*
 * Binds the contact row's two labels to their outlet names.
 */
#include "flightkit/ZYROsdTopBarContactCell.h"

void ZYROsdTopBarContactCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("contactNameLabel", contactNameLabel_);
    r.outlet("contactValueLabel", contactValueLabel_);
}
