/*
 * Keeps information by state number behind static calls that all work on one shared instance. The
 * map is written and searched under lock_; the current state is a separate number, which
 * currentInfo uses as the key for its lookup.
 */
#include "ZYRWidget/ZYRDebuger.h"

#include <limits>

#include "fnd/Singleton.h"

// The registry creates a singleton once, under its own lock.
std::shared_ptr<ZYRDebuger> ZYRDebuger::sharedInstance() { return fnd::singleton<ZYRDebuger>(); }

void ZYRDebuger::setState(std::uint32_t state, Info info) {
    auto d = sharedInstance();
    std::lock_guard<std::mutex> g(d->lock_);
    // emplace leaves an existing key as it is, so a second call for state 7 changes nothing.
    d->mutableDictionary_.emplace(state, std::move(info));
}

void ZYRDebuger::setStateInfoWithDict(const std::map<std::int64_t, Info>& dict) {
    auto d = sharedInstance();
    std::lock_guard<std::mutex> g(d->lock_);
    for (const auto& [k, v] : dict) {
        // The range is checked on the 64-bit key, before the cast: 4294967296 would otherwise wrap
        // to state 0.
        if (k < 0 || k > std::numeric_limits<std::uint32_t>::max()) continue;
        d->mutableDictionary_.emplace(static_cast<std::uint32_t>(k), v);
    }
}

void ZYRDebuger::updateState(std::uint32_t state) { sharedInstance()->currentState_ = state; }
std::uint32_t ZYRDebuger::currentState() { return sharedInstance()->currentState_; }

std::optional<ZYRDebuger::Info> ZYRDebuger::currentInfo() { return infoWithState(currentState()); }

std::optional<ZYRDebuger::Info> ZYRDebuger::infoWithState(std::uint32_t state) {
    auto d = sharedInstance();
    std::lock_guard<std::mutex> g(d->lock_);
    auto it = d->mutableDictionary_.find(state);
    if (it == d->mutableDictionary_.end()) return std::nullopt;
    // The copy is made while the lock is still held, so the caller needs no lock to use it.
    return it->second;
}
