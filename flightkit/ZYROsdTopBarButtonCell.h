/*
 * Gives a one-label settings row its class name and its outlet.
 */
#pragma once
// A tappable command row: only its title.

#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ZYRWidget/ZYRLabel.h"

inline constexpr const char kZYROsdTopBarButtonCell[] = "ZYROsdTopBarButtonCell";

class ZYROsdTopBarButtonCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarButtonCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }

private:
    // Held weakly, so titleLabel() gives null before the layout is bound or once the label is
    // gone.
    std::weak_ptr<ZYRLabel> titleLabel_;
};
