#include "fnd/Singleton.h"

#include <map>
#include <mutex>
#include <vector>

namespace fnd {

struct SingletonRegistry::Impl {
    std::recursive_mutex mutex;  // a singleton's constructor may ask for another
    std::map<std::type_index, std::shared_ptr<void>> byType;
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
    std::lock_guard lock(d.mutex);
    auto it = d.byType.find(type);
    if (it != d.byType.end()) return it->second;
    auto obj = make();
    // The constructor may have created (and registered) other singletons first.
    auto [pos, inserted] = d.byType.emplace(type, obj);
    if (inserted) d.order.push_back(type);
    return pos->second;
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
