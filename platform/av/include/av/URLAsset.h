#pragma once
// An asset named by a URL whose values load asynchronously by key:
// "playable", "composable", "tracks" and "duration" come from one probe of
// the file on a thread of the asset's own, each key with its status, and
// every load call's completion runs once on such a thread. Creating it reads
// nothing. A missing or unreadable file fails every key it was asked for;
// a cancel gives the keys still loading the status Cancelled.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "av/Asset.h"
#include "fnd/Error.h"

namespace av {

inline constexpr const char* kAssetKeyPlayable = "playable";
inline constexpr const char* kAssetKeyComposable = "composable";
inline constexpr const char* kAssetKeyTracks = "tracks";
inline constexpr const char* kAssetKeyDuration = "duration";
inline constexpr std::int64_t kErrorUnknownKey = -11800;

enum class KeyValueStatus { Unknown = 0, Loading = 1, Loaded = 2, Failed = 3, Cancelled = 4 };

class URLAsset : public std::enable_shared_from_this<URLAsset> {
public:
    // A path or a file URL.
    static std::shared_ptr<URLAsset> make(std::string url);
    ~URLAsset();
    URLAsset(const URLAsset&) = delete;
    URLAsset& operator=(const URLAsset&) = delete;

    const std::string& url() const { return url_; }

    // Loads the keys (unknown names fail) and then runs `completion` once,
    // on a thread of the asset's, whatever happened.
    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion);
    // Unknown for a key never asked for; the reason when it failed.
    KeyValueStatus statusOfValueForKey(const std::string& key, fnd::Error* error = nullptr) const;
    // The keys still loading end as Cancelled; their completions still run.
    void cancelLoading();

    // The loaded values (false, none, zero until the file was read).
    bool isPlayable() const;
    bool isComposable() const;
    std::vector<AssetTrack> tracksWithMediaType(MediaType type) const;
    Time duration() const;
    // The probed file; none until it was read or when it could not be.
    std::shared_ptr<const Asset> asset() const;

private:
    explicit URLAsset(std::string url) : url_(std::move(url)) {}
    // The probe, once, whichever load reaches it first.
    void probe();

    const std::string url_;
    mutable std::mutex mutex_;
    std::once_flag probed_;
    std::shared_ptr<const Asset> asset_;
    fnd::Error error_;
    std::map<std::string, KeyValueStatus> status_;
    std::map<std::string, fnd::Error> keyErrors_;
    std::vector<std::thread> loaders_;
};

}  // namespace av
