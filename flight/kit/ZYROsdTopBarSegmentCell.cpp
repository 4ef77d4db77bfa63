/*
 * Holds the selected index of a segmented row and connects its title and control to the layout.
 * Construction and awakeFromNib both reset the index to 0, so set an index after the row has
 * woken.
 */
#include "flight/kit/ZYROsdTopBarSegmentCell.h"

ZYROsdTopBarSegmentCell::ZYROsdTopBarSegmentCell() { initObject(); }
ZYROsdTopBarSegmentCell::ZYROsdTopBarSegmentCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ZYRTableViewCell(style, std::move(reuseIdentifier)) {
    initObject();
}

void ZYROsdTopBarSegmentCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("segmentControl", segmentControl_);
}

void ZYROsdTopBarSegmentCell::awakeFromNib() { initObject(); }
void ZYROsdTopBarSegmentCell::initObject() { selectedIndex_ = 0; }
void ZYROsdTopBarSegmentCell::setSelectedIndex(std::int32_t index) { selectedIndex_ = index; }
void ZYROsdTopBarSegmentCell::segmentValueChange() {}
