/*
 * Sends request packets and turns received bytes into packets for listeners and waiting requests.
 * sendRoad numbers a request, queues it if it wants an answer with retries and writes it; two
 * main-loop timers resend or expire what stays unanswered. Received bytes go through decodeData,
 * decodeRun and deliverInto, which match frames with listeners and requests on the calling thread
 * and collect the calls in a Deliveries batch. post queues the batch in the Handoff, and drain
 * runs it on the main queue. A link close raises a generation number, by which run tells batches
 * of the old link.
 */
#include "protocol/ZYRPackManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/commands/ZYRCommands.h"
#include "protocol/frame/PackFrame.h"

using namespace zyr::pack;

namespace {

constexpr double kRetryTimerInterval = 0.1;
constexpr std::uint16_t kMaxSeqNum = 10000;

// Command ids of the on-screen-display pushes: the ground radio's records
// are also heard from the flight controller.
constexpr std::uint8_t kSetMC = 3, kSetOFDM = 9;
constexpr std::uint8_t kMCPushOsd = 67, kMCPushLowFreqOsd = 68;
constexpr std::uint8_t kOFDMPushOsd = 1, kOFDMPushLowFreqOsd = 2;

bool isDue(const ZYRBasePack& p, fnd::Micros now) {
    return now - p.sendTime() >= fnd::secondsToMicros(p.retryInterval());
}

}  // namespace

std::shared_ptr<ZYRPackManager> ZYRPackManager::sharedInstance() { return fnd::singleton<ZYRPackManager>(); }

std::shared_ptr<ZYRPackManager> ZYRPackManager::existingInstance() {
    return fnd::SingletonRegistry::instance().existing<ZYRPackManager>();
}

ZYRPackManager::ZYRPackManager() : handoff_(std::make_shared<Handoff>()) {
    factory_ = ZYRCommandsPackFactory();
    writer_ = ZYRServicePackWriter();
    curSeqNum_.store(0);
    startCommandimer();
}

// The last owner may be a link thread still decoding while the application
// tears its singletons down on the main thread (which then runs no loop):
// the timers' valid flags are atomic, so they end from any thread.
ZYRPackManager::~ZYRPackManager() { invalidateCommandTimers(); }

// ---- seams -----------------------------------------------------------------

void ZYRPackManager::setPackFactory(std::shared_ptr<ZYRPackFactory> factory) {
    {
        std::lock_guard lock(seamMutex_);
        factory_ = std::move(factory);
    }
    clearClassCache();
}

std::shared_ptr<ZYRPackFactory> ZYRPackManager::packFactory() const {
    std::lock_guard lock(seamMutex_);
    return factory_;
}

void ZYRPackManager::setPackWriter(std::shared_ptr<ZYRPackWriter> writer) {
    std::lock_guard lock(seamMutex_);
    writer_ = std::move(writer);
}

std::shared_ptr<ZYRPackWriter> ZYRPackManager::packWriter() const {
    std::lock_guard lock(seamMutex_);
    return writer_;
}

void ZYRPackManager::setVideoDataSink(VideoDataSink sink) {
    std::lock_guard lock(seamMutex_);
    videoSink_ = std::move(sink);
}

void ZYRPackManager::clearClassCache() {
    // The new epoch tells the inputs' listener tables, which hold classes of their own, to start
    // afresh when decodeData() next looks at it.
    tableEpoch_.fetch_add(1, std::memory_order_acq_rel);
    std::lock_guard lock(classCacheMutex_);
    // Old blocks stay allocated: a decoder may still be reading one.
    for (auto& s : classCache_) s.store(nullptr, std::memory_order_release);
}

// Looks the class up in a lazily made block per command set, so that a known id costs no lock. A
// missing class is cached too, as known with a null cls. Two threads may ask the factory for the
// same id at once; both then store its answer.
const ZYRPackClass* ZYRPackManager::classFor(std::uint8_t cmdSet, std::uint8_t cmdID) {
    ClassCacheSet* set = classCache_[cmdSet].load(std::memory_order_acquire);
    if (!set) {
        std::lock_guard lock(classCacheMutex_);
        // Looked up again under the lock: another thread may have made the block since the first
        // load, and a second one would lose the answers already stored.
        set = classCache_[cmdSet].load(std::memory_order_acquire);
        if (!set) {
            classCacheStore_.push_back(std::make_unique<ClassCacheSet>());
            set = classCacheStore_.back().get();
            for (auto& k : set->known) k.store(false, std::memory_order_relaxed);
            for (auto& c : set->cls) c.store(nullptr, std::memory_order_relaxed);
            classCache_[cmdSet].store(set, std::memory_order_release);
        }
    }
    if (set->known[cmdID].load(std::memory_order_acquire)) return set->cls[cmdID].load(std::memory_order_relaxed);
    auto factory = packFactory();
    const ZYRPackClass* cls = factory ? factory->packClassFor(cmdSet, cmdID) : nullptr;
    set->cls[cmdID].store(cls, std::memory_order_relaxed);
    // Stored after cls and with release order, so that a reader who sees known as true also sees
    // the class.
    set->known[cmdID].store(true, std::memory_order_release);
    return cls;
}

// ---- main-queue delivery ------------------------------------------------------

// The decoded batches waiting for the main queue. One drain task at a time is
// on the main queue; it runs a few batches and queues itself again, so other
// main work runs between them. Pushes are counted per (set, id): past a limit
// the oldest of that class is dropped, past the total the oldest of all.
struct ZYRPackManager::Handoff {
    struct Batch {
        std::uint64_t id;
        Deliveries calls;
        std::size_t live;      // packet calls not dropped
        std::size_t scan = 0;  // the packet calls before it are all dropped
    };
    // Where the search for the oldest push of one class goes on.
    struct Cursor {
        std::uint64_t batch = 0;
        std::size_t index = 0;
    };
    using ClassCounts = std::array<std::uint32_t, 65536>;  // by (set << 8 | id)

    // Counts the closes of the command link; a batch of an older one is not heard.
    std::atomic<std::uint64_t> generation{0};
    mutable std::mutex lock;
    // The waiting batches in one vector: the front moves on and the room
    // stays (a deque gave a block back every few batches).
    struct BatchQueue {
        std::vector<Batch> items;
        std::size_t head = 0;
        auto begin() { return items.begin() + static_cast<std::ptrdiff_t>(head); }
        auto end() { return items.end(); }
        bool empty() const { return head == items.size(); }
        std::size_t size() const { return items.size() - head; }
        Batch& front() { return items[head]; }
        Batch& back() { return items.back(); }
        Batch& operator[](std::size_t i) { return items[head + i]; }
        void push_back(Batch&& b) {
            // The passed slots are cleared out when there are at least 1024 and they make up half
            // the vector or more: with head 1024 and 2048 items, 1024 batches move down. Waiting
            // for half keeps the moving cheap per push.
            if (head >= 1024 && head * 2 >= items.size()) {
                items.erase(items.begin(), begin());
                head = 0;
            }
            items.push_back(std::move(b));
        }
        void pop_front() {
            // The passed slot is not destroyed here, so its calls must have been moved out or
            // emptied before, or their packets would stay alive until the vector is cleaned.
            if (++head == items.size()) {
                items.clear();
                head = 0;
            }
        }
        template <class Pred>
        void eraseIf(Pred pred) {
            items.erase(std::remove_if(begin(), end(), pred), items.end());
            if (head == items.size()) {
                items.clear();
                head = 0;
            }
        }
    };
    BatchQueue batches;  // ascending ids
    std::uint64_t nextId = 0;
    bool drainQueued = false;
    std::size_t pending = 0;
    std::size_t shells = 0;  // batches left with nothing to run
    bool counting = false;   // counts (per class) are kept
    // 65536 counters of four bytes come to 256 KiB, which a run without a long backlog does not
    // spend.
    std::unique_ptr<ClassCounts> counts;  // made at the first long backlog
    std::unordered_map<std::uint16_t, Cursor> cursors;  // classes that reached the limit
    std::uint64_t dropped = 0;
    std::uint64_t droppedUnlogged = 0;
    fnd::Micros lastDropLog = 0;

    static constexpr std::size_t kBatchesPerDrainTask = 32;

    // Run batches, emptied with their vectors' room kept: a decode pass
    // takes one instead of growing new vectors. As many as a burst decoded
    // before the main thread runs; the very large ones are let go.
    static constexpr std::size_t kSpareBatches = 512;
    static constexpr std::size_t kSpareCalls = 4096;
    std::vector<Deliveries> spares;
    Deliveries takeSpare() {
        std::lock_guard guard(lock);
        if (spares.empty()) return {};
        Deliveries d = std::move(spares.back());
        spares.pop_back();
        return d;
    }
    // Under the lock; the batch's packets are already released.
    void keepSpare(Deliveries&& d) {
        if (spares.size() >= kSpareBatches || d.packets.capacity() > kSpareCalls) return;
        if (spares.capacity() == 0) spares.reserve(kSpareBatches);
        spares.push_back(std::move(d));
    }
    // Outside the lock: releases what the batch holds (listener code may run
    // in a packet's destructor) and keeps the room.
    static void empty(Deliveries& d) {
        d.snapshots.clear();
        d.packets.clear();
        d.listenerIndex.clear();
        d.completions.clear();
        d.generation = 0;
        d.typed = 0;
    }

    std::uint32_t& countOf(std::uint16_t key) { return (*counts)[key]; }
    static bool isShell(const Batch& b) { return b.live == 0 && b.calls.completions.empty(); }

    void count(Batch& b, std::vector<ZYRPackPtr>& released) {
        // A drop may empty this very batch (its calls are then gone).
        for (std::size_t i = b.scan; i < b.calls.packets.size(); ++i) {
            const PacketCall& call = b.calls.packets[i];
            if (!call.pack) continue;
            // Batches are counted from the front, so the push that goes over the limit makes the
            // oldest counted one of its class go, and drop() brings the count back to the limit.
            if (++countOf(call.classKey) > kMaxPendingPushesPerClass) dropOldestOfClass(call.classKey, released);
        }
    }

    // Drops one waiting push; its packet is released by the caller, outside the lock.
    void drop(Batch& b, std::size_t index, std::uint16_t key, std::vector<ZYRPackPtr>& released) {
        released.push_back(std::move(b.calls.packets[index].pack));
        --countOf(key);  // drops happen only while counting
        --b.live;
        --pending;
        ++dropped;
        ++droppedUnlogged;
        // The batch stays in its place as an emptied shell, since the callers are walking the
        // queue; compact() takes it out later.
        if (isShell(b)) {
            Deliveries empty;
            std::swap(b.calls, empty);
            ++shells;
        }
    }

    // Goes on from the class's cursor instead of the front, so that a flood does not search the
    // same batches again for each drop. Ids ascend, so lower_bound finds the cursor's batch or,
    // when that one has been run or compacted away, the next; the index then starts at 0. Moving
    // past a place is final, because new pushes join at the back.
    void dropOldestOfClass(std::uint16_t key, std::vector<ZYRPackPtr>& released) {
        Cursor& c = cursors[key];
        auto it = std::lower_bound(batches.begin(), batches.end(), c.batch,
                                   [](const Batch& b, std::uint64_t v) { return b.id < v; });
        if (it == batches.end() || it->id != c.batch) c.index = 0;
        for (; it != batches.end(); ++it, c.index = 0) {
            c.batch = it->id;
            auto& packets = it->calls.packets;
            for (c.index = std::max(c.index, it->scan); c.index < packets.size(); ++c.index) {
                const PacketCall& call = packets[c.index];
                if (call.pack && call.classKey == key) {
                    drop(*it, c.index++, key, released);
                    return;
                }
            }
        }
    }

    void dropOldest(std::vector<ZYRPackPtr>& released) {
        for (Batch& b : batches) {
            for (; b.live > 0 && b.scan < b.calls.packets.size(); ++b.scan) {
                if (const PacketCall& call = b.calls.packets[b.scan]; call.pack) {
                    const std::size_t index = b.scan++;
                    drop(b, index, call.classKey, released);
                    return;
                }
            }
        }
    }

    // The drops not yet told, at most once a second.
    std::uint64_t dropsToLog() {
        if (droppedUnlogged == 0) return 0;
        const fnd::Micros now = fnd::Clock::monotonicNow();
        // Drops inside the second stay in droppedUnlogged and join the next line: 300 and then 200
        // within a second of the last log are told later as 500.
        if (lastDropLog != 0 && now - lastDropLog < fnd::kMicrosPerSecond) return 0;
        lastDropLog = now;
        return std::exchange(droppedUnlogged, 0);
    }
    static void logDrops(std::uint64_t n) {
        if (n > 0) fnd::consoleLog("pack hand-off: %@ pushes dropped while the main queue was behind", std::to_string(n));
    }

    void compact() {
        while (!batches.empty() && isShell(batches.front())) {
            batches.pop_front();
            --shells;
        }
        // Shells behind a front that still has calls wait until there are more than 64 and they
        // outnumber the rest, so 65 shells among 100 batches are swept and 65 among 200 stay.
        if (shells > 64 && shells * 2 > batches.size()) {
            batches.eraseIf(isShell);
            shells = 0;
        }
    }
};

// Takes a batch from the decoding thread to the main queue. Under one lock it appends the batch,
// drops old pushes if a limit is passed and decides whether a drain has to be queued; dropped
// packets are released and logged after the lock is gone. Completions are neither counted nor
// dropped, so a waiting request still hears its answer during a flood.
void ZYRPackManager::post(Deliveries&& batch) {
    Handoff& h = *handoff_;
    if (batch.empty()) {
        std::lock_guard lock(h.lock);
        h.keepSpare(std::move(batch));
        return;
    }
    std::vector<ZYRPackPtr> released;  // freed outside the lock
    bool queueDrain = false;
    std::uint64_t toLog = 0;
    {
        std::lock_guard lock(h.lock);
        const std::uint64_t id = h.nextId++;
        const std::size_t n = batch.packets.size();
        h.batches.push_back(Handoff::Batch{id, std::move(batch), n});
        h.pending += n;
        if (h.counting) {
            h.count(h.batches.back(), released);
        } else if (h.pending > kMaxPendingPushesPerClass) {
            // Only a backlog this long can hold too many of one class: from
            // here until the queue is empty again the classes are counted.
            h.counting = true;
            if (!h.counts) h.counts = std::make_unique<Handoff::ClassCounts>();  // zeroed
            // Catches up on the batches queued before counting began, front first, so the drops
            // hit the oldest pushes.
            for (std::size_t b = 0; b < h.batches.size(); ++b) h.count(h.batches[b], released);
        }
        while (h.pending > kMaxPendingPushes) h.dropOldest(released);
        if (!released.empty()) {
            h.compact();
            toLog = h.dropsToLog();
        }
        // exchange sets the flag and returns the old one: the first post after an idle time queues
        // a drain, the following ones find true and leave the work to that task.
        queueDrain = !std::exchange(h.drainQueued, true);
    }
    released.clear();
    Handoff::logDrops(toLog);
    // The task holds the Handoff and not the manager, so it can still run after the manager has
    // been destroyed.
    if (queueDrain) dispatch::asyncMain([h = handoff_] { drain(h); });
}

// Runs up to 32 batches and then queues itself again, even if nothing is left; the next task finds
// the queue empty and clears drainQueued under the same lock as post(), so a batch posted at that
// moment is not stranded. Listener code runs outside the lock and may therefore cause new posts.
void ZYRPackManager::drain(const std::shared_ptr<Handoff>& handoff) {
    Handoff& h = *handoff;
    Deliveries b;
    for (std::size_t n = 0; n < Handoff::kBatchesPerDrainTask; ++n) {
        Handoff::empty(b);
        {
            std::unique_lock lock(h.lock);
            if (n > 0) h.keepSpare(std::exchange(b, Deliveries{}));
            if (h.batches.empty()) {
                h.drainQueued = false;
                // The last drops of a flood are told once the backlog is gone.
                const std::uint64_t toLog = h.dropsToLog();
                lock.unlock();
                Handoff::logDrops(toLog);
                return;
            }
            Handoff::Batch& front = h.batches.front();
            // The batch's calls leave the class counts here, except the dropped ones, which drop()
            // has already taken off.
            if (h.counting)
                for (std::size_t i = front.scan; i < front.calls.packets.size(); ++i)
                    if (const PacketCall& call = front.calls.packets[i]; call.pack) --h.countOf(call.classKey);
            h.pending -= front.live;
            if (h.pending == 0) h.counting = false;  // every count is back at 0
            if (Handoff::isShell(front)) --h.shells;
            b = std::move(front.calls);
            h.batches.pop_front();
        }
        // The generation is compared just before the run, so a link closed while the batch waited
        // is noticed too.
        run(b, b.generation != h.generation.load(std::memory_order_acquire));
    }
    Handoff::empty(b);
    {
        std::lock_guard lock(h.lock);
        h.keepSpare(std::move(b));
    }
    dispatch::asyncMain([handoff] { drain(handoff); });
}

// Runs a batch's calls in the order in which its frames were decoded, packets and completions
// interleaved. If the link was closed since the decode, pushes are ignored and the completions
// hear a time-out, so their callers still get an end.
void ZYRPackManager::run(Deliveries& b, bool linkClosed) {
    if (linkClosed) {
        // Heard after the link's loss, they would count for the next link.
        for (CompletionCall& c : b.completions)
            if (c.completion) c.completion(nullptr, PackStateTimeout);
        return;
    }
    auto runPacket = [&b](const PacketCall& call) {
        if (!call.pack) return;  // dropped while waiting
        const ListenerList& list = *b.snapshots[call.snapshot];
        for (std::uint32_t k = call.first; k < call.first + call.count; ++k) {
            const auto& record = list[b.listenerIndex[k]];
            // The target may have gone (or the record been removed, also
            // by an earlier call of this batch) since the packet was matched.
            if (record->isRemoved()) continue;
            // Held in a local until the block returns, so that the target cannot be destroyed in
            // the middle of its own call.
            auto target = record->target().lock();
            if (target && record->block()) record->block()(call.pack);
        }
    };
    std::size_t next = 0;
    for (CompletionCall& c : b.completions) {
        // afterPackets is the number of packet calls that come first: with 4, calls 0 to 3 run
        // before the completion. Packets after the last completion are run by the loop below.
        for (; next < c.afterPackets && next < b.packets.size(); ++next) runPacket(b.packets[next]);
        if (c.completion) c.completion(c.pack, c.state);
    }
    for (; next < b.packets.size(); ++next) runPacket(b.packets[next]);
}

std::size_t ZYRPackManager::pendingPushCount() const {
    std::lock_guard lock(handoff_->lock);
    return handoff_->pending;
}

std::uint64_t ZYRPackManager::droppedPushCount() const {
    std::lock_guard lock(handoff_->lock);
    return handoff_->dropped;
}

// Queued and not called directly, so the completion runs neither inside sendPack() nor under a
// lock its caller may hold.
void ZYRPackManager::postCompletion(ZYRPackCompletion completion, ZYRPackPtr reply, unsigned state) {
    if (!completion) return;
    dispatch::asyncMain([c = std::move(completion), r = std::move(reply), state] { c(r, state); });
}

// ---- sending ------------------------------------------------------------------

std::uint16_t ZYRPackManager::nextSeqNum() {
    // Hands out 0 to 10000 and then 0 again: from 9999 the stored number becomes 10000, from 10000
    // it becomes 0. On a failed exchange cur is reloaded with the value another thread stored, so
    // callers at the same moment get different numbers.
    std::uint16_t cur = curSeqNum_.load();
    std::uint16_t next;
    do {
        next = cur < kMaxSeqNum ? static_cast<std::uint16_t>(cur + 1) : 0;
    } while (!curSeqNum_.compare_exchange_weak(cur, next));
    return cur;
}

bool ZYRPackManager::sendPack(const ZYRPackPtr& pack, ZYRPackCompletion completion) {
    return sendPack(pack, 0u, std::move(completion));
}

bool ZYRPackManager::sendPack(const ZYRPackPtr& pack, unsigned option, ZYRPackCompletion completion) {
    return sendRoad(pack, std::move(completion), [this, option](const ZYRPackPtr& p) { cancelPack(p, option); });
}

bool ZYRPackManager::sendPack(const ZYRPackPtr& pack, const fnd::Data& mask, ZYRPackCompletion completion) {
    return sendRoad(pack, std::move(completion), [this, &mask](const ZYRPackPtr& p) { cancelPackWithMaskData(mask, p); });
}

// The common way of the sendPack() variants, which differ in the cancelStep. False is returned for
// a null pack and for nothing else; a failed write is told through the completion, for queued
// requests by the timers' time-out. A response pack is written without a new sequence number, and
// its completion is not used.
bool ZYRPackManager::sendRoad(const ZYRPackPtr& pack, ZYRPackCompletion completion,
                              const std::function<void(const ZYRPackPtr&)>& cancelStep) {
    if (!pack) {
        fnd::consoleLog("错误：发送了一个空的包");
        return false;
    }
    if (pack->isResponse()) {
        directSendPack(pack);
        return true;
    }
    pack->extHeader()->setSeqNum(nextSeqNum());

    if (pack->extHeader()->isNeedRes() != 0) {
        pack->setCompletion(std::move(completion));
        switch (pack->retryType()) {
            case RetryTypeSync: {
                // Queued before it is written, so an immediate reply finds it.
                pack->prepareEncode();
                // isDue() goes by the send time, so the stamp has to be there before the timer can
                // see the pack; directSendPack() renews it at the write.
                pack->markSent();
                {
                    std::lock_guard lock(syncMutex_);
                    syncWaitingQueue_.push_back(pack);
                    syncWaiting_.store(!syncWaitingQueue_.empty(), std::memory_order_release);
                }
                directSendPack(pack);
                break;
            }
            case RetryTypeAsync: {
                // Earlier waiting requests that this one replaces are cancelled before it joins
                // the queue; their completions get PackStateCancelled.
                cancelStep(pack);
                pack->prepareEncode();
                pack->markSent();
                {
                    std::lock_guard lock(asyncMutex_);
                    asyncWaitingQueue_.push_back(pack);
                    asyncWaiting_.store(!asyncWaitingQueue_.empty(), std::memory_order_release);
                }
                directSendPack(pack);
                break;
            }
            default: {
                const bool written = directSendPack(pack);
                // No queue holds this pack, so a written frame counts as replied, with a null
                // reply packet.
                postCompletion(pack->takeCompletion(), nullptr, written ? PackStateReplied : PackStateTimeout);
                break;
            }
        }
        return true;
    }

    const bool written = directSendPack(pack);
    postCompletion(std::move(completion), nullptr, written ? PackStateReplied : PackStateTimeout);
    return true;
}

bool ZYRPackManager::directSendPack(const ZYRPackPtr& pack) {
    if (!pack) return false;
    // One lock over encoding and writing keeps a timer's resend and a caller's new frame from
    // running into each other.
    std::lock_guard lock(writeMutex_);
    auto writer = packWriter();
    bool written = false;
    if (writer) {
        const fnd::Data* frame = pack->encode();
        if (frame) written = writer->writePackData(*frame);
    }
    // Stamped also after a failed write, or the timers would find the pack due again at their next
    // look and spend its retries within a few tenths of a second.
    pack->markSent();
    if (written) pack->printSendData();
    return written;
}

// ---- cancelling ---------------------------------------------------------------

void ZYRPackManager::cancelWhere(const std::function<bool(const ZYRPackPtr&)>& test) {
    // The test may be caller code: run it on a snapshot, outside the lock,
    // then take out whatever matched and is still waiting.
    std::vector<ZYRPackPtr> snapshot;
    {
        std::lock_guard lock(asyncMutex_);
        snapshot.assign(asyncWaitingQueue_.begin(), asyncWaitingQueue_.end());
    }
    std::vector<ZYRPackPtr> matched;
    for (const ZYRPackPtr& p : snapshot)
        if (test(p)) matched.push_back(p);
    if (matched.empty()) return;
    std::vector<ZYRPackPtr> cancelled;
    {
        std::lock_guard lock(asyncMutex_);
        // A reply may have taken a matched request between the two locks. Collecting what is
        // really removed here keeps such a request from being told it was cancelled.
        auto it = std::remove_if(asyncWaitingQueue_.begin(), asyncWaitingQueue_.end(), [&](const ZYRPackPtr& p) {
            if (std::find(matched.begin(), matched.end(), p) == matched.end()) return false;
            cancelled.push_back(p);
            return true;
        });
        asyncWaitingQueue_.erase(it, asyncWaitingQueue_.end());
        asyncWaiting_.store(!asyncWaitingQueue_.empty(), std::memory_order_release);
    }
    for (const ZYRPackPtr& p : cancelled) postCompletion(p->takeCompletion(), nullptr, PackStateCancelled);
}

void ZYRPackManager::cancelPackWithFliter(const std::function<bool(const ZYRPackPtr&)>& filter) {
    if (!filter) return;
    cancelWhere(filter);
}

// The options form a ladder. CancelOptionSameCommand cancels waiting requests with the same
// command set and id, CancelOptionSameReceiver also wants the same receiver, and
// CancelOptionSameBody also the same body bytes. The pack itself is passed over, so it can be
// given here while it waits.
void ZYRPackManager::cancelPack(const ZYRPackPtr& pack, unsigned option) {
    if (!pack || option == CancelOptionNone || option > CancelOptionSameBody) return;
    const PackExtHeader ext = *pack->extHeader();
    cancelWhere([&](const ZYRPackPtr& w) {
        if (w == pack) return false;
        const PackExtHeader& we = *w->extHeader();
        if (we.cmdSet != ext.cmdSet || we.cmdID != ext.cmdID) return false;
        if (option == CancelOptionSameCommand) return true;
        if (we.receiver != ext.receiver) return false;
        if (option == CancelOptionSameReceiver) return true;
        if (w->bodyLength() != pack->bodyLength()) return false;
        if (pack->bodyLength() <= 0) return true;
        if (!w->body() || !pack->body()) return w->body() == pack->body();
        return std::memcmp(w->body(), pack->body(), static_cast<std::size_t>(pack->bodyLength())) == 0;
    });
}

void ZYRPackManager::cancelPackWithMaskData(const fnd::Data& mask, const ZYRPackPtr& pack) {
    if (!pack) return;
    cancelWhere([&](const ZYRPackPtr& w) { return w != pack && w->checkWithMaskData(mask, *pack); });
}

void ZYRPackManager::clearAllPackInSyncQueue() {
    // Every dropped request still hears of it (cancelled), so no caller waits for ever.
    std::deque<ZYRPackPtr> dropped;
    {
        std::lock_guard lock(syncMutex_);
        dropped.swap(syncWaitingQueue_);
        syncWaiting_.store(false, std::memory_order_release);
    }
    for (const ZYRPackPtr& p : dropped) postCompletion(p->takeCompletion(), nullptr, PackStateCancelled);
}

void ZYRPackManager::resetCache() {
    {
        std::lock_guard lock(syncMutex_);
        syncWaitingQueue_.clear();
        syncWaiting_.store(!syncWaitingQueue_.empty(), std::memory_order_release);
    }
    std::lock_guard lock(asyncMutex_);
    asyncWaitingQueue_.clear();
    asyncWaiting_.store(!asyncWaitingQueue_.empty(), std::memory_order_release);
}

// ---- retry timers -------------------------------------------------------------

void ZYRPackManager::startCommandimer() {
    ZYR_ASSERT_MAIN_THREAD();
    if (!syncCommandsTimer_)
        syncCommandsTimer_ = fnd::Timer::scheduledOn(fnd::RunLoop::main(), kRetryTimerInterval, true,
                                                     [this](fnd::Timer&) { sendSyncCommands(); });
    if (!asyncCommandsTimer_)
        asyncCommandsTimer_ = fnd::Timer::scheduledOn(fnd::RunLoop::main(), kRetryTimerInterval, true,
                                                      [this](fnd::Timer&) { sendAsyncCommands(); });
}

void ZYRPackManager::stopCommandTiemr() {
    ZYR_ASSERT_MAIN_THREAD();
    invalidateCommandTimers();
}

// Resetting the pointers lets startCommandimer() make new timers after a stop, as it skips a timer
// that exists. A second call finds null pointers and does nothing.
void ZYRPackManager::invalidateCommandTimers() {
    if (syncCommandsTimer_) syncCommandsTimer_->invalidate();
    if (asyncCommandsTimer_) asyncCommandsTimer_->invalidate();
    syncCommandsTimer_.reset();
    asyncCommandsTimer_.reset();
}

void ZYRPackManager::sendSyncCommands() {
    ZYRPackPtr resend, expired;
    {
        std::lock_guard lock(syncMutex_);
        if (syncWaitingQueue_.empty()) return;
        const ZYRPackPtr& head = syncWaitingQueue_.front();
        if (!isDue(*head, fnd::Clock::monotonicNow())) return;
        if (head->retryTime() > 0) {
            // Written (and stamped) right after the lock, on this thread,
            // before the next pass can look at it again.
            head->setRetryTime(head->retryTime() - 1);
            resend = head;
        } else {
            expired = head;
            syncWaitingQueue_.pop_front();
            syncWaiting_.store(!syncWaitingQueue_.empty(), std::memory_order_release);
        }
    }
    // Written outside the queue lock: a link that answers at once re-enters
    // the receive road, which takes this lock.
    if (resend) directSendPack(resend);
    if (expired) postCompletion(expired->takeCompletion(), nullptr, PackStateTimeout);
}

// Unlike the sync pass, looks at each waiting request, so one without an answer does not hold up
// the others. Writes and completions follow after the lock, for the reason given in
// sendSyncCommands().
void ZYRPackManager::sendAsyncCommands() {
    std::vector<ZYRPackPtr> resend, expired;
    {
        std::lock_guard lock(asyncMutex_);
        if (asyncWaitingQueue_.empty()) return;
        const fnd::Micros now = fnd::Clock::monotonicNow();
        auto it = std::remove_if(asyncWaitingQueue_.begin(), asyncWaitingQueue_.end(), [&](const ZYRPackPtr& p) {
            if (!isDue(*p, now)) return false;
            if (p->retryTime() > 0) {
                p->setRetryTime(p->retryTime() - 1);
                resend.push_back(p);
                return false;
            }
            expired.push_back(p);
            return true;
        });
        asyncWaitingQueue_.erase(it, asyncWaitingQueue_.end());
        asyncWaiting_.store(!asyncWaitingQueue_.empty(), std::memory_order_release);
    }
    for (const ZYRPackPtr& p : resend) directSendPack(p);
    for (const ZYRPackPtr& p : expired) postCompletion(p->takeCompletion(), nullptr, PackStateTimeout);
}

std::size_t ZYRPackManager::syncWaitingCount() const {
    std::lock_guard lock(syncMutex_);
    return syncWaitingQueue_.size();
}

std::size_t ZYRPackManager::asyncWaitingCount() const {
    std::lock_guard lock(asyncMutex_);
    return asyncWaitingQueue_.size();
}

std::size_t ZYRPackManager::listenerCount() const {
    std::lock_guard lock(listenMutex_);
    return listenQueue_->size();
}

// ---- listeners ----------------------------------------------------------------

void ZYRPackManager::replaceListeners(ListenerList list) {
    // The list is replaced whole and not changed in place, because decoders and waiting batches
    // hold the old one and index into it. The new pointer is also what tells decodeData() to
    // rebuild its tables. Call with listenMutex_ held.
    listenQueue_ = std::make_shared<const ListenerList>(std::move(list));
}

void ZYRPackManager::addListenerRecord(const std::shared_ptr<ZYRPackTargetBlock>& record) {
    std::lock_guard lock(listenMutex_);
    ListenerList list = *listenQueue_;
    list.push_back(record);
    replaceListeners(std::move(list));
}

template <class Pred>
void ZYRPackManager::removeListenersWhere(Pred pred) {
    std::lock_guard lock(listenMutex_);
    ListenerList list = *listenQueue_;
    std::erase_if(list, [&](const std::shared_ptr<ZYRPackTargetBlock>& r) {
        const bool drop = !r->isLive() || pred(*r);
        // Batches already waiting still refer to the record through their snapshot; the mark makes
        // run() pass over it.
        if (drop) r->markRemoved();
        return drop;
    });
    replaceListeners(std::move(list));
}

// Adds a record for cls and, if cls is or derives from a radio on-screen-display push, a second
// one for the flight controller's counterpart: a listener for set 9, id 1 also hears set 3, id 67.
// The second record keeps cls as its registered class, by which removeListenPackClass() finds
// both. If the factory has no class for one of the two commands, the second record is left out.
void ZYRPackManager::addListenPackClass(const ZYRPackClass& cls, const std::shared_ptr<void>& target,
                                        ZYRPackListenBlock block) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!target || !block) return;
    addListenerRecord(std::make_shared<ZYRPackTargetBlock>(target, block, cls));
    const std::pair<std::uint8_t, std::uint8_t> aliases[][2] = {
        {{kSetOFDM, kOFDMPushOsd}, {kSetMC, kMCPushOsd}},
        {{kSetOFDM, kOFDMPushLowFreqOsd}, {kSetMC, kMCPushLowFreqOsd}},
    };
    for (const auto& a : aliases) {
        const ZYRPackClass* radio = classFor(a[0].first, a[0].second);
        const ZYRPackClass* mc = classFor(a[1].first, a[1].second);
        if (radio && mc && cls.isSubclassOf(*radio))
            addListenerRecord(std::make_shared<ZYRPackTargetBlock>(target, block, *mc, cls));
    }
}

fnd::Observation ZYRPackManager::listenPackClass(const ZYRPackClass& cls, ZYRPackListenBlock block) {
    return fnd::Observation::forTarget(
        [&](const std::shared_ptr<void>& target) { addListenPackClass(cls, target, std::move(block)); });
}

void ZYRPackManager::removeListenPackClass(const ZYRPackClass& cls, const void* target) {
    ZYR_ASSERT_MAIN_THREAD();
    // The flight-controller record added for a radio listener goes with it.
    removeListenersWhere([&](const ZYRPackTargetBlock& r) {
        return r.targetAddress() == target && &r.registeredClass() == &cls;
    });
}

void ZYRPackManager::removeListenerForTarget(const void* target) {
    ZYR_ASSERT_MAIN_THREAD();
    removeListenersWhere([&](const ZYRPackTargetBlock& r) { return r.targetAddress() == target; });
}

// ---- receiving ----------------------------------------------------------------

void ZYRPackManager::receiveCommandData(const fnd::Data& data) { decodeData(data.bytes(), data.size(), buffer_); }
// Each input has its own buffer, so a partial frame from one link is not joined with bytes of
// another.
void ZYRPackManager::receiveSeparatorData(const fnd::Data& data) { decodeData(data.bytes(), data.size(), separatorBuffer_); }
void ZYRPackManager::receiveDownloadData(const fnd::Data& data) { decodeData(data.bytes(), data.size(), downloadBuffer_); }
void ZYRPackManager::receiveUdtCameraCommandData(const fnd::Data& data) {
    decodeData(data.bytes(), data.size(), udtCameraCommandBuffer_);
}
void ZYRPackManager::receiveCommandBytes(const std::uint8_t* bytes, std::size_t length) {
    decodeData(bytes, length, buffer_);
}

void ZYRPackManager::processVideoData(const std::uint8_t* bytes, int length) {
    VideoDataSink sink;
    {
        std::lock_guard lock(seamMutex_);
        sink = videoSink_;
    }
    if (sink && bytes && length > 0) sink(bytes, length);
}

void ZYRPackManager::commandLinkClosed() {
    // Counted first: a decode that holds an input now posts a batch of the closed link.
    handoff_->generation.fetch_add(1, std::memory_order_acq_rel);
    for (ZYRPackInputBuffer* input : {&buffer_, &separatorBuffer_, &downloadBuffer_, &udtCameraCommandBuffer_}) {
        std::lock_guard lock(input->lock);
        input->bytes.clear();
    }
}

std::uint64_t ZYRPackManager::linkGeneration() const { return handoff_->generation.load(std::memory_order_acquire); }

void ZYRPackListenerTable::reset() {
    // Rows stay allocated for reuse. Entries and indices have to go together, since first and
    // count of an entry refer to places in indices.
    for (auto& row : rows)
        if (row) row->fill(Entry{});
    version0 = Entry{};
    indices.clear();
}

// Decodes one read of a link and keeps what is left of an unfinished frame in input.bytes for the
// next. input.lock is held for the whole pass, so calls on one input take turns while different
// inputs can decode at the same time. The batch is posted after the lock is released.
void ZYRPackManager::decodeData(const std::uint8_t* bytes, std::size_t length, ZYRPackInputBuffer& input) {
    Deliveries out = handoff_->takeSpare();
    // Room for the calls of a typical read at once (frames of a few dozen bytes).
    if (length >= 256) {
        out.packets.reserve(length / 64);
        out.listenerIndex.reserve(length / 64);
    }
    {
        std::lock_guard lock(input.lock);
        // Read before a frame is cut: a pass that took its number before a link close keeps the
        // old one, and run() then skips its pushes.
        out.generation = linkGeneration();
        // One look at the listener list per pass; the table follows it.
        ZYRPackListenerTable& table = input.listeners;
        {
            ListenerSnapshot current;
            {
                std::lock_guard listenLock(listenMutex_);
                current = listenQueue_;
            }
            const std::uint64_t epoch = tableEpoch_.load(std::memory_order_acquire);
            // The entries hold classes and list positions, so they are void as soon as the list or
            // the class cache is a different one.
            if (table.list != current || table.tableEpoch != epoch) {
                table.reset();
                table.list = std::move(current);
                table.tableEpoch = epoch;
            }
        }
        if (input.bytes.empty()) {
            // Nothing pending: cut frames straight from the caller's bytes and
            // keep only a trailing partial frame.
            if (length > 0 && bytes) {
                const std::size_t used = decodeRun(bytes, length, table, out);
                if (used < length) input.bytes.append(bytes + used, length - used);
            }
        } else {
            // A partial frame waits: only as many new bytes as the longest
            // frame join it; once the decoder is past it, the rest is cut from
            // the caller's bytes as above.
            const std::size_t pending = input.bytes.size();
            const std::size_t joined = bytes ? std::min(length, static_cast<std::size_t>(kPackMaxLength)) : 0;
            if (joined) input.bytes.append(bytes, joined);
            const std::size_t used = decodeRun(input.bytes.bytes(), input.bytes.size(), table, out);
            // used counts from the start of the old bytes: with 10 pending and 90 used, the first
            // 80 new bytes are done and from is 80. The buffer is cleared because a tail joined to
            // it is also in the caller's bytes, from which it is decoded and kept once.
            if (used >= pending) {
                input.bytes.clear();
                const std::size_t from = used - pending;
                if (from < length) {
                    const std::size_t rest = decodeRun(bytes + from, length - from, table, out);
                    if (from + rest < length) input.bytes.append(bytes + from + rest, length - from - rest);
                }
            } else {
                // Still inside the old bytes: a frame there lacks more than
                // the longest frame's worth, so every new byte was joined.
                input.bytes.erase(0, used);
            }
        }
        // Records of released targets leave at the first pass that types a frame.
        if (out.typed > 0) {
            const ListenerList& list = *table.list;
            if (std::any_of(list.begin(), list.end(), [](const auto& r) { return !r->isLive(); })) dropDeadListeners();
        }
    }
    post(std::move(out));
}

// Finds the class and matching listeners for a frame, working them out once per command until the
// table is reset. Byte 9 is the set and byte 10 the id; the version is the upper six bits of the
// 16-bit word at byte 1, so 0x0437 gives 1. The entry stores a start and a count and no pointer,
// because indices may move when it grows.
const ZYRPackListenerTable::Entry& ZYRPackManager::listenersOf(ZYRPackListenerTable& table, const std::uint8_t* frame,
                                                               int length) {
    static const ZYRPackListenerTable::Entry kNone{};
    const int version = readU16(frame + 1) >> 10;
    ZYRPackListenerTable::Entry* e = nullptr;
    if (version == 1) {
        if (length < kPackHeaderSize + kPackExtHeaderSize) return kNone;
        auto& row = table.rows[frame[9]];
        if (!row) row = std::make_unique<ZYRPackListenerTable::Row>();
        e = &(*row)[frame[10]];
        if (!e->known) e->cls = classFor(frame[9], frame[10]);
    } else if (version == 0) {
        e = &table.version0;
        if (!e->known) e->cls = &ZYRBasePack::staticPackClass();
    } else {
        return kNone;
    }
    if (!e->known) {
        e->known = true;
        e->first = static_cast<std::uint32_t>(table.indices.size());
        if (e->cls) {
            const ListenerList& list = *table.list;
            for (std::size_t i = 0; i < list.size(); ++i)
                if (e->cls->isSubclassOf(list[i]->listenClass())) table.indices.push_back(static_cast<std::uint32_t>(i));
        }
        e->count = static_cast<std::uint32_t>(table.indices.size()) - e->first;
    }
    return *e;
}

// Cuts frames until the bytes run out and returns how many are used up; what follows is the start
// of a partial frame for the caller to keep. Five bytes without kPackSOF, a good frame of 20 and
// two bytes beginning with kPackSOF return 25.
std::size_t ZYRPackManager::decodeRun(const std::uint8_t* bytes, std::size_t length, ZYRPackListenerTable& table,
                                      Deliveries& out) {
    std::size_t pos = 0;
    for (;;) {
        if (pos >= length) return length;
        // Frames lie back to back: the search is for the bytes between them.
        if (bytes[pos] != kPackSOF) {
            const void* sof = std::memchr(bytes + pos, kPackSOF, length - pos);
            if (!sof) {
                noSofLog_.log("没有收到标志位");
                return length;
            }
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(sof) - bytes);
        }
        // The header check waits for four bytes; with fewer, the place of the kPackSOF is
        // returned, so they are kept for the next read.
        if (length - pos <= 3) return pos;
        // A header with a good CRC-8 but a length below the smallest frame is
        // no frame either: skipping one byte keeps the decoder moving.
        const int frameLength = frameLengthOfHeader(bytes + pos);
        if (frameLength == 0) {
            pos += 1;
            badHeaderLog_.log("头检验不通过");
            continue;
        }
        const std::size_t L = static_cast<std::size_t>(frameLength);
        if (length - pos < L) return pos;
        // The CRC-16 runs over the frame with its stored checksum, which gives 0 for an intact
        // one. On a mismatch just 4 bytes are passed over, so a real frame that begins further
        // inside the supposed one is still found.
        if (packet_crc16_check(bytes + pos, L, kPackCRC16Seed) != 0) {
            pos += 4;
            const std::size_t n = std::min(L, length - pos);
            badCrcLog_.logWith([&] { return fnd::format("包校验不通过,%@", fnd::Data(bytes + pos, n).toHex(true)); });
            continue;
        }
        const ZYRPackListenerTable::Entry& e = listenersOf(table, bytes + pos, frameLength);
        if (e.cls) ++out.typed;
        // A frame no listener hears and no request waits for makes no packet.
        if (e.cls && (e.count > 0 || syncWaiting_.load(std::memory_order_acquire) ||
                      asyncWaiting_.load(std::memory_order_acquire))) {
            if (ZYRPackPtr pack = decodeAs(e.cls, bytes + pos, frameLength))
                deliverInto(std::move(pack), table.list, table.indices.data() + e.first, e.count, out);
        }
        pos += L;
    }
}

// Types a single complete frame for a caller, choosing the class as listenersOf() does but without
// listeners or queues. Too short a frame, a version other than 0 and 1 or a command without a
// class gives null.
ZYRPackPtr ZYRPackManager::mapPackWithData(const std::uint8_t* bytes, int length) {
    if (!bytes || length < kPackHeaderSize) return nullptr;
    const int version = readU16(bytes + 1) >> 10;
    const ZYRPackClass* cls = nullptr;
    if (version == 1) {
        if (length < kPackHeaderSize + kPackExtHeaderSize) return nullptr;
        cls = classFor(bytes[9], bytes[10]);
    } else if (version == 0) {
        cls = &ZYRBasePack::staticPackClass();
    }
    return decodeAs(cls, bytes, length);
}

ZYRPackPtr ZYRPackManager::decodeAs(const ZYRPackClass* cls, const std::uint8_t* bytes, int length) {
    if (!cls) return nullptr;
    ZYRPackPtr pack = cls->createReceived();
    if (!pack) return nullptr;
    if (!pack->decode(bytes, length)) {
        // Delivering half-read fields would hand listeners a wrong packet.
        undecodableLog_.log("包解析失败,%@", std::string(pack->className()));
        return nullptr;
    }
    pack->printReceiveData();
    return pack;
}

// For a packet that is already decoded: it takes the same way to listeners and requests as one cut
// from bytes, in a batch of its own.
void ZYRPackManager::receivePack(const ZYRPackPtr& pack) {
    if (!pack) return;
    Deliveries out;
    out.generation = linkGeneration();
    receivePackInto(pack, out);
    post(std::move(out));
}

void ZYRPackManager::receivePackInto(ZYRPackPtr pack, Deliveries& out) {
    const ZYRPackClass& cls = pack->packClass();
    ListenerSnapshot snapshot;
    std::vector<std::uint32_t> matched;
    {
        std::lock_guard lock(listenMutex_);
        snapshot = listenQueue_;
        const ListenerList& list = *snapshot;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (cls.isSubclassOf(list[i]->listenClass())) matched.push_back(static_cast<std::uint32_t>(i));
    }
    deliverInto(std::move(pack), snapshot, matched.data(), matched.size(), out);
    const ListenerList& list = *snapshot;
    if (std::any_of(list.begin(), list.end(), [](const auto& r) { return !r->isLive(); })) dropDeadListeners();
}

void ZYRPackManager::dropDeadListeners() {
    std::lock_guard lock(listenMutex_);
    // Looked at afresh under the lock, as the list may have changed since the caller's check.
    // Nothing is replaced if no record has died, because a new list makes the inputs rebuild their
    // tables.
    const ListenerList& list = *listenQueue_;
    ListenerList live;
    live.reserve(list.size());
    for (const auto& r : list)
        if (r->isLive()) live.push_back(r);
    if (live.size() != list.size()) replaceListeners(std::move(live));
}

// Puts a packet's calls into the batch: its live listeners as positions in the snapshot, and the
// completion of a request it answers. The head of the sync queue is tried first, then the async
// queue from the front; a packet ends one request at most.
void ZYRPackManager::deliverInto(ZYRPackPtr pack, const ListenerSnapshot& snapshot, const std::uint32_t* matched,
                                 std::size_t matchedCount, Deliveries& out) {
    const auto first = static_cast<std::uint32_t>(out.listenerIndex.size());
    const ListenerList& list = *snapshot;
    for (std::size_t k = 0; k < matchedCount; ++k)
        if (list[matched[k]]->isLive()) out.listenerIndex.push_back(matched[k]);
    // The batch holds the snapshot so that the stored positions stay valid after the list is
    // replaced; consecutive packets matched against the same list share one entry.
    if (out.listenerIndex.size() > first && (out.snapshots.empty() || out.snapshots.back() != snapshot))
        out.snapshots.push_back(snapshot);
    const auto count = static_cast<std::uint32_t>(out.listenerIndex.size() - first);
    // The packet's own listener call, if there is one, comes before the completion: with 3 calls
    // in the batch this gives 4 with listeners and 3 without.
    const std::size_t packetsBefore = out.packets.size() + (count > 0 ? 1 : 0);

    ZYRPackCompletion completion;
    if (syncWaiting_.load(std::memory_order_acquire)) {
        std::lock_guard lock(syncMutex_);
        // Just the head may match, so sync requests are answered in the order in which they were
        // queued.
        if (!syncWaitingQueue_.empty() && syncWaitingQueue_.front()->isPairToPack(*pack)) {
            ZYRPackPtr request = std::move(syncWaitingQueue_.front());
            syncWaitingQueue_.pop_front();
            syncWaiting_.store(!syncWaitingQueue_.empty(), std::memory_order_release);
            completion = request->takeCompletion();
            if (!completion) completion = [](const ZYRPackPtr&, unsigned) {};  // matched: stop searching
        }
    }
    if (!completion && asyncWaiting_.load(std::memory_order_acquire)) {
        ZYRPackPtr request;
        {
            std::lock_guard lock(asyncMutex_);
            for (auto it = asyncWaitingQueue_.begin(); it != asyncWaitingQueue_.end(); ++it) {
                if ((*it)->isPairToPack(*pack)) {
                    request = std::move(*it);
                    asyncWaitingQueue_.erase(it);
                    break;
                }
            }
            asyncWaiting_.store(!asyncWaitingQueue_.empty(), std::memory_order_release);
        }
        if (request) completion = request->takeCompletion();
    }
    // Copies pack, so this has to stay before the move into out.packets below; after the move the
    // completion would get null.
    if (completion) out.completions.push_back(CompletionCall{packetsBefore, std::move(completion), pack, PackStateReplied});
    if (count > 0) {
        const PackExtHeader& e = *pack->extHeader();
        // Set 3 and id 67 give 3 * 256 + 67 = 835, the class key by which the Handoff counts
        // pushes.
        const auto key = static_cast<std::uint16_t>(e.cmdSet << 8 | e.cmdID);
        out.packets.push_back(PacketCall{std::move(pack), static_cast<std::uint32_t>(out.snapshots.size() - 1), first, count, key});
    }
}
