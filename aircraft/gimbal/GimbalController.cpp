/*
 * Moves the gimbal by two loops and watches its motors with a third. The velocity loop repeats the
 * stored pitch and yaw records; the steering loop compares motion samples with reference angles
 * and sends speed or angle commands. These two share one serial queue and one pacer, so a loop
 * started while the other still runs waits for it to end. Records, references and acknowledged
 * angles are shared under mutex_, which is released before hooks, delegates and handlers are
 * called. The motor monitor has its own thread, mutex and pacer.
 */
#include "aircraft/gimbal/GimbalController.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "aircraft/gimbal/PTZAttiDelegate.h"
#include "fnd/ThreadCheck.h"
#include "geo/Motion.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRGimbalCommands.h"

namespace {

constexpr double kVelocityInterval = 0.04;
constexpr double kSteeringFirstSleep = 0.1, kSteeringStepSleep = 0.05, kSteeringWaitSleep = 0.03;
constexpr double kAngleModeSettle = 0.01;
constexpr double kMonitorInterval = 1.0;
constexpr double kMotionInterval = 1.0 / 60.0;
constexpr std::int32_t kVelocityPitchSpeed = 150;
constexpr std::int32_t kYawActionSpeed = 60;
// Yaw directions are 0 and 1, so 2 can tell the yaw handler that no turn is under way.
constexpr std::int32_t kNoYawAction = 2;
// Yaw starts at 6 degrees exactly (>=), while pitch leaves angle mode only beyond 10 (>).
constexpr float kYawActionDegrees = 6.0f;
constexpr float kPitchAngleModeDegrees = 10.0f;
// Both lie above the 0…900 range of angles, so they can arrive in a pitch record's ptzAngle
// without being taken for one.
constexpr std::int32_t kMotorCodeBlocked = 1900, kMotorCodeStalled = 1800;
constexpr double kRadiansToDegrees = 180.0 / 3.14159265358979323846;

// Keeps the low 16 bits and reads them as signed: -10 stays -10, but 40000 wraps to -25536.
// Nothing is clamped, so callers must stay within the 16-bit range.
std::int16_t low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

// An exact comparison is enough: the marker is a small whole number, which a double holds without
// rounding.
bool gimbalHasValue(double v) { return v != static_cast<double>(kGimbalNoValue); }

}  // namespace

GimbalController::GimbalController()
    : asyncUpdateAttitudeQueue_(dispatch::createSerialQueue("GimbalControllerUpdateQueue")) {
    // The handler belongs to this controller and is only called through it.
    setAckHandler([this](const GimbalAck& ack) {
        if (ack.ccode != 0 || !ack.data) return;
        std::shared_ptr<PTZAttiDelegate> d;
        {
            std::lock_guard lock(mutex_);
            currentAckPitchAngle_ = 0;
            currentAckYawAngle_ = 0;
            // Copied here and called once the lock is gone, so a delegate that uses the accessors
            // does not wait on a mutex its own thread holds.
            d = delegate_;
        }
        if (d) d->attiControllerDidUpdateAttitude(*this, GimbalAttitude{});
    });
}

GimbalController::~GimbalController() {
    if (motionManager_) motionManager_->stopDeviceMotionUpdates();
    // A std::thread destroyed while joinable terminates the program, so it is joined or detached
    // even when its loop has already returned.
    if (monitorThread_.joinable()) {
        threadRun_.store(false);
        monitorPacer_.wake();
        // The monitor holds the controller: the last reference may go on its own thread.
        if (monitorThread_.get_id() == std::this_thread::get_id()) monitorThread_.detach();
        else monitorThread_.join();
    }
}

// ---- set-attitude commands -----------------------------------------------------

void GimbalController::sendAttitude(std::int32_t v0, std::int32_t v1, std::int32_t v2, std::int32_t v3) {
    auto pack = zyrPackWithRecord<ZYRGimbalSetGimbalAttiPack>(GimbalAttiCommand{low16(v0), low16(v1), low16(v2), low16(v3)});
    // The empty completion means that a failed send goes unnoticed here; no caller learns of it.
    ZYRPackManager::sharedInstance()->sendPack(pack, [](const ZYRPackPtr&, unsigned) {});
}

// The fourth field alone carries the follow choice; with NO the record is all zeros, the same as
// stopGimbal sends.
void GimbalController::setGimbalFollowDroneHead(bool follow) { sendAttitude(0, 0, 0, follow ? 1 : 0); }
// Pitch goes into the first field and roll into the third; the last argument is not used.
void GimbalController::updateGimbalOnPitch(std::int32_t pitch, std::int32_t roll, std::int32_t) { sendAttitude(pitch, 0, roll, 0); }
void GimbalController::stopGimbal() { sendAttitude(0, 0, 0, 0); }

// ---- records -----------------------------------------------------------------

GimbalControlParameter GimbalController::pitchParameter() const {
    std::lock_guard lock(mutex_);
    return pitchParameter_;
}

GimbalControlParameter GimbalController::yawParameter() const {
    std::lock_guard lock(mutex_);
    return yawParameter_;
}

void GimbalController::storeParameters(const GimbalControlParameter& pitch, const GimbalControlParameter& yaw) {
    std::lock_guard lock(mutex_);
    pitchParameter_ = pitch;
    yawParameter_ = yaw;
}

void GimbalController::sendStop() {
    // Speed mode at speed 0 with the axis marked as commanded. The stored records are left as they
    // are, so a loop's next pass may send something else.
    const GimbalControlParameter stop{1, 0, 0, 0};
    setPitch(stop, stop);
}

// Changes the direction alone. A running velocity loop copies the records on each pass, so the
// turn takes effect with its next command.
void GimbalController::setPitchDirection(bool up) {
    std::lock_guard lock(mutex_);
    pitchParameter_.ptzDirection = up ? 1 : 0;
}

void GimbalController::setYawDirection(bool right) {
    std::lock_guard lock(mutex_);
    // The reverse of pitch: right is 0 and left is 1, while up is 1 and down is 0.
    yawParameter_.ptzDirection = right ? 0 : 1;
}

std::int32_t GimbalController::currentAckPitchAngle() const {
    std::lock_guard lock(mutex_);
    return currentAckPitchAngle_;
}

void GimbalController::setCurrentAckPitchAngle(std::int32_t angle) {
    std::lock_guard lock(mutex_);
    currentAckPitchAngle_ = angle;
}

std::int32_t GimbalController::currentAckYawAngle() const {
    std::lock_guard lock(mutex_);
    return currentAckYawAngle_;
}

void GimbalController::setCurrentAckYawAngle(std::int32_t angle) {
    std::lock_guard lock(mutex_);
    currentAckYawAngle_ = angle;
}

std::shared_ptr<PTZAttiDelegate> GimbalController::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

void GimbalController::setDelegate(std::shared_ptr<PTZAttiDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void GimbalController::setPtzYawActionHandler(std::function<void(std::int32_t)> handler) {
    std::lock_guard lock(mutex_);
    yawActionHandler_ = std::move(handler);
}

void GimbalController::tellYawAction(std::int32_t direction) {
    std::function<void(std::int32_t)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = yawActionHandler_;
    }
    if (handler) handler(direction);
}

GimbalController::MotionReference GimbalController::motionReference() const {
    std::lock_guard lock(mutex_);
    return reference_;
}

void GimbalController::setMotionReference(const MotionReference& reference) {
    std::lock_guard lock(mutex_);
    reference_ = reference;
}

// ---- velocity loop -------------------------------------------------------------

void GimbalController::startVelocityControl() {
    // The exchange lets the first of several starts through; the others return without telling the
    // delegate or queueing another loop.
    if (isVelocityControlStarted_.exchange(true)) return;
    if (auto d = delegate()) d->attiControllerDidStartVelocityControl(*this);
    updateAttitude();
}

void GimbalController::stopVelocityControl() {
    // The flag falls before the wake, so that a woken loop sees it and leaves. The loop itself
    // then sends the zero-speed command, perhaps after the delegate has been told of the end.
    isVelocityControlStarted_.store(false);
    updatePacer_.wake();
    if (auto d = delegate()) d->attiControllerDidEndVelocityControl(*this);
}

void GimbalController::updateAttitude() {
    {
        // The directions are left untouched, so one chosen before the start holds. Yaw is
        // commanded at speed 0, so pitch alone moves.
        std::lock_guard lock(mutex_);
        pitchParameter_.ptzControlValid = 1;
        pitchParameter_.ptzAngle = kVelocityPitchSpeed;
        pitchParameter_.ptzControlMode = 0;
        yawParameter_.ptzControlValid = 1;
        yawParameter_.ptzAngle = 0;
        yawParameter_.ptzControlMode = 0;
    }
    auto self = selfPointer();
    if (!self) return;
    updatePacer_.loopBegan();
    asyncUpdateAttitudeQueue_->async([self]() mutable {
        while (self->isVelocityControlStarted_.load()) {
            // Fresh copies on each pass, up to 25 times a second, pick up direction changes made
            // from other threads.
            self->setPitch(self->pitchParameter(), self->yawParameter());
            self->updatePacer_.sleep(kVelocityInterval, self->isVelocityControlStarted_);
        }
        GimbalControlParameter pitch, yaw;
        {
            // Runs after the loop has ended: speed 0 is stored and sent as the last command, since
            // the previous one still asked for speed 150.
            std::lock_guard lock(self->mutex_);
            self->pitchParameter_.ptzAngle = 0;
            self->yawParameter_.ptzAngle = 0;
            pitch = self->pitchParameter_;
            yaw = self->yawParameter_;
        }
        self->setPitch(pitch, yaw);
        self->updatePacer_.loopEnded();
        gimbalReleaseOnMain(self);
    });
}

// ---- motion steering -------------------------------------------------------------

void GimbalController::startSensorControl() {
    ZYR_ASSERT_MAIN_THREAD();
    // A separate test and store will do here, because start and stop both belong to the main
    // thread.
    if (isSensorControlStarted_.load()) return;
    if (auto d = delegate()) d->attiControllerDidStartSensorControl(*this);
    // Puts both axes in speed mode, so the first steering pass that needs angle mode goes through
    // the entry step at the end of handleMotionAttitude and sets its reference there.
    storeParameters({0, 0, 1, 0}, {0, 0, 1, 0});
    isSensorControlStarted_.store(true);
    if (!motionManager_) {
        motionManager_ = std::make_unique<geo::MotionManager>();
        motionManager_->setDeviceMotionUpdateInterval(kMotionInterval);
    }
    // The controller owns the motion manager, which keeps this block; a strong pointer in it would
    // be a cycle and the controller would never be freed.
    std::weak_ptr<GimbalController> weak = selfPointer();
    motionManager_->startDeviceMotionUpdates([weak](const geo::DeviceMotion& motion) {
        if (auto self = weak.lock()) self->takeMotionSample(motion);
    });
    isYawInAction_.store(false);
    {
        std::lock_guard lock(mutex_);
        // Forgets the last session's angle, so that the loop takes the acknowledged pitch of this
        // one as its reference.
        reference_.basePitchRefAngle = kGimbalNoValue;
    }
    sendStop();
    beginMotionAttitudeUpdate();
}

void GimbalController::stopSensorControl() {
    ZYR_ASSERT_MAIN_THREAD();
    // Returns when steering is not running, so the delegate hears of one end for each start.
    if (!isSensorControlStarted_.exchange(false)) return;
    updatePacer_.wake();
    if (motionManager_) motionManager_->stopDeviceMotionUpdates();
    {
        std::lock_guard lock(mutex_);
        reference_.basePitchRefAtti = kGimbalNoValue;
        reference_.baseYawRefAtti = kGimbalNoValue;
    }
    if (auto d = delegate()) d->attiControllerDidEndSensorControl(*this);
}

void GimbalController::takeMotionSample(const geo::DeviceMotion& motion) {
    std::lock_guard lock(mutex_);
    MotionReference& r = reference_;
    // The axes are renamed on the way in: the phone's roll drives gimbal pitch and the phone's
    // pitch drives gimbal yaw. Radians become degrees here, as the thresholds need.
    r.attiPitch = motion.attitude.roll * kRadiansToDegrees;
    r.attiRoll = motion.attitude.yaw * kRadiansToDegrees;
    r.attiYaw = motion.attitude.pitch * kRadiansToDegrees;
    // The phone's tilt is taken as reference once, at the first sample after the loop knows the
    // gimbal angle it stands for; later samples are measured against it.
    if (!gimbalHasValue(r.basePitchRefAtti) && r.basePitchRefAngle != kGimbalNoValue) r.basePitchRefAtti = r.attiPitch;
    // Yaw is measured from the motion attitude's own zero, not from where the phone pointed at the
    // start.
    if (!gimbalHasValue(r.baseYawRefAtti)) r.baseYawRefAtti = 0.0;
}

void GimbalController::beginMotionAttitudeUpdate() {
    auto self = selfPointer();
    if (!self) return;
    updatePacer_.loopBegan();
    asyncUpdateAttitudeQueue_->async([self]() mutable {
        std::atomic<bool>& running = self->isSensorControlStarted_;
        GimbalLoopPacer& pacer = self->updatePacer_;
        pacer.sleep(kSteeringFirstSleep, running);
        {
            // Samples arriving during the first sleep may have set these already; dropping them
            // makes the next samples set them anew.
            std::lock_guard lock(self->mutex_);
            self->reference_.basePitchRefAtti = kGimbalNoValue;
            self->reference_.baseYawRefAtti = kGimbalNoValue;
        }
        while (running.load()) {
            std::int32_t baseAngle, ackPitch;
            {
                std::lock_guard lock(self->mutex_);
                baseAngle = self->reference_.basePitchRefAngle;
                ackPitch = self->currentAckPitchAngle_;
            }
            if (baseAngle != kGimbalNoValue) {
                self->handleMotionAttitude();
                pacer.sleep(kSteeringStepSleep, running);
            } else if (ackPitch == kGimbalNoValue) {
                // With no acknowledged pitch there is nothing to steer from, so the stop is
                // repeated every 30 ms until an angle arrives.
                self->sendStop();
                pacer.sleep(kSteeringWaitSleep, running);
            } else {
                {
                    std::lock_guard lock(self->mutex_);
                    // The gimbal's present angle becomes the one the phone's tilt is matched to.
                    // The pass below then usually sends nothing for pitch, as the tilt reference
                    // comes with the next motion sample.
                    self->reference_.basePitchRefAngle = ackPitch;
                }
                self->handleMotionAttitude();
                pacer.sleep(kSteeringStepSleep, running);
            }
        }
        std::optional<std::pair<GimbalControlParameter, GimbalControlParameter>> last;
        {
            std::lock_guard lock(self->mutex_);
            // In speed mode the gimbal would keep turning, so a zero speed must follow. In angle
            // mode the last target stands and nothing is sent.
            if (self->pitchParameter_.ptzControlMode == 0) {
                self->pitchParameter_.ptzAngle = 0;
                self->yawParameter_.ptzAngle = 0;
                last = std::pair{self->pitchParameter_, self->yawParameter_};
            }
        }
        if (last) self->setPitch(last->first, last->second);
        pacer.loopEnded();
        gimbalReleaseOnMain(self);
    });
}

// One steering pass on a snapshot of the shared values: yaw is decided first and, while it turns,
// pitch is held. Otherwise pitch goes by speed when the tilt is far from its reference, by angle
// when it is near, or through the change from speed to angle.
void GimbalController::handleMotionAttitude() {
    GimbalControlParameter pitch, yaw;
    MotionReference r;
    std::int32_t ackPitch, ackYaw;
    {
        std::lock_guard lock(mutex_);
        pitchParameter_.ptzControlValid = 1;
        yawParameter_.ptzControlValid = 1;
        pitch = pitchParameter_;
        yaw = yawParameter_;
        r = reference_;
        ackPitch = currentAckPitchAngle_;
        ackYaw = currentAckYawAngle_;
    }
    if (isYawControlEnable_.load() && gimbalHasValue(r.baseYawRefAtti)) {
        const float d = std::fabs(static_cast<float>(r.attiYaw - r.baseYawRefAtti));
        // With a reference of 0 and the phone at 8 degrees, yaw turns at speed 60 in direction 0;
        // at -8 it turns in direction 1. The inverting orientation swaps the two.
        if (d >= kYawActionDegrees) {
            pitch.ptzAngle = 0;
            pitch.ptzDirection = 0;
            pitch.ptzControlMode = 0;
            bool forward = r.attiYaw > r.baseYawRefAtti;
            if (deviceOrientation_.load() == kYawInvertingOrientation) forward = !forward;
            isForward_.store(forward);
            yaw.ptzControlMode = 0;
            yaw.ptzDirection = forward ? 0 : 1;
            yaw.ptzAngle = kYawActionSpeed;
            storeParameters(pitch, yaw);
            setPitch(pitch, yaw);
            tellYawAction(yaw.ptzDirection);
            isYawInAction_.store(true);
            return;
        }
        // The first pass back under 6 degrees sends one stop for both axes. Clearing the flag
        // keeps later passes from repeating it, and pitch steering goes on below from speed mode.
        if (isYawInAction_.load()) {
            pitch.ptzAngle = yaw.ptzAngle = 0;
            pitch.ptzControlMode = yaw.ptzControlMode = 0;
            storeParameters(pitch, yaw);
            setPitch(pitch, yaw);
            isYawInAction_.store(false);
        }
    }
    // Told on each pass without a turn, also when yaw control is off, so the handler must bear
    // repeats.
    tellYawAction(kNoYawAction);
    const float proj = projection();
    // No motion sample has set the tilt reference yet, so pitch has nothing to be compared with.
    if (!gimbalHasValue(r.basePitchRefAtti)) return;
    const double e = r.attiPitch - r.basePitchRefAtti;
    if (std::fabs(static_cast<float>(e)) > kPitchAngleModeDegrees) {
        yaw = {1, 0, 0, 0};
        // With a reference of 10, a tilt of 25 gives direction 0 and a tilt of -5 gives direction
        // 1, both at speed 150. The mode stays speed, so coming back within 10 degrees enters
        // angle mode afresh.
        pitch = {1, kVelocityPitchSpeed, r.attiPitch <= r.basePitchRefAtti ? 1 : 0, 0};
        storeParameters(pitch, yaw);
        setPitch(pitch, yaw);
        return;
    }
    if (pitch.ptzControlMode == 1) {
        // The target is the reference angle plus the tilt's change scaled by proj: with base 300,
        // e 5 and a proj of 10 it is 350. The fraction is cut towards zero, and the clamp keeps
        // the command within the rotation limits.
        const double target = std::trunc(r.basePitchRefAngle + e * proj);
        pitch = {1, static_cast<std::int32_t>(std::clamp(target, double(kGimbalMinRotationValue), double(kGimbalMaxRotationValue))), 0, 1};
        // Yaw is commanded to its own acknowledged angle, so it holds while pitch moves.
        yaw = {1, ackYaw, 0, 1};
        storeParameters(pitch, yaw);
        setPitch(pitch, yaw);
        return;
    }
    // Entering angle mode: stop, then hold the acknowledged angle, the
    // reference set so that the phone's present tilt stands for it.
    storeParameters({1, 0, 0, 0}, {1, 0, 0, 0});
    setPitch({1, 0, 0, 0}, {1, 0, 0, 0});
    // Solves the angle-mode formula backwards so that the change does not jerk the gimbal: with
    // ackPitch 400, proj 10 and e 4 the base is 360, and the next pass at the same tilt gives 360
    // + 40 = 400 again.
    const double base = std::trunc(ackPitch - proj * e);
    const auto baseAngle = static_cast<std::int32_t>(std::clamp(base, double(kGimbalMinRotationValue), double(kGimbalMaxRotationValue)));
    pitch = {1, ackPitch, 0, 1};
    yaw = {1, ackYaw, 0, 1};
    {
        // Base and records change together, and mode 1 sends the next pass to the angle branch.
        // The lock ends before the sleep, so motion samples are not held up.
        std::lock_guard lock(mutex_);
        reference_.basePitchRefAngle = baseAngle;
        pitchParameter_ = pitch;
        yawParameter_ = yaw;
    }
    // Leaves 10 ms between the stop and the angle command; the running flag is passed so that
    // stopping the steering can cut the wait.
    updatePacer_.sleep(kAngleModeSettle, isSensorControlStarted_);
    setPitch(pitch, yaw);
}

// ---- motor monitor -------------------------------------------------------------------

void GimbalController::startMonitorCloudTerraceMotoStatus() {
    std::lock_guard lock(monitorMutex_);
    // A joinable thread means that the monitor was started and not yet stopped; the mutex keeps
    // two callers from both starting one.
    if (monitorThread_.joinable()) return;
    auto self = selfPointer();
    if (!self) return;
    // Must be set before the thread begins, as monitorEntry tests it first and would return at
    // once.
    threadRun_.store(true);
    monitorPacer_.loopBegan();
    monitorThread_ = std::thread([self] {
        self->monitorEntry();
        self->monitorPacer_.loopEnded();
    });
}

void GimbalController::stopMonitorCloudTerraceMotoStatus() {
    std::thread ending;
    {
        std::lock_guard lock(monitorMutex_);
        threadRun_.store(false);
        isGimbalError_.store(false);
        // The thread is moved out so that the join happens without monitorMutex_.
        ending = std::move(monitorThread_);
    }
    monitorPacer_.wake();
    // Joined before the status is reset, so that its last pass cannot overwrite it.
    if (ending.joinable()) {
        if (ending.get_id() == std::this_thread::get_id()) ending.detach();
        else ending.join();
    }
    // Cleared again because a pass already under way could have set it after the first clear.
    isGimbalError_.store(false);
    clundTerraceMotoRunningStatus_.store(-1);
}

// Turns the pitch reading into a status once a second: -1 when the read fails, 2 for code 1900, 1
// for code 1800 and 0 for any other value. Each status but 0 counts as a gimbal error, a failed
// read included.
void GimbalController::monitorEntry() {
    while (threadRun_.load()) {
        GimbalControlParameter pitch{}, roll{}, yaw{};
        const bool read = getPitch(&pitch, &roll, &yaw);
        std::int32_t status = 0;
        if (!read) status = -1;
        else if (pitch.ptzAngle == kMotorCodeBlocked) status = 2;
        else if (pitch.ptzAngle == kMotorCodeStalled) status = 1;
        if (!threadRun_.load()) break;  // stopped meanwhile: the stop's status stands
        clundTerraceMotoRunningStatus_.store(status);
        isGimbalError_.store(status != 0);
        monitorPacer_.sleep(kMonitorInterval, threadRun_);
    }
}
