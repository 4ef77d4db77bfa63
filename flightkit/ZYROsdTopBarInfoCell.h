/*
 * Gives a title-and-value row its class name and outlets; the owner writes both texts.
 */
#pragma once
// A label and its value.

#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ZYRWidget/ZYRLabel.h"

// Also the registry key, so it must match the name used in layouts.
inline constexpr const char kZYROsdTopBarInfoCell[] = "ZYROsdTopBarInfoCell";

class ZYROsdTopBarInfoCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarInfoCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ZYRLabel> infoLabel() const { return infoLabel_.lock(); }

private:
    // Weak, so the accessors must be checked for null.
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ZYRLabel> infoLabel_;
};
