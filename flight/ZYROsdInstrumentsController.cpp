/*
 * Joins two sources in one attitude view: flight state changes, handed over by the model's
 * observer, and the phone's location and heading, handed over by a location manager that starts
 * when the view appears. Data also flows back, as the view reports its distance through the
 * delegate call and that value is passed on. The view may be missing when its layout failed to
 * load, so the methods that feed it test for null first.
 */
#include "flight/ZYROsdInstrumentsController.h"

#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "flight/ZYROsdHubPlace.h"
#include "geo/LocationManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "telemetry/ZYRFlightStateRecords.h"
#include "ui/Screen.h"

namespace osd_instruments {
constexpr int kOrientationLandscapeLeft = 4;
}  // namespace osd_instruments

std::shared_ptr<ZYROsdInstrumentsController> ZYROsdInstrumentsController::create() {
    auto controller = std::make_shared<ZYROsdInstrumentsController>();
    controller->attitudeView_ = osdLoadedView(ZYRAttitudeView::create(), "ZYRAttitudeView");
    if (controller->attitudeView_)
        controller->attitudeView_->setDelegate(std::weak_ptr<ZYRAttitudeViewDelegate>(controller));
    auto model = ZYRFlightStateModel::sharedInstance();
    // The observer gets a plain pointer so that the callback does not own the controller and keep
    // it alive.
    auto* raw = controller.get();
    controller->flightToken_ =
        model->observe([raw](const ZYRFlightState& s, ZYRFlightFields changed) { raw->showFlightState(s, changed); });
    // Shows the state the model already holds, so the view need not wait for the next change.
    controller->showFlightState(model->state(), ZYRFlightStateRecords::present(model->state()));
    return controller;
}

ZYROsdInstrumentsController::~ZYROsdInstrumentsController() = default;

void ZYROsdInstrumentsController::showFlightState(const ZYRFlightState& s, ZYRFlightFields changed) {
    auto attitude = attitudeView_;
    if (!attitude) return;
    const bool rcPosition =
        s.known.contains(ZYRFlightField::RCPosition) && geo::isValid({s.rcPosition.latitude, s.rcPosition.longitude});
    // The reset comes before the updates below; run after them, it would wipe what this same
    // change brings.
    if (changed.contains(ZYRFlightField::FlightControllerConnected) && !s.flightControllerConnected) {
        attitude->reset();
        // The remote controller's position outlives the flight controller.
        if (rcPosition) attitude->updateRemoteControlCoordinate({s.rcPosition.latitude, s.rcPosition.longitude});
    }
    if (changed.contains(ZYRFlightField::RCPosition) && rcPosition)
        attitude->updateRemoteControlCoordinate({s.rcPosition.latitude, s.rcPosition.longitude});
    // The orientation is read again on each OSD push, so a turned screen reaches the view with the
    // next push.
    if (changed.contains(ZYRFlightField::OsdPush) && s.records.osd)
        attitude->setIsLeft(ui::Device::statusBarOrientation() == osd_instruments::kOrientationLandscapeLeft);
    attitude->updateFlightState(s, changed);
    if (changed.contains(ZYRFlightField::GimbalPush) && s.records.gimbal) attitude->updateGimbalAtti(*s.records.gimbal);
}

void ZYROsdInstrumentsController::attitudeViewDidUpdateDistance(ZYRAttitudeView& view, float distance) {
    (void)view;
    ZYRMCLogic::sharedInstance()->setCurrentDistance(distance);
    // The block is optional; the flight-controller logic gets the distance either way.
    if (distanceBlock_) distanceBlock_(distance);
}

// ---- The phone's position and heading

void ZYROsdInstrumentsController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    startMotionManager();
}

void ZYROsdInstrumentsController::viewDidDisappear(bool animated) {
    ZYRViewController::viewDidDisappear(animated);
    // Location goes on: the flight records keep the pilot's position.
    if (locationManager_) locationManager_->stopUpdatingHeading();
}

void ZYROsdInstrumentsController::startMotionManager() {
    if (!geo::LocationManager::locationServicesEnabled()) return;
    // The manager is a member and keeps these callbacks, so a strong pointer in them would form a
    // cycle and neither object would be freed.
    std::weak_ptr<ZYROsdInstrumentsController> weak =
        std::static_pointer_cast<ZYROsdInstrumentsController>(shared_from_this());
    // Each appearance replaces the former manager. The callbacks are set before the updates start,
    // so that an early result finds its handler.
    locationManager_ = std::make_unique<geo::LocationManager>();
    locationManager_->onLocations = [weak](const std::vector<geo::Location>& locations) {
        if (auto self = weak.lock()) self->didUpdateLocations(locations);
    };
    locationManager_->onHeading = [weak](const geo::Heading& heading) {
        if (auto self = weak.lock()) self->didUpdateHeading(heading);
    };
    locationManager_->startUpdatingHeading();
    locationManager_->startUpdatingLocation();
}

void ZYROsdInstrumentsController::didUpdateLocations(const std::vector<geo::Location>& locations) {
    // back() on an empty vector is undefined, so an empty batch ends here.
    if (locations.empty()) return;
    const auto& last = locations.back();
    if (attitudeView_) attitudeView_->updateDeviceCoordinate(last.coordinate);
    ZYRFlightRecordReceiverBinary::sharedInstance()->setRcLocation(last);
}

void ZYROsdInstrumentsController::didUpdateHeading(const geo::Heading& heading) {
    if (attitudeView_) attitudeView_->updateHeading(heading);
}
