/*
 * Plays the flight controller's side of function control, the height and radius limits and the fly
 * limit, and adds a console command for the fly zone. A request enters through the handler that
 * install() registers, goes to take(), and is answered through the device before it changes
 * anything. The results land in different places: flight actions in the device's flight, the fly
 * zone and the landing-gear flag in the aircraft model, the limits in the parameter table, and the
 * last fly limit in this object under its own mutex. The console side reads the same places back
 * for `state`, so both views agree.
 */
#include "tools/emulator/protocol/EmulatorFlightControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fnd/Format.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorFlight.h"

namespace emulator {

namespace {

constexpr std::uint8_t kFcMC = 3, kFcFunction = 42, kFcSetLimit = 45, kFcGetLimit = 46, kFcSetFlyLimit = 84;
constexpr const char* kFcMaxHeight = kParam_MC_g_config_flying_limit_max_height_0;  // metres
constexpr const char* kFcMinHeight = kParam_MC_g_config_flying_limit_min_height_0;  // decimetres
constexpr const char* kFcMaxRadius = kParam_MC_g_config_flying_limit_max_radius_0;  // metres
constexpr const char* kFcLocked = kParam_MC_g_config_device_is_locked_0;

// Reads the first two bytes as a little-endian number and ignores the rest: F4 01 gives 0x01F4,
// that is 500. A missing value or one shorter than two bytes gives none, which limit() passes on
// as "no such limit".
std::optional<std::uint16_t> u16Of(const std::optional<fnd::Data>& bytes) {
    if (!bytes || bytes->size() < 2) return std::nullopt;
    return static_cast<std::uint16_t>((*bytes)[0] | ((*bytes)[1] << 8));
}

// The inverse of u16Of(), low byte first, so that what setLimit() writes reads back through
// limit() unchanged: 500 becomes F4 01.
fnd::Data u16Bytes(std::uint16_t v) { return fnd::Data{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)}; }

// One layout serves the answers to both get and set: the item, then the value with its low byte
// first. It is also the layout a set request arrives in.
fnd::Data limitationBody(std::uint8_t item, std::uint16_t value) {
    return fnd::Data{item, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
}

}  // namespace

const char* const kFlightControlHelp =
    "  fly-zone LAT LON INNER OUTER|off  where the fly-limit push puts the zone: its centre in degrees,\n"
    "                      its inner and outer radius in metres (off: 2 km north of home)\n";

std::shared_ptr<EmulatorFlightControl> EmulatorFlightControl::install(EmulatorProtocolDevice& device,
                                                                      std::shared_ptr<EmulatorParameterTable> table) {
    // The constructor is private, so std::make_shared could not call it; the plain new works
    // because install() is a member.
    std::shared_ptr<EmulatorFlightControl> c(new EmulatorFlightControl(device, std::move(table)));
    // The device keeps the handler, so a shared pointer captured there would keep this object
    // alive with it. With the weak one, dropping the returned pointer is enough: the handler then
    // returns false and touches nothing.
    std::weak_ptr<EmulatorFlightControl> weak = c;
    device.addRequestHandler([weak](const Request& request, EmulatorProtocolDevice&) {
        auto self = weak.lock();
        return self && self->take(request);
    });
    return c;
}

// True means the request is claimed, even when no answer goes out for it; false leaves it
// unclaimed. A new command therefore needs both its case here and a return value that fits whether
// other code should still see the request.
bool EmulatorFlightControl::take(const Request& request) {
    if (request.ext.cmdSet != kFcMC) return false;
    const bool wantsReply = request.ext.isNeedRes() != 0;
    switch (request.ext.cmdID) {
        case kFcFunction: {
            // An empty body counts as function 0, which is none of the functions listed below, so
            // it is left unclaimed. That is what lets function() index body[0] without a check of
            // its own.
            const std::uint8_t f = request.body.empty() ? 0 : request.body[0];
            if (f != FunctionControlTakeOff && f != FunctionControlLanding && f != FunctionControlResetCourseLockAngle &&
                f != FunctionControlTransformationOff && f != FunctionControlTransformationOn &&
                f != FunctionControlCancelGoHome)
                return false;  // the telemetry's and the table's functions
            function(request);
            return true;
        }
        case kFcGetLimit: {
            if (request.body.empty()) return true;
            const auto value = limit(request.body[0]);
            // A get has no effect besides its answer, so nothing is sent when the sender wants
            // none or the limit is not available.
            if (value && wantsReply) device_.answerWith(request, 0, limitationBody(request.body[0], *value));
            return true;
        }
        case kFcSetLimit: {
            if (request.body.size() < 3) return true;
            const std::uint8_t item = request.body[0];
            // Low byte first, as limitationBody() writes it: the bytes D2 04 after the item give
            // 1234.
            const auto value = static_cast<std::uint16_t>(request.body[1] | (request.body[2] << 8));
            // The current limit is read only to learn whether the item exists. An unknown item, a
            // missing table or a value the table lacks ends here, before any answer or write.
            if (!limit(item)) return true;
            // Kept only when the answer leaves: a dropped one changes nothing.
            const auto sent = wantsReply ? device_.answerWith(request, 0, limitationBody(item, value)) : std::optional<std::uint8_t>(0);
            if (sent) setLimit(item, value);
            return true;
        }
        case kFcSetFlyLimit: {
            // Starts out zeroed, so a short body leaves its remaining fields at zero and is still
            // answered; bytes beyond the record are cut off by the std::min.
            FlightLimitSetting setting{};
            std::memcpy(&setting, request.body.bytes(), std::min(request.body.size(), sizeof setting));
            const double latitude = setting.latitude, longitude = setting.longitude;
            const std::uint16_t value = setting.limitValue1;
            // The reply goes out as its memory image: two doubles of 8 bytes and a 2-byte value
            // make the 18 bytes. Any change to the record's layout changes the packet.
            const FlightLimitReply reply{latitude, longitude, value};
            const auto sent = wantsReply
                                  ? device_.answerWith(request, 0, fnd::Data(reinterpret_cast<const std::uint8_t*>(&reply), sizeof reply))
                                  : std::optional<std::uint8_t>(0);
            // The setting is remembered only when the answer left with result 0. A request that
            // wants no answer counts as such a success.
            if (sent && *sent == 0) {
                // Taken after the answer has been sent, so that the mutex covers just the copy and
                // is not held across a call into the device.
                std::lock_guard lock(mutex_);
                lastFlightLimit_ = setting;
            }
            return true;
        }
        default: return false;
    }
}

// Works in three steps whose order matters: decide the result, send the answer, then act. The
// take-off check has to come first, since its outcome is the result the answer carries.
void EmulatorFlightControl::function(const Request& request) {
    const std::uint8_t f = request.body[0];
    std::uint8_t result = 0;
    if (f == FunctionControlTakeOff) {
        // Asked here, where the device's lock is not held, because isLocked() must be called
        // without it.
        const bool locked = device_.flight().isLocked();
        const bool motors = device_.model().motorsOn;
        if (locked || motors) result = 1;
    }
    const bool wantsReply = request.ext.isNeedRes() != 0;
    // With no answer wanted, the result itself stands in for the one sent, so a refused take-off
    // still stops below. The test there checks `result` as well as `*sent`: a refusal must not
    // start the motors even if the answer went out with 0.
    const auto sent = wantsReply ? device_.answerWith(request, result, fnd::Data{f}) : std::optional<std::uint8_t>(result);
    // The aircraft acts only on a request it answered with success.
    if (!sent || *sent != 0 || result != 0) return;
    switch (f) {
        case FunctionControlTakeOff:
            device_.flight().takeoff(EmulatorFlight::kDefaultTakeoffHeight, EmulatorFlight::kModeAutoTakeoff);
            break;
        case FunctionControlLanding: device_.flight().land(); break;
        case FunctionControlCancelGoHome: device_.flight().stopGoHome(); break;
        case FunctionControlTransformationOn:
        // Both functions share one update: the captured flag is the comparison itself, true for On
        // and false for Off.
        case FunctionControlTransformationOff:
            device_.updateModel([on = f == FunctionControlTransformationOn](AircraftModel& m) { m.telemetry.tripodProtect = on; });
            break;
        default: break;  // the course-lock reset: answered only
    }
}

// Gives each limit in the packet's units, which differ from the table's only for the maximum
// height. None covers a missing table, an unknown item and a table value that is absent or too
// short.
std::optional<std::uint16_t> EmulatorFlightControl::limit(std::uint8_t item) const {
    if (!table_) return std::nullopt;
    switch (item) {
        case LimitTypeMaxHeight: {
            const auto metres = u16Of(table_->value(kFcMaxHeight));
            if (!metres) return std::nullopt;
            // Metres become decimetres, computed wider than 16 bits and then capped: 500 m gives
            // 5000, while 7000 m would give 70000 and is reported as 65535 instead of wrapping
            // round.
            return static_cast<std::uint16_t>(std::min<unsigned>(*metres * 10u, 0xFFFFu));
        }
        case LimitTypeMinHeight: return u16Of(table_->value(kFcMinHeight));
        case LimitTypeMaxRadius: return u16Of(table_->value(kFcMaxRadius));
        default: return std::nullopt;
    }
}

// The maximum height loses its last digit here: 1234 dm is stored as (1234 + 5) / 10 = 123 m, and
// limit() then reports 1230. The sum is formed wider than 16 bits, so 65535 gives 6554 and does
// not wrap.
bool EmulatorFlightControl::setLimit(std::uint8_t item, std::uint16_t value) {
    if (!table_) return false;
    switch (item) {
        // The table keeps whole metres: the decimetres round to the nearest.
        case LimitTypeMaxHeight: return table_->setValue(kFcMaxHeight, u16Bytes(static_cast<std::uint16_t>((value + 5u) / 10u)));
        case LimitTypeMinHeight: return table_->setValue(kFcMinHeight, u16Bytes(value));
        case LimitTypeMaxRadius: return table_->setValue(kFcMaxRadius, u16Bytes(value));
        default: return false;
    }
}

// ---- stdin ------------------------------------------------------------------

std::string EmulatorFlightControl::help() const { return kFlightControlHelp; }

// None means the command is not `fly-zone`; wrong arguments to it are answered with the usage line
// instead.
std::optional<std::string> EmulatorFlightControl::perform(std::string_view command) {
    if (auto a = commandArguments(command, "fly-zone")) return flyZone(*a);
    return std::nullopt;
}

std::string EmulatorFlightControl::flyZone(std::string_view arguments) {
    const auto w = commandWords(arguments);
    if (w.size() == 1 && w[0] == "off") {
        // An empty zone in the model stands for the default one, which is why `off` resets it
        // instead of storing coordinates.
        device_.updateModel([](AircraftModel& m) { m.telemetry.flyZone.reset(); });
        return "emulator: fly zone back 2 km north of home";
    }
    const char* usage = "emulator: fly-zone needs LAT (-90...90) LON (-180...180) INNER OUTER (metres, 0-65535, inner <= outer) or off";
    if (w.size() != 4) return usage;
    const auto lat = commandDecimal(w[0]);
    const auto lon = commandDecimal(w[1]);
    const auto inner = commandInteger(w[2], 0, 65535);
    const auto outer = commandInteger(w[3], 0, 65535);
    // Every check comes before the model is touched, so a bad argument leaves the old zone in
    // place. Equal radii are accepted, and the 0 to 65535 range makes the casts to 16 bits below
    // lossless.
    if (!lat || !lon || !inner || !outer || std::fabs(*lat) > 90 || std::fabs(*lon) > 180 || *inner > *outer) return usage;
    AircraftTelemetry::FlyZone zone{*lat, *lon, static_cast<std::uint16_t>(*inner), static_cast<std::uint16_t>(*outer)};
    device_.updateModel([&zone](AircraftModel& m) { m.telemetry.flyZone = zone; });
    return fnd::format("emulator: fly zone at %.7f, %.7f, radius %d to %d m", *lat, *lon, static_cast<int>(*inner),
                       static_cast<int>(*outer));
}

void EmulatorFlightControl::addState(fnd::Dictionary& state) const {
    // One copy of the model serves all the fields below, so the zone and the flag come from the
    // same moment.
    const AircraftModel m = device_.model();
    fnd::Dictionary out;
    if (m.telemetry.flyZone) {
        const auto& z = *m.telemetry.flyZone;
        out.set("flyZone", fnd::Dictionary{{"latitude", z.latitude},
                                           {"longitude", z.longitude},
                                           {"inner", static_cast<int>(z.innerRadius)},
                                           {"outer", static_cast<int>(z.outerRadius)}});
    } else {
        out.set("flyZone", "default");
    }
    out.set("tripodProtect", m.telemetry.tripodProtect);
    // Reports the packet's units through limit(), hence the maximum height in decimetres, and
    // "none" where there is no limit to read.
    auto number = [this](std::uint8_t item) { return limit(item) ? fnd::Value(static_cast<int>(*limit(item))) : fnd::Value("none"); };
    out.set("limits", fnd::Dictionary{{"maxHeightDm", number(LimitTypeMaxHeight)},
                                      {"minHeightDm", number(LimitTypeMinHeight)},
                                      {"radiusM", number(LimitTypeMaxRadius)}});
    // Guards against take(), which stores the setting on the link's thread. It is locked only now,
    // after the model and the limits have been read, so no device or table call runs under it.
    std::lock_guard lock(mutex_);
    if (lastFlightLimit_) {
        // Copied out of the packed record before they are bound.
        const FlightLimitSetting s = *lastFlightLimit_;
        const double latitude = s.latitude, longitude = s.longitude;
        const int v0 = s.limitValue0, v1 = s.limitValue1, v2 = s.limitValue2, v3 = s.limitValue3, enable = s.limitEnable;
        out.set("lastFlyLimit", fnd::Dictionary{{"latitude", latitude},
                                                {"longitude", longitude},
                                                {"limitValue0", v0},
                                                {"limitValue1", v1},
                                                {"limitValue2", v2},
                                                {"limitValue3", v3},
                                                {"limitEnable", enable}});
    } else {
        out.set("lastFlyLimit", "none");
    }
    state.set("flightControl", out);
}

}  // namespace emulator
