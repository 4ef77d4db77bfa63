#pragma once
// The flight status rules: from the flight state model's OSD, low-frequency,
// landing-gear and status-word pushes and the fly-limit state, the top bar's
// warning bits, the mode voices, the take-off refusals with their alerts,
// the mode-switch warnings, the home-point and limit voices, the landing
// gear's tips; its views are the flight tips (height, type, distance, the
// cancel buttons) and the fly-limit bar, both from their own layouts, which
// the hub places. Decisions: ZYROsdFlightStatusModel.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYROsdFlightStatusModel.h"
#include "flightkit/ZYRFlightTipsView.h"
#include "fnd/Observation.h"
#include "telemetry/ZYRFlightState.h"

class ZYRFlyLimitStateView;
class ZYRInfoAlertView;
class ZYRNewbieAlertView;

class ZYROsdFlightStatusController : public ZYRViewController, public ZYRFlightTipsViewDelegate {
public:
    static std::shared_ptr<ZYROsdFlightStatusController> create();
    std::string className() const override { return "ZYROsdFlightStatusController"; }

    std::shared_ptr<ZYRFlightTipsView> flightTipsView() const { return flightTipsView_; }
    std::shared_ptr<ZYRFlyLimitStateView> flyLimitStateView() const { return flyLimitStateView_; }
    const ZYROsdFlightStatusModel& model() const { return model_; }

    // The distance to home the instruments show.
    void showDistance(float distance);
    void didFlightTipsViewCancelAction(ZYRFlightTipsView& view, int type) override;
    // The fly-limit state the flight-controller logic holds.
    void updateFlightLimitState();

private:
    void observe();
    void onFlightState(const ZYRFlightState& s, ZYRFlightFields changed);
    void onOsd(const ZYROsdStruct& r, int osdVersion);
    void onHome(const OsdHomeData& h, int osdVersion);
    void showTakeoffRefusal(int reason);

    ZYROsdFlightStatusModel model_;
    std::shared_ptr<ZYRFlightTipsView> flightTipsView_;
    std::shared_ptr<ZYRFlyLimitStateView> flyLimitStateView_;
    std::shared_ptr<ZYRInfoAlertView> needUpgradeAlertView_;
    std::shared_ptr<ZYRNewbieAlertView> noviceNoGPSAlertView_;
    std::vector<fnd::Observation> tokens_;
};
