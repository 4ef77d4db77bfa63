#pragma once
// The top bar's flight part: the flight mode, satellites, both links, the
// battery's percentage, fault and flight-time bar, from the flight state
// model; what a module's going resets there; the remote controller's
// master-slave state. Its view is the top bar (ZYROsdTopBarView, its own
// layout), which the hub places. It is the tips centre's host: the warning
// line goes into its bar. The camera's part of the bar is
// ZYROsdCameraBarController's.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYROsdTopBarView.h"
#include "flightkit/ZYRTopbarWarningState.h"
#include "fnd/Observation.h"
#include "telemetry/ZYRFlightState.h"

class ZYROsdStatusBarController : public ZYRViewController {
public:
    // The bar, observing the flight state from now on.
    static std::shared_ptr<ZYROsdStatusBarController> create();
    std::string className() const override { return "ZYROsdStatusBarController"; }
    void viewDidLoad() override;

    std::shared_ptr<ZYROsdTopBarView> osdTopBarView() const { return osdTopBarView_; }

private:
    // The display the tips centre writes the warning line into: an aliasing
    // member that expires with this controller.
    struct TopbarHost : ZYRTopbarWarningHost {
        const ZYROsdStatusBarController* owner = nullptr;
        std::shared_ptr<ZYRTopbarWarningDisplay> osdTopBarView() const override;
    };

    void observe();
    void showFlightState(const ZYRFlightState& s, ZYRFlightFields changed);

    std::shared_ptr<ZYROsdTopBarView> osdTopBarView_;
    TopbarHost topbarHost_;
    fnd::Observation flightToken_;
};
