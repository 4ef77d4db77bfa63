/*
 * Connects a pickup row's pull-down view and channel label to its layout by outlet name; touches
 * are resolved by the base cell's hit test with the same point and event.
 */
#include "flight/kit/ZYROsdTopBarPickupCell.h"

void ZYROsdTopBarPickupCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("pullDownView", pullDownView_);
    r.outlet("selectChannelLabel", selectChannelLabel_);
}

void ZYROsdTopBarPickupCell::awakeFromNib() {}
void ZYROsdTopBarPickupCell::setPickupList(const std::vector<std::string>&) {}
void ZYROsdTopBarPickupCell::setLabelText(const std::string&) {}
void ZYROsdTopBarPickupCell::didPullDownButton(ZYRPullDownView&, unsigned) {}
std::shared_ptr<ui::View> ZYROsdTopBarPickupCell::hitTest(ui::Point p, const ui::Event* event) {
    return ZYRTableViewCell::hitTest(p, event);
}
