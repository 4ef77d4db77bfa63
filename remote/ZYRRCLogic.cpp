#include "remote/ZYRRCLogic.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/commands/ZYRRCPack.h"
#include "remote/ZYRLinkState.h"

std::shared_ptr<ZYRRCLogic> ZYRRCLogic::sharedInstance() { return fnd::singleton<ZYRRCLogic>(); }

ZYRRCLogic::ZYRRCLogic() {
    setDefaults();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted on the link's thread: handled on the main queue, where the state lives.
    for (const char* name : {ZYRServiceNotificationSuccess, ZYRServiceNotificationBroken})
        observations_.push_back(
            center.addObserver(name, [this](const fnd::Notification&) { syncData(); }, fnd::Delivery::MainQueue));
    // A GPS record from before a link loss is not the controller's position any more.
    observations_.push_back(center.addObserver(
        ZYRServiceNotificationBroken, [this](const fnd::Notification&) { gpsInfo_.reset(); }, fnd::Delivery::MainQueue));
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYRRCPushGPSInfoPack>(
        [this](const std::shared_ptr<ZYRRCPushGPSInfoPack>& p) {
            // A short body reads zero-filled and fails the check.
            const RCGPSInfo info = p->gpsInfo();
            if (ZYRRCPack::checkGPSInfo(info)) gpsInfo_ = info;
        }));
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass(
        ZYRRCResponseGimbalControlRightPack::staticPackClass(), [this](const ZYRPackPtr& p) {
            if (!p || p->isResponse()) return;
            requestControlRC_ = ZYRRCModel::modelWithIDName(p->bodyRecord<RCIdentity>());
            requestControlSeqNum_ = p->seqNum();
            if (needResponseGimbalControlRightBlock_) needResponseGimbalControlRightBlock_(requestControlRC_->name.value_or(""));
        }));
}

ZYRRCLogic::~ZYRRCLogic() = default;

void ZYRRCLogic::queueCall(std::function<void(ZYRRCLogic&)> call) {
    std::weak_ptr<int> alive = alive_;
    dispatch::asyncMain([this, alive, call = std::move(call)] {
        if (alive.lock()) call(*this);
    });
}

void ZYRRCLogic::setRcType(std::uint32_t type) {
    ZYR_ASSERT_MAIN_THREAD();
    if (type == rcType_) return;
    rcType_ = type;
    if (topBarRCTypeBlock_)
        queueCall([](ZYRRCLogic& l) {
            if (l.topBarRCTypeBlock_) l.topBarRCTypeBlock_(l.rcType_);
        });
}

void ZYRRCLogic::setIsSlaverFuncOpen(bool open) {
    ZYR_ASSERT_MAIN_THREAD();
    if (open == isSlaverFuncOpen_) return;
    isSlaverFuncOpen_ = open;
    if (topBarIsSlaverFuncOpenBlock_)
        queueCall([](ZYRRCLogic& l) {
            if (l.topBarIsSlaverFuncOpenBlock_) l.topBarIsSlaverFuncOpenBlock_(l.isSlaverFuncOpen_);
        });
}

void ZYRRCLogic::syncTopBarIsSlaverFuncOpenBlock(std::function<void(bool)> block) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!block) return;
    topBarIsSlaverFuncOpenBlock_ = std::move(block);
    queueCall([](ZYRRCLogic& l) {
        if (l.topBarIsSlaverFuncOpenBlock_) l.topBarIsSlaverFuncOpenBlock_(l.isSlaverFuncOpen_);
    });
}

void ZYRRCLogic::syncTopBarRcType(std::function<void(std::uint32_t)> block) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!block) return;
    topBarRCTypeBlock_ = std::move(block);
    queueCall([](ZYRRCLogic& l) {
        if (l.topBarRCTypeBlock_) l.topBarRCTypeBlock_(l.rcType_);
    });
}

void ZYRRCLogic::needResponseGimbalControlRight(std::function<void(const std::string&)> block) {
    if (block) needResponseGimbalControlRightBlock_ = std::move(block);
}

void ZYRRCLogic::responseGimbalControlRight(bool agree) {
    ZYR_ASSERT_MAIN_THREAD();
    // An answer with nobody asking would name controller 0: nothing to answer.
    if (!requestControlRC_) return;
    auto answer = ZYRRCResponseGimbalControlRightPack::responseForOk(
        agree, static_cast<std::uint16_t>(requestControlRC_->ID & 0xFFFF));
    // The answer carries the request's sequence number, as every reply does.
    answer->extHeader()->setSeqNum(requestControlSeqNum_);
    ZYRPackManager::sharedInstance()->sendPack(answer);
}

void ZYRRCLogic::setDefaults() {
    setRcType(0);
    setIsSlaverFuncOpen(false);
}

void ZYRRCLogic::syncData() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!ZYRLinkState::isConnected()) {
        setDefaults();
        return;
    }
    auto manager = ZYRPackManager::sharedInstance();
    std::weak_ptr<int> alive = alive_;
    manager->sendPack(ZYRRCGetSlaverFuncOpenPack::packForRequest(), [this, alive](const ZYRPackPtr& reply, unsigned state) {
        if (!alive.lock() || state != PackStateReplied || !reply) return;
        setIsSlaverFuncOpen(reply->u8At(0) != 0);
    });
    manager->sendPack(ZYRRCGetHostSlavePack::packForRequest(), [this, alive](const ZYRPackPtr& reply, unsigned state) {
        if (!alive.lock() || state != PackStateReplied || !reply) return;
        setRcType(reply->bodyRecord<RCHostSlaveRole>().role());
    });
}

geo::Coordinate ZYRRCLogic::rcCoordinate() const {
    if (!gpsInfo_) return geo::kInvalidCoordinate;
    // Copies: the record is packed.
    const std::int32_t latitude = gpsInfo_->latitude;
    const std::int32_t longitude = gpsInfo_->longitude;
    return {latitude * 1e-7, longitude * 1e-7};
}
