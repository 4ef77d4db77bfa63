// The ground station opened over a waypoint store of 200,000 rows, as after a
// launch: the store's file loaded into the waypoint store, the ground-station
// screen made in a 667x375 window at 2x (route model, markers, segments,
// distance labels, the bottom bar's list) and its first full redraw, the map
// at the whole world and zoomed into the route. The store's file is written
// once before; the teardown is paused out. Goal: 2 s at most on one core.
// "markerViews" counts the waypoint markers' views made for the first redraw.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "FlightBenchScene.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/ZYRWaypointManager.h"
#include "map/groundstation/ZYRAnnotationView.h"
#include "map/groundstation/ZYRGSRouteModel.h"
#include "map/tests/NoTileProvider.h"

namespace {

using flightbench::MedianReporter;

constexpr std::size_t kRows = 200000;
constexpr geo::Coordinate kArea{46.9480, 7.4474};

std::string storePath() {
    return fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName);
}

// The store's file with the rows on a 400-row grid 0.005° apart, saved the way the app saves.
bool writeStore() {
    fnd::files::createDirectories(fnd::container::documentsPath());
    fnd::files::remove(storePath());
    auto store = ZYRWaypointManager::sharedManager();
    store->setManagedObjectContext(ZYRWaypointManager::openContext(storePath()));
    std::vector<ZYRWaypoint> route(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        route[i].index = static_cast<std::uint32_t>(i + 1);
        route[i].coordinate = {kArea.latitude + 0.005 * double(i % 400), kArea.longitude + 0.005 * double(i / 400)};
    }
    store->setWaypoints(std::move(route));
    const bool saved = store->save();
    store.reset();
    flightbench::endBenchScene();
    return saved;
}

std::size_t markerViews(const ZYRGSController& gs) {
    std::size_t n = 0;
    for (const auto& v : gs.mapView()->mapView()->annotationContainer()->subviews())
        if (dynamic_cast<const ZYRAnnotationView*>(v.get())) ++n;
    return n;
}

// `zoomedIn`: the map looks at a 0.02° square of the route once made (as the
// screen tests do); else at the whole world, as a launch without a position opens it.
void openStation(benchmark::State& state, bool zoomedIn) {
    if (!writeStore()) {
        state.SkipWithError("the store could not be written");
        return;
    }
    std::size_t shown = 0, views = 0;
    for (auto _ : state) {
        {
            // The launch's load, then the screen, as the shell and the home screen do.
            auto window = flightbench::benchWindow();
            auto store = ZYRWaypointManager::sharedManager();
            store->setManagedObjectContext(ZYRWaypointManager::openContext(storePath()));
            auto gs = std::make_shared<ZYRGSController>();
            window->setRootViewController(gs);
            if (auto map = gs->mapView()) {
                map->mapView()->setTileProvider(std::make_shared<maptest::NoTiles>());
                map->setZoneSearch([](const geo::Coordinate&) { return std::optional(std::vector<ZYRFlightLimitZone>{}); });
                if (zoomedIn) map->mapView()->setRegion({kArea, {0.02, 0.02}}, false);
            }
            gs->switchToGroundStation();
            gs->setControlsHidden(false, false);
            fnd::RunLoop::main().runUntilIdle();
            window->render(2);
            shown = gs->parts().route ? gs->parts().route->size() : 0;
            views = gs->mapView() ? markerViews(*gs) : 0;
            state.PauseTiming();
            window->setRootViewController(nullptr);
            gs.reset();
            store.reset();
            window.reset();
        }
        flightbench::endBenchScene();
        state.ResumeTiming();
    }
    state.counters["waypoints"] = static_cast<double>(shown);
    state.counters["markerViews"] = static_cast<double>(views);
}
void BM_GSOpenWholeWorld(benchmark::State& state) { openStation(state, false); }
BENCHMARK(BM_GSOpenWholeWorld)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_GSOpenZoomedIn(benchmark::State& state) { openStation(state, true); }
BENCHMARK(BM_GSOpenZoomedIn)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const MedianReporter& r) {
        const auto world = r.value("BM_GSOpenWholeWorld", 1e-3), zoomed = r.value("BM_GSOpenZoomedIn", 1e-3);
        if (world.cpu < 0 || zoomed.cpu < 0) return;
        std::printf("ground station over %zu stored waypoints, opened and drawn: whole world %.2f s, zoomed in %.2f s "
                    "(CPU medians); goal: 2 s at most -> %s\n",
                    kRows, world.cpu, zoomed.cpu, std::max(world.cpu, zoomed.cpu) <= 2.0 ? "met" : "NOT met");
    });
}
