#pragma once
// The map benchmark's scene: the ground station's 765 × 765-point map at
// scale 2 in a window of its own, its tiles at hand in memory (as from the
// cache), the region about 1.2 km across.

#include <memory>
#include <vector>

#include "geo/MapView.h"
#include "fnd/RunLoop.h"
#include "ui/Canvas.h"
#include "ui/Compositor.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace mapbench {

// Tiles drawn once and kept, like the provider's memory cache.
class CachedTiles : public geo::TileProvider {
public:
    std::optional<geo::Tile> tileIfReady(geo::MapType, geo::TileKey k) override { return geo::Tile{image(k), true}; }
    void requestTile(geo::MapType t, geo::TileKey k, std::function<void(geo::Tile)> done) override {
        done(*tileIfReady(t, k));
    }
    void cancelAll() override {}

private:
    // Sixteen pictures made once, spread over the keys.
    std::shared_ptr<ui::Image> image(geo::TileKey k) {
        if (images_.empty())
            for (int i = 0; i < 16; ++i) {
                ui::ImageContext ctx({geo::kTileSize, geo::kTileSize}, 1, true);
                ctx.canvas().drawLinearGradient(
                    ui::Gradient::make({ui::Color::hsb(i / 16.0, 0.4, 0.5), ui::Color::hsb(i / 16.0, 0.5, 0.8)}),
                    {0, 0}, {double(geo::kTileSize), double(geo::kTileSize)});
                images_.push_back(ctx.takeImage());
            }
        return images_[static_cast<std::size_t>((k.x * 7 + k.y * 3) % 16)];
    }
    std::vector<std::shared_ptr<ui::Image>> images_;
};

struct MapBenchScene {
    static constexpr double kSide = 765;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<geo::MapView> map;
    geo::Coordinate center{22.5431, 113.9583};

    MapBenchScene() {
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, kSide, kSide});
        window->makeKeyAndVisible();
        map = std::make_shared<geo::MapView>(ui::Rect{0, 0, kSide, kSide}, std::make_shared<CachedTiles>());
        window->addSubview(map);
        map->setRegion(geo::regionWithDistance(center, 1200, 1200), false);
        settle();
    }

    // Runs the map's queued work (views, tiles, reports) and draws once.
    void settle() {
        fnd::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
        fullRedraw();
    }

    // Everything drawn again: the map's tiles and overlay tiles from memory,
    // the annotation views composited.
    void fullRedraw() {
        map->tileView()->setNeedsDisplay();
        window->compositor().invalidate();
        window->compositor().render(*window->layer(), 2);
    }

    // The next frame after a change: only what was marked is drawn.
    void frame() {
        fnd::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
        window->compositor().render(*window->layer(), 2);
    }
};

}  // namespace mapbench
