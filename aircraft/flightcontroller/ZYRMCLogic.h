#pragma once
// The application-wide flight-controller logic, without a view: the copies
// of the last display and fly-limit pushes, the one-byte function commands
// with their tips, the motor lock and unlock loops of the forced upgrade,
// the height limit switched on at every connection of the flight
// controller, the landing-gear transformation and the three limits as
// device values, and the fly-limit zone the ground station sends.
// Main thread only (the link's notifications are carried over to it).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ZYRMidware/ZYRData.h"
#include "ZYRMidware/ZYRDataMembers.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/Observation.h"
#include "geo/Location.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
class Timer;
struct Notification;
}  // namespace fnd

// Posted (no object) after every fly-limit state push has been copied.
inline constexpr const char* kZYRFlightLimitUpdateNotificationName = "ZYRFlightLimitUpdateNotificationName";

// The interval of the motor lock and unlock loops, seconds.
inline constexpr double kMCLockTimerInterval = 1.0;
// The limitation packets' resends: 0.5 s apart, 6 after the first.
inline constexpr double kMCLimitationRetryInterval = 0.5;
inline constexpr unsigned kMCLimitationRetryTime = 6;
// The function commands' resends (0.5 s apart); the course-lock reset gets one more.
inline constexpr unsigned kMCFunctionRetryTime = 2;
inline constexpr unsigned kMCResetCourseLockRetryTime = 3;

class ZYRMCLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRMCLogic> sharedInstance();
    ~ZYRMCLogic() override;

    // ---- device values
    // The landing gear's transformation switch: 0 or 1, read from the tripod
    // push (bit 0); a write sends function 11 (on) or 10 (off).
    const std::shared_ptr<ZYRData>& forceTransformation() const { return forceTransformation_; }
    // Maximum height and minimum height in metres, maximum distance from home
    // in metres; read and written with the limitation packets (items 1, 3, 2).
    // A write outside what the packet carries (0…6553.5 m, 0…65535 m) fails with error 3.
    const std::shared_ptr<ZYRData>& limitHeight() const { return limitHeight_; }
    const std::shared_ptr<ZYRData>& limitLow() const { return limitLow_; }
    const std::shared_ptr<ZYRData>& limitDistance() const { return limitDistance_; }
    // Reads every device value above (a valid one answers at once).
    void fetchAllZYRData() { members_.fetchAllZYRData(paramTarget_); }

    // ---- copies of the pushes
    // The last display record of the flight controller (direct or relayed by
    // the radio), or null before the first push.
    const ZYROsdStruct* osdInfo() const { return osdInfo_ ? &*osdInfo_ : nullptr; }
    // The last fly-limit state push (MC 85), or null before the first.
    const FlightLimitState* limitStateInfo() const { return limitStateInfo_ ? &*limitStateInfo_ : nullptr; }
    // The aircraft's position in degrees from the display record; invalid
    // without a record or when both its components are (nearly) 0.
    geo::Coordinate droneCoordinate() const;

    // The aircraft's distance to its home point in metres, as the flight
    // screen draws it; the tips centre's going-home texts read it. 0 at first.
    void setCurrentDistance(float metres) { currentDistance_ = metres; }
    float currentDistance() const { return currentDistance_; }

    // ---- function commands
    // Each cancels a queued command of its own function (which completes
    // silently), then sends: 1, 2, 13, 14, 12 warn "tips_cmd_timeout" on a
    // time-out; 14 and 12 show their success notices on a reply with result 0;
    // 5 shows its own success, refusal and time-out texts.
    void autoTakeoff();
    void autoLanding();
    void cancelTakeoff();
    void cancelLanding();
    void cancelGohome();
    void resetCourseLockAngle();
    // Function 9 after cancelling a queued compass request only; the block
    // (if any) gets the PackState: 1 replied, 2 timed out, 3 cancelled.
    void requestCompassCalibration(std::function<void(int state)> completion);

    // Sends the 25-byte zone as it stands (one send, 2 s); the block gets
    // true for any reply, false for a time-out or a cancel.
    void setFlightLimit(const FlightLimitSetting& setting, std::function<void(bool replied)> completion);

    // ---- the motor lock of the forced upgrade
    // Each stops the other loop, then starts its own 1 s timer unless it runs.
    void startMotorLock();
    void startUnlockMotor();
    void stopMotorLock();
    void stopUnlockMotor();
    // The ticks: the lock writes 1 to "MC_g_config.device.is_locked_0" while
    // the motors are off and the cached value is not a valid 1; the unlock
    // ends on a valid 0 and otherwise writes 0.
    void lockMotorAction();
    void unlockMotorAction();
    const std::shared_ptr<fnd::Timer>& motorLockTimer() const { return motorLockTimer_; }
    const std::shared_ptr<fnd::Timer>& motroUnlockTimer() const { return motroUnlockTimer_; }
    bool isLockTimerRunning() const { return motorLockTimer_ != nullptr; }
    bool isUnlockTimerRunning() const { return motroUnlockTimer_ != nullptr; }

    // ---- notification handlers
    // "ZYRDeviceConnectionNotification" for "MC": connected switches the
    // height limit on (after a successful read of 0); lost stops both loops.
    void receiveDeviceBrokenNotification(const fnd::Notification& note);
    // "kVersionCheckDidMCLockStateChanged": YES locks, NO unlocks.
    void receiveMCLockStateChange(bool lock);

private:
    friend class fnd::SingletonRegistry;
    ZYRMCLogic();
    void initProperty();
    void bindLimit(const std::shared_ptr<ZYRData>& value, std::uint8_t item);
    void listenPack();
    // Cancels queued packets of the function, then sends it.
    void sendFunctionCommand(std::uint8_t function, unsigned retryTime,
                             std::function<void(const ZYRPackPtr& reply, unsigned state)> completion);
    void sendCommandWithTips(std::uint8_t function, const char* successTipsKey);

    ZYRDataMembers members_{"ZYRMCLogic"};
    std::shared_ptr<ZYRData> forceTransformation_;
    std::shared_ptr<ZYRData> limitHeight_;
    std::shared_ptr<ZYRData> limitLow_;
    std::shared_ptr<ZYRData> limitDistance_;
    std::optional<ZYROsdStruct> osdInfo_;
    float currentDistance_ = 0;
    std::optional<FlightLimitState> limitStateInfo_;
    std::shared_ptr<fnd::Timer> motorLockTimer_;
    std::shared_ptr<fnd::Timer> motroUnlockTimer_;
    // The target of the logic's own parameter writes and value reads.
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
    // The height limit's read at a connection; its completion uses `this`.
    fnd::Observation heightLimitRead_;
    std::vector<fnd::Observation> observations_;
};
