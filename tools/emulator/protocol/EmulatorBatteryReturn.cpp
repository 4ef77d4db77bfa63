#include "tools/emulator/protocol/EmulatorBatteryReturn.h"

#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

namespace {

// A step's seconds add up in tenths that fall just short of a whole one.
constexpr double kReturnSlack = 1e-6;

bool returnInTheAir(const AircraftModel& m) { return m.motorsOn && m.height > kReturnSlack; }

// Going home or landing already: nothing to start.
bool returnBusy(const AircraftModel& m) {
    return m.flightMode == EmulatorFlight::kModeGoHome || m.flightMode == EmulatorFlight::kModeLanding ||
           m.flightMode == EmulatorFlight::kModeLanding + 1;
}

void stopCount(AircraftTelemetry& t) {
    t.counting = false;
    t.cancelCount = 0;
    t.countLeft = 0;
}

}  // namespace

EmulatorBatteryReturn::Action EmulatorBatteryReturn::step(AircraftModel& m, double dt) {
    AircraftTelemetry& t = m.telemetry;
    const int percent = m.batteryPercent;
    const std::uint8_t stage = percent <= t.seriousVoltageWarning ? 2 : percent <= t.voltageWarning ? 1 : 0;
    if (stage != t.lowBatteryStage) {
        // A rise above a level lets its stage act again when the battery falls back.
        if (stage < 2) t.landPrompted = false;
        if (stage < 1) {
            t.returnPrompted = false;
            stopCount(t);
        }
        t.lowBatteryStage = stage;
        t.batteryWarning = stage;
    }
    Action action = Action::None;
    if (!returnInTheAir(m)) {
        stopCount(t);
        return action;
    }
    if (stage == 2 && !t.landPrompted) {
        t.landPrompted = true;
        stopCount(t);
        t.flightActionReason = kReasonSeriousLowBattery;
        return Action::Land;
    }
    if (stage == 1 && !t.returnPrompted && !returnBusy(m)) {
        t.returnPrompted = true;
        t.counting = true;
        t.cancelCount = kCountStart;
        t.countLeft = 1.0;
        return action;
    }
    if (!t.counting) return action;
    if (returnBusy(m)) {  // the pilot sent it home or down meanwhile
        stopCount(t);
        return action;
    }
    t.countLeft -= dt;
    if (t.countLeft <= kReturnSlack) {
        t.countLeft += 1.0;
        if (t.cancelCount > 0) --t.cancelCount;
        if (t.cancelCount == 0) {
            stopCount(t);
            t.flightActionReason = kReasonLowBattery;
            action = Action::GoHome;
        }
    }
    return action;
}

bool EmulatorBatteryReturn::answer(AircraftModel& m, std::uint8_t byte, Action& action) {
    action = Action::None;
    AircraftTelemetry& t = m.telemetry;
    if (byte != kAnswerGoHome && byte != kAnswerCancel) return false;
    if (!t.counting) return true;  // nothing pending: heard, nothing to do
    stopCount(t);
    if (byte == kAnswerGoHome) {
        t.flightActionReason = kReasonLowBattery;
        action = Action::GoHome;
    }
    return true;
}

}  // namespace emulator
