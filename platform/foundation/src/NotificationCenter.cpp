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
    Delivery delivery;
    const void* senderFilter;
    bool owned = false;
    std::weak_ptr<const void> owner;
    const void* ownerKey = nullptr;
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
    e->delivery = delivery;
    e->senderFilter = senderFilter;
    impl_->add(e);
    return Observation([weak = std::weak_ptr<Impl>(impl_), e] {
        e->removed = true;
        if (auto impl = weak.lock()) impl->remove(e.get());
    });
}

void NotificationCenter::addObserver(const std::shared_ptr<const void>& owner, std::string name, Block block,
                                     Delivery delivery, const void* senderFilter) {
    if (!owner) return;
    auto e = std::make_shared<Entry>();
    e->name = std::move(name);
    e->block = std::move(block);
    e->delivery = delivery;
    e->senderFilter = senderFilter;
    e->owned = true;
    e->owner = owner;
    e->ownerKey = owner.get();
    impl_->add(std::move(e));
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name) {
    std::lock_guard lock(impl_->mutex);
    auto& v = impl_->entries;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const auto& e) {
                               bool match = e->owned && e->ownerKey == owner && (name.empty() || e->name == name);
                               if (match) e->removed = true;
                               return match;
                           }),
            v.end());
}

void NotificationCenter::post(const std::string& name, std::any object, Dictionary userInfo, const void* sender) {
    post(Notification{name, std::move(object), std::move(userInfo), sender});
}

void NotificationCenter::post(const Notification& note) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(impl_->mutex);
        auto& v = impl_->entries;
        // Observers whose owner has gone are dropped here.
        v.erase(std::remove_if(v.begin(), v.end(),
                               [](const auto& e) { return e->removed || (e->owned && e->owner.expired()); }),
                v.end());
        for (const auto& e : v)
            if (e->name == note.name && (!e->senderFilter || e->senderFilter == note.sender)) targets.push_back(e);
    }
    std::shared_ptr<Notification> queued;
    for (const auto& e : targets) {
        if (e->delivery == Delivery::MainQueue && !RunLoop::isMainThread()) {
            if (!queued) queued = std::make_shared<Notification>(note);
            RunLoop::main().perform([e, queued] {
                if (e->removed) return;
                std::shared_ptr<const void> keep;
                if (e->owned && !(keep = e->owner.lock())) return;
                e->block(*queued);
            });
            continue;
        }
        if (e->removed) continue;
        std::shared_ptr<const void> keep;
        if (e->owned && !(keep = e->owner.lock())) continue;
        e->block(note);
    }
}

void NotificationCenter::removeAll() {
    std::vector<std::shared_ptr<Entry>> old;
    {
        std::lock_guard lock(impl_->mutex);
        old.swap(impl_->entries);
    }
    for (auto& e : old) e->removed = true;
}

}  // namespace fnd
