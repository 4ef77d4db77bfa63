#pragma once
// A row with a title and an on/off switch; a change by the pilot is reported
// through one block.

#include <functional>
#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ui/Switch.h"
#include "ZYRWidget/ZYRLabel.h"

inline constexpr const char kZYROsdTopBarSwitchCell[] = "ZYROsdTopBarSwitchCell";

class ZYROsdTopBarSwitchCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarSwitchCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Switch> switchButton() const { return switchButton_.lock(); }

    bool isSwitchOn() const { return isSwitchOn_; }
    // Stores the state and moves the switch to it; never calls the block.
    void setIsSwitchOn(bool on);
    void setSwitchCompletion(std::function<void(bool)> completion) { switchCompletion_ = std::move(completion); }
    // The switch's value-changed action.
    void switchValueChange();

private:
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ui::Switch> switchButton_;
    bool isSwitchOn_ = false;
    std::function<void(bool)> switchCompletion_;
};
