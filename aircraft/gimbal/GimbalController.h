#pragma once
// The concrete gimbal attitude controller: a velocity loop and a steering
// loop that follows the phone's motion (both on the serial queue
// "GimbalControllerUpdateQueue"), a monitor of the gimbal motors on a thread
// of its own, and three set-attitude commands (Gimbal 1, no reply).
//
// Threads: start and stop run on the caller's thread (the main thread for
// motion steering: the motion manager lives there, and its samples arrive
// there); the loops read their running flags at each pass and sleep through
// fnd::Clock, so a stop ends a loop within its current pass. The flags and
// figures are atomics; the records, the attitude and references, the
// delegate and the yaw handler are under one mutex, let go before any hook,
// delegate or handler is called.
//
// Create with std::make_shared (or create()): the loops hold the controller
// while they run, so stop every activity before letting it go.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "aircraft/gimbal/GimbalBaseController.h"
#include "aircraft/gimbal/GimbalLoopPacer.h"
#include "dispatch/Dispatch.h"

namespace geo {
class MotionManager;
struct DeviceMotion;
}

class PTZAttiDelegate;

class GimbalController : public GimbalBaseController {
public:
    static constexpr std::int32_t kGimbalMaxRotationValue = 900;
    static constexpr std::int32_t kGimbalMinRotationValue = 0;
    static constexpr std::int32_t kGimbalPositionControlArea = 300;
    static constexpr std::int32_t kYawInvertingOrientation = 4;

    GimbalController();
    ~GimbalController() override;
    static std::shared_ptr<GimbalController> create() { return std::make_shared<GimbalController>(); }

    // ---- set-attitude commands (Gimbal 1), the arguments cut to 16 bits ----
    void setGimbalFollowDroneHead(bool follow);
    // Sends pitch as value 0 and roll as value 2; the yaw is not sent.
    void updateGimbalOnPitch(std::int32_t pitch, std::int32_t roll, std::int32_t yaw);
    void stopGimbal();

    // ---- velocity loop: pitch speed 150 every 40 ms while it runs ----
    void startVelocityControl();
    void stopVelocityControl();
    void updateAttitude();
    void setPitchDirection(bool up);   // 1 for YES
    void setYawDirection(bool right);  // 0 for YES (inverted)

    // ---- motion steering (main thread) ----
    void startSensorControl();
    void stopSensorControl();
    void beginMotionAttitudeUpdate();
    // One steering step from the phone's attitude and the references.
    virtual void handleMotionAttitude();

    void setPtzYawActionHandler(std::function<void(std::int32_t)> handler);
    void setYawControlEnabled(bool enabled) { isYawControlEnable_.store(enabled); }
    void onDeviceOrientationChanged(std::int32_t orientation) { deviceOrientation_.store(orientation); }

    // ---- motor monitor: a read every second on its own thread ----
    void startMonitorCloudTerraceMotoStatus();
    void stopMonitorCloudTerraceMotoStatus();
    std::int32_t getCloudTerraceMotoRunningStatus() const { return clundTerraceMotoRunningStatus_.load(); }
    bool isGimbalError() const { return isGimbalError_.load(); }
    void monitorEntry();

    float projection() const { return static_cast<float>(gimbalPositionControlArea()) / 20.0f; }

    std::int32_t currentAckPitchAngle() const;
    void setCurrentAckPitchAngle(std::int32_t angle);
    std::int32_t currentAckYawAngle() const;
    void setCurrentAckYawAngle(std::int32_t angle);
    std::shared_ptr<PTZAttiDelegate> delegate() const;
    void setDelegate(std::shared_ptr<PTZAttiDelegate> delegate);
    std::int32_t gimbalMaxRotationValue() const { return kGimbalMaxRotationValue; }
    std::int32_t gimbalMinRotationValue() const { return kGimbalMinRotationValue; }
    std::int32_t gimbalPositionControlArea() const { return kGimbalPositionControlArea; }

    // ---- state, for the owner and tests (each read or written under the mutex) ----
    GimbalControlParameter pitchParameter() const;
    GimbalControlParameter yawParameter() const;
    bool isVelocityControlStarted() const { return isVelocityControlStarted_.load(); }
    bool isSensorControlStarted() const { return isSensorControlStarted_.load(); }
    bool isYawInAction() const { return isYawInAction_.load(); }
    bool isForward() const { return isForward_.load(); }
    struct MotionReference {
        double attiPitch = 0, attiYaw = 0, attiRoll = 0;  // degrees
        std::int32_t basePitchRefAngle = kGimbalNoValue;  // 0.1 degree
        double basePitchRefAtti = kGimbalNoValue, baseYawRefAtti = kGimbalNoValue;  // degrees
    };
    MotionReference motionReference() const;
    void setMotionReference(const MotionReference& reference);
    // A device-motion sample (radians), as the motion manager delivers it.
    void takeMotionSample(const geo::DeviceMotion& motion);

    GimbalLoopPacer& updatePacer() { return updatePacer_; }
    GimbalLoopPacer& monitorPacer() { return monitorPacer_; }

private:
    void sendAttitude(std::int32_t v0, std::int32_t v1, std::int32_t v2, std::int32_t v3);
    void sendStop();
    void storeParameters(const GimbalControlParameter& pitch, const GimbalControlParameter& yaw);
    void tellYawAction(std::int32_t direction);
    // Null for a controller no shared_ptr owns: then no loop starts.
    std::shared_ptr<GimbalController> selfPointer() {
        return std::static_pointer_cast<GimbalController>(weak_from_this().lock());
    }

    dispatch::QueuePtr asyncUpdateAttitudeQueue_;
    mutable std::mutex mutex_;
    GimbalControlParameter pitchParameter_{1, 150, 0, 0};
    GimbalControlParameter yawParameter_{1, 0, 0, 0};
    MotionReference reference_;
    std::int32_t currentAckPitchAngle_ = kGimbalNoValue;
    std::int32_t currentAckYawAngle_ = kGimbalNoValue;
    std::shared_ptr<PTZAttiDelegate> delegate_;
    std::function<void(std::int32_t)> yawActionHandler_;

    std::atomic<bool> isVelocityControlStarted_{false};
    std::atomic<bool> isSensorControlStarted_{false};
    std::atomic<bool> threadRun_{false};
    std::atomic<bool> isGimbalError_{false};
    std::atomic<bool> isForward_{false};
    std::atomic<bool> isYawControlEnable_{false};
    std::atomic<bool> isYawInAction_{false};
    std::atomic<std::int32_t> deviceOrientation_{0};
    std::atomic<std::int32_t> clundTerraceMotoRunningStatus_{-1};

    std::unique_ptr<geo::MotionManager> motionManager_;
    std::mutex monitorMutex_;  // start and stop of the monitor thread
    std::thread monitorThread_;
    GimbalLoopPacer updatePacer_;
    GimbalLoopPacer monitorPacer_;
};
