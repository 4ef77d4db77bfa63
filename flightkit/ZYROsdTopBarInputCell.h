#pragma once
// A row with a title, a number field and a line about what it takes.

#include <memory>

#include "flightkit/ZYROsdTopBarNumberFieldCell.h"

inline constexpr const char kZYROsdTopBarInputCell[] = "ZYROsdTopBarInputCell";

class ZYROsdTopBarInputCell : public ZYROsdTopBarNumberFieldCell {
public:
    using ZYROsdTopBarNumberFieldCell::ZYROsdTopBarNumberFieldCell;
    std::string className() const override { return kZYROsdTopBarInputCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }

private:
    std::weak_ptr<ZYRLabel> titleLabel_;
};
