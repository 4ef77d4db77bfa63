#pragma once
// The application's packet engine: numbers and writes requests, keeps the
// ones that wait for a reply in two waiting queues, resends them from two
// 0.1 s timers, cuts four input byte streams into checked frames, types each
// through the command table, hands it to the listeners of its class and
// matches replies to their requests. Every completion and listener call runs
// asynchronously on the main queue.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "fnd/Console.h"
#include "fnd/Data.h"
#include "fnd/Observation.h"
#include "protocol/frame/ZYRPackFactory.h"
#include "protocol/ZYRPackTargetBlock.h"
#include "protocol/ZYRPackWriter.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/frame/ZYRPackTypes.h"

namespace fnd {
class Timer;
class SingletonRegistry;
}

// Which listener records hear each command (set, id) of one listener list,
// and the command's class: found on first sight of the command, forgotten
// when the list or the command table changes.
struct ZYRPackListenerTable {
    struct Entry {
        const ZYRPackClass* cls = nullptr;
        std::uint32_t first = 0;  // range in indices
        std::uint32_t count = 0;
        bool known = false;
    };
    using Row = std::array<Entry, 256>;
    std::shared_ptr<const std::vector<std::shared_ptr<ZYRPackTargetBlock>>> list;
    std::uint64_t tableEpoch = 0;
    std::array<std::unique_ptr<Row>, 256> rows;  // by set, made on first sight
    Entry version0;
    std::vector<std::uint32_t> indices;
    void reset();
};

// One input byte stream with its partial frame and its own lock, under which
// its listener table is read and filled.
struct ZYRPackInputBuffer {
    std::mutex lock;
    fnd::Data bytes;
    ZYRPackListenerTable listeners;
};

class ZYRPackManager {
public:
    static std::shared_ptr<ZYRPackManager> sharedInstance();
    // The shared manager when it is alive; never creates one (its timers
    // belong to the main thread, so only the main thread may create it).
    static std::shared_ptr<ZYRPackManager> existingInstance();

    ZYRPackManager();  // init: buffers, queues, curSeqNum 0, the retry timers
    ~ZYRPackManager();
    ZYRPackManager(const ZYRPackManager&) = delete;
    ZYRPackManager& operator=(const ZYRPackManager&) = delete;

    // ---- seams ----------------------------------------------------------
    // Typing of received frames (default: the command table).
    void setPackFactory(std::shared_ptr<ZYRPackFactory> factory);
    std::shared_ptr<ZYRPackFactory> packFactory() const;
    // Where frames are written (default: the service manager).
    void setPackWriter(std::shared_ptr<ZYRPackWriter> writer);
    std::shared_ptr<ZYRPackWriter> packWriter() const;
    // Receiver of video-stream bytes (processVideoData); the separator of
    // the video pipeline plugs in here.
    using VideoDataSink = std::function<void(const std::uint8_t* bytes, int length)>;
    void setVideoDataSink(VideoDataSink sink);

    // ---- sending --------------------------------------------------------
    bool sendPack(const ZYRPackPtr& pack, ZYRPackCompletion completion = nullptr);
    bool sendPack(const ZYRPackPtr& pack, unsigned option, ZYRPackCompletion completion);
    bool sendPack(const ZYRPackPtr& pack, const fnd::Data& distinguishDataMask, ZYRPackCompletion completion);
    void cancelPackWithFliter(const std::function<bool(const ZYRPackPtr&)>& filter);
    void cancelPack(const ZYRPackPtr& pack, unsigned option);
    void cancelPackWithMaskData(const fnd::Data& mask, const ZYRPackPtr& pack);
    // Empties the synchronous waiting queue; each dropped packet completes
    // with PackStateCancelled on the main queue.
    void clearAllPackInSyncQueue();
    void resetCache();
    // Writes one packet as it is. True when the frame reached the link.
    bool directSendPack(const ZYRPackPtr& pack);

    // ---- receiving ------------------------------------------------------
    void receiveCommandData(const fnd::Data& data);
    void receiveSeparatorData(const fnd::Data& data);
    void receiveDownloadData(const fnd::Data& data);
    void receiveUdtCameraCommandData(const fnd::Data& data);
    void processVideoData(const std::uint8_t* bytes, int length);
    // Byte-run forms (no copy of the caller's bytes).
    void receiveCommandBytes(const std::uint8_t* bytes, std::size_t length);
    void decodeData(const std::uint8_t* bytes, std::size_t length, ZYRPackInputBuffer& buffer);
    void decodeData(const fnd::Data& data, ZYRPackInputBuffer& buffer) { decodeData(data.bytes(), data.size(), buffer); }
    // The packet of one verified frame, or null (unknown command, other
    // version, or a body that does not decode).
    ZYRPackPtr mapPackWithData(const std::uint8_t* bytes, int length);
    void receivePack(const ZYRPackPtr& pack);
    // The active command link closed (on its thread, after its last bytes):
    // the inputs' partial frames go, as a frame never spans two connections,
    // and what it delivered that still waits for the main queue is not heard:
    // its pushes are dropped and the requests its replies matched end as
    // timed out, as with no reply. Everything decoded later is heard.
    void commandLinkClosed();
    std::uint64_t linkGeneration() const;

    // ---- listeners ------------------------------------------------------
    // Called on the main thread. The target forms live as long as the
    // target (held weakly) or until removed; the token forms (listenPackClass)
    // as long as the returned observation.
    void addListenPackClass(const ZYRPackClass& cls, const std::shared_ptr<void>& target, ZYRPackListenBlock block);
    // Typed form: hears only packets that are a T. The flight controller's
    // copy of a radio display record (an unrelated class with the same
    // record) reaches the untyped form only.
    template <class T>
    void addListenPackClass(const std::shared_ptr<void>& target, std::function<void(const std::shared_ptr<T>&)> block) {
        addListenPackClass(T::staticPackClass(), target, [b = std::move(block)](const ZYRPackPtr& p) {
            if (p->isKindOf<T>()) b(std::static_pointer_cast<T>(p));
        });
    }
    [[nodiscard]] fnd::Observation listenPackClass(const ZYRPackClass& cls, ZYRPackListenBlock block);
    template <class T>
    [[nodiscard]] fnd::Observation listenPackClass(std::function<void(const std::shared_ptr<T>&)> block) {
        return fnd::Observation::forTarget(
            [&](const std::shared_ptr<void>& target) { addListenPackClass<T>(target, std::move(block)); });
    }
    void removeListenPackClass(const ZYRPackClass& cls, const void* target);
    void removeListenerForTarget(const void* target);

    // ---- timers ---------------------------------------------------------
    void startCommandimer();
    void stopCommandTiemr();
    void invalidateCommandTimers();
    void sendSyncCommands();
    void sendAsyncCommands();

    // ---- inspection -----------------------------------------------------
    std::uint16_t curSeqNum() const { return curSeqNum_.load(); }
    void setCurSeqNum(std::uint16_t n) { curSeqNum_.store(n); }
    std::size_t syncWaitingCount() const;
    std::size_t asyncWaitingCount() const;
    std::size_t listenerCount() const;
    ZYRPackInputBuffer& buffer() { return buffer_; }
    ZYRPackInputBuffer& separatorBuffer() { return separatorBuffer_; }
    ZYRPackInputBuffer& downloadBuffer() { return downloadBuffer_; }
    ZYRPackInputBuffer& udtCameraCommandBuffer() { return udtCameraCommandBuffer_; }

    // ---- the hand-off to the main queue ----------------------------------
    // Pushes waiting for the main queue are bounded: past either limit the
    // oldest push of the class (or, past the total, the oldest of all) is
    // dropped. Replies and completions are never dropped.
    static constexpr std::size_t kMaxPendingPushesPerClass = 12288;
    static constexpr std::size_t kMaxPendingPushes = 16384;
    std::size_t pendingPushCount() const;
    std::uint64_t droppedPushCount() const;

private:
    // Listener records, copied on change: a decode pass keeps the list it
    // matched against, so a batch of deliveries holds one reference to it
    // and not one per call.
    using ListenerList = std::vector<std::shared_ptr<ZYRPackTargetBlock>>;
    using ListenerSnapshot = std::shared_ptr<const ListenerList>;

    // The main-queue calls one decode pass produces, in order: for each
    // packet the listeners it matched, then the completion of its request.
    struct PacketCall {
        ZYRPackPtr pack;
        std::uint32_t snapshot;  // index into Deliveries::snapshots
        std::uint32_t first;     // range in Deliveries::listenerIndex
        std::uint32_t count;
        std::uint16_t classKey;  // (set, id): pushes are bounded per class
    };
    struct CompletionCall {
        std::size_t afterPackets;  // packet calls that run before it
        ZYRPackCompletion completion;
        ZYRPackPtr pack;
        unsigned state;
    };
    struct Deliveries {
        std::vector<ListenerSnapshot> snapshots;
        std::vector<PacketCall> packets;
        std::vector<std::uint32_t> listenerIndex;
        std::vector<CompletionCall> completions;
        std::uint64_t generation = 0;  // of the link the calls came on
        std::size_t typed = 0;         // checked frames of a known class
        bool empty() const { return packets.empty() && completions.empty(); }
    };
    struct Handoff;
    void post(Deliveries&& batch);
    static void drain(const std::shared_ptr<Handoff>& handoff);
    static void run(Deliveries& batch, bool linkClosed);
    static void postCompletion(ZYRPackCompletion completion, ZYRPackPtr reply, unsigned state);

    std::uint16_t nextSeqNum();
    bool sendRoad(const ZYRPackPtr& pack, ZYRPackCompletion completion,
                  const std::function<void(const ZYRPackPtr&)>& cancelStep);
    void cancelWhere(const std::function<bool(const ZYRPackPtr&)>& test);
    void receivePackInto(ZYRPackPtr pack, Deliveries& out);
    // The rest of the receive road for a packet whose listener records
    // (indices into `list`) are known: the live ones are called, then the
    // reply matching.
    void deliverInto(ZYRPackPtr pack, const ListenerSnapshot& list, const std::uint32_t* matched, std::size_t count,
                     Deliveries& out);
    const ZYRPackClass* classFor(std::uint8_t cmdSet, std::uint8_t cmdID);
    // A packet of `cls` in pooled memory from one checked frame, or null.
    ZYRPackPtr decodeAs(const ZYRPackClass* cls, const std::uint8_t* bytes, int length);
    // The table entry of a checked frame's command, filled on first sight.
    const ZYRPackListenerTable::Entry& listenersOf(ZYRPackListenerTable& table, const std::uint8_t* frame, int length);
    // Drops the records of released targets from the current list.
    void dropDeadListeners();
    // Returns the number of bytes consumed from the front of the run.
    std::size_t decodeRun(const std::uint8_t* bytes, std::size_t length, ZYRPackListenerTable& table, Deliveries& out);
    void addListenerRecord(const std::shared_ptr<ZYRPackTargetBlock>& record);
    template <class Pred>
    void removeListenersWhere(Pred pred);

    ZYRPackInputBuffer buffer_;
    ZYRPackInputBuffer separatorBuffer_;
    ZYRPackInputBuffer downloadBuffer_;
    ZYRPackInputBuffer udtCameraCommandBuffer_;

    mutable std::mutex syncMutex_;
    std::deque<ZYRPackPtr> syncWaitingQueue_;
    mutable std::mutex asyncMutex_;
    std::deque<ZYRPackPtr> asyncWaitingQueue_;
    // Mirrors of "the queue is not empty", kept under the queue's lock, so
    // the decoder skips the locks for pushes while nothing waits.
    std::atomic<bool> syncWaiting_{false};
    std::atomic<bool> asyncWaiting_{false};
    mutable std::mutex listenMutex_;
    ListenerSnapshot listenQueue_ = std::make_shared<const ListenerList>();
    void replaceListeners(ListenerList list);  // under listenMutex_

    std::atomic<std::uint16_t> curSeqNum_{0};
    std::shared_ptr<Handoff> handoff_;

    std::shared_ptr<fnd::Timer> syncCommandsTimer_;
    std::shared_ptr<fnd::Timer> asyncCommandsTimer_;

    mutable std::mutex seamMutex_;
    std::shared_ptr<ZYRPackFactory> factory_;
    std::shared_ptr<ZYRPackWriter> writer_;
    VideoDataSink videoSink_;
    // Serialises encode + write, so a resend from the timer and a send from
    // another thread never encode one packet at once.
    std::recursive_mutex writeMutex_;

    // Typing cache: per command set, 256 resolved classes. Filled on first
    // sight of each (set, id); the table never changes afterwards.
    struct ClassCacheSet {
        std::array<std::atomic<const ZYRPackClass*>, 256> cls;
        std::array<std::atomic<bool>, 256> known;
    };
    std::array<std::atomic<ClassCacheSet*>, 256> classCache_{};
    std::mutex classCacheMutex_;
    std::vector<std::unique_ptr<ClassCacheSet>> classCacheStore_;
    // Counted at every change of the command table: the inputs' listener
    // tables hold classes of it.
    std::atomic<std::uint64_t> tableEpoch_{0};
    void clearClassCache();

    // The decoder's diagnostics: a peer can repeat them at link speed.
    fnd::ConsoleRepeatLimit noSofLog_{"没有收到标志位"};
    fnd::ConsoleRepeatLimit badHeaderLog_{"头检验不通过"};
    fnd::ConsoleRepeatLimit badCrcLog_{"包校验不通过"};
    fnd::ConsoleRepeatLimit undecodableLog_{"包解析失败"};
};
