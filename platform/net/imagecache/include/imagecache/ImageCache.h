#pragma once
// Pictures by URL: a memory cache with costs, a small disk cache in the
// container's Caches folder, and a manager that answers from them or loads
// (http(s) through the net layer, file URLs from disk, or a registered
// source such as the photo library), decodes and stores. Completions always
// run on the main thread; a cancelled operation reports nothing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/Error.h"
#include "fnd/Observation.h"
#include "ui/Image.h"

namespace imagecache {

inline constexpr const char* kErrorDomain = "imagecache";
inline constexpr int kErrorCannotDecode = -1;   // bytes were read but are no picture
inline constexpr int kErrorNotFound = -2;       // file URL of a missing or unreadable file
inline constexpr int kErrorBadURL = -3;         // empty, or a scheme nobody loads

// Where a result came from.
enum class CacheType { None = 0, Disk = 1, Memory = 2, LocalAsset = 3 };

// Load options. The three photo-library bits choose the picture size of an
// "assets-library" URL (tested in this order; none of them: aspect thumbnail).
using Options = std::uint32_t;
inline constexpr Options kImageOptionAssetThumbnail = 0x200;
inline constexpr Options kImageOptionAssetFullScreen = 0x400;
inline constexpr Options kImageOptionAssetFullResolution = 0x800;

enum class LocalAssetSize { AspectRatioThumbnail = 0, SquareThumbnail = 1, FullScreen = 2, FullResolution = 3 };
LocalAssetSize localAssetSizeForOptions(Options options);

// True for a URL string that contains "assets-library".
bool urlIsLocalAsset(const std::string& url);
// True for a URL whose scheme contains "assets-library": what a load sends to
// the photo library (a file URL whose path holds the word is read from disk).
bool urlSchemeIsLocalAsset(const std::string& url);

// Width times height (points) times scale; 0 for none.
std::size_t imageCost(const ui::Image* image);

// Least recently used goes first once the total cost is over the limit
// (0: no limit). Any thread.
class MemoryCache {
public:
    explicit MemoryCache(std::size_t totalCostLimit = 0);

    ui::ImagePtr object(const std::string& key);  // marks it used
    // An entry whose own cost is over the limit is not kept.
    void setObject(const std::string& key, ui::ImagePtr image, std::size_t cost);
    void removeObject(const std::string& key);
    void removeAllObjects();

    void setTotalCostLimit(std::size_t limit);
    std::size_t totalCostLimit() const;
    std::size_t totalCost() const;
    std::size_t count() const;

private:
    struct Entry {
        std::string key;
        ui::ImagePtr image;
        std::size_t cost;
    };
    void trimLocked();

    mutable std::mutex mutex_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t limit_ = 0;
    std::size_t total_ = 0;
};

// A cancellable load. cancel() from the main thread before the completion
// has run means it never runs. Any thread.
class Operation {
public:
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    bool isFinished() const { return finished_.load(); }

    // Run when cancelled, each once (at once when already cancelled).
    void addCancelHandler(std::function<void()> handler);
    void markFinished() { finished_ = true; }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::vector<std::function<void()>> onCancel_;
};

using OperationPtr = std::shared_ptr<Operation>;

// image (none on failure), error, where it came from, finished.
using Completion = std::function<void(ui::ImagePtr, const std::optional<fnd::Error>&, CacheType, bool)>;
// What a source reports (any thread): the picture or none, and its cache kind.
using SourceDone = std::function<void(ui::ImagePtr, CacheType)>;

class ImageCache;

// A source of pictures for URLs the network does not serve (the photo library).
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual bool canLoad(const std::string& url) const = 0;
    // Answers at once through `done` (and returns none) or returns an
    // operation and reports later, at most once, unless it is cancelled.
    virtual OperationPtr load(const std::string& url, Options options, ImageCache& cache, SourceDone done) = 0;
};

// The memory cache, the disk cache and the I/O queue they share. Held in a
// shared_ptr (queued work keeps it alive).
class ImageCache : public std::enable_shared_from_this<ImageCache> {
public:
    // diskFolder "": <Caches>/ImageCache of the container.
    explicit ImageCache(std::string diskFolder = "", std::size_t memoryCostLimit = 60u << 20,
                        std::uint64_t diskByteLimit = 50u << 20);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    MemoryCache& memory() { return memory_; }
    const dispatch::QueuePtr& ioQueue() const { return io_; }
    const std::string& diskFolder() const { return folder_; }

    ui::ImagePtr imageFromMemory(const std::string& key) { return memory_.object(key); }
    void storeInMemory(const std::string& key, const ui::ImagePtr& image);
    // Blocking; for the I/O queue.
    ui::ImagePtr imageFromDisk(const std::string& key);
    void storeOnDisk(const std::string& key, const fnd::Data& bytes);
    void clearDisk();
    std::string diskPathForKey(const std::string& key) const;

private:
    void trimDisk();

    MemoryCache memory_;
    std::string folder_;
    std::uint64_t diskLimit_;
    dispatch::QueuePtr io_;
    fnd::Observation memoryWarning_;
};

// The phone's photo library as the cache sees it; media/ gives the real one.
class AssetLibrary {
public:
    struct Asset {
        std::string url;      // its own asset URL
        int orientation = 0;  // ui::ImageOrientation's code
        std::shared_ptr<void> handle;  // the library's own object
    };
    virtual ~AssetLibrary() = default;
    // Blocking, on the cache's I/O queue; none when the library does not know the URL.
    virtual std::optional<Asset> assetForURL(const std::string& url) = 0;
    // The picture at that size (scale 1), or none: the thumbnails upright, the
    // full-screen and full-resolution pictures as stored (orientation not yet applied).
    virtual ui::ImagePtr picture(const Asset& asset, LocalAssetSize size) = 0;
};

// "assets-library" URLs read from the library at the size the option bits
// choose, kept in the memory cache under "<url>:<size code>". Reports
// LocalAsset when read now, Memory from the cache, None for an unknown asset.
class LocalAssetSource : public ImageSource, public std::enable_shared_from_this<LocalAssetSource> {
public:
    explicit LocalAssetSource(std::shared_ptr<AssetLibrary> library) : library_(std::move(library)) {}

    bool canLoad(const std::string& url) const override { return urlSchemeIsLocalAsset(url); }
    OperationPtr load(const std::string& url, Options options, ImageCache& cache, SourceDone done) override;
    OperationPtr load(const std::string& url, LocalAssetSize size, ImageCache& cache, SourceDone done);

    // The asset table: filled by warming (any thread) and by look-ups.
    void rememberAsset(const AssetLibrary::Asset& asset);
    std::size_t knownAssetCount() const;

    static std::string cacheKey(const std::string& url, LocalAssetSize size);

private:
    std::optional<AssetLibrary::Asset> knownAsset(const std::string& url) const;

    std::shared_ptr<AssetLibrary> library_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, AssetLibrary::Asset> assets_;
};

// Loads by URL through the cache.
class ImageManager {
public:
    explicit ImageManager(std::shared_ptr<ImageCache> cache = nullptr);  // none: a cache of its own
    ~ImageManager();

    ImageCache& cache() { return *cache_; }
    // Asked before the built-in loaders, latest first.
    void addSource(std::shared_ptr<ImageSource> source);

    // Memory hit on the main thread: the completion runs before this returns.
    // Otherwise it runs later on the main thread, exactly once, unless cancelled.
    OperationPtr load(const std::string& url, Options options, Completion completion);

    void cancelAll();
    std::size_t runningCount() const;

    struct State;

private:
    std::shared_ptr<ImageCache> cache_;
    std::shared_ptr<State> state_;
};

}  // namespace imagecache
