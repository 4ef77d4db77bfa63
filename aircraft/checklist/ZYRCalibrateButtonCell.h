/*
 * A table row with one button whose tap is handed to a block supplied by the owner; the row itself
 * does no calibrating.
 */
#pragma once
// A row holding one calibration button.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRTableViewCell.h"
#include "ui/Button.h"

inline constexpr const char kZYRCalibrateButtonCell[] = "ZYRCalibrateButtonCell";

class ZYRCalibrateButtonCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRCalibrateButtonCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // Runs the block when one is set.
    void clickButton();
    // Replaces the earlier block; passing an empty function makes taps do nothing.
    void setClickBlock(std::function<void()> b) { clickBlock_ = std::move(b); }
    std::shared_ptr<ui::Button> button() const { return button_.lock(); }

private:
    std::weak_ptr<ui::Button> button_;
    std::function<void()> clickBlock_;
};
