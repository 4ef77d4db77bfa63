/*
 * Keeps a stored index and the segmented control in step, and tells the two sources of change
 * apart: setSelectedIndex writes both quietly, while segmentValueChange reads the control and
 * calls the completion.
 */
#include "flightkit/ZYROsdTopBarSegmentCell.h"

#include "ZYRWidget/ZYRUIKitText.h"

ZYROsdTopBarSegmentCell::ZYROsdTopBarSegmentCell() { initObject(); }

ZYROsdTopBarSegmentCell::ZYROsdTopBarSegmentCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ZYROsdTopBarCell(style, std::move(reuseIdentifier)) {
    initObject();
}

void ZYROsdTopBarSegmentCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("segmentControl", segmentControl_);
    r.action("segmentValueChange:", [this](ui::Control&, const ui::Event*) { segmentValueChange(); });
}

void ZYROsdTopBarSegmentCell::awakeFromNib() {
    ZYROsdTopBarCell::awakeFromNib();
    // Small enough for three short titles in the row.
    if (auto c = segmentControl()) c->setTitleFont(UIFontZYRUIKit::fontWithCustom(ZYRCustomFontBook, 11));
    // Repeats the constructors' reset, because their outlet was still empty and only the stored
    // index was set; now the control gets it too.
    initObject();
}

void ZYROsdTopBarSegmentCell::initObject() { setSelectedIndex(0); }

void ZYROsdTopBarSegmentCell::setSelectedIndex(std::int32_t index) {
    selectedIndex_ = index;
    if (auto c = segmentControl()) c->setSelectedSegmentIndex(index);
}

void ZYROsdTopBarSegmentCell::segmentValueChange() {
    auto c = segmentControl();
    if (!c || c->selectedSegmentIndex() == selectedIndex_) return;
    // Stored before the call, so the completion reads the new selectedIndex().
    selectedIndex_ = c->selectedSegmentIndex();
    if (selectedCompletion_) selectedCompletion_(selectedIndex_);
}
