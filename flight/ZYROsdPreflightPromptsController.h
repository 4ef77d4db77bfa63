#pragma once
// The pre-flight prompts: the check list (a panel of the flight screen,
// opened by itself on a first look with the motors off and while the IMU
// warms up, or from the top bar), the beginner alerts and the compass
// calibration's alert, from the flight state model's OSD and low-frequency
// pushes; the smart battery's temperature in the open list. The panel and
// the alerts have their own layouts. Decisions: ZYROsdPreflightPromptsModel.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "flight/ZYROsdPreflightPromptsModel.h"
#include "fnd/Observation.h"
#include "telemetry/ZYRFlightState.h"

class ZYRCompassAdjustAlertView;
class ZYRNewbieAlertView;
class ZYROsdHubPlace;

class ZYROsdPreflightPromptsController : public ZYRViewController,
                                         public ZYRCheckListViewDelegate,
                                         public ZYRAlertViewDelegate {
public:
    static std::shared_ptr<ZYROsdPreflightPromptsController> create(std::shared_ptr<ZYROsdHubPlace> place);
    std::string className() const override { return "ZYROsdPreflightPromptsController"; }

    void showCheckListView();
    // The list stays open: it only marks the IMU as ready; the pilot closes it.
    void hideCheckListView();
    void checkListViewHide(ZYRCheckListView& view) override;
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) override;

    std::shared_ptr<ZYRCheckListView> checkListView() const { return checkListView_; }
    std::shared_ptr<ZYRCompassAdjustAlertView> compassAlert() const { return compassAdjustAlertView_; }
    std::shared_ptr<ZYRNewbieAlertView> noviceAlert() const { return noviceGPSAlertView_; }
    const ZYROsdPreflightPromptsModel& model() const { return model_; }

private:
    void onFlightState(const ZYRFlightState& s, ZYRFlightFields changed);
    void onHome(const OsdHomeData& h);
    void updateProductType();

    ZYROsdPreflightPromptsModel model_;
    std::shared_ptr<ZYROsdHubPlace> place_;
    std::shared_ptr<ZYRCheckListView> checkListView_;
    std::shared_ptr<ZYRNewbieAlertView> noviceGPSAlertView_;
    std::shared_ptr<ZYRCompassAdjustAlertView> compassAdjustAlertView_;
    std::vector<fnd::Observation> tokens_;
};
