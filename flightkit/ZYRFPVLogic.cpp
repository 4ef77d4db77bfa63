/*
 * Turns button presses into fields of one shared record and leaves the sending to a timer. A press
 * writes its command group in controllStatus_ and arms that group's hold count; fpvTimerAction
 * counts the holds down, clears the groups that ran out and calls sendSpecialControllPack. That
 * compares the record with the copy kept in pack_ and sends on a difference or while an answer is
 * pending. The home point takes another path: setupHomepoint sends a pack of its own at once and
 * reports through tips and the completion.
 */
#include "flightkit/ZYRFPVLogic.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRControlSetCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRRecordBits.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRRCLogic.h"

namespace {

constexpr double kFPVHomepointRetryInterval = 0.7;
constexpr unsigned kFPVHomepointRetryTime = 2;

void fpvPostNotification(const char* name) { fnd::NotificationCenter::defaultCenter().post(name); }

// 1e-7 degree to radians.
double fpvRCGPSRadians(std::int32_t value) { return value * 1e-7 * M_PI / 180.0; }

}  // namespace

// The constructor asserts the main thread, so the call that creates the instance must come from
// there.
std::shared_ptr<ZYRFPVLogic> ZYRFPVLogic::sharedInstance() { return fnd::singleton<ZYRFPVLogic>(); }

ZYRFPVLogic::ZYRFPVLogic() {
    ZYR_ASSERT_MAIN_THREAD();
    // Any answer of the ground radio acknowledges the last record.
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYRSpecialControllPack>(
        [this](const std::shared_ptr<ZYRSpecialControllPack>&) { isNeedControllStatusAck_ = false; }));
    // A zero-filled record is not idle, because the flight group idles at 1. This has to run
    // before the record is copied into the packet below.
    resetAllBtn();
    // The packet holds the idle record from the start: made at the first
    // send, it would take a command pressed before the first tick as the
    // record already sent, and the command would never go out.
    pack_ = ZYRBasePack::createRequest<ZYRSpecialControllPack>();
    pack_->setRequestRecord(controllStatus_);
    // Posted on the link's thread: handled on the main queue.
    auto& center = fnd::NotificationCenter::defaultCenter();
    observations_.push_back(center.addObserver(
        ZYRServiceNotificationBroken, [this](const fnd::Notification&) { resetAllBtn(); }, fnd::Delivery::MainQueue));
    // A new link may find the record equal to the last one sent, and then nothing would go out.
    // Raising the flag makes the next tick send it anyway.
    observations_.push_back(center.addObserver(
        ZYRServiceNotificationSuccess, [this](const fnd::Notification&) { sendNeedControllStatus(); },
        fnd::Delivery::MainQueue));
    startTimer();
}

// The timer's callback holds a bare `this`, so the timer has to be invalidated before the members
// go.
ZYRFPVLogic::~ZYRFPVLogic() { stopTimer(); }

// ---------------------------------------------------------------- camera

void ZYRFPVLogic::takePhoto() {
    // The data that goes with the word depends on the type: timed shots carry the interval added
    // to a base value, burst and bracket the number of shots (3 unless set), the others 0.
    const std::uint32_t word = controllPhotoWord(takePhotoType_);
    if (takePhotoType_ == kControllPhotoTypeTimed) {
        setupCameraControl(word, static_cast<std::uint16_t>(kControllTimedShotsData + takePhotoInterval_));
    } else if (takePhotoType_ == kControllPhotoTypeBurst || takePhotoType_ == kControllPhotoTypeBracket) {
        setupCameraControl(word, takePhotoNum_);
    } else {
        setupCameraControl(word);
    }
}

void ZYRFPVLogic::startVideo() {
    fpvPostNotification(kEndSpotMeteringNotification);
    setupCameraControl(kControllWordStartVideo);
}

void ZYRFPVLogic::stopVideo() {
    fpvPostNotification(kEndSpotMeteringNotification);
    setupCameraControl(kControllWordStopVideo);
}

void ZYRFPVLogic::stopTimeLapse() {
    setupCameraControl(kControllWordStopTimeLapse);
    fpvPostNotification(kEndSpotMeteringNotification);
}

void ZYRFPVLogic::enterPlayback() { setupCameraControl(kControllWordEnterPlayback); }

void ZYRFPVLogic::exitPlayback() { setupCameraControl(kControllWordExitPlayback); }

void ZYRFPVLogic::setupCameraControl(unsigned word) { setupCameraControl(word, 0); }

// The camera methods all end here. The last call wins: a second command within the hold overwrites
// the first, and the same command again only makes the hold longer.
void ZYRFPVLogic::setupCameraControl(unsigned word, std::uint16_t data) {
    ZYR_ASSERT_MAIN_THREAD();
    controllStatus_.cameraCommand = word;
    // Written even when it is 0, since resetCameraControl leaves the data in place and a plain
    // command would otherwise carry the last photo's count or interval.
    controllStatus_.cameraData = data;
    cameraControlResetCount_ = kControlHoldTicks;
}

// ---------------------------------------------------------------- gimbal, flight

void ZYRFPVLogic::setupGimbalMode(unsigned mode) {
    ZYR_ASSERT_MAIN_THREAD();
    controllStatus_.gimbalCommand = controllGimbalModeCommand(mode);
    gimbalControlResetCount_ = kControlHoldTicks;
}

void ZYRFPVLogic::resetGimbal() {
    ZYR_ASSERT_MAIN_THREAD();
    // Shares its field and hold count with setupGimbalMode, so of two gimbal presses between ticks
    // only the later one is sent.
    controllStatus_.gimbalCommand = kControllGimbalRecentre;
    gimbalControlResetCount_ = kControlHoldTicks;
    // The command is written in either case; with the simulator on, its observers are told as
    // well.
    if (ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorIsOn())
        fpvPostNotification(kResetSimulatorGimbalNotification);
}

void ZYRFPVLogic::gohome() {
    ZYR_ASSERT_MAIN_THREAD();
    controllStatus_.flightCommand = kControllFlightGoHome;
    flightControlResetCount_ = kControlHoldTicks;
}

void ZYRFPVLogic::stopGohome() {
    ZYR_ASSERT_MAIN_THREAD();
    controllStatus_.flightCommand = kControllFlightStopGoHome;
    flightControlResetCount_ = kControlHoldTicks;
}

// ---------------------------------------------------------------- resets

void ZYRFPVLogic::resetCameraControl() {
    controllStatus_.cameraCommand = 0;
    cameraControlResetCount_ = 0;
}

void ZYRFPVLogic::resetGimbalControl() {
    controllStatus_.gimbalCommand = 0;
    gimbalControlResetCount_ = 0;
}

void ZYRFPVLogic::resetFlightControl() {
    controllStatus_.flightCommand = kControllFlightIdle;
    flightControlResetCount_ = 0;
}

void ZYRFPVLogic::resetAllBtn() {
    ZYR_ASSERT_MAIN_THREAD();
    resetCameraControl();
    resetGimbalControl();
    resetFlightControl();
    controllStatus_.reserved = 0;
    controllStatus_.checksum = 0;
    // Drops a pending resend, but if the clearing changed the record, the next tick sees the
    // difference and raises the flag again.
    isNeedControllStatusAck_ = false;
}

void ZYRFPVLogic::sendNeedControllStatus() {
    ZYR_ASSERT_MAIN_THREAD();
    isNeedControllStatusAck_ = true;
}

// ---------------------------------------------------------------- timer and send

void ZYRFPVLogic::startTimer() {
    ZYR_ASSERT_MAIN_THREAD();
    // A second timer would count the holds down twice as fast, so a running one is kept.
    if (timer_) return;
    // In every mode: a finger dragging over the screen must not hold back a
    // command already written, nor its clearing.
    timer_ = fnd::Timer::scheduled(
        kControlTimerInterval, true, [this](fnd::Timer&) { fpvTimerAction(); }, true);
}

void ZYRFPVLogic::stopTimer() {
    if (timer_) timer_->invalidate();
    // Dropping the pointer lets startTimer begin again. While stopped, nothing is sent and held
    // commands stay in the record.
    timer_.reset();
}

void ZYRFPVLogic::fpvTimerAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // A count of 6 drops to 5 on the first tick and to 0 on the sixth, with the command still in
    // the record. The seventh tick clears it, so a command lasts about 0.3 s.
    if (cameraControlResetCount_ < 1) resetCameraControl();
    else --cameraControlResetCount_;
    if (gimbalControlResetCount_ < 1) resetGimbalControl();
    else --gimbalControlResetCount_;
    if (flightControlResetCount_ < 1) resetFlightControl();
    else --flightControlResetCount_;
    // Comes after the countdown, so a group cleared in this tick goes out as idle in the same
    // tick.
    sendSpecialControllPack();
}

std::uint8_t ZYRFPVLogic::calculChecksum() const { return controllStatus_.computeChecksum(); }

void ZYRFPVLogic::sendSpecialControllPack() {
    ZYR_ASSERT_MAIN_THREAD();
    // Nine of the ten bytes: the check byte is left out, as resetAllBtn zeroes it and that alone
    // must not count as a change.
    constexpr std::size_t kCompared = sizeof(ControllStatusData) - 1;
    ControllStatusData* body = pack_ ? pack_->requestBody() : nullptr;
    if (!body) return;
    if (std::memcmp(zyrRecordBytes(*body), zyrRecordBytes(controllStatus_), kCompared) != 0) {
        std::memcpy(body, &controllStatus_, kCompared);
        isNeedControllStatusAck_ = true;
    }
    // Without an answer the same record is sent again on each tick, every 0.05 s.
    if (!isNeedControllStatusAck_) return;
    // Taken from controllStatus_, whose first nine bytes now equal the body's, so the sum fits
    // what is sent.
    body->checksum = calculChecksum();
    controllStatus_.checksum = body->checksum;
    ZYRPackManager::sharedInstance()->sendPack(pack_);
}

// ---------------------------------------------------------------- home point

void ZYRFPVLogic::setupHomepoint(unsigned source, std::function<void(bool)> completion) {
    ZYR_ASSERT_MAIN_THREAD();
    std::shared_ptr<ZYRMCSetHomepointPack> pack;
    const char* subject = nullptr;
    if (source == kHomepointSourceAircraft) {
        pack = ZYRMCSetHomepointPack::packForAircraftLoc();
        subject = "aircraft";
    } else if (source == kHomepointSourceRC) {
        subject = "rc";
        const RCGPSInfo* gps = ZYRRCLogic::sharedInstance()->gpsInfo();
        if (!gps) {
            // No position of the remote controller yet: nothing to send.
            ZYRTipsManager::showWarning("home_point_set_rc_failed");
            if (completion) completion(false);
            return;
        }
        pack = ZYRMCSetHomepointPack::packForRCLoc();
        HomePointSetting* body = pack->requestBody();
        if (!body) return;
        // The packet wants radians: a stored 450000000 is 45 degrees, or about 0.785.
        body->latitude = fpvRCGPSRadians(gps->latitude);
        body->longitude = fpvRCGPSRadians(gps->longitude);
        body->flagByte = 1;
    } else {
        return;
    }
    pack->setRetryInterval(kFPVHomepointRetryInterval);
    pack->setRetryTime(kFPVHomepointRetryTime);
    // The tip keys are built from this prefix, for example "home_point_set_rc_timeout". The
    // callback keeps its own copy, as it runs after this method has returned.
    const std::string prefix = std::string("home_point_set_") + subject;
    ZYRPackManager::sharedInstance()->sendPack(
        pack, CancelOptionSameCommand,
        [prefix, completion = std::move(completion)](const ZYRPackPtr& reply, unsigned state) {
            // A cancelled send ends without a tip too.
            if (state == PackStateCancelled) return;
            bool ok = false;
            if (state == PackStateTimeout) {
                // A missing reply and a non-zero result both count as a failure; only a reply with
                // result 0 reaches the success tip and gives the completion true.
                ZYRTipsManager::showWarning(prefix + "_timeout");
            } else if (!reply || reply->result() != 0) {
                ZYRTipsManager::showWarning(prefix + "_failed");
            } else {
                ZYRTipsManager::showTipsWithTitle(prefix + "_successful", std::nullopt);
                ok = true;
            }
            if (completion) completion(ok);
        });
}
