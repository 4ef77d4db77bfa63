#pragma once
// Tests: tiles of one solid colour per z/x/y, handed out at once, later on
// the test's word, or never (a failure).

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "dispatch/Dispatch.h"
#include "geo/TileProvider.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace geo::testing {

// A colour that tells tiles apart: channels from z, x and y.
inline ui::Color tileColor(TileKey k) {
    return ui::Color(((k.z * 37 + k.x * 11) % 8) / 8.0 + 0.0625, ((k.y * 13 + k.x * 5) % 8) / 8.0 + 0.0625,
                     ((k.z * 7 + k.y * 3) % 8) / 8.0 + 0.0625, 1);
}

inline std::shared_ptr<ui::Image> solidTile(ui::Color c) {
    ui::ImageContext ctx({kTileSize, kTileSize}, 1, true);
    ctx.canvas().fillRect({0, 0, double(kTileSize), double(kTileSize)}, c);
    return ctx.takeImage();
}

class FakeTileProvider : public TileProvider {
public:
    enum class Mode { Ready, Later };
    explicit FakeTileProvider(Mode m = Mode::Ready) : mode(m) {}

    Mode mode;
    // Keys that fail (no image, not complete); zooms above maxZoom fail as well.
    std::set<std::tuple<int, int, int>> failing;
    int maxZoom = 22;
    int requests = 0, cancels = 0;

    std::optional<Tile> tileIfReady(MapType, TileKey key) override {
        if (mode != Mode::Ready || fails(key)) return std::nullopt;
        return make(key);
    }
    void requestTile(MapType, TileKey key, std::function<void(Tile)> done) override {
        ++requests;
        waiting_.push_back({key, std::move(done)});
        if (mode == Mode::Ready) deliverAll();
    }
    void cancelAll() override {
        ++cancels;
        waiting_.clear();
    }
    // Answers every waiting request on the main queue.
    void deliverAll() {
        auto w = std::move(waiting_);
        waiting_.clear();
        for (auto& [key, done] : w) {
            Tile t = fails(key) ? Tile{} : make(key);
            dispatch::asyncMain([done = std::move(done), t] { done(t); });
        }
    }
    std::size_t waiting() const { return waiting_.size(); }

private:
    bool fails(TileKey k) const { return k.z > maxZoom || failing.count({k.z, k.x, k.y}); }
    Tile make(TileKey k) {
        auto& img = images_[{k.z, k.x, k.y}];
        if (!img) img = solidTile(tileColor(k));
        return {img, true};
    }
    std::vector<std::pair<TileKey, std::function<void(Tile)>>> waiting_;
    std::map<std::tuple<int, int, int>, std::shared_ptr<ui::Image>> images_;
};

}  // namespace geo::testing
