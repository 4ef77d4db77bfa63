#pragma once
// The instruments: the attitude and radar view (its own layout) fed from the
// flight state model (the aircraft, the home point, the gimbal, the remote
// controller's position) and from the phone's position and heading; the
// distance to home it shows goes to the flight-controller logic and, through
// the hub, to the flight tips. The hub places its view.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYRAttitudeView.h"
#include "fnd/Observation.h"
#include "geo/Location.h"

namespace geo {
class LocationManager;
}

class ZYROsdInstrumentsController : public ZYRViewController, public ZYRAttitudeViewDelegate {
public:
    static std::shared_ptr<ZYROsdInstrumentsController> create();
    ~ZYROsdInstrumentsController() override;
    std::string className() const override { return "ZYROsdInstrumentsController"; }
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    std::shared_ptr<ZYRAttitudeView> attitudeView() const { return attitudeView_; }
    // Where the distance to home goes besides the flight-controller logic.
    void setDistanceBlock(std::function<void(float)> block) { distanceBlock_ = std::move(block); }
    void attitudeViewDidUpdateDistance(ZYRAttitudeView& view, float distance) override;

    // ---- The phone's position and heading (location goes on while hidden: the flight records keep it)
    void didUpdateLocations(const std::vector<geo::Location>& locations);
    void didUpdateHeading(const geo::Heading& heading);

private:
    void showFlightState(const ZYRFlightState& s, ZYRFlightFields changed);
    void startMotionManager();

    std::shared_ptr<ZYRAttitudeView> attitudeView_;
    std::function<void(float)> distanceBlock_;
    std::unique_ptr<geo::LocationManager> locationManager_;
    fnd::Observation flightToken_;
};
