// The simulator screen's status handler at work: 10,000 status pushes of the
// short form (26 bytes) and of the full form (98 bytes) into the screen, the
// scene replaced by a layer that only keeps the last pose. Two runs each: the
// handler alone (the body read through its selection, checked, converted and
// handed on, the shared height set), and the whole push (a real frame decoded
// by the pack manager and dispatched on the main queue to the listener).
// Goal: the handler under 20 us a push (the aircraft pushes 20 a second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "FlightBenchScene.h"
#include "map/simulator/ZYRFlySimulatorViewController.h"
#include "map/simulator/ZYRFlySimulatorWorldLayer.h"
#include "protocol/commands/ZYRSimulatorCommands.h"

namespace {

using flightbench::MedianReporter;

constexpr int kPushes = 10000;

class LastPoseLayer : public ZYRFlySimulatorWorldLayer {
public:
    void runInView(const std::shared_ptr<ui::View>&) override {}
    void updateLayerDronePosition(const ZYRSimulatorStatusValues& status, int, int, int) override { last = status; }
    ZYRSimulatorStatusValues last{};
};

struct SimulatorScene {
    fnd::ScopedManualClock clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<LastPoseLayer> layer = std::make_shared<LastPoseLayer>();
    std::shared_ptr<ZYRFlySimulatorViewController> screen;
    std::vector<std::uint8_t> body;
    int pushes = 0;

    explicit SimulatorScene(std::size_t length) {
        window = flightbench::benchWindow();
        screen = std::make_shared<ZYRFlySimulatorViewController>();
        screen->setWorldLayer(layer);
        window->setRootViewController(screen);
        fnd::RunLoop::main().runUntilIdle();
        body.assign(length, 0);
        body[1] = 1;
    }
    ~SimulatorScene() {
        if (screen) screen->stopAnimation();
        if (window) window->setRootViewController(nullptr);
        screen.reset();
        window.reset();
        flightbench::endBenchScene();
    }
    // The next body: the aircraft turns and climbs a little each push.
    void next() {
        ++pushes;
        const float yaw = std::fmod(pushes * 0.01f, 6.0f), z = -0.001f * static_cast<float>(pushes % 5000);
        std::memcpy(&body[2 + 4 * SimulatorStatusYaw], &yaw, 4);
        std::memcpy(&body[2 + 4 * SimulatorStatusZ], &z, 4);
    }
    void handle() {
        next();
        screen->receiveFlightStatus(body.data(), body.size());
    }
    void pushFrame() {
        next();
        flightbench::pushFrame(3, ZYRSimulatorFlightStatusPushParamsPack::kCmdSet,
                               ZYRSimulatorFlightStatusPushParamsPack::kCmdID, fnd::Data(body.data(), body.size()));
        fnd::RunLoop::main().runUntilIdle();
    }
};

void run(benchmark::State& state, std::size_t length, bool whole) {
    SimulatorScene s(length);
    for (auto _ : state) {
        if (whole) s.pushFrame();
        else s.handle();
    }
    state.counters["yaw"] = s.layer->last[SimulatorStatusYaw];
}

void BM_SimulatorStatusShort(benchmark::State& state) { run(state, ZYRFlySimulatorViewController::kShortStatusLength, false); }
BENCHMARK(BM_SimulatorStatusShort)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(kPushes)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SimulatorStatusFull(benchmark::State& state) { run(state, ZYRFlySimulatorViewController::kFullStatusLength, false); }
BENCHMARK(BM_SimulatorStatusFull)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(kPushes)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SimulatorStatusShortPush(benchmark::State& state) { run(state, ZYRFlySimulatorViewController::kShortStatusLength, true); }
BENCHMARK(BM_SimulatorStatusShortPush)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(kPushes)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const MedianReporter& r) {
        const auto brief = r.value("BM_SimulatorStatusShort", 1), full = r.value("BM_SimulatorStatusFull", 1),
                   push = r.value("BM_SimulatorStatusShortPush", 1);
        if (brief.cpu < 0 || full.cpu < 0 || push.cpu < 0) return;
        const double worst = std::max(brief.cpu, full.cpu);
        std::printf("simulator status: handler %.2f us (26 bytes), %.2f us (98 bytes), the whole push %.2f us "
                    "(CPU medians); goal: the handler under 20 us -> %s\n",
                    brief.cpu, full.cpu, push.cpu, worst < 20 ? "met" : "NOT met");
    });
}
