/*
 * Converts push records into the named values of ZYRFlightState and reports which fields moved.
 * Most apply functions open an Update on the state, keep the raw record, pass each converted value
 * through Update::set and return the collected set. The known set, shared by all of them,
 * separates a real zero from a default. The distance is the one value fed by two pushes: lastFix
 * and lastRecordedHome carry its ends from one call to the next. applyModule undoes this work when
 * a module goes.
 */
#include "telemetry/ZYRFlightStateRecords.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "geo/Location.h"
#include "protocol/commands/ZYRMCPack.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "telemetry/ZYRBatteryPercentRule.h"

namespace {

using F = ZYRFlightField;
using Coordinate = ZYRFlightState::Coordinate;

constexpr std::uint8_t kRCLinkBit = 0x80;  // the radio signal push's link: set for the remote controller's
// At the equator 1e-10 degrees is about a hundredth of a millimetre, so only a practically exact
// (0, 0) is caught.
constexpr double kNoFixDegrees = 1e-10;    // a position this close to (0, 0) has no fix

// The changes of one push: a field counts when its value differs or it was not known yet.
class Update {
public:
    // Starts with no change, so the result can be empty and then makes no event; the form with a
    // push field never returns an empty set.
    explicit Update(ZYRFlightState& state) : state_(state) {}
    Update(ZYRFlightState& state, ZYRFlightField push) : state_(state) { changed_.insert(push); }
    template <class T>
    void set(ZYRFlightField field, T& member, const T& value) {
        // The known test matters for values equal to the default: a first record with 0 satellites
        // still marks Satellites as known and changed.
        if (state_.known.contains(field) && member == value) return;
        member = value;
        state_.known.insert(field);
        changed_.insert(field);
    }
    // Forgets a field: its default, and a change when it was known.
    template <class T>
    void forget(ZYRFlightField field, T& member) {
        member = T{};
        if (!state_.known.contains(field)) return;
        // With the known mark gone, the next set counts as a change even if it brings the same
        // value back.
        state_.known.erase({field});
        changed_.insert(field);
    }
    // Marks fields as changed without comparing or touching the state.
    void also(ZYRFlightFields fields) { changed_.insert(fields); }
    ZYRFlightFields changed() const { return changed_; }

private:
    ZYRFlightState& state_;
    ZYRFlightFields changed_;
};

// Takes radians: a longitude of pi gives 180.
Coordinate degrees(double latitude, double longitude) {
    return {latitude * 180.0 / std::numbers::pi, longitude * 180.0 / std::numbers::pi};
}

geo::Coordinate geoOf(const Coordinate& c) { return {c.latitude, c.longitude}; }

// One coordinate away from zero is enough, so a place on the equator such as (0, 8) has a fix.
bool hasFix(const Coordinate& c) {
    return geo::isValid(geoOf(c)) &&
           (std::fabs(c.latitude) >= kNoFixDegrees || std::fabs(c.longitude) >= kNoFixDegrees);
}

void updateDistance(ZYRFlightState& s, Update& u) {
    // With an end missing, the distance already held stays as it is. The fix was checked by hasFix
    // before it was stored; the home point is checked here.
    if (!s.lastFix || !s.lastRecordedHome || !geo::isValid(geoOf(*s.lastRecordedHome))) return;
    u.set(F::DistanceToHome, s.distanceToHome,
          static_cast<float>(geo::distance(geoOf(*s.lastFix), geoOf(*s.lastRecordedHome))));
}

}  // namespace

namespace ZYRFlightStateRecords {

ZYRFlightFields applyOsd(ZYRFlightState& s, const ZYROsdStruct& osd, int osdVersion) {
    Update u(s, F::OsdPush);
    s.records.osd = osd;
    // The null energy record makes the rule answer for version 0 alone; otherwise this push leaves
    // the percentage to the energy push.
    if (const auto percent = batteryPercentByOsdVersion(osdVersion, &osd, nullptr))
        u.set(F::BatteryPercent, s.batteryPercent, *percent);
    // The record counts in tenths: 123 becomes 12.3 m.
    u.set(F::Height, s.height, osd.barometerHeight * 0.1f);
    // Speeds of 30 and -40 give 3 and -4 m/s, so 5 m/s over ground.
    u.set(F::HorizontalSpeed, s.horizontalSpeed,
          std::sqrt(std::pow(0.1f * osd.speedX, 2.0f) + std::pow(0.1f * osd.speedY, 2.0f)));
    u.set(F::VerticalSpeed, s.verticalSpeed, -osd.speedZ * 0.1f);  // the record's z points down
    u.set(F::Attitude, s.attitude, {osd.pitch / 10.0f, osd.roll / 10.0f, osd.yaw / 10.0f});
    // set deduces T from both the member and the value, hence the casts to int here and below.
    u.set(F::Satellites, s.satellites, int(osd.gpsNum));
    u.set(F::FlightMode, s.flightMode, int(osd.mode()));
    u.set(F::MotorsOn, s.motorsOn, osd.isMotorUp());
    u.set(F::InAir, s.inAir, ZYRMCPack::checkIsFlight(osd));
    u.set(F::BatteryWarning, s.batteryWarning, int(osd.batteryWarning()));
    u.set(F::Vision, s.vision, {osd.isUltrasonicUsed(), osd.visionHieght / 10.0f});
    const Coordinate position = degrees(osd.latitude, osd.longitude);
    u.set(F::Position, s.position, position);
    // Position above takes (0, 0) too, but lastFix must not, or the distance would jump when the
    // fix is lost. It is updated before updateDistance so that the distance uses this push's
    // position.
    if (hasFix(position)) s.lastFix = position;
    updateDistance(s, u);
    return u.changed();
}

ZYRFlightFields applyHome(ZYRFlightState& s, const OsdHomeData& home) {
    Update u(s, F::HomePush);
    s.records.home = home;
    const Coordinate at = degrees(home.latitude, home.longitude);
    u.set(F::HomePoint, s.homePoint, {home.recordCount(), at, home.altitude});
    // An unrecorded point still shows in homePoint with recorded false, while the distance keeps
    // its last recorded end.
    if (home.recordCount()) {
        s.lastRecordedHome = at;
        updateDistance(s, u);
    }
    return u.changed();
}

ZYRFlightFields applyEnergy(ZYRFlightState& s, const PushedBatteryData& energy, int osdVersion) {
    Update u(s, F::EnergyPush);
    s.records.energy = energy;
    if (const auto percent = batteryPercentByOsdVersion(osdVersion, nullptr, &energy))
        u.set(F::BatteryPercent, s.batteryPercent, *percent);
    // Levels come in percent and are kept as fractions: 2 and 4 become 0.02 and 0.04.
    u.set(F::Energy, s.energy,
          {energy.remainFlyTime, static_cast<float>(energy.landElectricity) / 100.0f,
           static_cast<float>(energy.gohomeElectricity) / 100.0f});
    return u.changed();
}

// Keeps the record only; batteryPercent is not taken from it.
ZYRFlightFields applySmartBattery(ZYRFlightState& s, const ZYRCenterPushBatteryCommonInfoStruct& battery) {
    s.records.smartBattery = battery;
    return {F::SmartBatteryPush};
}

ZYRFlightFields applyLandingGear(ZYRFlightState& s, const TripodStateData& gear) {
    s.records.landingGear = gear;
    return {F::LandingGearPush};
}

ZYRFlightFields applyGimbal(ZYRFlightState& s, const GimbalData& gimbal) {
    s.records.gimbal = gimbal;
    return {F::GimbalPush};
}

// Stores whatever word it is given; the model checks the sender before calling.
ZYRFlightFields applyFlightControllerStatus(ZYRFlightState& s, std::uint32_t word) {
    s.records.flightControllerStatus = word;
    return {F::FlightControllerStatusPush};
}

ZYRFlightFields applySignal(ZYRFlightState& s, const RadioSignalByte& signal) {
    Update u(s, F::SignalPush);
    // Both links share this one slot, so it holds the latest push of either, while the two
    // percentages are kept apart.
    s.records.signal = signal;
    // 0xcc has the top bit set and gives the remote controller's link 76; 0x5a has it clear, and
    // its code 90 becomes 30 for the video link.
    if (namesRemoteControllerLink(signal)) {
        u.set(F::RCSignal, s.rcSignalPercent, int(signal.code()));
    } else {
        u.set(F::RadioSignal, s.radioSignalPercent, ZYROFDMPushRadioSignalPack::rssiFromCode(signal.code()));
    }
    return u.changed();
}

ZYRFlightFields applyRCBattery(ZYRFlightState& s, int percent) {
    Update u(s, F::RCBatteryPush);
    u.set(F::RCBattery, s.rcBatteryPercent, percent);
    return u.changed();
}

// There is no push field for this one, so a repeated position returns an empty set.
ZYRFlightFields applyRCPosition(ZYRFlightState& s, const ZYRFlightState::Coordinate& position) {
    Update u(s);
    u.set(F::RCPosition, s.rcPosition, position);
    return u.changed();
}

// A first call with -1 also marks OsdVersion as known, so test the value, not the mark, to learn
// whether a version has come.
ZYRFlightFields applyOsdVersion(ZYRFlightState& s, int osdVersion) {
    Update u(s);
    u.set(F::OsdVersion, s.osdVersion, osdVersion);
    return u.changed();
}

ZYRFlightFields applyModule(ZYRFlightState& s, std::string_view module, bool connected) {
    if (module == "OFDM") {
        Update u(s);
        u.set(F::Connected, s.connected, connected);
        return u.changed();
    }
    if (module == "MC") {
        Update u(s);
        u.set(F::FlightControllerConnected, s.flightControllerConnected, connected);
        // A coming changes the connection flag alone; the values wait for the next pushes.
        if (connected) return u.changed();
        // Added whether or not anything was held, so a second going in a row still returns these
        // fields.
        u.also({F::FlightControllerConnected, F::OsdPush, F::HomePush, F::EnergyPush, F::LandingGearPush,
                F::FlightControllerStatusPush});
        u.forget(F::BatteryPercent, s.batteryPercent);
        u.forget(F::Height, s.height);
        u.forget(F::HorizontalSpeed, s.horizontalSpeed);
        u.forget(F::VerticalSpeed, s.verticalSpeed);
        u.forget(F::Attitude, s.attitude);
        u.forget(F::Satellites, s.satellites);
        u.forget(F::FlightMode, s.flightMode);
        u.forget(F::MotorsOn, s.motorsOn);
        u.forget(F::InAir, s.inAir);
        u.forget(F::Position, s.position);
        u.forget(F::HomePoint, s.homePoint);
        u.forget(F::DistanceToHome, s.distanceToHome);
        u.forget(F::Energy, s.energy);
        u.forget(F::BatteryWarning, s.batteryWarning);
        u.forget(F::Vision, s.vision);
        // Both ends go too; otherwise the first fix after a reconnection would be measured to the
        // old home point.
        s.lastFix.reset();
        s.lastRecordedHome.reset();
        s.records.osd.reset();
        s.records.home.reset();
        s.records.energy.reset();
        s.records.landingGear.reset();
        s.records.flightControllerStatus.reset();
        return u.changed();
    }
    // From here on only a going matters, so the branches below need not test connected.
    if (connected) return {};
    if (module == "Battery") {
        Update u(s, F::SmartBatteryPush);
        s.records.smartBattery.reset();
        // The percentage came from an OSD or energy push, and the next one the version names sets
        // it again.
        u.forget(F::BatteryPercent, s.batteryPercent);
        return u.changed();
    }
    // Clears the link levels only; the remote controller's battery and position stay known.
    if (module == "RC") {
        Update u(s, F::SignalPush);
        s.records.signal.reset();
        u.forget(F::RCSignal, s.rcSignalPercent);
        u.forget(F::RadioSignal, s.radioSignalPercent);
        return u.changed();
    }
    if (module == "Gimbal") {
        s.records.gimbal.reset();
        return {F::GimbalPush};
    }
    return {};
}

bool namesRemoteControllerLink(const RadioSignalByte& signal) { return (signal.bits & kRCLinkBit) != 0; }

ZYRFlightFields present(const ZYRFlightState& s) {
    ZYRFlightFields fields = s.known;
    // These are known from the model's construction on, so they say nothing about pushes received.
    fields.erase({F::Connected, F::FlightControllerConnected, F::OsdVersion});
    const auto& r = s.records;
    // Push fields are never put in known, so they are derived from the records held. RCBatteryPush
    // has no row because its record is not kept.
    const std::pair<bool, ZYRFlightField> pushes[] = {
        {r.osd.has_value(), F::OsdPush},
        {r.home.has_value(), F::HomePush},
        {r.energy.has_value(), F::EnergyPush},
        {r.smartBattery.has_value(), F::SmartBatteryPush},
        {r.landingGear.has_value(), F::LandingGearPush},
        {r.gimbal.has_value(), F::GimbalPush},
        {r.flightControllerStatus.has_value(), F::FlightControllerStatusPush},
        {r.signal.has_value(), F::SignalPush},
    };
    for (const auto& [held, field] : pushes)
        if (held) fields.insert(field);
    return fields;
}

}  // namespace ZYRFlightStateRecords
