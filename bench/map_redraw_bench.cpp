// A full redraw of the ground station's 765 × 765-point map at scale 2 with
// its tiles in memory: the tiles alone, and beside them with overlays
// (30 circles, a 20,000-point line) and 50 annotation views. Goal: the full
// redraw within 8 ms on one core. Also: the overlay tiles drawn anew after a
// zoom, and a change of a few points (a new track point: that part of the
// overlay tiles drawn again and recomposited). "overlayTiles" counts the
// overlay tiles kept.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/MapBenchScene.h"

namespace {

using mapbench::MapBenchScene;

// Gives the renderers and views the benchmark's overlays and annotations ask for.
struct BenchDelegate : geo::MapViewDelegate {
    std::shared_ptr<geo::MapOverlayRenderer> rendererForOverlay(geo::MapView&,
                                                                const std::shared_ptr<geo::MapOverlay>& o) override {
        if (auto c = std::dynamic_pointer_cast<geo::MapCircle>(o)) {
            auto r = std::make_shared<geo::MapCircleRenderer>(c);
            r->setFillColor(ui::Color(1, 0, 0, 0.2));
            r->setStrokeColor(ui::Color(1, 0, 0, 0.9));
            r->setLineWidth(5);
            return r;
        }
        if (auto l = std::dynamic_pointer_cast<geo::MapPolyline>(o)) {
            auto r = std::make_shared<geo::MapPolylineRenderer>(l);
            r->setStrokeColor(ui::Color::white());
            r->setLineWidth(8);
            return r;
        }
        return nullptr;
    }
    std::shared_ptr<geo::MapAnnotationView> viewForAnnotation(geo::MapView&,
                                                              const std::shared_ptr<geo::MapAnnotation>& a) override {
        auto v = std::make_shared<geo::MapAnnotationView>(a, "bench");
        v->setImage(icon);
        return v;
    }
    std::shared_ptr<ui::Image> icon = [] {
        ui::ImageContext ctx({24, 24}, 2);
        ctx.canvas().setFillColor(ui::Color::orange());
        ctx.canvas().fillEllipse({2, 2, 20, 20});
        return ctx.takeImage();
    }();
};

void addOverlaysAndAnnotations(MapBenchScene& s, BenchDelegate& d) {
    std::vector<geo::Coordinate> line;
    for (int i = 0; i < 20000; ++i) {
        const double t = i / 20000.0 * 6.283185307179586 * 3;
        line.push_back({s.center.latitude + 0.004 * std::sin(t) * (1 - i / 40000.0),
                        s.center.longitude + 0.004 * std::cos(t * 1.01)});
    }
    s.map->addOverlay(geo::MapPolyline::make(line));
    for (int i = 0; i < 30; ++i)
        s.map->addOverlay(geo::MapCircle::make(
            {s.center.latitude + 0.01 * std::sin(i * 0.7), s.center.longitude + 0.01 * std::cos(i * 1.3)}, 300 + i * 20));
    for (int i = 0; i < 50; ++i)
        s.map->addAnnotation(std::make_shared<geo::MapAnnotation>(
            geo::Coordinate{s.center.latitude + 0.005 * std::sin(i * 0.37), s.center.longitude + 0.005 * std::cos(i * 0.53)}));
    (void)d;
    s.settle();
}

void BM_MapFullRedrawTilesOnly(benchmark::State& state) {
    MapBenchScene s;
    for (auto _ : state) s.fullRedraw();
}
BENCHMARK(BM_MapFullRedrawTilesOnly)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_MapFullRedrawWithOverlaysAndAnnotations(benchmark::State& state) {
    MapBenchScene s;
    auto d = std::make_shared<BenchDelegate>();
    s.map->setDelegate(d);
    addOverlaysAndAnnotations(s, *d);
    for (auto _ : state) s.fullRedraw();
    state.counters["overlayTiles"] = static_cast<double>(s.map->overlayTileCount());
    state.counters["annotations"] = static_cast<double>(s.map->annotations().size());
}
BENCHMARK(BM_MapFullRedrawWithOverlaysAndAnnotations)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The first draw after a zoom: every overlay tile is drawn anew.
void BM_MapOverlayTilesDrawnAnew(benchmark::State& state) {
    MapBenchScene s;
    auto d = std::make_shared<BenchDelegate>();
    s.map->setDelegate(d);
    addOverlaysAndAnnotations(s, *d);
    bool closer = false;
    for (auto _ : state) {
        closer = !closer;
        s.map->setRegion(geo::regionWithDistance(s.center, closer ? 1100 : 1200, closer ? 1100 : 1200), false);
        s.settle();
    }
}
BENCHMARK(BM_MapOverlayTilesDrawnAnew)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A change of a few points (a new track point): that part of the overlay
// tiles under it is drawn again, and only that part of the view.
void BM_MapSmallOverlayChange(benchmark::State& state) {
    MapBenchScene s;
    auto d = std::make_shared<BenchDelegate>();
    s.map->setDelegate(d);
    addOverlaysAndAnnotations(s, *d);
    auto line = s.map->rendererForOverlay(s.map->overlays().front().get());
    int i = 0;
    for (auto _ : state) {
        const geo::MapPoint p = s.map->mapPointForPoint({300.0 + (i++ % 100), 380});
        const double side = 12 / s.map->zoomScale();
        line->setNeedsDisplayInMapRect({{p.x - side / 2, p.y - side / 2}, {side, side}});
        s.frame();
    }
}
BENCHMARK(BM_MapSmallOverlayChange)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
