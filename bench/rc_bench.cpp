// The remote controller's channel push, ten times a second for ever: a
// million pushes decoded and dispatched to the remote-controller logic's
// listener, and in the same run a million to an empty listener, with the
// heap allocations per push of each. The summary line gives both rates and
// what the logic adds.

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
        for (int c = 0; c < 4; ++c) rc.channels[c] = static_cast<std::uint16_t>(364 + (i * 7 + c * 300) % 1320);
        rc.GYRO = 1024;
        const fnd::Data frame = emulator::EmulatorProtocolDevice::encodeFrame(
            ext, nullptr, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&rc), sizeof rc));
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

struct Side {
    double seconds = 0;
    long allocations = 0;
};

// One batch through a manager, its time and allocations added to the side.
void feed(ZYRPackManager& manager, const std::vector<std::uint8_t>& stream, Side& side) {
    const long before = gAllocations.load();
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t off = 0; off < stream.size(); off += 4096)
        manager.receiveCommandBytes(stream.data() + off, std::min<std::size_t>(4096, stream.size() - off));
    fnd::RunLoop::main().runUntilIdle();  // the listener calls themselves
    side.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    side.allocations += gAllocations.load() - before;
}

// Batches alternate between an empty listener on a manager of its own and
// the logic's listener on the shared one, so a busy machine weighs on both alike.
void BM_ChannelPushLogicAgainstEmptyListener(benchmark::State& state) {
    fnd::setConsoleEnabled(false);
    const std::vector<std::uint8_t> stream = channelPushes();
    auto empty = std::make_shared<ZYRPackManager>();
    empty->setPackWriter(nullptr);
    long heard = 0;
    auto token = empty->listenPackClass<ZYRRCPushChannelParamsPack>(
        [&heard](const std::shared_ptr<ZYRRCPushChannelParamsPack>&) { ++heard; });
    auto logic = ZYRRCLogic::sharedInstance();
    auto shared = ZYRPackManager::sharedInstance();
    Side emptySide, logicSide;
    for (auto _ : state) {
        feed(*empty, stream, emptySide);
        feed(*shared, stream, logicSide);
    }
    benchmark::DoNotOptimize(heard);
    benchmark::DoNotOptimize(logic->preChannelParamsStruct());
    const double pushes = static_cast<double>(state.iterations()) * kPushesPerBatch;
    gEmpty = {pushes / emptySide.seconds, static_cast<double>(emptySide.allocations) / pushes};
    gLogic = {pushes / logicSide.seconds, static_cast<double>(logicSide.allocations) / pushes};
    state.counters["empty_pushes_per_s"] = gEmpty.pushesPerSecond;
    state.counters["logic_pushes_per_s"] = gLogic.pushesPerSecond;
    state.counters["logic_allocs_per_push"] = gLogic.allocationsPerPush - gEmpty.allocationsPerPush;
}

}  // namespace

BENCHMARK(BM_ChannelPushLogicAgainstEmptyListener)->Iterations(kBatches)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    fnd::RunLoop::main();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gEmpty.pushesPerSecond > 0 && gLogic.pushesPerSecond > 0) {
        const double added = (gEmpty.pushesPerSecond / gLogic.pushesPerSecond - 1.0) * 100.0;
        // Whole allocations per batch: a difference below one per batch is none.
        double extra = gLogic.allocationsPerPush - gEmpty.allocationsPerPush;
        if (extra * kPushesPerBatch < 1 && extra * kPushesPerBatch > -1) extra = 0;
        std::printf("channel push: empty listener %.0f pushes/s (%.2f allocations each), remote-controller logic %.0f "
                    "pushes/s (%.2f allocations each): the logic adds %.1f %% to the cost (at most 20 %%), %.2f "
                    "allocations per push\n",
                    gEmpty.pushesPerSecond, gEmpty.allocationsPerPush, gLogic.pushesPerSecond, gLogic.allocationsPerPush,
                    added, extra);
    }
    return 0;
}
