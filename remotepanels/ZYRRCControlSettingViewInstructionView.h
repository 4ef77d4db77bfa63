#pragma once
// The footer under the custom-button choosers: one label of explanation.
// Laid out by "ZYRRCControlSettingViewInstructionView".

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRRCControlSettingViewInstructionView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRRCControlSettingViewInstructionView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    std::shared_ptr<ZYRLabel> insctructionLabel() const { return insctructionLabel_.lock(); }

private:
    std::weak_ptr<ZYRLabel> insctructionLabel_;
};
