#pragma once
// The phone's photo library: a folder in the application container
// (Library/Application Support/PhotoLibrary) holding the media files, with
// an SQLite index of assets and named albums. Asset URLs have the form
// "assets-library://asset/asset.<EXT>?id=<UUID>&ext=<EXT>".

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Error.h"

namespace dispatch {
class Queue;
}

namespace photos {

// Posted on the default notification centre after every write, album
// change and removal (outside the library's lock, on the thread that made
// the change). User information: kChangedAssetsKey and kChangedGroupsKey,
// arrays of the URLs of the assets and albums that changed.
inline constexpr const char* kLibraryChangedNotification = "photos.LibraryChanged";
inline constexpr const char* kChangedAssetsKey = "assets";
inline constexpr const char* kChangedGroupsKey = "groups";

inline constexpr const char* kErrorDomain = "ALAssetsLibraryErrorDomain";
// Error codes of the library.
constexpr std::int64_t kErrorUnknown = -1;
constexpr std::int64_t kErrorWriteFailed = -3300;
constexpr std::int64_t kErrorWriteBusy = -3301;
constexpr std::int64_t kErrorWriteInvalidData = -3302;
constexpr std::int64_t kErrorWriteIncompatibleData = -3303;
constexpr std::int64_t kErrorWriteDiskSpace = -3305;
constexpr std::int64_t kErrorDataUnavailable = -3310;
constexpr std::int64_t kErrorAccessUserDenied = -3311;

enum class AssetType { Photo = 1, Video = 2 };

enum AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

struct Asset {
    std::string id;        // UUID
    AssetType type = AssetType::Video;
    std::string url;
    std::string fileName;  // name inside the library folder
    std::string path;      // full path of the file
    std::string originalName;
    double createdAt = 0;  // seconds since 1970
    std::uint64_t size = 0;
};

struct Album {
    std::string id;
    std::string name;
    std::string url;       // "assets-library://group/?id=<UUID>"
    int count = 0;
};

class Library {
public:
    using WriteCompletion = std::function<void(const std::string& assetURL, const fnd::OptionalError& error)>;
    // (the asset, or none when no asset has that URL; an error when the
    // lookup itself failed: access denied, index unavailable)
    using AssetCompletion = std::function<void(const std::optional<Asset>& asset, const fnd::OptionalError& error)>;

    // The application's library (reset with the singletons).
    static std::shared_ptr<Library> shared();
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& rootPath() const { return root_; }

    AuthorizationStatus authorizationStatus() const;
    void setAuthorizationStatus(AuthorizationStatus status);

    // The room the phone has for the library's media files, in bytes; none
    // (the default) is unlimited. A write past it stores nothing and answers
    // with neither an asset nor an error, as the phone's library does when
    // its storage is full.
    void setCapacity(std::optional<std::uint64_t> bytes);

    // Whether the file can be saved as a video (a movie container we know).
    bool videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string& path) const;

    // Copies the movie into the library and indexes it. Synchronous form;
    // the asset or an error.
    std::optional<Asset> writeVideoAtPath(const std::string& path, fnd::OptionalError* error);
    std::optional<Asset> writeImageData(const std::vector<std::uint8_t>& bytes, const std::string& ext,
                                        fnd::OptionalError* error);
    // The same, completion on the main queue.
    void writeVideoAtPath(const std::string& path, WriteCompletion completion);

    std::optional<Album> albumNamed(const std::string& name) const;
    std::optional<Album> createAlbum(const std::string& name, fnd::OptionalError* error);
    bool addAsset(const std::string& assetId, const std::string& albumId, fnd::OptionalError* error);
    std::vector<Album> albums() const;
    std::vector<Asset> assetsInAlbum(const std::string& albumId) const;
    std::vector<Asset> allAssets() const;
    std::optional<Asset> assetForURL(const std::string& url) const;
    // The same, asynchronous: the completion runs on the library's own
    // serial queue (queue()).
    void assetForURL(const std::string& url, AssetCompletion completion) const;
    const std::shared_ptr<dispatch::Queue>& queue() const { return queue_; }
    bool removeAsset(const std::string& assetId);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    // Room left for a write of `bytes` (under the lock).
    std::optional<Asset> writeVideoLocked(const std::string& path, fnd::OptionalError* error);
    bool hasRoomFor(std::uint64_t bytes) const;
    void postChange(std::vector<std::string> assets, std::vector<std::string> groups) const;

    std::string root_;
    std::shared_ptr<dispatch::Queue> queue_;
    mutable std::mutex mutex_;
};

}  // namespace photos
