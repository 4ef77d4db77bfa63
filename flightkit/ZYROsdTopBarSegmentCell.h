#pragma once
// A row with a title and a segmented control; a new segment chosen by the
// pilot is reported through one block.

#include <cstdint>
#include <functional>
#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ui/SegmentedControl.h"
#include "ZYRWidget/ZYRLabel.h"

inline constexpr const char kZYROsdTopBarSegmentCell[] = "ZYROsdTopBarSegmentCell";

class ZYROsdTopBarSegmentCell : public ZYROsdTopBarCell {
public:
    // Every initialiser selects index 0 (initObject).
    ZYROsdTopBarSegmentCell();
    explicit ZYROsdTopBarSegmentCell(ui::TableViewCellStyle style, std::string reuseIdentifier = {});
    std::string className() const override { return kZYROsdTopBarSegmentCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::SegmentedControl> segmentControl() const { return segmentControl_.lock(); }

    std::int32_t selectedIndex() const { return selectedIndex_; }
    // Stores the index and selects the segment; never calls the block.
    void setSelectedIndex(std::int32_t index);
    void setSelectedCompletion(std::function<void(std::int32_t)> completion) {
        selectedCompletion_ = std::move(completion);
    }
    // The control's value-changed action.
    void segmentValueChange();

private:
    void initObject();
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ui::SegmentedControl> segmentControl_;
    std::int32_t selectedIndex_ = 0;
    std::function<void(std::int32_t)> selectedCompletion_;
};
