/*
 * Turns the gimbal's speed, roll step and attitude requests into changes of the aircraft model,
 * and moves and reports the gimbal from there. The request handler stores speeds or angles through
 * updateModel(); step() later turns the stored speeds into motion, and fill() copies the work mode
 * and fine-tune into the attitude push. EmulatorGimbal keeps no state of its own, so its methods
 * are static and depend on the model they are given. The console class sets the reported work mode
 * and shows the drive's values and counters.
 */
#include "tools/emulator/protocol/EmulatorGimbal.h"

#include <algorithm>
#include <cmath>

#include "fnd/Format.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRRecordBits.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

const char* const kGimbalHelp =
    "  gimbal-mode N       the gimbal reports work mode N (0 free, 1 FPV, 2 follow, 3) as if it had\n"
    "                      changed by itself; the gimbal's speed (4,12), roll step (4,7) and set\n"
    "                      attitude (4,1) commands move it (state: gimbalDrive)\n";

namespace {

constexpr std::uint8_t kGimbalSet = 4;
constexpr std::uint8_t kGimbalSetAttitude = 1, kGimbalRollStep = 7, kGimbalSpeed = 12;

// Both ways of moving the pitch, set attitude and step(), go through this clamp, so neither can
// leave the range.
double gimbalPitchWithin(double pitch) { return std::clamp(pitch, EmulatorGimbal::kPitchMin, EmulatorGimbal::kPitchMax); }

// Yaw in [-180, 180).
double gimbalYawWrapped(double yaw) {
    // std::fmod keeps the sign of its first argument, so a negative remainder needs a further 360.
    // 190 gives 10 and then -170; -190 gives -10, then 350 and finally 170. Exactly 180 comes out
    // as -180.
    const double y = std::fmod(yaw + 180.0, 360.0);
    return (y < 0 ? y + 360.0 : y) - 180.0;
}

// A speed value in degrees/s; values beyond full deflection turn no faster.
double gimbalDegreesPerSecond(std::int16_t value) {
    // For example 270 is half deflection and gives 30 degrees/s, while 1000 is cut to 540 and
    // gives 60.
    const double v = std::clamp(static_cast<double>(value), -EmulatorGimbal::kFullSpeedValue, EmulatorGimbal::kFullSpeedValue);
    return v / EmulatorGimbal::kFullSpeedValue * EmulatorGimbal::kFullSpeed;
}

}  // namespace

void EmulatorGimbal::install(EmulatorProtocolDevice& device) {
    // The handler captures nothing and reaches everything through the device it is passed, so it
    // depends on no EmulatorGimbal object. Returning false leaves a request unclaimed.
    device.addRequestHandler([](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        const auto set = request.ext.cmdSet, id = request.ext.cmdID;
        if (set != kGimbalSet || (id != kGimbalSetAttitude && id != kGimbalRollStep && id != kGimbalSpeed)) return false;
        const fnd::Data& body = request.body;
        if (id == kGimbalSpeed) {
            // Short bodies zero-filled, as the application reads records.
            const auto c = zyrRecordFromBytes<GimbalSpeedCommand>(body.bytes(), body.size());
            // The enable bit sits in byte 6, so a body shorter than seven bytes has it zero-filled
            // and acts as a stop.
            const bool enable = c.controlEnable();
            const std::int16_t yaw = c.speed0, pitch = c.speed2;
            // Each command replaces both speeds and restarts the hold time, so a sender has to
            // repeat it within half a second to keep the gimbal turning. A stop counts in both
            // counters.
            d.updateModel([&](AircraftModel& m) {
                AircraftGimbalDrive& g = m.gimbalDrive;
                ++g.speedCommands;
                if (!enable) ++g.stopCommands;
                g.yawSpeed = enable ? gimbalDegreesPerSecond(yaw) : 0.0;
                g.pitchSpeed = enable ? gimbalDegreesPerSecond(pitch) : 0.0;
                g.speedLeft = enable ? kSpeedHoldSeconds : 0.0;
            });
        } else if (id == kGimbalRollStep) {
            if (body.empty()) return false;  // nothing to step by: answered as any other
            // The byte is signed: 0xFE is -2 and lowers the fine-tune by 0.2 degree.
            const auto step = static_cast<std::int8_t>(body[0]);
            d.updateModel([step](AircraftModel& m) {
                AircraftGimbalDrive& g = m.gimbalDrive;
                ++g.rollSteps;
                // The limit applies to the sum, not the step: from 9.9 a step of +2 would reach
                // 10.1 and stays at 10.
                g.rollAdjust = std::clamp(g.rollAdjust + step / 10.0, -kRollAdjustLimit, kRollAdjustLimit);
            });
        } else {
            const auto a = zyrRecordFromBytes<GimbalAttiCommand>(body.bytes(), body.size());
            // Missing bytes read as zero here too, so an empty body sends the gimbal to zero on
            // all three axes.
            const std::int16_t pitch = a.attiValue0, roll = a.attiValue1, yaw = a.attiValue2, mode = a.attiValue3;
            d.updateModel([&](AircraftModel& m) {
                AircraftGimbalDrive& g = m.gimbalDrive;
                ++g.attitudes;
                g.followMode = mode;
                g.pitchSpeed = g.yawSpeed = g.speedLeft = 0;  // the angles win over a running speed
                // Out-of-range angles are brought into range rather than refused: a pitch of -950
                // means -95 degrees and ends at -90. The yaw wraps instead of stopping.
                m.gimbalPitch = gimbalPitchWithin(pitch / 10.0);
                m.gimbalRoll = std::clamp(roll / 10.0, -kRollLimit, kRollLimit);
                m.gimbalYaw = gimbalYawWrapped(yaw / 10.0);
            });
        }
        // The application's gimbal commands ask for no reply; one that does gets result 0.
        if (request.ext.isNeedRes() != 0) d.answerWith(request, 0, {});
        return true;
    });
}

// Does nothing unless a speed command still holds, so angles placed by a set attitude stay put.
void EmulatorGimbal::step(AircraftModel& m, double dt) {
    AircraftGimbalDrive& g = m.gimbalDrive;
    if (g.speedLeft <= 0) return;
    // The last step covers only what is left of the hold time, so the total turn does not depend
    // on the step size: with 0.03 s left and dt 0.1, 60 degrees/s adds 1.8 degrees, not 6.
    const double moving = std::min(dt, g.speedLeft);
    m.gimbalPitch = gimbalPitchWithin(m.gimbalPitch + g.pitchSpeed * moving);
    m.gimbalYaw = gimbalYawWrapped(m.gimbalYaw + g.yawSpeed * moving);
    g.speedLeft -= moving;
    // Repeated subtraction can leave a tiny remainder instead of zero, hence the threshold. The
    // speeds are cleared as well, so that `state` shows the gimbal at rest.
    if (g.speedLeft <= 1e-9) g.speedLeft = g.pitchSpeed = g.yawSpeed = 0;
}

void EmulatorGimbal::fill(const AircraftModel& m, GimbalData& gimbal) {
    const AircraftGimbalDrive& g = m.gimbalDrive;
    // Only the two mode bits are replaced; the rest of the byte stays as the caller filled it.
    gimbal.modeByte = zyrSetBits<std::uint8_t>(gimbal.modeByte, 6, 2, g.workMode & 3u);
    // The field takes tenths of a degree, whatever its name says. The ±10 degree limit makes that
    // ±100, which fits the signed byte, and rounding keeps a sum just below a tenth from being cut
    // down.
    gimbal.gimbalRollAdjustRad = static_cast<std::int8_t>(std::lround(g.rollAdjust * 10.0));
}

fnd::Dictionary EmulatorGimbal::state(const AircraftModel& m) {
    const AircraftGimbalDrive& g = m.gimbalDrive;
    // The fine-tune is rounded to a tenth because adding 0.1 degree steps leaves small binary
    // remainders.
    return fnd::Dictionary{{"workMode", static_cast<int>(g.workMode)},
                           {"rollAdjust", std::round(g.rollAdjust * 10.0) / 10.0},
                           {"pitchSpeed", g.pitchSpeed},
                           {"yawSpeed", g.yawSpeed},
                           {"followMode", static_cast<int>(g.followMode)},
                           {"speedCommands", static_cast<long long>(g.speedCommands)},
                           {"stopCommands", static_cast<long long>(g.stopCommands)},
                           {"rollSteps", static_cast<long long>(g.rollSteps)},
                           {"attitudes", static_cast<long long>(g.attitudes)}};
}

std::optional<std::string> EmulatorGimbalCommands::perform(std::string_view command) {
    auto a = commandArguments(command, "gimbal-mode");
    if (!a) return std::nullopt;
    const auto w = commandWords(*a);
    // A missing, extra or out-of-range word all end as no mode and get the usage line.
    const auto mode = w.size() == 1 ? commandInteger(w[0], 0, 3) : std::nullopt;
    if (!mode) return std::string("emulator: gimbal-mode needs N (0 free, 1 FPV, 2 follow, 3)");
    // Only the reported mode changes: step() does not read it, so a running turn goes on as
    // before.
    device_.updateModel([&](AircraftModel& m) { m.gimbalDrive.workMode = static_cast<std::uint8_t>(*mode); });
    return fnd::format("emulator: gimbal work mode %lld", *mode);
}

void EmulatorGimbalCommands::addState(fnd::Dictionary& state) const { state.set("gimbalDrive", EmulatorGimbal::state(device_.model())); }

std::string EmulatorGimbalCommands::help() const { return kGimbalHelp; }

}  // namespace emulator
