#include "fnd/Singleton.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace fnd {

// A constructor runs outside the mutex: it may take locks of its own (a queue
// registry's) that other threads hold while they ask the registry for
// something, and holding the mutex across it would invert that order. The
// type is marked as being made meanwhile; other first callers wait for it.
struct SingletonRegistry::Impl {
    std::mutex mutex;
    std::condition_variable made;
    std::map<std::type_index, std::shared_ptr<void>> byType;
    std::map<std::type_index, std::thread::id> making;
    std::vector<std::type_index> order;
    std::vector<std::function<void()>> hooks;
};

SingletonRegistry& SingletonRegistry::instance() {
    static SingletonRegistry registry;
    return registry;
}

SingletonRegistry::Impl& SingletonRegistry::impl() {
    static Impl impl;
    return impl;
}

std::shared_ptr<void> SingletonRegistry::getOrCreate(std::type_index type,
                                                     const std::function<std::shared_ptr<void>()>& make) {
    auto& d = impl();
    std::unique_lock lock(d.mutex);
    for (;;) {
        if (auto it = d.byType.find(type); it != d.byType.end()) return it->second;
        auto maker = d.making.find(type);
        if (maker == d.making.end()) break;
        if (maker->second == std::this_thread::get_id()) {
            // Its own constructor asks for it: no instance could ever come.
            std::fprintf(stderr, "SingletonRegistry: %s asked for itself while being made\n", type.name());
            std::abort();
        }
        d.made.wait(lock);
    }
    d.making.emplace(type, std::this_thread::get_id());
    lock.unlock();
    // Unmarked also when the constructor throws, so that waiters try again.
    struct Unmark {
        Impl& d;
        std::type_index type;
        ~Unmark() {
            {
                std::lock_guard relock(d.mutex);
                d.making.erase(type);
            }
            d.made.notify_all();
        }
    } unmark{d, type};
    auto obj = make();  // may create (and register) other singletons first
    std::lock_guard relock(d.mutex);
    d.byType.emplace(type, obj);
    d.order.push_back(type);
    return obj;
}

std::shared_ptr<void> SingletonRegistry::peek(std::type_index type) {
    auto& d = impl();
    std::lock_guard lock(d.mutex);
    auto it = d.byType.find(type);
    return it == d.byType.end() ? nullptr : it->second;
}

void SingletonRegistry::addResetHook(std::function<void()> hook) {
    auto& d = impl();
    std::lock_guard lock(d.mutex);
    d.hooks.push_back(std::move(hook));
}

std::vector<std::type_index> SingletonRegistry::creationOrder() {
    auto& d = impl();
    std::lock_guard lock(d.mutex);
    return d.order;
}

void SingletonRegistry::resetAll() {
    auto& d = impl();
    for (;;) {
        std::shared_ptr<void> victim;
        {
            std::lock_guard lock(d.mutex);
            if (d.order.empty()) break;
            auto type = d.order.back();
            d.order.pop_back();
            auto it = d.byType.find(type);
            victim = std::move(it->second);
            d.byType.erase(it);
        }
        victim.reset();  // destroyed outside the lock, newest first
    }
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(d.mutex);
        hooks = d.hooks;
    }
    for (auto& h : hooks) h();
}

}  // namespace fnd
