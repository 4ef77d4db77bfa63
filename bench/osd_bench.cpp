// The flight screen at work: one OSD push at 10 Hz through the hub (a real
// frame decoded by the pack manager, dispatched on the main queue, the flight
// status rules, the top bar and the attitude view, then the partial redraw),
// and a full redraw of the flight screen over a 1280x720 live picture held as
// an external image, beside the UI benchmark's full redraw of 100 views in
// the same run. Goals (one core): push median 1 ms or less, flight screen
// full redraw 4 ms or less. Beside them: one OSD push from its received bytes
// to every label updated (goal: no slower than before the flight-state model
// fed the screen), and the flight-state model's own update (goal: 5 us a push).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "FlightBenchScene.h"
#include "UiBenchScene.h"
#include "flight/ZYRAttitudeView.h"
#include "protocol/product/ZYRProductManager.h"
#include "telemetry/ZYRFlightStateModel.h"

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
BENCHMARK(BM_FullRedraw100Views)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_OsdPushAt10Hz(benchmark::State& state) {
    FlightScene s;
    if (!s.ready()) {
        state.SkipWithError("the flight screen did not load");
        return;
    }
    for (auto _ : state) s.push();
    state.counters["redrawnPoints2"] = s.window->compositor().lastStats().redrawnArea;
}
BENCHMARK(BM_OsdPushAt10Hz)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(7)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_OsdPushWithoutRedraw)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(7)->ReportAggregatesOnly(true);

// The scene's record as a frame into the pack manager, then the main queue
// until every listener has run (no clock step, no layout, no redraw).
void receive(FlightScene& s) {
    ++s.pushes;
    s.osd.pitch = static_cast<std::int16_t>(40 * std::sin(s.pushes * 0.1));
    s.osd.yaw = static_cast<std::int16_t>((s.pushes * 7) % 3600 - 1800);
    s.osd.speedX = static_cast<std::int16_t>(20 + s.pushes % 10);
    flightbench::pushFrame(DeviceTypeGroundOFDM, ZYROFDMPushOsdPack::kCmdSet, ZYROFDMPushOsdPack::kCmdID,
                           fnd::Data(&s.osd, sizeof s.osd));
    fnd::RunLoop::main().runUntilIdle();
}

// Received bytes to labels.
void BM_OsdPushToLabels(benchmark::State& state) {
    FlightScene s;
    if (!s.ready()) {
        state.SkipWithError("the flight screen did not load");
        return;
    }
    auto height = s.hub->attitudeView()->heightLabel();
    for (auto _ : state) receive(s);
    receive(s);
    const std::string before = height ? height->text() : "";
    s.osd.barometerHeight = static_cast<std::int16_t>(s.osd.barometerHeight + 10);
    receive(s);
    if (!height || height->text() == before) state.SkipWithError("the height label did not follow the push");
}
BENCHMARK(BM_OsdPushToLabels)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(7)->ReportAggregatesOnly(true);

// The flight-state model alone: the same frame through the pack manager to
// one observer, with no screen.
void BM_FlightStateModelPush(benchmark::State& state) {
    fnd::ScopedManualClock clock;
    ZYRPackManager::sharedInstance()->setPackWriter(std::make_shared<flightbench::NullWriter>());
    ZYRProductManager::sharedInstance()->changeToProduct(1);
    auto model = ZYRFlightStateModel::sharedInstance();
    int events = 0;
    auto token = model->observe([&](const ZYRFlightState&, ZYRFlightFields) { ++events; });
    ZYROsdStruct osd{};
    osd.setMode(6);
    osd.setIsMotorUp(true);
    osd.setGroundOrSky(2);
    osd.gpsNum = 11;
    int pushes = 0;
    for (auto _ : state) {
        ++pushes;
        osd.barometerHeight = static_cast<std::int16_t>(300 + pushes % 50);
        osd.yaw = static_cast<std::int16_t>((pushes * 7) % 3600 - 1800);
        flightbench::pushFrame(DeviceTypeGroundOFDM, ZYROFDMPushOsdPack::kCmdSet, ZYROFDMPushOsdPack::kCmdID,
                               fnd::Data(&osd, sizeof osd));
        fnd::RunLoop::main().runUntilIdle();
    }
    if (events == 0) state.SkipWithError("the model heard no push");
    token.reset();
    model.reset();
    flightbench::endBenchScene();
}
BENCHMARK(BM_FlightStateModelPush)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(3000)->Repetitions(7)->ReportAggregatesOnly(true);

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
BENCHMARK(BM_FlightScreenFullRedraw)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const MedianReporter& reporter) {
        const auto views = reporter.value("BM_FullRedraw100Views", 1), push = reporter.value("BM_OsdPushAt10Hz", 1e-3),
                   bare = reporter.value("BM_OsdPushWithoutRedraw", 1e-3),
                   screen = reporter.value("BM_FlightScreenFullRedraw", 1),
                   labels = reporter.value("BM_OsdPushToLabels", 1), model = reporter.value("BM_FlightStateModelPush", 1);
        if (push.cpu >= 0 && screen.cpu >= 0)
            std::printf("median process CPU (wall): OSD push %.3f ms (%.3f), goal 1 ms: %s; of which without the redraw %.3f ms; "
                        "flight screen full redraw %.2f ms (%.2f), goal 4 ms: %s; full redraw of 100 views %.2f ms (%.2f)\n",
                        push.cpu, push.real, push.cpu <= 1.0 ? "MET" : "NOT MET", bare.cpu, screen.cpu, screen.real,
                        screen.cpu <= 4.0 ? "MET" : "NOT MET", views.cpu, views.real);
        if (labels.cpu >= 0 && model.cpu >= 0)
            std::printf("median process CPU (wall): OSD push bytes to labels %.1f us (%.1f); the flight-state model's push "
                        "%.2f us (%.2f), goal 5 us: %s\n",
                        labels.cpu, labels.real, model.cpu, model.real, model.cpu <= 5.0 ? "MET" : "NOT MET");
    });
}
