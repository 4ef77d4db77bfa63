/*
 * Remembers opened assets by path, each with the file signature it was probed under, so that an
 * unchanged file can be answered without another probe. The list owns the entries, most recently
 * used first, and the map holds iterators into it, so both are changed together under the one
 * mutex. A hit moves its entry to the front, and trimming takes from the back.
 */
#include "av/AssetProbeCache.h"

#include <algorithm>

#include "av/Asset.h"
#include "fnd/Clock.h"
#include "fnd/Singleton.h"

namespace av {

std::shared_ptr<AssetProbeCache> AssetProbeCache::shared() { return fnd::singleton<AssetProbeCache>(); }

std::shared_ptr<const Asset> AssetProbeCache::find(const std::string& path, const Signature& signature) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = byPath_.find(path);
    // An entry whose signature no longer matches counts as a miss but stays until keep or forget
    // removes it.
    if (it == byPath_.end() || !(it->second->signature == signature)) {
        ++probes_;
        return nullptr;
    }
    // Splicing relinks the node without moving it, so the iterator held in the map stays good.
    entries_.splice(entries_.begin(), entries_, it->second);
    ++reuses_;
    return it->second->asset;
}

void AssetProbeCache::keep(const std::string& path, const Signature& signature, std::shared_ptr<const Asset> asset) {
    // A file in the future of the clock (a clock set back) has not settled either.
    const double newest = double(std::max(signature.modified, signature.changed)) / 1e9;
    const bool settled = fnd::Clock::current().wallNow() - newest >= kSettleSeconds;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = byPath_.find(path);
    // The old entry goes even when nothing replaces it: a null asset or an unsettled file must not
    // leave an outdated answer behind.
    if (it != byPath_.end()) {
        entries_.erase(it->second);
        byPath_.erase(it);
    }
    if (!asset || !settled || capacity_ == 0) return;
    entries_.push_front(Entry{path, signature, std::move(asset)});
    byPath_.emplace(path, entries_.begin());
    trimLocked();
}

void AssetProbeCache::forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = byPath_.find(path);
    if (it == byPath_.end()) return;
    entries_.erase(it->second);
    byPath_.erase(it);
}

void AssetProbeCache::setCapacity(std::size_t capacity) {
    std::lock_guard<std::mutex> lock(mutex_);
    capacity_ = capacity;
    trimLocked();
}

void AssetProbeCache::trimLocked() {
    while (entries_.size() > capacity_) {
        // The map goes first, because its key is read from the entry about to be popped.
        byPath_.erase(entries_.back().path);
        entries_.pop_back();
    }
}

std::size_t AssetProbeCache::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

std::uint64_t AssetProbeCache::probes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_;
}

std::uint64_t AssetProbeCache::reuses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reuses_;
}

}  // namespace av
