/*
 * Steers the emulator's aircraft model through take-off, landing, going home and stick flight.
 * Typed commands, the go-home calls and the home-point request change the model inside the
 * device's updateModel, together with the phase, the held sticks and the target height kept here.
 * control() then reads that shared state once per time step and turns it into speeds, yaw and lean
 * for the coming step; moving the height and position by those speeds is left to the model. Most
 * callbacks capture locals by reference and fill in the reply line, so they must have run by the
 * time updateModel returns.
 */
#include "tools/emulator/protocol/EmulatorFlight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "fnd/Clock.h"
#include "fnd/Format.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

namespace {

constexpr double kFlightPi = 3.14159265358979323846;
constexpr double kFlightDegToRad = kFlightPi / 180.0;
// The model's own flat-earth radius, so that the distances here match its steps.
constexpr double kFlightEarthRadius = 6378137.0;
// Heights closer than this count as reached (the model's steps are exact,
// the comparisons of doubles are not).
constexpr double kHeightSlack = 1e-6;

// Metres north and east from (fromLat, fromLon) to (toLat, toLon).
void offsetMetres(double fromLat, double fromLon, double toLat, double toLon, double& north, double& east) {
    // One degree of latitude comes to about 111,319 m, so 0.001 degree north is about 111.3 m. A
    // degree of longitude shrinks with the cosine of the starting latitude: at 60 degrees, 0.001
    // degree east is only about 55.7 m.
    north = (toLat - fromLat) * kFlightDegToRad * kFlightEarthRadius;
    east = (toLon - fromLon) * kFlightDegToRad * kFlightEarthRadius * std::cos(fromLat * kFlightDegToRad);
}

// Brings an angle into the range above -180 and up to 180. fmod keeps the sign and leaves less
// than a full turn, so one correction is enough: 270 becomes -90, 540 becomes 180, and -180
// becomes 180.
double wrapDegrees(double a) {
    a = std::fmod(a, 360.0);
    if (a > 180.0) a -= 360.0;
    if (a <= -180.0) a += 360.0;
    return a;
}

// The limits themselves count as valid; NaN and infinities do not.
bool onGlobe(double latitude, double longitude) {
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90 &&
           longitude >= -180 && longitude <= 180;
}

// A leftover height of a micrometre or less counts as standing on the ground, so rounding cannot
// keep a landing from ending.
bool airborne(const AircraftModel& m) { return m.height > kHeightSlack; }

// Clears the speeds the last control() left, which would otherwise stand until the next one. Pitch
// and roll are not touched.
void still(AircraftModel& m) { m.speedNorth = m.speedEast = m.speedDown = 0; }

// Echoes at most the first 40 characters of what was typed, so a long or unprintable argument
// cannot spoil the reply line.
std::string shownWord(std::string_view word) { return fnd::printable(word.substr(0, 40)); }

}  // namespace

// The speeds and limits in this text are typed in, not built from the class's constants, so a
// change to one needs a change to the other.
const char* const kFlightHelp =
    "  motors on|off       start or stop the motors on the ground\n"
    "  takeoff [METRES]    start the motors and climb at 1 m/s to METRES (default 1.2), then hover;\n"
    "                      refused (take-off failure, reason 3) while MC_g_config.device.is_locked_0 is 1\n"
    "  land                descend at 0.8 m/s and stop the motors on the ground\n"
    "  stick PITCH ROLL THROTTLE YAW  hold the sticks (each -1...1: 10 m/s forward/right, 4 m/s up,\n"
    "                      90 deg/s clockwise) until the next stick or hover\n"
    "  hover               centre the sticks and end an automatic take-off, landing or going home\n"
    "  pilot LAT LON|none  where the remote controller's GPS push places the pilot (none: no push)\n"
    "  aircraft at LAT LON [HEIGHT [YAW]]  put the aircraft there at once (HEIGHT 0-3000 m, YAW degrees\n"
    "                      clockwise from north; both kept when not given)\n"
    "  home LAT LON        set the recorded home point there at once\n";

// Takes the home-point requests (command set 3, ID 49). The handler captures nothing, so it works
// on the device it is passed and not on this object. It returns false for other requests and true
// for this one, even when the answer is a refusal.
EmulatorFlight::EmulatorFlight(EmulatorProtocolDevice& device) : device_(device) {
    device_.addRequestHandler([](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        if (request.ext.cmdSet != 3 || request.ext.cmdID != 49) return false;
        const std::uint8_t result = homePointResult(request.body);
        // The home moves only when the answer says so: a refusal or a dropped
        // request (one that never arrived) leaves it where it was.
        const auto sent = request.ext.isNeedRes() != 0 ? d.answerWith(request, result, {}) : std::optional(result);
        // Without a wanted answer, the result itself stands in for the sent code. Testing result
        // as well matters: only a 0 from homePointResult guarantees that the body is long enough
        // for the copy below.
        if (sent && *sent == 0 && result == 0) {
            HomePointSetting setting{};
            std::memcpy(&setting, request.body.bytes(), sizeof setting);
            d.updateModel([&setting](AircraftModel& m) {
                // Source 0 means the place where the aircraft is now, read at the moment of the
                // update; the coordinates in the request are ignored.
                if (setting.source == 0) {
                    m.homeLatitude = m.latitude;
                    m.homeLongitude = m.longitude;
                } else {
                    // The request carries radians and the model keeps degrees: 0.5 rad is stored
                    // as about 28.65.
                    m.homeLatitude = setting.latitude / kFlightDegToRad;
                    m.homeLongitude = setting.longitude / kFlightDegToRad;
                }
                m.homeRecorded = true;
            });
        }
        return true;
    });
}

// Gives the answer's code, 0 to accept and 1 to refuse, without changing anything. A body longer
// than the record is accepted and its tail ignored. Source 0 is accepted before the coordinates
// are looked at, since they are not used then.
std::uint8_t EmulatorFlight::homePointResult(const fnd::Data& body) {
    if (body.size() < sizeof(HomePointSetting)) return 1;  // too short to read: refused, never read past its end
    HomePointSetting setting{};
    std::memcpy(&setting, body.bytes(), sizeof setting);
    if (setting.source == 0) return 0;
    if (setting.source != 1 && setting.source != 2) return 1;
    // The body's coordinates, radians: only a real place on earth.
    const double lat = setting.latitude / kFlightDegToRad;
    const double lon = setting.longitude / kFlightDegToRad;
    // The same limits as onGlobe, applied after the conversion to degrees: a latitude of 1.6 rad
    // is about 91.7 degrees and is refused.
    const bool valid = std::isfinite(lat) && std::isfinite(lon) && lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180;
    return valid ? 0 : 1;
}

// With no check set, the motors count as unlocked.
void EmulatorFlight::setLockCheck(std::function<bool()> isLocked) { isLocked_ = std::move(isLocked); }

// Must run inside updateModel. It raises the failure in the model and starts its countdown afresh,
// which control() runs down; the motors and the phase stay as they are.
void EmulatorFlight::refuseTakeoff(AircraftModel& m, std::uint8_t reason) {
    m.isTakeoffFail = true;
    m.takeoffFailReason = reason;
    takeoffFailLeft_ = kTakeoffFailSeconds;
}

// Raises a take-off failure by hand, or clears it with reason 0. It does not stop a take-off
// already under way, as the phase is left alone.
std::string EmulatorFlight::failTakeoff(std::uint8_t reason) {
    if (reason > 0x7F) return "emulator: takeoff-fail needs a REASON 0-127";
    device_.updateModel([&](AircraftModel& m) {
        if (reason == 0) {
            m.isTakeoffFail = false;
            m.takeoffFailReason = 0;
            takeoffFailLeft_ = 0;
        } else {
            refuseTakeoff(m, reason);
        }
    });
    return reason == 0 ? std::string("emulator: take-off failure cleared")
                       : fnd::format("emulator: take-off failure, reason %d, for %.0f s", static_cast<int>(reason),
                                     kTakeoffFailSeconds);
}

// Stops the climb at the height reached, with the motors still on. Returns false, changing
// nothing, when no automatic take-off is running.
bool EmulatorFlight::cancelTakeoff() {
    bool cancelled = false;
    device_.updateModel([&](AircraftModel& m) {
        if (phase_ != Phase::Takeoff) return;
        phase_ = Phase::Idle;
        m.flightMode = kModeGPS;
        still(m);
        cancelled = true;
    });
    return cancelled;
}

// Also ends the descent that closes going home, but not its climb or flight, which stopGoHome()
// ends. With an empty battery the next control() starts a landing again, because the aircraft is
// then airborne and no longer descending.
bool EmulatorFlight::cancelLanding() {
    bool cancelled = false;
    device_.updateModel([&](AircraftModel& m) {
        if (phase_ != Phase::Landing && phase_ != Phase::GoHomeLand) return;
        phase_ = Phase::Idle;
        m.flightMode = kModeGPS;
        still(m);
        cancelled = true;
    });
    return cancelled;
}

std::string EmulatorFlight::motors(bool on) {
    // The lock check runs before updateModel, not inside its callback, and only when switching on.
    const bool locked = on && isLocked_ && isLocked_();
    std::string line;
    device_.updateModel([&](AircraftModel& m) {
        if (on) {
            if (m.motorsOn) {
                line = "emulator: motors already on";
            } else if (locked) {
                refuseTakeoff(m);
                line = "emulator: motors locked (MC_g_config.device.is_locked_0 is 1): take-off failure, reason 3";
            } else {
                m.motorsOn = true;
                // The failure flag drops at once; whatever is left of the countdown merely clears
                // it a second time.
                m.isTakeoffFail = false;
                line = "emulator: motors on";
            }
        } else if (!m.motorsOn) {
            line = "emulator: motors already off";
        } else if (airborne(m)) {
            line = fnd::format("emulator: motors stay on in the air (%.1f m): land first", m.height);
        } else {
            // Clearing the phase and the sticks matters for the next start: a throttle still held
            // up would lift the aircraft as soon as the motors came on again.
            m.motorsOn = false;
            phase_ = Phase::Idle;
            stick_ = {};
            still(m);
            line = "emulator: motors off";
        }
    });
    return line;
}

// Starts a climb to a height, not by a height. The given mode is shown while climbing, and
// control() puts back kModeGPS on arrival.
std::string EmulatorFlight::takeoff(double metres, int mode) {
    // The finite test is needed for NaN, which would slip through both comparisons.
    if (!std::isfinite(metres) || metres <= 0 || metres > kMaxTakeoffHeight)
        return fnd::format("emulator: takeoff needs a height above 0 and up to %.0f m", kMaxTakeoffHeight);
    const bool locked = isLocked_ && isLocked_();
    std::string line;
    device_.updateModel([&](AircraftModel& m) {
        // Being in the air is tested before the lock, so a locked aircraft that already flies gets
        // this reply and no take-off failure.
        if (airborne(m)) {
            line = fnd::format("emulator: takeoff: already in the air (%.1f m)", m.height);
        } else if (locked) {
            refuseTakeoff(m);
            line = "emulator: takeoff refused: motors locked (MC_g_config.device.is_locked_0 is 1), reason 3";
        } else {
            m.motorsOn = true;
            m.isTakeoffFail = false;
            m.flightMode = mode;
            phase_ = Phase::Takeoff;
            targetHeight_ = metres;
            stick_ = {};
            line = fnd::format("emulator: taking off to %.1f m", metres);
        }
    });
    return line;
}

// Begins the descent, which control() carries out step by step. It replaces whatever phase was
// running, a take-off or going home included.
std::string EmulatorFlight::land() {
    std::string line;
    device_.updateModel([&](AircraftModel& m) {
        if (!m.motorsOn) {
            line = "emulator: land: already on the ground, motors off";
        } else if (!airborne(m)) {
            // Motors running on the ground: there is nothing to descend, so this does at once what
            // control() does at touchdown.
            m.motorsOn = false;
            m.flightMode = kModeGPS;
            phase_ = Phase::Idle;
            stick_ = {};
            still(m);
            line = "emulator: on the ground, motors off";
        } else {
            m.flightMode = kModeLanding;
            phase_ = Phase::Landing;
            stick_ = {};
            line = fnd::format("emulator: landing from %.1f m", m.height);
        }
    });
    return line;
}

// Stores the sticks as fractions of full speed; control() applies them in every step until they
// are replaced or cleared. One value out of range refuses all four, and the former sticks stay in
// force.
std::string EmulatorFlight::stick(double pitch, double roll, double throttle, double yaw) {
    for (double v : {pitch, roll, throttle, yaw})
        if (!std::isfinite(v) || v < -1 || v > 1) return "emulator: stick needs PITCH ROLL THROTTLE YAW, each -1...1";
    std::string line;
    device_.updateModel([&](AircraftModel& m) {
        if (!m.motorsOn) {
            // The return leaves only the callback; the line is still handed back below.
            line = "emulator: stick: the motors are off (motors on or takeoff first)";
            return;
        }
        // The pilot takes over from any automatic flight.
        phase_ = Phase::Idle;
        m.flightMode = kModeGPS;
        stick_ = {pitch, roll, throttle, yaw};
        line = fnd::format("emulator: stick pitch %.2f roll %.2f throttle %.2f yaw %.2f", pitch, roll, throttle, yaw);
    });
    return line;
}

// Works with the motors off too, where it only clears the sticks and the speeds.
std::string EmulatorFlight::hover() {
    std::string line;
    device_.updateModel([&](AircraftModel& m) {
        stick_ = {};
        still(m);
        // Must come before the phase is reset. Only an automatic flight gives up its mode; a mode
        // set some other way stays.
        if (phase_ != Phase::Idle) m.flightMode = kModeGPS;
        phase_ = Phase::Idle;
        line = airborne(m) ? fnd::format("emulator: hovering at %.1f m", m.height)
                           : std::string(m.motorsOn ? "emulator: on the ground, motors on" : "emulator: on the ground");
    });
    return line;
}

// Starts with the climb to the go-home height and replaces a take-off or landing in progress. A
// repeated call while already going home changes nothing, so it cannot send a descending aircraft
// back up.
void EmulatorFlight::goHome() {
    device_.updateModel([&](AircraftModel& m) {
        if (!m.motorsOn || !airborne(m)) return;  // nothing to bring home
        if (phase_ == Phase::GoHomeClimb || phase_ == Phase::GoHomeFly || phase_ == Phase::GoHomeLand) return;
        stick_ = {};
        m.flightMode = kModeGoHome;
        phase_ = Phase::GoHomeClimb;
    });
}

// Ends any of the three going-home phases and leaves the aircraft hovering where it is; other
// flight is not disturbed.
void EmulatorFlight::stopGoHome() {
    device_.updateModel([&](AircraftModel& m) {
        if (phase_ != Phase::GoHomeClimb && phase_ != Phase::GoHomeFly && phase_ != Phase::GoHomeLand) return;
        phase_ = Phase::Idle;
        m.flightMode = kModeGPS;
        still(m);
    });
}

// A missing latitude or longitude means no pilot. The old coordinates then stay in the model, but
// pilotRecord() and state() no longer show them.
std::string EmulatorFlight::pilot(std::optional<double> latitude, std::optional<double> longitude) {
    if (!latitude || !longitude) {
        device_.updateModel([](AircraftModel& m) { m.pilotKnown = false; });
        return "emulator: pilot none (no remote-controller GPS push)";
    }
    if (!onGlobe(*latitude, *longitude))
        return "emulator: pilot needs LAT (-90...90) LON (-180...180) or none";
    device_.updateModel([&](AircraftModel& m) {
        m.pilotKnown = true;
        m.pilotLatitude = *latitude;
        m.pilotLongitude = *longitude;
    });
    return fnd::format("emulator: pilot at %.7f, %.7f", *latitude, *longitude);
}

// Does not check its values, so the caller must, as perform() does. Phase and sticks are kept: an
// aircraft moved while going home carries on from the new place.
std::string EmulatorFlight::placeAircraft(double latitude, double longitude, std::optional<double> height,
                                          std::optional<double> yaw) {
    double shownHeight = 0, shownYaw = 0;
    device_.updateModel([&](AircraftModel& m) {
        m.latitude = latitude;
        m.longitude = longitude;
        if (height) m.height = *height;
        if (yaw) m.yaw = wrapDegrees(*yaw);
        // Read back from the model, because a height or yaw that was not given keeps its old
        // value.
        shownHeight = m.height;
        shownYaw = m.yaw;
    });
    return fnd::format("emulator: aircraft at %.7f, %.7f, %.1f m, yaw %.1f", latitude, longitude, shownHeight,
                       shownYaw);
}

// Expects coordinates already checked. Going home reads the home point anew in each step, so a
// change in mid-flight redirects the aircraft.
std::string EmulatorFlight::setHome(double latitude, double longitude) {
    device_.updateModel([&](AircraftModel& m) {
        m.homeLatitude = latitude;
        m.homeLongitude = longitude;
        m.homeRecorded = true;
    });
    return fnd::format("emulator: home at %.7f, %.7f", latitude, longitude);
}

// Plans one step of dt seconds. A dt of zero or less is turned away first, since the phases below
// divide by it.
void EmulatorFlight::control(AircraftModel& m, double dt) {
    if (dt <= 0) return;
    // Counted down before the motors are looked at, because a refused take-off usually leaves them
    // off and the failure must still expire.
    if (takeoffFailLeft_ > 0) {
        takeoffFailLeft_ -= dt;
        if (takeoffFailLeft_ <= kHeightSlack) {
            takeoffFailLeft_ = 0;
            m.isTakeoffFail = false;
        }
    }
    // With the motors off the model is left as it was set (tests and the
    // commands place it directly); the flight only moves what it flies.
    if (!m.motorsOn) {
        phase_ = Phase::Idle;
        return;
    }
    // An empty battery brings the aircraft down wherever it is.
    if (m.batteryPercent <= 0 && airborne(m) && phase_ != Phase::Landing && phase_ != Phase::GoHomeLand) {
        // Takes over from sticks, take-off and the first two going-home phases. The two descending
        // phases are left out of the test since they already bring the aircraft down.
        phase_ = Phase::Landing;
        stick_ = {};
        m.flightMode = kModeLanding;
    }
    // Each phase sets the speeds for the next dt; the steps never overshoot a target.
    double north = 0, east = 0, down = 0;
    switch (phase_) {
        case Phase::Idle: {
            // On the ground only an upward throttle has any effect. This phase never stops the
            // motors, even after the sticks have brought the aircraft down.
            if (airborne(m) || stick_.throttle > 0) {
                const double yawRad = m.yaw * kFlightDegToRad;
                double forward = stick_.pitch * kStickHorizontal;
                double right = stick_.roll * kStickHorizontal;
                const double speed = std::hypot(forward, right);
                // Keeps a diagonal no faster than straight flight: full pitch and full roll at 10
                // m/s each would make 14.1 m/s, so each is cut to about 7.07.
                if (speed > kStickHorizontal) {
                    forward *= kStickHorizontal / speed;
                    right *= kStickHorizontal / speed;
                }
                if (airborne(m)) {
                    // Turns forward and right into north and east. With the nose east (yaw 90), 10
                    // m/s forward gives 10 east, and 10 m/s right gives 10 south.
                    north = forward * std::cos(yawRad) - right * std::sin(yawRad);
                    east = forward * std::sin(yawRad) + right * std::cos(yawRad);
                    m.yaw = wrapDegrees(m.yaw + stick_.yaw * kStickYaw * dt);
                }
                // The model counts downward speed as positive, so throttle up gives a negative
                // value.
                down = -stick_.throttle * kStickVertical;
                if (!airborne(m) && down > 0) down = 0;
            }
            break;
        }
        case Phase::Takeoff: {
            // The last step is slowed to end on the target: with 0.05 m left and a dt of 0.1 s,
            // the climb is 0.5 m/s and not the full speed. A target at or below the present height
            // ends the phase at once.
            const double left = targetHeight_ - m.height;
            if (left <= kHeightSlack) {
                phase_ = Phase::Idle;
                m.flightMode = kModeGPS;
            } else {
                down = -std::min(kClimbSpeed, left / dt);
            }
            break;
        }
        case Phase::Landing:
        case Phase::GoHomeLand: {
            // Touchdown is noticed one step after the height has run out: that step flies down to
            // 0, and the next call finds the aircraft no longer airborne. Setting the height to 0
            // removes a rest within the slack, and the early return keeps the speeds and lean at
            // zero.
            if (!airborne(m)) {
                m.motorsOn = false;
                m.height = 0;
                m.flightMode = kModeGPS;
                phase_ = Phase::Idle;
                still(m);
                m.pitch = m.roll = 0;
                return;
            } else {
                down = std::min(kLandSpeed, m.height / dt);
            }
            break;
        }
        case Phase::GoHomeClimb: {
            // An aircraft already at or above the go-home height does not sink to it; it falls
            // through and starts flying home in this same step.
            const double left = m.goHomeHeight - m.height;
            if (left <= kHeightSlack) {
                phase_ = Phase::GoHomeFly;
            } else {
                down = -std::min(kStickVertical, left / dt);
                break;
            }
            [[fallthrough]];
        }
        case Phase::GoHomeFly: {
            double n = 0, e = 0;
            // Worked out anew in each step from the present position, so drift or a moved home
            // point corrects itself.
            offsetMetres(m.latitude, m.longitude, m.homeLatitude, m.homeLongitude, n, e);
            const double distance = std::hypot(n, e);
            // Within a centimetre the aircraft is put exactly on the home point, and the descent
            // begins in the same step.
            if (distance <= 0.01) {
                m.latitude = m.homeLatitude;
                m.longitude = m.homeLongitude;
                phase_ = Phase::GoHomeLand;
                m.flightMode = kModeLanding;
                down = std::min(kLandSpeed, m.height / dt);
            } else {
                // Slows the last step so that it ends at home: 0.5 m away with a dt of 0.1 s
                // allows at most 5 m/s. The distance is above 0.01 here, so dividing by it is
                // sound; 30 m north and 40 m east split the speed 0.6 to 0.8.
                const double speed = std::min(kGoHomeSpeed, distance / dt);
                north = n / distance * speed;
                east = e / distance * speed;
                // Nose towards home.
                m.yaw = wrapDegrees(std::atan2(e, n) / kFlightDegToRad);
            }
            break;
        }
    }
    m.speedNorth = north;
    m.speedEast = east;
    m.speedDown = down;
    // The body leans into its horizontal speed: nose down going forward, right side down going right.
    const double yawRad = m.yaw * kFlightDegToRad;
    // The reverse of the turn in the idle phase, from north and east back to forward and right,
    // using the yaw as just updated. Flying east at kStickHorizontal with the nose east gives a
    // pitch of -kTiltAtFullSpeed and no roll.
    const double forward = north * std::cos(yawRad) + east * std::sin(yawRad);
    const double right = -north * std::sin(yawRad) + east * std::cos(yawRad);
    m.pitch = -forward / kStickHorizontal * kTiltAtFullSpeed;
    m.roll = right / kStickHorizontal * kTiltAtFullSpeed;
}

// Builds the body of the remote controller's GPS push, or nothing when no pilot place is set.
std::optional<fnd::Data> EmulatorFlight::pilotRecord(const AircraftModel& m) {
    if (!m.pilotKnown) return std::nullopt;
    RCGPSInfo gps{};
    const auto seconds = static_cast<std::time_t>(std::floor(fnd::Clock::current().wallNow()));
    std::tm tm{};
    // The time is in UTC, whatever the host's time zone.
    gmtime_r(&seconds, &tm);
    gps.gpsTime.hour = static_cast<std::uint8_t>(tm.tm_hour);
    gps.gpsTime.minute = static_cast<std::uint8_t>(tm.tm_min);
    gps.gpsTime.second = static_cast<std::uint8_t>(tm.tm_sec);
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    gps.gpsTime.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    gps.gpsTime.month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    gps.gpsTime.day = static_cast<std::uint8_t>(tm.tm_mday);
    // Degrees times ten million, rounded and not cut off: 47.1234567 becomes 471234567. The
    // largest value, 180 degrees, gives 1,800,000,000 and still fits 32 signed bits.
    gps.latitude = static_cast<std::int32_t>(std::lround(m.pilotLatitude * 1e7));
    gps.longitude = static_cast<std::int32_t>(std::lround(m.pilotLongitude * 1e7));
    gps.gpsState = 1;
    gps.horizontalAccuracy = 1.5f;
    gps.gpsFix = 3;
    // The struct's bytes go out just as they lie in memory, so its field order and packing are the
    // record's format.
    return fnd::Data(reinterpret_cast<const std::uint8_t*>(&gps), sizeof gps);
}

// These words appear as "automatic" in the state. The final return covers a value outside the
// enum.
const char* EmulatorFlight::phaseName(Phase phase) {
    switch (phase) {
        case Phase::Idle: return "none";
        case Phase::Takeoff: return "takeoff";
        case Phase::Landing: return "landing";
        case Phase::GoHomeClimb: return "gohome-climb";
        case Phase::GoHomeFly: return "gohome-fly";
        case Phase::GoHomeLand: return "gohome-land";
    }
    return "none";
}

// Reads through updateModel although it changes nothing, so that the phase and the model's fields
// belong to the same moment.
fnd::Dictionary EmulatorFlight::state() const {
    fnd::Dictionary out;
    device_.updateModel([&](AircraftModel& m) {
        out.set("mode", m.flightMode);
        out.set("height", m.height);
        out.set("motors", m.motorsOn);
        out.set("automatic", phaseName(phase_));
        // The flag decides, not the reason: when the countdown ends, control() clears only the
        // flag and the old reason stays in the model.
        out.set("takeoffFail", m.isTakeoffFail ? static_cast<int>(m.takeoffFailReason) : 0);
        out.set("home", fnd::Dictionary{{"latitude", m.homeLatitude},
                                        {"longitude", m.homeLongitude},
                                        {"goHomeHeight", m.goHomeHeight}});
        if (m.pilotKnown)
            out.set("pilot", fnd::Dictionary{{"latitude", m.pilotLatitude}, {"longitude", m.pilotLongitude}});
        else
            out.set("pilot", "none");
    });
    return out;
}

// ---- stdin ------------------------------------------------------------------

std::string EmulatorFlightCommands::help() const { return kFlightHelp; }

void EmulatorFlightCommands::addState(fnd::Dictionary& state) const { state.set("flight", flight_.state()); }

// Returns nothing when the command is not one of these, and a line in every other case, errors
// included. Word counts and number formats are checked here; the ranges for takeoff, stick and
// pilot are left to the flight's own methods.
std::optional<std::string> EmulatorFlightCommands::perform(std::string_view command) {
    if (auto a = commandArguments(command, "motors")) {
        const auto w = commandWords(*a);
        if (w.size() != 1 || (w[0] != "on" && w[0] != "off")) return "emulator: motors needs on|off";
        return flight_.motors(w[0] == "on");
    }
    if (auto a = commandArguments(command, "takeoff")) {
        const auto w = commandWords(*a);
        if (w.empty()) return flight_.takeoff();
        const auto metres = w.size() == 1 ? commandDecimal(w[0]) : std::nullopt;
        if (!metres) return fnd::format("emulator: takeoff needs [METRES], not \"%@\"", shownWord(*a));
        return flight_.takeoff(*metres);
    }
    if (auto a = commandArguments(command, "land")) {
        if (!commandWords(*a).empty()) return "emulator: land takes no arguments";
        return flight_.land();
    }
    if (auto a = commandArguments(command, "hover")) {
        if (!commandWords(*a).empty()) return "emulator: hover takes no arguments";
        return flight_.hover();
    }
    if (auto a = commandArguments(command, "stick")) {
        const auto w = commandWords(*a);
        std::vector<double> v;
        for (const auto& word : w)
            if (auto d = commandDecimal(word)) v.push_back(*d);
        // Both counts are needed: words that are not numbers are skipped, so "1 0 x 0 0" has five
        // words but still yields four numbers.
        if (w.size() != 4 || v.size() != 4) return "emulator: stick needs PITCH ROLL THROTTLE YAW, each -1...1";
        return flight_.stick(v[0], v[1], v[2], v[3]);
    }
    if (auto a = commandArguments(command, "pilot")) {
        const auto w = commandWords(*a);
        if (w.size() == 1 && w[0] == "none") return flight_.pilot(std::nullopt, std::nullopt);
        const auto lat = w.size() == 2 ? commandDecimal(w[0]) : std::nullopt;
        const auto lon = w.size() == 2 ? commandDecimal(w[1]) : std::nullopt;
        if (!lat || !lon) return "emulator: pilot needs LAT (-90...90) LON (-180...180) or none";
        return flight_.pilot(lat, lon);
    }
    if (auto a = commandArguments(command, "aircraft")) {
        constexpr const char* kUsage =
            "emulator: aircraft at needs LAT (-90...90) LON (-180...180) [HEIGHT (0...3000) [YAW (-360...360)]]";
        const auto w = commandWords(*a);
        if (w.size() < 3 || w.size() > 5 || w[0] != "at") return kUsage;
        std::vector<double> v;
        for (std::size_t i = 1; i < w.size(); ++i)
            if (auto d = commandDecimal(w[i])) v.push_back(*d);
        // The first word is "at", so each of the others must have given a number. This test comes
        // first and ensures that v[0] and v[1] exist.
        if (v.size() != w.size() - 1 || !onGlobe(v[0], v[1])) return kUsage;
        std::optional<double> height, yaw;
        if (v.size() > 2) height = v[2];
        if (v.size() > 3) yaw = v[3];
        // Written as "not within" so that NaN is refused as well.
        if (height && !(*height >= 0 && *height <= EmulatorFlight::kMaxPlacedHeight)) return kUsage;
        // A full turn either way is accepted and wrapped later by placeAircraft(): 270 is stored
        // as -90.
        if (yaw && !(*yaw >= -360 && *yaw <= 360)) return kUsage;
        return flight_.placeAircraft(v[0], v[1], height, yaw);
    }
    if (auto a = commandArguments(command, "home")) {
        const auto w = commandWords(*a);
        const auto lat = w.size() == 2 ? commandDecimal(w[0]) : std::nullopt;
        const auto lon = w.size() == 2 ? commandDecimal(w[1]) : std::nullopt;
        if (!lat || !lon || !onGlobe(*lat, *lon)) return "emulator: home needs LAT (-90...90) LON (-180...180)";
        return flight_.setHome(*lat, *lon);
    }
    return std::nullopt;
}

}  // namespace emulator
