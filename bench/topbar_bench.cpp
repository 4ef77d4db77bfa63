// One animation frame of the top status bar while its warning line scrolls
// and blinks, against the UI benchmark's one-badge partial redraw in the same
// run; the goal is a ratio of 2 or better (the bar's frame costs at most
// twice the badge's). Both redraw only what changed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "UiBenchScene.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYROsdTopBarView.h"
#include "fnd/Clock.h"
#include "ui/Compositor.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

// A flight screen's top bar over a dark live view, filled as in flight.
struct TopBarScene {
    fnd::ScopedManualClock clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ZYROsdTopBarView> bar;

    TopBarScene() {
        ui::Screen::main().configure(ui::ScreenType::IPhone6, true);
        ZYRRegisterFlightClasses();
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
        auto live = std::make_shared<ui::View>(window->bounds());
        live->setBackgroundColor(ui::Color::gray(0.2));
        window->addSubview(live);
        bar = ZYRView::create<ZYROsdTopBarView>();
        if (!bar) return;
        live->addSubview(bar);
        ZYROsdStruct osd{};
        osd.setMode(6);
        osd.gpsNum = 11;
        bar->updateDataWithZYROsdStructObject(osd);
        bar->rcSignalView()->setSignalPercent(90);
        bar->radioSignalView()->setSignalPercent(70);
        bar->electricLabel()->setText("76%");
        bar->electricityView()->updateElectricityWithTotalTime(754, 0.1f, 0.25f, 0.76f, 30, 15);
        bar->updateISO("ISO 100", "1/60", "+0.3");
        bar->updateOsdWarningWithText(std::string("Compass error, calibrate the compass before the next flight"),
                                      TopbarWarningColorRed, true);
        window->render(2);
    }
    void frame() {
        clock->advanceSeconds(1.0 / 60);
        window->compositor().render(*window->layer(), 2);
    }
};

void BM_PartialRedrawOneBadge(benchmark::State& state) {
    UiBenchScene s;
    int i = 0;
    for (auto _ : state) s.oneBadgeFrame(i++);
    state.counters["redrawnPoints2"] = s.window->compositor().lastStats().redrawnArea;
}
BENCHMARK(BM_PartialRedrawOneBadge)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

void BM_TopBarWarningFrame(benchmark::State& state) {
    TopBarScene s;
    if (!s.bar) {
        state.SkipWithError("the top bar's layout did not load");
        return;
    }
    for (auto _ : state) s.frame();
    state.counters["redrawnPoints2"] = s.window->compositor().lastStats().redrawnArea;
    state.counters["scrolling"] = s.bar->warningLabel()->isScrolling() ? 1 : 0;
}
BENCHMARK(BM_TopBarWarningFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Remembers each benchmark's median time per iteration (the machine is
// shared: single runs vary) for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto badge = reporter.times.find("BM_PartialRedrawOneBadge");
    auto bar = reporter.times.find("BM_TopBarWarningFrame");
    if (badge != reporter.times.end() && bar != reporter.times.end() && badge->second > 0) {
        double ratio = bar->second / badge->second;
        std::printf("median: top bar frame %.1f us, one-badge redraw %.1f us: ratio %.2f (goal 2 or better) %s\n",
                    bar->second, badge->second, ratio, ratio <= 2.0 ? "MET" : "NOT MET");
    }
    return 0;
}
