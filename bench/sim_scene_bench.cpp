// One frame of the flight simulator's 3D scene at 667 × 375 points × 2, as
// the director runs it (the scene's update, its draw with the planar shadows,
// the read-back and hand-over to the compositor), beside a frame that only
// clears and presents the same target. Goal: at most 33 ms a frame (30 fps)
// on Mesa's software rasteriser pinned to one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "map/simulator/ZYRFlySimulatorWorldLayer.h"
#include "map/simulator/ZYRFlySimulatorWorldScene.h"
#include "scene/Director.h"
#include "scene/Layer.h"
#include "ui/View.h"

namespace {

constexpr double kSimWidth = 667, kSimHeight = 375, kSimScale = 2;

std::shared_ptr<ui::View> simulatorArea() {
    auto area = std::make_shared<ui::View>();
    area->setFrame({0, 0, kSimWidth, kSimHeight});
    return area;
}

void BM_SimulatorClearAndPresent(benchmark::State& state) {
    auto director = std::make_shared<scene::Director>();
    auto area = simulatorArea();
    auto view = director->glView();
    view->setFrame({0, 0, kSimWidth, kSimHeight});
    view->setDrawableScale(kSimScale);
    area->addSubview(view);
    auto empty = std::make_shared<scene::Scene>();
    empty->setBackdropColor({1, 1, 0, 1});
    auto layer = std::make_shared<scene::Layer>(empty);
    layer->scheduleUpdate();
    director->runLayer(layer);
    for (auto _ : state) director->stepFrame();
    state.counters["pixels"] = double(view->drawableWidth() * view->drawableHeight());
    director->end();
}
BENCHMARK(BM_SimulatorClearAndPresent)->Unit(benchmark::kMillisecond);

// The aircraft flies a circle above the pad with its motors running, the
// gimbal in mode 0, so that every frame poses and draws something new.
void BM_SimulatorSceneFrame(benchmark::State& state) {
    ZYRFlySimulatorWorldLayer layer;
    auto area = simulatorArea();
    layer.runInView(area);
    auto director = scene::Director::sharedDirector();
    director->glView()->setDrawableScale(kSimScale);
    director->stepFrame();  // the scene opens on its first frame
    layer.layerMotorUp();
    int frame = 0;
    for (auto _ : state) {
        ZYRSimulatorStatusValues v{};
        const float t = float(frame++) / 30;
        v[SimulatorStatusX] = 3 * std::cos(t);
        v[SimulatorStatusY] = 2 + std::sin(t * 0.5f);
        v[SimulatorStatusZ] = 3 * std::sin(t);
        v[SimulatorStatusYaw] = 20 * t;
        v[SimulatorStatusPitch] = 8 * std::sin(t);
        layer.updateLayerDronePosition(v, 150, -300, 0);
        director->stepFrame();
    }
    state.counters["meshes"] = layer.worldScene()->lastDrawStats().meshes;
    state.counters["shadows"] = layer.worldScene()->lastDrawStats().shadows;
    layer.end();
}
BENCHMARK(BM_SimulatorSceneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
