// The store's flight-controller parameters addressed by name hash.

#include <algorithm>
#include <cstring>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/params/ZYRDataManager.h"

namespace {

// The most hashes one subscribe request carries; a longer list is cut to its first entries.
constexpr std::size_t kMaxSubscribedHashes = 10;

// Assembles four bytes lowest first, so 78 56 34 12 becomes 0x12345678. The casts come before the
// shifts because b[3] << 24 could overflow a signed int. The caller checks that four bytes are
// there.
std::uint32_t readU32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Separates a device that answered from one that did not: a reply with an error result or without
// the wanted value gives Failed, while a missing reply or another pack state gives Timeout.
ParamState failureFor(const ZYRPackPtr& reply, unsigned state) {
    return state == PackStateReplied && reply ? ParamStateFailed : ParamStateTimeout;
}

}  // namespace

// Walks records made of a 4-byte hash and the value's bytes. The records carry no length, so the
// step comes from the cached value: lengths 2 and 4 put the records at 0 and 6 and end at 14. The
// returned pointers let the senders below find the values a reply left out.
std::set<ZYRParamValue*> ZYRDataManager::deliverHashRecords(const std::uint8_t* bytes, int n) {
    std::set<ZYRParamValue*> delivered;
    if (!bytes || n < 5) return delivered;
    int o = 0;
    while (n - o >= 5) {
        auto it = hashCache_.find(readU32(bytes + o));
        if (it == hashCache_.end()) break;  // an unknown hash ends the body
        const auto& value = it->second;
        // A record cut short by the end of the body is not delivered, so its value is missing from
        // the returned set.
        if (o + 4 + value->length() > n) break;
        value->didReadBytes(bytes + o + 4, value->length(), ParamStateSuccess);
        delivered.insert(value.get());
        o += 4 + value->length();
    }
    return delivered;
}

void ZYRDataManager::fetchMCHashParamBytes(const std::uint8_t* bytes, int length) {
    sharedInstance()->deliverHashRecords(bytes, length);
}

void ZYRDataManager::sendMCCmdReadHashParam(const ValuePtr& value) {
    if (!value || !value->isParam()) return;
    auto pack = ZYRMCReadHashParamsPack::packWithHashValue(value->paramHash());
    if (!pack) return;
    pack->setRetryInterval(0.5);
    pack->setRetryTime(3);
    std::weak_ptr<ZYRDataManager> weak = weak_from_this();
    // The callback owns the value but holds the manager weakly. If the manager is gone the body is
    // not parsed, yet the value's waiting readers still hear of a failure.
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak, value](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        if (self && state == PackStateReplied && reply && reply->result() == 0) {
            const auto got = self->deliverHashRecords(reply->body(), reply->bodyLength());
            if (got.count(value.get())) return;
        }
        // Refused, timed out, cancelled, or a reply without this value.
        value->didReadBytes(nullptr, 0, failureFor(reply, state));
    });
}

// A cached value is answered through the main queue without traffic, a readable one is requested,
// and one that is just pushed is registered and waits for its push. Empty and unknown names are
// skipped without calling the completion.
void ZYRDataManager::readArrayInstance(const std::vector<std::string>& names, const Target& target,
                                       ZYRParamCompletion completion) {
    if (names.empty()) return;
    std::vector<ValuePtr> collected;
    for (const auto& name : names) {
        if (name.empty()) continue;
        auto value = valueNamed(name);
        if (!value) continue;
        if (!value->isReadable() && !value->isPushed()) {
            fnd::consoleLog("该%@参数无法进行读取操作", name);
            // Nothing will bring it: the reader hears of it now.
            if (completion && target) {
                std::weak_ptr<void> weakTarget = target;
                dispatch::asyncMain([value, completion, weakTarget] {
                    if (!weakTarget.expired()) completion(value, ParamStateFailed);
                });
            }
            continue;
        }
        if (value->isInit()) {
            if (completion) dispatch::asyncMain([value, completion] { completion(value, ParamStateSuccess); });
            continue;
        }
        // The reader is queued before the requests below go out, so a quick reply finds it
        // waiting.
        value->addReadTarget(target, completion);
        if (value->isReadable()) collected.push_back(value);
    }
    std::vector<ValuePtr> hashed;
    for (const auto& v : collected) {
        if (v->cmdSet() == CommandSetMC && v->isParam()) hashed.push_back(v);
        else sendCmdReadParam(v);  // not a hash parameter: its own read
    }
    if (!hashed.empty()) sendMCCmdReadHashParams(hashed);
}

void ZYRDataManager::sendMCCmdReadHashParams(const std::vector<ValuePtr>& values) {
    if (values.empty()) return;
    fnd::Array hashes;
    for (const auto& v : values) hashes.emplace_back(static_cast<unsigned>(v->paramHash()));
    auto pack = ZYRMCReadHashParamsPack::packWithHashArray(fnd::Value(hashes));
    if (!pack) return;
    pack->setRetryInterval(0.6);
    pack->setRetryTime(4);
    std::weak_ptr<ZYRDataManager> weak = weak_from_this();
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak, values](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        std::set<ZYRParamValue*> got;
        if (self && state == PackStateReplied && reply && reply->result() == 0) {
            got = self->deliverHashRecords(reply->body(), reply->bodyLength());
        }
        // Every reader of the batch hears once: the value, or the failure.
        const ParamState failure = failureFor(reply, state);
        // The set is compared by address, and the captured values keep those objects alive until
        // here. It is empty when the manager is gone or the result is not zero, and then the whole
        // batch fails.
        for (const auto& v : values) {
            if (!got.count(v.get())) v->didReadBytes(nullptr, 0, failure);
        }
    });
}

void ZYRDataManager::sendMCCmdWriteHashParam(const ValuePtr& value) {
    if (!value) return;
    auto staged = value->writingData();
    if (!staged) return;
    auto pack = ZYRMCWriteHashParamsPack::packWithHashValue(value->paramHash(), staged->bytes(),
                                                           static_cast<int>(staged->size()));
    // writingData has already counted this write as in flight. Without this report didWriteCount_
    // would not catch up and the value would stay marked as writing.
    if (!pack) {
        value->didWriteState(ParamStateFailed);
        return;
    }
    sendDedicated(pack, value, ZYRMCWriteHashParamsPack::maskOneParamByLength(pack->bodyLength()));
}

int ZYRDataManager::autoRefreshGroupInstance(const std::vector<std::string>& names, std::uint32_t frequency,
                                             std::uint32_t groupIndex, const Target& target,
                                             ZYRParamCompletion completion) {
    if (names.empty()) return -1;
    std::vector<ValuePtr> kept;
    for (const auto& name : names) {
        auto v = valueNamed(name);
        if (v && v->isParam()) kept.push_back(v);
    }
    if (kept.empty()) return -1;
    for (const auto& v : kept) v->addAutoReadTarget(target, completion);
    // The callee takes the group index before the frequency, the reverse of this method's order.
    // Both are 32-bit integers, so a swap would compile unnoticed.
    return sendCommandForAutoRefreshHashParamValues(kept, groupIndex, frequency);
}

// The result counts the hashes handed over for sending, before any reply; -1 means that no pack
// was built.
int ZYRDataManager::sendCommandForAutoRefreshHashParamValues(const std::vector<ValuePtr>& values,
                                                             std::uint32_t groupIndex, std::uint32_t frequency) {
    // Twelve values send the first ten hashes and return 10. The same count goes into the
    // subscribe word, so it has to match the array built here.
    const std::size_t count = std::min(values.size(), kMaxSubscribedHashes);
    fnd::Array hashes;
    for (std::size_t i = 0; i < count; ++i) hashes.emplace_back(static_cast<unsigned>(values[i]->paramHash()));
    const auto word = MCSubscribeWord::make(groupIndex, frequency, static_cast<std::uint32_t>(count));
    auto pack = ZYRMCSubscribeParamsPack::packWithSubscribeParam(word, fnd::Value(hashes));
    if (!pack) return -1;
    pack->setRetryInterval(0.7);
    pack->setRetryTime(6);
    ZYRPackManager::sharedInstance()->sendPack(pack, ZYRMCSubscribeParamsPack::maskData(),
                                               [](const ZYRPackPtr&, unsigned state) {
                                                   if (state == PackStateTimeout) fnd::consoleLog("请求发送超时");
                                               });
    return static_cast<int>(count);
}
