/*
 * Maps a slider's position to an index in items_. A drag runs from sliderDown, which sets
 * isSelecting_, through sliderChange, which only previews the item's text, to sliderUp, which
 * stores the index and may call the completion. While the flag is set, setSelectedIndex returns at
 * once, whoever calls it.
 */
#include "flightkit/ZYROsdTopBarSliderCell.h"

#include "ui/Image.h"
#include "ZYRWidget/ZYRUIKit.h"

namespace {
ui::ImagePtr capped(const char* name, double cap) {
    auto image = ui::Image::named(name);
    // A missing image gives null here instead of a call through an empty pointer.
    return image ? image->resizable({0, cap, 0, cap}) : nullptr;
}
}  // namespace

void ZYROsdTopBarSliderCell::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("introLabel", introLabel_);
    r.outlet("slider", slider_);
    r.action("sliderDown:", [this](ui::Control&, const ui::Event*) { sliderDown(); });
    r.action("sliderChange:", [this](ui::Control&, const ui::Event*) { sliderChange(); });
    r.action("sliderUp:", [this](ui::Control&, const ui::Event*) { sliderUp(); });
}

void ZYROsdTopBarSliderCell::awakeFromNib() {
    ZYROsdTopBarCell::awakeFromNib();
    selectedIndex_ = 0;
    auto s = slider();
    if (!s) return;
    s->setThumbImage(ui::Image::named(kThumbImage));
    s->setMinimumTrackImage(capped(kMinimumTrackImage, 5));
    s->setMaximumTrackImage(capped(kMaximumTrackImage, 4));
    setCustomEnable(*s, false);
}

void ZYROsdTopBarSliderCell::setItems(std::vector<std::string> items) {
    // An equal list returns early, so thumb, label and enabled state are left alone.
    if (items == items_) return;
    items_ = std::move(items);
    // An index past a shorter list would name no item: keep it on the list.
    if (!items_.empty() && selectedIndex_ >= items_.size()) selectedIndex_ = std::uint32_t(items_.size() - 1);
    // During a drag this does nothing, so thumb and label wait for sliderUp; the clamped index
    // above is kept all the same (index 4 with 3 items becomes 2).
    setSelectedIndex(selectedIndex_);
    // A slider with nothing to choose stays disabled.
    if (auto s = slider()) setCustomEnable(*s, !items_.empty());
}

void ZYROsdTopBarSliderCell::setSelectedIndex(std::uint32_t index) {
    if (isSelecting_) return;
    if (items_.empty()) {
        selectedIndex_ = 0;
        return;
    }
    if (index >= items_.size()) return;
    selectedIndex_ = index;
    showItem(index);
    if (auto s = slider()) UISliderZYRUIKit::setValueWithIndex(*s, index, unsigned(items_.size()));
}

void ZYROsdTopBarSliderCell::sliderDown() { isSelecting_ = true; }

void ZYROsdTopBarSliderCell::sliderChange() {
    auto s = slider();
    if (!s || items_.empty()) return;
    showItem(UISliderZYRUIKit::indexWithCount(*s, unsigned(items_.size())));
}

void ZYROsdTopBarSliderCell::sliderUp() {
    // Cleared first, or setSelectedIndex below would refuse the released step.
    isSelecting_ = false;
    auto s = slider();
    if (!s) return;
    std::uint32_t before = selectedIndex_;
    setSelectedIndex(UISliderZYRUIKit::indexWithCount(*s, unsigned(items_.size())));
    // Compared with the index from before the call, so a drag that ends where it began is not
    // reported.
    if (selectedIndex_ != before && selectCompletion_) selectCompletion_(selectedIndex_);
}

void ZYROsdTopBarSliderCell::showItem(std::uint32_t index) {
    if (index >= items_.size()) return;
    if (auto l = introLabel()) l->setText(items_[index]);
}
