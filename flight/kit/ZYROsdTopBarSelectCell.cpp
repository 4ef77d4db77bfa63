/*
 * Connects a two-choice row's labels and buttons to its layout and remembers the selected choice.
 */
#include "flight/kit/ZYROsdTopBarSelectCell.h"

void ZYROsdTopBarSelectCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("title", title_);
    r.outlet("firstLabel", firstLabel_);
    r.outlet("secondLabel", secondLabel_);
    r.outlet("firstButton", firstButton_);
    r.outlet("secondButton", secondButton_);
}

void ZYROsdTopBarSelectCell::awakeFromNib() {}
// Valid choices are 0 and 1; a larger index is ignored and the earlier selection stays.
void ZYROsdTopBarSelectCell::setSelectedIndex(std::uint32_t index) { if (index < 2) selectedIndex_ = index; }
void ZYROsdTopBarSelectCell::firstButtonAction() {}
void ZYROsdTopBarSelectCell::secondButtonAction() {}
void ZYROsdTopBarSelectCell::choose(std::uint32_t) {}
