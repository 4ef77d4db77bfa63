#pragma once
// The live-view content of the flight screen's container: embeds one FPV
// screen controller filling its view. Made by the container's storyboard.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"

class ZYRFPVController;

class ZYRFPVContentController : public ZYRViewController {
public:
    ZYRFPVContentController();
    ~ZYRFPVContentController() override;
    std::string className() const override { return "ZYRFPVContentController"; }
    void viewDidLoad() override;

    // Made when the view loads.
    const std::shared_ptr<ZYRFPVController>& videoController() const { return videoController_; }

private:
    std::shared_ptr<ZYRFPVController> videoController_;
};
