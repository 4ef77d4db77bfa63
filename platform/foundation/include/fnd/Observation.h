#pragma once
// One way to observe. Every observation is an owned fnd::Observation: it
// ends when destroyed (or reset), so a screen keeps its observations as
// members and they die with it. ObserverList is the store behind the
// system's observer lists: token entries and weakly held targets (the
// system's target-based calls) side by side, called outside its lock, and
// an entry may end itself or another while it is being called.
//
// Where an observer runs (Delivery): by default an observer registered on
// the main thread runs on the main thread (a call made there runs at once,
// one made elsewhere is queued to the main run loop); one registered on
// another thread runs on the thread that notifies, unless it asks.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "fnd/RunLoop.h"

namespace fnd {

enum class Delivery {
    Default,        // MainQueue when registered on the main thread, else PostingThread
    PostingThread,  // on the thread that posts or notifies
    MainQueue,      // on the main thread: at once there, else queued to the main run loop
};

// Whether an observer registered now with `delivery` runs on the main thread.
inline bool deliversOnMain(Delivery delivery) {
    return delivery == Delivery::MainQueue || (delivery == Delivery::Default && RunLoop::isMainThread());
}

class Observation {
public:
    Observation() = default;
    explicit Observation(std::function<void()> end) : end_(std::move(end)) {}
    Observation(Observation&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Observation& operator=(Observation&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation() { reset(); }

    // Ends the observation now; a call already running finishes.
    void reset() {
        if (auto end = std::exchange(end_, nullptr)) end();
    }
    explicit operator bool() const { return static_cast<bool>(end_); }

    // The token form of a target-based registration: `add` registers with a
    // private target, which the observation owns. Ending it lets the target
    // go, so the registry skips the entry (a call already running finishes)
    // and drops it when it next looks.
    static Observation forTarget(const std::function<void(const std::shared_ptr<void>& target)>& add) {
        auto target = std::make_shared<char>();
        add(target);
        return Observation([target]() mutable { target.reset(); });
    }

private:
    std::function<void()> end_;
};

template <class... Args>
class ObserverList {
public:
    using Block = std::function<void(Args...)>;

    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    ~ObserverList() { removeAll(); }

    // Lives as long as the returned observation.
    [[nodiscard]] Observation add(Block block, Delivery delivery = Delivery::Default) {
        if (!block) return {};
        auto entry = std::make_shared<Entry>();
        entry->block = std::move(block);
        entry->onMain = deliversOnMain(delivery);
        state_->insert(entry);
        return Observation([weak = std::weak_ptr<State>(state_), entry] {
            entry->removed = true;
            if (auto state = weak.lock()) state->erase([&](const Entry& e) { return &e == entry.get(); });
        });
    }
    // Lives as long as `target` (held weakly) or until remove(target).
    void add(const std::shared_ptr<const void>& target, Block block, Delivery delivery = Delivery::Default) {
        if (!target || !block) return;
        auto entry = std::make_shared<Entry>();
        entry->block = std::move(block);
        entry->onMain = deliversOnMain(delivery);
        entry->targeted = true;
        entry->target = target;
        entry->key = target.get();
        state_->insert(std::move(entry));
    }
    // Ends the target's entries (and drops those whose target is gone).
    void remove(const void* target) {
        state_->erase([target](const Entry& e) { return e.targeted && e.key == target; });
    }
    void removeAll() {
        state_->erase([](const Entry&) { return true; });
    }
    // Live entries.
    std::size_t count() const {
        state_->erase([](const Entry&) { return false; });
        std::lock_guard lock(state_->mutex);
        return state_->entries.size();
    }
    bool contains(const void* target) const {
        std::lock_guard lock(state_->mutex);
        for (const auto& e : state_->entries)
            if (e->targeted && e->key == target && e->isLive()) return true;
        return false;
    }

    // Calls every live entry, outside the lock, in order of registration:
    // on this thread, except that from another thread the entries that run
    // on the main thread are queued there (the arguments are copied).
    // Entries added during the calls wait for the next round.
    void notify(const Args&... args) const {
        auto entries = snapshot();
        if (RunLoop::isMainThread()) {
            for (const auto& e : entries) e->call(args...);
            return;
        }
        std::vector<EntryPtr> queued;
        for (auto& e : entries) {
            if (e->onMain) queued.push_back(std::move(e));
            else e->call(args...);
        }
        if (!queued.empty()) queueOnMain(std::move(queued), args...);
    }
    // Every entry on the main thread: at once when this is the main thread,
    // else queued to the main run loop (the arguments are copied).
    void notifyOnMain(Args... args) const {
        if (RunLoop::isMainThread()) {
            for (const auto& e : snapshot()) e->call(args...);
            return;
        }
        queueOnMain(snapshot(), args...);
    }

private:
    struct Entry {
        Block block;
        bool targeted = false;
        bool onMain = false;
        std::weak_ptr<const void> target;
        const void* key = nullptr;
        std::atomic<bool> removed{false};

        bool isLive() const { return !removed && (!targeted || !target.expired()); }
        void call(const Args&... args) const {
            if (removed) return;
            std::shared_ptr<const void> keep;  // the target lives through its call
            if (targeted && !(keep = target.lock())) return;
            block(args...);
        }
    };
    using EntryPtr = std::shared_ptr<Entry>;
    struct State {
        std::mutex mutex;
        std::vector<EntryPtr> entries;

        void insert(EntryPtr e) {
            std::lock_guard lock(mutex);
            entries.push_back(std::move(e));
        }
        // Marks and drops the matching entries and those already ended.
        template <class Pred>
        void erase(Pred pred) {
            std::vector<EntryPtr> dropped;  // destroyed after the lock: blocks may own anything
            std::lock_guard lock(mutex);
            std::erase_if(entries, [&](EntryPtr& e) {
                const bool drop = pred(*e) || !e->isLive();
                if (drop) {
                    e->removed = true;
                    dropped.push_back(std::move(e));
                }
                return drop;
            });
        }
    };

    template <class... Values>
    static void queueOnMain(std::vector<EntryPtr> entries, const Values&... values) {
        RunLoop::main().perform([entries = std::move(entries), ... copies = std::decay_t<Values>(values)] {
            for (const auto& e : entries) e->call(copies...);
        });
    }

    std::vector<EntryPtr> snapshot() const {
        std::lock_guard lock(state_->mutex);
        return state_->entries;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace fnd
