// The remote controller's channel push, ten times a second for ever: a
// million pushes decoded and dispatched to the remote-controller logic's
// listener, and the same to an empty listener, with the heap allocations
// per push of each. The summary line gives both rates and what the logic adds.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "remote/ZYRRCLogic.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

#include "bench/CountingAllocator.h"

namespace {

constexpr int kPushesPerBatch = 10000;
constexpr int kBatches = 100;  // a million pushes

// Filled by feed for one case and read by main at the end; a rate still 0 there means the case did
// not run.
struct Run {
    double pushesPerSecond = 0;
    double allocationsPerPush = 0;
};
Run gEmpty, gLogic;

// A batch of channel pushes as the controller sends them: sticks moving,
// no custom button down (nothing to post).
std::vector<std::uint8_t> channelPushes() {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < kPushesPerBatch; ++i) {
        PackExtHeader ext{};
        ext.sender = PackDevice::make(6, 0);
        ext.receiver = PackDevice::make(2, 0);
        ext.cmdSet = 6;
        ext.cmdID = 5;
        ext.setSeqNum(static_cast<std::uint16_t>(i));
        RcParamData rc{};
        // Each channel steps by 7 from push to push and wraps within 364 to 1683, so neighbouring
        // pushes are never equal. Push 0 has 364, 664, 964 and 1264; in push 200 the first channel
        // is 364 + 1400 % 1320 = 444.
        for (int c = 0; c < 4; ++c) rc.channels[c] = static_cast<std::uint16_t>(364 + (i * 7 + c * 300) % 1320);
        rc.GYRO = 1024;
        const fnd::Data frame = emulator::EmulatorProtocolDevice::encodeFrame(
            ext, nullptr, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&rc), sizeof rc));
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// The stream is built once, before the clock starts, and both cases share it. The listener calls
// run inside the timed part, since their cost is what is compared. Draining the loop after each
// batch also leaves no call queued when the caller's locals go away.
void feed(benchmark::State& state, Run& result) {
    static const std::vector<std::uint8_t> stream = channelPushes();
    auto manager = ZYRPackManager::sharedInstance();
    long allocations = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const long before = gAllocations.load();
        for (std::size_t off = 0; off < stream.size(); off += 4096)
            manager->receiveCommandBytes(stream.data() + off, std::min<std::size_t>(4096, stream.size() - off));
        fnd::RunLoop::main().runUntilIdle();  // the listener calls themselves
        allocations += gAllocations.load() - before;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double pushes = static_cast<double>(state.iterations()) * kPushesPerBatch;
    result.pushesPerSecond = seconds > 0 ? pushes / seconds : 0;
    state.counters["pushes"] = benchmark::Counter(pushes, benchmark::Counter::kIsRate);
    state.counters["allocs_per_push"] = static_cast<double>(allocations) / pushes;
    result.allocationsPerPush = static_cast<double>(allocations) / pushes;
}

// The baseline: decoding, dispatch and a callback that only adds to a counter. What the other case
// costs beyond this is put down to the logic.
void BM_ChannelPushEmptyListener(benchmark::State& state) {
    fnd::setConsoleEnabled(false);
    long heard = 0;
    auto token = ZYRPackManager::sharedInstance()->listenPackClass<ZYRRCPushChannelParamsPack>(
        [&heard](const std::shared_ptr<ZYRRCPushChannelParamsPack>&) { ++heard; });
    feed(state, gEmpty);
    benchmark::DoNotOptimize(heard);
}

// The logic is fetched before feed, so making it falls outside the timing.
void BM_ChannelPushRCLogic(benchmark::State& state) {
    fnd::setConsoleEnabled(false);
    auto logic = ZYRRCLogic::sharedInstance();
    feed(state, gLogic);
    benchmark::DoNotOptimize(logic->preChannelParamsStruct());
}

}  // namespace

// The order matters: cases run as registered, and the empty one comes before
// ZYRRCLogic::sharedInstance() is asked for here. The other way round, the logic's listener could
// already hear the baseline's pushes and hide its own cost. The fixed iteration count makes each
// run exactly 100 batches.
BENCHMARK(BM_ChannelPushEmptyListener)->Iterations(kBatches)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelPushRCLogic)->Iterations(kBatches)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    fnd::RunLoop::main();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gEmpty.pushesPerSecond > 0 && gLogic.pushesPerSecond > 0) {
        // Cost per push is the inverse of the rate, so the empty rate is divided by the logic's:
        // 1,000,000 against 800,000 pushes a second gives 25 %. The 20 % limit is only printed;
        // the exit code does not depend on it.
        const double added = (gEmpty.pushesPerSecond / gLogic.pushesPerSecond - 1.0) * 100.0;
        std::printf("channel push: empty listener %.0f pushes/s (%.2f allocations each), remote-controller logic %.0f "
                    "pushes/s (%.2f allocations each): the logic adds %.1f %% to the cost (at most 20 %%), %.2f "
                    "allocations per push\n",
                    gEmpty.pushesPerSecond, gEmpty.allocationsPerPush, gLogic.pushesPerSecond, gLogic.allocationsPerPush,
                    added, gLogic.allocationsPerPush - gEmpty.allocationsPerPush);
    }
    return 0;
}
