#pragma once
// The flight controller's simulation mode on the simulator command set (11):
//   (11,1) ping            answered with four zero bytes
//   (11,2) parameters      answered (one zero byte), then (11,3) pushed with
//                          the aircraft type (1, or `sim type N`)
//   (11,4) flight params   command 0 starts: answered 3 (ready), then status
//                          pushes (11,6) at the request's frequency (byte 2)
//                          with the fields its selection word (byte 28)
//                          selects; refused with N (1 unless `sim refuse N`)
//                          while the real motors run or after `sim refuse N`;
//                          command 2 ends: answered 5, the pushes stop; any
//                          other command is answered 0 and changes nothing
// The simulated aircraft starts at the request's location (radians at bytes 4
// and 12) and is flown by the remote controller's sticks in the USA layout
// (channels aileron, elevator, throttle, rudder): throttle ±3 m/s, yaw
// ±90°/s, forward and sideways ±8 m/s leaning up to 25°; x north, y east in
// metres, z = −height. Byte 1 bit 0 of the push: the simulated motors, which
// `sim motors on|off` or both sticks held down and inward for 1 s start and
// stop. While it simulates, the landing-gear push (3,50) goes out at each
// change and once a second: a second
// above 1.2 m raises the gear (4 for 4 s, then 3), going below 1.0 m lowers
// it (2 for 4 s, then 1); `tripod STATE` forces a state (and ends a change).
//
// The simulation's state lives in the aircraft model (AircraftModel::sim),
// under the device's lock; it steps on a timer of the device's run loop.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fnd/Data.h"
#include "fnd/Value.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace fnd {
class Timer;
}

namespace emulator {

class EmulatorProtocolDevice;
struct AircraftModel;

struct AircraftSimulation {
    bool running = false;
    std::uint8_t frequency = 0;      // pushes a second, as asked (0: none)
    std::uint32_t selection = 0;     // the fields pushed, bits 0-23
    double startLongitude = 0, startLatitude = 0;  // radians, as asked
    double x = 0, y = 0, z = 0;      // metres north, east, down from the start
    double speedX = 0, speedY = 0, speedZ = 0;     // m/s
    double accelX = 0, accelY = 0, accelZ = 0;     // m/s²
    double roll = 0, pitch = 0, yaw = 0;           // radians
    double rateP = 0, rateQ = 0, rateR = 0;        // rad/s
    bool motors = false;
    double motorSpeed = 0;           // of motors 1-4 while they run
    double flightTime = 0;           // seconds with the simulated motors running
    double sticksHeld = 0;           // seconds the sticks have been down and inward
    bool sticksDone = false;         // that hold has toggled the motors already
    double gearAbove = 0;            // seconds above the raising height
    double gearLeft = 0;             // seconds of the running gear change
    std::uint8_t gearSet = 0;        // the state the simulation last gave the gear
    int gearPushed = -1;             // the landing-gear byte last pushed
    double gearPushIn = 0;           // seconds to the next landing-gear push
    std::optional<std::uint8_t> refuse;  // `sim refuse N`
    std::uint8_t aircraftType = 1;
    unsigned starts = 0, ends = 0, refused = 0;
};

class EmulatorSimulator final : public EmulatorCommandExtension, public std::enable_shared_from_this<EmulatorSimulator> {
public:
    static constexpr double kClimbSpeed = 3;        // m/s at full throttle
    static constexpr double kYawSpeed = 90;         // degrees/s at full rudder
    static constexpr double kHorizontalSpeed = 8;   // m/s at full elevator or aileron
    static constexpr double kMaxTilt = 25;          // degrees at full elevator or aileron
    static constexpr double kStickHoldSeconds = 1;  // down and inward, to start or stop the motors
    static constexpr double kGearUpHeight = 1.2, kGearDownHeight = 1.0;  // metres
    static constexpr double kGearAboveSeconds = 1;  // above kGearUpHeight before the gear rises
    static constexpr double kGearChangeSeconds = 4;
    static constexpr double kGearPushSeconds = 1;   // the landing-gear push without a change
    static constexpr double kStepWithoutPushes = 0.05;  // seconds, while the frequency is 0
    static constexpr int kMaxFrequency = 200;       // pushes a second at the most
    static constexpr double kLongestStep = 1.0;     // seconds one tick may move the aircraft by
    static constexpr std::uint8_t kDefaultRefusal = 1;
    static constexpr std::uint8_t kStateReady = 3, kStateEnded = 5, kStateUnknown = 0;

    // Takes the device's requests of set 11. The device must outlive the
    // returned object's use.
    static std::shared_ptr<EmulatorSimulator> install(EmulatorProtocolDevice& device);
    ~EmulatorSimulator() override;

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

    // Moves the simulated aircraft on by dt seconds (the device's lock held).
    static void step(AircraftModel& m, double dt);
    // The status push body of the model's simulation: the head bytes, then
    // the selected fields as f32.
    static fnd::Data statusBody(const AircraftSimulation& s);

private:
    explicit EmulatorSimulator(EmulatorProtocolDevice& device) : device_(device) {}
    // The status pushes at the started frequency, or none.
    void restartTimer(std::uint8_t frequency);
    void tick(double dt, bool push);

    EmulatorProtocolDevice& device_;
    mutable std::mutex mutex_;
    std::shared_ptr<fnd::Timer> timer_;  // under mutex_
};

extern const char* const kSimulatorHelp;

}  // namespace emulator
