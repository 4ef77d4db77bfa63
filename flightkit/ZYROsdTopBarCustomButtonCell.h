/*
 * Gives a command row its class name and two outlets, a title and an activity indicator.
 */
#pragma once
// A command row with a busy indicator beside its title.

#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ui/ActivityIndicatorView.h"
#include "ZYRWidget/ZYRLabel.h"

// Also the registry key, so layouts must name the class exactly so.
inline constexpr const char kZYROsdTopBarCustomButtonCell[] = "ZYROsdTopBarCustomButtonCell";

class ZYROsdTopBarCustomButtonCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarCustomButtonCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> indicatorView() const { return indicatorView_.lock(); }

private:
    std::weak_ptr<ZYRLabel> titleLabel_;
    // This class neither starts nor stops the indicator; the owner does so through
    // indicatorView(), which may give null.
    std::weak_ptr<ui::ActivityIndicatorView> indicatorView_;
};
