#pragma once
// Placeholder of the master controller's stick-mode page: shows the selected
// mode and holds the custom-mapping page; the remote-controller pages
// replace it. Laid out by "ZYRRCSignalMasterChannelView".

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "aircraft/checklist/ZYRRCSignalMasterCustomChannelView.h"

class ZYRRCSignalMasterChannelView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRRCSignalMasterChannelView"; }
    void registerOutlets(ui::OutletRegistry& r) override;

    // 1 Japanese, 2 USA, 3 Chinese, 4 custom.
    void setControlMode(std::uint8_t mode);
    std::uint8_t controlMode() const { return controlMode_; }
    std::shared_ptr<ZYRRCSignalMasterCustomChannelView> masterCustomChannelView();

private:
    std::uint8_t controlMode_ = 0;
    std::weak_ptr<ZYRLabel> modeLabel_;
    std::shared_ptr<ZYRRCSignalMasterCustomChannelView> masterCustomChannelView_;
};
