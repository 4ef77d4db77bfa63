#pragma once
// The motion pad: fully shown (alpha exactly 1.0) it steers by the phone's
// motion, calling its steering hook every 40 ms on the serial queue
// "SensorControlPadBlockSendQueue"; any other alpha stops that. Motion
// samples arrive on the main thread (the motion manager's), where the pad is
// shown and hidden; the attitude is kept under a mutex for the hook.

#include <atomic>
#include <memory>
#include <mutex>

#include "aircraft/gimbal/BaseControlPad.h"
#include "aircraft/gimbal/GimbalLoopPacer.h"
#include "dispatch/Dispatch.h"

namespace geo {
class MotionManager;
struct DeviceMotion;
}

class SensorControlPad : public BaseControlPad {
public:
    static constexpr double kBlockSendInterval = 0.04;
    static constexpr double kBaseReferenceDegrees = 45.0;
    static constexpr int kStatusBarLandscapeLeft = 4;

    explicit SensorControlPad(const ui::Rect& frame);
    ~SensorControlPad() override;
    std::string className() const override { return "SensorControlPad"; }

    // Sets the alpha, then enables motion steering exactly at alpha 1.0.
    void setAlpha(double alpha) override;
    void resetBaseReferenceAngle();
    void setSensorControlEnable(bool enable);
    bool sensorControlEnable() const { return sensorControlEnable_.load(); }
    void beginSensorControl();
    void stopSensorControl();
    // Hook: nothing here. Called on the queue every 40 ms while enabled.
    virtual void handleMotionAttitude();

    struct Attitude {
        double attiPitch = 0, attiRoll = 0, attiYaw = 0;  // degrees
        double baseRefAngle = 0;
    };
    Attitude attitude() const;
    bool bBlockSendExitFlag() const { return !blockSendRunning_.load(); }
    GimbalLoopPacer& pacer() { return pacer_; }

private:
    void takeMotionSample(const geo::DeviceMotion& motion);

    std::unique_ptr<geo::MotionManager> motionManager_;
    dispatch::QueuePtr blockSendQueue_;
    std::atomic<bool> blockSendRunning_{false};  // the exit flag, inverted
    std::atomic<bool> sensorControlEnable_{false};
    mutable std::mutex mutex_;
    Attitude attitude_;
    GimbalLoopPacer pacer_;
};
