#pragma once
// A row that opens a sub-page: its title and a disclosure mark.

#include <memory>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ZYRWidget/ZYRLabel.h"

inline constexpr const char kZYROsdTopBarEnterCell[] = "ZYROsdTopBarEnterCell";

class ZYROsdTopBarEnterCell : public ZYROsdTopBarCell {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarEnterCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }

private:
    std::weak_ptr<ZYRLabel> titleLabel_;
};
