/*
 * Connects a slider row's labels and slider to its layout and stores its item texts and selected
 * index.
 */
#include "flight/kit/ZYROsdTopBarSliderCell.h"

void ZYROsdTopBarSliderCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("introLabel", introLabel_);
    r.outlet("slider", slider_);
}

void ZYROsdTopBarSliderCell::awakeFromNib() {}
// The list is moved into place, replacing the old one; the selected index keeps its value.
void ZYROsdTopBarSliderCell::setItems(std::vector<std::string> items) { items_ = std::move(items); }
void ZYROsdTopBarSliderCell::setSelectedIndex(std::uint32_t index) { selectedIndex_ = index; }
void ZYROsdTopBarSliderCell::sliderDown() {}
void ZYROsdTopBarSliderCell::sliderChange() {}
void ZYROsdTopBarSliderCell::sliderUp() {}
void ZYROsdTopBarSliderCell::showItem(std::uint32_t) {}
