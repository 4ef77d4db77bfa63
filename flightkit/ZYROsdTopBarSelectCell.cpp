/*
 * Holds a choice of 0 or 1 and mirrors it in the selected state of two buttons. Both taps go
 * through choose, which applies the index with setSelectedIndex and then calls the completion.
 */
#include "flightkit/ZYROsdTopBarSelectCell.h"

void ZYROsdTopBarSelectCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("title", title_);
    r.outlet("firstLabel", firstLabel_);
    r.outlet("secondLabel", secondLabel_);
    r.outlet("firstButton", firstButton_);
    r.outlet("secondButton", secondButton_);
    r.action("firstButtonAction:", [this](ui::Control&, const ui::Event*) { firstButtonAction(); });
    r.action("secondButtonAction:", [this](ui::Control&, const ui::Event*) { secondButtonAction(); });
}

void ZYROsdTopBarSelectCell::awakeFromNib() {
    ZYROsdTopBarCell::awakeFromNib();
    setSelectedIndex(0);
}

void ZYROsdTopBarSelectCell::setSelectedIndex(std::uint32_t index) {
    if (index >= 2) return;
    selectedIndex_ = index;
    if (auto b = firstButton()) b->setSelected(index == 0);
    if (auto b = secondButton()) b->setSelected(index == 1);
}

void ZYROsdTopBarSelectCell::firstButtonAction() { choose(0); }
void ZYROsdTopBarSelectCell::secondButtonAction() { choose(1); }

void ZYROsdTopBarSelectCell::choose(std::uint32_t index) {
    // A tap on the button already chosen changes nothing and is not reported: with 1 stored,
    // choose(1) returns here, choose(0) goes on.
    if (selectedIndex_ == index) return;
    setSelectedIndex(index);
    if (selectCompletion_) selectCompletion_(index);
}
