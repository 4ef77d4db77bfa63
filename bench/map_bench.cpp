// The display shift as the map calls it, several times a second per marker:
// with the switch on, points inside the border polygon (shifted) and outside
// it (the region test only), beside the plain shift with no region test. The
// region test should cost no more than the shift; "allocs" counts heap
// allocations per call (goal 0). The zone query over a 714-record table of
// the built-in one's shape (the tests' made-up table) against a plain scan of it at
// the same random centres (goal: 10 times faster), in microseconds per query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench/CountingAllocator.h"
#include "fnd/UserDefaults.h"
#include "map/GISCoordinateConverter.h"
#include "map/GSFlyLimitManager.h"
#include "map/tests/FlyLimitTestTable.h"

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

struct ZoneSample {
    std::vector<FlyLimitPoint> table;
    std::vector<FlyLimitPoint> centres;
    ZoneSample() : table(flylimit::testing::testTable714()) {
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> lat(-54.8, 69.7), lon(-176.2, 179.2);
        for (int i = 0; i < 1024; ++i) centres.push_back({lon(rng), lat(rng), 0});
    }
};
const ZoneSample& zones() {
    static const ZoneSample s;
    return s;
}

void BM_ZoneSearch(benchmark::State& state) {
    const auto& z = zones();
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto r = flylimit::findLimitPointsInRadius(z.table.data(), static_cast<int>(z.table.size()),
                                                         z.centres[i++ & 1023], flylimit::kSearchRadius);
        found += r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["us_per_query"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(found);
}

void BM_ZonePlainScan(benchmark::State& state) {
    const auto& z = zones();
    std::size_t i = 0;
    std::vector<FlyLimitPoint> out;
    for (auto _ : state) {
        const auto& c = z.centres[i++ & 1023];
        out.clear();
        for (const auto& p : z.table) {
            if (flylimit::greatCircleDistance(c.longitude, c.latitude, p.longitude, p.latitude) <= flylimit::kSearchRadius)
                out.push_back(p);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["us_per_query"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ZoneSearch);
BENCHMARK(BM_ZonePlainScan);
BENCHMARK(BM_ShiftInside);
BENCHMARK(BM_RegionTestOutside);
BENCHMARK(BM_RegionTestExcludedRectangle);
BENCHMARK(BM_PlainShiftInside);
BENCHMARK_MAIN();
