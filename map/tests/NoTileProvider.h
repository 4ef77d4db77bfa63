#pragma once
// A tile provider with no tiles: the map draws only its background and asks for nothing.

#include <functional>
#include <optional>

#include "geo/TileProvider.h"

namespace maptest {

class NoTiles final : public geo::TileProvider {
public:
    std::optional<geo::Tile> tileIfReady(geo::MapType, geo::TileKey) override { return std::nullopt; }
    void requestTile(geo::MapType, geo::TileKey, std::function<void(geo::Tile)>) override {}
    void cancelAll() override {}
};

}  // namespace maptest
