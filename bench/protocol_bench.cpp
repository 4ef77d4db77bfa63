// Packet engine throughput: the frame checksum, and decoding a mixed stream
// of device frames into typed packets handed to listener dispatch.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <memory>
#include <random>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "bench/CountingAllocator.h"
#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "protocol/ZYRPackCommandSink.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/frame/ZYRBasePack.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/Emulator.h"

namespace {

std::vector<std::uint8_t> randomBytes(std::size_t n) {
    std::mt19937 rng(42);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

void BM_PacketCRC16(benchmark::State& state) {
    const auto bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(packet_crc16(bytes.data(), bytes.size(), zyr::pack::kPackCRC16Seed));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PacketCRC16)->Arg(62)->Arg(256)->Arg(1023);

void BM_PacketCRC16Bitwise(benchmark::State& state) {
    const auto bytes = randomBytes(1023);
    for (auto _ : state) {
        benchmark::DoNotOptimize(packet_crc16_bitwise(bytes.data(), bytes.size(), zyr::pack::kPackCRC16Seed));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1023);
}
BENCHMARK(BM_PacketCRC16Bitwise);

// Stand-in classes when the command table is not in the build.
class BenchPushPack : public ZYRBasePack {
    ZYR_PACK_CLASS(BenchPushPack, ZYRBasePack)
};
class BenchFactory final : public ZYRPackFactory {
public:
    const ZYRPackClass* packClassFor(std::uint8_t, std::uint8_t) const override { return &BenchPushPack::staticPackClass(); }
};

// What devices push, with their record sizes, and the share of each.
struct FrameKind {
    std::uint8_t set, id;
    int bodyLength;
    int weight;
};
const FrameKind kKinds[] = {
    {3, 67, 49, 10},   // flight-controller on-screen display, 10 Hz
    {9, 1, 49, 10},    // the same record from the ground radio
    {3, 68, 44, 2},    // low-frequency display
    {4, 5, 12, 10},    // gimbal attitude
    {6, 5, 24, 10},    // remote-controller channels
    {5, 6, 30, 2},     // battery
    {2, 128, 36, 2},   // camera status
    {2, 129, 48, 2},   // capture parameters
    {0, 241, 16, 1},   // common status
    {3, 244, 200, 1},  // parameter push
    {0, 36, 900, 1},   // file data
};

std::vector<std::uint8_t> mixedStream(ZYRPackFactory* factory, std::size_t target) {
    std::vector<std::uint8_t> out;
    std::mt19937 rng(3);
    std::vector<int> pick;
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        for (int w = 0; w < kKinds[i].weight; ++w) pick.push_back(static_cast<int>(i));
    std::uint16_t seq = 0;
    while (out.size() < target) {
        const FrameKind& k = kKinds[pick[rng() % pick.size()]];
        const ZYRPackClass* cls = factory ? factory->packClassFor(k.set, k.id) : nullptr;
        ZYRPackPtr p = cls ? cls->createRequest() : ZYRBasePack::createRequest<ZYRBasePack>();
        p->extHeader()->cmdSet = k.set;
        p->extHeader()->cmdID = k.id;
        p->extHeader()->sender = PackDevice::make(3, 0);
        p->extHeader()->setSeqNum(seq++);
        p->extHeader()->setIsNeedRes(0);
        if (p->bodyLength() == 0) p->allocateBody(k.bodyLength);
        for (int i = 0; i < p->bodyLength(); ++i) p->body()[i] = static_cast<std::uint8_t>(rng());
        const fnd::Data* f = p->encode();
        if (f) out.insert(out.end(), f->begin(), f->end());
    }
    return out;
}

void BM_DecodeMixedStream(benchmark::State& state) {
    fnd::setConsoleEnabled(false);
    auto manager = std::make_shared<ZYRPackManager>();
    manager->setPackWriter(nullptr);
    std::shared_ptr<ZYRPackFactory> factory = manager->packFactory();
    if (!factory) {
        factory = std::make_shared<BenchFactory>();
        manager->setPackFactory(factory);
    }
    const std::vector<std::uint8_t> stream = mixedStream(factory.get(), 1 << 20);
    auto target = std::make_shared<int>(0);
    std::int64_t heard = 0;
    // The screens' listeners: the display records and the battery.
    for (auto [set, id] : {std::pair{3, 67}, std::pair{4, 5}, std::pair{5, 6}, std::pair{6, 5}})
        if (const ZYRPackClass* cls = factory->packClassFor(static_cast<std::uint8_t>(set), static_cast<std::uint8_t>(id)))
            manager->addListenPackClass(*cls, target, [&heard](const ZYRPackPtr&) { ++heard; });
    const std::size_t chunk = static_cast<std::size_t>(state.range(0));
    std::size_t frames = 0;
    for (std::size_t off = 0; off + 3 < stream.size(); off += static_cast<std::size_t>(zyr::pack::frameLengthOfHeader(&stream[off])))
        ++frames;
    long allocations = 0;
    for (auto _ : state) {
        const long before = gAllocations.load();
        for (std::size_t off = 0; off < stream.size(); off += chunk)
            manager->receiveCommandBytes(stream.data() + off, std::min(chunk, stream.size() - off));
        allocations += gAllocations.load() - before;
        state.PauseTiming();
        fnd::RunLoop::main().runUntilIdle();  // the listener calls themselves
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
    state.counters["delivered"] = benchmark::Counter(static_cast<double>(heard), benchmark::Counter::kAvgIterations);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations()) / static_cast<double>(frames);
}
BENCHMARK(BM_DecodeMixedStream)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        fnd::RunLoop::main().runUntilIdle();
    }
    return true;
}

// One version request and its reply: pack manager -> service manager -> USB
// link on loopback -> emulator -> and back, completion on the main queue.
void BM_RoundTripLoopback(benchmark::State& state) {
    fnd::setConsoleEnabled(false);
    auto packs = ZYRPackManager::sharedInstance();
    ZYRServiceManager::Configuration c;
    c.usbPort = 0;
    c.usbVideoPort = 0;
    ZYRServiceManager::setDefaultConfiguration(c);
    auto links = ZYRServiceManager::sharedInstance();
    links->setServiceType(0);
    auto delegate = std::make_shared<ZYRPackCommandSink>();
    links->setCommandsDelegate(delegate);
    links->startListen();
    auto device = std::make_shared<emulator::EmulatorProtocolDevice>();
    emulator::EmulatorOptions o;
    o.commandPort = links->usbService()->usbServer()->boundPort();
    o.videoPort = links->usbVideoService()->usbServer()->boundPort();
    o.accessory = false;
    o.retrySeconds = 0.02;
    emulator::Emulator emu(o, device);
    if (!emu.start() || !pumpUntil([&] { return links->hasStatus(ZYRServiceStatusBit::isConnected); }, 10)) {
        state.SkipWithError("the emulator did not connect");
        return;
    }
    device->stopPushing();  // only the round trips on the link
    for (auto _ : state) {
        bool done = false;
        packs->sendPack(ZYRCommonGetVersionPack::versionPackFor_MC(), [&](const ZYRPackPtr&, unsigned) { done = true; });
        if (!pumpUntil([&] { return done; }, 5)) {
            state.SkipWithError("no reply");
            break;
        }
    }
    emu.stop();
    links->stopListen();
}
BENCHMARK(BM_RoundTripLoopback)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
