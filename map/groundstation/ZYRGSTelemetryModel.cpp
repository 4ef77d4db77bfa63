/*
 * Turns flight state, stored text, headings and position fixes into plain values that a caller can
 * draw. The free functions keep no state: they return nothing when the input can't be used, so the
 * caller tests the result before moving a marker. The stored position makes a round trip through
 * formatAircraftLocation and parseAircraftLocation, which must agree on field order and units.
 * PilotSource alone remembers anything, the last fix from each source, and answers each event with
 * a Step whose empty members mean "leave the marker as it is".
 */
#include "map/groundstation/ZYRGSTelemetryModel.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string_view>

namespace ZYRGSTelemetry {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The state carries degrees; (0, 0) within the records' radians is no fix.
bool hasFix(const ZYRFlightState::Coordinate& c) {
    // Both axes must be under about 0.0000573 degrees to count as no fix, so a place on the
    // equator at longitude 10 still has one.
    constexpr double kNoFixDegrees = kNoFixRadians * kDegreesPerRadian;
    return !(std::fabs(c.latitude) < kNoFixDegrees && std::fabs(c.longitude) < kNoFixDegrees);
}

// One field of the stored text: a number and nothing else (no spaces).
template <class T>
std::optional<T> parseField(std::string_view field) {
    T value{};
    const char* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    // from_chars stops at the first character it can't use and still reports success, so "12abc"
    // is refused only by the end check. An empty field fails with an error code.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<geo::Coordinate> aircraftCoordinate(const ZYRFlightState& state) {
    if (!state.known.contains(ZYRFlightField::Position) || !hasFix(state.position) ||
        state.satellites < kMinSatellites)
        return std::nullopt;
    return geo::Coordinate{state.position.latitude, state.position.longitude};
}

// Rounds halves away from zero: a yaw of 12.34 degrees gives 123, and -12.36 gives -124.
int yawTenths(const ZYRFlightState& state) { return static_cast<int>(std::lround(state.attitude.yaw * 10.0)); }

std::optional<geo::Coordinate> homeCoordinate(const ZYRFlightState& state) {
    const auto& home = state.homePoint.coordinate;
    if (!state.known.contains(ZYRFlightField::HomePoint) || !hasFix(home)) return std::nullopt;
    return geo::Coordinate{home.latitude, home.longitude};
}

std::string formatAircraftLocation(const geo::Coordinate& c, int yawTenths) {
    char text[96];
    // Six decimals keep the position to about 0.1 m. A valid coordinate with any int yaw takes at
    // most 34 characters, well inside the buffer.
    std::snprintf(text, sizeof text, "%0.6f,%0.6f,%d", c.latitude, c.longitude, yawTenths);
    return text;
}

std::optional<StoredAircraftLocation> parseAircraftLocation(const std::string& text) {
    // Bounded: a stored value is never longer than its format gives.
    if (text.empty() || text.size() > 96) return std::nullopt;
    std::string_view rest = text;
    std::string_view fields[3];
    for (int i = 0; i < 3; ++i) {
        const auto comma = rest.find(',');
        if (i < 2 && comma == std::string_view::npos) return std::nullopt;
        if (i == 2 && comma != std::string_view::npos) return std::nullopt;
        // For the third field comma is npos, so substr takes all that remains. The checks above
        // have already refused too few or too many commas.
        fields[i] = rest.substr(0, comma);
        if (i < 2) rest.remove_prefix(comma + 1);
    }
    const auto latitude = parseField<double>(fields[0]);
    const auto longitude = parseField<double>(fields[1]);
    const auto yaw = parseField<int>(fields[2]);
    if (!latitude || !longitude || !yaw) return std::nullopt;
    // aircraftHeading takes a 16-bit yaw, so 1800 passes while 40000 is refused rather than
    // wrapped to another direction.
    if (*yaw < std::numeric_limits<std::int16_t>::min() || *yaw > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    const geo::Coordinate c{*latitude, *longitude};
    if (!geo::isValid(c)) return std::nullopt;
    return StoredAircraftLocation{c, *yaw};
}

float headingForOrientation(int orientation, double magneticHeading) {
    double h = 0;
    if (orientation == 3) h = magneticHeading - 270;
    else if (orientation == 4) h = magneticHeading - 90;
    // One turn is enough for a heading in 0 to 360: orientation 3 with 100 gives -170, then 190.
    if (h < 0) h += 360;
    if (h > 360) h -= 360;
    return static_cast<float>(h);
}

float gimbalDirection(bool simulatorOn, float simulatorYaw, const GimbalData& gimbal) {
    if (simulatorOn) return simulatorYaw;
    return static_cast<float>(gimbal.yawAngleOppositeDrone / 10.0);
}

bool sameLimitZone(const FlightLimitState& reported, const FlightLimitState& drawn) {
    // The centre may drift by less than 0.001 degrees on each axis, about 111 m in latitude, but
    // the radii must match exactly.
    return std::fabs(reported.latitude - drawn.latitude) < kSameZoneDegrees &&
           std::fabs(reported.longitude - drawn.longitude) < kSameZoneDegrees &&
           reported.innerRadius == drawn.innerRadius && reported.outerRadius == drawn.outerRadius;
}

bool PilotSource::Step::operator==(const Step& other) const {
    if (valid != other.valid || show.has_value() != other.show.has_value()) return false;
    // With no position on either side, the equal validity settles it. Otherwise only place and
    // time count, so a difference in accuracy alone still compares equal.
    if (!show) return true;
    return show->coordinate.latitude == other.show->coordinate.latitude &&
           show->coordinate.longitude == other.show->coordinate.longitude && show->timestamp == other.show->timestamp;
}

PilotSource::Step PilotSource::controllerFix(std::optional<geo::Location> rc) {
    rc_ = std::move(rc);
    Step step;
    if (rc_) {
        step.show = rc_;
        step.valid = true;
    } else if (!mobile_) {
        // Without either fix the marker turns invalid. If a phone fix is held, the step stays
        // empty: the marker keeps its place until the next phoneFix moves it, since rc_ is now
        // empty.
        step.valid = false;
    }
    return step;
}

PilotSource::Step PilotSource::phoneFix(const geo::Location& phone) {
    Step step;
    // A negative accuracy is no fix at all: as bad as a poor one.
    if (phone.horizontalAccuracy > kPhoneAccuracyMetres || phone.horizontalAccuracy < 0) {
        // Forgetting the phone's fix matters later too: a controllerFix without a position then
        // marks the pilot invalid.
        mobile_.reset();
        if (!rc_) step.valid = false;
        return step;
    }
    // The gap must exceed 10 s: with the controller's fix at 100, a phone fix at 110 doesn't move
    // the marker but one at 111 does. The controller's fix is kept, and its next one takes the
    // marker back.
    if (!rc_ || phone.timestamp - rc_->timestamp > kPhoneNewerSeconds) {
        step.show = phone;
        step.valid = true;
    }
    // Kept even when the marker didn't move, so that losing the controller's fix doesn't
    // invalidate the pilot.
    mobile_ = phone;
    return step;
}

PilotSource::Step PilotSource::phoneFailure(int code) {
    Step step;
    if (code != geo::kErrorLocationUnknown) return step;
    mobile_.reset();
    if (!rc_) step.valid = false;
    return step;
}

}  // namespace ZYRGSTelemetry
