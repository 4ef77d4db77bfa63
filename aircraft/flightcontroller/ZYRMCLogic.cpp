/*
 * Connects the application to the flight controller by three routes: pushes copied into members,
 * device values whose reads and writes become packets, and single commands whose replies become
 * tips. The constructor wires everything up, and from then on pushes, notifications and timers
 * drive the work. A broken link resets the device values, while a lost flight controller stops the
 * motor loops. Those loops judge by the display record that listenPack() copies and by the
 * parameter cache, so they act on the last known state rather than on a fresh query.
 */
#include "aircraft/flightcontroller/ZYRMCLogic.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "flightkit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"

namespace {

// Turns the radians of the display record into degrees in droneCoordinate(): 0.5 rad becomes 0.5 *
// 180 / pi, about 28.65 degrees.
constexpr double kMCPi = 3.141592653589793;
// Both components closer to 0 than this: no position yet.
constexpr double kMCCoordinateEpsilon = 1e-10;
// The limitation packets carry 16 bits: 6553.5 m in decimetres, 65535 m.
constexpr double kMCLimitMaxHeightMetres = 6553.5;
constexpr double kMCLimitMaxRadiusMetres = 65535;

// A cached parameter value that is valid and equal to `want`.
bool cachedParamIs(const char* name, bool want) {
    // Looks at the cache only and sends nothing. A missing or uninitialised value gives false for
    // either `want`, so an unknown state never counts as already locked or already unlocked, and
    // the motor loops go on writing.
    auto value = ZYRDataManager::paramValueByName(name);
    return value && value->isInit() && value->numberValue().toBool() == want;
}

// Only the aircraft's own answer ends a write well: a cancelled write is no value of the aircraft.
unsigned writeError(bool succeeded) { return succeeded ? ZYRDataErrorNone : ZYRDataErrorExchangeFailed; }

}  // namespace

std::shared_ptr<ZYRMCLogic> ZYRMCLogic::sharedInstance() { return fnd::singleton<ZYRMCLogic>(); }

ZYRMCLogic::ZYRMCLogic() {
    // The going-home texts of the tips centre read the distance the flight screen drew.
    ZYRTipsManager::setDistanceSource([] {
        // The exists() test keeps a tips text from creating the logic merely to read a distance;
        // without an instance the distance is 0.
        return fnd::SingletonRegistry::instance().exists<ZYRMCLogic>() ? sharedInstance()->currentDistance() : 0.0f;
    });
    // Each entry ties a name to the address of a member pointer, so that the four values can be
    // created, fetched and reset together. The pointers start out null, and initProperty()
    // dereferences them to set their blocks, so initAllNilZYRData() has to run before it. A new
    // device value needs an entry here as well.
    members_.add("_forceTransformation", &forceTransformation_);
    members_.add("_limitHeight", &limitHeight_);
    members_.add("_limitLow", &limitLow_);
    members_.add("_limitDistance", &limitDistance_);
    members_.initAllNilZYRData();
    initProperty();
    listenPack();

    auto& center = fnd::NotificationCenter::defaultCenter();
    observations_.push_back(center.addObserver(
        kZYRDeviceConnectionNotification, [this](const fnd::Notification& note) { receiveDeviceBrokenNotification(note); },
        fnd::Delivery::MainQueue));
    // The link's notifications come on the link's thread: the values are read
    // and reset on the main queue, where their readers and observers live.
    observations_.push_back(center.addObserver(
        ZYRServiceNotificationSuccess, [this](const fnd::Notification&) { members_.fetchAllZYRData(paramTarget_); },
        fnd::Delivery::MainQueue));
    observations_.push_back(center.addObserver(
        ZYRServiceNotificationBroken,
        [this](const fnd::Notification&) {
            members_.resetAllZYRData();
            // Only a push ends a read of the landing gear: without this, every
            // link-up of an aircraft without the push would leave one more reader.
            forceTransformation_->removeAllReader();
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(center.addObserver(
        kVersionCheckDidMCLockStateChanged,
        [this](const fnd::Notification& note) {
            // A notification whose object is not a value is ignored, so it starts neither loop.
            if (const fnd::Value* lock = note.objectAs<fnd::Value>()) receiveMCLockStateChange(lock->toBool());
        },
        fnd::Delivery::MainQueue));
}

ZYRMCLogic::~ZYRMCLogic() {
    // The timers' blocks capture `this` directly, so both timers have to be invalidated before the
    // object goes.
    stopMotorLock();
    stopUnlockMotor();
}

// ---- device values ----------------------------------------------------------

void ZYRMCLogic::initProperty() {
    // The landing gear is read from its push only.
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYRMCPushTripodStatePack>(
        [this](const std::shared_ptr<ZYRMCPushTripodStatePack>& pack) {
            // Each push is delivered as a completed read, which is how this value gets its number
            // although no reading block is set for it.
            const int on = pack->requestRecord().isTripodProtectOn() ? 1 : 0;
            forceTransformation_->completeReadingWithData(fnd::Value(on), ZYRDataErrorNone);
        }));
    forceTransformation_->setWritingBlock([](const std::shared_ptr<ZYRData>& data) {
        // Held weakly, so that a packet still waiting for its reply does not keep the value alive;
        // a reply that comes too late finds nothing to complete.
        std::weak_ptr<ZYRData> weak = data;
        auto pack = ZYRMCFunctionControlPack::packEnableTransformation(data->writingData().toBool());
        ZYRPackManager::sharedInstance()->sendPack(pack, [weak](const ZYRPackPtr& reply, unsigned state) {
            // A refusal (non-zero result) leaves the gear as it was.
            if (auto d = weak.lock())
                d->completeWritingWithError(writeError(state == PackStateReplied && reply && reply->result() == 0));
        });
    });
    bindLimit(limitHeight_, LimitTypeMaxHeight);
    bindLimit(limitLow_, LimitTypeMinHeight);
    bindLimit(limitDistance_, LimitTypeMaxRadius);
}

// Gives one limit both its blocks, with `item` choosing the packet in each direction. `item` and
// withRetries are captured by copy, because the blocks run long after this call has returned.
void ZYRMCLogic::bindLimit(const std::shared_ptr<ZYRData>& value, std::uint8_t item) {
    auto withRetries = [](const ZYRPackPtr& pack) {
        // Set before the packet is sent. Six resends 0.5 s apart put the last one 3 s after the
        // first send, so an unanswered read or write stays open for at least that long.
        pack->setRetryInterval(kMCLimitationRetryInterval);
        pack->setRetryTime(kMCLimitationRetryTime);
        return pack;
    };
    value->setReadingBlock([item, withRetries](const std::shared_ptr<ZYRData>& data) {
        std::weak_ptr<ZYRData> weak = data;
        ZYRPackManager::sharedInstance()->sendPack(
            withRetries(ZYRMCGetLimitationPack::packWithType(item)), [weak, item](const ZYRPackPtr& reply, unsigned state) {
                auto d = weak.lock();
                if (!d) return;
                // A reply too short to carry the value, or about another item, is no value.
                auto limit = std::dynamic_pointer_cast<ZYRMCGetLimitationPack>(reply);
                if (state != PackStateReplied || !limit || limit->bodyLength() < static_cast<int>(sizeof(LimitationBody)) ||
                    limit->getLimitType() != item) {
                    // A failed exchange still ends the read, with an empty value and an error, so
                    // that whoever waits for it gets an answer.
                    d->completeReadingWithData({}, ZYRDataErrorExchangeFailed);
                    return;
                }
                d->completeReadingWithData(fnd::Value(static_cast<double>(limit->getLimitValue())), ZYRDataErrorNone);
            });
    });
    value->setWritingBlock([item, withRetries](const std::shared_ptr<ZYRData>& data) {
        // The fallback of -1 fails the range test below, so writing data that yields no number is
        // refused instead of being sent as a limit of 0.
        const double wanted = data->writingData().toDouble(-1);
        // What 16 bits carry (decimetres for the heights): anything else is refused, never wrapped.
        const double most = item == LimitTypeMaxRadius ? kMCLimitMaxRadiusMetres : kMCLimitMaxHeightMetres;
        // The finite test is needed on its own account: NaN compares false with both bounds and
        // would slip past them. A height of 6553.5 m is 65535 dm and still fits, 6553.6 m would
        // need 65536 and is refused.
        if (!std::isfinite(wanted) || wanted < 0 || wanted > most) {
            data->completeWritingWithError(ZYRDataErrorExchangeFailed);
            return;
        }
        ZYRPackPtr pack;
        // The cast drops the fraction, so 120.9 m goes out as 120. It relies on the range test
        // above, because converting a double outside the 16-bit range is undefined.
        if (item == LimitTypeMaxRadius) pack = ZYRMCSetLimitationPack::packForMaxRadius(static_cast<std::uint16_t>(wanted));
        else if (item == LimitTypeMaxHeight) pack = ZYRMCSetLimitationPack::packForMaxHeight(static_cast<float>(wanted));
        else pack = ZYRMCSetLimitationPack::packForMinHeight(static_cast<float>(wanted));
        std::weak_ptr<ZYRData> weak = data;
        ZYRPackManager::sharedInstance()->sendPack(withRetries(pack), [weak](const ZYRPackPtr&, unsigned state) {
            if (auto d = weak.lock()) d->completeWritingWithError(writeError(state == PackStateReplied));
        });
    });
}

// ---- copies of the pushes ---------------------------------------------------------

void ZYRMCLogic::listenPack() {
    auto packs = ZYRPackManager::sharedInstance();
    // The radio's relay of the record reaches this listener too.
    observations_.push_back(packs->listenPackClass(ZYROFDMPushOsdPack::staticPackClass(), [this](const ZYRPackPtr& p) {
        if (!p) return;
        // The record is created by the first push and overwritten in place by later ones. The
        // pointer from osdInfo() therefore keeps its address while the contents behind it change,
        // so a caller that needs a steady snapshot has to copy it.
        if (!osdInfo_) osdInfo_.emplace();
        p->getBytes(&*osdInfo_, static_cast<int>(sizeof(ZYROsdStruct)));
    }));
    // Posted on every push, changed or not: the readers redraw from the copy.
    observations_.push_back(
        packs->listenPackClass(ZYRMCPushFlightLimitStatePack::staticPackClass(), [this](const ZYRPackPtr& p) {
            if (!p) return;
            if (!limitStateInfo_) limitStateInfo_.emplace();
            p->getBytes(&*limitStateInfo_, static_cast<int>(sizeof(FlightLimitState)));
            // Posted after the copy, so that an observer calling limitStateInfo() finds this push
            // and not the one before.
            fnd::NotificationCenter::defaultCenter().post(kZYRFlightLimitUpdateNotificationName);
        }));
}

geo::Coordinate ZYRMCLogic::droneCoordinate() const {
    if (!osdInfo_) return geo::kInvalidCoordinate;
    const geo::Coordinate c{osdInfo_->latitude * 180.0 / kMCPi, osdInfo_->longitude * 180.0 / kMCPi};
    // Testing both components together keeps real places on the equator or the zero meridian:
    // latitude 0 with longitude 10 is returned as it stands.
    if (std::fabs(c.latitude) < kMCCoordinateEpsilon && std::fabs(c.longitude) < kMCCoordinateEpsilon)
        return geo::kInvalidCoordinate;
    return c;
}

// ---- function commands ------------------------------------------------------------

void ZYRMCLogic::sendFunctionCommand(std::uint8_t function, unsigned retryTime,
                                     std::function<void(const ZYRPackPtr& reply, unsigned state)> completion) {
    auto manager = ZYRPackManager::sharedInstance();
    // The cancel has to come before the send. The filter goes by function, so run afterwards it
    // would match the new packet too. The course-lock reset is picked out by a filter of its own.
    manager->cancelPackWithFliter(function == FunctionControlResetCourseLockAngle
                                      ? ZYRMCFunctionControlPack::resetCourseLockAngleFunctionFilter()
                                      : ZYRMCFunctionControlPack::functionFilterBy(function));
    auto pack = ZYRMCFunctionControlPack::packWithType(function);
    pack->setRetryTime(retryTime);
    manager->sendPack(pack, std::move(completion));
}

// A cancelled packet matches neither branch, so repeating a command replaces the earlier one
// without a tip. A null key turns the success notice off. The key is kept as a bare pointer until
// the reply arrives, so it must outlive the exchange, as the string literals passed below do.
void ZYRMCLogic::sendCommandWithTips(std::uint8_t function, const char* successTipsKey) {
    sendFunctionCommand(function, kMCFunctionRetryTime, [successTipsKey](const ZYRPackPtr& reply, unsigned state) {
        if (state == PackStateTimeout) {
            ZYRTipsManager::showWarning("tips_cmd_timeout");
        } else if (state == PackStateReplied && successTipsKey && reply && reply->result() == 0) {
            ZYRTipsManager::showTips(successTipsKey);
        }
    });
}

void ZYRMCLogic::autoTakeoff() { sendCommandWithTips(FunctionControlTakeOff, nullptr); }
void ZYRMCLogic::autoLanding() { sendCommandWithTips(FunctionControlLanding, nullptr); }
void ZYRMCLogic::cancelTakeoff() { sendCommandWithTips(FunctionControlCancelTakeOff, nullptr); }
void ZYRMCLogic::cancelLanding() { sendCommandWithTips(FunctionControlCancelLanding, "cancel_landing_success"); }
void ZYRMCLogic::cancelGohome() { sendCommandWithTips(FunctionControlCancelGoHome, "cancel_gohome_success"); }

void ZYRMCLogic::resetCourseLockAngle() {
    sendFunctionCommand(FunctionControlResetCourseLockAngle, kMCResetCourseLockRetryTime,
                        [](const ZYRPackPtr& reply, unsigned state) {
                            if (state == PackStateTimeout) {
                                ZYRTipsManager::showWarning("mc_param_reset_courselock_angle_timeout");
                            } else if (state == PackStateReplied) {
                                // Success needs a reply with result 0; a null reply is reported
                                // like a refusal.
                                if (reply && reply->result() == 0)
                                    ZYRTipsManager::showTips("mc_param_reset_courselock_angle_success");
                                else
                                    ZYRTipsManager::showWarning("mc_param_reset_courselock_angle_failed");
                            }
                        });
}

void ZYRMCLogic::requestCompassCalibration(std::function<void(int state)> completion) {
    // Only an earlier compass request goes: a landing in its resends stays.
    sendFunctionCommand(FunctionControlCompassCalibration, kMCFunctionRetryTime,
                        [completion = std::move(completion)](const ZYRPackPtr&, unsigned state) {
                            if (completion) completion(static_cast<int>(state));
                        });
}

void ZYRMCLogic::setFlightLimit(const FlightLimitSetting& setting, std::function<void(bool replied)> completion) {
    auto pack = ZYRBasePack::createRequest<ZYRMCSetFlightLimitPack>();
    pack->setRequestRecord(setting);
    ZYRPackManager::sharedInstance()->sendPack(pack, [completion = std::move(completion)](const ZYRPackPtr&,
                                                                                          unsigned state) {
        if (completion) completion(state == PackStateReplied);
    });
}

// ---- the motor lock ---------------------------------------------------------------

void ZYRMCLogic::startMotorLock() {
    // The other loop has to go first: both write the same parameter, one with 1 and the other with
    // 0, and side by side they would undo each other at each tick.
    stopUnlockMotor();
    // A running timer is kept, so repeated notifications do not keep postponing the next tick. The
    // first write comes one full interval after the start, not at once.
    if (motorLockTimer_) return;
    motorLockTimer_ = fnd::Timer::scheduled(kMCLockTimerInterval, true, [this](fnd::Timer&) { lockMotorAction(); });
}

void ZYRMCLogic::startUnlockMotor() {
    stopMotorLock();
    if (motroUnlockTimer_) return;
    motroUnlockTimer_ = fnd::Timer::scheduled(kMCLockTimerInterval, true, [this](fnd::Timer&) { unlockMotorAction(); });
}

void ZYRMCLogic::stopMotorLock() {
    // Does nothing when no loop runs. The pointer is cleared along with the timer, because
    // startMotorLock() and isLockTimerRunning() judge by the pointer alone.
    if (motorLockTimer_) motorLockTimer_->invalidate();
    motorLockTimer_.reset();
}

void ZYRMCLogic::stopUnlockMotor() {
    if (motroUnlockTimer_) motroUnlockTimer_->invalidate();
    motroUnlockTimer_.reset();
}

void ZYRMCLogic::lockMotorAction() {
    // Never lock a running aircraft.
    if (!osdInfo_ || osdInfo_->isMotorUp()) return;
    // A known 1 skips this write but leaves the timer going, so the lock is written again should
    // the cached value change. The loop ends only when it is stopped from outside.
    if (cachedParamIs(kParam_MC_g_config_device_is_locked_0, true)) return;
    // No completion is passed: the next tick looks at the cache again and repeats the write if it
    // is still needed.
    ZYRDataManager::writeByName(kParam_MC_g_config_device_is_locked_0, fnd::Value(1), paramTarget_, nullptr);
}

void ZYRMCLogic::unlockMotorAction() {
    // This loop ends itself, but only on a valid 0. An uninitialised value leads to the write
    // below, and the timer carries on until the cache confirms it.
    if (cachedParamIs(kParam_MC_g_config_device_is_locked_0, false)) {
        stopUnlockMotor();
        return;
    }
    ZYRDataManager::writeByName(kParam_MC_g_config_device_is_locked_0, fnd::Value(0), paramTarget_, nullptr);
}

// ---- notifications ----------------------------------------------------------------

void ZYRMCLogic::receiveMCLockStateChange(bool lock) {
    if (lock) startMotorLock();
    else startUnlockMotor();
}

void ZYRMCLogic::receiveDeviceBrokenNotification(const fnd::Notification& note) {
    const auto* name = note.objectAs<std::string>();
    // Other devices announce themselves through the same notification, so the name decides; a note
    // without a name or without the connection flag changes nothing.
    if (!name || *name != ZYRMC::typeName()) return;
    const fnd::Value* connected = note.userInfo.find("isConnected");
    if (!connected) return;
    if (!connected->toBool()) {
        // Without a flight controller the ticks have nobody to write to. A new connection does not
        // resume the loops here; they need a new start call or lock-state notification.
        stopMotorLock();
        stopUnlockMotor();
        return;
    }
    // The height limit goes on at every connection; a failed read writes nothing.
    heightLimitRead_ = ZYRDataManager::readByName(
        kParam_MC_g_config_advanced_function_height_limit_enabled_0,
        [this](const std::shared_ptr<ZYRParamValue>& value, ParamState state) {
            if (state != ParamStateSuccess || !value || !value->isInit() || value->numberValue().toBool()) return;
            ZYRDataManager::writeByName(kParam_MC_g_config_advanced_function_height_limit_enabled_0, fnd::Value(1),
                                        paramTarget_, nullptr);
        });
}
