#include "aircraft/flightcontroller/ZYRMCLogic.h"

#include "flight/kit/ZYRTipsManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"

namespace {

constexpr double kMCLockTimerInterval = 1.0;

// A read that the device answered with a valid value equal to `want`.
bool mcLockReadGives(const std::shared_ptr<ZYRParamValue>& v, ParamState state, std::int64_t want) {
    return state == ParamStateSuccess && v && v->isInit() && v->numberValue().toInt(-1) == want;
}

}  // namespace

std::shared_ptr<ZYRMCLogic> ZYRMCLogic::sharedInstance() { return fnd::singleton<ZYRMCLogic>(); }

ZYRMCLogic::ZYRMCLogic() {
    // The going-home texts of the tips centre read the distance the attitude view computed.
    ZYRTipsManager::setDistanceSource([] {
        return fnd::SingletonRegistry::instance().exists<ZYRMCLogic>() ? sharedInstance()->currentDistance() : 0.0f;
    });
    // The radio's relay of the record reaches this listener too.
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass(
        ZYROFDMPushOsdPack::staticPackClass(), [this](const ZYRPackPtr& p) {
            if (p) osdInfo_ = p->bodyRecord<ZYROsdStruct>();
        }));
    // Posted on every push, changed or not: the readers redraw from the copy.
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass(
        ZYRMCPushFlightLimitStatePack::staticPackClass(), [this](const ZYRPackPtr& p) {
            if (!p) return;
            limitStateInfo_ = p->bodyRecord<FlightLimitState>();
            fnd::NotificationCenter::defaultCenter().post(kZYRFlightLimitUpdateNotificationName);
        }));
    observations_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kVersionCheckDidMCLockStateChanged,
        [this](const fnd::Notification& note) {
            const fnd::Value* lock = note.objectAs<fnd::Value>();
            if (lock) receiveMCLockStateChange(lock->toBool());
        },
        fnd::Delivery::MainQueue));
}

ZYRMCLogic::~ZYRMCLogic() {
    stopLockTimer();
    stopUnlockTimer();
}

void ZYRMCLogic::stopLockTimer() {
    if (lockTimer_) lockTimer_->invalidate();
    lockTimer_.reset();
}

void ZYRMCLogic::stopUnlockTimer() {
    if (unlockTimer_) unlockTimer_->invalidate();
    unlockTimer_.reset();
}

void ZYRMCLogic::receiveMCLockStateChange(bool lock) {
    if (!lock) {
        startUnlockMotor();
        return;
    }
    stopUnlockTimer();
    if (lockTimer_) return;
    lockTimer_ = fnd::Timer::scheduled(kMCLockTimerInterval, true, [this](fnd::Timer&) { lockTick(); });
}

void ZYRMCLogic::startUnlockMotor() {
    stopLockTimer();
    if (unlockTimer_) return;
    unlockTimer_ = fnd::Timer::scheduled(kMCLockTimerInterval, true, [this](fnd::Timer&) { unlockTick(); });
}

void ZYRMCLogic::lockTick() {
    // Only on the ground with the motors off: never lock a running aircraft.
    if (!osdInfo_ || osdInfo_->isMotorUp()) return;
    ZYRDataManager::readByName(kParam_MC_g_config_device_is_locked_0, paramTarget_,
                               [this](const std::shared_ptr<ZYRParamValue>& v, ParamState state) {
                                   if (!lockTimer_ || mcLockReadGives(v, state, 1)) return;
                                   ZYRDataManager::writeByName(kParam_MC_g_config_device_is_locked_0, fnd::Value(1),
                                                               paramTarget_, nullptr);
                               });
}

void ZYRMCLogic::unlockTick() {
    ZYRDataManager::readByName(kParam_MC_g_config_device_is_locked_0, paramTarget_,
                               [this](const std::shared_ptr<ZYRParamValue>& v, ParamState state) {
                                   if (!unlockTimer_) return;
                                   if (mcLockReadGives(v, state, 0)) {
                                       stopUnlockTimer();
                                       return;
                                   }
                                   ZYRDataManager::writeByName(kParam_MC_g_config_device_is_locked_0, fnd::Value(0),
                                                               paramTarget_, nullptr);
                               });
}

void ZYRMCLogic::cancelTakeoff() { sendFunctionCommand(FunctionControlCancelTakeOff, nullptr); }

void ZYRMCLogic::cancelLanding() { sendFunctionCommand(FunctionControlCancelLanding, "cancel_landing_success"); }

void ZYRMCLogic::sendFunctionCommand(std::uint8_t function, const char* successTipsKey) {
    auto manager = ZYRPackManager::sharedInstance();
    manager->cancelPackWithFliter(ZYRMCFunctionControlPack::functionFilterBy(function));
    manager->sendPack(ZYRMCFunctionControlPack::packWithType(function), [successTipsKey](const ZYRPackPtr& reply,
                                                                                       unsigned state) {
        if (state == PackStateTimeout) {
            ZYRTipsManager::showWarning("tips_cmd_timeout");
        } else if (state == PackStateReplied && successTipsKey && reply && reply->result() == 0) {
            ZYRTipsManager::showTips(successTipsKey);
        }
    });
}
