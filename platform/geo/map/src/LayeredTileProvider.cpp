#include "geo/LayeredTileProvider.h"

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Singleton.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace geo {

namespace {

using ProviderTileKey = std::tuple<int, int, int, int>;

// Decoded complete tiles, least recently used out first. Thread-safe.
class DecodedTileMemory {
public:
    // A capacity of 0 becomes 1; otherwise put would evict the very entry it had just added.
    explicit DecodedTileMemory(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

    std::shared_ptr<ui::Image> get(const ProviderTileKey& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        // splice relinks the node without copying it, so the iterator held in index_ stays valid.
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    void put(const ProviderTileKey& key, std::shared_ptr<ui::Image> image) {
        std::lock_guard lock(mutex_);
        // A known key gets its new image in place and moves to the front; the size is unchanged,
        // so nothing is evicted.
        if (auto it = index_.find(key); it != index_.end()) {
            it->second->second = std::move(image);
            order_.splice(order_.begin(), order_, it->second);
            return;
        }
        order_.emplace_front(key, std::move(image));
        index_[key] = order_.begin();
        while (order_.size() > capacity_) {
            // The key is read from the last node, so the index entry has to go before pop_back
            // destroys that node.
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::list<std::pair<ProviderTileKey, std::shared_ptr<ui::Image>>> order_;
    std::map<ProviderTileKey, std::list<std::pair<ProviderTileKey, std::shared_ptr<ui::Image>>>::iterator> index_;
};

// Source tiles are the same for every map type: they sit under one type in memory.
constexpr int kSourceTypeSlot = -1;

ProviderTileKey decodedKey(int type, TileKey k) { return {type, k.z, k.x, k.y}; }

// The part of an ancestor tile that covers `key`, scaled up to a whole tile.
std::shared_ptr<ui::Image> standInFromAncestor(const ui::Image& ancestor, TileKey key, int levels) {
    // For levels 2 there are 4 cells a side. Key x 13, y 6 gives cx = 13 & 3 = 1 and cy = 6 & 3 =
    // 2, so a 256-pixel ancestor is cut at (64, 128) with a size of 64 by 64.
    const int cells = 1 << levels;
    const double w = double(ancestor.pixelWidth()) / cells, h = double(ancestor.pixelHeight()) / cells;
    const int cx = key.x & (cells - 1), cy = key.y & (cells - 1);
    // The cut is at least one pixel a side, even when the ancestor has fewer pixels than cells.
    auto part = ancestor.cropped(ui::Rect{cx * w, cy * h, std::max(w, 1.0), std::max(h, 1.0)});
    if (!part) return nullptr;
    ui::ImageContext context({double(kTileSize), double(kTileSize)}, 1, true);
    context.canvas().drawImage(*part, ui::Rect{0, 0, double(kTileSize), double(kTileSize)});
    return context.takeImage();
}

}  // namespace

// Held by shared_ptr and captured by the queued jobs, so a job still running when the provider is
// destroyed keeps its queues, memory and options alive.
struct LayeredTileProvider::Core {
    struct Made {
        Tile tile;
        bool baseMapDrawn = false;  // its names still to be drawn, on the main thread
    };

    TileProviderOptions options;
    DecodedTileMemory memory;
    dispatch::QueuePtr workers;   // decoding and drawing
    dispatch::QueuePtr fetchers;  // network fetches
    // Written on cancelling and read by the workers, hence atomic; a job runs on only while it
    // equals the number captured with its request.
    std::atomic<std::uint64_t> generation{0};

    explicit Core(TileProviderOptions o)
        : options(std::move(o)),
          memory(options.memoryCapacity),
          workers(dispatch::createConcurrentQueue("geo.tiles", std::max(options.workers, 1))),
          fetchers(dispatch::createConcurrentQueue("geo.tiles.fetch", std::max(options.fetchers, 1))) {}

    // A source tile from memory, the cache or (a file source) the file; no network.
    std::shared_ptr<ui::Image> localSourceTile(TileKey key) {
        // Images decoded here are returned without being put in memory, so looking for an ancestor
        // does not push out tiles in use.
        if (auto image = memory.get(decodedKey(kSourceTypeSlot, key))) return image;
        if (options.cache && options.source->isRemote()) {
            if (auto bytes = options.cache->get(key)) return decodeTileImage(*bytes);
        }
        if (!options.source->isRemote()) {
            auto fetch = options.source->fetch(key);
            if (fetch.status == TileFetch::Status::Found) return decodeTileImage(fetch.bytes);
        }
        return nullptr;
    }

    // The tile when it needs no network: a base-map tile, a file source's
    // tile, a cached one. Null: it has to be fetched.
    std::optional<Made> makeLocally(MapType type, TileKey key) {
        if (!isValidTileKey(key)) return Made{};
        if (!options.source) {
            if (!options.baseMap) return Made{};
            // Base-map tiles in memory already carry their names, so baseMapDrawn stays false and
            // the names are not drawn twice.
            if (auto image = memory.get(decodedKey(int(type), key))) return Made{{image, true}};
            return Made{{options.baseMap->renderWithoutNames(type, key), true}, true};
        }
        if (auto image = memory.get(decodedKey(kSourceTypeSlot, key))) return Made{{image, true}};
        if (!options.source->isRemote()) return finish(type, key, options.source->fetch(key));
        if (options.cache) {
            if (auto bytes = options.cache->get(key)) {
                if (auto image = decodeTileImage(*bytes)) return keep(key, image);
                options.cache->remove(key);  // damaged in the file: fetch it again
            }
        }
        return std::nullopt;
    }

    // On the fetch workers, which a slow server may hold for its whole time-out.
    Made makeFetched(MapType type, TileKey key) {
        TileFetch fetch = options.source->fetch(key);
        return finish(type, key, std::move(fetch));
    }

    // Memory gets its own reference first; moving the image before that call would store null.
    Made keep(TileKey key, std::shared_ptr<ui::Image> image) {
        memory.put(decodedKey(kSourceTypeSlot, key), image);
        return {{std::move(image), true}};
    }

    Made finish(MapType type, TileKey key, TileFetch fetch) {
        if (fetch.status == TileFetch::Status::Found) {
            // Bytes that do not decode count as a missing tile, and are not kept.
            if (auto image = decodeTileImage(fetch.bytes)) {
                // The cache gets the encoded bytes, and only after they decoded; a file source has
                // no need of a second copy.
                if (options.source->isRemote() && options.cache) options.cache->put(key, fetch.bytes);
                return keep(key, std::move(image));
            }
        }
        // Nearest ancestor first, as it has the most detail. Limiting levels to key.z keeps the
        // zoom from going below 0. For z 5, x 13, y 6, two levels up is z 3, x 3, y 1.
        for (int levels = 1; levels <= std::min(key.z, kMaxOverzoomLevels); ++levels) {
            const TileKey up{key.z - levels, key.x >> levels, key.y >> levels};
            if (auto ancestor = localSourceTile(up)) return {{standInFromAncestor(*ancestor, key, levels), false}};
        }
        if (!options.baseMap) return {};
        return {{options.baseMap->renderWithoutNames(type, key), false}, true};
    }
};

std::shared_ptr<LayeredTileProvider> LayeredTileProvider::create(TileProviderOptions options) {
    // The first image context sets up the drawing engine on the main thread
    // before any worker draws.
    ui::ImageContext warmUp({1, 1}, 1);
    // The provider must be owned by a shared_ptr, since requestTile relies on weak_from_this.
    return std::make_shared<LayeredTileProvider>(std::make_shared<Core>(std::move(options)));
}

std::shared_ptr<LayeredTileProvider> LayeredTileProvider::createFromDefaults() {
    TileProviderOptions options;
    options.source = tileSourceFromDefaults();
    // Only a remote source gets a cache. If it cannot be opened the pointer stays null, and tiles
    // are fetched without it.
    if (options.source && options.source->isRemote()) {
        options.cache = TileCache::open(fnd::files::join(fnd::container::cachesPath(), kMapTileCacheFileName));
        if (options.cache) options.cache->useSource(options.source->identity());
    }
    options.baseMap = BaseMap::createDefault();
    return create(std::move(options));
}

LayeredTileProvider::LayeredTileProvider(std::shared_ptr<Core> core) : core_(std::move(core)) {}

// Jobs still queued see a changed number and return before doing any work.
LayeredTileProvider::~LayeredTileProvider() { core_->generation.fetch_add(1); }

std::optional<Tile> LayeredTileProvider::tileIfReady(MapType type, TileKey key) {
    if (!isValidTileKey(key)) return std::nullopt;
    // The slot must match the one used when storing: source tiles share one slot, base-map tiles
    // are kept by map type. Only memory is looked at, so this does not wait for a disk or a
    // server.
    const int slot = core_->options.source ? kSourceTypeSlot : int(type);
    if (auto image = core_->memory.get(decodedKey(slot, key))) return Tile{image, true};
    return std::nullopt;
}

void LayeredTileProvider::requestTile(MapType type, TileKey key, std::function<void(Tile)> done) {
    if (!done) return;
    const Key k{int(type), key.z, key.x, key.y};
    auto& waiting = pending_[k];
    waiting.push_back(std::move(done));
    // Later requests for the same type and tile join the first one's list, and one job answers
    // them all.
    if (waiting.size() > 1) return;  // already on its way
    const std::uint64_t generation = generation_;
    auto deliver = [weak = weak_from_this(), type, key, k, generation](Core::Made made) {
        dispatch::asyncMain([weak, type, key, k, generation, made = std::move(made)] {
            auto self = weak.lock();
            // Without the generation check, a result from before cancelAll could answer a newer
            // request for the same key.
            if (!self || self->generation_ != generation) return;
            auto it = self->pending_.find(k);
            if (it == self->pending_.end()) return;
            Tile tile = made.tile;
            if (made.baseMapDrawn) {
                tile.image = self->core_->options.baseMap->addingNames(tile.image, type, key);
                // Stored only now, with the names on; a base map standing in for a source tile is
                // incomplete and stays out.
                if (tile.complete && tile.image) self->core_->memory.put(decodedKey(int(type), key), tile.image);
            }
            // The list is taken out and its entry erased before the calls, because a callback may
            // itself request tiles or cancel and so change pending_.
            auto callbacks = std::move(it->second);
            self->pending_.erase(it);
            for (auto& callback : callbacks) callback(tile);
        });
    };
    core_->workers->async([core = core_, type, key, generation, deliver] {
        if (core->generation.load() != generation) return;  // cancelled before it started
        if (auto made = core->makeLocally(type, key)) return deliver(std::move(*made));
        // A separate queue, so that slow servers do not hold up decoding and drawing.
        core->fetchers->async([core, type, key, generation, deliver] {
            // Checked again, as the request may have been cancelled while it waited in this second
            // queue.
            if (core->generation.load() != generation) return;
            deliver(core->makeFetched(type, key));
        });
    });
}

// Drops the waiting callbacks without calling them. A fetch already under way runs to its end, and
// may still fill the cache and memory, but its delivery is discarded by the generation check.
void LayeredTileProvider::cancelAll() {
    ++generation_;
    core_->generation.store(generation_);
    pending_.clear();
}

std::shared_ptr<TileProvider> defaultTileProvider() {
    return fnd::SingletonRegistry::instance().getWith<LayeredTileProvider>(
        [] { return LayeredTileProvider::createFromDefaults(); });
}

}  // namespace geo
