#pragma once
// The ground station's telemetry on its map: the aircraft, its track and the
// line home, the home point and the gimbal wedge from the one flight state
// (ZYRFlightStateModel); the remote controller's fix from its push (the
// flight state keeps its place only); the pilot from the remote controller
// or the phone; the distance limit and the zone the
// aircraft reports; the phone's heading for the compass. The rules are
// ZYRGSTelemetry's. No views of its own: the map is the station's.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ZYRWidget/ZYRButton.h"
#include "fnd/Error.h"
#include "fnd/Observation.h"
#include "geo/Location.h"
#include "geo/LocationManager.h"
#include "map/groundstation/ZYRGSTelemetryModel.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "telemetry/ZYRFlightState.h"

class ZYRMapView;
class ZYRRCPushGPSInfoPack;

class ZYRGSTelemetryController : public std::enable_shared_from_this<ZYRGSTelemetryController> {
public:
    // The phone's heading turned for the screen, in degrees.
    using HeadingHandler = std::function<void(float degrees)>;

    static std::shared_ptr<ZYRGSTelemetryController> create(std::weak_ptr<ZYRMapView> map);
    // The button that clears the flown track.
    void setEraserButton(const std::shared_ptr<ZYRButton>& button);
    void setHeadingHandler(HeadingHandler handler) { headingHandler_ = std::move(handler); }
    // Observes the flight state and the remote controller's push, starts the
    // phone's location and the parameter refreshes.
    void start();
    // While shown: the refreshes again, the track's settings, the flight
    // controller's connection, the reported zone; the first phone fix zooms.
    void viewWillAppear();
    void viewWillDisappear();

    // ---- The aircraft and the home point
    void flightStateDidChange(const ZYRFlightState& state, ZYRFlightFields changed);
    void onUpdateGimbalAtti(const GimbalData& gimbal);
    void setMarkAirline(bool mark);
    bool markAirline() const { return markAirline_; }
    void clearAircraftLine();
    void clickEaraserButton(ui::Control* sender);
    // The last position kept from an earlier run, until a push places the aircraft.
    void showAircrafLastLocation();
    geo::Coordinate lastAircraftCoordinate() const { return lastAircraftCoordinate_; }

    // ---- The pilot
    void onUpdateRCGPSInfo(const ZYRRCPushGPSInfoPack& pack);
    // The RC fix as a location (null: none); what onUpdateRCGPSInfo does with it.
    void takeRCLocation(std::optional<geo::Location> location);
    void locationManagerDidUpdateLocations(const std::vector<geo::Location>& locations);
    void locationManagerDidUpdateHeading(const geo::Heading& heading);
    void locationManagerDidFailWithError(const fnd::Error& error);
    geo::LocationManager* locationManager() const { return locationManager_.get(); }
    const std::optional<geo::Location>& mobileLocation() const { return pilot_.mobileLocation(); }
    const std::optional<geo::Location>& rcLocation() const { return pilot_.rcLocation(); }
    bool firstShow() const { return firstShow_; }

    // ---- Limits
    void setupRefresh();
    void startReadData();
    void updateLimitCircle(float radius);
    void updateLimitState();
    const FlightLimitState& limitStateStruct() const { return limitStateStruct_; }

private:
    explicit ZYRGSTelemetryController(std::weak_ptr<ZYRMapView> map) : mapView_(std::move(map)) {}
    void showHomeLine(bool goingHome);
    void applyPilotStep(const ZYRGSTelemetry::PilotSource::Step& step);

    std::weak_ptr<ZYRMapView> mapView_;
    HeadingHandler headingHandler_;
    std::unique_ptr<geo::LocationManager> locationManager_;
    ZYRGSTelemetry::PilotSource pilot_;
    bool firstShow_ = true;
    bool markAirline_ = false;
    FlightLimitState limitStateStruct_{};
    geo::Coordinate lastAircraftCoordinate_ = geo::kInvalidCoordinate;

    // Tokens: from the start until the station goes, and while shown.
    fnd::Observation flightState_, rcFix_;
    std::vector<fnd::Observation> refreshes_;
    std::vector<fnd::Observation> shownObservers_;
};
