/*
 * Passes device motion from one installed provider to the managers that have started updates. The
 * provider runs only while at least one manager is active, and its samples are posted to the main
 * queue before they reach the handlers. MotionAccess holds the provider and the list of active
 * managers without a lock, so starting, stopping and installing belong on the main thread.
 */
#include "geo/Motion.h"

#include <algorithm>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"

namespace geo {

struct MotionAccess {
    struct State {
        std::shared_ptr<MotionProvider> provider;
        std::vector<MotionManager*> active;
    };
    static State& state() {
        // Never destroyed: managers in other static objects may stop after it would be.
        static State& s = *new State;
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            fnd::SingletonRegistry::instance().addResetHook([] { installMotionProvider(nullptr); });
        }
        return s;
    }
    static bool isActive(const MotionManager* m) {
        auto& a = state().active;
        return std::find(a.begin(), a.end(), m) != a.end();
    }
    static void deliver(const std::weak_ptr<MotionProvider>& from, const DeviceMotion& motion) {
        auto& s = state();
        auto provider = from.lock();
        // Drops samples that were queued before their provider was replaced or destroyed.
        if (!provider || provider != s.provider) return;
        auto snapshot = s.active;  // a handler may stop or destroy managers
        for (auto* m : snapshot) {
            // An earlier handler in this loop may have stopped or destroyed m, so it is looked up
            // by address before it is used.
            if (!isActive(m)) continue;
            // A copy is called, so a handler that replaces itself or destroys its manager does not
            // destroy the function being run.
            if (auto handler = m->handler_) handler(motion);
        }
    }
    static double shortestInterval() {
        // One second is the upper bound: intervals of 0.5 and 0.1 give 0.1, while 3 alone gives 1.
        double interval = 1.0;
        for (auto* m : state().active) interval = std::min(interval, m->interval_);
        return interval;
    }
};

void MotionProvider::publish(const DeviceMotion& motion) {
    std::weak_ptr<MotionProvider> self = weak_from_this();
    dispatch::asyncMain([self, motion] { MotionAccess::deliver(self, motion); });
}

void installMotionProvider(std::shared_ptr<MotionProvider> provider) {
    ZYR_ASSERT_MAIN_THREAD();
    auto& s = MotionAccess::state();
    if (provider == s.provider) return;
    // The old provider is stopped before it is let go. Active managers stay listed, so the new one
    // starts for them at once.
    if (s.provider && !s.active.empty()) s.provider->stop();
    s.provider = std::move(provider);
    if (s.provider && !s.active.empty()) s.provider->start(MotionAccess::shortestInterval());
}

std::shared_ptr<MotionProvider> installedMotionProvider() { return MotionAccess::state().provider; }

MotionManager::MotionManager() = default;
// Removes the pointer from the active list before the object is gone.
MotionManager::~MotionManager() { stopDeviceMotionUpdates(); }

bool MotionManager::isDeviceMotionAvailable() const { return MotionAccess::state().provider != nullptr; }

void MotionManager::startDeviceMotionUpdates(std::function<void(const DeviceMotion&)> handler) {
    ZYR_ASSERT_MAIN_THREAD();
    auto& s = MotionAccess::state();
    // Without a provider the call has no effect, and the handler is not kept for later.
    if (!s.provider) return;
    // Replaced even when updates already run, so a second start changes the handler without
    // listing the manager twice.
    handler_ = std::move(handler);
    if (active_) return;
    active_ = true;
    // Added before the provider starts, so that shortestInterval takes this manager's interval
    // into account.
    s.active.push_back(this);
    if (s.active.size() == 1) s.provider->start(MotionAccess::shortestInterval());
}

void MotionManager::stopDeviceMotionUpdates() {
    if (!active_) return;
    ZYR_ASSERT_MAIN_THREAD();
    active_ = false;
    auto& s = MotionAccess::state();
    s.active.erase(std::remove(s.active.begin(), s.active.end(), this), s.active.end());
    if (s.active.empty() && s.provider) s.provider->stop();
}

std::shared_ptr<ManualMotionProvider> makeManualMotionProvider() { return std::make_shared<ManualMotionProvider>(); }

}  // namespace geo
