#pragma once
// A row of the battery history page: its title and the fault list beneath.
// Laid out by "ZYRAircraftBatteryDetailCell".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "ui/TextView.h"

inline constexpr const char* kZYRAircraftBatteryDetailCell = "ZYRAircraftBatteryDetailCell";

class ZYRAircraftBatteryDetailCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRAircraftBatteryDetailCell; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::shared_ptr<ZYRLabel> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::TextView> textView() const { return textView_.lock(); }

private:
    std::weak_ptr<ZYRLabel> titleLabel_;
    std::weak_ptr<ui::TextView> textView_;
};
