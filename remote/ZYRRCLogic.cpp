/*
 * Keeps the app's copy of the remote controller's state and sends changes to it. The link
 * notifications run syncData, which either asks the controller for its values or falls back to
 * setDefaults; replies pass mostly through setters that store a changed value and queue the
 * registered block on the main queue. Pushed channel records become button presses, which are
 * looked up in the custom function table and posted as notifications. The setup methods send a
 * packet and update the copy, some at once and some when the reply comes. Work that finishes later
 * checks a weak reference to alive_ before it touches the object.
 */
#include "remote/ZYRRCLogic.h"

#include <cstdio>
#include <ctime>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRData.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "analytics/Analytics.h"
#include "dispatch/Dispatch.h"
#include "fnd/Date.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRDataZYRPack.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/commands/ZYRRCPack.h"
#include "protocol/commands/ZYRRecordBits.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "remote/ZYRCustomFunctions.h"
#include "remote/ZYRLinkState.h"

namespace {

// The log's tag for the custom functions this logic posts.
constexpr const char* kRCLogTag = "RC";

// Pads to four digits: 7 becomes "0007". A larger value keeps its five digits, so 65535 needs 6
// bytes with the terminator and fits the 8.
std::string passwordText(std::uint16_t value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(value));
    return buf;
}

// Two lists hold equal models in the same order (two missing lists too).
bool sameList(const ZYRRCLogic::RCList& a, const ZYRRCLogic::RCList& b) {
    if (!a || !b) return !a && !b;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i)
        if (!(*a)[i].isEqual((*b)[i])) return false;
    return true;
}

bool replied(const ZYRPackPtr& reply, unsigned state) { return state == PackStateReplied && reply; }

}  // namespace

std::shared_ptr<ZYRRCLogic> ZYRRCLogic::sharedInstance() { return fnd::singleton<ZYRRCLogic>(); }

// Order matters: the defaults are set first, then the two parameter members are registered,
// initialised and only after that bound to their read and write packets. Listening starts last, so
// no handler meets a half-built object.
ZYRRCLogic::ZYRRCLogic() {
    setDefaults();
    members_.add("_controlMode", &controlMode_);
    members_.add("_gimbalChannelContrlSpeed", &gimbalChannelContrlSpeed_);
    members_.initAllNilZYRData();
    bindReadingMethodWithPackClass<ZYRRCGetControlModePack>(controlMode_);
    bindWritingMethodWithPackClass<ZYRRCSetControlModePack>(controlMode_);
    bindReadingMethodWithPackClass<ZYRRCGetGimbalControlSpeedPack>(gimbalChannelContrlSpeed_);
    bindWritingMethodWithPackClass<ZYRRCSetGimbalControlSpeedPack>(gimbalChannelContrlSpeed_);

    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted on the link's thread: handled on the main queue, where the state lives.
    for (const char* name : {ZYRServiceNotificationSuccess, ZYRServiceNotificationBroken})
        observations_.push_back(
            center.addObserver(name, [this](const fnd::Notification&) { syncData(); }, fnd::Delivery::MainQueue));
    // This logic listens to a notification it posts itself: a press of a button bound to index 6
    // goes through postNotificationOfFunctionIndex and comes back here.
    observations_.push_back(center.addObserver(kZYRCustomFunctionNotificationNameSwitchWheelGimbalControl,
                                               [this](const fnd::Notification&) { switchWheelGimbalControl(); }));
    listenPacks();
}

// stopRefreshRCList may not have been called, so a list timer that is still running is ended here.
ZYRRCLogic::~ZYRRCLogic() {
    if (refreshRCTimer_) refreshRCTimer_->invalidate();
}

void ZYRRCLogic::listenPacks() {
    auto manager = ZYRPackManager::sharedInstance();
    observations_.push_back(manager->listenPackClass(
        ZYRRCResponseGimbalControlRightPack::staticPackClass(), [this](const ZYRPackPtr& p) {
            // Requests and answers share this pack class, and responseGimbalControlRight sends the
            // answers, so a response must not be taken for a new request.
            if (!p || p->isResponse()) return;
            // Asker and sequence number are both kept for responseGimbalControlRight, which builds
            // its answer from them. A newer request replaces the older, so only the latest can be
            // answered.
            requestControlRC_ = ZYRRCModel::modelWithIDName(p->bodyRecord<RCIdentity>());
            requestControlSeqNum_ = p->seqNum();
            ZYRLogCenter::defaultCenter()->log(
                fnd::format("gimbal control asked by %@ (id %lld)", requestControlRC_->name.value_or(""),
                            static_cast<long long>(requestControlRC_->ID)),
                kRCLogTag);
            if (needResponseGimbalControlRightBlock_) needResponseGimbalControlRightBlock_(requestControlRC_->name.value_or(""));
        }));
    // Ten times a second for ever: a copy and two bit tests, nothing allocated.
    observations_.push_back(manager->listenPackClass<ZYRRCPushChannelParamsPack>(
        [this](const std::shared_ptr<ZYRRCPushChannelParamsPack>& p) { receiveChannelParams(p->requestRecord()); }));
    observations_.push_back(manager->listenPackClass<ZYRRCPushGPSInfoPack>(
        [this](const std::shared_ptr<ZYRRCPushGPSInfoPack>& p) {
            // A short body reads zero-filled and fails the check; a failed record is dropped.
            const RCGPSInfo info = p->gpsInfo();
            if (ZYRRCPack::checkGPSInfo(info)) gpsInfo_ = info;
        }));
}

void ZYRRCLogic::receiveChannelParams(const RcParamData& params) {
    // A press is the step from up to down, so both buttons are compared with the previous record
    // before it is overwritten. Records of button 1 reading up, down, down, up, down give two
    // posts; a held button does not repeat.
    const bool press1 = params.customFunctionButton1Down() && !preChannelParamsStruct_.customFunctionButton1Down();
    const bool press2 = params.customFunctionButton2Down() && !preChannelParamsStruct_.customFunctionButton2Down();
    preChannelParamsStruct_ = params;
    if (press1) postNotificationOfFunctionIndex(customFunctionIndexOfButton1_);
    if (press2) postNotificationOfFunctionIndex(customFunctionIndexOfButton2_);
}

// The last record that passed the check stays in use until setDefaults drops it; before there is
// one, the answer is the invalid coordinate. The record counts in units of 1e-7 degree: 225000000
// gives 22.5.
geo::Coordinate ZYRRCLogic::rcCoordinate() const {
    if (!gpsInfo_) return geo::kInvalidCoordinate;
    // Copies: the record is packed.
    const std::int32_t latitude = gpsInfo_->latitude;
    const std::int32_t longitude = gpsInfo_->longitude;
    return {latitude * 1e-7, longitude * 1e-7};
}

// Runs the call in a later turn of the main queue, so that a setter does not call a screen's block
// from inside itself. The bare this is used only after alive_ proves to be still held.
void ZYRRCLogic::queueCall(std::function<void(ZYRRCLogic&)> call) {
    std::weak_ptr<int> alive = alive_;
    dispatch::asyncMain([this, alive, call = std::move(call)] {
        if (alive.lock()) call(*this);
    });
}

// ---- reporting setters ----------------------------------------------------------

void ZYRRCLogic::setRcType(std::uint32_t type) {
    ZYR_ASSERT_MAIN_THREAD();
    // The buttons' table follows the role the controller reports, so a
    // slave's button never fires a function only a master has.
    ZYRCustomFunctions::shareInstance()->loadFunctionsWithType(type, ZYRCustomFunctions::currentMobileType());
    // The table is loaded before this test, so an unchanged role still picks up the current screen
    // class; the table's own constructor assumes kMobileTypeOther.
    if (type == rcType_) return;
    rcType_ = type;
    // The notification hangs on the linking table's block: without it, only the top bar's block is
    // told of the change. The block is tested again in the queued call, and gets the role held at
    // that moment.
    if (syncRCTypeBlock_)
        queueCall([](ZYRRCLogic& l) {
            fnd::NotificationCenter::defaultCenter().post(kZYRRCTypeChangeNotification);
            if (l.syncRCTypeBlock_) l.syncRCTypeBlock_(l.rcType_);
        });
    if (topBarRCTypeBlock_)
        queueCall([](ZYRRCLogic& l) {
            if (l.topBarRCTypeBlock_) l.topBarRCTypeBlock_(l.rcType_);
        });
}

void ZYRRCLogic::setIsSlaverFuncOpen(bool open) {
    ZYR_ASSERT_MAIN_THREAD();
    if (open == isSlaverFuncOpen_) return;
    isSlaverFuncOpen_ = open;
    // Posts the same notification as a role change, so an observer has to read both values to
    // learn which one moved.
    if (syncIsSlaverFuncOpenBlock_)
        queueCall([](ZYRRCLogic& l) {
            fnd::NotificationCenter::defaultCenter().post(kZYRRCTypeChangeNotification);
            if (l.syncIsSlaverFuncOpenBlock_) l.syncIsSlaverFuncOpenBlock_(l.isSlaverFuncOpen_);
        });
    if (topBarIsSlaverFuncOpenBlock_)
        queueCall([](ZYRRCLogic& l) {
            if (l.topBarIsSlaverFuncOpenBlock_) l.topBarIsSlaverFuncOpenBlock_(l.isSlaverFuncOpen_);
        });
}

namespace {

// Queues one call of the logic's block in `slot` with the value `get` reads when it runs.
template <class Block, class Get>
void queueBlock(ZYRRCLogic& logic, Block ZYRRCLogic::*slot, Get get,
                void (ZYRRCLogic::*queue)(std::function<void(ZYRRCLogic&)>)) {
    (logic.*queue)([slot, get](ZYRRCLogic& l) {
        // The value is read here, not when the call was queued. If searching goes true and then
        // false before the queue runs, the block is called twice, with false both times.
        if (l.*slot) (l.*slot)(get(l));
    });
}

}  // namespace

// The member pointers are formed inside the calling method, and decltype(auto) keeps the getter's
// return type, so a getter that returns a reference hands its list or string on without a copy.
#define ZYR_RC_REPORT(slot, getter) \
    queueBlock(*this, &ZYRRCLogic::slot, [](const ZYRRCLogic& l) -> decltype(auto) { return l.getter(); }, &ZYRRCLogic::queueCall)

void ZYRRCLogic::setIsSearching(bool searching) {
    ZYR_ASSERT_MAIN_THREAD();
    if (searching == isSearching_) return;
    isSearching_ = searching;
    ZYR_RC_REPORT(syncSearchModeBlock_, isSearching);
}

void ZYRRCLogic::setRcName(std::optional<std::string> name) {
    ZYR_ASSERT_MAIN_THREAD();
    if (name == rcName_) return;
    rcName_ = std::move(name);
    ZYR_RC_REPORT(syncRCNameBlock_, rcName);
}

void ZYRRCLogic::setRcPassword(std::optional<std::string> password) {
    ZYR_ASSERT_MAIN_THREAD();
    if (password == rcPassword_) return;
    rcPassword_ = std::move(password);
    ZYR_RC_REPORT(syncRCPasswordBlock_, rcPassword);
}

void ZYRRCLogic::setMasterRCList(RCList list) {
    ZYR_ASSERT_MAIN_THREAD();
    // Unlike the slave list, an equal list is reported again; only missing followed by missing
    // stays silent.
    const bool report = list || masterRCList_;
    masterRCList_ = std::move(list);
    if (report) ZYR_RC_REPORT(syncMasterListBlock_, masterRCList);
}

void ZYRRCLogic::setSlaverRCList(RCList list) {
    ZYR_ASSERT_MAIN_THREAD();
    // refreshRCList repeats on a timer, so an unchanged list stops here and does not reach the
    // block at every turn.
    if (sameList(list, slaverRCList_)) return;
    slaverRCList_ = std::move(list);
    ZYR_RC_REPORT(syncSlaverListBlock_, slaverRCList);
}

void ZYRRCLogic::reportButtons() {
    ZYR_RC_REPORT(syncCustomFunctionOfButton1Block_, customFunctionIndexOfButton1);
    ZYR_RC_REPORT(syncCustomFunctionOfButton2Block_, customFunctionIndexOfButton2);
}

// ---- registrations ----------------------------------------------------------------

#define ZYR_RC_SYNC(method, slot, getter, Block) \
    void ZYRRCLogic::method(Block block) {       \
        ZYR_ASSERT_MAIN_THREAD();                \
        if (!block) return;                      \
        slot = std::move(block);                 \
        ZYR_RC_REPORT(slot, getter);             \
    }

// Registering stores the block in place of the former one and queues a first call with the current
// value, so a screen need not ask for it. An empty block returns early and leaves the former one
// in place; it cannot be used to unregister.
ZYR_RC_SYNC(syncTopBarRcType, topBarRCTypeBlock_, rcType, std::function<void(std::uint32_t)>)
ZYR_RC_SYNC(syncTopBarIsSlaverFuncOpenBlock, topBarIsSlaverFuncOpenBlock_, isSlaverFuncOpen, std::function<void(bool)>)
ZYR_RC_SYNC(syncRCType, syncRCTypeBlock_, rcType, std::function<void(std::uint32_t)>)
ZYR_RC_SYNC(syncIsSlaverFuncOpen, syncIsSlaverFuncOpenBlock_, isSlaverFuncOpen, std::function<void(bool)>)
ZYR_RC_SYNC(syncMasterRCList, syncMasterListBlock_, masterRCList, std::function<void(const RCList&)>)
ZYR_RC_SYNC(syncSlaverRCList, syncSlaverListBlock_, slaverRCList, std::function<void(const RCList&)>)
ZYR_RC_SYNC(syncRCName, syncRCNameBlock_, rcName, std::function<void(const std::optional<std::string>&)>)
ZYR_RC_SYNC(syncRCPassword, syncRCPasswordBlock_, rcPassword, std::function<void(const std::optional<std::string>&)>)
ZYR_RC_SYNC(syncSearchMode, syncSearchModeBlock_, isSearching, std::function<void(bool)>)
ZYR_RC_SYNC(syncCustomFunctionOfButton1, syncCustomFunctionOfButton1Block_, customFunctionIndexOfButton1,
            std::function<void(std::uint8_t)>)
ZYR_RC_SYNC(syncCustomFunctionOfButton2, syncCustomFunctionOfButton2Block_, customFunctionIndexOfButton2,
            std::function<void(std::uint8_t)>)

#undef ZYR_RC_SYNC

void ZYRRCLogic::needResponseGimbalControlRight(std::function<void(const std::string&)> block) {
    if (block) needResponseGimbalControlRightBlock_ = std::move(block);
}

// ---- connection -------------------------------------------------------------------

void ZYRRCLogic::setDefaults() {
    // Runs at creation and whenever syncData finds no link. Going through the setters lets
    // registered screens see the values vanish; the members that are reset or assigned directly,
    // the button indexes among them, are reported to nobody.
    gpsInfo_.reset();
    setRcType(0);
    setIsSlaverFuncOpen(false);
    setIsSearching(false);
    setRcName(std::nullopt);
    setRcPassword(std::nullopt);
    setMasterRCList(std::nullopt);
    setSlaverRCList(std::nullopt);
    readyConnectRC_.reset();
    connectedRC_.reset();
    // Not set: a press before the controller's answer fires nothing.
    customFunctionIndexOfButton1_ = ZYRCustomFunctionIndexNotSet;
    customFunctionIndexOfButton2_ = ZYRCustomFunctionIndexNotSet;
}

void ZYRRCLogic::syncData() {
    ZYR_ASSERT_MAIN_THREAD();
    // Both link notifications end here, and the link state decides, not the notification's name:
    // by the time the main queue runs the handler, the link may have changed again.
    if (!ZYRLinkState::isConnected()) {
        setDefaults();
        return;
    }
    auto manager = ZYRPackManager::sharedInstance();
    std::weak_ptr<int> alive = alive_;
    // Each reply acts only when it came and the logic is still there.
    auto onReply = [this, alive](auto act) {
        // Wraps a handler with both checks. It passes the logic as an argument, so the handlers
        // below capture nothing. A request that gets no reply leaves its old value in place.
        return [this, alive, act](const ZYRPackPtr& reply, unsigned state) {
            if (alive.lock() && replied(reply, state)) act(*this, reply);
        };
    };
    manager->sendPack(ZYRRCGetSlaverFuncOpenPack::packForRequest(), onReply([](ZYRRCLogic& l, const ZYRPackPtr& r) {
                          l.setIsSlaverFuncOpen(r->u8At(0) != 0);
                      }));
    manager->sendPack(ZYRRCGetHostSlavePack::packForRequest(), onReply([](ZYRRCLogic& l, const ZYRPackPtr& r) {
                          l.setRcType(r->bodyRecord<RCHostSlaveRole>().role());
                      }));
    manager->sendPack(ZYRRCGetRCNamePack::packForRequest(), onReply([](ZYRRCLogic& l, const ZYRPackPtr& r) {
                          if (auto p = std::dynamic_pointer_cast<ZYRRCGetRCNamePack>(r)) l.setRcName(p->rcName());
                      }));
    manager->sendPack(ZYRRCGetRCPasswordPack::packForRequest(), onReply([](ZYRRCLogic& l, const ZYRPackPtr& r) {
                          if (auto p = std::dynamic_pointer_cast<ZYRRCGetRCPasswordPack>(r)) l.setRcPassword(p->rcPassword());
                      }));
    manager->sendPack(ZYRBasePack::createRequest<ZYRRCGetSearchModePack>(),
                      onReply([](ZYRRCLogic& l, const ZYRPackPtr& r) { l.setIsSearching(r->u8At(0) != 0); }));
    manager->sendPack(ZYRRCGetHostIDPasswordPack::packForRequest(), onReply([](ZYRRCLogic& l, const ZYRPackPtr& r) {
                          auto p = std::dynamic_pointer_cast<ZYRRCGetHostIDPasswordPack>(r);
                          if (!p) return;
                          l.connectedRC_ = ZYRRCModel(p->hostID(), p->hostName(), passwordText(p->hostPassword()));
                      }));
    manager->sendPack(ZYRBasePack::createRequest<ZYRRCGetCustomFunctionsPack>(),
                      onReply([](ZYRRCLogic& l, const ZYRPackPtr& r) {
                          const RCCustomFunctions f = r->bodyRecord<RCCustomFunctions>();
                          l.customFunctionIndexOfButton1_ = f.function1Index;
                          l.customFunctionIndexOfButton2_ = f.function2Index;
                          l.reportButtons();
                      }));
    requestSlaverMode();
    // The store asks the controller only for values not yet valid in its cache.
    for (const char* name : {kParam_RC_ControlMode, kParam_RC_GimbalControlMode, kParam_RC_GimbalControlGain})
        ZYRDataManager::fetchByName(name);
    syncMobileTimeToRC();
}

void ZYRRCLogic::syncMobileTimeToRC() {
    auto pack = ZYRBasePack::createRequest<ZYRRCSetRTCTimePack>();
    pack->setRetryInterval(kRTCRetryInterval);
    pack->setRetryTime(kRTCRetryTime);
    const std::time_t now = static_cast<std::time_t>(fnd::Date::now().timeIntervalSince1970());
    std::tm local{};
    localtime_r(&now, &local);
    RCTimeData time{};
    time.hour = static_cast<std::uint8_t>(local.tm_hour);
    time.minute = static_cast<std::uint8_t>(local.tm_min);
    time.second = static_cast<std::uint8_t>(local.tm_sec);
    // tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1. The time sent is
    // the phone's local time, not UTC.
    time.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    time.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    time.day = static_cast<std::uint8_t>(local.tm_mday);
    pack->setRequestRecord(time);
    ZYRPackManager::sharedInstance()->sendPack(pack, [](const ZYRPackPtr&, unsigned) {});
}

// ---- role, function, buttons ------------------------------------------------------

void ZYRRCLogic::setupRCType(std::uint32_t type) {
    if (type == rcType_) return;
    ZYRPackManager::sharedInstance()->sendPack(ZYRRCSetHostSlavePack::packWithType(static_cast<std::uint8_t>(type)));
    // Taken over at once, without waiting for a reply. setRcType reloads the button table, so
    // presses follow the new role immediately.
    setRcType(type);
}

void ZYRRCLogic::setupFuncOpen(bool open) {
    if (open == isSlaverFuncOpen_) return;
    std::weak_ptr<int> alive = alive_;
    ZYRPackManager::sharedInstance()->sendPack(ZYRRCSetSlaverFuncOpenPack::packForRequest(open ? 1 : 0),
                                               [this, alive, open](const ZYRPackPtr& reply, unsigned state) {
                                                   if (!alive.lock() || !replied(reply, state)) return;
                                                   // The new state is shown at once below; a refusal
                                                   // turns it back. With open true and result 1 the
                                                   // value becomes false. A confirming reply finds the
                                                   // value already held, and a lost reply leaves it as
                                                   // set.
                                                   setIsSlaverFuncOpen(reply->result() == 0 ? open : !open);
                                               });
    setIsSlaverFuncOpen(open);
}

void ZYRRCLogic::setupCustomFunctionOfButton1(std::uint8_t index) {
    if (index == customFunctionIndexOfButton1_) return;
    // The packet carries both indexes, so button 2's held one goes along with the new one. Giving
    // button 1 index 4 while button 2 holds 0 sends 4 and 0.
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRRCSetCustomFunctionsPack::packWithFunction1Index(index, customFunctionIndexOfButton2_));
    customFunctionIndexOfButton1_ = index;
    ZYR_RC_REPORT(syncCustomFunctionOfButton1Block_, customFunctionIndexOfButton1);
}

void ZYRRCLogic::setupCustomFunctionOfButton2(std::uint8_t index) {
    if (index == customFunctionIndexOfButton2_) return;
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRRCSetCustomFunctionsPack::packWithFunction1Index(customFunctionIndexOfButton1_, index));
    customFunctionIndexOfButton2_ = index;
    ZYR_RC_REPORT(syncCustomFunctionOfButton2Block_, customFunctionIndexOfButton2);
}

#undef ZYR_RC_REPORT

// Looks the index up in the table of the current role, so one that the role lacks, or 255 for "not
// set", ends at the null test: a slave's button stored as 5 posts nothing.
void ZYRRCLogic::postNotificationOfFunctionIndex(std::uint8_t index) {
    const char* name = ZYRCustomFunctions::shareInstance()->notificationForIndex(index);
    if (!name) return;
    ZYRLogCenter::defaultCenter()->log(fnd::format("custom function %@", name), kRCLogTag);
    fnd::NotificationCenter::defaultCenter().post(name);
}

void ZYRRCLogic::switchWheelGimbalControl() {
    if (rcType_ == 1) return;
    auto value = ZYRDataManager::paramValueByName(kParam_RC_GimbalControlMode);
    const int current = value ? value->numberValue().toInt() : 0;
    // Only the low byte counts. A 0 there, or a parameter with no value yet, is switched to 2; any
    // other low byte goes to 0. So 1 and 2 both give 0, while 0x100 gives 2.
    const int next = (current & 0xFF) != 0 ? 0 : 2;
    ZYRDataManager::writeByName(kParam_RC_GimbalControlMode, fnd::Value(next), alive_,
                                [](const std::shared_ptr<ZYRParamValue>&, ParamState) {});
}

// ---- stick modes ------------------------------------------------------------------

namespace {

// Writes a stick mode; a failed write forgets the cached value, so that the
// read that follows asks the controller what it really holds.
void writeStickMode(const char* name, const ControlModeData& mode, const std::shared_ptr<int>& target,
                    std::function<void()> readBack) {
    std::weak_ptr<int> alive = target;
    ZYRDataManager::writeByName(name, &mode, sizeof mode, target,
                                [name, alive, readBack](const std::shared_ptr<ZYRParamValue>&, ParamState state) {
                                    if (state == ParamStateSuccess || !alive.lock()) return;
                                    if (auto value = ZYRDataManager::paramValueByName(name)) value->reset();
                                    readBack();
                                });
}

}  // namespace

void ZYRRCLogic::setupMasterMode(const ControlModeData& mode) {
    writeStickMode(kParam_RC_ControlMode, mode, alive_, [this] { requestMasterMode(); });
}

void ZYRRCLogic::setupSlaverMode(const ControlModeData& mode) {
    writeStickMode(kParam_RC_SlaverControlMode, mode, alive_, [this] { requestSlaverMode(); });
}

void ZYRRCLogic::requestMasterMode() { ZYRDataManager::fetchByName(kParam_RC_ControlMode); }

void ZYRRCLogic::requestSlaverMode() { ZYRDataManager::fetchByName(kParam_RC_SlaverControlMode); }

// Maps a flight function, 1 to 4, to the channel index, 0 to 3, that carries it. In mode 1
// function 2 sits on channel 2 and function 3 on channel 1; in mode 3 function 1 sits on channel 3
// and function 4 on channel 0. Modes other than 1, 3 and 4 keep the plain order, function minus 1.
int ZYRRCLogic::channelForType(int type) const {
    ControlModeData mode{};
    mode.type = 2;  // USA until the controller's mode is known
    auto value = ZYRDataManager::paramValueByName(kParam_RC_ControlMode);
    if (value && value->isInit()) value->readBytesValue(&mode, sizeof mode);
    // Must come before the tables, whose index would otherwise leave 0 to 3. Such a type gives
    // type - 1, so 0 returns -1 and 5 returns 4.
    if (type < 1 || type > 4) return type - 1;
    static constexpr int kJapanese[4] = {0, 2, 1, 3};
    static constexpr int kChinese[4] = {3, 2, 1, 0};
    switch (mode.type) {
        case 1: return kJapanese[type - 1];
        case 3: return kChinese[type - 1];
        case 4:
            // A custom mapping is searched for the first channel with the function; one that lacks
            // it falls back to the plain order.
            for (int i = 0; i < 4; ++i)
                if (mode.channel[i].type() == type) return i;
            return type - 1;
        default: return type - 1;
    }
}

// ---- master and slave controllers -------------------------------------------------

void ZYRRCLogic::setupName(const std::string& name) {
    // The new name is shown only after a reply, and in its shortened form: "abcdefgh" becomes
    // "abcdef", and four letters followed by a three-byte character keep only the four letters.
    if (rcName_ && *rcName_ == name) return;
    auto pack = ZYRRCSetRCNamePack::packWithRCName(name);
    // What the controller keeps: the whole characters of the first 6 bytes.
    std::string kept = name.substr(0, zyrUtf8PrefixLength(name, sizeof(RCName)));
    std::weak_ptr<int> alive = alive_;
    ZYRPackManager::sharedInstance()->sendPack(pack, [this, alive, kept](const ZYRPackPtr& reply, unsigned state) {
        if (alive.lock() && replied(reply, state)) setRcName(kept);
    });
}

void ZYRRCLogic::setupPassword(const std::string& password) {
    if (rcPassword_ && *rcPassword_ == password) return;
    auto pack = ZYRRCSetRCPasswordPack::packWithPassword(password);
    if (!pack) return;  // not a 16-bit number: nothing the controller could keep
    std::weak_ptr<int> alive = alive_;
    ZYRPackManager::sharedInstance()->sendPack(pack, [this, alive, password](const ZYRPackPtr& reply, unsigned state) {
        // The screen that typed it shows it already: stored without a report.
        if (alive.lock() && replied(reply, state)) rcPassword_ = password;
    });
}

void ZYRRCLogic::setupSearchMode(bool search) {
    if (search == isSearching_) return;
    ZYRPackManager::sharedInstance()->sendPack(ZYRRCSetSearchModePack::packWithSearchMode(search ? 1 : 0),
                                               [](const ZYRPackPtr&, unsigned) {});
    // A new period number disarms the timeout of an earlier startSearchMode, which could otherwise
    // end a later search too early.
    ++searchPeriod_;
    setIsSearching(search);
}

void ZYRRCLogic::startSearchMode() {
    if (isSearching_) return;
    analytics::logEvent("FPV_RCSettings_SlaveRCStatus_Button_SearchForMasterController");
    ZYRPackManager::sharedInstance()->sendPack(ZYRRCSetSearchModePack::packWithSearchMode(1),
                                               [](const ZYRPackPtr&, unsigned) {});
    setIsSearching(true);
    const unsigned period = ++searchPeriod_;
    std::weak_ptr<int> alive = alive_;
    // Each start takes its own number, and the timeout acts only if that number is still current.
    // If a start takes 1, a stop 2 and a second start 3, the first timeout still carries 1 and
    // does not cut the second search short. When a timeout does act, it clears the flag and sends
    // no packet.
    dispatch::afterMain(kSearchSeconds, [this, alive, period] {
        if (alive.lock() && period == searchPeriod_) setIsSearching(false);
    });
}

void ZYRRCLogic::startRefreshRCList() {
    if (refreshRCTimer_) return;
    std::weak_ptr<int> alive = alive_;
    refreshRCTimer_ = fnd::Timer::scheduledOn(fnd::RunLoop::main(), kRefreshRCListInterval, true,
                                              [this, alive](fnd::Timer&) {
                                                  if (alive.lock()) refreshRCList();
                                              });
    // The timer's first turn comes only after a full interval, so the list is asked for once right
    // away.
    refreshRCList();
}

void ZYRRCLogic::stopRefreshRCList() {
    if (!refreshRCTimer_) return;
    refreshRCTimer_->invalidate();
    refreshRCTimer_.reset();
}

// The role picks the list: a slave asks which masters are available, a master asks for its slaves.
// Each usable reply replaces the whole list.
void ZYRRCLogic::refreshRCList() {
    std::weak_ptr<int> alive = alive_;
    auto manager = ZYRPackManager::sharedInstance();
    if (rcType_ != 0) {
        if (!isSearching_) return;  // the list keeps its last content
        manager->sendPack(ZYRBasePack::createRequest<ZYRRCGetAvailableHostsPack>(),
                          [this, alive](const ZYRPackPtr& reply, unsigned state) {
                              auto p = std::dynamic_pointer_cast<ZYRRCGetAvailableHostsPack>(reply);
                              // Casting a null reply gives null, so the test of p covers a missing
                              // reply as well as one of another class. The list then stays as it
                              // was.
                              if (!alive.lock() || state != PackStateReplied || !p) return;
                              if (!p->hosts()) {
                                  setMasterRCList(std::nullopt);
                                  return;
                              }
                              std::vector<ZYRRCModel> list;
                              for (const RCHostInfo& host : *p->hosts()) list.push_back(ZYRRCModel::modelWithSignalIDName(host));
                              setMasterRCList(std::move(list));
                          });
        return;
    }
    manager->sendPack(ZYRRCGetSlaversListPack::packForRequest(), [this, alive](const ZYRPackPtr& reply, unsigned state) {
        auto p = std::dynamic_pointer_cast<ZYRRCGetSlaversListPack>(reply);
        if (!alive.lock() || state != PackStateReplied || !p) return;
        const auto slaves = p->slaversList();
        if (!slaves) {
            setSlaverRCList(std::nullopt);
            return;
        }
        std::vector<ZYRRCModel> list;
        for (const RCSlaveInfo& slave : *slaves) list.push_back(ZYRRCModel::modelWithSlaver(slave));
        setSlaverRCList(std::move(list));
    });
}

// Ends in one of three blocks: failed, either at once before any packet or when the result is not
// 0; timeout when no reply came; success when the result is 0. The blocks run even if the logic is
// gone by then; only its own state is guarded by alive.
void ZYRRCLogic::requestToMonitor(std::uint32_t masterID, const std::string& name, const std::string& password,
                                  std::function<void()> success, std::function<void()> failed,
                                  std::function<void()> timeout) {
    auto pack = ZYRRCSetHostIDPasswordPack::packWithRC(masterID, name, password);
    if (!pack) {
        // A password the packet cannot carry is refused here, not sent.
        if (failed) failed();
        return;
    }
    std::weak_ptr<int> alive = alive_;
    ZYRPackManager::sharedInstance()->sendPack(
        pack, [this, alive, masterID, name, password, success, failed, timeout](const ZYRPackPtr& reply, unsigned state) {
            if (!replied(reply, state)) {
                if (timeout) timeout();
                return;
            }
            if (reply->result() == 0) {
                if (success) success();
                if (alive.lock()) connectedRC_ = ZYRRCModel(masterID, name, password);
            } else if (failed) {
                failed();
            }
            if (alive.lock()) setIsSearching(false);
        });
}

void ZYRRCLogic::requestGimbalControlRight(std::function<void(int)> block) {
    ZYRPackManager::sharedInstance()->sendPack(ZYRRCRequestGimbalControlRightPack::packForRequest(),
                                               [block](const ZYRPackPtr& reply, unsigned state) {
                                                   if (!block) return;
                                                   // The block gets the controller's result, or
                                                   // kGimbalControlRightNoReply in its place when none
                                                   // came. Nothing of the logic is touched, so no alive
                                                   // test is needed.
                                                   block(replied(reply, state) ? reply->result() : kGimbalControlRightNoReply);
                                               });
}

void ZYRRCLogic::responseGimbalControlRight(bool agree) {
    ZYR_ASSERT_MAIN_THREAD();
    // An answer with nobody asking would name controller 0: nothing to answer.
    if (!requestControlRC_) return;
    // The packet takes a 16-bit ID, so only the low half is sent: 0x12345 goes out as 0x2345.
    auto answer = ZYRRCResponseGimbalControlRightPack::responseForOk(
        agree, static_cast<std::uint16_t>(requestControlRC_->ID & 0xFFFF));
    // The answer carries the request's sequence number, as every reply does.
    answer->extHeader()->setSeqNum(requestControlSeqNum_);
    ZYRPackManager::sharedInstance()->sendPack(answer);
}

void ZYRRCLogic::setupSlaver(std::uint32_t slaverID, std::uint8_t rights) {
    ZYRPackManager::sharedInstance()->sendPack(ZYRRCSetSlaverControlRightPack::packWithSlaverID(slaverID, rights));
    if (!slaverRCList_) return;
    // The held entry is changed in place, past setSlaverRCList, so syncSlaverListBlock_ is not
    // called. Only the first entry with the ID is changed.
    for (auto& model : *slaverRCList_) {
        if (model.ID != slaverID) continue;
        model.right = rights;
        break;
    }
}
