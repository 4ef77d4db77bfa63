// The ground station's OSD listener at work: 10,000 pushes (real frames
// decoded by the pack manager, dispatched on the main queue) into the
// ground-station controller in its full-screen presentation, drawing
// excluded. Each push moves the aircraft marker, extends the track and
// stores the aircraft's last position in the user defaults. Three runs: the
// aircraft moving (a new position text to store every push), hovering (the
// same text every push: the defaults have nothing to write), and the write
// alone. Goal: the write adds at most 10 % to a push; the defaults persist
// shortly after a change, never with a file write per push.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "FlightBenchScene.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRGSTelemetryModel.h"
#include "map/tests/NoTileProvider.h"
#include "protocol/commands/ZYRMCRecords.h"

namespace {

using flightbench::MedianReporter;

constexpr int kPushes = 10000;
constexpr double kRadiansPerDegree = M_PI / 180;

// The ground station full screen in a 667x375 window on the manual clock.
struct StationScene {
    fnd::ScopedManualClock clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ZYRGSController> gs;
    ZYROsdStruct osd{};
    int pushes = 0;

    StationScene() {
        window = flightbench::benchWindow();
        gs = std::make_shared<ZYRGSController>();
        window->setRootViewController(gs);
        if (auto map = gs->mapView()) {
            map->mapView()->setTileProvider(std::make_shared<maptest::NoTiles>());
            map->setZoneSearch([](const geo::Coordinate&) { return std::optional(std::vector<ZYRFlightLimitZone>{}); });
        }
        gs->setControlsHidden(false, false);
        gs->switchToGroundStation();
        tick(0);
        osd.latitude = 22.5431 * kRadiansPerDegree;
        osd.longitude = 113.9 * kRadiansPerDegree;
        osd.setMode(6);
        osd.setIsMotorUp(true);
        osd.gpsNum = 11;
        for (int i = 0; i < 10; ++i) push(true);
    }
    ~StationScene() {
        if (window) window->setRootViewController(nullptr);
        gs.reset();
        window.reset();
        flightbench::endBenchScene();
    }
    bool ready() const { return gs && gs->mapView(); }
    void tick(double seconds) {
        clock->advanceSeconds(seconds);
        fnd::RunLoop::main().runUntilIdle();
    }
    // One push 0.1 s after the last; a moving aircraft goes about 6 cm north
    // and turns, so the stored text changes every push.
    void push(bool moving) {
        ++pushes;
        if (moving) {
            osd.latitude += 1e-8;
            osd.yaw = static_cast<std::int16_t>((pushes * 7) % 3600 - 1800);
        }
        flightbench::pushFrame(DeviceTypeGroundOFDM, ZYROFDMPushOsdPack::kCmdSet, ZYROFDMPushOsdPack::kCmdID,
                               fnd::Data(&osd, sizeof osd));
        tick(0.1);
    }
};

void pushes(benchmark::State& state, bool moving) {
    StationScene s;
    if (!s.ready()) {
        state.SkipWithError("the ground station did not load");
        return;
    }
    const std::string before = fnd::UserDefaults::standard().stringForKey(kUserDefaultKeyAircraftLocation);
    for (auto _ : state) s.push(moving);
    const std::string after = fnd::UserDefaults::standard().stringForKey(kUserDefaultKeyAircraftLocation);
    state.counters["stored"] = after != before ? 1 : 0;
}

void BM_GSOsdPushMoving(benchmark::State& state) { pushes(state, true); }
BENCHMARK(BM_GSOsdPushMoving)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(kPushes)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GSOsdPushHovering(benchmark::State& state) { pushes(state, false); }
BENCHMARK(BM_GSOsdPushHovering)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(kPushes)->Repetitions(5)->ReportAggregatesOnly(true);

// What a moving push adds: the text and the defaults' set.
void BM_StoredLocationWrite(benchmark::State& state) {
    auto& defaults = fnd::UserDefaults::standard();
    double latitude = 22.5431;
    int yaw = 0;
    for (auto _ : state) {
        latitude += 1e-6;
        yaw = (yaw + 7) % 3600;
        defaults.setString(kUserDefaultKeyAircraftLocation,
                           ZYRGSTelemetry::formatAircraftLocation({latitude, 113.9}, yaw - 1800));
    }
}
BENCHMARK(BM_StoredLocationWrite)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(kPushes)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const MedianReporter& r) {
        const auto moving = r.value("BM_GSOsdPushMoving", 1), hovering = r.value("BM_GSOsdPushHovering", 1),
                   write = r.value("BM_StoredLocationWrite", 1);
        if (moving.cpu < 0 || hovering.cpu < 0 || write.cpu < 0) return;
        std::printf("ground-station push: moving %.1f us, hovering %.1f us, the write alone %.1f us (CPU medians); "
                    "the write adds %.1f %% (goal: 10 %% at most) -> %s\n",
                    moving.cpu, hovering.cpu, write.cpu, 100.0 * write.cpu / hovering.cpu,
                    write.cpu <= 0.1 * hovering.cpu ? "met" : "NOT met");
    });
}
