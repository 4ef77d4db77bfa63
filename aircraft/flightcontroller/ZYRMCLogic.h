#pragma once
// The flight-controller logic: telemetry copies, function commands, the motor lock.
// So far the copies of the last OSD record and fly-limit state, the take-off
// and landing cancellations, and the motor lock that the version check asks
// for ("kVersionCheckDidMCLockStateChanged"); the rest comes later.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "flight/kit/ZYRFlightNotifications.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
class Timer;
}

// Posted (no object) after every fly-limit state push has been copied.
inline constexpr const char* kZYRFlightLimitUpdateNotificationName = "ZYRFlightLimitUpdateNotificationName";

class ZYRMCLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRMCLogic> sharedInstance();
    ~ZYRMCLogic() override;

    // The last OSD record of the flight controller (direct or relayed by the
    // radio), or null before the first push. Main thread.
    const ZYROsdStruct* osdInfo() const { return osdInfo_ ? &*osdInfo_ : nullptr; }
    // The last fly-limit state push (MC 85), or null before the first. Main thread.
    const FlightLimitState* limitStateInfo() const { return limitStateInfo_ ? &*limitStateInfo_ : nullptr; }

    // Function commands 13 and 14: each first cancels a queued command of the
    // same function (which then completes silently), then sends. A time-out
    // shows the warning "tips_cmd_timeout"; a landing cancel replied with
    // result 0 shows the notice "cancel_landing_success".
    void cancelTakeoff();
    void cancelLanding();

    // Observer of "kVersionCheckDidMCLockStateChanged". YES: stops the unlock
    // timer and starts the repeating 1 s lock timer, which writes 1 to
    // "MC_g_config.device.is_locked_0" while the OSD record shows the motors
    // off, unless a valid read already gives 1. NO: startUnlockMotor().
    void receiveMCLockStateChange(bool lock);
    // Stops the lock timer; unless an unlock timer runs, starts a repeating
    // 1 s timer that reads the lock parameter and writes 0 until a valid
    // read gives 0.
    void startUnlockMotor();

    // The aircraft's distance to its home point in metres, as the attitude
    // view computes it; other screens (and the tips centre's going-home
    // texts) read it back. 0 until the first distance.
    void setCurrentDistance(float metres) { currentDistance_ = metres; }
    float currentDistance() const { return currentDistance_; }

    bool isLockTimerRunning() const { return lockTimer_ != nullptr; }
    bool isUnlockTimerRunning() const { return unlockTimer_ != nullptr; }

private:
    friend class fnd::SingletonRegistry;
    ZYRMCLogic();
    void stopLockTimer();
    void stopUnlockTimer();
    void lockTick();
    void unlockTick();

    void sendFunctionCommand(std::uint8_t function, const char* successTipsKey);

    std::optional<FlightLimitState> limitStateInfo_;
    std::optional<ZYROsdStruct> osdInfo_;
    float currentDistance_ = 0;
    std::shared_ptr<fnd::Timer> lockTimer_;
    std::shared_ptr<fnd::Timer> unlockTimer_;
    // Reads and writes of the lock parameter answer to this target.
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
    std::vector<fnd::Observation> observations_;
};
