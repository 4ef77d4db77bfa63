#pragma once
// The battery, link and gimbal rules: from the flight state model, the top
// bar's warning bits of the battery level, the smart battery's faults, both
// links and the remote controller's battery; the full-screen flashing
// background of a critical battery; the first-charge alert; the gimbal's
// calibration tips and its yaw-limit marks. Its views (the background and
// the two marks) come from its layout; the hub places them. Decisions:
// ZYROsdBatteryLinkModel.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYROsdBatteryLinkModel.h"
#include "fnd/Observation.h"
#include "telemetry/ZYRFlightState.h"

class ZYRImageView;
namespace ui {
class ImageView;
}

class ZYROsdBatteryLinkController : public ZYRViewController {
public:
    // Its views loaded, observing the flight state from now on.
    static std::shared_ptr<ZYROsdBatteryLinkController> create();
    ZYROsdBatteryLinkController();
    std::string className() const override { return "ZYROsdBatteryLinkController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidDisappear(bool animated) override;

    std::shared_ptr<ui::ImageView> warningBgImageView() const { return warningBgImageView_; }
    std::shared_ptr<ZYRImageView> gimbalLeftLimitWarningView() const { return gimbalLeftLimitWarningView_; }
    std::shared_ptr<ZYRImageView> gimbalRightLimitWarningView() const { return gimbalRightLimitWarningView_; }
    const ZYROsdBatteryLinkModel& model() const { return model_; }

    void startWarningBg();
    void stopWarningBg();

private:
    void onFlightState(const ZYRFlightState& s, ZYRFlightFields changed);
    void onGimbal(const GimbalData& g);

    ZYROsdBatteryLinkModel model_;
    std::shared_ptr<ui::ImageView> warningBgImageView_;
    std::shared_ptr<ZYRImageView> gimbalLeftLimitWarningView_, gimbalRightLimitWarningView_;
    fnd::Observation flightToken_;
};
