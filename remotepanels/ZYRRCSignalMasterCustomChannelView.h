#pragma once
// The master controller's custom stick mapping: the four flight movements
// (left/right, back/forward, down/up, turn). Held until its owner saves it;
// the save writes "RC_ControlMode". Laid out by "ZYRRCSignalMasterCustomChannelView".

#include <memory>
#include <string>

#include "remotepanels/ZYRRCSignalCustomChannelView.h"

class ZYRRCSignalMasterCustomChannelView : public ZYRRCSignalCustomChannelView {
public:
    using ZYRRCSignalCustomChannelView::ZYRRCSignalCustomChannelView;
    std::string className() const override { return "ZYRRCSignalMasterCustomChannelView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    std::uint8_t customChannelMode() const override { return 4; }
    void setupMode(const ControlModeData& config) override;
    void initUI() override;

private:
    std::weak_ptr<ZYRDragView> leftIcon_, rightIcon_, backIcon_, forwardIcon_, downIcon_, upIcon_, turnLeftIcon_, turnRightIcon_;
    std::weak_ptr<ZYRLabel> leftLabel_, rightLabel_, backLabel_, forwardLabel_, downLabel_, upLabel_, turnLeftLabel_, turnRightLabel_;
};
