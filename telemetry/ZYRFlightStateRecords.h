#pragma once
// How each push's record sets the flight state: the one place of the fields'
// units and arithmetic, and of what a module's going away clears. Each call
// returns the fields it changed: a value counts when it differs or was not
// known; the push's own field (ZYRFlightField::OsdPush, ...) always counts.
// Plain functions, so a view's test can make a state from a record.

#include <string_view>

#include "telemetry/ZYRFlightState.h"

namespace ZYRFlightStateRecords {

// The version is the flight controller's (-1 unknown): it picks the push the
// battery percentage comes from (batteryPercentByOsdVersion).
ZYRFlightFields applyOsd(ZYRFlightState& s, const ZYROsdStruct& osd, int osdVersion);
ZYRFlightFields applyHome(ZYRFlightState& s, const OsdHomeData& home);
ZYRFlightFields applyEnergy(ZYRFlightState& s, const PushedBatteryData& energy, int osdVersion);
ZYRFlightFields applySmartBattery(ZYRFlightState& s, const ZYRCenterPushBatteryCommonInfoStruct& battery);
ZYRFlightFields applyLandingGear(ZYRFlightState& s, const TripodStateData& gear);
ZYRFlightFields applyGimbal(ZYRFlightState& s, const GimbalData& gimbal);
ZYRFlightFields applyFlightControllerStatus(ZYRFlightState& s, std::uint32_t word);
// The radio signal push: bit 7 names the remote controller's link.
ZYRFlightFields applySignal(ZYRFlightState& s, const RadioSignalByte& signal);
ZYRFlightFields applyRCBattery(ZYRFlightState& s, int percent);
ZYRFlightFields applyRCPosition(ZYRFlightState& s, const ZYRFlightState::Coordinate& position);
// The version the product manager has now (before each push is applied).
ZYRFlightFields applyOsdVersion(ZYRFlightState& s, int osdVersion);

// A module ("OFDM", "MC", "Battery", "RC", "Gimbal") came or went, as the
// product manager names it: the ground radio is the link (connected), the
// flight controller its own field. Going, a module takes with it what the
// screens then show as unknown: the flight controller its records and every
// value from them, the smart battery its record and the percentage, the
// remote controller both link levels, the gimbal its record. Such a going is
// an event even when nothing was known (the screens reset on it); another
// module changes nothing.
ZYRFlightFields applyModule(ZYRFlightState& s, std::string_view module, bool connected);

// Whether a radio signal record names the remote controller's link (else the video link).
bool namesRemoteControllerLink(const RadioSignalByte& signal);
// What a new observer reads the state by: the values known and the pushes
// whose records the state holds (the connections are not among them).
ZYRFlightFields present(const ZYRFlightState& s);

}  // namespace ZYRFlightStateRecords
