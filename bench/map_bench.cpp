// The display shift as the map calls it, several times a second per marker:
// with the switch on, points inside the border polygon (shifted) and outside
// it (the region test only), beside the plain shift with no region test. The
// region test should cost no more than the shift; "allocs" counts heap
// allocations per call (goal 0).
#include <benchmark/benchmark.h>

#include "bench/CountingAllocator.h"
#include "fnd/UserDefaults.h"
#include "map/GISCoordinateConverter.h"

namespace {

void run(benchmark::State& state, geo::Coordinate p, bool viaSwitch) {
    fnd::UserDefaults::standard().setBool(kMapCoordinateAdjustKey, true);
    geo::Coordinate out{};
    const long before = gAllocations.load();
    for (auto _ : state) {
        if (viaSwitch) {
            out = GISCoordinateConverter::gcjFromWGS84(p);
        } else {
            GISCoordinateConverter::converFromWGS84ToGCJ02(p, &out);
        }
        benchmark::DoNotOptimize(out);
        p.latitude += 1e-9;  // a moving marker
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ShiftInside(benchmark::State& s) { run(s, {39.9, 116.4}, true); }
void BM_RegionTestOutside(benchmark::State& s) { run(s, {48.0, 2.0}, true); }
void BM_RegionTestExcludedRectangle(benchmark::State& s) { run(s, {24.0, 121.0}, true); }
void BM_PlainShiftInside(benchmark::State& s) { run(s, {39.9, 116.4}, false); }

}  // namespace

BENCHMARK(BM_ShiftInside);
BENCHMARK(BM_RegionTestOutside);
BENCHMARK(BM_RegionTestExcludedRectangle);
BENCHMARK(BM_PlainShiftInside);
BENCHMARK_MAIN();
