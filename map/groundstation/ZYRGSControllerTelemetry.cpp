// The ground station's telemetry: the aircraft, its track and the line home,
// the gimbal wedge, the home point, the pilot from the remote controller or
// the phone, the distance limit and the zone the aircraft reports. The rules
// are ZYRGSTelemetry's; this file hands their answers to the map widget.

#include <cmath>

#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/Screen.h"

namespace telemetry = ZYRGSTelemetry;

namespace {

// Copies the controller's record field by field into the form the phone's fixes use, so that both
// sources can go through pilot_. The timestamp becomes seconds since 1970. Nothing is validated
// here: updateUserLocation checks the coordinate before it reaches the map.
geo::Location locationFromRC(const ZYRRCLocation& rc) {
    geo::Location l;
    l.coordinate = {rc.latitude, rc.longitude};
    l.altitude = rc.altitude;
    l.horizontalAccuracy = rc.horizontalAccuracy;
    l.verticalAccuracy = rc.verticalAccuracy;
    l.course = rc.course;
    l.speed = rc.speed;
    l.timestamp = rc.timestamp.timeIntervalSince1970();
    return l;
}

}  // namespace

// ---------------------------------------------------------------- listeners

void ZYRGSController::setupLocationManager() {
    locationManager_ = std::make_unique<geo::LocationManager>();
    // The manager goes with the controller: its callbacks never outlive `this`.
    locationManager_->onLocations = [this](const std::vector<geo::Location>& l) { locationManagerDidUpdateLocations(l); };
    locationManager_->onHeading = [this](const geo::Heading& h) { locationManagerDidUpdateHeading(h); };
    locationManager_->onFailure = [this](const fnd::Error& e) { locationManagerDidFailWithError(e); };
    // Started after the three callbacks are in place, so an early heading, fix or failure already
    // has a receiver.
    locationManager_->startUpdatingHeading();
    locationManager_->startUpdatingLocation();
}

void ZYRGSController::startTelemetryListeners() {
    auto pm = ZYRPackManager::sharedInstance();
    // The callbacks hold the controller weakly. A strong pointer in listeners_, which the
    // controller owns, would form a cycle and keep it alive for good.
    const std::weak_ptr<ZYRGSController> weak = std::static_pointer_cast<ZYRGSController>(self());
    // The untyped form hears the flight controller's copies of the radio's records too.
    listeners_.push_back(pm->listenPackClass(ZYROFDMPushOsdPack::staticPackClass(), [weak](const ZYRPackPtr& p) {
        // The lock keeps the controller alive for the length of the call; if it is already gone,
        // or the pack is null, the record is dropped. The other listeners follow the same pattern.
        if (auto me = weak.lock(); me && p) me->onOsdDataUpdates(p->bodyRecord<ZYROsdStruct>());
    }));
    listeners_.push_back(pm->listenPackClass<ZYRGimbalPushGimbalAttiPack>(
        [weak](const std::shared_ptr<ZYRGimbalPushGimbalAttiPack>& p) {
            if (auto me = weak.lock(); me && p) me->onUpdateGimbalAtti(p->bodyRecord<GimbalData>());
        }));
    listeners_.push_back(
        pm->listenPackClass<ZYRRCPushGPSInfoPack>([weak](const std::shared_ptr<ZYRRCPushGPSInfoPack>& p) {
            if (auto me = weak.lock(); me && p) me->onUpdateRCGPSInfo(*p);
        }));
    listeners_.push_back(
        pm->listenPackClass(ZYROFDMPushLowFreqOsdPack::staticPackClass(), [weak](const ZYRPackPtr& p) {
            if (auto me = weak.lock(); me && p) me->onUpdateHomePointInfo(p->bodyRecord<OsdHomeData>());
        }));
    setupRefresh();
}

void ZYRGSController::setupRefresh() {
    const std::weak_ptr<ZYRGSController> weak = std::static_pointer_cast<ZYRGSController>(self());
    // Drops the earlier handles first, so the list ends up with the two registrations made below
    // however often this runs.
    refreshes_.clear();
    refreshes_.push_back(ZYRDataManager::autoRefreshByName(
        kParam_MC_g_config_flying_limit_max_radius_0, [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
            auto me = weak.lock();
            // A failed read or a missing value leaves the radius the map already has, instead of
            // drawing a circle from a made-up number.
            if (!me || s != ParamStateSuccess || !v) return;
            me->updateLimitCircle(static_cast<float>(v->numberValue().toDouble()));
        }));
    refreshes_.push_back(ZYRDataManager::autoRefreshByName(
        kParam_MC_g_config_advanced_function_radius_limit_enabled_0,
        [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
            auto me = weak.lock();
            if (!me || s != ParamStateSuccess || !v) return;
            if (auto map = me->mapView()) {
                // The switch is set before the redraw, so the circle is updated with the new
                // state. The radius has its own refresher, which redraws as well, so the two
                // parameters may arrive in either order.
                map->setEnabledLimitRadius(v->numberValue().toBool());
                map->updateLimitCircle();
            }
        }));
    // The reads start after both refreshers are registered, so that a quick answer finds them
    // listening.
    startReadData();
}

void ZYRGSController::startReadData() {
    const auto me = self();
    // No handler is passed with either read; the values reach the map through the refreshers set
    // up in setupRefresh.
    ZYRDataManager::readByName(kParam_MC_g_config_flying_limit_max_radius_0, me, nullptr);
    ZYRDataManager::readByName(kParam_MC_g_config_advanced_function_radius_limit_enabled_0, me, nullptr);
}

// ---------------------------------------------------------------- aircraft

void ZYRGSController::onOsdDataUpdates(const ZYROsdStruct& osd) {
    ZYR_ASSERT_MAIN_THREAD();
    // The line colour and both command buttons follow the mode and motor state before the position
    // is looked at, so they stay current even when the push carries no usable coordinate.
    if (osd.mode() == telemetry::kGoHomeMode) showGoHomeLine();
    else hideGoHomeLine();
    updateTakeoffControlStateWithFlying(osd.isMotorUp(), osd.mode());
    updateGohomeStatues(osd.mode() == telemetry::kGoHomeMode);
    const auto coordinate = telemetry::aircraftCoordinate(osd);
    // Without a coordinate the last position, the marker, the track and the stored text all keep
    // their previous values.
    if (!coordinate) return;
    // Kept in memory so that showAircrafLastLocation turns to the stored text only when no valid
    // position is held here.
    lastAircraftCoordinate_ = *coordinate;
    if (auto map = mapView()) map->updateAircraftLocation(*coordinate, telemetry::aircraftHeading(osd.yaw));
    addAircraftLineWithCoordinate(*coordinate);
    // No synchronisation here: the defaults persist shortly after a change,
    // so ten pushes a second cost no file write each.
    fnd::UserDefaults::standard().setString(kUserDefaultKeyAircraftLocation,
                                            telemetry::formatAircraftLocation(*coordinate, osd.yaw));
}

void ZYRGSController::showGoHomeLine() {
    if (auto map = mapView()) {
        // The colour is set before the update so that the line is refreshed with it.
        // hideGoHomeLine does the same with the ordinary colour; it recolours the line and does
        // not remove it.
        map->setHomeLineColor(telemetry::kGoHomeLineColor);
        map->updateHomeToAircraftLine();
    }
}

void ZYRGSController::hideGoHomeLine() {
    if (auto map = mapView()) {
        map->setHomeLineColor(telemetry::kHomeLineColor);
        map->updateHomeToAircraftLine();
    }
}

void ZYRGSController::setMarkAirline(bool mark) {
    markAirline_ = mark;
    // Switching off also wipes the track. Positions that arrive while it is off are dropped by
    // addAircraftLineWithCoordinate, so switching on again starts a new track rather than joining
    // the old one.
    if (!mark) clearAircraftLine();
    if (auto map = mapView()) {
        map->setShowHomeAicraftLine(mark);
        map->updateHomeToAircraftLine();
    }
}

void ZYRGSController::addAircraftLineWithCoordinate(const geo::Coordinate& wgs) {
    // Telemetry calls this for each usable position whether or not the track is wanted; the flag
    // is checked here, so the caller need not know about it.
    if (!markAirline_ || !geo::isValid(wgs)) return;
    if (auto map = mapView()) map->addAircraftLineWithCoordinate(wgs);
}

void ZYRGSController::clearAircraftLine() {
    if (auto map = mapView()) map->clearAircraftLine();
}

void ZYRGSController::clickEaraserButton(ui::Control*) {
    analytics::logEvent("GroundStation_Button_ClearAircraftLine");
    clearAircraftLine();
}

void ZYRGSController::showAircrafLastLocation() {
    int yaw = 0;
    // The position in memory comes first, being from this run; the defaults are read only when it
    // is not valid.
    if (!geo::isValid(lastAircraftCoordinate_)) {
        const auto stored =
            telemetry::parseAircraftLocation(fnd::UserDefaults::standard().stringForKey(kUserDefaultKeyAircraftLocation));
        if (stored) {
            lastAircraftCoordinate_ = stored->coordinate;
            yaw = stored->yaw;
        }
    }
    // Checked a second time because the stored text may be missing or unreadable, or may parse
    // into coordinates that are out of range. In those cases no marker is placed.
    if (!geo::isValid(lastAircraftCoordinate_)) return;
    auto map = mapView();
    if (!map) return;
    if (const auto& inner = map->mapView()) inner->setShowsUserLocation(true);
    // The stored yaw is narrowed to 16 bits to pass through the same heading conversion as a live
    // push.
    map->updateAircraftLocation(lastAircraftCoordinate_, telemetry::aircraftHeading(static_cast<std::int16_t>(yaw)));
}

void ZYRGSController::onUpdateGimbalAtti(const GimbalData& gimbal) {
    const auto shared = ZYRFlightRecordReceiverBinary::sharedInstance();
    // The simulator's switch and yaw are read for each gimbal record, so turning the simulator on
    // or off takes effect with the next record.
    const float direction =
        telemetry::gimbalDirection(shared->simulatorIsOn(), shared->simulatorYawAngleOppositeDrone(), gimbal);
    if (auto map = mapView()) map->updateAircraftGimbalDirection(direction);
}

void ZYRGSController::onUpdateHomePointInfo(const OsdHomeData& home) {
    const auto coordinate = telemetry::homeCoordinate(home);
    // A record without a usable home coordinate is ignored, and the map keeps the last home point
    // it was given.
    if (!coordinate) return;
    if (auto map = mapView()) map->updateHomeLocation(*coordinate);
}

// ---------------------------------------------------------------- pilot

void ZYRGSController::onUpdateRCGPSInfo(const ZYRRCPushGPSInfoPack& pack) {
    const auto rc = pack.currentLocation();
    // A record without a location is still passed on, as an empty optional, so that pilot_ learns
    // that the controller has no fix and can decide on the source.
    takeRCLocation(rc ? std::optional<geo::Location>(locationFromRC(*rc)) : std::nullopt);
}

void ZYRGSController::takeRCLocation(std::optional<geo::Location> location) {
    applyPilotStep(pilot_.controllerFix(std::move(location)));
    auto map = mapView();
    if (!map) return;
    // The inner map's own user marker is turned off here; the pilot's position is shown through
    // the widget's UpdateUserLocation instead.
    if (const auto& inner = map->mapView()) inner->setShowsUserLocation(false);
}

void ZYRGSController::applyPilotStep(const telemetry::PilotSource::Step& step) {
    // The two parts of a step are independent: either may be empty, and an empty one changes
    // nothing.
    if (step.show) updateUserLocation(step.show);
    // Tests whether a verdict is present, not what it says. A step that holds false passes this
    // line and marks the controller's location as not valid on the map.
    if (step.valid) {
        if (auto map = mapView()) map->setRCLocationValidate(*step.valid);
    }
}

void ZYRGSController::updateUserLocation(const std::optional<geo::Location>& location) {
    if (!location || !geo::isValid(location->coordinate)) return;
    if (auto map = mapView()) map->UpdateUserLocation(location->coordinate);
}

void ZYRGSController::locationManagerDidUpdateLocations(const std::vector<geo::Location>& locations) {
    if (locations.empty()) return;
    // Of a batch only the last entry is used; the earlier ones are skipped.
    const geo::Location& last = locations.back();
    auto map = mapView();
    if (map) map->setMobileLocation(last);
    // The map centres on the phone once. An invalid fix leaves firstShow_ set, so the next valid
    // one still gets its turn; after that, fixes no longer move the map from here.
    if (firstShow_ && geo::isValid(last.coordinate)) {
        if (map) map->zoomToCoordinate(last.coordinate);
        firstShow_ = false;
    }
    // The phone's fix goes through pilot_ like the controller's, so one place decides which of the
    // two is shown as the pilot.
    applyPilotStep(pilot_.phoneFix(last));
}

void ZYRGSController::locationManagerDidFailWithError(const fnd::Error& error) {
    // A failure is also a step for pilot_: the code is handed over, and whatever the model answers
    // is applied as for a fix.
    applyPilotStep(pilot_.phoneFailure(static_cast<int>(error.code)));
}

void ZYRGSController::locationManagerDidUpdateHeading(const geo::Heading& heading) {
    // The raw reading is corrected for the way the screen is turned, and the map and the pilot's
    // marker both take the corrected value, so they agree in landscape too.
    const float h = telemetry::headingForOrientation(ui::Device::statusBarOrientation(), heading.magneticHeading);
    // In north up the map stays still, but the marker below still turns with the phone.
    if (compassType_ == kZYRGSCompassHeadingUp) changeMapRotateToHeading(h);
    if (auto map = mapView()) map->updateUserLocationHeading(h);
}

// ---------------------------------------------------------------- limits

void ZYRGSController::updateLimitCircle(float radius) {
    auto map = mapView();
    if (!map) return;
    // The radius has to be in the widget before the redraw, otherwise the circle would be drawn at
    // its former size.
    map->setLimitRadius(radius);
    map->updateLimitCircle();
}

void ZYRGSController::updateLimitState() {
    const FlightLimitState* reported = ZYRMCLogic::sharedInstance()->limitStateInfo();
    if (!reported) return;
    // The same zone may be reported again and again; comparing it with the last one taken avoids
    // adding another circle for it.
    if (telemetry::sameLimitZone(*reported, limitStateStruct_)) return;
    if (auto map = mapView())
        map->addFlightLimitCircle({reported->latitude, reported->longitude}, static_cast<float>(reported->innerRadius),
                                  static_cast<float>(reported->outerRadius));
    // Stored after the comparison and the drawing, so that the next call measures against the zone
    // handled here.
    limitStateStruct_ = *reported;
}
