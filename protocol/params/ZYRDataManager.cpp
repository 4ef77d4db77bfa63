/*
 * Keeps one shared value object per device parameter and moves data between those objects and the
 * devices. The definitions come from a bundled property list, and the same objects are then
 * reachable by full name, by command set, by index and by hash. A read is answered from the cache
 * when the value is held; otherwise the reader is registered on the value and a request is sent or
 * a push awaited. A write stages its bytes in the value first, and the send functions take them
 * from there. The public entry points are checked to run on the main thread, and a device that
 * disconnects has its values reset.
 */
#include "protocol/params/ZYRDataManager.h"

#include <algorithm>
#include <cstring>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommands.h"
#include "protocol/commands/ZYRDM368Commands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRProductManager.h"

namespace {

constexpr const char* kParamListName = "ParamList";
constexpr const char* kStartupListName = "CMDListRunOnceAppStart";

// Turns the end of a send into what the writer is told. A state other than replied, a cancelled
// send included, counts as a timeout; a reply with a non-zero result is a failure.
ParamState writeStateFor(const ZYRPackPtr& reply, unsigned state) {
    if (state != PackStateReplied) return ParamStateTimeout;
    return reply && reply->result() != 0 ? ParamStateFailed : ParamStateSuccess;
}

// These three are served by one configuration request instead of a command of their own, so
// reading, writing and reading back after a failed write each test for them.
bool isRadioName(const std::string& name) {
    return name == kParam_OFDM_Channel || name == kParam_OFDM_IsAuto || name == kParam_OFDM_MCS;
}

// The token form of a target-based call: a private target the observation
// owns, and a completion that runs only while it lasts (the store answers a
// value it holds already without looking at the target).
template <class Call>
fnd::Observation observedCompletion(ZYRParamCompletion completion, Call&& call) {
    return fnd::Observation::forTarget([&](const std::shared_ptr<void>& target) {
        ZYRParamCompletion guarded;
        // Left empty when the caller gave no completion, so the checks for an empty completion
        // further down still work. The target is captured weakly, because a strong capture would
        // let the stored completion keep alive the very object whose end should silence it.
        if (completion)
            guarded = [weak = std::weak_ptr<void>(target), completion = std::move(completion)](
                          const ZYRDataManager::ValuePtr& value, ParamState state) {
                if (!weak.expired()) completion(value, state);
            };
        call(target, std::move(guarded));
    });
}

}  // namespace

std::shared_ptr<ZYRDataManager> ZYRDataManager::sharedInstance() {
    return fnd::SingletonRegistry::instance().getWith<ZYRDataManager>([] {
        // setUp() runs after the shared_ptr exists, not in the constructor, because
        // weak_from_this() yields an empty pointer until a shared_ptr owns the object.
        std::shared_ptr<ZYRDataManager> m(new ZYRDataManager());
        m->setUp();
        return m;
    });
}

ZYRDataManager::ZYRDataManager() = default;

ZYRDataManager::~ZYRDataManager() = default;

// The lists are loaded before resetCache(), which walks the values they create. That function
// checks for the main thread, so the first call of sharedInstance() has to come from there too.
void ZYRDataManager::setUp() {
    initCacheByPlist(kParamListName);
    initCmdListToBeRunOnceStart();
    listenPushPack();
    resetCache();
    // The observer holds the manager weakly: a strong capture, kept through the manager's own
    // member, could stop it from ever being destroyed.
    std::weak_ptr<ZYRDataManager> weak = weak_from_this();
    deviceConnection_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification,
        [weak](const fnd::Notification& note) {
            if (auto self = weak.lock()) self->receiveDeviceNotification(note);
        },
        fnd::Delivery::MainQueue);
}

// ---- loading ---------------------------------------------------------------------------

void ZYRDataManager::initCacheByPlist(const std::string& name) {
    // The four maps and the hash table describe the same objects, so they are emptied together. If
    // the property list is missing or is not a dictionary they stay empty, and every later lookup
    // by name finds nothing.
    paramCache_.clear();
    devicesParamCache_.clear();
    indexCache_.clear();
    hashCache_.clear();
    mcParamHashList_.clear();

    bool conflict = false;
    const std::string path = fnd::bundle::pathForResource(name, "plist");
    std::optional<fnd::Value> root = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (root && root->isDictionary()) {
        for (const auto& [setName, entries] : root->dictionary()) {
            if (!entries.isDictionary()) continue;
            // The command set follows from the group's name and is given to every value in the
            // group; the read and write paths later choose their command by it.
            const std::uint8_t cmdSet = ZYRCommands::mapCmdSetByName(setName);
            auto& group = devicesParamCache_[setName];
            for (const auto& [shortName, definition] : entries.dictionary()) {
                if (!definition.isDictionary()) continue;
                // The cache key joins set and short name: "X" in the set "MC" becomes "MC_X".
                // Callers have to use this full form.
                const std::string fullName = setName + "_" + shortName;
                auto value = ZYRParamValue::create(definition.dictionary(), cmdSet, fullName);
                paramCache_[fullName] = value;
                group[fullName] = value;
                if (value->isParam()) {
                    // The hash is taken over the short name alone, without the set's prefix. After
                    // a collision the value carries kConflictHash, while the table keeps the entry
                    // under the next free hash.
                    const std::uint32_t hash = mcParamHashList_.insert(shortName, value->paramIndex());
                    value->setParamHash(hash);
                    indexCache_[value->paramIndex()] = value;
                    hashCache_[hash] = value;
                    if (hash == MCParamHashList::kConflictHash) {
                        fnd::consoleLog("参数%@发生了冲突", fullName);
                        conflict = true;
                    }
                }
            }
        }
    }
    if (!conflict) fnd::consoleLog("参数表初始化完毕！");
}

// Collects the names that runCmdToLoadControlStateData() reads, in file order. Items that are not
// strings are skipped, and a missing or malformed file leaves the list empty, so that nothing is
// read.
void ZYRDataManager::initCmdListToBeRunOnceStart() {
    controlStateCommands_.clear();
    const std::string path = fnd::bundle::pathForResource(kStartupListName, "plist");
    if (path.empty()) return;
    auto root = fnd::plist::readFile(path);
    if (!root || !root->isArray()) return;
    for (const auto& item : root->array()) {
        if (item.isString()) controlStateCommands_.push_back(item.string());
    }
}

// ---- lookups -----------------------------------------------------------------------------

ZYRDataManager::ValuePtr ZYRDataManager::valueNamed(const std::string& name) const {
    auto it = paramCache_.find(name);
    return it == paramCache_.end() ? nullptr : it->second;
}

ZYRDataManager::ValuePtr ZYRDataManager::paramValueByName(const std::string& name) {
    return sharedInstance()->valueNamed(name);
}

// Empty both for an unknown name and for a value that is not addressed by hash. The hash returned
// may be kConflictHash, so a caller that needs a unique key has to check for it.
std::optional<std::uint32_t> ZYRDataManager::hashByName(const std::string& name) {
    auto v = paramValueByName(name);
    if (!v || !v->isParam()) return std::nullopt;
    return v->paramHash();
}

// ---- reading -----------------------------------------------------------------------------

void ZYRDataManager::fetchByName(const std::string& name) {
    ZYR_ASSERT_MAIN_THREAD();
    sharedInstance()->readInstance(name, nullptr, nullptr);
}

fnd::Observation ZYRDataManager::readByName(const std::string& name, ZYRParamCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    return observedCompletion(std::move(completion), [&](const Target& target, ZYRParamCompletion guarded) {
        sharedInstance()->readInstance(name, target, std::move(guarded));
    });
}

fnd::Observation ZYRDataManager::readByNameArray(const std::vector<std::string>& names,
                                                 ZYRParamCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    return observedCompletion(std::move(completion), [&](const Target& target, ZYRParamCompletion guarded) {
        sharedInstance()->readArrayInstance(names, target, std::move(guarded));
    });
}

void ZYRDataManager::readInstance(const std::string& name, const Target& target, ZYRParamCompletion completion) {
    if (name.empty()) return;
    auto value = valueNamed(name);
    if (!value) {
        fnd::consoleLog("不存在该参数%@", name);
        return;
    }
    // A held value is answered through the main queue, not inside this call, so the completion
    // runs after the caller has returned, as it would with a reply from the device.
    if (value->isInit()) {
        if (completion) dispatch::asyncMain([value, completion] { completion(value, ParamStateSuccess); });
        return;
    }
    // The reader is registered before the request goes out, because sendCmdReadParam() can report
    // failure at once, for instance when there is no command to send, and a reader added
    // afterwards would miss it. A value that is pushed but not readable sends nothing and waits
    // for the next push.
    if (value->isReadable() || value->isPushed()) {
        value->addReadTarget(target, std::move(completion));
        if (value->isReadable()) sendCmdReadParam(value);
        return;
    }
    if (isRadioName(name)) {
        // The radio's three values come with its configuration reply.
        value->addReadTarget(target, std::move(completion));
        fetchRadioConf();
        return;
    }
    fnd::consoleLog("该%@参数无法进行读取操作", name);
    // Nothing will ever bring the value: the reader hears of it now.
    if (completion && target) {
        std::weak_ptr<void> weakTarget = target;
        dispatch::asyncMain([value, completion, weakTarget] {
            if (!weakTarget.expired()) completion(value, ParamStateFailed);
        });
    }
}

// Sends the request that fits the value's command set: by parameter ID for the DM368, by hash for
// flight controller parameters, and otherwise with the command whose ID the value names. Each
// outcome handled here reaches the waiting readers through didReadBytes(), where null bytes with
// length 0 carry only the state.
void ZYRDataManager::sendCmdReadParam(const ValuePtr& value) {
    if (!value) {
        fnd::consoleLog("这个参数为空");
        return;
    }
    if (value->getID() == 0) {
        fnd::consoleLog("这个参数不能进行读取");
        value->didReadBytes(nullptr, 0, ParamStateFailed);
        return;
    }
    auto pm = ZYRPackManager::sharedInstance();
    std::weak_ptr<ZYRDataManager> weak = weak_from_this();
    // The raw pointer serves only as a map key. The callbacks below also hold the shared pointer,
    // so the address cannot pass to another value while a request is counted under it.
    const ZYRParamValue* key = value.get();

    if (value->cmdSet() == CommandSetDM368) {
        auto pack = ZYRDM368GetGroundSideParamPack::packWithParamIDArray({value->getID()});
        pack->setRetryInterval(0.7);
        pack->setRetryTime(2);
        // Counted before the send, so an older request cancelled during sendPack() already sees
        // the newer one. With two overlapping reads the count is 2: the first ends cancelled, left
        // is 1 and it stays quiet; the second brings left to 0, drops the map entry and delivers.
        ++pendingReads_[key];
        pm->sendPack(pack, CancelOptionSameBody, [weak, value, key](const ZYRPackPtr& reply, unsigned state) {
            auto self = weak.lock();
            // Stays 0 when the manager is gone, so a cancelled request then reports a timeout
            // instead of relying on a successor.
            int left = 0;
            if (self) left = --self->pendingReads_[key];
            if (self && left <= 0) self->pendingReads_.erase(key);
            if (state == PackStateCancelled && left > 0) return;  // the newer request delivers
            if (state != PackStateReplied) {
                value->didReadBytes(nullptr, 0, ParamStateTimeout);
                return;
            }
            auto get = std::dynamic_pointer_cast<ZYRDM368GetGroundSideParamPack>(reply);
            const auto entries = get ? get->paramValues() : std::vector<fnd::Data>{};
            // Only the byte at offset 1 of the first entry is delivered, so an entry of 05 03
            // stores the single byte 03. A non-zero result, an empty list or an entry shorter than
            // two bytes is a failure.
            if (get && get->result() == 0 && !entries.empty() && entries.front().size() >= 2) {
                const std::uint8_t byte = entries.front()[1];
                value->didReadBytes(&byte, 1, ParamStateSuccess);
            } else {
                value->didReadBytes(nullptr, 0, ParamStateFailed);
            }
        });
        return;
    }
    // Flight controller values that are not hash parameters fall through to the ordinary command
    // below.
    if (value->cmdSet() == CommandSetMC && value->isParam()) {
        sendMCCmdReadHashParam(value);
        return;
    }
    auto pack = ZYRCommands::createPack(value->cmdSet(), value->getID());
    if (!pack) {
        fnd::consoleLog("%@需要读取的参数命令不存在", value->name());
        value->didReadBytes(nullptr, 0, ParamStateFailed);
        return;
    }
    pack->initRequest();
    pack->setRetryInterval(0.5);
    pack->setRetryTime(2);
    ++pendingReads_[key];
    // Cancellation here goes by command, not by body as in the DM368 branch, so a request for
    // another value that shares the command may be the one that replaces this. The count is kept
    // per value and does not see such a successor.
    pm->sendPack(pack, CancelOptionSameCommand, [weak, value, key](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        int left = 0;
        if (self) left = --self->pendingReads_[key];
        if (self && left <= 0) self->pendingReads_.erase(key);
        if (state == PackStateCancelled) {
            // A newer request of the same command serves every reader; with
            // none left, the readers are told.
            if (left <= 0) value->didReadBytes(nullptr, 0, ParamStateTimeout);
            return;
        }
        if (state != PackStateReplied || !reply) {
            value->didReadBytes(nullptr, 0, ParamStateTimeout);
            return;
        }
        if (reply->result() != 0) {
            fnd::consoleLog("读取参数错误,错误代码为:%d", static_cast<int>(reply->result()));
            value->didReadBytes(nullptr, 0, ParamStateFailed);
            return;
        }
        // A shorter body cannot fill the value and fails; a longer one is accepted and passed on
        // whole. For a value of length 4, a body of 3 bytes fails and one of 6 goes through.
        if (reply->bodyLength() < value->length()) {
            fnd::consoleLog("error pack:%@ name:%@  length:%d!=%d", std::string(reply->className()), value->name(),
                            reply->bodyLength(), value->length());
            value->didReadBytes(nullptr, 0, ParamStateFailed);
            return;
        }
        value->didReadBytes(reply->body(), reply->bodyLength(), ParamStateSuccess);
    });
}

// ---- subscribing ----------------------------------------------------------------------------

void ZYRDataManager::autoRefreshInstance(const std::string& name, const Target& target, ZYRParamCompletion completion) {
    auto value = valueNamed(name);
    if (!value) {
        fnd::consoleLog("不存在该参数%@", name);
        return;
    }
    // A new subscriber first gets the value already held, through the main queue, and is then
    // registered for later changes. The lambda copies the completion, so this has to come before
    // the move below.
    if (value->isInit() && completion && target) {
        std::weak_ptr<void> weakTarget = target;
        dispatch::asyncMain([value, completion, weakTarget] {
            if (!weakTarget.expired()) completion(value, ParamStateSuccess);
        });
    }
    value->addAutoReadTarget(target, std::move(completion));
}

fnd::Observation ZYRDataManager::autoRefreshByName(const std::string& name, ZYRParamCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    return observedCompletion(std::move(completion), [&](const Target& target, ZYRParamCompletion guarded) {
        sharedInstance()->autoRefreshInstance(name, target, std::move(guarded));
    });
}

fnd::Observation ZYRDataManager::autoRefreshByParamNames(const std::vector<std::string>& names,
                                                         std::uint32_t frequency, std::uint32_t groupIndex,
                                                         ZYRParamCompletion completion, int* requested) {
    ZYR_ASSERT_MAIN_THREAD();
    return observedCompletion(std::move(completion), [&](const Target& target, ZYRParamCompletion guarded) {
        const int count = sharedInstance()->autoRefreshGroupInstance(names, frequency, groupIndex, target, std::move(guarded));
        // The count is optional: a caller that does not need it passes null.
        if (requested) *requested = count;
    });
}

// ---- writing -----------------------------------------------------------------------------------

void ZYRDataManager::writeByName(const std::string& name, const fnd::Value& number, const Target& target,
                                 ZYRParamCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    sharedInstance()->writeNumberInstance(name, number, target, std::move(completion));
}

void ZYRDataManager::writeByName(const std::string& name, const void* bytes, int length, const Target& target,
                                 ZYRParamCompletion completion) {
    ZYR_ASSERT_MAIN_THREAD();
    sharedInstance()->writeBytesInstance(name, bytes, length, target, std::move(completion));
}

void ZYRDataManager::writeNumberInstance(const std::string& name, const fnd::Value& number, const Target& target,
                                         ZYRParamCompletion completion) {
    if (name.empty()) return;
    auto value = valueNamed(name);
    if (!value) {
        fnd::consoleLog("不存在该参数");
        return;
    }
    // sendCmdWriteParam() takes its bytes from the staged data, so staging comes first. The writer
    // is also registered before the send, because a missing ID or command makes that function
    // report failure immediately.
    if (value->isWritable()) {
        if (!value->readyWriteNumber(number)) {
            // Nothing was staged: the writer hears of the refusal now.
            value->addWriteTarget(target, std::move(completion));
            value->abandonStagedWrite(ParamStateFailed);
            return;
        }
        value->addWriteTarget(target, std::move(completion));
        sendCmdWriteParam(value);
        return;
    }
    fnd::consoleLog("该参数不允许写入");
    // These names have no general write command but do have senders of their own, so the write
    // goes on even though the refusal above was logged. For any other name it ends here, and the
    // completion is not called.
    if (name == kParam_Camera_PictureStyle || name == kParam_MC_IsIOCOpen || isRadioName(name)) {
        value->addWriteTarget(target, std::move(completion));
        if (!value->readyWriteNumber(number)) {
            value->abandonStagedWrite(ParamStateFailed);
            return;
        }
        writeDedicated(name, number, value);
    }
}

void ZYRDataManager::writeBytesInstance(const std::string& name, const void* bytes, int length, const Target& target,
                                        ZYRParamCompletion completion) {
    if (name.empty()) return;
    auto value = valueNamed(name);
    if (!value) {
        fnd::consoleLog("不存在该参数");
        return;
    }
    if (value->isWritable()) {
        value->readyWriteBytes(bytes, length);
        value->addWriteTarget(target, std::move(completion));
        sendCmdWriteParam(value);
        return;
    }
    fnd::consoleLog("该参数不允许写入");
    // The names accepted as raw bytes differ from those accepted as numbers: both voltage warnings
    // are written only this way, while the IOC switch and the radio values are written only as
    // numbers. The picture style takes either form.
    if (name != kParam_MC_VoltageWarning && name != kParam_MC_SeriousVoltageWarning && name != kParam_Camera_PictureStyle)
        return;
    value->readyWriteBytes(bytes, length);
    value->addWriteTarget(target, std::move(completion));
    auto staged = value->writingData();
    if (!staged) return;
    if (name == kParam_Camera_PictureStyle) {
        std::uint32_t style = 0;
        // Puts the style together with the lowest byte first, whatever the host's byte order: 01
        // 02 00 00 gives 1 + 2 * 256 = 513. With fewer than four bytes staged the style stays 0.
        if (staged->size() >= 4) {
            style = static_cast<std::uint32_t>((*staged)[0]) | (static_cast<std::uint32_t>((*staged)[1]) << 8) |
                    (static_cast<std::uint32_t>((*staged)[2]) << 16) | (static_cast<std::uint32_t>((*staged)[3]) << 24);
        }
        writePictureStyle(style, value);
    } else if (name == kParam_MC_VoltageWarning) {
        writeVoltageWarning(staged->bytes(), static_cast<int>(staged->size()), value);
    } else {
        writeSeriousVoltageWarning(staged->bytes(), static_cast<int>(staged->size()), value);
    }
}

// Picks the sender by name. The value must already be staged; without staged data, or for a name
// outside these five, nothing is sent and the result is false.
bool ZYRDataManager::writeDedicated(const std::string& name, const fnd::Value& number, const ValuePtr& value) {
    auto staged = value->writingData();
    if (!staged) return false;
    if (name == kParam_Camera_PictureStyle) writePictureStyle(static_cast<std::uint32_t>(number.toUInt()), value);
    else if (name == kParam_MC_IsIOCOpen) writeIOCOpen(number, value);
    else if (name == kParam_OFDM_IsAuto) writeOFDMIsAuto(number, value);
    else if (name == kParam_OFDM_Channel) writeOFDMChannel(number, value);
    else if (name == kParam_OFDM_MCS) writeOFDMMCS(number, value);
    else return false;
    return true;
}

void ZYRDataManager::writeByName(const std::string& name, const fnd::Value& number, const Target& target,
                                 ZYRParamCompletion completionSuccess, ZYRParamCompletion orCompletionFailed) {
    ZYR_ASSERT_MAIN_THREAD();
    // Without a target the write is still sent, but neither completion will be called.
    if (!target) {
        writeByName(name, number, target, ZYRParamCompletion{});
        return;
    }
    std::weak_ptr<void> weakTarget = target;
    writeByName(name, number, target,
                [name, weakTarget, completionSuccess, orCompletionFailed](const ValuePtr& value, ParamState state) {
                    if (state == ParamStateSuccess) {
                        if (completionSuccess) completionSuccess(value, ParamStateSuccess);
                        return;
                    }
                    fnd::consoleLog(state == ParamStateTimeout ? "设置参数%@超时" : "设置参数%@失败", name);
                    auto store = sharedInstance();
                    // Read back what the device holds; the failure completion
                    // gets that value, or the read-back's failure.
                    if (auto v = store->valueNamed(name)) {
                        // The store itself is the read target, so the registration does not hang
                        // on the caller's object; that one is checked through weakTarget when the
                        // answer comes. The state passed on describes the read-back, not the
                        // write, so the failure completion can receive ParamStateSuccess together
                        // with a value.
                        v->addReadTarget(store, [weakTarget, orCompletionFailed](const ValuePtr& read, ParamState readState) {
                            if (weakTarget.expired() || !orCompletionFailed) return;
                            const bool held = readState == ParamStateSuccess && read && read->isInit();
                            orCompletionFailed(read, held ? ParamStateSuccess : readState);
                        });
                        // A value still cached answers at once, without a request. Otherwise the
                        // device is asked, by the value's own command or through the radio
                        // configuration. A value that is only pushed waits for its next push, and
                        // one that can arrive in none of these ways fails immediately.
                        if (v->isInit()) {
                            v->readCallback(ParamStateSuccess);
                        } else if (v->isReadable()) {
                            store->sendCmdReadParam(v);
                        } else if (isRadioName(name)) {
                            store->fetchRadioConf();
                        } else if (!v->isPushed()) {
                            v->readCallback(ParamStateFailed);
                        }
                    }
                });
}

// Sends what the caller has staged, choosing the path by command set as reading does. Where no
// suitable command exists, the staged write is abandoned as failed, which is how the registered
// writers learn of it.
void ZYRDataManager::sendCmdWriteParam(const ValuePtr& value) {
    if (!value) return;
    if (value->setID() == 0) {
        fnd::consoleLog("这个参数没有写入ID");
        value->abandonStagedWrite(ParamStateFailed);
        return;
    }
    auto pm = ZYRPackManager::sharedInstance();
    if (value->cmdSet() == CommandSetDM368) {
        auto staged = value->writingData();
        if (!staged) return;
        auto pack = ZYRDM368SetGroundSideParamPack::packWithParamValueDict({{value->setID(), fnd::Value(*staged)}});
        pack->setRetryInterval(0.7);
        pack->setRetryTime(2);
        pm->sendPack(pack, ZYRDM368SetGroundSideParamPack::maskData(), [value](const ZYRPackPtr& reply, unsigned state) {
            // A refusal of the encoder is a refusal, not a success.
            value->didWriteState(writeStateFor(reply, state));
        });
        return;
    }
    // This test comes after the setID check, so a hash parameter also needs a non-zero setID to be
    // written.
    if (value->cmdSet() == CommandSetMC && value->isParam()) {
        sendMCCmdWriteHashParam(value);
        return;
    }
    auto pack = ZYRCommands::createPack(value->cmdSet(), value->setID());
    if (!pack) {
        fnd::consoleLog("%@寻找不到对应的写入包", value->name());
        value->abandonStagedWrite(ParamStateFailed);
        return;
    }
    pack->initRequest();
    pack->setRetryInterval(0.7);
    pack->setRetryTime(2);
    // Asked only after initRequest() has prepared the packet. Without a known request length or a
    // body there is nowhere to put the staged bytes.
    const int bodyLength = pack->requestBodyLength();
    if (bodyLength == ZYRBasePack::kNoAnswer || !pack->body()) {
        fnd::consoleLog("%@寻找不到对应的写入包", value->name());
        value->abandonStagedWrite(ParamStateFailed);
        return;
    }
    auto staged = value->writingData();
    if (!staged) return;
    // Copies no more than both sides hold. With a body of 8 and 4 staged bytes, the first 4 are
    // set and the rest is not touched here; with 10 staged, the last 2 are dropped.
    const int n = std::min(bodyLength, static_cast<int>(staged->size()));
    pack->setBytesAt(0, staged->bytes(), n);
    // The callback owns a reference to the value, so the outcome can still be recorded however
    // late it arrives.
    pm->sendPack(pack, CancelOptionSameCommand, [value](const ZYRPackPtr& reply, unsigned state) {
        value->didWriteState(writeStateFor(reply, state));
    });
}

// ---- forgetting ------------------------------------------------------------------------------

void ZYRDataManager::resetCache() {
    ZYR_ASSERT_MAIN_THREAD();
    // The objects themselves stay in the maps, so pointers that callers or pending requests hold
    // keep referring to the cached values.
    for (const auto& [name, v] : paramCache_) v->reset();
}

// Resets one group only. The name has to match a top-level key of the parameter list exactly; an
// unknown one is ignored.
void ZYRDataManager::resetCacheByDeviceName(const std::string& setName) {
    auto it = devicesParamCache_.find(setName);
    if (it == devicesParamCache_.end()) return;
    for (const auto& [name, v] : it->second) v->reset();
}

void ZYRDataManager::resetCacheByDevice(const std::string& setName) {
    ZYR_ASSERT_MAIN_THREAD();
    sharedInstance()->resetCacheByDeviceName(setName);
}

void ZYRDataManager::receiveDeviceNotification(const fnd::Notification& note) {
    // The notification carries only the device's name. Whether it has just come or gone is asked
    // of the product manager, and a device that is connected keeps its values.
    const std::string* name = note.objectAs<std::string>();
    if (!name) return;
    if (ZYRProductManager::isConnectedDevice(*name)) return;
    // The remote controller's and the ground encoder's values stay cached.
    if (*name == "RC" || *name == "DM368") return;
    resetCacheByDeviceName(*name);
}

// ---- start-up list ------------------------------------------------------------------------------

void ZYRDataManager::runCmdToLoadControlStateData() {
    // The manager acts as the target of its own reads, and the completion does nothing, since the
    // aim is only to have the values cached. Names already held cause no request.
    std::shared_ptr<void> self = shared_from_this();
    for (const auto& name : controlStateCommands_) {
        readInstance(name, self, [](const ValuePtr&, ParamState) {});
    }
}
