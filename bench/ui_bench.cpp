// Compositing cost of a busy screen: ~100 views with text, images, rounded
// and shadowed layers at 1334x750 pixels (667x375 points at 2x); and the
// camera layer over the flight screen: a full redraw with it (dial closed,
// camera bar, advanced panel out, grid with diagonals) against the same
// screen without it, in the same run (goal: at most 1.3 times and within the
// UI layer's 4 ms), and the damaged area of a camera status push that changes
// nothing on screen (goal: none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FlightBenchScene.h"
#include "UiBenchScene.h"
#include "camera/bar/ZYRGridView.h"
#include "camera/controller/ZYRCameraController.h"
#include "fnd/Clock.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "ui/Canvas.h"
#include "ui/Compositor.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

using Scene = UiBenchScene;
using flightbench::MedianReporter;

void BM_FullRedraw(benchmark::State& state) {
    Scene s;
    auto& comp = s.window->compositor();
    for (auto _ : state) {
        comp.invalidate();
        comp.render(*s.window->layer(), 2);
    }
    state.counters["views"] = 100;
    state.counters["layersDrawn"] = comp.lastStats().layersDrawn;
}
BENCHMARK(BM_FullRedraw)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One badge changes per frame: the redraw follows the damaged area.
void BM_PartialRedrawOneBadge(benchmark::State& state) {
    Scene s;
    auto& comp = s.window->compositor();
    int i = 0;
    for (auto _ : state) s.oneBadgeFrame(i++);
    state.counters["redrawnPoints2"] = comp.lastStats().redrawnArea;
}
BENCHMARK(BM_PartialRedrawOneBadge)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// A quarter of the screen changes (five cards move).
void BM_PartialRedrawQuarter(benchmark::State& state) {
    Scene s;
    auto& comp = s.window->compositor();
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 5; ++k) {
            auto card = s.root->subviews()[std::size_t(k)];
            card->setCenter({card->center().x, card->center().y + (i % 2 ? 2.0 : -2.0)});
        }
        ++i;
        comp.render(*s.window->layer(), 2);
    }
    state.counters["redrawnPoints2"] = comp.lastStats().redrawnArea;
}
BENCHMARK(BM_PartialRedrawQuarter)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Layout and the text of labels drawn again (every label changes).
void BM_RelabelAll(benchmark::State& state) {
    Scene s;
    auto& comp = s.window->compositor();
    int n = 0;
    for (auto _ : state) {
        for (auto& card : s.root->subviews())
            if (auto l = std::dynamic_pointer_cast<ui::Label>(card->subviews()[0]))
                l->setText("Speed " + std::to_string(n++ % 97) + " m/s");
        comp.render(*s.window->layer(), 2);
    }
}
BENCHMARK(BM_RelabelAll)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// ---- The camera layer over the flight screen

// The flight screen over a live picture with its camera layer in photo mode:
// the camera's status and its exposure mode 2 pushed (the advanced panel
// comes out), the grid with diagonals chosen, the dial closed.
struct CameraScene : flightbench::FlightScene {
    ZYRCameraPushStatusInfoStruct status{};
    double lastDamage = 0, maxDamage = 0;

    CameraScene() {
        if (!ready() || !waitForMovieLayer()) return;
        movieLayer()->submitFrame(flightbench::livePicture());
        fnd::NotificationCenter::defaultCenter().post(kGridSwitchNotification, fnd::Value(2));
        status.stateWord = 1;  // connected
        status.setHasSDCard(true);
        status.workMode = 0;
        status.sdCardTotalCapacity = 32000;
        status.sdCardRemainCapacity = 20000;
        status.remainPhotoNum = 2400;
        status.remainVideoTimer = 5400;
        CaptureParamInfo capture{};
        capture.exposureMode.exposureMode = 2;
        capture.iso = 3;
        flightbench::pushFrame(DeviceTypeCamera, ZYRCameraPushCaptureParamPack::kCmdSet,
                               ZYRCameraPushCaptureParamPack::kCmdID, fnd::Data(&capture, sizeof capture));
        for (int i = 0; i < 3; ++i) pushStatus();
        settle();
        window->compositor().render(*window->layer(), 2);
    }
    ZYRFPVController* liveView() const {
        return container && container->fpvController() ? container->fpvController()->videoController().get() : nullptr;
    }
    bool cameraReady() const {
        auto* fpv = liveView();
        return movieLayer() && fpv && fpv->cameraController() && fpv->cameraController()->isViewLoaded() &&
               fpv->cameraFocusGridView();
    }
    // The camera controller's view and the grid overlay: the camera layer.
    void setCameraLayerHidden(bool hidden) {
        auto* fpv = liveView();
        fpv->cameraController()->view()->setHidden(hidden);
        fpv->cameraFocusGridView()->setHidden(hidden);
        window->layoutAndDisplay();
    }
    // The same status again, with no time passing: nothing on screen changes.
    void pushStatus() {
        flightbench::pushFrame(DeviceTypeCamera, ZYRCameraPushStatusInfoPack::kCmdSet, ZYRCameraPushStatusInfoPack::kCmdID,
                               fnd::Data(&status, sizeof status));
        tick(0);
        window->layoutAndDisplay();
        window->compositor().render(*window->layer(), 2);
        lastDamage = window->compositor().lastStats().redrawnArea;
        maxDamage = std::max(maxDamage, lastDamage);
    }
};

// Full redraws with and without the camera layer, alternating in one scene so
// that both meet the same machine load; medians of each (CPU time of the
// whole process, the pool's painting threads included, and wall time).
struct RedrawTimes {
    std::vector<double> cpu, real;
    double medianCpu() { return median(cpu); }
    double medianReal() { return median(real); }
    static double median(std::vector<double>& v) {
        if (v.empty()) return -1;
        std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};
RedrawTimes gWith, gWithout;

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_FlightScreenFullRedrawWithAndWithoutCameraLayer(benchmark::State& state) {
    CameraScene s;
    if (!s.cameraReady()) {
        state.SkipWithError("the flight screen's camera layer did not load");
        return;
    }
    auto& comp = s.window->compositor();
    int layersWith = 0, layersWithout = 0;
    for (auto _ : state) {
        for (bool with : {true, false}) {
            state.PauseTiming();
            s.setCameraLayerHidden(!with);
            comp.render(*s.window->layer(), 2);
            state.ResumeTiming();
            const double cpu0 = processCpuMs();
            const auto real0 = std::chrono::steady_clock::now();
            comp.invalidate();
            comp.render(*s.window->layer(), 2);
            RedrawTimes& times = with ? gWith : gWithout;
            times.cpu.push_back(processCpuMs() - cpu0);
            times.real.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real0).count());
            (with ? layersWith : layersWithout) = comp.lastStats().layersDrawn;
        }
    }
    state.counters["layersWith"] = layersWith;
    state.counters["layersWithout"] = layersWithout;
    state.counters["gridKind"] = s.liveView()->cameraFocusGridView()->show3x3Grid();
}
BENCHMARK(BM_FlightScreenFullRedrawWithAndWithoutCameraLayer)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(700);

// Points² damaged by the last and the largest unchanged status push.
double gUnchangedPushDamage = -1, gUnchangedPushMaxDamage = -1, gChangedPushDamage = -1;

void BM_UnchangedCameraStatusPush(benchmark::State& state) {
    CameraScene s;
    if (!s.cameraReady()) {
        state.SkipWithError("the flight screen's camera layer did not load");
        return;
    }
    s.maxDamage = 0;
    for (auto _ : state) s.pushStatus();
    gUnchangedPushDamage = s.lastDamage;
    gUnchangedPushMaxDamage = s.maxDamage;
    state.counters["damagedPoints2"] = s.lastDamage;
    state.counters["maxDamagedPoints2"] = s.maxDamage;
    // The measure is live: a push that starts a recording changes the bar.
    s.status.setStateBits(6, 2, 2);
    s.pushStatus();
    gChangedPushDamage = s.lastDamage;
    state.counters["recordingPushPoints2"] = s.lastDamage;
}
BENCHMARK(BM_UnchangedCameraStatusPush)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

// ---- A live picture under the flight screen's panels

// A new picture alone, the panels above it still (the flight screen over a 30 fps stream): the
// process CPU of its render, beside a full redraw of the same screen after another picture, in turn
// in one scene; the picture 1280x720 (shown stretched) or at the layer's pixels (shown one to one).
RedrawTimes gPictureOnly[2], gPictureFull[2];

void BM_FlightScreenNewPictureAlone(benchmark::State& state) {
    CameraScene s;
    if (!s.cameraReady()) {
        state.SkipWithError("the flight screen's camera layer did not load");
        return;
    }
    auto& comp = s.window->compositor();
    const auto movie = s.movieLayer();
    const auto kind = std::size_t(state.range(0));
    const ui::Size px = movie->bounds().size;
    const auto picture = [&] {
        return kind == 0 ? flightbench::livePicture() : flightbench::livePicture(int(px.width * 2), int(px.height * 2));
    };
    const std::shared_ptr<ui::Image> pictures[] = {picture(), picture()};
    int n = 0, layersDrawn = 0;
    for (auto _ : state) {
        for (bool full : {false, true}) {
            state.PauseTiming();
            movie->submitFrame(pictures[n++ % 2]);
            fnd::RunLoop::main().runUntilIdle();
            if (full) comp.invalidate();
            state.ResumeTiming();
            const double cpu0 = processCpuMs();
            const auto real0 = std::chrono::steady_clock::now();
            comp.render(*s.window->layer(), 2);
            RedrawTimes& times = full ? gPictureFull[kind] : gPictureOnly[kind];
            times.cpu.push_back(processCpuMs() - cpu0);
            times.real.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real0).count());
            if (!full) layersDrawn = comp.lastStats().layersDrawn;
        }
    }
    state.counters["layersDrawn"] = layersDrawn;
}
BENCHMARK(BM_FlightScreenNewPictureAlone)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const MedianReporter& reporter) {
        (void)reporter;
        const double withCpu = gWith.medianCpu(), withoutCpu = gWithout.medianCpu();
        if (withCpu >= 0 && withoutCpu > 0) {
            const double ratio = withCpu / withoutCpu, realRatio = gWith.medianReal() / gWithout.medianReal();
            std::printf("median process CPU (wall): flight screen full redraw with the camera layer %.2f ms (%.2f), without "
                        "%.2f ms (%.2f), ratio %.2f (%.2f), goal 1.3 and 4 ms: %s\n",
                        withCpu, gWith.medianReal(), withoutCpu, gWithout.medianReal(), ratio, realRatio,
                        ratio <= 1.3 && withCpu <= 4.0 ? "MET" : "NOT MET");
        }
        if (gUnchangedPushDamage >= 0)
            std::printf("unchanged camera status push: damaged %.0f points² (largest %.0f), goal none: %s; a push that "
                        "starts a recording damaged %.0f points²\n",
                        gUnchangedPushDamage, gUnchangedPushMaxDamage, gUnchangedPushMaxDamage == 0 ? "MET" : "NOT MET",
                        gChangedPushDamage);
        for (std::size_t kind : {0u, 1u})
            if (gPictureOnly[kind].medianCpu() >= 0)
                std::printf("median process CPU (wall): a new %s picture alone on the flight screen %.2f ms (%.2f), a full "
                            "redraw %.2f ms (%.2f), goal 2 ms: %s\n",
                            kind == 0 ? "1280x720" : "one-to-one", gPictureOnly[kind].medianCpu(),
                            gPictureOnly[kind].medianReal(), gPictureFull[kind].medianCpu(),
                            gPictureFull[kind].medianReal(), gPictureOnly[kind].medianCpu() <= 2.0 ? "MET" : "NOT MET");
    });
}
