/*
 * Answers picture requests by URL from a cost-limited memory cache, a folder of hashed files,
 * registered sources, the file system or the network, decoding what it reads. ImageManager::load
 * asks the sources first, then memory on the calling thread, and hands the rest to the cache's
 * serial I/O queue, where disk reads, decoding and disk writes take place. The manager's results
 * funnel through one closure that hops to the main thread and checks for cancellation there.
 * Queued closures share ownership of the cache, the operation and the manager's State, so a queued
 * load can outlast the manager object.
 */
#include "imagecache/ImageCache.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "fnd/Container.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "net/Http.h"

namespace imagecache {

namespace {

// Files bigger than this are not pictures we load.
constexpr std::size_t kMaxFileBytes = 64u << 20;

fnd::Error makeError(int code, std::string message) { return fnd::Error{kErrorDomain, code, std::move(message)}; }

bool hasPrefix(const std::string& s, const char* prefix) {
    const std::string p(prefix);
    if (s.size() < p.size()) return false;
    return std::equal(p.begin(), p.end(), s.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Returns -1 for a character that is no hex digit, which is how filePath tells an escape from a
// stray percent sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///a%20b" -> "/a b"; a host part other than "localhost" is refused.
std::optional<std::string> filePath(const std::string& url) {
    std::string rest = url.substr(7);
    // Nine characters go, not ten: the slash after "localhost" stays as the root of the path.
    if (hasPrefix(rest, "localhost/")) rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    // Cut before decoding, so an escaped %3F or %23 stays part of the file name instead of
    // starting a query or fragment.
    if (auto cut = rest.find_first_of("?#"); cut != std::string::npos) rest.resize(cut);
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Two hex digits must follow, otherwise the percent sign is copied as it stands: "%20"
        // gives 2 * 16 + 0 = 32, a space, while a trailing "%2" remains "%2".
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            out += rest[i];
        }
    }
    // A decoded %00 would end the path early in C file calls and so name a different file.
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

// Runs the work in place when already on the main thread, which is what lets a memory hit complete
// before ImageManager::load returns.
void onMain(std::function<void()> work) {
    if (fnd::RunLoop::isMainThread()) {
        work();
    } else {
        dispatch::asyncMain(std::move(work));
    }
}

}  // namespace

// The first matching bit wins, so 0x400 | 0x800 gives FullScreen. Other bits have no influence.
LocalAssetSize localAssetSizeForOptions(Options options) {
    if (options & kImageOptionAssetThumbnail) return LocalAssetSize::SquareThumbnail;
    if (options & kImageOptionAssetFullScreen) return LocalAssetSize::FullScreen;
    if (options & kImageOptionAssetFullResolution) return LocalAssetSize::FullResolution;
    return LocalAssetSize::AspectRatioThumbnail;
}

bool urlIsLocalAsset(const std::string& url) { return url.find("assets-library") != std::string::npos; }

// Judges just the part before the first colon. "assets-library" without a colon has no scheme, and
// "/tmp/assets-library:a.png" fails at its leading slash.
bool urlSchemeIsLocalAsset(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // A scheme starts with a letter; digits, plus, minus and dot may follow from the second
        // character on.
        const bool valid = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!valid) return false;  // no scheme: a path or a plain word
        scheme += static_cast<char>(std::tolower(c));
    }
    return urlIsLocalAsset(scheme);
}

std::size_t imageCost(const ui::Image* image) {
    if (!image) return 0;
    const ui::Size size = image->size();
    // A 10 by 5 picture at scale 2 costs 100. The test below also sends a negative or NaN product
    // to 0, as converting those to size_t is undefined.
    const double cost = size.width * size.height * image->scale();
    return cost > 0 ? static_cast<std::size_t>(cost) : 0;
}

// ---- MemoryCache

MemoryCache::MemoryCache(std::size_t totalCostLimit) : limit_(totalCostLimit) {}

ui::ImagePtr MemoryCache::object(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // splice relinks the node without copying it, so the iterator held in index_ stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return it->second->image;
}

// The old entry is taken out before the new one is judged. A null image or an oversized cost
// therefore leaves the key without a picture, rather than with its former one.
void MemoryCache::setObject(const std::string& key, ui::ImagePtr image, std::size_t cost) {
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
        total_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
    }
    if (!image || (limit_ > 0 && cost > limit_)) return;
    order_.push_front(Entry{key, std::move(image), cost});
    index_[key] = order_.begin();
    total_ += cost;
    // The new entry sits at the front and fits the limit by itself, so trimming from the back
    // stops before reaching it.
    trimLocked();
}

void MemoryCache::removeObject(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = index_.find(key); it != index_.end()) {
        total_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
    }
}

void MemoryCache::removeAllObjects() {
    std::lock_guard lock(mutex_);
    order_.clear();
    index_.clear();
    total_ = 0;
}

void MemoryCache::setTotalCostLimit(std::size_t limit) {
    std::lock_guard lock(mutex_);
    // A lower limit takes effect at once through the trim; 0 switches trimming off.
    limit_ = limit;
    trimLocked();
}

std::size_t MemoryCache::totalCostLimit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

std::size_t MemoryCache::totalCost() const {
    std::lock_guard lock(mutex_);
    return total_;
}

std::size_t MemoryCache::count() const {
    std::lock_guard lock(mutex_);
    return index_.size();
}

// The caller must hold mutex_, which is not recursive. Entries leave from the back until the total
// fits: with limit 100 and three entries of 40, one goes and 80 remain.
void MemoryCache::trimLocked() {
    while (limit_ > 0 && total_ > limit_ && !order_.empty()) {
        total_ -= order_.back().cost;
        // The index entry goes first, since its key is read from the list node that pop_back
        // destroys.
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}

// ---- Operation

void Operation::cancel() {
    // Handlers are moved out under the lock but run after it is released, so a handler may call
    // back into this operation without deadlock. The exchange lets just the first cancel through,
    // so handlers do not run twice.
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_.exchange(true)) return;
        handlers.swap(onCancel_);
    }
    for (auto& handler : handlers) handler();
}

void Operation::addCancelHandler(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock that cancel holds while it takes the list. A handler is thus
        // either queued in time or run below; it cannot fall between the two.
        if (!cancelled_) {
            onCancel_.push_back(std::move(handler));
            return;
        }
    }
    if (handler) handler();
}

// ---- ImageCache

ImageCache::ImageCache(std::string diskFolder, std::size_t memoryCostLimit, std::uint64_t diskByteLimit)
    : memory_(memoryCostLimit),
      folder_(diskFolder.empty() ? fnd::files::join(fnd::container::cachesPath(), "ImageCache") : std::move(diskFolder)),
      diskLimit_(diskByteLimit),
      io_(dispatch::createSerialQueue("ZYRImageCacheIOQueue")) {
    // The observer captures a plain pointer, not a shared one: shared_from_this is not available
    // in a constructor. The destructor therefore ends the observation while memory_ still exists.
    MemoryCache* memory = &memory_;
    memoryWarning_ = fnd::NotificationCenter::defaultCenter().addObserver(
        fnd::kApplicationDidReceiveMemoryWarningNotification,
        [memory](const fnd::Notification&) { memory->removeAllObjects(); }, fnd::Delivery::PostingThread);
}

ImageCache::~ImageCache() { memoryWarning_.reset(); }

void ImageCache::storeInMemory(const std::string& key, const ui::ImagePtr& image) {
    memory_.setObject(key, image, imageCost(image.get()));
}

std::string ImageCache::diskPathForKey(const std::string& key) const {
    // Each byte is mixed in by xor, then multiply. Hashing turns a URL with slashes or great
    // length into a plain file name of fixed size.
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a: stable names across runs
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits, zero-padded for 64 bits, plus the terminating NUL.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return fnd::files::join(folder_, name);
}

// Null means a miss, whether there were no readable bytes or they did not decode; the caller then
// goes on to the network.
ui::ImagePtr ImageCache::imageFromDisk(const std::string& key) {
    auto bytes = fnd::files::readRegularFile(diskPathForKey(key), kMaxFileBytes);
    if (!bytes) return nullptr;
    auto image = ui::Image::fromData(*bytes);
    if (!image || image->isEmpty()) {
        fnd::files::remove(diskPathForKey(key));  // a damaged entry is not read again
        return nullptr;
    }
    return image;
}

void ImageCache::storeOnDisk(const std::string& key, const fnd::Data& bytes) {
    // A limit of 0 turns disk writes off. An item larger than the whole limit is skipped, since
    // trimming would have to delete it again.
    if (diskLimit_ == 0 || bytes.size() > diskLimit_) return;
    if (!fnd::files::createDirectories(folder_)) return;
    if (fnd::files::writeAtomically(diskPathForKey(key), bytes.view())) trimDisk();
}

void ImageCache::clearDisk() {
    for (const auto& name : fnd::files::list(folder_)) fnd::files::remove(fnd::files::join(folder_, name));
}

// Deletes by write time, oldest first, until the folder fits the limit. Reading an entry does not
// renew its time, so this is order of storing, not of use. It scans the folder on each call, which
// is one reason storeOnDisk belongs on the I/O queue.
void ImageCache::trimDisk() {
    namespace fs = std::filesystem;
    struct File {
        fs::path path;
        fs::file_time_type time;
        std::uint64_t size;
    };
    std::vector<File> files;
    std::uint64_t total = 0;
    std::error_code ec;
    // The error_code overloads report instead of throwing. After a skipped file, a successful
    // increment clears ec, so one unreadable entry does not end the scan.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        File f{it->path(), it->last_write_time(ec), static_cast<std::uint64_t>(it->file_size(ec))};
        if (ec) continue;
        total += f.size;
        files.push_back(std::move(f));
    }
    if (total <= diskLimit_) return;
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    for (const auto& f : files) {
        if (total <= diskLimit_) break;
        // The total falls only for a file really removed, so after a failed delete the loop goes
        // on to the next oldest.
        if (fs::remove(f.path, ec)) total -= f.size;
    }
}

// ---- LocalAssetSource

std::string LocalAssetSource::cacheKey(const std::string& url, LocalAssetSize size) {
    // The size code keeps renditions of one asset apart: full resolution is stored under the URL
    // plus ":3", the aspect thumbnail under ":0".
    return url + ":" + std::to_string(static_cast<int>(size));
}

void LocalAssetSource::rememberAsset(const AssetLibrary::Asset& asset) {
    std::lock_guard lock(mutex_);
    // Keyed by the asset's own URL and overwritten when known already, so warming twice does not
    // add an entry.
    assets_[asset.url] = asset;
}

std::size_t LocalAssetSource::knownAssetCount() const {
    std::lock_guard lock(mutex_);
    return assets_.size();
}

std::optional<AssetLibrary::Asset> LocalAssetSource::knownAsset(const std::string& url) const {
    std::lock_guard lock(mutex_);
    auto it = assets_.find(url);
    if (it == assets_.end()) return std::nullopt;
    // Returns a copy, so the caller can use it after the lock is gone, while another thread
    // changes the table.
    return it->second;
}

OperationPtr LocalAssetSource::load(const std::string& url, Options options, ImageCache& cache, SourceDone done) {
    return load(url, localAssetSizeForOptions(options), cache, std::move(done));
}

OperationPtr LocalAssetSource::load(const std::string& url, LocalAssetSize size, ImageCache& cache, SourceDone done) {
    if (!done) return nullptr;
    // Empty URLs and memory hits are answered on the calling thread before this returns, and a
    // null operation tells the caller there is nothing to cancel.
    if (url.empty()) {
        done(nullptr, CacheType::None);
        return nullptr;
    }
    const std::string key = cacheKey(url, size);
    if (auto hit = cache.imageFromMemory(key)) {
        done(std::move(hit), CacheType::Memory);
        return nullptr;
    }
    auto op = std::make_shared<Operation>();
    // The work keeps the source and the cache alive: the manager may go first.
    auto self = shared_from_this();
    auto keeper = cache.shared_from_this();
    keeper->ioQueue()->async([self, keeper, op, url, size, key, done] {
        // Cancellation is tested between the blocking steps: before the look-up, before the
        // picture is fetched and before reporting. A step already under way runs to its end.
        if (op->isCancelled()) return;
        auto asset = self->knownAsset(url);
        if (!asset) {
            asset = self->library_->assetForURL(url);
            if (asset) self->rememberAsset(*asset);
        }
        if (!asset) {
            onMain([done] { done(nullptr, CacheType::None); });
            return;
        }
        if (op->isCancelled()) return;
        ui::ImagePtr image = self->library_->picture(*asset, size);
        if (image) {
            // At scale 1 the point size equals the pixel size: 8 by 6 points at scale 2 become 16
            // by 12, and the memory cost is 192.
            if (image->scale() != 1) image = image->withScale(1);
            // The library keeps its thumbnails upright; the larger pictures come as stored.
            const bool stored = size == LocalAssetSize::FullScreen || size == LocalAssetSize::FullResolution;
            // Code 0 needs no turning, and codes above 7 are ignored rather than cast to the enum.
            if (stored && asset->orientation > 0 && asset->orientation <= 7)
                image = image->withOrientation(static_cast<ui::ImageOrientation>(asset->orientation));
            // Stored before the last cancellation test, so a picture already fetched still serves
            // the next request.
            keeper->storeInMemory(key, image);
        }
        if (op->isCancelled()) return;
        onMain([done, image] { done(image, CacheType::LocalAsset); });
    });
    return op;
}

// ---- ImageManager

struct ImageManager::State {
    // Guards both containers below. The State is shared with the load closures, which may still
    // drop their operation after the manager is destroyed.
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<ImageSource>> sources;  // latest first
    std::unordered_set<OperationPtr> running;

    void add(const OperationPtr& op) {
        std::lock_guard lock(mutex);
        running.insert(op);
    }
    void drop(const OperationPtr& op) {
        std::lock_guard lock(mutex);
        running.erase(op);
    }
};

ImageManager::ImageManager(std::shared_ptr<ImageCache> cache)
    : cache_(cache ? std::move(cache) : std::make_shared<ImageCache>()), state_(std::make_shared<State>()) {}

// Pending completions are cancelled here, so loads still running do not report after their manager
// is gone.
ImageManager::~ImageManager() { cancelAll(); }

void ImageManager::addSource(std::shared_ptr<ImageSource> source) {
    std::lock_guard lock(state_->mutex);
    state_->sources.insert(state_->sources.begin(), std::move(source));
}

std::size_t ImageManager::runningCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->running.size();
}

void ImageManager::cancelAll() {
    std::vector<OperationPtr> ops;
    {
        std::lock_guard lock(state_->mutex);
        // Copied out so that cancel runs without the lock: the handler added in load calls drop,
        // which takes the same mutex and would deadlock.
        ops.assign(state_->running.begin(), state_->running.end());
        state_->running.clear();
    }
    for (const auto& op : ops) op->cancel();
}

OperationPtr ImageManager::load(const std::string& url, Options options, Completion completion) {
    auto op = std::make_shared<Operation>();
    auto state = state_;
    // Registered before any work starts, so cancelAll can reach the load and a result delivered at
    // once finds an entry to drop.
    state->add(op);
    // A strong pointer in the handler would make the operation own itself and never be freed.
    std::weak_ptr<Operation> weakOp = op;  // the handler lives in the operation
    op->addCancelHandler([state, weakOp] {
        if (auto self = weakOp.lock()) state->drop(self);
    });
    // Every result ends here: on the main thread, dropped when cancelled meanwhile.
    auto deliver = [state, op, completion = std::move(completion)](ui::ImagePtr image,
                                                                   std::optional<fnd::Error> error, CacheType type) {
        onMain([state, op, completion, image = std::move(image), error = std::move(error), type] {
            // Dropped before the completion runs, so runningCount no longer includes this load
            // when the completion asks. Marking it finished first makes a second report from a
            // source harmless to the caller.
            state->drop(op);
            if (op->isCancelled() || op->isFinished()) return;
            op->markFinished();
            if (completion) completion(image, error, type, true);
        });
    };

    if (url.empty()) {
        deliver(nullptr, makeError(kErrorBadURL, "no URL"), CacheType::None);
        return op;
    }

    // Sources are called on a copy of the list, without the lock: one may answer inside its load
    // call, and deliver then takes this same mutex in drop.
    std::vector<std::shared_ptr<ImageSource>> sources;
    {
        std::lock_guard lock(state->mutex);
        sources = state->sources;
    }
    // The first source that accepts the URL decides the outcome; there is no fallback to the
    // built-in loaders. This precedes the memory look-up because a source chooses its own cache
    // keys.
    for (const auto& source : sources) {
        if (!source->canLoad(url)) continue;
        auto part = source->load(url, options, *cache_,
                                 [deliver](ui::ImagePtr image, CacheType type) { deliver(std::move(image), std::nullopt, type); });
        // Cancelling the outer operation is passed on to the source's own. If the outer one is
        // cancelled already, the handler runs at once.
        if (part) op->addCancelHandler([part] { part->cancel(); });
        return op;
    }

    if (auto image = cache_->imageFromMemory(url)) {
        deliver(std::move(image), std::nullopt, CacheType::Memory);
        return op;
    }

    const bool isFile = hasPrefix(url, "file://");
    const bool isHttp = hasPrefix(url, "http://") || hasPrefix(url, "https://");
    if (!isFile && !isHttp) {
        deliver(nullptr, makeError(kErrorBadURL, "cannot load " + url), CacheType::None);
        return op;
    }

    auto cache = cache_;
    cache->ioQueue()->async([cache, op, url, isFile, deliver] {
        if (op->isCancelled()) return;
        // File URLs skip the disk cache, as the original is already a local file. A disk hit is
        // copied to memory, so the next load of that URL need not come here.
        if (!isFile) {
            if (auto image = cache->imageFromDisk(url)) {
                cache->storeInMemory(url, image);
                deliver(std::move(image), std::nullopt, CacheType::Disk);
                return;
            }
        }
        if (isFile) {
            auto path = filePath(url);
            // A URL that filePath refuses ends as kErrorNotFound too, like a missing file.
            auto bytes = path ? fnd::files::readRegularFile(*path, kMaxFileBytes) : std::nullopt;
            if (!bytes) {
                deliver(nullptr, makeError(kErrorNotFound, "cannot read " + url), CacheType::None);
                return;
            }
            auto image = ui::Image::fromData(*bytes);
            if (!image || image->isEmpty()) {
                deliver(nullptr, makeError(kErrorCannotDecode, "not a picture: " + url), CacheType::None);
                return;
            }
            cache->storeInMemory(url, image);
            deliver(std::move(image), std::nullopt, CacheType::None);
            return;
        }
        net::Request request;
        request.url = url;
        request.maxBodyBytes = kMaxFileBytes;
        auto task = net::send(std::move(request), [cache, op, url, deliver](const net::Response& response,
                                                                            const std::optional<fnd::Error>& error) {
            if (op->isCancelled()) return;
            // Covers bad statuses as well: a 404 arrives here as an error, not as a body to
            // decode.
            if (error) {
                deliver(nullptr, *error, CacheType::None);
                return;
            }
            // Decoding and storing go back to the I/O queue, which keeps the folder's reads,
            // writes and trimming in one sequence.
            cache->ioQueue()->async([cache, op, url, body = response.body, deliver] {
                if (op->isCancelled()) return;
                auto image = ui::Image::fromData(body);
                if (!image || image->isEmpty()) {
                    deliver(nullptr, makeError(kErrorCannotDecode, "not a picture: " + url), CacheType::None);
                    return;
                }
                // Stored only after decoding succeeded, so a text reply is not cached. The disk
                // gets the received bytes, not a re-encoded picture.
                cache->storeInMemory(url, image);
                cache->storeOnDisk(url, body);
                deliver(std::move(image), std::nullopt, CacheType::None);
            });
        });
        // Should cancel have come between the check at the top and this line, addCancelHandler
        // runs the handler at once and the new transfer still stops.
        op->addCancelHandler([task] { task->cancel(); });
    });
    return op;
}

}  // namespace imagecache
