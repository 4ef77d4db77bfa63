#pragma once
// The flight screen's telemetry from the emulated aircraft: the fields of
// the display, low-frequency, gimbal and camera records that the flight
// screen's warnings read, and the records it listens to besides them:
//   (3,81) energy          twice a second (flight time, go-home and landing
//                          percentages, battery state, the low-battery count)
//   (3,85) fly-limit state once a second
//   (9,8)  radio signal    once a second for each link
//   (6,30) RC battery      once a second
//   (3,50) landing gear    once a second, second family (product 1) only
//   (0,241) status word    the flight controller's carries the injected bits
//   (3,69) satellite signals  twice a second while (3,70) has switched them on
//   (6,5)  RC channels     ten times a second: the sticks, the shutter button
//                          (byte 12 bit 1) for kRcShutterSeconds after `rc
//                          shutter`, the wheel's flag (byte 10 bit 7) in the
//                          one push after `rc wheel-moved`
// The flight controller's own acts: the low-battery return (EmulatorBatteryReturn),
// the home recorded where the motors first start with six or more
// satellites, function control (3,42) 9/21 (compass calibration) and 13/14
// (cancel a take-off or a landing), the gimbal's automatic calibration (4,8),
// which ends after 5 s (in success unless `gimbal-cal fail`), the satellite
// signals' switch (3,70), the remote controller's role (6,7) and (6,6) and
// its radio's signals (6,48).
//
// The state lives in the aircraft model (AircraftModel::telemetry), under
// the device's lock; the device calls tick() without it before each step.

#include <cstdint>
#include <memory>
#include <optional>

#include "fnd/Clock.h"
#include "fnd/Data.h"
#include "fnd/Value.h"

struct ZYROsdStruct;
struct OsdHomeData;
struct GimbalData;
struct RcParamData;
struct ZYRCameraPushStatusInfoStruct;

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorParameterTable;
struct AircraftModel;

struct AircraftTelemetry {
    // Display record (3,67).
    std::uint8_t batteryWarning = 0;  // 0 none, 1 low, 2 critically low, 3
    bool gpsValid = true;
    bool failsafe = false;
    bool imuWarming = false;
    bool compassError = false;
    std::uint8_t flightActionReason = 0;
    std::uint8_t versionC = 4;
    std::optional<double> ultrasonicHeight;  // m, while the ultrasonic sensor is used
    // Energy record (3,81).
    std::uint32_t smartBatteryState = 0;  // bit 11: the first charge was not a full one
    std::uint8_t cancelCount = 0;         // the low-battery return's count, 0: none pending
    // Low-frequency record (3,68).
    bool compassAdjusting = false;
    std::uint8_t compassState = 0;      // 0 first step, 1 second, 2 done, 3 failed
    double compassRunSeconds = -1;      // the calibration started by (3,42) 9; -1: none timed
    bool beginnerMode = false;
    bool nearDistanceLimit = false;
    bool nearHeightLimit = false;
    // Fly-limit state (3,85).
    std::uint8_t limitArea = 0;    // 0 outside, 1 near, 2 gradient, 3 strict
    std::uint8_t limitAction = 0;  // 1 a collision avoidance
    std::uint32_t commonStatus = 0;  // the flight controller's status word (0,241)
    std::uint8_t tripodState = 1;    // landing gear, 3 bits
    bool tripodProtect = false;      // bit 0 of (3,50): function control 11 on, 10 off
    // Where the fly-limit state (3,85) puts the zone (`fly-zone`); none: 2 km north of home.
    struct FlyZone {
        double latitude = 0, longitude = 0;  // degrees
        std::uint16_t innerRadius = 0, outerRadius = 0;  // metres
    };
    std::optional<FlyZone> flyZone;
    // Gimbal record (4,5).
    bool gimbalCalibrating = false;
    bool gimbalCalibrated = false;  // the last calibration succeeded
    bool gimbalCalibrationFailed = false;  // the last calibration failed
    bool gimbalCalibrationFails = false;   // how the next ones end (`gimbal-cal fail`)
    double gimbalCalibrationSeconds = -1;  // the one started by (4,8); -1: none timed
    unsigned gimbalCalibrations = 0;       // started by (4,8)
    int gimbalYawLimit = 0;         // -1 left, 1 right, 0 none
    // Radio (9,8) and remote controller (6,30), (6,7).
    std::uint8_t videoSignalRaw = 40;  // 7-bit code; 40 reads 100 %
    std::uint8_t rcSignalPercent = 100;
    std::uint8_t rcBatteryPercent = 80;
    std::uint8_t rcRole = 0;  // 0 master, 1 slave
    // Remote controller's channel push (6,5): the shutter button held down
    // until then (`rc shutter`), the wheel's flag for the next push only.
    fnd::Micros rcShutterUntil = 0;
    bool rcWheelMoved = false;
    unsigned rcShutterPresses = 0;
    unsigned rcWheelMoves = 0;
    // Camera status (2,128).
    bool sdCard = true;
    std::uint8_t sdCardState = 0;
    // From the parameter table, refreshed each step: the warning levels
    // ("MC_VoltageWarning", "MC_SeriousVoltageWarning"), the flags the
    // low-frequency record carries, the product.
    std::uint8_t voltageWarning = 30;
    std::uint8_t seriousVoltageWarning = 10;
    bool iocOpen = false;
    bool multipleModes = false;
    std::uint8_t product = 1;
    bool gpsEnabled = true;  // "MC_g_config.gps_cfg.gps_enable_0": off, no satellites
    bool snrEnabled = false;  // the satellites' signal push (3,69), switched by (3,70)
    // The low-battery return's own state.
    std::uint8_t lowBatteryStage = 0;  // by the thresholds: 0, 1, 2
    bool returnPrompted = false;       // the count ran for this stage 1
    bool landPrompted = false;         // the landing was started for this stage 2
    bool counting = false;
    double countLeft = 0;  // seconds to the next step of the count
    bool motorsWereOn = false;
    // The energy record's remaining time (s) and reserves (%) pinned by
    // `energy TIME LAND HOME` until `energy model`.
    bool energyPinned = false;
    std::uint16_t pinnedFlyTime = 0, pinnedLand = 0, pinnedHome = 0;
};

class EmulatorTelemetry {
public:
    static constexpr double kCompassSecondStep = 5, kCompassDone = 10;  // seconds
    static constexpr double kGimbalCalibrationSeconds = 5;
    static constexpr int kHomeSatellites = 6;

    explicit EmulatorTelemetry(EmulatorProtocolDevice& device);
    EmulatorTelemetry(const EmulatorTelemetry&) = delete;
    EmulatorTelemetry& operator=(const EmulatorTelemetry&) = delete;

    // The table the warning levels, flags and product come from (may be none);
    // set once at installation, before the pushes start.
    void setParameterTable(std::weak_ptr<EmulatorParameterTable> table);
    std::shared_ptr<EmulatorParameterTable> parameterTable() const { return table_.lock(); }

    // Without the device's lock, before each step of dt seconds.
    void tick(double dt);

    // The satellites the flight controller reports: none with its GPS off.
    static int satellitesInView(const AircraftModel& m);
    // The records' telemetry fields from the model.
    static void fillOsd(const AircraftModel& m, ZYROsdStruct& osd);
    static void fillHome(const AircraftModel& m, OsdHomeData& home);
    static void fillGimbal(const AircraftModel& m, GimbalData& gimbal);
    static void fillCameraStatus(const AircraftModel& m, ZYRCameraPushStatusInfoStruct& status);
    static void fillRc(const AircraftModel& m, fnd::Micros now, RcParamData& rc);
    static constexpr double kRcShutterSeconds = 0.3;
    // The records sent here, for the round numbered `tick` (10 a second).
    void push(const AircraftModel& m, unsigned tick);
    static fnd::Data energyRecord(const AircraftModel& m);

    // For `state`.
    fnd::Dictionary state() const;

private:
    EmulatorProtocolDevice& device_;
    std::weak_ptr<EmulatorParameterTable> table_;
};

}  // namespace emulator
