/*
 * Connects the cell's title and text view to the layout's outlets, after the base cell's own.
 */
#include "aircraft/battery/ZYRAircraftBatteryDetailCell.h"

void ZYRAircraftBatteryDetailCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("textView", textView_);
}
