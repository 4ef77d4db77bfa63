#include "flightkit/ZYROsdTopBarPickupCell.h"

void ZYROsdTopBarPickupCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("pullDownView", pullDownView_);
    r.outlet("selectChannelLabel", selectChannelLabel_);
}

void ZYROsdTopBarPickupCell::awakeFromNib() {
    ZYROsdTopBarCell::awakeFromNib();
    // The cell is its list's delegate; it is always held by a shared pointer
    // by then (made by the loader or a table).
    if (auto list = pullDownView())
        if (auto self = std::dynamic_pointer_cast<ZYROsdTopBarPickupCell>(weak_from_this().lock()))
            list->setDelegate(std::weak_ptr<ZYRPullDownButtonDelegate>(self));
}

void ZYROsdTopBarPickupCell::setPickupList(const std::vector<std::string>& list) {
    if (auto l = pullDownView()) l->setItems(list);
}

void ZYROsdTopBarPickupCell::setLabelText(const std::string& text) {
    if (auto l = selectChannelLabel()) l->setText(text);
}

void ZYROsdTopBarPickupCell::didPullDownButton(ZYRPullDownView&, unsigned selectIndex) {
    if (selectChannelCompletion_) selectChannelCompletion_(selectIndex);
}

std::shared_ptr<ui::View> ZYROsdTopBarPickupCell::hitTest(ui::Point p, const ui::Event* event) {
    if (isHidden()) return nullptr;
    // The opened list reaches outside the cell: offer the point to it first.
    if (auto list = pullDownView())
        if (auto hit = list->hitTest(list->convertPointFrom(p, this), event)) return hit;
    return ZYROsdTopBarCell::hitTest(p, event);
}
