#include "geo/MapView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <optional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "geo/LocationManager.h"
#include "ui/Canvas.h"
#include "ui/Gestures.h"
#include "ui/Image.h"

namespace geo {

namespace {

constexpr double kLevelMax = 20.0;
constexpr double kFrameInterval = 1.0 / 60.0;
// About 32 MiB each: a few screens' worth (the provider keeps its own cache).
constexpr std::size_t kBaseTileCacheLimit = 128;
// Overlay tiles are smaller than base tiles: a small change redraws and recomposites less.
constexpr double kOverlayTileSize = 128;
constexpr std::size_t kOverlayTileCacheLimit = 128;
constexpr std::size_t kReuseQueueLimit = 32;
// The overlay tiles of one zoom serve while the zoom stays within a factor of this.
constexpr double kOverlayZoomTolerance = 2.0;
// Annotation views are kept this far (a fraction of the visible size) beyond each edge.
constexpr double kAnnotationMargin = 0.5;

double wrapX(double x) {
    x = std::fmod(x, kMapWorldSize);
    return x < 0 ? x + kMapWorldSize : x;
}

// Ease in and out, as the platform's default curve.
double ease(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }

ui::Color backgroundFor(MapType type) {
    return type == MapType::Standard ? ui::Color(0.93, 0.92, 0.89, 1) : ui::Color(0.05, 0.09, 0.16, 1);
}

struct TileCacheKey {
    int type, z, x, y;
    bool operator<(const TileCacheKey& o) const {
        return std::tie(type, z, x, y) < std::tie(o.type, o.z, o.x, o.y);
    }
};

struct OverlayTileKey {
    long long i, j;
    bool operator<(const OverlayTileKey& o) const { return std::tie(i, j) < std::tie(o.i, o.j); }
};

// Shows the map's tile layers; carries the map's recognisers.
class MapTileView final : public ui::View {
public:
    std::string className() const override { return "MapTileView"; }
};

// A tap that selects a marker and leaves the taps of the map's owners to recognise too.
class SelectTapRecognizer final : public ui::TapGestureRecognizer {
public:
    using ui::TapGestureRecognizer::TapGestureRecognizer;
    bool canPrevent(const ui::GestureRecognizer&) const override { return false; }
};

// Holds the annotation views and lets touches that miss them through.
class MapAnnotationContainer final : public ui::View {
public:
    std::string className() const override { return "MapAnnotationContainer"; }
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override {
        auto hit = ui::View::hitTest(p, event);
        return hit.get() == this ? nullptr : hit;
    }
};

}  // namespace

// The region's extent in map points around its centre's own map point (the
// Mercator rect of its corners is not centred on it).
MapRect centredRectForRegion(const CoordinateRegion& region) {
    const MapRect r = mapRectForRegion(region);
    const MapPoint c = mapPointForCoordinate(region.center);
    return {{c.x - r.size.width / 2, c.y - r.size.height / 2}, r.size};
}

struct MapView::Impl {
    MapView* self = nullptr;
    MapRect visible = kMapRectWorld;
    bool fittedOnce = false;
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    // Region change: one will, one did.
    bool changeAnimated = false;
    int gestures = 0;  // pan and pinch may run together
    unsigned long didGeneration = 0;

    // Animation of the visible rect.
    std::shared_ptr<fnd::Timer> timer;
    MapRect animFrom, animTo;
    fnd::Micros animStart = 0;
    double animDuration = 0;

    // Pinch.
    MapRect pinchStartRect;
    ui::Point pinchFocus;

    bool updateScheduled = false;

    // Annotations.
    std::unordered_map<const MapAnnotation*, std::shared_ptr<MapAnnotationView>> views;
    std::map<std::string, std::vector<std::shared_ptr<MapAnnotationView>>> reuse;
    std::vector<std::weak_ptr<MapAnnotation>> selected;
    unsigned long annotationGeneration = 0;
    // The annotations and overlays on the map (with their renderers), for
    // look-ups that do not grow with their number (a route of 200,000 waypoints).
    std::unordered_set<const MapAnnotation*> annotationSet;
    std::unordered_map<const MapOverlay*, std::shared_ptr<MapOverlayRenderer>> overlayRenderers;
    bool inContentsPass = false;

    // Overlays.
    struct OverlayEntry {
        std::shared_ptr<MapOverlay> overlay;
        std::shared_ptr<MapOverlayRenderer> renderer;
        // The renderer when it is a polyline's (its look may let it be stroked with its neighbours).
        MapPolylineRenderer* line = nullptr;
    };
    std::vector<OverlayEntry> overlays;
    // A pass over the visible overlay tiles: the overlays (indexes) that reach its area, once `ready`.
    struct OverlayPass {
        MapRect area;
        bool ready = false;
        std::vector<std::size_t> overlays;
        // For each of them, where the run of lines stroked together that it starts ends (the next one: no run).
        std::vector<std::size_t> runEnds;
        // The bounds of the lines from each to its run's end.
        std::vector<MapRect> runBounds;
    };
    OverlayPass* pass = nullptr;
    std::size_t overlayDraws = 0;
    double overlayZoom = 0;  // zoom scale of the kept overlay tiles; 0: none yet
    double overlayScale = 0;  // their pixels per point
    struct OverlayTile {
        std::shared_ptr<ui::Image> image;  // null: nothing drawn there
        MapRect dirty = kMapRectNull;      // to draw again before the tile is shown
        unsigned long used = 0;
        // After a redraw of a part: the image it was drawn over and the part (tile points), so that a
        // layer showing that image redraws only the part.
        std::shared_ptr<ui::Image> partFrom;
        ui::Rect part = ui::Rect::null();
    };
    std::map<OverlayTileKey, OverlayTile> overlayTiles;
    // One dirtied rect across tiles drawn once, in the frame of the tile `from`.
    struct PixelSpan {
        long long x0 = 0, y0 = 0;
    };
    struct SharedPart {
        MapRect from;
        PixelSpan pixels;
        std::shared_ptr<ui::Image> image;
    };
    unsigned long drawCounter = 0;

    // Base tiles.
    struct CachedTile {
        Tile tile;
        unsigned long used = 0;
    };
    std::map<TileCacheKey, CachedTile> tiles;
    std::map<TileCacheKey, bool> requested;  // waiting for the provider
    std::map<TileCacheKey, bool> failed;     // failed since the last region change
    unsigned long tileCounter = 0;
    bool renderDue = true;
    bool rendering = false;

    // User location.
    std::unique_ptr<LocationManager> location;

    // ---- geometry
    ui::Size size() const { return self->bounds().size; }

    double zoomScale() const {
        const ui::Size s = size();
        if (s.width <= 0 || visible.size.width <= 0) return 0;
        return s.width / visible.size.width;
    }

    double minWidthMapPoints() const { return size().width * std::pow(2.0, 20.0 - kLevelMax); }

    MapRect fit(const MapRect& in, const ui::EdgeInsets& pad = {}) const {
        const ui::Size s = size();
        if (in.isNull() || s.width <= 0 || s.height <= 0) return in;
        const double innerW = std::max(1.0, s.width - pad.left - pad.right);
        const double innerH = std::max(1.0, s.height - pad.top - pad.bottom);
        double w = std::max(in.size.width, 0.0), h = std::max(in.size.height, 0.0);
        double cx = in.origin.x + w / 2, cy = in.origin.y + h / 2;
        // Map points per screen point, so that the rect fits the inner area.
        double mpp = std::max(w / innerW, h / innerH);
        const double minMpp = minWidthMapPoints() / s.width;
        const double maxMpp = kMapWorldSize / s.width;
        if (!(mpp >= minMpp)) mpp = minMpp;  // NaN too
        mpp = std::min(mpp, maxMpp);
        // The padded rect is centred in the inner area: shift the centre to the full bounds' centre.
        cx += (pad.right - pad.left) / 2 * mpp;
        cy += (pad.bottom - pad.top) / 2 * mpp;
        w = s.width * mpp;
        h = s.height * mpp;
        if (h >= kMapWorldSize) cy = kMapWorldSize / 2;
        else cy = std::clamp(cy, h / 2, kMapWorldSize - h / 2);
        cx = wrapX(cx);
        return {{cx - w / 2, cy - h / 2}, {w, h}};
    }

    ui::Point pointFor(const MapPoint& p) const {
        const double zs = zoomScale();
        // The copy of the point nearest to the visible centre (the world repeats east-west).
        const double cx = visible.origin.x + visible.size.width / 2;
        double x = p.x;
        if (x - cx > kMapWorldSize / 2) x -= kMapWorldSize;
        else if (cx - x > kMapWorldSize / 2) x += kMapWorldSize;
        return {(x - visible.origin.x) * zs, (p.y - visible.origin.y) * zs};
    }

    MapPoint mapPointFor(ui::Point p) const {
        const double zs = zoomScale();
        if (zs <= 0) return {visible.origin.x, visible.origin.y};
        return {visible.origin.x + p.x / zs, visible.origin.y + p.y / zs};
    }

    // ---- change reporting
    void beginChange(bool animated) {
        ++didGeneration;  // a did already posted belongs to this change now
        if (self->changing_) return;
        self->changing_ = true;
        changeAnimated = animated;
        if (auto d = self->delegate()) d->regionWillChange(*self, animated);
    }

    void endChangeSoon() {
        const unsigned long gen = ++didGeneration;
        std::weak_ptr<int> token = alive;
        MapView* map = self;
        dispatch::asyncMain([token, map, gen] {
            if (token.expired()) return;
            // Held through the delegate's calls, which may let the map go.
            const auto keep = map->weak_from_this().lock();
            Impl& im = *map->impl_;
            if (gen != im.didGeneration || im.timer || im.gestures > 0 || !map->changing_) return;
            map->changing_ = false;
            // Tiles that failed are asked for again after the next change.
            im.failed.clear();
            if (auto d = map->delegate()) d->regionDidChange(*map, im.changeAnimated);
            // The render of the settled region is reported now (the delegate may have moved on).
            if (!token.expired() && !map->changing_) {
                im.updateTiles();
                im.syncLayers();  // overlay tiles at the zoom it came to
            }
        });
    }

    void applyVisible(const MapRect& r) {
        visible = r;
        renderDue = true;
        placeAnnotationViews();
        syncLayers();
        scheduleUpdate();
    }

    void stopAnimation() {
        if (timer) timer->invalidate();
        timer.reset();
    }

    void moveTo(const MapRect& target, bool animated) {
        if (target.isNull() || !std::isfinite(target.origin.x) || !std::isfinite(target.origin.y) ||
            !std::isfinite(target.size.width) || !(target.size.width > 0))
            return;
        beginChange(animated);
        if (!animated || size().width <= 0) {
            stopAnimation();
            applyVisible(target);
            if (gestures == 0) endChangeSoon();
            return;
        }
        // From where the map is now; the shorter way round the world.
        animFrom = visible;
        animTo = target;
        const double fromCx = animFrom.origin.x + animFrom.size.width / 2;
        double toCx = animTo.origin.x + animTo.size.width / 2;
        if (toCx - fromCx > kMapWorldSize / 2) animTo.origin.x -= kMapWorldSize;
        else if (fromCx - toCx > kMapWorldSize / 2) animTo.origin.x += kMapWorldSize;
        (void)toCx;
        animStart = fnd::Clock::monotonicNow();
        animDuration = kAnimationDuration;
        if (!timer) {
            std::weak_ptr<int> token = alive;
            MapView* map = self;
            timer = fnd::Timer::scheduled(kFrameInterval, true, [token, map](fnd::Timer&) {
                if (!token.expired()) map->impl_->animationStep();
            });
        }
    }

    void animationStep() {
        const double t = std::clamp(
            fnd::microsToSeconds(fnd::Clock::monotonicNow() - animStart) / animDuration, 0.0, 1.0);
        const double e = ease(t);
        // Centre moves linearly, the size geometrically, so a zoom feels even.
        const double fcx = animFrom.origin.x + animFrom.size.width / 2, fcy = animFrom.origin.y + animFrom.size.height / 2;
        const double tcx = animTo.origin.x + animTo.size.width / 2, tcy = animTo.origin.y + animTo.size.height / 2;
        const double w = animFrom.size.width * std::pow(animTo.size.width / animFrom.size.width, e);
        const double h = animFrom.size.height * std::pow(animTo.size.height / animFrom.size.height, e);
        const double cx = fcx + (tcx - fcx) * e, cy = fcy + (tcy - fcy) * e;
        MapRect r{{cx - w / 2, cy - h / 2}, {w, h}};
        if (t >= 1) {
            r = animTo;
            r.origin.x = wrapX(r.origin.x + r.size.width / 2) - r.size.width / 2;
            stopAnimation();
            applyVisible(r);
            if (gestures == 0) endChangeSoon();
            return;
        }
        applyVisible(r);
    }

    void scheduleUpdate() {
        if (updateScheduled) return;
        updateScheduled = true;
        std::weak_ptr<int> token = alive;
        MapView* map = self;
        dispatch::asyncMain([token, map] {
            if (token.expired()) return;
            // Held through the delegate's calls, which may let the map go.
            const auto keep = map->weak_from_this().lock();
            map->impl_->updateScheduled = false;
            map->layoutMapContents();
        });
    }

    // ---- annotations
    MapRect keepRect() const {
        return mapRectInset(visible, visible.size.width * kAnnotationMargin, visible.size.height * kAnnotationMargin);
    }

    bool nearVisible(const MapAnnotation& a) const {
        if (!isValid(a.coordinate())) return false;
        const MapRect keep = keepRect();
        MapPoint p = mapPointForCoordinate(a.coordinate());
        for (double shift : {0.0, -kMapWorldSize, kMapWorldSize}) {
            if (mapRectContainsPoint(keep, {p.x + shift, p.y})) return true;
        }
        return false;
    }

    // A crowded map (more annotations near the visible rect than views worth
    // making) keeps one view per cell of kCrowdedCell points: closer markers
    // would cover each other, and a view per marker made a route of 200,000
    // waypoints take minutes to show. The cells are fixed in map points, so a
    // pan keeps the same markers. Selected and dragged ones always stay.
    static constexpr std::size_t kCrowdedLimit = 1500;
    static constexpr double kCrowdedCell = 12.0;
    std::unordered_set<const MapAnnotation*> thinnedOut(const std::vector<std::shared_ptr<MapAnnotation>>& list) const {
        std::unordered_set<const MapAnnotation*> out;
        std::size_t nearCount = 0;
        for (const auto& a : list)
            if (nearVisible(*a) && ++nearCount > kCrowdedLimit) break;
        if (nearCount <= kCrowdedLimit || self->bounds().size.width <= 0) return out;
        const double cell = kCrowdedCell * visible.size.width / self->bounds().size.width;
        if (!(cell > 0)) return out;
        std::unordered_set<const MapAnnotation*> kept;
        for (const auto& w : selected)
            if (auto a = w.lock()) kept.insert(a.get());
        for (const auto& [a, v] : views)
            if (v->dragState() != AnnotationDragState::None) kept.insert(a);
        std::unordered_set<std::uint64_t> taken;
        for (const auto& a : list) {
            if (a->thinnedWith() || !nearVisible(*a)) continue;
            const MapPoint p = mapPointForCoordinate(a->coordinate());
            const auto cx = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(p.x / cell)));
            const auto cy = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(p.y / cell)));
            const std::uint64_t key = (std::uint64_t{cx} << 32) | cy;
            if (kept.count(a.get()) || a.get() == self->userLocation_.get()) {
                taken.insert(key);
                continue;
            }
            if (!taken.insert(key).second) out.insert(a.get());
        }
        for (const auto& a : list)
            if (const MapAnnotation* leader = a->thinnedWith(); leader && out.count(leader)) out.insert(a.get());
        return out;
    }

    void place(MapAnnotationView& v, const MapAnnotation& a) const {
        if (!isValid(a.coordinate())) {
            v.setHidden(true);
            return;
        }
        const ui::Point p = pointFor(mapPointForCoordinate(a.coordinate()));
        v.setCenter({p.x + v.centerOffset().x, p.y + v.centerOffset().y});
    }

    void placeAnnotationViews() {
        for (auto& [a, v] : views) place(*v, *a);
    }

    void insertByDepth(const std::shared_ptr<MapAnnotationView>& v) {
        // The layer is kept in depth order; most views share a depth and go last,
        // so the search runs from the end (a scan from the front made a route of
        // many markers quadratic).
        ui::View& c = *self->annotationLayer_;
        const auto& subs = c.subviews();
        std::size_t index = subs.size();
        while (index > 0 && subs[index - 1]->layer()->zPosition() > v->zPosition()) --index;
        c.insertSubview(v, index);
    }

    void retireView(const MapAnnotation* a) {
        auto it = views.find(a);
        if (it == views.end()) return;
        std::shared_ptr<MapAnnotationView> v = it->second;
        views.erase(it);
        v->removeFromSuperview();
        v->map_ = nullptr;
        detachDrag(*v);
        if (!v->reuseIdentifier().empty()) {
            auto& q = reuse[v->reuseIdentifier()];
            if (q.size() < kReuseQueueLimit) q.push_back(v);
        }
    }

    // ---- dragging
    void attachDrag(MapAnnotationView& v) {
        if (v.dragRecognizer_) return;
        MapView* map = self;
        MapAnnotationView* view = &v;
        auto pan = std::make_shared<ui::PanGestureRecognizer>(
            [map, view](ui::GestureRecognizer& g) { map->impl_->handleDrag(*view, static_cast<ui::PanGestureRecognizer&>(g)); });
        v.dragRecognizer_ = pan;
        v.addGestureRecognizer(pan);
        auto tap = std::make_shared<SelectTapRecognizer>([map, view](ui::GestureRecognizer&) {
            if (view->map_ == map && view->annotation()) map->selectAnnotation(view->annotation(), true);
        });
        v.selectRecognizer_ = tap;
        v.addGestureRecognizer(tap);
    }

    static void detachDrag(MapAnnotationView& v) {
        for (auto* g : {&v.dragRecognizer_, &v.selectRecognizer_}) {
            if (!*g) continue;
            v.removeGestureRecognizer(g->get());
            g->reset();
        }
    }

    // Moves the view through the drag states, telling the delegate of each one it takes.
    void dragTo(MapAnnotationView& v, AnnotationDragState state) {
        const AnnotationDragState before = v.dragState();
        v.setDragState(state, true);
        auto d = self->delegate();
        if (d && v.dragState() != before) {
            // The states the view passed on its way (the plain view settles at once).
            if (state != v.dragState()) d->didChangeDragState(*self, v, state, before);
            d->didChangeDragState(*self, v, v.dragState(), state != v.dragState() ? state : before);
        }
    }

    void handleDrag(MapAnnotationView& v, ui::PanGestureRecognizer& g) {
        auto a = v.annotation();
        if (!a || v.map_ != self) return;
        switch (g.state()) {
        case ui::GestureState::Began:
            dragTo(v, AnnotationDragState::Starting);
            [[fallthrough]];
        case ui::GestureState::Changed: {
            const ui::Point t = vectorToMap(g.translationInView(g.view()), g.view());
            g.setTranslation({0, 0}, g.view());
            const ui::Point c = v.center();
            const ui::Point at{c.x + t.x - v.centerOffset().x, c.y + t.y - v.centerOffset().y};
            a->setCoordinate(self->convertPointToCoordinate(at, nullptr));
            break;
        }
        case ui::GestureState::Ended:
            dragTo(v, AnnotationDragState::Ending);
            break;
        case ui::GestureState::Cancelled:
            dragTo(v, AnnotationDragState::Canceling);
            break;
        default:
            break;
        }
    }

    // ---- tiles
    int tileZoom() const {
        const double level = self->zoomLevel();
        return std::clamp(static_cast<int>(std::lround(level)), 0, static_cast<int>(kLevelMax));
    }

    template <class F>
    void forEachVisibleTile(int z, F&& f) const {
        const long long n = 1LL << z;
        const double side = kMapWorldSize / static_cast<double>(n);
        const long long x0 = static_cast<long long>(std::floor(visible.minX() / side));
        const long long x1 = static_cast<long long>(std::ceil(visible.maxX() / side)) - 1;
        const long long y0 = std::max(0LL, static_cast<long long>(std::floor(visible.minY() / side)));
        const long long y1 = std::min(n - 1, static_cast<long long>(std::ceil(visible.maxY() / side)) - 1);
        for (long long ty = y0; ty <= y1; ++ty)
            for (long long ix = x0; ix <= x1; ++ix) {
                const int x = static_cast<int>(((ix % n) + n) % n);
                f(TileKey{z, x, static_cast<int>(ty)}, ix, side);
            }
    }

    TileCacheKey cacheKey(TileKey k) const { return {static_cast<int>(self->mapType_), k.z, k.x, k.y}; }

    const Tile* cachedTile(TileKey k) {
        auto it = tiles.find(cacheKey(k));
        if (it == tiles.end()) return nullptr;
        it->second.used = ++tileCounter;
        return &it->second.tile;
    }

    void storeTile(const TileCacheKey& key, Tile tile) {
        tiles[key] = {std::move(tile), ++tileCounter};
        if (tiles.size() <= kBaseTileCacheLimit) return;
        auto oldest = tiles.begin();
        for (auto it = tiles.begin(); it != tiles.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        tiles.erase(oldest);
    }

    void updateTiles() {
        if (size().width <= 0 || size().height <= 0) return;
        const auto provider = self->tiles_;
        const int z = tileZoom();
        std::size_t waiting = 0;
        forEachVisibleTile(z, [&](TileKey k, long long, double) {
            const TileCacheKey ck = cacheKey(k);
            if (tiles.count(ck) || failed.count(ck)) return;
            if (requested.count(ck)) {
                ++waiting;
                return;
            }
            if (!provider) return;
            if (auto t = provider->tileIfReady(self->mapType_, k)) {
                storeTile(ck, std::move(*t));
                return;
            }
            requested[ck] = true;
            ++waiting;
            std::weak_ptr<int> token = alive;
            MapView* map = self;
            provider->requestTile(self->mapType_, k, [token, map, ck](Tile t) {
                if (token.expired()) return;
                const auto keep = map->weak_from_this().lock();
                Impl& im = *map->impl_;
                im.requested.erase(ck);
                if (!t.image) im.failed[ck] = true;
                else im.storeTile(ck, std::move(t));
                im.renderDue = true;
                im.scheduleUpdate();
            });
        });
        if (waiting > 0) {
            if (!rendering) {
                rendering = true;
                if (auto d = self->delegate()) d->willStartRenderingMap(*self);
            }
            return;
        }
        // A region on the move is reported once it settles.
        if (self->changing_) return;
        if (!renderDue && !rendering) return;
        renderDue = false;
        if (!rendering) {
            if (auto d = self->delegate()) d->willStartRenderingMap(*self);
        }
        rendering = false;
        const bool fully = fullyRendered();
        if (auto d = self->delegate()) d->didFinishRenderingMap(*self, fully);
    }

    // Another source or type: ask for everything again and report the new render.
    void restartTiles() {
        requested.clear();
        failed.clear();
        renderDue = true;
        rendering = false;
        self->tileView_->setBackgroundColor(backgroundFor(self->mapType_));
        scheduleUpdate();
    }

    bool fullyRendered() const {
        if (!self->tiles_ || size().width <= 0) return false;
        bool fully = true;
        forEachVisibleTile(tileZoom(), [&](TileKey k, long long, double) {
            auto it = tiles.find(cacheKey(k));
            if (it == tiles.end() || !it->second.tile.complete) fully = false;
        });
        return fully;
    }

    std::size_t pendingVisible() const {
        std::size_t n = 0;
        if (size().width <= 0) return 0;
        forEachVisibleTile(tileZoom(), [&](TileKey k, long long, double) { n += requested.count(cacheKey(k)); });
        return n;
    }

    // ---- drawing
    // Screen edge of a map x or y, on the pixel grid, so neighbouring tiles meet without seams.
    // The edge and the view's origin are rounded apart: a pan moves every tile
    // by the same whole pixels and keeps each tile's size in pixels, so the
    // compositor blits the pictures it resampled instead of resampling again.
    double edgeX(double mx, double scale) const {
        const double k = zoomScale() * scale;
        return (std::round(mx * k) - std::round(visible.origin.x * k)) / scale;
    }
    double edgeY(double my, double scale) const {
        const double k = zoomScale() * scale;
        return (std::round(my * k) - std::round(visible.origin.y * k)) / scale;
    }

    // What shows in a tile's place: the tile, or the part of the nearest lower
    // zoom's tile that holds it (unit: the part of the image, 0…1).
    struct Picture {
        std::shared_ptr<ui::Image> image;
        ui::Rect unit{0, 0, 1, 1};
    };

    Picture basePicture(TileKey k) {
        if (const Tile* t = cachedTile(k); t && t->image) return {t->image};
        for (int dz = 1; dz <= k.z && dz <= 8; ++dz) {
            const TileKey pk{k.z - dz, k.x >> dz, k.y >> dz};
            const Tile* t = cachedTile(pk);
            if (!t || !t->image) continue;
            const double f = std::pow(2.0, -dz);
            return {t->image, {(k.x - (pk.x << dz)) * f, (k.y - (pk.y << dz)) * f, f, f}};
        }
        return {};
    }

    static void drawPicture(ui::Canvas& canvas, const Picture& pic, const ui::Rect& dst) {
        if (!pic.image) return;
        if (pic.unit == ui::Rect(0, 0, 1, 1)) {
            canvas.drawImage(*pic.image, dst);
            return;
        }
        const double w = dst.size.width / pic.unit.size.width, h = dst.size.height / pic.unit.size.height;
        canvas.save();
        canvas.clipToRect(dst);
        canvas.drawImage(*pic.image, {dst.origin.x - pic.unit.origin.x * w, dst.origin.y - pic.unit.origin.y * h, w, h});
        canvas.restore();
    }

    using BaseSlot = std::tuple<int, long long, long long>;  // z, unwrapped x, y

    // Each visible base tile with its place on the pixel grid.
    template <class F>
    void forEachBaseTile(double scale, F&& f) {
        forEachVisibleTile(tileZoom(), [&](TileKey k, long long ix, double side) {
            const double x0 = edgeX(static_cast<double>(ix) * side, scale);
            const double x1 = edgeX(static_cast<double>(ix + 1) * side, scale);
            const double y0 = edgeY(k.y * side, scale), y1 = edgeY((k.y + 1) * side, scale);
            f(BaseSlot{k.z, ix, k.y}, k, ui::Rect{x0, y0, x1 - x0, y1 - y0});
        });
    }

    // Draws the overlays that reach `part` into a canvas in the points of the tile at `tileRect`, clipped.
    void drawOverlays(const std::function<ui::Canvas&()>& context, const MapRect& tileRect, const MapRect& part,
                      const ui::Rect& clip, double zs, double scale) {
        // A stroke may reach past an overlay's bounds: look a little beyond the part.
        const double margin = 64.0 / zs;
        const MapRect probe = mapRectInset(part, margin, margin);
        // Within a pass over the visible tiles, only the overlays that reach them.
        if (pass && !pass->ready) {
            const MapRect area = mapRectInset(pass->area, margin, margin);
            for (std::size_t k = 0; k < overlays.size(); ++k)
                for (double shift : {0.0, -kMapWorldSize, kMapWorldSize})
                    if (overlays[k].renderer &&
                        overlays[k].overlay->intersectsMapRect({{area.origin.x - shift, area.origin.y}, area.size})) {
                        pass->overlays.push_back(k);
                        break;
                    }
            // The runs of lines of one look, once for the pass (their looks do not change within it).
            pass->runEnds.assign(pass->overlays.size(), 0);
            pass->runBounds.assign(pass->overlays.size(), kMapRectNull);
            for (std::size_t n = pass->overlays.size(); n-- > 0;) {
                const MapPolylineRenderer* line = overlays[pass->overlays[n]].line;
                const MapPolylineRenderer* next =
                    n + 1 < pass->overlays.size() ? overlays[pass->overlays[n + 1]].line : nullptr;
                const bool together = line && line->canStrokeTogether();
                pass->runEnds[n] = together && next && next->canStrokeTogether() && next->strokesLike(*line)
                                       ? pass->runEnds[n + 1]
                                       : n + 1;
                const MapRect bounds = overlays[pass->overlays[n]].overlay->boundingMapRect();
                pass->runBounds[n] = pass->runEnds[n] > n + 1 ? mapRectUnion(bounds, pass->runBounds[n + 1]) : bounds;
            }
            pass->ready = true;
        }
        const std::size_t count = pass ? pass->overlays.size() : overlays.size();
        const auto entry = [&](std::size_t n) -> OverlayEntry& { return overlays[pass ? pass->overlays[n] : n]; };
        std::vector<const MapPolylineRenderer*> together;
        for (std::size_t i = 0; i < count;) {
            auto& e = entry(i);
            if (!e.renderer) {
                ++i;
                continue;
            }
            // A run of lines of one look (a route's segments) is stroked as one path: the same pixels
            // for a few strokes instead of one each.
            std::size_t runEnd = i + 1;
            if (pass)
                runEnd = pass->runEnds[i];
            else if (e.line && e.line->canStrokeTogether())
                while (runEnd < count && entry(runEnd).line && entry(runEnd).line->canStrokeTogether() &&
                       entry(runEnd).line->strokesLike(*e.line))
                    ++runEnd;
            for (double shift : {0.0, -kMapWorldSize, kMapWorldSize}) {
                const MapRect shifted{{probe.origin.x - shift, probe.origin.y}, probe.size};
                const MapRect drawn{{part.origin.x - shift, part.origin.y}, part.size};
                if (runEnd > i + 1) {
                    if (pass && !mapRectIntersects(pass->runBounds[i], shifted)) continue;
                    together.clear();
                    for (std::size_t k = i; k < runEnd; ++k)
                        if (OverlayEntry& l = entry(k); l.overlay->intersectsMapRect(shifted)) {
                            l.line->contentScale_ = scale;
                            together.push_back(l.line);
                        }
                    if (together.empty()) continue;
                    ui::Canvas& c = context();
                    c.save();
                    c.clipToRect(clip);
                    c.scale(zs, zs);
                    c.translate(-(tileRect.origin.x - shift), -tileRect.origin.y);
                    MapPolylineRenderer::strokeTogether(together, drawn, zs, c);
                    ++overlayDraws;
                    c.restore();
                    continue;
                }
                if (!e.overlay->intersectsMapRect(shifted)) continue;
                if (!e.renderer->canDrawMapRect(drawn, zs)) continue;
                ui::Canvas& c = context();
                c.save();
                c.clipToRect(clip);
                if (e.renderer->alpha() < 1) c.setAlpha(e.renderer->alpha());
                e.renderer->contentScale_ = scale;
                c.scale(zs, zs);
                c.translate(e.renderer->origin_.x - (tileRect.origin.x - shift), e.renderer->origin_.y - tileRect.origin.y);
                e.renderer->drawMapRect(drawn, zs, c);
                ++overlayDraws;
                c.restore();
            }
            i = runEnd;
        }
    }

    // Pixels [x0, x1) × [y0, y1) of a tile's image.
    struct PixelRect {
        long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };

    // The pixels a part of the tile at `tileRect` covers, grown by a point (antialiased edges); within
    // the tile unless `bounded` is false.
    static PixelRect pixelsOfPart(const MapRect& tileRect, const MapRect& part, double zs, double scale, bool bounded) {
        const double side = kOverlayTileSize;
        ui::Rect clip = ui::Rect{(part.origin.x - tileRect.origin.x) * zs, (part.origin.y - tileRect.origin.y) * zs,
                                 part.size.width * zs, part.size.height * zs}
                            .insetBy(-1, -1);
        if (bounded) clip = clip.intersection({0, 0, side, side});
        if (clip.isNull()) return {};
        PixelRect r{static_cast<long long>(std::floor(clip.minX() * scale)), static_cast<long long>(std::floor(clip.minY() * scale)),
                    static_cast<long long>(std::ceil(clip.maxX() * scale)), static_cast<long long>(std::ceil(clip.maxY() * scale))};
        if (bounded) {
            const long long n = std::llround(side * scale);
            r.x1 = std::min(r.x1, n);
            r.y1 = std::min(r.y1, n);
        }
        return r;
    }

    // The overlays in those pixels (in the frame of the tile at `tileRect`), as an image of their own.
    std::shared_ptr<ui::Image> renderPixels(const MapRect& tileRect, const MapRect& part, const PixelRect& px, double zs,
                                            double scale) {
        ui::ImageContext ctx(ui::Size((px.x1 - px.x0) / scale, (px.y1 - px.y0) / scale), scale, false);
        ctx.canvas().translate(-px.x0 / scale, -px.y0 / scale);
        const ui::Rect clip{px.x0 / scale, px.y0 / scale, (px.x1 - px.x0) / scale, (px.y1 - px.y0) / scale};
        // The renderers only draw: their strokes and fills go in one hand-over, not one each.
        ui::paintWithoutHandOvers(
            [&] { drawOverlays([&]() -> ui::Canvas& { return ctx.canvas(); }, tileRect, part, clip, zs, scale); });
        return ctx.takeImage();
    }

    // Draws the overlays into a tile; with `area` (inside the tile) only that
    // part is drawn again, into an image of its own put over a copy of the
    // tile's previous image: the renderers' paths are cut to a small bitmap
    // and the rest of the tile is copied, not drawn. `drawnPart` holds the
    // part's pixels already drawn in the frame of another tile `from` of this zoom.
    std::shared_ptr<ui::Image> renderOverlayTile(const MapRect& tileRect, double zs, double scale,
                                                 const MapRect& area = kMapRectNull,
                                                 const std::shared_ptr<ui::Image>& previous = nullptr,
                                                 ui::Rect* changed = nullptr, const SharedPart* drawnPart = nullptr) {
        const double side = kOverlayTileSize;
        if (!previous) {
            std::shared_ptr<ui::ImageContext> ctx;
            drawOverlays(
                [&]() -> ui::Canvas& {
                    if (!ctx) ctx = std::make_shared<ui::ImageContext>(ui::Size(side, side), scale, false);
                    return ctx->canvas();
                },
                tileRect, tileRect, ui::Rect{0, 0, side, side}, zs, scale);
            return ctx ? ctx->takeImage() : nullptr;
        }
        const MapRect part = area.isNull() ? tileRect : area;
        const PixelRect px = pixelsOfPart(tileRect, part, zs, scale, true);
        if (px.empty()) return previous;
        std::shared_ptr<ui::Image> drawn;
        if (drawnPart) {
            // This tile's pixels in the other tile's frame: whole tiles apart.
            const long long n = std::llround(side * scale);
            const long long dx = std::llround((tileRect.origin.x - drawnPart->from.origin.x) / tileRect.size.width) * n;
            const long long dy = std::llround((tileRect.origin.y - drawnPart->from.origin.y) / tileRect.size.height) * n;
            const long long x = px.x0 + dx - drawnPart->pixels.x0, y = px.y0 + dy - drawnPart->pixels.y0;
            if (x >= 0 && y >= 0 && x + (px.x1 - px.x0) <= drawnPart->image->pixelWidth() &&
                y + (px.y1 - px.y0) <= drawnPart->image->pixelHeight())
                drawn = drawnPart->image->cropped(ui::Rect(static_cast<double>(x), static_cast<double>(y),
                                                           static_cast<double>(px.x1 - px.x0), static_cast<double>(px.y1 - px.y0)));
        }
        if (!drawn) drawn = renderPixels(tileRect, part, px, zs, scale);
        if (changed) *changed = ui::Rect{px.x0 / scale, px.y0 / scale, (px.x1 - px.x0) / scale, (px.y1 - px.y0) / scale};
        // Nothing drawn there now: the part is cleared.
        return previous->replacingPixels(*drawn, static_cast<int>(px.x0), static_cast<int>(px.y0));
    }

    // Each visible overlay tile of the overlay zoom, drawn (again) where it
    // is missing or dirty, with its place on the pixel grid; `within` limits
    // the tiles to those meeting it (screen points).
    template <class F>
    void forEachOverlayTile(double scale, const ui::Rect& within, F&& f) {
        if (overlays.empty()) {
            overlayTiles.clear();
            return;
        }
        const double zs = zoomScale();
        if (zs <= 0) return;
        // Keep the overlay zoom through a change unless it drifts too far; settle on the new one after.
        const bool keep = overlayZoom > 0 &&
                          (self->changing_ ? (zs / overlayZoom < kOverlayZoomTolerance &&
                                              overlayZoom / zs < kOverlayZoomTolerance)
                                           : std::fabs(zs / overlayZoom - 1) < 1e-9);
        if (!keep || scale != overlayScale) {
            overlayTiles.clear();
            overlayZoom = zs;
            overlayScale = scale;
        }
        const double side = kOverlayTileSize / overlayZoom;
        const auto i0 = static_cast<long long>(std::floor(visible.minX() / side));
        const auto i1 = static_cast<long long>(std::ceil(visible.maxX() / side)) - 1;
        const auto j0 = static_cast<long long>(std::floor(std::max(0.0, visible.minY()) / side));
        const auto j1 = static_cast<long long>(std::ceil(std::min(kMapWorldSize, visible.maxY()) / side)) - 1;
        ++drawCounter;
        // The overlays that reach these tiles, found once when a tile is drawn.
        OverlayPass thisPass;
        thisPass.area = {{static_cast<double>(i0) * side, static_cast<double>(j0) * side},
                         {static_cast<double>(i1 - i0 + 1) * side, static_cast<double>(j1 - j0 + 1) * side}};
        pass = &thisPass;
        struct EndPass {
            OverlayPass*& p;
            ~EndPass() { p = nullptr; }
        } endPass{pass};
        // One dirtied rect across neighbouring tiles (a track point at a tile's edge or corner) is drawn
        // once, in the frame of the first of them, and each tile takes its pixels from it.
        std::optional<SharedPart> shared;
        const long long tilePixels = std::llround(kOverlayTileSize * scale);
        if (std::fabs(static_cast<double>(tilePixels) - kOverlayTileSize * scale) < 1e-9) {
            MapRect all = kMapRectNull, from = kMapRectNull;
            double parts = 0;
            int count = 0;
            for (long long j = j0; j <= j1; ++j)
                for (long long i = i0; i <= i1; ++i) {
                    auto it = overlayTiles.find({i, j});
                    if (it == overlayTiles.end() || it->second.dirty.isNull() || !it->second.image) continue;
                    const MapRect& d = it->second.dirty;
                    all = mapRectUnion(all, d);
                    parts += d.size.width * d.size.height;
                    if (count++ == 0) from = {{static_cast<double>(i) * side, static_cast<double>(j) * side}, {side, side}};
                }
            if (count > 1 && all.size.width * all.size.height <= parts * 1.25) {
                const PixelRect px = pixelsOfPart(from, all, overlayZoom, scale, false);
                if (!px.empty()) shared = SharedPart{from, {px.x0, px.y0}, renderPixels(from, all, px, overlayZoom, scale)};
            }
        }
        for (long long j = j0; j <= j1; ++j)
            for (long long i = i0; i <= i1; ++i) {
                const MapRect tr{{static_cast<double>(i) * side, static_cast<double>(j) * side}, {side, side}};
                const double x0 = edgeX(tr.minX(), scale), x1 = edgeX(tr.maxX(), scale);
                const double y0 = edgeY(tr.minY(), scale), y1 = edgeY(tr.maxY(), scale);
                const ui::Rect dst{x0, y0, x1 - x0, y1 - y0};
                if (!dst.intersects(within)) continue;
                auto it = overlayTiles.find({i, j});
                if (it == overlayTiles.end()) {
                    it = overlayTiles.emplace(OverlayTileKey{i, j}, OverlayTile{}).first;
                    it->second.image = renderOverlayTile(tr, overlayZoom, scale);
                } else if (!it->second.dirty.isNull()) {
                    OverlayTile& t = it->second;
                    t.part = ui::Rect::null();
                    auto image = renderOverlayTile(tr, overlayZoom, scale, t.dirty, t.image, &t.part, shared ? &*shared : nullptr);
                    t.partFrom = image != t.image && !t.part.isNull() ? t.image : nullptr;
                    t.image = std::move(image);
                }
                it->second.dirty = kMapRectNull;
                it->second.used = drawCounter;
                f(it->first, it->second, dst);
                it->second.partFrom.reset();
            }
        while (overlayTiles.size() > kOverlayTileCacheLimit) {
            auto oldest = overlayTiles.begin();
            for (auto it = overlayTiles.begin(); it != overlayTiles.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            if (oldest->second.used == drawCounter) break;  // all on screen
            overlayTiles.erase(oldest);
        }
    }

    // ---- the view's layers: one per visible tile, so a change recomposites only where it is
    std::shared_ptr<ui::Layer> baseRoot = ui::Layer::make(), overlayRoot = ui::Layer::make();
    std::map<BaseSlot, std::shared_ptr<ui::Layer>> baseLayers;
    std::map<OverlayTileKey, std::shared_ptr<ui::Layer>> overlayLayers;

    // `partFrom`: the image was `partFrom` but for `part` (in the image's points, `side` a side).
    template <class Key>
    static void showIn(std::map<Key, std::shared_ptr<ui::Layer>>& layers, ui::Layer& root, const Key& key,
                       const Picture& pic, const ui::Rect& dst, std::map<Key, bool>& seen,
                       const std::shared_ptr<ui::Image>& partFrom = nullptr, const ui::Rect& part = ui::Rect::null(),
                       double side = 0) {
        seen[key] = true;
        auto& layer = layers[key];
        if (!layer) {
            layer = ui::Layer::make();
            root.addSublayer(layer);
        }
        if (layer->frame() != dst) layer->setFrame(dst);
        if (layer->contents() != pic.image) {
            if (partFrom && layer->contents() == partFrom && side > 0 && pic.unit == ui::Rect(0, 0, 1, 1)) {
                // The image is drawn stretched to the bounds: its changed pixels reach a point further.
                const double kx = dst.size.width / side, ky = dst.size.height / side;
                layer->setContents(pic.image, ui::Rect{part.origin.x * kx, part.origin.y * ky, part.size.width * kx,
                                                       part.size.height * ky}
                                                  .insetBy(-1, -1));
            } else {
                layer->setContents(pic.image);
            }
        }
        if (layer->contentsRect() != pic.unit) layer->setContentsRect(pic.unit);
        if (layer->isHidden() != !pic.image) layer->setHidden(!pic.image);
    }

    template <class Key>
    static void dropUnseen(std::map<Key, std::shared_ptr<ui::Layer>>& layers, const std::map<Key, bool>& seen) {
        for (auto it = layers.begin(); it != layers.end();) {
            if (seen.count(it->first)) {
                ++it;
                continue;
            }
            it->second->removeFromSuperlayer();
            it = layers.erase(it);
        }
    }

    void syncLayers() {
        const ui::Rect all{{0, 0}, size()};
        if (baseRoot->frame() != all) {
            baseRoot->setFrame(all);
            overlayRoot->setFrame(all);
        }
        std::map<BaseSlot, bool> seenBase;
        std::map<OverlayTileKey, bool> seenOverlay;
        if (!size().isEmpty()) {
            const double scale = std::max(1.0, self->contentScaleFactor());
            forEachBaseTile(scale, [&](const BaseSlot& slot, TileKey k, const ui::Rect& dst) {
                showIn(baseLayers, *baseRoot, slot, basePicture(k), dst, seenBase);
            });
            forEachOverlayTile(scale, all, [&](const OverlayTileKey& key, const OverlayTile& tile, const ui::Rect& dst) {
                showIn(overlayLayers, *overlayRoot, key, Picture{tile.image}, dst, seenOverlay, tile.partFrom, tile.part,
                       kOverlayTileSize);
            });
        }
        dropUnseen(baseLayers, seenBase);
        dropUnseen(overlayLayers, seenOverlay);
    }

    void dirtyOverlayRect(const MapRect& rect) {
        scheduleUpdate();
        if (overlayZoom <= 0 || rect.isNull()) return;
        const double side = kOverlayTileSize / overlayZoom;
        // Antialiased and stroked edges reach a little beyond the rect.
        const double margin = 2.0 / overlayZoom;
        for (double shift : {0.0, -kMapWorldSize, kMapWorldSize}) {
            const MapRect r = mapRectInset({{rect.origin.x + shift, rect.origin.y}, rect.size}, margin, margin);
            for (auto& [key, tile] : overlayTiles) {
                const MapRect tr{{static_cast<double>(key.i) * side, static_cast<double>(key.j) * side}, {side, side}};
                const MapRect part = mapRectIntersection(tr, r);
                if (!part.isNull()) tile.dirty = mapRectUnion(tile.dirty, part);
            }
        }
    }

    // ---- gestures
    ui::Point vectorToMap(ui::Point v, const ui::View* from) const {
        if (!from || from == self) return v;
        const ui::Point a = self->convertPointFrom({0, 0}, from);
        const ui::Point b = self->convertPointFrom(v, from);
        return b - a;
    }

    // A pan or pinch: one region change from its beginning to its end (the
    // way moved before it began counts too).
    template <class Begin, class Change>
    void drive(ui::GestureRecognizer& g, bool enabled, Begin&& onBegin, Change&& onChange) {
        if (!enabled) return;
        switch (g.state()) {
        case ui::GestureState::Began:
            stopAnimation();
            ++gestures;
            beginChange(false);
            onBegin();
            onChange();
            break;
        case ui::GestureState::Changed:
            onChange();
            break;
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled:
            gestures = std::max(0, gestures - 1);
            if (self->changing_ && gestures == 0) endChangeSoon();
            break;
        default:
            break;
        }
    }

    void handlePan(ui::GestureRecognizer& g) {
        auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
        drive(g, self->scrollEnabled_, [] {}, [&] {
            const ui::Point t = vectorToMap(pan.translationInView(g.view()), g.view());
            pan.setTranslation({0, 0}, g.view());
            const double zs = zoomScale();
            if (zs <= 0) return;
            MapRect r = visible;
            r.origin.x -= t.x / zs;
            r.origin.y -= t.y / zs;
            applyVisible(fit(r));
        });
    }

    void handlePinch(ui::GestureRecognizer& g) {
        auto& pinch = static_cast<ui::PinchGestureRecognizer&>(g);
        drive(
            g, self->zoomEnabled_,
            [&] {
                pinchStartRect = visible;
                pinchFocus = g.locationInView(self);
            },
            [&] {
                const double s = pinch.scale();
                if (!(s > 0) || size().width <= 0) return;
                const double zs0 = size().width / pinchStartRect.size.width;
                const MapPoint focus{pinchStartRect.origin.x + pinchFocus.x / zs0,
                                     pinchStartRect.origin.y + pinchFocus.y / zs0};
                const double w = std::clamp(pinchStartRect.size.width / s, minWidthMapPoints(), kMapWorldSize);
                const double zs = size().width / w;
                // The point under the fingers stays under them.
                applyVisible(fit({{focus.x - pinchFocus.x / zs, focus.y - pinchFocus.y / zs}, {w, size().height / zs}}));
            });
    }

    void handleDoubleTap(ui::GestureRecognizer& g) {
        if (!self->zoomEnabled_ || size().width <= 0) return;
        const MapPoint p = mapPointFor(g.locationInView(self));
        const MapRect r{{p.x - visible.size.width / 4, p.y - visible.size.height / 4},
                        {visible.size.width / 2, visible.size.height / 2}};
        moveTo(fit(r), true);
    }
};

MapCamera MapCamera::lookingAt(Coordinate center, Coordinate eye, double altitude) {
    (void)eye;  // the map keeps north up
    MapCamera c;
    c.centerCoordinate = center;
    c.altitude = altitude;
    return c;
}

MapView::MapView(const ui::Rect& frame, std::shared_ptr<TileProvider> tiles)
    : ui::View(frame), impl_(std::make_unique<Impl>()), tiles_(std::move(tiles)) {
    impl_->self = this;
    userLocation_ = std::make_shared<MapUserLocation>();
    setClipsToBounds(true);
    tileView_ = std::make_shared<MapTileView>();
    tileView_->setBackgroundColor(backgroundFor(mapType_));
    tileView_->layer()->addSublayer(impl_->baseRoot);
    tileView_->layer()->addSublayer(impl_->overlayRoot);
    tileView_->setFrame(bounds());
    annotationLayer_ = std::make_shared<MapAnnotationContainer>();
    annotationLayer_->setFrame(bounds());
    addSubview(tileView_);
    // Inside the tile view, so that a touch on a marker still pans and pinches the map.
    tileView_->addSubview(annotationLayer_);
    Impl* im = impl_.get();
    pan_ = std::make_shared<ui::PanGestureRecognizer>([im](ui::GestureRecognizer& g) { im->handlePan(g); });
    pinch_ = std::make_shared<ui::PinchGestureRecognizer>([im](ui::GestureRecognizer& g) { im->handlePinch(g); });
    doubleTap_ = std::make_shared<ui::TapGestureRecognizer>([im](ui::GestureRecognizer& g) { im->handleDoubleTap(g); });
    doubleTap_->numberOfTapsRequired = 2;
    tileView_->addGestureRecognizer(pan_);
    tileView_->addGestureRecognizer(pinch_);
    tileView_->addGestureRecognizer(doubleTap_);
    if (!bounds().size.isEmpty()) {
        impl_->visible = impl_->fit(kMapRectWorld);
        impl_->fittedOnce = true;
    }
}

MapView::~MapView() {
    impl_->stopAnimation();
    if (tiles_) tiles_->cancelAll();
    for (auto& a : annotations_) {
        auto& maps = a->maps_;
        maps.erase(std::remove(maps.begin(), maps.end(), this), maps.end());
    }
    for (auto& [a, v] : impl_->views) {
        v->map_ = nullptr;
        Impl::detachDrag(*v);
    }
    for (auto& e : impl_->overlays)
        if (e.renderer) e.renderer->map_ = nullptr;
}

void MapView::setTileProvider(std::shared_ptr<TileProvider> tiles) {
    if (tiles_ == tiles) return;
    if (tiles_) tiles_->cancelAll();
    tiles_ = std::move(tiles);
    impl_->tiles.clear();
    impl_->restartTiles();
}

void MapView::setMapType(MapType type) {
    if (type == mapType_) return;
    mapType_ = type;
    impl_->restartTiles();
}

// ---- Region

CoordinateRegion MapView::region() const { return regionForMapRect(impl_->visible); }

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    if (!isValid(region.center) || !std::isfinite(region.span.latitudeDelta) ||
        !std::isfinite(region.span.longitudeDelta))
        return;
    impl_->moveTo(impl_->fit(centredRectForRegion(region)), animated);
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
    if (!isValid(region.center)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {{nan, nan}, region.span};
    }
    const MapRect r = impl_->fit(centredRectForRegion(region));
    CoordinateRegion out = regionForMapRect(r);
    out.center.longitude = region.center.longitude;  // keep the caller's side of the antimeridian
    return out;
}

Coordinate MapView::centerCoordinate() const {
    const MapRect& v = impl_->visible;
    return coordinateForMapPoint({wrapX(v.origin.x + v.size.width / 2), v.origin.y + v.size.height / 2});
}

void MapView::setCenterCoordinate(Coordinate c, bool animated) {
    if (!isValid(c)) return;
    const MapPoint p = mapPointForCoordinate(c);
    const MapRect& v = impl_->visible;
    impl_->moveTo(impl_->fit({{p.x - v.size.width / 2, p.y - v.size.height / 2}, v.size}), animated);
}

MapRect MapView::visibleMapRect() const { return impl_->visible; }

void MapView::setVisibleMapRect(const MapRect& rect, bool animated) { setVisibleMapRect(rect, {}, animated); }

void MapView::setVisibleMapRect(const MapRect& rect, const ui::EdgeInsets& edgePadding, bool animated) {
    if (rect.isNull()) return;
    impl_->moveTo(impl_->fit(rect, edgePadding), animated);
}

MapRect MapView::mapRectThatFits(const MapRect& rect) const { return impl_->fit(rect); }

MapRect MapView::mapRectThatFits(const MapRect& rect, const ui::EdgeInsets& edgePadding) const {
    return impl_->fit(rect, edgePadding);
}

namespace {

double visibleHeightMeters(const MapRect& v, double height) {
    const double cx = wrapX(v.origin.x + v.size.width / 2), cy = v.origin.y + v.size.height / 2;
    return metersBetweenMapPoints({cx, cy - height / 2}, {cx, cy + height / 2});
}

}  // namespace

MapCamera MapView::camera() const {
    MapCamera c;
    c.centerCoordinate = centerCoordinate();
    c.altitude = visibleHeightMeters(impl_->visible, impl_->visible.size.height) * 0.5 / kMapCameraTanHalfFieldOfView;
    return c;
}

void MapView::setCamera(const MapCamera& camera, bool animated) {
    if (!isValid(camera.centerCoordinate) || !(camera.altitude > 0) || bounds().size.isEmpty()) return;
    const double meters = camera.altitude * 2 * kMapCameraTanHalfFieldOfView;
    const MapPoint c = mapPointForCoordinate(camera.centerCoordinate);
    // Mercator is conformal: start from the local scale, then correct along the meridian.
    double h = meters * mapPointsPerMeterAtLatitude(camera.centerCoordinate.latitude);
    const MapRect probe{{c.x - 1, c.y - 1}, {2, 2}};
    for (int i = 0; i < 4 && h > 0 && h < kMapWorldSize; ++i) {
        const MapRect at{{c.x - h / 2, c.y - h / 2}, {h, h}};
        const double got = visibleHeightMeters(at, h);
        if (!(got > 0)) break;
        h *= meters / got;
    }
    (void)probe;
    const double w = h * bounds().width() / bounds().height();
    impl_->moveTo(impl_->fit({{c.x - w / 2, c.y - h / 2}, {w, h}}), animated);
}

double MapView::zoomScale() const { return impl_->zoomScale(); }

double MapView::zoomLevel() const {
    const double zs = impl_->zoomScale();
    if (zs <= 0) return 0;
    return 20.0 - std::log2(1.0 / zs);
}

// ---- Conversions

ui::Point MapView::convertCoordinateToPoint(Coordinate c, const ui::View* toView) const {
    if (!isValid(c)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    const ui::Point p = impl_->pointFor(mapPointForCoordinate(c));
    return toView && toView != this ? convertPointTo(p, toView) : p;
}

Coordinate MapView::convertPointToCoordinate(ui::Point p, const ui::View* fromView) const {
    const ui::Point local = fromView && fromView != this ? convertPointFrom(p, fromView) : p;
    MapPoint mp = impl_->mapPointFor(local);
    mp.x = wrapX(mp.x);
    return coordinateForMapPoint(mp);
}

ui::Rect MapView::convertRegionToRect(const CoordinateRegion& region, const ui::View* toView) const {
    if (!isValid(region.center)) return ui::Rect::null();
    const MapRect r = mapRectForRegion(region);
    const ui::Point c = impl_->pointFor({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
    const double zs = impl_->zoomScale();
    ui::Rect out{c.x - r.size.width * zs / 2, c.y - r.size.height * zs / 2, r.size.width * zs, r.size.height * zs};
    return toView && toView != this ? convertRectTo(out, toView) : out;
}

CoordinateRegion MapView::convertRectToRegion(const ui::Rect& rect, const ui::View* fromView) const {
    const ui::Rect local = (fromView && fromView != this ? convertRectFrom(rect, fromView) : rect).standardized();
    const MapPoint a = impl_->mapPointFor(local.origin);
    const MapPoint b = impl_->mapPointFor({local.maxX(), local.maxY()});
    CoordinateRegion r = regionForMapRect(mapRectSpanning(a, b));
    r.center.longitude = coordinateForMapPoint({wrapX((a.x + b.x) / 2), 0}).longitude;
    return r;
}

ui::Point MapView::pointForMapPoint(const MapPoint& p) const { return impl_->pointFor(p); }

MapPoint MapView::mapPointForPoint(ui::Point p) const { return impl_->mapPointFor(p); }

// ---- User location

void MapView::setShowsUserLocation(bool show) {
    if (show == showsUserLocation_) return;
    showsUserLocation_ = show;
    if (show) {
        impl_->location = std::make_unique<LocationManager>();
        std::weak_ptr<int> token = impl_->alive;
        MapView* map = this;
        impl_->location->onLocations = [token, map](const std::vector<Location>& fixes) {
            if (token.expired() || fixes.empty() || !map->showsUserLocation_) return;
            MapUserLocation& u = *map->userLocation_;
            u.location_ = fixes.back();
            u.updating_ = true;
            const bool onMap = map->impl_->annotationSet.count(map->userLocation_.get()) != 0;
            if (isValid(fixes.back().coordinate)) {
                u.setCoordinate(fixes.back().coordinate);
                if (!onMap) map->addAnnotation(map->userLocation_);
            }
            if (auto d = map->delegate()) d->didUpdateUserLocation(*map, u);
        };
        impl_->location->onHeading = [token, map](const Heading& h) {
            if (token.expired() || !map->showsUserLocation_) return;
            map->userLocation_->heading_ = h;
            if (auto d = map->delegate()) d->didUpdateUserLocation(*map, *map->userLocation_);
        };
        impl_->location->onFailure = [token, map](const fnd::Error& e) {
            if (token.expired() || !map->showsUserLocation_) return;
            if (auto d = map->delegate()) d->didFailToLocateUser(*map, e);
        };
        impl_->location->startUpdatingLocation();
        impl_->location->startUpdatingHeading();
    } else {
        if (impl_->location) {
            impl_->location->stopUpdatingLocation();
            impl_->location->stopUpdatingHeading();
        }
        impl_->location.reset();
        userLocation_->updating_ = false;
        removeAnnotation(userLocation_);
    }
}

bool MapView::isUserLocationVisible() const {
    if (!showsUserLocation_ || !userLocation_->location_) return false;
    const Coordinate c = userLocation_->coordinate();
    if (!isValid(c)) return false;
    const ui::Point p = impl_->pointFor(mapPointForCoordinate(c));
    return ui::Rect({0, 0}, bounds().size).contains(p);
}

// ---- Annotations

void MapView::addAnnotation(const std::shared_ptr<MapAnnotation>& a) {
    if (!a || !impl_->annotationSet.insert(a.get()).second) return;
    annotations_.push_back(a);
    a->maps_.push_back(this);
    ++impl_->annotationGeneration;
    impl_->scheduleUpdate();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& as) {
    for (auto& a : as) addAnnotation(a);
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& a) {
    if (!a || !impl_->annotationSet.erase(a.get())) return;
    // Keep it alive until its view has gone (the view may hold the last reference).
    std::shared_ptr<MapAnnotation> keep = a;
    annotations_.erase(std::find(annotations_.begin(), annotations_.end(), a));
    forgetAnnotation(a);
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& as) {
    // One pass over the list for all of them: one at a time would cost the list's length each.
    std::vector<std::shared_ptr<MapAnnotation>> gone;
    for (auto& a : as)
        if (a && impl_->annotationSet.erase(a.get())) gone.push_back(a);
    if (gone.empty()) return;
    std::unordered_set<const MapAnnotation*> leaving;
    for (auto& a : gone) leaving.insert(a.get());
    std::erase_if(annotations_, [&](const auto& a) { return leaving.count(a.get()) != 0; });
    for (auto& a : gone) forgetAnnotation(a);
}

void MapView::forgetAnnotation(const std::shared_ptr<MapAnnotation>& a) {
    auto& maps = a->maps_;
    maps.erase(std::remove(maps.begin(), maps.end(), this), maps.end());
    auto& sel = impl_->selected;
    sel.erase(std::remove_if(sel.begin(), sel.end(),
                             [&](const std::weak_ptr<MapAnnotation>& w) { return w.lock() == a || w.expired(); }),
              sel.end());
    impl_->retireView(a.get());
    ++impl_->annotationGeneration;
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::annotationsInMapRect(const MapRect& rect) const {
    std::vector<std::shared_ptr<MapAnnotation>> out;
    for (auto& a : annotations_)
        if (isValid(a->coordinate()) && mapRectContainsPoint(rect, mapPointForCoordinate(a->coordinate())))
            out.push_back(a);
    return out;
}

std::shared_ptr<MapAnnotationView> MapView::viewForAnnotation(const MapAnnotation* a) const {
    auto it = impl_->views.find(a);
    return it == impl_->views.end() ? nullptr : it->second;
}

std::shared_ptr<MapAnnotationView> MapView::dequeueReusableAnnotationView(const std::string& reuseIdentifier) {
    auto it = impl_->reuse.find(reuseIdentifier);
    if (it == impl_->reuse.end() || it->second.empty()) return nullptr;
    auto v = it->second.back();
    it->second.pop_back();
    v->setHidden(false);
    v->prepareForReuse();
    return v;
}

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>& a, bool animated) {
    if (!a) return;
    for (auto& s : selectedAnnotations())
        if (s != a) deselectAnnotation(s, animated);
    auto& sel = impl_->selected;
    if (std::none_of(sel.begin(), sel.end(), [&](auto& w) { return w.lock() == a; })) sel.push_back(a);
    if (auto v = viewForAnnotation(a.get()); v && !v->isSelected()) {
        v->setSelected(true, animated);
        if (auto d = delegate()) d->didSelectAnnotationView(*this, *v);
    }
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation>& a, bool animated) {
    auto& sel = impl_->selected;
    sel.erase(std::remove_if(sel.begin(), sel.end(), [&](auto& w) { return w.lock() == a || w.expired(); }), sel.end());
    if (auto v = viewForAnnotation(a.get()); v && v->isSelected()) {
        v->setSelected(false, animated);
        if (auto d = delegate()) d->didDeselectAnnotationView(*this, *v);
    }
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const {
    std::vector<std::shared_ptr<MapAnnotation>> out;
    for (auto& w : impl_->selected)
        if (auto a = w.lock()) out.push_back(a);
    return out;
}

void MapView::annotationDidMove(MapAnnotation& a) {
    auto it = impl_->views.find(&a);
    if (it != impl_->views.end()) {
        it->second->setHidden(false);
        impl_->place(*it->second, a);
    }
    impl_->scheduleUpdate();
}

void MapView::annotationViewDepthChanged(MapAnnotationView& v) {
    if (v.map_ != this || v.superviewPtr() != annotationLayer_.get()) return;
    auto keep = std::static_pointer_cast<MapAnnotationView>(v.self());
    keep->removeFromSuperview();
    impl_->insertByDepth(keep);
}

void MapView::layoutMapContents() {
    Impl& im = *impl_;
    if (im.inContentsPass) {
        im.scheduleUpdate();
        return;
    }
    im.inContentsPass = true;
    std::vector<std::shared_ptr<MapAnnotationView>> added;
    // The delegate may add annotations (twins) while it makes views: go round again then.
    for (int round = 0; round < 4; ++round) {
        const unsigned long gen = im.annotationGeneration;
        const auto list = annotations_;
        const std::unordered_set<const MapAnnotation*> crowded = im.thinnedOut(list);
        for (const auto& a : list) {
            if (a->maps_.end() == std::find(a->maps_.begin(), a->maps_.end(), this)) continue;  // removed meanwhile
            const bool near = im.nearVisible(*a) && !bounds().size.isEmpty() && !crowded.count(a.get());
            auto it = im.views.find(a.get());
            if (!near) {
                if (it != im.views.end()) im.retireView(a.get());
                continue;
            }
            if (it != im.views.end()) continue;
            std::shared_ptr<MapAnnotationView> v;
            if (auto d = delegate()) v = d->viewForAnnotation(*this, a);
            if (!v && a == userLocation_) v = std::make_shared<MapUserLocationView>(a);
            if (!v) continue;
            if (a->maps_.end() == std::find(a->maps_.begin(), a->maps_.end(), this)) continue;
            if (v->annotation() != a) v->setAnnotation(a);
            v->map_ = this;
            v->setHidden(false);
            im.attachDrag(*v);
            im.views[a.get()] = v;
            im.place(*v, *a);
            im.insertByDepth(v);
            added.push_back(v);
        }
        if (gen == im.annotationGeneration) break;
    }
    im.inContentsPass = false;
    im.updateTiles();
    im.syncLayers();
    // Views the delegate dropped again meanwhile are not reported.
    added.erase(std::remove_if(added.begin(), added.end(), [this](auto& v) { return v->map_ != this; }), added.end());
    if (!added.empty())
        if (auto d = delegate()) d->didAddAnnotationViews(*this, added);
}

// ---- Overlays

void MapView::addOverlay(const std::shared_ptr<MapOverlay>& o) { insertOverlay(o, impl_->overlays.size()); }

void MapView::addOverlays(const std::vector<std::shared_ptr<MapOverlay>>& os) {
    for (auto& o : os) addOverlay(o);
}

void MapView::insertOverlay(const std::shared_ptr<MapOverlay>& o, std::size_t index) {
    if (!o) return;
    auto& list = impl_->overlays;
    if (impl_->overlayRenderers.count(o.get())) return;
    std::shared_ptr<MapOverlayRenderer> r;
    if (auto d = delegate()) r = d->rendererForOverlay(*this, o);
    if (r) {
        r->map_ = this;
        r->contentScale_ = contentScaleFactor();
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())),
                {o, r, dynamic_cast<MapPolylineRenderer*>(r.get())});
    impl_->overlayRenderers.emplace(o.get(), r);
    impl_->dirtyOverlayRect(o->boundingMapRect());
}

void MapView::removeOverlay(const std::shared_ptr<MapOverlay>& o) { removeOverlays({o}); }

void MapView::removeOverlays(const std::vector<std::shared_ptr<MapOverlay>>& os) {
    // One pass over the list for all of them: one at a time would cost the list's length each.
    std::unordered_set<const MapOverlay*> leaving;
    for (auto& o : os) {
        if (!o) continue;
        auto it = impl_->overlayRenderers.find(o.get());
        if (it == impl_->overlayRenderers.end()) continue;
        if (it->second) it->second->map_ = nullptr;
        impl_->overlayRenderers.erase(it);
        leaving.insert(o.get());
    }
    if (leaving.empty()) return;
    std::vector<MapRect> dirty;
    std::erase_if(impl_->overlays, [&](const auto& e) {
        if (!leaving.count(e.overlay.get())) return false;
        dirty.push_back(e.overlay->boundingMapRect());
        return true;
    });
    for (const MapRect& r : dirty) impl_->dirtyOverlayRect(r);
}

std::vector<std::shared_ptr<MapOverlay>> MapView::overlays() const {
    std::vector<std::shared_ptr<MapOverlay>> out;
    for (auto& e : impl_->overlays) out.push_back(e.overlay);
    return out;
}

std::shared_ptr<MapOverlayRenderer> MapView::rendererForOverlay(const MapOverlay* o) const {
    auto it = impl_->overlayRenderers.find(o);
    return it == impl_->overlayRenderers.end() ? nullptr : it->second;
}

void MapView::overlayNeedsDisplay(MapOverlayRenderer& r, const MapRect& rect) {
    if (r.map_ != this) return;
    impl_->dirtyOverlayRect(rect);
}

// ---- Rendering

std::size_t MapView::pendingTileCount() const { return impl_->pendingVisible(); }

bool MapView::isFullyRendered() const { return impl_->pendingVisible() == 0 && impl_->fullyRendered(); }

std::size_t MapView::overlayTileCount() const { return impl_->overlayTiles.size(); }

std::size_t MapView::overlayDrawCount() const { return impl_->overlayDraws; }

void MapView::drawMap(ui::Canvas& canvas, const ui::Rect& dirty) {
    const double scale = std::max(1.0, canvas.pixelScale());
    canvas.setFillColor(backgroundFor(mapType_));
    canvas.fillRect(dirty);
    if (bounds().size.isEmpty()) return;
    Impl& im = *impl_;
    im.forEachBaseTile(scale, [&](const Impl::BaseSlot&, TileKey k, const ui::Rect& dst) {
        if (dst.intersects(dirty)) Impl::drawPicture(canvas, im.basePicture(k), dst);
    });
    im.forEachOverlayTile(scale, dirty, [&](const OverlayTileKey&, const Impl::OverlayTile& tile, const ui::Rect& dst) {
        Impl::drawPicture(canvas, {tile.image}, dst);
    });
}

// ---- View

namespace {

void resizeParts(MapView& map) {
    const ui::Rect b({0, 0}, map.bounds().size);
    map.tileView()->setFrame(b);
    map.annotationContainer()->setFrame(b);
}

}  // namespace

void MapView::layoutSubviews() {
    ui::View::layoutSubviews();
    resizeParts(*this);
    layoutMapContents();
}

void MapView::setFrame(const ui::Rect& frame) {
    const ui::Size old = bounds().size;
    ui::View::setFrame(frame);
    // The frame has already changed the bounds: resize from the size before.
    resized(old);
}

void MapView::setBounds(const ui::Rect& b) {
    const ui::Size old = bounds().size;
    ui::View::setBounds(b);
    resized(old);
}

void MapView::resized(ui::Size old) {
    const ui::Size now = bounds().size;
    resizeParts(*this);
    if (now == old || now.isEmpty()) return;
    Impl& im = *impl_;
    if (!im.fittedOnce) {
        im.fittedOnce = true;
        im.visible = im.fit(im.visible);
    } else if (old.width > 0) {
        // Same centre and zoom scale on the new size.
        const double zs = old.width / im.visible.size.width;
        const double cx = im.visible.origin.x + im.visible.size.width / 2;
        const double cy = im.visible.origin.y + im.visible.size.height / 2;
        const double w = now.width / zs, h = now.height / zs;
        im.visible = im.fit({{cx - w / 2, cy - h / 2}, {w, h}});
    } else {
        im.visible = im.fit(im.visible);
    }
    im.renderDue = true;
    im.placeAnnotationViews();
    im.syncLayers();
    im.scheduleUpdate();
}

void MapView::didMoveToWindow() {
    for (auto& e : impl_->overlays)
        if (e.renderer) e.renderer->contentScale_ = contentScaleFactor();
    impl_->scheduleUpdate();
}

}  // namespace geo
