#pragma once
// The control settings' row of the two custom-button choosers (C1 left, C2
// right). A touch goes to the choosers first, so that an open list reaching
// beyond the row still takes it. Laid out by "ZYRRCControlSettingCustomFunctionCell".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRPullDownView.h"
#include "ZYRWidget/ZYRTableViewCell.h"

inline constexpr const char kZYRRCControlSettingCustomFunctionCell[] = "ZYRRCControlSettingCustomFunctionCell";

class ZYRRCControlSettingCustomFunctionCell : public ZYRTableViewCell {
public:
    using ZYRTableViewCell::ZYRTableViewCell;
    std::string className() const override { return kZYRRCControlSettingCustomFunctionCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    std::shared_ptr<ZYRPullDownView> pullDownButtonLeft() const { return pullDownButtonLeft_.lock(); }
    std::shared_ptr<ZYRPullDownView> pulldownButtonRight() const { return pulldownButtonRight_.lock(); }

private:
    std::weak_ptr<ZYRPullDownView> pullDownButtonLeft_, pulldownButtonRight_;
};
