// The 3D waypoint editor's frame at 1334 × 750 pixels (667 × 375 points at
// 2x) on Mesa's software rasteriser: a route of 100 waypoints (100 markers of
// the marker mesh, 99 lines, the grid and the gizmo), update, draw, read back
// and hand to the compositor, beside a clear-and-present of the same target
// in the same run. Goal: the editor's frame within 33 ms (the 30 fps frame),
// pinned to one core (`taskset -c 6`). Also the bytes a marker drag gives the
// GL buffers per move (goal: only the route's, 12 per waypoint).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/FlightBenchScene.h"
#include "gl/Context.h"
#include "map/ZYRCustomsMapView.h"
#include "map/editor3d/ZYRGLViewController.h"
#include "map/tests/NoTileProvider.h"
#include "scene/GLView.h"
#include "scene/GLViewController.h"

namespace {

constexpr int kWaypoints = 100;
constexpr geo::Coordinate kRouteCentre{46.9480, 7.4474};

// The same drawable with nothing drawn but the clear colour.
class ClearOnly final : public scene::GLViewController {
public:
    void drawInRect(const ui::Rect&) override {
        glClearColor(0.15f, 0.15f, 0.15f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

struct EditorScene {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ZYRCustomsMapView> map;
    std::shared_ptr<std::vector<ZYREditableWaypoint>> route = std::make_shared<std::vector<ZYREditableWaypoint>>();

    EditorScene() {
        ui::Screen::main().configure(ui::ScreenType::IPhone6, true);
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
        map = std::make_shared<ZYRCustomsMapView>(window->bounds(), std::make_shared<maptest::NoTiles>());
        window->addSubview(map);
        map->setRegion({kRouteCentre, {0.02, 0.02}}, false);
        // A winding climb across the map.
        for (int i = 0; i < kWaypoints; ++i) {
            const double t = i / double(kWaypoints - 1);
            ZYREditableWaypoint w;
            w.coordinate = map->convertPointToCoordinate({60 + 540 * t, 190 + 120 * std::sin(t * 12)}, map.get());
            w.height = static_cast<float>(10 + 90 * t);
            w.index = static_cast<std::uint32_t>(i + 1);
            route->push_back(w);
        }
    }
    ~EditorScene() {
        if (window) window->setRootViewController(nullptr);
    }
    // The controller as the window's root, its view loaded and one frame drawn.
    template <class Controller>
    std::shared_ptr<Controller> show(std::shared_ptr<Controller> vc) {
        window->setRootViewController(vc);
        window->layoutAndDisplay();
        vc->stepFrame();
        return vc;
    }
    std::shared_ptr<ZYRGLViewController> editor() {
        auto vc = std::make_shared<ZYRGLViewController>();
        vc->setMapView(map);
        vc->setEditableWaypoints(route);
        return show(vc);
    }
};

double gEditorDragBytesPerMove = -1;

void BM_EditorFrame100Waypoints(benchmark::State& state) {
    EditorScene scene;
    auto editor = scene.editor();
    if (!editor->isGLSetUp()) {
        state.SkipWithError("no GLES 2 context");
        return;
    }
    for (auto _ : state) editor->stepFrame();
    state.counters["lines"] = editor->routeLinesDrawn();
}
BENCHMARK(BM_EditorFrame100Waypoints)->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ClearAndPresent(benchmark::State& state) {
    EditorScene scene;
    auto clear = scene.show(std::make_shared<ClearOnly>());
    if (!clear->glView()->context()) {
        state.SkipWithError("no GLES 2 context");
        return;
    }
    for (auto _ : state) clear->stepFrame();
}
BENCHMARK(BM_ClearAndPresent)->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A marker dragged 100 moves: what the GL buffers were given per move.
void BM_MarkerDragMove(benchmark::State& state) {
    EditorScene scene;
    auto editor = scene.editor();
    if (!editor->isGLSetUp()) {
        state.SkipWithError("no GLES 2 context");
        return;
    }
    const auto& model = editor->model();
    const ui::Size size = editor->view()->bounds().size;
    const auto start = model.screenVectorOf(model.pointsData()[50], size, editor->glView()->drawableScale());
    ui::Point finger{start.x, start.y};
    auto touch = std::make_shared<ui::Touch>();
    touch->view_ = editor->view();
    touch->location_ = touch->previous_ = finger;
    const ui::TouchSet touches{touch};
    editor->touchesBegan(touches, ui::Event{});
    const auto routeBefore = editor->routeBytesUploaded(), staticBefore = editor->staticBytesUploaded();
    long moves = 0;
    for (auto _ : state) {
        touch->previous_ = touch->location_;
        touch->location_ = {touch->location_.x + (moves % 20 < 10 ? 0.5 : -0.5), touch->location_.y - 0.2};
        editor->touchesMoved(touches, ui::Event{});
        ++moves;
    }
    if (editor->staticBytesUploaded() != staticBefore) state.SkipWithError("a static buffer was rewritten");
    gEditorDragBytesPerMove = moves ? double(editor->routeBytesUploaded() - routeBefore) / double(moves) : -1;
}
BENCHMARK(BM_MarkerDragMove)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace

int main(int argc, char** argv) {
    return flightbench::runBenchmarks(argc, argv, [](const flightbench::MedianReporter& reporter) {
        const auto frame = reporter.value("BM_EditorFrame100Waypoints", 1);
        const auto clear = reporter.value("BM_ClearAndPresent", 1);
        if (frame.real >= 0 && clear.real > 0)
            std::printf(
                "median real (CPU): the editor's frame with %d waypoints %.2f ms (%.2f), clear and present "
                "%.2f ms (%.2f), goal 33 ms: %s\n",
                kWaypoints, frame.real, frame.cpu, clear.real, clear.cpu, frame.real <= 33 ? "MET" : "NOT MET");
        if (gEditorDragBytesPerMove >= 0)
            std::printf(
                "marker drag: %.0f bytes to the GL buffers per move, %.1f per waypoint (goal 12, the route's "
                "buffer only): %s\n",
                gEditorDragBytesPerMove, gEditorDragBytesPerMove / kWaypoints,
                gEditorDragBytesPerMove == 12.0 * kWaypoints ? "MET" : "NOT MET");
    });
}
