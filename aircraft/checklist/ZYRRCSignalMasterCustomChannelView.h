#pragma once
// Placeholder of the master controller's custom stick-mapping page, with the
// members the check list calls; the remote-controller pages replace it.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "protocol/commands/ZYRRCRecords.h"

class ZYRRCSignalMasterCustomChannelView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRRCSignalMasterCustomChannelView"; }

    const ControlModeData& config() const { return config_; }
    void setConfig(const ControlModeData& config) { config_ = config; }
    // Hands the mapping on; so far it is kept as the saved one.
    void saveConfig() { savedConfig_ = config_; ++saveCount_; }
    const ControlModeData& savedConfig() const { return savedConfig_; }
    int saveCount() const { return saveCount_; }

private:
    ControlModeData config_{};
    ControlModeData savedConfig_{};
    int saveCount_ = 0;
};
