#pragma once
// The battery panel's row of cell gauges: one gauge and one voltage label per
// cell (4 or 6), made in code and laid out across the group's width with a
// gap on each side of every gauge and the labels in a row beneath.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "aircraft/battery/ZYRSingleBatteryVoltageView.h"

class ZYRBatteryVoltageGroupView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRBatteryVoltageGroupView"; }
    // Label height 16, gap 6, six cells.
    void awakeFromNib() override;

    std::uint32_t singleBatteryNum() const { return singleBatteryNum_; }
    // A new count replaces the gauges and labels ("N/A"); the same count keeps them.
    void setSingleBatteryNum(std::uint32_t n);
    void refreshView();
    float singleBatteryViewIntervalWidth() const { return singleBatteryViewIntervalWidth_; }
    void setSingleBatteryViewIntervalWidth(float w);
    float singleVoltageLabelHeight() const { return singleVoltageLabelHeight_; }
    void setSingleVoltageLabelHeight(float h);
    // Cell numbers from 1; 0 or past the gauges marks nothing.
    std::uint32_t underVoltageCell() const { return underVoltageCell_; }
    void setUnderVoltageCell(std::uint32_t cell);
    std::uint32_t breakCell() const { return breakCell_; }
    void setBreakCell(std::uint32_t cell);

    const std::vector<std::shared_ptr<ZYRSingleBatteryVoltageView>>& singleBatteryViews() const {
        return singleBatteryViews_;
    }
    const std::vector<std::shared_ptr<ZYRLabel>>& singleVoltageLabels() const { return singleVoltageLabels_; }

    void setFrame(const ui::Rect& frame) override;

private:
    void markCell(std::uint32_t cell, ui::Color color);
    std::uint32_t singleBatteryNum_ = 0;
    std::vector<std::shared_ptr<ZYRSingleBatteryVoltageView>> singleBatteryViews_;
    std::vector<std::shared_ptr<ZYRLabel>> singleVoltageLabels_;
    float singleVoltageLabelHeight_ = 16;
    float singleBatteryViewIntervalWidth_ = 6;
    std::uint32_t underVoltageCell_ = 0, breakCell_ = 0;
};
