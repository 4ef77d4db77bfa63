// Cost of one analytics event on the caller's thread (a button tap logs one
// before it acts): the JSON line and its write(2), and the rotation of the
// capped file as it comes round.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "analytics/Analytics.h"
#include "fnd/Container.h"

namespace {

void BM_LogEvent(benchmark::State& state) {
    std::string home = (std::filesystem::temp_directory_path() / "zyrbench-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fnd::container::setHome(home);
    analytics::startSession("BENCH0KEY00000000000", false);
    int n = 0;
    for (auto _ : state)
        analytics::logEvent("FPV_OsdTopBarView_Button_Back", {{"Duration", std::to_string(n++)}, {"Mode", "P"}});
    analytics::endSessionForTesting();
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_LogEvent);

}  // namespace

BENCHMARK_MAIN();
