/*
 * Declares a row that takes its title and indicator from the layout as outlets and hands them out
 * through getters.
 */
#pragma once
// A command row with a busy indicator beside its title.

#include <memory>

#include "ui/ActivityIndicatorView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"

inline constexpr const char kZYROsdTopBarCustomButtonCell[] = "ZYROsdTopBarCustomButtonCell";

class ZYROsdTopBarCustomButtonCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYROsdTopBarCustomButtonCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // Null until the outlet is connected and again after the label is gone, so callers must test
    // the result.
    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> indicatorView() const { return indicatorView_.lock(); }

private:
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ui::ActivityIndicatorView> indicatorView_;
};
