#pragma once
// The flight-record writer and the flight state several subsystems share:
// whether the simulator runs, the simulated height and gimbal heading, the
// phone's last position and the two motor flags. The values live as long as
// the process, are never saved, and are read and written on the main thread.
// So far the shared state; the writer comes later.

#include <cstdint>
#include <memory>
#include <optional>

#include "geo/Location.h"

namespace fnd {
class SingletonRegistry;
}

class ZYRFlightRecordReceiverBinary {
public:
    static std::shared_ptr<ZYRFlightRecordReceiverBinary> sharedInstance();
    ~ZYRFlightRecordReceiverBinary();

    // The flight simulator runs: the writer opens and writes no record, and
    // the flight screens show simulated values.
    bool simulatorIsOn() const { return simulatorIsOn_; }
    void setSimulatorIsOn(bool on);
    float simulatorHeight() const { return simulatorHeight_; }  // metres
    void setSimulatorHeight(float metres);
    // The simulated aircraft's ground speed and climb rate (m/s, positive up).
    float simulatorHorizontalSpeed() const { return simulatorHorizontalSpeed_; }
    float simulatorVerticalSpeed() const { return simulatorVerticalSpeed_; }
    void setSimulatorSpeeds(float horizontal, float vertical);
    float simulatorYawAngleOppositeDrone() const { return simulatorYawAngleOppositeDrone_; }  // degrees
    void setSimulatorYawAngleOppositeDrone(float degrees);
    // The phone's last position; none until the phone has reported one.
    const std::optional<geo::Location>& rcLocation() const { return rcLocation_; }
    void setRcLocation(std::optional<geo::Location> location);

    // Set only by the writer: the motors-up bit of the latest telemetry
    // packet, and the writer's own flag that follows it while a record is open.
    bool everyMotor() const { return everyMotor_; }
    bool motorflag() const { return motorflag_; }
    // The writer's; until it comes, tests set it.
    void setEveryMotor(bool up) { everyMotor_ = up; }

    // The open record's running statistics (the writer's own).
    double longitude() const { return longitude_; }
    double latitude() const { return latitude_; }
    double totalDistance() const { return totalDistance_; }
    double endTime() const { return endTime_; }
    float maxHeight() const { return maxHeight_; }
    float maxHorizontalSpeed() const { return maxHorizontalSpeed_; }
    float maxVirticalSpeed() const { return maxVirticalSpeed_; }
    double recordTimeStamp() const { return recordTimeStamp_; }
    std::uint32_t droneType() const { return droneType_; }
    std::uint64_t recordLineCount() const { return recordLineCount_; }

private:
    friend class fnd::SingletonRegistry;
    ZYRFlightRecordReceiverBinary();
    // The writer's (later in this class).
    void setMotorflag(bool up) { motorflag_ = up; }

    bool simulatorIsOn_ = false;
    float simulatorHeight_ = 0;
    float simulatorHorizontalSpeed_ = 0, simulatorVerticalSpeed_ = 0;
    float simulatorYawAngleOppositeDrone_ = 0;
    std::optional<geo::Location> rcLocation_;
    bool everyMotor_ = false;
    bool motorflag_ = false;

    double longitude_ = 0, latitude_ = 0, totalDistance_ = 0, endTime_ = 0;
    float maxHeight_ = 0, maxHorizontalSpeed_ = 0, maxVirticalSpeed_ = 0;
    double recordTimeStamp_ = 0;
    std::uint32_t droneType_ = 0;
    std::uint64_t recordLineCount_ = 0;
};
