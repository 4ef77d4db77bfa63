#pragma once
// The flight controller's low-battery return, step by step on the aircraft
// model (with the device's lock held):
//   at or below "MC_VoltageWarning" (30 % by default) warning level 1; in
//   the air the count `cancelCount` runs 10 -> 0 once a second, then the
//   aircraft goes home with flight-action reason 1;
//   at or below "MC_SeriousVoltageWarning" (10 %) level 2; in the air it
//   lands with reason 2.
// The pilot's answer (3,82): 1 goes home at once, 2 stops the count.
// Each stage acts once until the battery rises above its level again.

#include <cstdint>

namespace emulator {

struct AircraftModel;

class EmulatorBatteryReturn {
public:
    enum class Action { None, GoHome, Land };
    static constexpr std::uint8_t kReasonLowBattery = 1, kReasonSeriousLowBattery = 2;
    static constexpr std::uint8_t kAnswerGoHome = 1, kAnswerCancel = 2;
    static constexpr std::uint8_t kCountStart = 10;

    // Moves the return on by dt seconds; what the flight is to do now.
    static Action step(AircraftModel& m, double dt);
    // The pilot's answer byte: false when it is neither 1 nor 2; `action`
    // says what the flight is to do (nothing while no count runs).
    static bool answer(AircraftModel& m, std::uint8_t byte, Action& action);
};

}  // namespace emulator
