/*
 * Delivers named notifications to registered blocks, either on the posting thread or through the
 * main run loop. Posting picks the matching entries under the lock and calls them after releasing
 * it, so a block may itself post, add or remove observers. Each entry has a removed flag that is
 * tested again just before its block runs, because it can be removed between the pick and the
 * call.
 */
#include "fnd/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"

namespace fnd {

namespace {
struct Entry {
    std::string name;
    NotificationCenter::Block block;
    bool onMain = false;  // the delivery, resolved at registration
    const void* senderFilter;
    std::atomic<bool> removed{false};
};
}  // namespace

struct NotificationCenter::Impl {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;

    void add(std::shared_ptr<Entry> e) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(e));
    }
    void remove(const Entry* e) {
        std::lock_guard lock(mutex);
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto& x) { return x.get() == e; }),
                      entries.end());
    }
};

NotificationCenter::NotificationCenter() : impl_(std::make_shared<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Outlives the singleton registry's resets; tests call removeAll().
    static NotificationCenter center;
    return center;
}

Observation NotificationCenter::addObserver(std::string name, Block block, Delivery delivery,
                                                             const void* senderFilter) {
    auto e = std::make_shared<Entry>();
    e->name = std::move(name);
    e->block = std::move(block);
    e->onMain = deliversOnMain(delivery);
    e->senderFilter = senderFilter;
    impl_->add(e);
    // The closure holds the center's state weakly, so it may run after the center is gone and then
    // only sets the flag. The flag is set first, which also stops deliveries that are picked or
    // queued but have not reached their check.
    return Observation([weak = std::weak_ptr<Impl>(impl_), e] {
        e->removed = true;
        if (auto impl = weak.lock()) impl->remove(e.get());
    });
}

void NotificationCenter::post(const std::string& name, std::any object, Dictionary userInfo, const void* sender) {
    post(Notification{name, std::move(object), std::move(userInfo), sender});
}

void NotificationCenter::post(const Notification& note) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(impl_->mutex);
        auto& v = impl_->entries;
        v.erase(std::remove_if(v.begin(), v.end(), [](const auto& e) { return e->removed.load(); }), v.end());
        // An entry without a filter takes any sender; otherwise senders are compared by address.
        for (const auto& e : v)
            if (e->name == note.name && (!e->senderFilter || e->senderFilter == note.sender)) targets.push_back(e);
    }
    std::shared_ptr<Notification> queued;
    const bool onMainThread = RunLoop::isMainThread();
    for (const auto& e : targets) {
        if (e->onMain && !onMainThread) {
            // The caller's note may be gone when the main loop runs, so queued blocks share one
            // copy, made only when needed.
            if (!queued) queued = std::make_shared<Notification>(note);
            RunLoop::main().perform([e, queued] {
                if (!e->removed) e->block(*queued);
            });
            continue;
        }
        if (!e->removed) e->block(note);
    }
}

void NotificationCenter::removeAll() {
    // Entries are swapped out and released outside the lock: destroying a block runs the
    // destructors of its captures, which could call back into the center and deadlock.
    std::vector<std::shared_ptr<Entry>> old;
    {
        std::lock_guard lock(impl_->mutex);
        old.swap(impl_->entries);
    }
    for (auto& e : old) e->removed = true;
}

}  // namespace fnd
