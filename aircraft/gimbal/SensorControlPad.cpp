/*
 * Runs motion sensing only while the pad is fully opaque. setAlpha switches it through
 * setSensorControlEnable, which starts or stops both the motion samples and a paced loop on a
 * serial queue. Samples are stored in degrees in attitude_ under mutex_, and attitude() hands out
 * a copy. The loop calls handleMotionAttitude on each pass until blockSendRunning_ is cleared.
 */
#include "aircraft/gimbal/SensorControlPad.h"

#include "fnd/ThreadCheck.h"
#include "geo/Motion.h"
#include "ui/Screen.h"

namespace {

constexpr double kPadMotionInterval = 1.0 / 60.0;
constexpr double kPadRadiansToDegrees = 180.0 / 3.14159265358979323846;

}  // namespace

SensorControlPad::SensorControlPad(const ui::Rect& frame)
    : BaseControlPad(frame), motionManager_(std::make_unique<geo::MotionManager>()),
      blockSendQueue_(dispatch::createSerialQueue("SensorControlPadBlockSendQueue")) {
    motionManager_->setDeviceMotionUpdateInterval(kPadMotionInterval);
}

SensorControlPad::~SensorControlPad() { motionManager_->stopDeviceMotionUpdates(); }

void SensorControlPad::setAlpha(double alpha) {
    BaseControlPad::setAlpha(alpha);
    // An exact comparison: an alpha of 0.99 already stops the sensing.
    setSensorControlEnable(alpha == 1.0);
}

void SensorControlPad::resetBaseReferenceAngle() {
    std::lock_guard lock(mutex_);
    // The sign follows the status bar at the moment of enabling; every orientation other than
    // landscape left takes the negative angle.
    attitude_.baseRefAngle = ui::Device::statusBarOrientation() == kStatusBarLandscapeLeft ? kBaseReferenceDegrees
                                                                                            : -kBaseReferenceDegrees;
}

void SensorControlPad::setSensorControlEnable(bool enable) {
    ZYR_ASSERT_MAIN_THREAD();
    // Shown again while shown (an animation's steps): the running loop goes on, no second one.
    if (sensorControlEnable_.exchange(enable) == enable) return;
    if (enable) {
        resetBaseReferenceAngle();
        // The pad owns the motion manager, so a strong pointer in its handler would form a cycle
        // and keep the pad alive.
        std::weak_ptr<SensorControlPad> weak = std::static_pointer_cast<SensorControlPad>(shared_from_this());
        motionManager_->startDeviceMotionUpdates([weak](const geo::DeviceMotion& motion) {
            if (auto self = weak.lock()) self->takeMotionSample(motion);
        });
        beginSensorControl();
    } else {
        if (motionManager_->isDeviceMotionActive()) motionManager_->stopDeviceMotionUpdates();
        stopSensorControl();
    }
}

void SensorControlPad::takeMotionSample(const geo::DeviceMotion& motion) {
    // One lock covers the three angles, so a reader gets them from the same sample.
    std::lock_guard lock(mutex_);
    attitude_.attiPitch = motion.attitude.pitch * kPadRadiansToDegrees;
    attitude_.attiRoll = motion.attitude.roll * kPadRadiansToDegrees;
    attitude_.attiYaw = motion.attitude.yaw * kPadRadiansToDegrees;
}

SensorControlPad::Attitude SensorControlPad::attitude() const {
    std::lock_guard lock(mutex_);
    return attitude_;
}

void SensorControlPad::beginSensorControl() {
    // Set before the loop is queued, or its first check could see false and end it at once.
    blockSendRunning_.store(true);
    auto self = std::static_pointer_cast<SensorControlPad>(shared_from_this());
    pacer_.loopBegan();
    // The loop holds the pad strongly, so the pad cannot be destroyed until the loop has been
    // stopped.
    blockSendQueue_->async([self]() mutable {
        while (self->blockSendRunning_.load()) {
            self->handleMotionAttitude();
            // The result can be ignored because the while condition reads the same flag again.
            self->pacer_.sleep(kBlockSendInterval, self->blockSendRunning_);
        }
        self->pacer_.loopEnded();
        gimbalReleaseOnMain(self);
    });
}

void SensorControlPad::stopSensorControl() {
    // Cleared before the wake, so that the woken sleeper finds it false and does not go back to
    // waiting.
    blockSendRunning_.store(false);
    pacer_.wake();
}

void SensorControlPad::handleMotionAttitude() {}
