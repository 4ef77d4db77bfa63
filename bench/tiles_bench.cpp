// The built-in base map's tiles as the map asks for them: one tile drawn per
// type (imagery reprojection, vectors, names) at a world zoom and at a zoom
// with many borders and names, the names alone (drawn on the main thread as
// a tile arrives), and a tile taken from memory.
#include <benchmark/benchmark.h>

#include "fnd/RunLoop.h"
#include "geo/BaseMap.h"
#include "geo/LayeredTileProvider.h"
#include "ui/Image.h"

namespace {

const std::shared_ptr<geo::BaseMap>& baseMap() {
    static auto map = geo::BaseMap::createDefault();
    return map;
}

void draw(benchmark::State& state, geo::MapType type, geo::TileKey key) {
    const auto& map = baseMap();
    for (auto _ : state) benchmark::DoNotOptimize(map->render(type, key));
}

constexpr geo::TileKey kWorld{2, 2, 1};    // Europe, Africa, Asia
constexpr geo::TileKey kEurope{5, 16, 11};  // the Alps, with names

void BM_StandardWorld(benchmark::State& s) { draw(s, geo::MapType::Standard, kWorld); }
void BM_SatelliteWorld(benchmark::State& s) { draw(s, geo::MapType::Satellite, kWorld); }
void BM_HybridWorld(benchmark::State& s) { draw(s, geo::MapType::Hybrid, kWorld); }
void BM_StandardEurope(benchmark::State& s) { draw(s, geo::MapType::Standard, kEurope); }
void BM_HybridEurope(benchmark::State& s) { draw(s, geo::MapType::Hybrid, kEurope); }

// The part of a tile drawn on the main thread as it arrives.
void BM_NamesOnMain(benchmark::State& state) {
    const auto& map = baseMap();
    auto tile = map->renderWithoutNames(geo::MapType::Hybrid, kEurope);
    for (auto _ : state) benchmark::DoNotOptimize(map->addingNames(tile, geo::MapType::Hybrid, kEurope));
}

void BM_TileFromMemory(benchmark::State& state) {
    geo::TileProviderOptions options;
    options.baseMap = baseMap();
    auto provider = geo::LayeredTileProvider::create(options);
    bool done = false;
    provider->requestTile(geo::MapType::Hybrid, kEurope, [&](geo::Tile) { done = true; });
    while (!done) fnd::RunLoop::main().runUntilIdle();
    for (auto _ : state) benchmark::DoNotOptimize(provider->tileIfReady(geo::MapType::Hybrid, kEurope));
}

}  // namespace

BENCHMARK(BM_StandardWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SatelliteWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HybridWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardEurope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HybridEurope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NamesOnMain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileFromMemory);
BENCHMARK_MAIN();
