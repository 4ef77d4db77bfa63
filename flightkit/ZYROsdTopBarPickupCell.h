#pragma once
// A row with a pull-down list and a label; the pilot's choice is reported
// through one block. The opened list reaches outside the cell and still gets
// its touches.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flightkit/ZYROsdTopBarCell.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRPullDownView.h"

inline constexpr const char kZYROsdTopBarPickupCell[] = "ZYROsdTopBarPickupCell";

class ZYROsdTopBarPickupCell : public ZYROsdTopBarCell, public ZYRPullDownButtonDelegate {
public:
    using ZYROsdTopBarCell::ZYROsdTopBarCell;
    std::string className() const override { return kZYROsdTopBarPickupCell; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void awakeFromNib() override;

    // The list itself: its user sets the chosen index, the open state, the
    // list's colour and the block run when it opens.
    std::shared_ptr<ZYRPullDownView> pullDownView() const { return pullDownView_.lock(); }
    std::shared_ptr<ZYRLabel> selectChannelLabel() const { return selectChannelLabel_.lock(); }

    void setPickupList(const std::vector<std::string>& list);
    void setLabelText(const std::string& text);
    void setSelectChannelCompletion(std::function<void(std::uint32_t)> completion) {
        selectChannelCompletion_ = std::move(completion);
    }

    void didPullDownButton(ZYRPullDownView& view, unsigned selectIndex) override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

private:
    std::weak_ptr<ZYRPullDownView> pullDownView_;
    std::weak_ptr<ZYRLabel> selectChannelLabel_;
    std::function<void(std::uint32_t)> selectChannelCompletion_;
};
