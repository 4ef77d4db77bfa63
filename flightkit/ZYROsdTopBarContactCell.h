/*
 * Gives a two-label contact row its class name and outlets; the owner sets both texts through the
 * accessors.
 */
#pragma once
// A contact kind and its value.

#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ZYRWidget/ZYRLabel.h"

// Also the registry key, so layouts and tables must use exactly this string.
inline constexpr const char kZYROsdTopBarContactCell[] = "ZYROsdTopBarContactCell";

class ZYROsdTopBarContactCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarContactCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> contactNameLabel() const { return contactNameLabel_.lock(); }
    std::shared_ptr<ZYRLabel> contactValueLabel() const { return contactValueLabel_.lock(); }

private:
    // Not owned here: the accessors give null when no label is bound.
    std::weak_ptr<ZYRLabel> contactNameLabel_;
    std::weak_ptr<ZYRLabel> contactValueLabel_;
};
