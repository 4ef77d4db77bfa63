// Packet engine throughput: the frame checksum, and decoding a mixed stream
// of device frames into typed packets handed to listener dispatch, against a
// plain byte-wise parser of the same frames with the same checksums. The
// summary line prints the ratio and the allocations per frame.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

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

// The seed is fixed, so each call with the same length gives the same bytes. The 1023-byte runs of
// the two checksum cases therefore work on one and the same input, and their byte rates differ
// only by the routine.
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
// Answers each (set, id) with the same class, so under this factory all the frame kinds become one
// packet type and differ only in header and body.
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

// Appends whole encoded frames until at least target bytes are there, so the stream ends on a
// frame boundary, usually a little past target. The fixed seed gives the same stream for the same
// factory, which is what makes the decoder's and the plain parser's rates comparable.
std::vector<std::uint8_t> mixedStream(ZYRPackFactory* factory, std::size_t target) {
    std::vector<std::uint8_t> out;
    std::mt19937 rng(3);
    std::vector<int> pick;
    // Each kind's index goes in weight times, so a uniform draw from pick follows the weights.
    // They add up to 51: weight 10 is about one frame in five, weight 1 about one in fifty.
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
        // The length in kKinds counts only when the class brought no body of its own. A class with
        // a fixed record keeps its size, and the fill below goes by bodyLength().
        if (p->bodyLength() == 0) p->allocateBody(k.bodyLength);
        for (int i = 0; i < p->bodyLength(); ++i) p->body()[i] = static_cast<std::uint8_t>(rng());
        const fnd::Data* f = p->encode();
        if (f) out.insert(out.end(), f->begin(), f->end());
    }
    return out;
}

// The last figures of each case, for the summary.
struct DecodeFigures {
    double allocsPerFrame = 0;
    double allocsPerFrameWithDelivery = 0;
};
std::map<std::int64_t, DecodeFigures> gDecode;

// Hops from header to header by the length each one states, without checking the bodies. It fits
// only streams of whole valid frames, as mixedStream builds them: a length of 0 would leave off in
// place and the loop would not end.
std::size_t framesIn(const std::vector<std::uint8_t>& stream) {
    std::size_t frames = 0;
    for (std::size_t off = 0; off + 3 < stream.size(); off += static_cast<std::size_t>(zyr::pack::frameLengthOfHeader(&stream[off])))
        ++frames;
    return frames;
}

// The reference: a byte-wise state machine that checks both CRCs and counts
// each frame under a table indexed by (set, id), with no packet made. After a
// bad header it looks for the next SOF from the next byte read (the stream
// here has none).
class PlainFrameParser {
public:
    // The index is set * 256 + id, so set 3, id 67 counts at 835, and 65,536 slots cover each pair
    // of two bytes. Nothing resets the counts between iterations.
    std::array<std::uint32_t, 65536> heard{};

    // State, collected bytes and wanted length live in members, so a frame cut by the end of one
    // read goes on in the next call.
    void feed(const std::uint8_t* bytes, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t b = bytes[i];
            switch (state_) {
                case State::Sof:
                    if (b == zyr::pack::kPackSOF) {
                        frame_[0] = b;
                        have_ = 1;
                        state_ = State::Header;
                    }
                    break;
                case State::Header:
                    frame_[have_++] = b;
                    if (have_ == zyr::pack::kPackHeaderSize) {
                        // The length is known only once the whole header is in. A result of 0 or
                        // less marks a bad header, and the parser goes back to looking for a start
                        // byte.
                        want_ = zyr::pack::frameLengthOfHeader(frame_.data());
                        state_ = want_ > 0 ? State::Rest : State::Sof;
                    }
                    break;
                case State::Rest:
                    frame_[have_++] = b;
                    if (have_ == want_) {
                        if (packet_crc16_check(frame_.data(), static_cast<std::size_t>(want_), zyr::pack::kPackCRC16Seed) == 0)
                            ++heard[static_cast<std::size_t>(frame_[9] << 8 | frame_[10])];
                        state_ = State::Sof;
                    }
                    break;
            }
        }
    }

private:
    enum class State { Sof, Header, Rest };
    State state_ = State::Sof;
    std::array<std::uint8_t, zyr::pack::kPackMaxLength> frame_{};
    int have_ = 0;
    int want_ = 0;
};

void BM_DecodeReference(benchmark::State& state) {
    auto factory = std::make_shared<ZYRPackManager>()->packFactory();
    BenchFactory fallback;
    const std::vector<std::uint8_t> stream = mixedStream(factory ? factory.get() : &fallback, 1 << 20);
    const std::size_t frames = framesIn(stream);
    const std::size_t chunk = static_cast<std::size_t>(state.range(0));
    PlainFrameParser parser;
    for (auto _ : state) {
        for (std::size_t off = 0; off < stream.size(); off += chunk)
            parser.feed(stream.data() + off, std::min(chunk, stream.size() - off));
        benchmark::DoNotOptimize(parser.heard.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeReference)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// The timed part is receiveCommandBytes alone. The listener calls it queues run with the clock
// stopped, so the frame rate can be set against BM_DecodeReference, which has no listeners.
// Allocations are summed both without and with those calls.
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
    const std::size_t frames = framesIn(stream);
    long allocations = 0, withDelivery = 0;
    for (auto _ : state) {
        const long before = gAllocations.load();
        for (std::size_t off = 0; off < stream.size(); off += chunk)
            manager->receiveCommandBytes(stream.data() + off, std::min(chunk, stream.size() - off));
        // Read before the main loop runs, so it covers decoding and dispatch. withDelivery counts
        // from the same starting value to the end of the loop's work, so it includes this figure.
        allocations += gAllocations.load() - before;
        state.PauseTiming();
        fnd::RunLoop::main().runUntilIdle();  // the listener calls themselves
        withDelivery += gAllocations.load() - before;
        state.ResumeTiming();
    }
    // Frames over all the iterations, the divisor of both allocation figures: 20 iterations of
    // 15,000 frames with 3,000 allocations give 0.01 per frame.
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(frames);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
    state.counters["delivered"] = benchmark::Counter(static_cast<double>(heard), benchmark::Counter::kAvgIterations);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["allocs_with_delivery"] = static_cast<double>(withDelivery) / n;
    state.counters["frames_per_second"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    // Keyed by read size, the number the reporter also parses from the case's name. The library
    // may call this function several times while it settles the iteration count; each call
    // overwrites the entry, so the last one stands.
    gDecode[state.range(0)] = DecodeFigures{static_cast<double>(allocations) / n, static_cast<double>(withDelivery) / n};
}
BENCHMARK(BM_DecodeMixedStream)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Spins on the main loop without sleeping, so the measured latency has no sleep step in it. done
// is tested before the clock, so a condition already met returns true even with no time left;
// false means the deadline passed.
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
    // Port 0 asks the system for a free port, so a run does not collide with one in use. The
    // numbers chosen are read back with boundPort(), which is why startListen() comes before the
    // emulator's options are filled.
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

// The console's table, then one line per read size: the decoder's frame rate
// against the plain parser's of the same run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            // Takes the digits after the first slash: BM_DecodeMixedStream/4096 gives 4096, and
            // atoll stops at any further suffix. It is called only for names already matched with
            // their slash.
            auto arg = [&] { return std::atoll(name.substr(name.find('/') + 1).c_str()); };
            // A failed run may have ended before its counters were set, and at() throws on a
            // missing one.
            if (r.iterations == 0 || r.error_occurred) continue;
            // first is the decoder's rate and second the plain parser's. The two come from
            // separate runs, so a pair fills up in either order.
            if (name.rfind("BM_DecodeMixedStream/", 0) == 0) rate_[arg()].first = r.counters.at("frames_per_second");
            if (name.rfind("BM_DecodeReference/", 0) == 0) rate_[arg()].second = r.counters.at("frames_per_second");
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void summary() const {
        for (const auto& [chunk, rates] : rate_) {
            // A rate stays 0 when its case failed or a filter left it out; without both there is
            // no ratio.
            if (rates.first <= 0 || rates.second <= 0) continue;
            const DecodeFigures& d = gDecode[chunk];
            // A ratio below 1 means slower than the plain parser: 3 million against 4 million
            // frames a second prints 0.75. Only the figure without delivery decides between MET
            // and not met.
            std::printf("decode, %lld-byte reads: %.0f frames/s, plain parser %.0f frames/s, ratio %.2f; "
                        "%.4f allocations per frame (%.4f with delivery; goal <= 0.05): %s\n",
                        static_cast<long long>(chunk), rates.first, rates.second, rates.first / rates.second,
                        d.allocsPerFrame, d.allocsPerFrameWithDelivery, d.allocsPerFrame <= 0.05 ? "MET" : "not met");
        }
    }

private:
    std::map<std::int64_t, std::pair<double, double>> rate_;
};

// Written out instead of BENCHMARK_MAIN() because the summary needs the reporter's rates after the
// cases have run. A missed goal changes the printed word, not the exit code.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    benchmark::Shutdown();
    return 0;
}
