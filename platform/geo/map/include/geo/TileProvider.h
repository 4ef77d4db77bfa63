#pragma once
// What the map view draws: 256-pixel Web Mercator tiles by map type and
// z/x/y. A provider answers from memory at once or later on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Image;
}

namespace geo {

enum class MapType { Standard = 0, Satellite = 1, Hybrid = 2 };

inline constexpr int kTileSize = 256;

struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;  // from the north (XYZ), 0 … 2^z − 1
    friend bool operator==(const TileKey&, const TileKey&) = default;
};

struct Tile {
    std::shared_ptr<ui::Image> image;  // null: nothing to draw
    // The tile itself came from a source or the cache; false for a stand-in
    // drawn from a lower zoom, a missing tile, a failed or timed-out fetch.
    bool complete = false;
};

class TileProvider {
public:
    virtual ~TileProvider() = default;
    // The tile when it is at hand now (memory), without blocking.
    virtual std::optional<Tile> tileIfReady(MapType type, TileKey key) = 0;
    // Fetches or draws the tile; `done` runs once, on the main queue.
    virtual void requestTile(MapType type, TileKey key, std::function<void(Tile)> done) = 0;
    // Drops the requests still waiting (their `done` never runs).
    virtual void cancelAll() = 0;
};

// The application's provider from the user defaults ("ZYRMapTileURL",
// "ZYRMapTilePath"), the tile cache in Library/Caches and the built-in base map.
std::shared_ptr<TileProvider> defaultTileProvider();

}  // namespace geo
