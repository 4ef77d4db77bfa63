#pragma once
// A row with a label, a number field and a line about what it takes (the
// number-field row of the choice-and-value groups).

#include <memory>

#include "flightkit/ZYROsdTopBarNumberFieldCell.h"

inline constexpr const char kZYROsdTopBarSelectInputCell[] = "ZYROsdTopBarSelectInputCell";

class ZYROsdTopBarSelectInputCell : public ZYROsdTopBarNumberFieldCell {
public:
    using ZYROsdTopBarNumberFieldCell::ZYROsdTopBarNumberFieldCell;
    std::string className() const override { return kZYROsdTopBarSelectInputCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> firstLabel() const { return firstLabel_.lock(); }

private:
    std::weak_ptr<ZYRLabel> firstLabel_;
};
