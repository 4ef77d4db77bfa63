// Live video pipeline against a plain decode loop of the same stream.
//
//   bench_video [--benchmark_...]
//
// BM_PlainDecode: the decoder library's H.264 decoder on the access units,
// nothing else. BM_Pipeline: the previewer end to end (parse on the pushing
// thread, queue, session decode with priming, YUV upload and draw into the
// movie view). Both report fps; the summary prints their ratio, the latency
// from the last byte of an access unit to its picture being drawn (median
// and p99), and the resident memory before and after repeated runs.
//
// The parser closes an access unit when the next one begins, so "the last
// byte" is pushed together with the next unit's delimiter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "fnd/Container.h"
#include "fnd/Singleton.h"
#include "fnd/RunLoop.h"
#include "video/VideoPreviewer.h"

#ifdef ZYR_HAVE_EMULATOR
#include "tools/emulator/video/EmulatorVideoSource.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Unit = std::vector<std::uint8_t>;

std::vector<Unit>& stream() {
    static std::vector<Unit> units = [] {
        std::vector<Unit> out;
#ifdef ZYR_HAVE_EMULATOR
        EmulatorVideoSource source;
        for (int i = 0; i < 300; ++i) {
            fnd::Data u = source.nextAccessUnit();
            out.emplace_back(u.begin(), u.end());
        }
#endif
        return out;
    }();
    return units;
}

double gPlainFps = 0, gPipelineFps = 0, gNoViewFps = 0;

long residentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Host : MovieGLViewHost {
    VideoSize hostSize() const override { return {1280, 720}; }
};

void BM_PlainDecode(benchmark::State& state) {
    const auto& units = stream();
    if (units.empty()) {
        state.SkipWithError("no emulator to make the stream");
        return;
    }
    std::size_t frames = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1;
        ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        for (const auto& u : units) {
            pkt->data = const_cast<std::uint8_t*>(u.data());
            pkt->size = int(u.size());
            avcodec_send_packet(ctx, pkt);
            while (avcodec_receive_frame(ctx, frame) == 0) ++frames;
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    gPlainFps = double(frames) / seconds;
    state.counters["fps"] = gPlainFps;
}

struct PipelineRun {
    double fps = 0;
    std::vector<double> latencyMs;
    long residentAfterFirstPass = 0;
    long residentAtEnd = 0;
};

// Pushes the stream `passes` times through one previewer.
PipelineRun runPipeline(bool measureLatency, int passes = 1) {
    PipelineRun run;
    const auto& units = stream();
    auto previewer = VideoPreviewer::create();
    auto host = std::make_shared<Host>();
    previewer->start2();
    previewer->setView(host);
    previewer->controlQueue()->drain();
    fnd::RunLoop::main().runUntilIdle();
    std::mutex m;
    std::condition_variable cv;
    std::uint64_t drawn = 0;
    Clock::time_point drawnAt;
    previewer->setDrawObserverForTesting([&] {
        std::lock_guard<std::mutex> l(m);
        ++drawn;
        drawnAt = Clock::now();
        cv.notify_all();
    });
    const auto t0 = Clock::now();
    std::uint64_t expected = 1;  // the priming picture
    for (int pass = 0; pass < passes; ++pass) {
    if (pass == 1) run.residentAfterFirstPass = residentKiB();
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        // This unit's bytes, then the next unit's delimiter closes it.
        previewer->push(units[i].data() + (i == 0 ? 0 : 6), int(units[i].size() - (i == 0 ? 0 : 6)));
        const auto pushed = Clock::now();
        previewer->push(units[i + 1].data(), 6);
        ++expected;
        if (measureLatency || previewer->dataQueue()->count() > 20) {
            std::unique_lock<std::mutex> l(m);
            cv.wait_for(l, std::chrono::seconds(2), [&] { return drawn >= expected; });
            if (measureLatency && drawn >= expected)
                run.latencyMs.push_back(std::chrono::duration<double, std::milli>(drawnAt - pushed).count());
        }
    }
    }
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::seconds(5), [&] { return drawn >= expected; });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.fps = double(drawn) / seconds;
    run.residentAtEnd = residentKiB();
    previewer->setDrawObserverForTesting(nullptr);
    return run;
}

void BM_Pipeline(benchmark::State& state) {
    if (stream().empty()) {
        state.SkipWithError("no emulator to make the stream");
        return;
    }
    double fps = 0;
    for (auto _ : state) fps = runPipeline(false).fps;
    gPipelineFps = fps;
    state.counters["fps"] = fps;
}

// The same road without a view: parsing, queueing and session decoding,
// no drawing (what the pipeline adds to decoding, apart from the GPU).
void BM_PipelineWithoutView(benchmark::State& state) {
    const auto& units = stream();
    if (units.empty()) {
        state.SkipWithError("no emulator to make the stream");
        return;
    }
    double fps = 0;
    for (auto _ : state) {
        auto previewer = VideoPreviewer::create();
        previewer->start2();
        previewer->controlQueue()->drain();
        const auto t0 = Clock::now();
        std::uint64_t pushed = 0;
        for (const auto& u : units) {
            previewer->push(u.data(), int(u.size()));
            ++pushed;
            while (previewer->dataQueue()->count() > 20) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (previewer->decodedUnitCount() + 1 < pushed && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        fps = double(previewer->decodedUnitCount()) / std::chrono::duration<double>(Clock::now() - t0).count();
    }
    gNoViewFps = fps;
    state.counters["fps"] = fps;
}

BENCHMARK(BM_PipelineWithoutView)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Pipeline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string home = std::filesystem::temp_directory_path() / ("zyr_video_bench_" + std::to_string(getpid()));
    fnd::container::setHome(home);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!stream().empty()) {
        const PipelineRun latency = runPipeline(true);
        const PipelineRun longRun = runPipeline(false, 5);
        const long before = longRun.residentAfterFirstPass, after = longRun.residentAtEnd;
        std::printf("\nplain decode  %8.1f fps\npipeline      %8.1f fps\nratio         %8.2f (goal >= 0.90)\n", gPlainFps,
                    gPipelineFps, gPlainFps > 0 ? gPipelineFps / gPlainFps : 0.0);
        std::printf("without view  %8.1f fps, ratio %.2f (parse, queue and session decode)\n", gNoViewFps,
                    gPlainFps > 0 ? gNoViewFps / gPlainFps : 0.0);
        std::printf("latency, last byte of a unit to drawn: median %.2f ms, p99 %.2f ms (%zu units)\n",
                    percentile(latency.latencyMs, 0.5), percentile(latency.latencyMs, 0.99), latency.latencyMs.size());
        std::printf("resident memory: %ld KiB after the first pass, %ld KiB after five (one previewer)\n", before, after);
    }
    benchmark::Shutdown();
    fnd::SingletonRegistry::instance().resetAll();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
