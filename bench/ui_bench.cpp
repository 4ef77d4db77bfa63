// Compositing cost of a busy screen: ~100 views with text, images, rounded
// and shadowed layers at 1334x750 pixels (667x375 points at 2x).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "UiBenchScene.h"
#include "fnd/Clock.h"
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
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

// One badge changes per frame: the redraw follows the damaged area.
void BM_PartialRedrawOneBadge(benchmark::State& state) {
    Scene s;
    auto& comp = s.window->compositor();
    int i = 0;
    for (auto _ : state) s.oneBadgeFrame(i++);
    state.counters["redrawnPoints2"] = comp.lastStats().redrawnArea;
}
BENCHMARK(BM_PartialRedrawOneBadge)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_PartialRedrawQuarter)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_RelabelAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
