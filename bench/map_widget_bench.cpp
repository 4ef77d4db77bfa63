// The map widget's redraw on the ground station's 765 × 765-point map at
// scale 2 with its tiles in memory: the tiles alone, then with what the widget
// shows (aircraft, home and pilot with their twins and 47 more markers: 50
// annotations; a 20,000-point flown track; 30 fly-limit zones and the limit
// circle). Goal: the full redraw within 8 ms on one core, and a 10 Hz
// position update (marker, track point, its grown rect drawn) at most 10 % of
// a full redraw. "Full redraw" recomposites the cached tiles and overlay
// tiles; "overlays anew" also draws every overlay tile again. A pan step moves
// the map by about a point and draws it all again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/MapBenchScene.h"
#include "fnd/UserDefaults.h"
#include "map/CrumbPath.h"
#include "map/GISCoordinateConverter.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "map/ZYRUserAnnotation.h"

namespace {

constexpr double kWidgetSide = mapbench::MapBenchScene::kSide;
constexpr geo::Coordinate kWidgetCentre{22.5431, 113.9583};

struct WidgetScene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ZYRMapView> widget;
    std::vector<std::shared_ptr<ZYRUserAnnotation>> extra;
    int step = 0;

    explicit WidgetScene(bool dressed) {
        fnd::UserDefaults::standard().setBool(kMapCoordinateAdjustKey, false);
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, kWidgetSide, kWidgetSide});
        window->makeKeyAndVisible();
        widget = std::make_shared<ZYRMapView>(ui::Rect{0, 0, kWidgetSide, kWidgetSide},
                                              std::make_shared<mapbench::CachedTiles>());
        widget->setZoneSearch([dressed](const geo::Coordinate& c) {
            std::vector<ZYRFlightLimitZone> zones;
            for (int i = 0; dressed && i < 30; ++i)
                zones.push_back({{c.latitude + 0.01 * std::sin(i * 0.7), c.longitude + 0.01 * std::cos(i * 1.3)},
                                 300.0 + i * 20});
            return std::optional(zones);
        });
        window->addSubview(widget);
        widget->mapView()->setRegion(geo::regionWithDistance(kWidgetCentre, 1200, 1200), false);
        settle();
        if (dressed) dress();
    }

    void dress() {
        widget->setShowHomeAicraftLine(true);
        widget->setLimitRadius(500);
        widget->setEnabledLimitRadius(true);
        widget->updateHomeLocation(kWidgetCentre);
        widget->UpdateUserLocation({kWidgetCentre.latitude - 0.0005, kWidgetCentre.longitude});
        widget->updateAircraftLocation(kWidgetCentre, 0);
        settleFor(1.0);
        for (int i = 0; i < 20000; ++i) widget->addAircraftLineWithCoordinate(trackPoint(i));
        for (int i = 0; i < 47; ++i) {
            auto a = ZYRUserAnnotation::annotationWithCoordinate(
                {kWidgetCentre.latitude + 0.005 * std::sin(i * 0.37), kWidgetCentre.longitude + 0.005 * std::cos(i * 0.53)},
                static_cast<float>(i * 7));
            widget->mapView()->addAnnotation(a);
            extra.push_back(a);
        }
        // Back to the benchmark's region: the first aircraft update zoomed in.
        widget->mapView()->setRegion(geo::regionWithDistance(kWidgetCentre, 1200, 1200), false);
        settleFor(1.0);
        step = 20000;
    }

    // An Archimedean spiral out from the centre in 5 m steps (above the track's 3 m filter), 600 m across at the end.
    static geo::Coordinate trackPoint(int i) {
        constexpr double kStep = 5.0, kGrowth = 1.8;  // metres along the track, metres of radius per radian
        const double theta = std::sqrt(2.0 * kStep * (i + 1) / kGrowth);
        const double r = kGrowth * theta;
        const double perDegree = 111320.0;
        return {kWidgetCentre.latitude + r * std::sin(theta) / perDegree,
                kWidgetCentre.longitude + r * std::cos(theta) / (perDegree * std::cos(kWidgetCentre.latitude * 3.141592653589793 / 180))};
    }

    void settle() {
        fnd::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
        window->render(2);
    }
    // Lets animated changes end (the map's animations run on the clock's timers).
    void settleFor(double seconds) {
        const double end = fnd::Clock::current().now() / 1e6 + seconds;
        while (fnd::Clock::current().now() / 1e6 < end) settle();
        settle();
    }

    void fullRedraw() {
        widget->mapView()->tileView()->setNeedsDisplay();
        window->compositor().invalidate();
        window->compositor().render(*window->layer(), 2);
    }

    // Everything drawn again, the overlays too: every renderer marks all of its overlay tiles.
    void redrawEverything() {
        for (const auto& o : widget->mapView()->overlays())
            if (auto r = widget->mapView()->rendererForOverlay(o.get())) r->setNeedsDisplay();
        fnd::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
        fullRedraw();
    }

    // One telemetry push: the aircraft moves on, the track grows, the next frame draws what changed.
    void positionUpdate(bool marker = true, bool track = true) {
        const geo::Coordinate p = trackPoint(step);  // the spiral goes on outwards
        ++step;
        if (marker) widget->updateAircraftLocation(p, static_cast<float>(step % 360));
        if (track) widget->addAircraftLineWithCoordinate(p);
        fnd::RunLoop::main().runUntilIdle();
        window->layoutIfNeeded();
        window->compositor().render(*window->layer(), 2);
    }
};

// A step of a pan: the map moves by a fraction of a point and the frame draws it all again.
void BM_WidgetPanStep(benchmark::State& state) {
    WidgetScene s(true);
    int i = 0;
    for (auto _ : state) {
        const double d = 0.3 * std::sin(++i * 0.1) * 1e-4;  // about a point, back and forth
        s.widget->mapView()->setCenterCoordinate({kWidgetCentre.latitude + d, kWidgetCentre.longitude + d}, false);
        fnd::RunLoop::main().runUntilIdle();
        s.window->layoutIfNeeded();
        s.window->compositor().render(*s.window->layer(), 2);
    }
    state.counters["full"] = s.window->compositor().lastStats().fullRedraw;
}
BENCHMARK(BM_WidgetPanStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

std::size_t layerCount(const ui::Layer& l) {
    std::size_t n = 1;
    for (const auto& s : l.sublayers()) n += layerCount(*s);
    return n;
}

void BM_WidgetFullRedrawTilesOnly(benchmark::State& state) {
    WidgetScene s(false);
    for (auto _ : state) s.fullRedraw();
}
BENCHMARK(BM_WidgetFullRedrawTilesOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The main thread's context switches so far: Qt hands larger blends and fills to its worker
// threads, and each hand-over is a switch; the figures are the process's CPU time, so the workers'
// share and the switches' cost count as they do on one core.
long contextSwitches() {
    long total = 0;
    if (FILE* f = std::fopen("/proc/thread-self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long n = 0;
            if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1 ||
                std::sscanf(line, "nonvoluntary_ctxt_switches: %ld", &n) == 1)
                total += n;
        }
        std::fclose(f);
    }
    return total;
}

double perIteration(const benchmark::State& state, double total) {
    return total / std::max<double>(1, static_cast<double>(state.iterations()));
}

void BM_WidgetFullRedrawDressed(benchmark::State& state) {
    WidgetScene s(true);
    const long before = contextSwitches();
    for (auto _ : state) s.fullRedraw();
    state.counters["switches"] = perIteration(state, static_cast<double>(contextSwitches() - before));
    state.counters["annotations"] = static_cast<double>(s.widget->mapView()->annotations().size());
    state.counters["zones"] = static_cast<double>(s.widget->flightLimitZones().size());
    s.widget->aircraftLine()->lockForReading();
    state.counters["trackPoints"] = static_cast<double>(s.widget->aircraftLine()->pointCount());
    s.widget->aircraftLine()->unlockForReading();
}
BENCHMARK(BM_WidgetFullRedrawDressed)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WidgetRedrawWithOverlaysAnew(benchmark::State& state) {
    WidgetScene s(true);
    for (auto _ : state) s.redrawEverything();
}
BENCHMARK(BM_WidgetRedrawWithOverlaysAnew)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WidgetPositionUpdate(benchmark::State& state) {
    WidgetScene s(true);
    double area = 0, visited = 0;
    const long before = contextSwitches();
    for (auto _ : state) {
        s.positionUpdate();
        area += s.window->compositor().lastStats().redrawnArea;
        visited += s.window->compositor().lastStats().layersVisited;
    }
    // The share of the widget the update redraws, on average.
    state.counters["redrawnShare"] = perIteration(state, area) / (kWidgetSide * kWidgetSide);
    // Of the window's layers, those the frame looks at to draw.
    state.counters["layers"] = static_cast<double>(layerCount(*s.window->layer()));
    state.counters["layersVisited"] = perIteration(state, visited);
    state.counters["switches"] = perIteration(state, static_cast<double>(contextSwitches() - before));
}
BENCHMARK(BM_WidgetPositionUpdate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
// The parts of an update: the marker alone (moved, turned, the next frame), the track point alone.
void BM_WidgetMarkerUpdate(benchmark::State& state) {
    WidgetScene s(true);
    for (auto _ : state) s.positionUpdate(true, false);
    state.counters["lastShare"] = s.window->compositor().lastStats().redrawnArea / (kWidgetSide * kWidgetSide);
}
BENCHMARK(BM_WidgetMarkerUpdate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WidgetTrackPointUpdate(benchmark::State& state) {
    WidgetScene s(true);
    for (auto _ : state) s.positionUpdate(false, true);
    state.counters["lastShare"] = s.window->compositor().lastStats().redrawnArea / (kWidgetSide * kWidgetSide);
}
BENCHMARK(BM_WidgetTrackPointUpdate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
