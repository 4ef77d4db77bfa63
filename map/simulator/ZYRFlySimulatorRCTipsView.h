#pragma once
// The ninth page of the simulator's tips: the remote controller's buttons and
// dials, each label with the text of its key.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Label.h"

class ZYRFlySimulatorRCTipsView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRFlySimulatorRCTipsView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Each label gets the text of its key.
    void viewDidInit() override;
    std::shared_ptr<ui::Label> gimbalDial() const { return gimbalDial_.lock(); }

private:
    std::weak_ptr<ui::Label> gimbalDial_, recording_, flightModeSwitch_, cameraSettingDial_, shutter_, playBack_, FAP_;
};
