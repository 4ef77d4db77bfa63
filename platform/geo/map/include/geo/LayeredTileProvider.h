#pragma once
// The tile provider the maps use: a configured source (server, MBTiles file
// or tile folder) with the cache of fetched tiles, then the built-in base map.
// A tile the source lacks or fails to give is drawn from its nearest lower
// zoom (else the base map) and is not complete, so the view is not fully
// rendered. Work runs on tile workers; answers come on the main queue.
#include <atomic>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "dispatch/Dispatch.h"
#include "geo/BaseMap.h"
#include "geo/TileProvider.h"
#include "geo/TileSources.h"

namespace geo {

inline constexpr std::size_t kTileMemoryCapacity = 256;  // decoded tiles kept (about 64 MB)
inline constexpr int kTileWorkers = 4;
inline constexpr int kTileFetchers = 6;  // a stalled server holds one for its whole time-out
inline constexpr int kMaxOverzoomLevels = 8;  // a 1-px stand-in beyond that says nothing

struct TileProviderOptions {
    std::shared_ptr<TileSource> source;  // null: the base map only
    std::shared_ptr<TileCache> cache;    // for a remote source; null: none
    std::shared_ptr<BaseMap> baseMap;    // null: missing tiles stay empty
    std::size_t memoryCapacity = kTileMemoryCapacity;
    int workers = kTileWorkers;
    int fetchers = kTileFetchers;
};

class LayeredTileProvider final : public TileProvider, public std::enable_shared_from_this<LayeredTileProvider> {
public:
    // On the main thread.
    static std::shared_ptr<LayeredTileProvider> create(TileProviderOptions options);
    // From the user defaults, Library/Caches/MapTiles.mbtiles and the built-in base map.
    static std::shared_ptr<LayeredTileProvider> createFromDefaults();
    ~LayeredTileProvider() override;

    std::optional<Tile> tileIfReady(MapType type, TileKey key) override;
    void requestTile(MapType type, TileKey key, std::function<void(Tile)> done) override;
    void cancelAll() override;

    // Requests still waiting for an answer (tests).
    std::size_t pendingCount() const { return pending_.size(); }

    struct Core;
    explicit LayeredTileProvider(std::shared_ptr<Core> core);

private:
    using Key = std::tuple<int, int, int, int>;  // type, z, x, y
    std::shared_ptr<Core> core_;
    std::map<Key, std::vector<std::function<void(Tile)>>> pending_;  // main thread only
    std::uint64_t generation_ = 0;                                   // main thread only
};

}  // namespace geo
