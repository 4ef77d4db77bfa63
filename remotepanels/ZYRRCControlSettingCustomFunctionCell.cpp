/*
 * Binds the two choosers to the layout and offers a touch to them before the row itself, left
 * first. A missing or hidden chooser is passed over, and the base class takes what neither claims.
 */
#include "remotepanels/ZYRRCControlSettingCustomFunctionCell.h"

void ZYRRCControlSettingCustomFunctionCell::registerOutlets(ui::OutletRegistry& r) {
    ZYRTableViewCell::registerOutlets(r);
    r.outlet("pullDownButtonLeft", pullDownButtonLeft_);
    r.outlet("pulldownButtonRight", pulldownButtonRight_);
}

std::shared_ptr<ui::View> ZYRRCControlSettingCustomFunctionCell::hitTest(ui::Point p, const ui::Event* event) {
    for (const auto& chooser : {pullDownButtonLeft(), pulldownButtonRight()}) {
        if (!chooser || chooser->isHidden()) continue;
        if (auto hit = chooser->hitTest(convertPointTo(p, chooser.get()), event)) return hit;
    }
    return ZYRTableViewCell::hitTest(p, event);
}
