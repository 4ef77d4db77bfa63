/*
 * Binds the label outlet after those of the base view.
 */
#include "remotepanels/ZYRRCControlSettingViewInstructionView.h"

void ZYRRCControlSettingViewInstructionView::registerOutlets(ui::OutletRegistry& r) {
    ZYRView::registerOutlets(r);
    r.outlet("insctructionLabel", insctructionLabel_);
}
