#pragma once
// Tile providers for map tests: none at all (the map draws only its
// background and asks for nothing), or blank ones that come at once.

#include <functional>
#include <optional>

#include "dispatch/Dispatch.h"
#include "geo/TileProvider.h"

namespace maptest {

class NoTiles final : public geo::TileProvider {
public:
    std::optional<geo::Tile> tileIfReady(geo::MapType, geo::TileKey) override { return std::nullopt; }
    void requestTile(geo::MapType, geo::TileKey, std::function<void(geo::Tile)>) override {}
    void cancelAll() override {}
};

// Tiles that are there at once and draw nothing.
class BlankTiles final : public geo::TileProvider {
public:
    std::optional<geo::Tile> tileIfReady(geo::MapType, geo::TileKey) override { return geo::Tile{nullptr, true}; }
    void requestTile(geo::MapType, geo::TileKey, std::function<void(geo::Tile)> done) override {
        dispatch::asyncMain([done] { done(geo::Tile{nullptr, true}); });
    }
    void cancelAll() override {}
};

}  // namespace maptest
