/*
 * Feeds the map with the aircraft, the home point, the gimbal's direction, the pilot and the
 * flight limits, which arrive through subscriptions and end as calls on a weakly held map. The
 * pilot's place has two sources, the phone and the remote controller; both go through pilot_, and
 * applyPilotStep() carries out its answer. start() makes the lasting subscriptions, while the
 * notification observers live from viewWillAppear() to viewWillDisappear(), so a hidden station
 * still follows the aircraft. The aircraft's last place is kept in memory and in the user
 * defaults, from which showAircrafLastLocation() can draw it without a push.
 */
#include "map/groundstation/ZYRGSTelemetryController.h"

#include <cmath>

#include "ZYRWidget/ZYRDeviceNotifications.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRGSActions.h"
#include "map/groundstation/ZYRGSSettingKeys.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "ui/Screen.h"

namespace telemetry = ZYRGSTelemetry;

namespace {

// Copies the controller's fix into the type the phone's fixes have, with the time as seconds since
// 1970, so that pilot_ handles both alike. The coordinate is not checked here; applyPilotStep()
// does that before showing it.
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

// The object must be owned by a shared_ptr from the start: setEraserButton() calls
// shared_from_this(), and start() and setupRefresh() take weak_from_this().
std::shared_ptr<ZYRGSTelemetryController> ZYRGSTelemetryController::create(std::weak_ptr<ZYRMapView> map) {
    return std::shared_ptr<ZYRGSTelemetryController>(new ZYRGSTelemetryController(std::move(map)));
}

void ZYRGSTelemetryController::setEraserButton(const std::shared_ptr<ZYRButton>& button) {
    ZYRGSConnect(button, shared_from_this(), &ZYRGSTelemetryController::clickEaraserButton);
}

// ---------------------------------------------------------------- set-up

void ZYRGSTelemetryController::start() {
    locationManager_ = std::make_unique<geo::LocationManager>();
    // The manager goes with this: its callbacks never outlive `this`.
    locationManager_->onLocations = [this](const std::vector<geo::Location>& l) { locationManagerDidUpdateLocations(l); };
    locationManager_->onHeading = [this](const geo::Heading& h) { locationManagerDidUpdateHeading(h); };
    locationManager_->onFailure = [this](const fnd::Error& e) { locationManagerDidFailWithError(e); };
    // Started after the callbacks are set, so that the first heading or fix finds a handler.
    locationManager_->startUpdatingHeading();
    locationManager_->startUpdatingLocation();

    flightState_ = ZYRFlightStateModel::sharedInstance()->observe(
        [this](const ZYRFlightState& state, ZYRFlightFields changed) { flightStateDidChange(state, changed); });
    // The remote controller's whole fix (its time and accuracy choose the
    // pilot's source) is not in the flight state, only its place.
    const std::weak_ptr<ZYRGSTelemetryController> weak = weak_from_this();
    rcFix_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRRCPushGPSInfoPack>(
        [weak](const std::shared_ptr<ZYRRCPushGPSInfoPack>& p) {
            if (auto me = weak.lock(); me && p) me->onUpdateRCGPSInfo(*p);
        });
    setupRefresh();
    // Brings the map in line with the stored setting at once; later changes come by the
    // notification observed in viewWillAppear().
    setMarkAirline(fnd::UserDefaults::standard().boolForKey(kZYRGSControlsAirLineSettingKeyName));
    // Green until a push says the aircraft is going home.
    showHomeLine(false);
    // Nothing is read from the state now: the aircraft's first place zooms
    // the map, which the container lays out only once the station shows; the
    // next push (ten a second) places it.
}

void ZYRGSTelemetryController::viewWillAppear() {
    // Each appearance lets the map zoom once more to the phone's next valid fix.
    firstShow_ = true;
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Dropped before adding, so that appearing twice without a disappearance between does not
    // leave two observers for one notification.
    shownObservers_.clear();
    const auto observe = [&](const char* name, std::function<void(const fnd::Notification&)> block) {
        shownObservers_.push_back(center.addObserver(name, std::move(block), fnd::Delivery::MainQueue));
    };
    observe(kZYRGSControlsAirLineSettingChangeNotification, [this](const fnd::Notification&) {
        setMarkAirline(fnd::UserDefaults::standard().boolForKey(kZYRGSControlsAirLineSettingKeyName));
    });
    observe(kZYRGSControlsAirLineClearNotification, [this](const fnd::Notification&) { clearAircraftLine(); });
    observe(kZYRCustomFunctionNotificationNameClearLine, [this](const fnd::Notification&) { clearAircraftLine(); });
    observe(kZYRDeviceConnectionNotification, [this](const fnd::Notification& n) {
        // The pointer form of any_cast gives null instead of throwing when the object is not a
        // std::string, so other senders' notifications are ignored.
        const auto* name = std::any_cast<std::string>(&n.object);
        if (!name || *name != ZYRMC::typeName()) return;
        auto mc = ZYRProductManager::deviceByName(ZYRMC::typeName());
        // The notification just names the device; whether it is connected is asked of the device
        // itself. A newly connected flight controller has its limits read again.
        if (mc && mc->isConnected()) startReadData();
    });
    observe(kZYRFlightLimitUpdateNotificationName, [this](const fnd::Notification&) { updateLimitState(); });
    setupRefresh();
}

// Ends the notification observers and nothing else: the location manager, the flight state, the
// controller's fixes and the parameter refreshes keep running.
void ZYRGSTelemetryController::viewWillDisappear() { shownObservers_.clear(); }

void ZYRGSTelemetryController::setupRefresh() {
    const std::weak_ptr<ZYRGSTelemetryController> weak = weak_from_this();
    // This runs from start() and again on each appearance, so the earlier registrations are let go
    // before new ones are made.
    refreshes_.clear();
    refreshes_.push_back(ZYRDataManager::autoRefreshByName(
        kParam_MC_g_config_flying_limit_max_radius_0, [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
            auto me = weak.lock();
            // A failed read or an empty value leaves the map's circle as it was, rather than
            // setting a radius of 0.
            if (!me || s != ParamStateSuccess || !v) return;
            me->updateLimitCircle(static_cast<float>(v->numberValue().toDouble()));
        }));
    refreshes_.push_back(ZYRDataManager::autoRefreshByName(
        kParam_MC_g_config_advanced_function_radius_limit_enabled_0,
        [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
            auto me = weak.lock();
            if (!me || s != ParamStateSuccess || !v) return;
            if (auto map = me->mapView_.lock()) {
                // The switch is set before the redraw, which would otherwise show the circle by
                // the old setting.
                map->setEnabledLimitRadius(v->numberValue().toBool());
                map->updateLimitCircle();
            }
        }));
    // Comes after both registrations, so the callbacks are in place when the values arrive.
    startReadData();
}

// No result is read here; the callbacks made in setupRefresh() are what pass the values to the
// map.
void ZYRGSTelemetryController::startReadData() {
    ZYRDataManager::fetchByName(kParam_MC_g_config_flying_limit_max_radius_0);
    ZYRDataManager::fetchByName(kParam_MC_g_config_advanced_function_radius_limit_enabled_0);
}

// ---------------------------------------------------------------- aircraft

void ZYRGSTelemetryController::flightStateDidChange(const ZYRFlightState& state, ZYRFlightFields changed) {
    ZYR_ASSERT_MAIN_THREAD();
    // Home and gimbal are handled ahead of the aircraft check below, which returns early: a push
    // that changes just the home point must still move it.
    if (changed.containsAny(telemetry::kHomeFields)) {
        if (const auto home = telemetry::homeCoordinate(state))
            if (auto map = mapView_.lock()) map->updateHomeLocation(*home);
    }
    if (changed.contains(ZYRFlightField::GimbalPush) && state.records.gimbal) onUpdateGimbalAtti(*state.records.gimbal);
    if (!changed.containsAny(telemetry::kAircraftFields)) return;
    // Done before the coordinate is looked at, so the line's colour follows the flight mode even
    // while there is no usable place.
    showHomeLine(telemetry::goingHome(state));
    const auto coordinate = telemetry::aircraftCoordinate(state);
    if (!coordinate) return;
    // Remembered even when the map is gone, for showAircrafLastLocation(). Without a coordinate
    // the last known one stays.
    lastAircraftCoordinate_ = *coordinate;
    if (auto map = mapView_.lock()) map->updateAircraftLocation(*coordinate, state.attitude.yaw);
    if (markAirline_)
        if (auto map = mapView_.lock()) map->addAircraftLineWithCoordinate(*coordinate);
    // No synchronisation here: the defaults persist shortly after a change,
    // so ten pushes a second cost no file write each.
    fnd::UserDefaults::standard().setString(kUserDefaultKeyAircraftLocation,
                                            telemetry::formatAircraftLocation(*coordinate, telemetry::yawTenths(state)));
}

// The home-to-aircraft line: orange going home, green otherwise.
void ZYRGSTelemetryController::showHomeLine(bool goingHome) {
    if (auto map = mapView_.lock()) {
        map->setHomeLineColor(goingHome ? telemetry::kGoHomeLineColor : telemetry::kHomeLineColor);
        map->updateHomeToAircraftLine();
    }
}

void ZYRGSTelemetryController::setMarkAirline(bool mark) {
    markAirline_ = mark;
    // Switching off also wipes the track drawn so far. Switching on does not bring it back: a new
    // one grows from the next aircraft push.
    if (!mark) clearAircraftLine();
    if (auto map = mapView_.lock()) {
        map->setShowHomeAicraftLine(mark);
        map->updateHomeToAircraftLine();
    }
}

void ZYRGSTelemetryController::clearAircraftLine() {
    // Removes the drawn points but leaves markAirline_ alone, so with marking on the track begins
    // again at the next push.
    if (auto map = mapView_.lock()) map->clearAircraftLine();
}

void ZYRGSTelemetryController::clickEaraserButton(ui::Control*) {
    analytics::logEvent("GroundStation_Button_ClearAircraftLine");
    clearAircraftLine();
}

void ZYRGSTelemetryController::showAircrafLastLocation() {
    int yaw = 0;
    // A place from this run wins over the stored one. The stored string is the one
    // flightStateDidChange() writes, so a place from an earlier run can be shown before any push
    // has come.
    if (!geo::isValid(lastAircraftCoordinate_)) {
        const auto stored =
            telemetry::parseAircraftLocation(fnd::UserDefaults::standard().stringForKey(kUserDefaultKeyAircraftLocation));
        if (stored) {
            lastAircraftCoordinate_ = stored->coordinate;
            yaw = stored->yaw;
        }
    }
    // Neither source had a valid place: the map is left untouched.
    if (!geo::isValid(lastAircraftCoordinate_)) return;
    auto map = mapView_.lock();
    if (!map) return;
    // The inner map may be null, which skips the user's dot but not the aircraft's marker.
    if (const auto& inner = map->mapView()) inner->setShowsUserLocation(true);
    map->updateAircraftLocation(lastAircraftCoordinate_, telemetry::aircraftHeading(static_cast<std::int16_t>(yaw)));
}

void ZYRGSTelemetryController::onUpdateGimbalAtti(const GimbalData& gimbal) {
    const auto shared = ZYRFlightRecordReceiverBinary::sharedInstance();
    // The simulator's state goes in with the gimbal's angles because the direction depends on
    // whether it is running.
    const float direction =
        telemetry::gimbalDirection(shared->simulatorIsOn(), shared->simulatorYawAngleOppositeDrone(), gimbal);
    if (auto map = mapView_.lock()) map->updateAircraftGimbalDirection(direction);
}

// ---------------------------------------------------------------- pilot

void ZYRGSTelemetryController::onUpdateRCGPSInfo(const ZYRRCPushGPSInfoPack& pack) {
    const auto rc = pack.currentLocation();
    // A pack without a fix is passed on as nullopt, not dropped, so pilot_ also learns that the
    // controller has no place.
    takeRCLocation(rc ? std::optional<geo::Location>(locationFromRC(*rc)) : std::nullopt);
}

void ZYRGSTelemetryController::takeRCLocation(std::optional<geo::Location> location) {
    applyPilotStep(pilot_.controllerFix(std::move(location)));
    auto map = mapView_.lock();
    if (!map) return;
    // Done for every pack, with or without a fix: the inner map's own user dot goes off, while the
    // pilot is placed by UpdateUserLocation().
    if (const auto& inner = map->mapView()) inner->setShowsUserLocation(false);
}

void ZYRGSTelemetryController::applyPilotStep(const telemetry::PilotSource::Step& step) {
    auto map = mapView_.lock();
    if (!map) return;
    // The two parts of a step are independent: an unset one leaves that side of the map as it was,
    // and an invalid coordinate moves nothing while the validity flag is still passed on.
    if (step.show && geo::isValid(step.show->coordinate)) map->UpdateUserLocation(step.show->coordinate);
    if (step.valid) map->setRCLocationValidate(*step.valid);
}

void ZYRGSTelemetryController::locationManagerDidUpdateLocations(const std::vector<geo::Location>& locations) {
    if (locations.empty()) return;
    // The last entry of the batch stands for all of it; the earlier ones are not used.
    const geo::Location& last = locations.back();
    auto map = mapView_.lock();
    if (map) map->setMobileLocation(last);
    // An invalid fix does not use up the zoom; it waits for the first valid one after appearing.
    if (firstShow_ && geo::isValid(last.coordinate)) {
        if (map) map->zoomToCoordinate(last.coordinate);
        firstShow_ = false;
    }
    applyPilotStep(pilot_.phoneFix(last));
}

void ZYRGSTelemetryController::locationManagerDidFailWithError(const fnd::Error& error) {
    // A failure is a step like a fix: pilot_ decides from the error code what the map should show.
    applyPilotStep(pilot_.phoneFailure(static_cast<int>(error.code)));
}

void ZYRGSTelemetryController::locationManagerDidUpdateHeading(const geo::Heading& heading) {
    // The magnetic heading is corrected for the way the screen is turned, and the handler and the
    // map get the same value, so both point alike.
    const float h = telemetry::headingForOrientation(ui::Device::statusBarOrientation(), heading.magneticHeading);
    if (headingHandler_) headingHandler_(h);
    if (auto map = mapView_.lock()) map->updateUserLocationHeading(h);
}

// ---------------------------------------------------------------- limits

void ZYRGSTelemetryController::updateLimitCircle(float radius) {
    auto map = mapView_.lock();
    if (!map) return;
    // The radius is stored first because the update takes no argument and draws from what the map
    // holds.
    map->setLimitRadius(radius);
    map->updateLimitCircle();
}

void ZYRGSTelemetryController::updateLimitState() {
    const FlightLimitState* reported = ZYRMCLogic::sharedInstance()->limitStateInfo();
    if (!reported) return;
    // The map call adds a circle, so a zone equal to the last one is skipped; otherwise repeated
    // notifications would add it again.
    if (telemetry::sameLimitZone(*reported, limitStateStruct_)) return;
    if (auto map = mapView_.lock())
        map->addFlightLimitCircle({reported->latitude, reported->longitude}, static_cast<float>(reported->innerRadius),
                                  static_cast<float>(reported->outerRadius));
    // Kept as a copy, not as the pointer, so that the next report is compared with the values
    // handled here.
    limitStateStruct_ = *reported;
}
