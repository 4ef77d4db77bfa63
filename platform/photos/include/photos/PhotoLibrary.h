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
#include <string_view>
#include <vector>

#include "fnd/Error.h"
#include "fnd/Value.h"

namespace dispatch {
class Queue;
}
namespace ui {
class Image;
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

// Whether the URL names an asset or album of the library (by its scheme).
inline bool isLibraryURL(std::string_view url) { return url.rfind("assets-library:", 0) == 0; }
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
    double duration = 0;   // seconds; 0 for a photo or when the movie did not say
    int orientation = 0;   // 0 up, 1 down, 2 left, 3 right, 4-7 the mirrored ones

    // "ALAssetTypePhoto" or "ALAssetTypeVideo".
    const char* typeString() const;
};

inline constexpr const char* kAssetTypePhoto = "ALAssetTypePhoto";
inline constexpr const char* kAssetTypeVideo = "ALAssetTypeVideo";

// Group types, as bits.
constexpr unsigned kGroupLibrary = 1u << 0;
constexpr unsigned kGroupAlbum = 1u << 1;
constexpr unsigned kGroupSavedPhotos = 1u << 4;
constexpr unsigned kGroupAll = 0xFFFFFFFFu;

// The saved-photos group holds every asset of the library.
inline constexpr const char* kSavedPhotosGroupId = "SavedPhotos";

enum class AssetFilter { All, Photos, Videos };

// Enumeration options, as bits; none is forward.
constexpr unsigned kEnumerationConcurrent = 1u << 0;
constexpr unsigned kEnumerationReverse = 1u << 1;

struct Group {
    unsigned type = kGroupAlbum;
    std::string name;
    std::string persistentId;
    std::string url;
    int count = 0;  // assets passing the filter
    AssetFilter filter = AssetFilter::All;
};

// The asset's file as the library keeps it.
struct Representation {
    std::string url;
    std::string fileName;  // the name it was saved under (the stored name when none)
    std::uint64_t size = 0;
    int width = 0;   // pixels; 0 when unknown (a movie)
    int height = 0;
    // "{Exif}", "{TIFF}", "{GPS}" and the top-level keys of readJpegInfo.
    fnd::Dictionary metadata;
};

struct Album {
    std::string id;
    std::string name;
    std::string url;       // "assets-library://group/?id=<UUID>"
    int count = 0;
};

class Library : public std::enable_shared_from_this<Library> {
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
    // The picture into the saved photos as JPEG at `quality` (0..1) while
    // access is authorised, the
    // completion on the main queue with the asset's URL or an error. A full
    // library, which stores nothing, answers kErrorWriteDiskSpace here: the
    // caller is never told a picture was saved when it was not.
    void writeImageToSavedPhotosAlbum(const std::shared_ptr<ui::Image>& image, double quality,
                                      WriteCompletion completion);

    std::optional<Album> albumNamed(const std::string& name) const;
    std::optional<Album> createAlbum(const std::string& name, fnd::OptionalError* error);
    bool addAsset(const std::string& assetId, const std::string& albumId, fnd::OptionalError* error);
    std::vector<Album> albums() const;
    std::vector<Asset> assetsInAlbum(const std::string& albumId) const;
    std::vector<Asset> allAssets() const;
    std::optional<Asset> assetForURL(const std::string& url) const;
    // The same with the answers of the asynchronous form: an error when access
    // is denied or the index is unavailable (any thread).
    std::optional<Asset> assetForURL(const std::string& url, fnd::OptionalError* error) const;
    // The same, asynchronous: the completion runs on the library's own
    // serial queue (queue()).
    void assetForURL(const std::string& url, AssetCompletion completion) const;
    const std::shared_ptr<dispatch::Queue>& queue() const { return queue_; }
    bool removeAsset(const std::string& assetId);

    // (the group, or none after the last one; set *stop to end early)
    using GroupBlock = std::function<void(const Group* group, bool* stop)>;
    using FailureBlock = std::function<void(const fnd::Error& error)>;
    // (the asset, or none after the last one; its position in the group's order)
    using AssetBlock = std::function<void(const Asset* asset, std::size_t index, bool* stop)>;

    // The groups of the types (bits above), on the main queue: one call per
    // group, then one with none; or the failure alone (access denied,
    // index unavailable).
    void enumerateGroups(unsigned types, GroupBlock block, FailureBlock failure) const;
    // The same, answered at once (no authorisation check).
    std::vector<Group> groups(unsigned types, AssetFilter filter = AssetFilter::All) const;
    // The group's assets that pass its filter, oldest first (reverse: newest
    // first), on the calling thread, then a call with none. Concurrent
    // visits may come in any order; here they come in the forward order.
    void enumerateAssets(const Group& group, unsigned options, const AssetBlock& block) const;

    std::optional<Representation> defaultRepresentation(const Asset& asset) const;
    // Up to `length` bytes of the file from `offset`; empty past the end.
    std::vector<std::uint8_t> readBytes(const Asset& asset, std::uint64_t offset, std::size_t length) const;
    // The photo decoded (with its orientation not applied), or a movie's first
    // picture; none when nothing decodes.
    std::shared_ptr<ui::Image> fullResolutionImage(const Asset& asset) const;
    // The same, fitting in kFullScreenSide pixels on its longer side.
    std::shared_ptr<ui::Image> fullScreenImage(const Asset& asset) const;
    // Thumbnails, made once per asset and kept in the library folder
    // (Thumbnails/<id>.aspect.png, <id>.square.png).
    std::shared_ptr<ui::Image> aspectRatioThumbnail(const Asset& asset) const;
    std::shared_ptr<ui::Image> thumbnail(const Asset& asset) const;
    static constexpr int kFullScreenSide = 1920;
    static constexpr int kAspectThumbnailSide = 240;
    static constexpr int kSquareThumbnailSide = 150;

private:
    std::shared_ptr<ui::Image> cachedThumbnail(const Asset& asset, bool square) const;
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
