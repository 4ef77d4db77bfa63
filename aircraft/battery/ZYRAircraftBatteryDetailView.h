#pragma once
// A detail view with one label; nothing places it yet and its update does nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"

class ZYRAircraftBatteryDetailView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRAircraftBatteryDetailView"; }
    void registerOutlets(ui::OutletRegistry& r) override { r.outlet("detailLabel", detailLabel_); }
    std::shared_ptr<ZYRLabel> detailLabel() const { return detailLabel_.lock(); }
    void updateDetailWithState(std::uint32_t state) { (void)state; }

private:
    std::weak_ptr<ZYRLabel> detailLabel_;
};
