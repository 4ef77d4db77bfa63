/*
 * Binds the title and the three name/value label pairs by outlet name; each string must match the
 * name the layout uses.
 */
#include "flightkit/ZYROsdTopBarVersionCell.h"

void ZYROsdTopBarVersionCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("versionName1", versionName1_);
    r.outlet("versionValue1", versionValue1_);
    r.outlet("versionName2", versionName2_);
    r.outlet("versionValue2", versionValue2_);
    r.outlet("versionName3", versionName3_);
    r.outlet("versionValue3", versionValue3_);
}
