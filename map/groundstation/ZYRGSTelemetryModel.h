#pragma once
// What the ground station decides about telemetry without the controller:
// which flight states place the aircraft and the home point, the stored last
// position and its text, the heading by the screen's orientation, which of
// the two pilot positions (the remote controller's or the phone's) the pilot
// marker shows, the gimbal wedge's direction and whether an aircraft-
// reported zone is the one already drawn. No view code. Main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "geo/Location.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "telemetry/ZYRFlightState.h"
#include "ui/Color.h"

inline constexpr const char* kUserDefaultKeyAircraftLocation = "kUserDefaultKeyAircraftLocation";

namespace ZYRGSTelemetry {

// The home-to-aircraft line: orange while going home, green otherwise.
inline constexpr ui::Color kGoHomeLineColor = ui::Color::rgb(255, 168, 0);
inline constexpr ui::Color kHomeLineColor = ui::Color::rgb(167, 255, 52);
inline constexpr int kGoHomeMode = 15;
inline constexpr int kMinSatellites = 6;
// Radians below which a position counts as (0, 0): no fix.
inline constexpr double kNoFixRadians = 1e-6;
// What moves the aircraft's marker, its track and the line home: every
// display push (as it always has: a track cleared starts again at the next
// push) and the fields it follows.
inline constexpr ZYRFlightFields kAircraftFields{ZYRFlightField::OsdPush, ZYRFlightField::Position,
                                                 ZYRFlightField::Satellites, ZYRFlightField::Attitude,
                                                 ZYRFlightField::FlightMode};
// What places the home marker: every low-frequency push, and the home point.
inline constexpr ZYRFlightFields kHomeFields{ZYRFlightField::HomePush, ZYRFlightField::HomePoint};
// A phone fix worse than this is dropped.
inline constexpr double kPhoneAccuracyMetres = 5.0;
// The phone's fix wins once it is this much newer than the controller's.
inline constexpr double kPhoneNewerSeconds = 10.0;
// A reported zone within this of the drawn one (with the same radii) is the same.
inline constexpr double kSameZoneDegrees = 0.001;

// The aircraft's position: none before a push gave one, without a fix or
// with fewer than 6 satellites.
std::optional<geo::Coordinate> aircraftCoordinate(const ZYRFlightState& state);
// The marker's heading: tenths of a degree to degrees.
inline float aircraftHeading(std::int16_t yawTenths) { return static_cast<float>(yawTenths / 10.0); }
// The yaw as the stored position keeps it, in tenths of a degree.
int yawTenths(const ZYRFlightState& state);
inline bool goingHome(const ZYRFlightState& state) { return state.flightMode == kGoHomeMode; }
// The home point; none before a push gave one or for a home at (0, 0).
std::optional<geo::Coordinate> homeCoordinate(const ZYRFlightState& state);

// "kUserDefaultKeyAircraftLocation": "%0.6f,%0.6f,%d" (degrees, degrees, yaw in tenths).
struct StoredAircraftLocation {
    geo::Coordinate coordinate = geo::kInvalidCoordinate;
    int yaw = 0;  // tenths of a degree
};
std::string formatAircraftLocation(const geo::Coordinate& c, int yawTenths);
// None unless the text holds three numbers (nothing else) and the first two
// make a valid coordinate; the yaw must fit a 16-bit value.
std::optional<StoredAircraftLocation> parseAircraftLocation(const std::string& text);

// The phone's magnetic heading turned for the screen's orientation (3:
// landscape right, − 270; 4: landscape left, − 90; others 0), in 0 ... 360.
float headingForOrientation(int orientation, double magneticHeading);

// The gimbal wedge's direction in degrees: the simulator's shared yaw while
// it runs, else the push's yaw relative to the aircraft.
float gimbalDirection(bool simulatorOn, float simulatorYaw, const GimbalData& gimbal);

// Whether a reported zone is the one drawn (centre within 0.001°, same radii).
bool sameLimitZone(const FlightLimitState& reported, const FlightLimitState& drawn);

// The pilot marker: the remote controller's fix wins; the phone's is used
// while the controller has none, or once it is more than 10 s newer than the
// controller's last one; phone fixes worse than 5 m are dropped.
class PilotSource {
public:
    struct Step {
        std::optional<geo::Location> show;  // move the pilot marker here
        std::optional<bool> valid;          // mark the marker valid or not
        // The same place and time, and the same marking.
        bool operator==(const Step& other) const;
    };
    // A remote-controller push; none: the controller has no usable fix.
    Step controllerFix(std::optional<geo::Location> rc);
    // A phone fix.
    Step phoneFix(const geo::Location& phone);
    // The phone could not locate itself (code 0: no location yet; others change nothing).
    Step phoneFailure(int code);

    const std::optional<geo::Location>& rcLocation() const { return rc_; }
    const std::optional<geo::Location>& mobileLocation() const { return mobile_; }

private:
    std::optional<geo::Location> rc_, mobile_;
};

}  // namespace ZYRGSTelemetry
