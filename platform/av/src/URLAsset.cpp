/*
 * Opens a media asset on background threads and keeps a status for each requested key. Each load
 * call tries to start its own thread, but the probe runs once per object and its result settles
 * the keys of all calls. One mutex guards the statuses, the key errors and the opened asset, and
 * the accessors give empty answers until a probe has succeeded.
 */
#include "av/URLAsset.h"

#include <algorithm>
#include <system_error>

namespace av {
namespace {

bool isKnownKey(const std::string& key) {
    return key == kAssetKeyPlayable || key == kAssetKeyComposable || key == kAssetKeyTracks || key == kAssetKeyDuration;
}

}  // namespace

std::shared_ptr<URLAsset> URLAsset::make(std::string url) {
    return std::shared_ptr<URLAsset>(new URLAsset(std::move(url)));
}

URLAsset::~URLAsset() {
    // Each loader holds the asset: when the last hold goes on one of them, the others have ended.
    for (auto& t : loaders_) {
        if (!t.joinable()) continue;
        // A thread cannot join itself, so a loader that drops the last hold detaches its own
        // handle.
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

void URLAsset::probe() {
    fnd::Error error;
    // Opened before the lock is taken, so status queries and cancelling do not wait for it.
    auto asset = Asset::open(url_, &error);
    std::lock_guard<std::mutex> lock(mutex_);
    asset_ = std::move(asset);
    error_ = std::move(error);
}

void URLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A failed or cancelled key goes back to Loading, but the probe is not repeated: the stored
    // result settles it.
    for (const auto& key : keys)
        if (status_[key] != KeyValueStatus::Loaded) status_[key] = KeyValueStatus::Loading;
    auto run = [self = shared_from_this(), keys, completion = std::move(completion)] {
        // A second loader waits here until the first one's probe is over, so the result is in
        // place below.
        std::call_once(self->probed_, [&] { self->probe(); });
        {
            std::lock_guard<std::mutex> l(self->mutex_);
            for (const auto& key : keys) {
                KeyValueStatus& s = self->status_[key];
                if (s != KeyValueStatus::Loading) continue;  // cancelled, or loaded by an earlier call
                if (!isKnownKey(key)) {
                    s = KeyValueStatus::Failed;
                    self->keyErrors_[key] = fnd::Error{kAVErrorDomain, kErrorUnknownKey, "no such key: " + key};
                } else if (!self->asset_) {
                    s = KeyValueStatus::Failed;
                    self->keyErrors_[key] = self->error_;
                } else {
                    s = KeyValueStatus::Loaded;
                }
            }
        }
        // Called without the lock, so the completion may query this object. It runs for failed and
        // cancelled keys too.
        if (completion) completion();
    };
    try {
        // The thread gets a copy, which leaves `run` usable in the handler below.
        loaders_.emplace_back(run);
    } catch (const std::system_error&) {
        // No thread to be had: the keys fail, and the completion still runs once.
        for (const auto& key : keys) {
            status_[key] = KeyValueStatus::Failed;
            keyErrors_[key] = fnd::Error{kAVErrorDomain, kErrorUnknownKey, "cannot start loading"};
        }
        // `run` takes this non-recursive mutex itself, so it has to be released first.
        lock.unlock();
        run();
    }
}

KeyValueStatus URLAsset::statusOfValueForKey(const std::string& key, fnd::Error* error) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = status_.find(key);
    if (it == status_.end()) return KeyValueStatus::Unknown;
    if (error && it->second == KeyValueStatus::Failed) {
        const auto e = keyErrors_.find(key);
        *error = e == keyErrors_.end() ? fnd::Error{} : e->second;
    }
    return it->second;
}

// Only marks the keys: a probe under way goes on, and the loader then skips whatever is no longer
// Loading.
void URLAsset::cancelLoading() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, status] : status_)
        if (status == KeyValueStatus::Loading) status = KeyValueStatus::Cancelled;
}

bool URLAsset::isPlayable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asset_ && asset_->isPlayable();
}

bool URLAsset::isComposable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asset_ && asset_->isComposable();
}

std::vector<AssetTrack> URLAsset::tracksWithMediaType(MediaType type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asset_ ? asset_->tracksWithMediaType(type) : std::vector<AssetTrack>{};
}

Time URLAsset::duration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asset_ ? asset_->duration() : Time::zero();
}

std::shared_ptr<const Asset> URLAsset::asset() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asset_;
}

}  // namespace av
