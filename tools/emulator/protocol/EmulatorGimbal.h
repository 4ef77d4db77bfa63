#pragma once
// The emulated gimbal's own acts on the gimbal command set (type 4):
//   (4,12) speed         bytes 0-1 yaw, 4-5 pitch (signed, ±540 full speed),
//                        byte 6 bit 7 enable: while enabled pitch and yaw turn
//                        at (value / 540) × 60 degrees/s, pitch kept within
//                        -90…+30; a cleared enable bit stops them, and so does
//                        silence: a command holds for kSpeedHoldSeconds only
//   (4,7)  roll step     signed byte in 0.1 degree (±2: ±0.2°), the fine-tune
//                        kept within ±10 degrees
//   (4,1)  set attitude  values 0, 1, 2 pitch, roll and yaw in 0.1 degree: the
//                        gimbal is there at once (pitch kept within -90…+30,
//                        roll within ±kRollLimit); value 3 the follow mode word
// The attitude push (4,5) carries the stored work mode (byte 6 bits 6-7: what
// the control record's gimbal word last asked, or `gimbal-mode N` as if the
// gimbal had changed by itself) and the roll fine-tune (byte 7).
//
// The state lives in the aircraft model (AircraftModel::gimbalDrive), under
// the device's lock; the device steps it with the model.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fnd/Value.h"
#include "tools/emulator/src/EmulatorCommands.h"

struct GimbalData;

namespace emulator {

class EmulatorProtocolDevice;
struct AircraftModel;

struct AircraftGimbalDrive {
    std::uint8_t workMode = 0;     // 0 free, 1 FPV, 2 follow (2 bits)
    double rollAdjust = 0;         // degrees, the fine-tune
    double pitchSpeed = 0;         // degrees/s, up positive
    double yawSpeed = 0;           // degrees/s, clockwise positive
    double speedLeft = 0;          // seconds the last enabled speed command still holds
    std::int16_t followMode = 0;   // value 3 of the last set attitude
    unsigned speedCommands = 0;    // (4,12) taken
    unsigned stopCommands = 0;     // of those, with the enable bit clear
    unsigned rollSteps = 0;        // (4,7) taken
    unsigned attitudes = 0;        // (4,1) taken
};

class EmulatorGimbal {
public:
    static constexpr double kFullSpeedValue = 540;   // the speed command's full deflection
    static constexpr double kFullSpeed = 60;         // degrees/s at full deflection
    static constexpr double kPitchMin = -90, kPitchMax = 30;  // degrees
    static constexpr double kRollAdjustLimit = 10;   // degrees either way
    static constexpr double kRollLimit = 45;         // degrees either way, set attitude
    static constexpr double kSpeedHoldSeconds = 0.5; // a speed command without a successor

    // Adds the gimbal's request handler to the device (once, by the device).
    static void install(EmulatorProtocolDevice& device);

    // Moves the gimbal on by dt seconds (the device's lock held).
    static void step(AircraftModel& m, double dt);
    // The push's work mode and roll fine-tune bytes from the model.
    static void fill(const AircraftModel& m, GimbalData& gimbal);
    // For `state`.
    static fnd::Dictionary state(const AircraftModel& m);
};

// `gimbal-mode N` and the gimbal drive's part of `state` ("gimbalDrive").
class EmulatorGimbalCommands final : public EmulatorCommandExtension {
public:
    explicit EmulatorGimbalCommands(EmulatorProtocolDevice& device) : device_(device) {}
    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    EmulatorProtocolDevice& device_;
};

extern const char* const kGimbalHelp;

}  // namespace emulator
