/*
 * Keeps two parallel vectors, gauges and labels, in which index i stands for cell i + 1. A new
 * count rebuilds both, and a change of count, size, gap or label height goes on to refreshView,
 * which places the children by arithmetic on the group's width. The voltages are not filled in
 * here; the accessors hand out the children for that.
 */
#include "aircraft/battery/ZYRBatteryVoltageGroupView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"

namespace {
constexpr const char* kGroupUnknownVoltage = "N/A";
}  // namespace

void ZYRBatteryVoltageGroupView::awakeFromNib() {
    singleVoltageLabelHeight_ = 16;
    singleBatteryViewIntervalWidth_ = 6;
    setSingleBatteryNum(6);
}

void ZYRBatteryVoltageGroupView::setFrame(const ui::Rect& frame) {
    // Must be read before the base call replaces the old frame. A pure move needs no new layout,
    // because the children sit in the group's own coordinates.
    const bool resized = frame.size != this->frame().size;
    ZYRView::setFrame(frame);
    if (resized) refreshView();
}

void ZYRBatteryVoltageGroupView::setSingleBatteryNum(std::uint32_t n) {
    if (n == singleBatteryNum_) return;
    singleBatteryNum_ = n;
    for (const auto& v : singleBatteryViews_) v->removeFromSuperview();
    for (const auto& l : singleVoltageLabels_) l->removeFromSuperview();
    singleBatteryViews_.clear();
    singleVoltageLabels_.clear();
    const float fontSize = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 12.f : 10.f;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto label = std::make_shared<ZYRLabel>();
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setTextColor(ui::Color::white());
        label->setText(kGroupUnknownVoltage);
        setFontByCustom(*label, ZYRCustomFontBook, fontSize);
        label->setLineBreakMode(ui::LineBreakMode::Clip);
        auto gauge = std::make_shared<ZYRSingleBatteryVoltageView>(ui::Rect({0, 0}, frame().size));
        addSubview(label);
        addSubview(gauge);
        singleVoltageLabels_.push_back(std::move(label));
        singleBatteryViews_.push_back(std::move(gauge));
    }
    refreshView();
}

void ZYRBatteryVoltageGroupView::refreshView() {
    const std::uint32_t n = singleBatteryNum_;
    if (n == 0 || singleBatteryViews_.size() != n) return;
    const double w = frame().width(), h = frame().height();
    const double e = singleBatteryViewIntervalWidth_, labelH = singleVoltageLabelHeight_;
    // Each cell gets w / n points: its gauge with the gap e on both sides, and a label over the
    // full share, so the two have one centre. With w = 240, n = 6 and e = 6, d is 168 / 6 = 28;
    // gauges start at 6, 46, 86 and labels at 0, 40, 80.
    const double d = (w - 2 * e * n) / n;
    const double labelY = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPhone5 ? h - labelH : h - labelH + 5;
    for (std::uint32_t i = 0; i < n; ++i) {
        singleBatteryViews_[i]->setFrame({e + i * (d + 2 * e), 0, d, h - labelH});
        singleVoltageLabels_[i]->setFrame({i * w / n, labelY, w / n, labelH});
    }
}

void ZYRBatteryVoltageGroupView::setSingleBatteryViewIntervalWidth(float w) {
    singleBatteryViewIntervalWidth_ = w;
    refreshView();
}

void ZYRBatteryVoltageGroupView::setSingleVoltageLabelHeight(float h) {
    singleVoltageLabelHeight_ = h;
    refreshView();
}

// The gauge's next setCurrentVoltage picks green or red again and wipes the mark, so mark cells
// after setting voltages.
void ZYRBatteryVoltageGroupView::markCell(std::uint32_t cell, ui::Color color) {
    if (cell >= 1 && cell <= singleBatteryViews_.size()) singleBatteryViews_[cell - 1]->setVoltageColor(color);
}

void ZYRBatteryVoltageGroupView::setUnderVoltageCell(std::uint32_t cell) {
    underVoltageCell_ = cell;
    markCell(cell, ui::Color::red());
}

void ZYRBatteryVoltageGroupView::setBreakCell(std::uint32_t cell) {
    breakCell_ = cell;
    markCell(cell, ui::Color::gray(0.5));
}
