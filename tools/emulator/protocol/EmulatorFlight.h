#pragma once
// The emulated aircraft in the air: motors, automatic take-off and landing,
// the pilot's sticks, hovering and going home, all flown on the device's
// aircraft model at the rate of its pushes (the device's run loop, so the
// manual clock in tests). Also the flight controller's home point command
// (3,49) and where the pilot (the remote controller's GPS) stands.
//
// The flight's state is kept under the device's lock: every change goes
// through EmulatorProtocolDevice::updateModel, and the device calls
// control() with that lock held before each step of the model.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fnd/Data.h"
#include "fnd/Value.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorProtocolDevice;
struct AircraftModel;

class EmulatorFlight {
public:
    // Flight modes of the display record.
    static constexpr int kModeGPS = 6, kModeTakeoff = 10, kModeAutoTakeoff = 11, kModeLanding = 12, kModeGoHome = 15;
    // The take-off refusal's reason while the motors are locked.
    static constexpr std::uint8_t kReasonLocked = 3;
    static constexpr double kDefaultTakeoffHeight = 1.2;  // m
    static constexpr double kMaxTakeoffHeight = 500;      // m
    static constexpr double kClimbSpeed = 1.0;            // m/s, take-off
    static constexpr double kLandSpeed = 0.8;             // m/s
    static constexpr double kStickHorizontal = 10;        // m/s at full pitch or roll
    static constexpr double kStickVertical = 4;           // m/s at full throttle; also the go-home climb
    static constexpr double kStickYaw = 90;               // degrees/s at full yaw
    static constexpr double kGoHomeSpeed = 8;             // m/s
    static constexpr double kTiltAtFullSpeed = 15;        // degrees of pitch or roll at 10 m/s
    static constexpr double kTakeoffFailSeconds = 2;      // the refusal bit stays this long
    static constexpr double kPilotSouthOfHome = 0.0005;   // degrees
    static constexpr double kMaxPlacedHeight = 3000;      // m, within the display record's tenths

    explicit EmulatorFlight(EmulatorProtocolDevice& device);
    EmulatorFlight(const EmulatorFlight&) = delete;
    EmulatorFlight& operator=(const EmulatorFlight&) = delete;

    // Each answers the console line of its stdin command.
    std::string motors(bool on);
    // `mode`: what the display record reports until it hovers (the
    // function command's automatic take-off reports kModeAutoTakeoff).
    std::string takeoff(double metres = kDefaultTakeoffHeight, int mode = kModeTakeoff);
    std::string land();
    // Each −1…1, held until the next: forward, right, up, clockwise.
    std::string stick(double pitch, double roll, double throttle, double yaw);
    std::string hover();
    // The ground radio's flight commands 2 and 3; nothing on the ground.
    void goHome();
    void stopGoHome();
    // Function control 13 and 14: an automatic take-off or landing (also the
    // go-home descent) stops and hovers; false when none runs.
    bool cancelTakeoff();
    bool cancelLanding();
    // The take-off refusal with this reason for kTakeoffFailSeconds (0 clears it).
    std::string failTakeoff(std::uint8_t reason);
    // Where the remote controller's GPS push (6,27) places the pilot; none: no push.
    std::string pilot(std::optional<double> latitude, std::optional<double> longitude);
    // Puts the aircraft there at once (height and yaw kept when not given); the OSD push carries it.
    std::string placeAircraft(double latitude, double longitude, std::optional<double> height,
                              std::optional<double> yaw);
    // Sets the recorded home point there at once; the low-frequency push carries it.
    std::string setHome(double latitude, double longitude);

    // Whether the motors are locked ("MC_g_config.device.is_locked_0" is 1);
    // installParameterTable() sets it. Called without the device's lock.
    void setLockCheck(std::function<bool()> isLocked);
    bool isLocked() const { return isLocked_ && isLocked_(); }

    // With the device's lock held, while the motors run: sets the model's speeds and attitude for
    // the next dt seconds and moves the automatic phases on.
    void control(AircraftModel& model, double dt);
    // The remote controller's GPS push body for the model's pilot, if any.
    static std::optional<fnd::Data> pilotRecord(const AircraftModel& model);
    // For `state`: mode, height, motors, phase, home, pilot.
    fnd::Dictionary state() const;

private:
    enum class Phase { Idle, Takeoff, Landing, GoHomeClimb, GoHomeFly, GoHomeLand };
    struct Stick {
        double pitch = 0, roll = 0, throttle = 0, yaw = 0;
    };
    static const char* phaseName(Phase phase);
    // The answer's result to a home point request body: 0 sets the home.
    static std::uint8_t homePointResult(const fnd::Data& body);
    void refuseTakeoff(AircraftModel& model, std::uint8_t reason = kReasonLocked);

    EmulatorProtocolDevice& device_;
    std::function<bool()> isLocked_;  // set once at installation
    // Under the device's lock:
    Phase phase_ = Phase::Idle;
    double targetHeight_ = 0;
    Stick stick_;
    double takeoffFailLeft_ = 0;
};

// The stdin commands `motors on|off`, `takeoff [METRES]`, `land`, `hover`,
// `stick PITCH ROLL THROTTLE YAW`, `pilot LAT LON|none`, `aircraft at LAT LON
// [HEIGHT [YAW]]`, `home LAT LON` and the flight's part of `state`.
class EmulatorFlightCommands final : public EmulatorCommandExtension {
public:
    explicit EmulatorFlightCommands(EmulatorFlight& flight) : flight_(flight) {}
    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    EmulatorFlight& flight_;
};

extern const char* const kFlightHelp;

}  // namespace emulator
