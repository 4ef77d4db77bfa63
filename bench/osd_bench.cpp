// The flight screen at work: one OSD push at 10 Hz through the hub (a real
// frame decoded by the pack manager, dispatched on the main queue, the flight
// status rules, the top bar and the attitude view, then the partial redraw),
// and a full redraw of the flight screen over a 1280x720 live picture held as
// an external image, beside the UI benchmark's full redraw of 100 views in
// the same run. Goals (one core): push median 1 ms or less, flight screen
// full redraw 4 ms or less.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "FlightBenchScene.h"
#include "UiBenchScene.h"

namespace {

using flightbench::FlightScene;
using flightbench::livePicture;
using flightbench::MedianReporter;

void BM_FullRedraw100Views(benchmark::State& state) {
    UiBenchScene s;
    auto& comp = s.window->compositor();
    for (auto _ : state) {
        comp.invalidate();
        comp.render(*s.window->layer(), 2);
    }
    state.counters["views"] = 100;
}
BENCHMARK(BM_FullRedraw100Views)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_OsdPushAt10Hz(benchmark::State& state) {
    FlightScene s;
    if (!s.ready()) {
        state.SkipWithError("the flight screen did not load");
        return;
    }
    for (auto _ : state) s.push();
    state.counters["redrawnPoints2"] = s.window->compositor().lastStats().redrawnArea;
}
BENCHMARK(BM_OsdPushAt10Hz)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(7)->ReportAggregatesOnly(true);

// The same without the redraw: decoding, dispatch, the rules and the views'
// updates alone (the redraw's share is the difference).
void BM_OsdPushWithoutRedraw(benchmark::State& state) {
    FlightScene s;
    if (!s.ready()) {
        state.SkipWithError("the flight screen did not load");
        return;
    }
    for (auto _ : state) s.push(false);
}
BENCHMARK(BM_OsdPushWithoutRedraw)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_FlightScreenFullRedraw(benchmark::State& state) {
    FlightScene s;
    if (!s.ready()) {
        state.SkipWithError("the flight screen did not load");
        return;
    }
    auto movie = s.waitForMovieLayer();
    if (!movie) {
        state.SkipWithError("the live view has no picture layer");
        return;
    }
    movie->submitFrame(livePicture());
    s.settle();
    auto& comp = s.window->compositor();
    for (auto _ : state) {
        comp.invalidate();
        comp.render(*s.window->layer(), 2);
    }
    state.counters["layersDrawn"] = comp.lastStats().layersDrawn;
    state.counters["framesShown"] = double(movie->framesShown());
}
BENCHMARK(BM_FlightScreenFullRedraw)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const MedianReporter& reporter) {
        const auto views = reporter.value("BM_FullRedraw100Views", 1), push = reporter.value("BM_OsdPushAt10Hz", 1e-3),
                   bare = reporter.value("BM_OsdPushWithoutRedraw", 1e-3),
                   screen = reporter.value("BM_FlightScreenFullRedraw", 1);
        if (push.cpu >= 0 && screen.cpu >= 0)
            std::printf("median CPU (real): OSD push %.3f ms (%.3f), goal 1 ms: %s; of which without the redraw %.3f ms; "
                        "flight screen full redraw %.2f ms (%.2f), goal 4 ms: %s; full redraw of 100 views %.2f ms (%.2f)\n",
                        push.cpu, push.real, push.cpu <= 1.0 ? "MET" : "NOT MET", bare.cpu, screen.cpu, screen.real,
                        screen.cpu <= 4.0 ? "MET" : "NOT MET", views.cpu, views.real);
    });
}
