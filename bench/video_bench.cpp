// The live video pipeline against a plain decode loop of the same stream.
//
//   bench_video [--stream-seconds=N] [--benchmark_...]
//
// Two streams as the aircraft sends them, made once by the emulator's
// encoder: ground seen from above at 1280x720 and 1920x1080, 30 fps, with
// access-unit delimiters. For each:
//   BM_PlainDecode  the decoder library's parser and H.264 decoder on the
//                   bytes, with the settings of the decompression session
//                   (one thread, low delay), nothing else;
//   BM_Pipeline     the previewer end to end: the bytes in link-sized chunks
//                   from a reading thread, cut into units, queued, decoded
//                   by the session, handed to the movie view and drawn
//                   offscreen (GLES) where the flight screen shows it (667x375
//                   points at 2x), read back for the UI; timed until the last
//                   picture is drawn.
// The summary prints both rates and their ratio, the latency from the last
// byte of a unit to its picture being drawn with the stream at its own rate
// (median and p99) with its stages beside the decoder's own time per unit,
// the GL draw (the render thread's work per picture: conversion, upload,
// drawing, read-back), and the resident memory while the 720p stream plays
// for a while.
//
// The parser closes a unit when the next one begins, so "the last byte" is
// pushed together with the next unit's delimiter.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "fnd/Container.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "gl/Context.h"
#include "video/VideoPreviewer.h"

#include "tools/emulator/video/EmulatorVideoSource.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kLinkChunk = 2048;  // what one read of the USB video link gives at most
constexpr int kUnits = 300;              // ten seconds at 30 fps

double msSince(Clock::time_point t0, Clock::time_point t1) {
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

struct Fixture {
    const char* name;
    int width, height, fps;
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> unitStart;  // offset of each unit's delimiter
    std::size_t unitEnd(std::size_t i) const { return i + 1 < unitStart.size() ? unitStart[i + 1] : bytes.size(); }
};

std::vector<Fixture>& fixtures() {
    static std::vector<Fixture> all = [] {
        std::vector<Fixture> out = {{"720p30", 1280, 720, 30, {}, {}}, {"1080p30", 1920, 1080, 30, {}, {}}};
        for (Fixture& f : out) {
            EmulatorVideoSource::Options o;
            o.width = f.width;
            o.height = f.height;
            o.fps = f.fps;
            o.crf = 23;
            o.scene = EmulatorVideoSource::Scene::Terrain;
            EmulatorVideoSource source(o);
            for (int i = 0; i < kUnits; ++i) {
                fnd::Data u = source.nextAccessUnit();
                if (u.empty()) return std::vector<Fixture>{};
                f.unitStart.push_back(f.bytes.size());
                f.bytes.insert(f.bytes.end(), u.begin(), u.end());
            }
        }
        return out;
    }();
    return all;
}

long statusKiB(const char* field) {
    long value = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0) value = std::atol(line + n);
        std::fclose(f);
    }
    return value;
}

// --- the plain decoder loop ------------------------------------------------

struct PlainRun {
    double fps = 0;
    std::vector<double> unitMs;  // decoder time per unit (send and receive)
};

// paced: each unit waits for its time at the stream's rate, as it does live
// (a decoder woken every 33 ms runs with colder caches than one in a loop).
PlainRun plainDecode(const Fixture& f, bool paced = false) {
    PlainRun run;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::uint8_t> chunk(kLinkChunk + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::size_t frames = 0;
    const auto period = std::chrono::microseconds(1000000 / f.fps);
    auto next = Clock::now();
    auto decode = [&](std::uint8_t* data, int size) {
        if (paced) {
            std::this_thread::sleep_until(next);
            next += period;
        }
        const auto t0 = Clock::now();
        pkt->data = data;
        pkt->size = size;
        if (avcodec_send_packet(ctx, pkt) == 0)
            while (avcodec_receive_frame(ctx, frame) == 0) ++frames;
        run.unitMs.push_back(msSince(t0, Clock::now()));
    };
    const auto t0 = Clock::now();
    for (std::size_t at = 0; at < f.bytes.size(); at += kLinkChunk) {
        const int n = int(std::min(kLinkChunk, f.bytes.size() - at));
        std::memcpy(chunk.data(), f.bytes.data() + at, std::size_t(n));
        const std::uint8_t* p = chunk.data();
        int left = n;
        while (left > 0) {
            std::uint8_t* out = nullptr;
            int outSize = 0;
            const int used = av_parser_parse2(parser, ctx, &out, &outSize, p, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            p += used;
            left -= used;
            if (outSize > 0) decode(out, outSize);
        }
    }
    std::uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(parser, ctx, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (outSize > 0) decode(out, outSize);
    run.fps = double(frames) / (msSince(t0, Clock::now()) / 1000.0);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return run;
}

// --- the pipeline -----------------------------------------------------------

// The flight screen's live view: the default screen, 667x375 points at
// 2 pixels a point, where the picture is shown.
struct Host : MovieGLViewHost {
    static constexpr VideoSize kScreen{667, 375};
    static constexpr double kScale = 2;
    VideoSize hostSize() const override { return kScreen; }
    double hostScale() const override { return kScale; }
};

// One previewer with its view attached, and the times its pictures are drawn.
class Road {
public:
    Road() : host_(std::make_shared<Host>()) {
        previewer_ = VideoPreviewer::create();
        previewer_->start2();
        previewer_->setView(host_);
        previewer_->controlQueue()->drain();
        while (!(previewer_->status() & isGLViewInit)) fnd::RunLoop::main().runUntilIdle();
        view_ = previewer_->glView();
        // As the flight screen does: every picture read back for the UI.
        view_->setPresentHandler([this](const gl::ImagePtr& image) {
            std::lock_guard<std::mutex> l(m_);
            shown_ = image;
        });
        view_->setDrawnHandler([this](const MovieGLView::DrawTiming& t) {
            if (!t.newPicture) return;
            std::lock_guard<std::mutex> l(m_);
            ++drawn_;
            last_ = t;
            cv_.notify_all();
        });
    }
    ~Road() {
        if (!view_) return;
        view_->setDrawnHandler(nullptr);
        view_->setPresentHandler(nullptr);
        view_->finish();  // a draw under way may still be calling the old handler
    }
    VideoPreviewer& previewer() { return *previewer_; }
    MovieGLView& view() { return *view_; }
    std::uint64_t drawn() {
        std::lock_guard<std::mutex> l(m_);
        return drawn_;
    }
    // Waits (up to two seconds) for the n-th drawn picture; its times.
    std::optional<MovieGLView::DrawTiming> waitDrawn(std::uint64_t n) {
        std::unique_lock<std::mutex> l(m_);
        if (!cv_.wait_for(l, std::chrono::seconds(2), [&] { return drawn_ >= n; })) return std::nullopt;
        return last_;
    }
    // The bytes as a link thread gives them, as fast as the road takes them
    // (a backlog above 30 units would be thrown away, as it is live).
    void push(const std::uint8_t* bytes, std::size_t size) {
        for (std::size_t at = 0; at < size; at += kLinkChunk) {
            while (previewer_->dataQueue()->count() > 20) std::this_thread::sleep_for(std::chrono::microseconds(20));
            previewer_->push(bytes + at, int(std::min(kLinkChunk, size - at)));
        }
    }

private:
    std::shared_ptr<Host> host_;
    std::shared_ptr<VideoPreviewer> previewer_;
    std::shared_ptr<MovieGLView> view_;
    std::mutex m_;
    std::condition_variable cv_;
    std::uint64_t drawn_ = 0;
    MovieGLView::DrawTiming last_;
    gl::ImagePtr shown_;
};

const std::uint8_t kDelimiter[6] = {0x00, 0x00, 0x00, 0x01, 0x09, 0x10};

struct PipelineRun {
    double fps = 0;
    std::uint64_t units = 0, drawn = 0;
    int backingWidth = 0, backingHeight = 0;  // the size drawn at
};

// The whole stream `passes` times, as fast as it goes; `sample` is called
// about once a second.
PipelineRun pipeline(const Fixture& f, int passes = 1, const std::function<void(double seconds)>& sample = {}) {
    PipelineRun run;
    Road road;
    const std::uint64_t drawnBefore = road.drawn();
    const std::uint64_t decodedBefore = road.previewer().decodedUnitCount();
    const auto t0 = Clock::now();
    auto nextSample = t0 + std::chrono::seconds(1);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < f.unitStart.size(); ++i) {
            road.push(f.bytes.data() + f.unitStart[i], f.unitEnd(i) - f.unitStart[i]);
            if (sample && Clock::now() >= nextSample) {
                sample(msSince(t0, Clock::now()) / 1000.0);
                nextSample += std::chrono::seconds(1);
            }
        }
    }
    road.push(kDelimiter, sizeof kDelimiter);  // closes the last unit
    const std::uint64_t expected = decodedBefore + std::uint64_t(passes) * f.unitStart.size();
    while (road.previewer().decodedUnitCount() < expected && msSince(t0, Clock::now()) < 600000)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    road.view().finish();
    run.fps = double(expected - decodedBefore) / (msSince(t0, Clock::now()) / 1000.0);
    run.units = expected - decodedBefore;
    run.drawn = road.drawn() - drawnBefore;
    run.backingWidth = road.view().backingWidth();
    run.backingHeight = road.view().backingHeight();
    return run;
}

// Per unit, from the last byte (with the next delimiter): to the view (cut,
// queued, decoded, handed over), to the render thread taking it, to the
// textures (converted and uploaded), and drawn (read back for the UI).
struct LatencyRun {
    std::vector<double> toView, toStart, toTextures, total;
};

// Units at the stream's own rate, each unit drawn within two seconds.
LatencyRun latency(const Fixture& f) {
    LatencyRun out;
    Road road;
    const auto period = std::chrono::microseconds(1000000 / f.fps);
    // The first unit also brings the session's priming picture: let both
    // be drawn before measuring.
    road.push(f.bytes.data(), f.unitEnd(0) + sizeof kDelimiter);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::uint64_t expected = road.drawn();
    auto next = Clock::now();
    for (std::size_t i = 1; i + 1 < f.unitStart.size(); ++i) {
        const std::size_t from = f.unitStart[i] + sizeof kDelimiter;
        road.push(f.bytes.data() + from, f.unitEnd(i) - from);
        std::this_thread::sleep_until(next);
        next += period;
        const auto pushed = Clock::now();
        road.push(f.bytes.data() + f.unitStart[i + 1], sizeof kDelimiter);
        ++expected;
        if (auto t = road.waitDrawn(expected)) {
            out.toView.push_back(msSince(pushed, t->submitted));
            out.toStart.push_back(msSince(pushed, t->started));
            out.toTextures.push_back(msSince(pushed, t->uploaded));
            out.total.push_back(msSince(pushed, t->drawn));
        } else {
            expected = road.drawn();
        }
    }
    return out;
}

std::map<std::string, PlainRun> gPlain;
std::map<std::string, PipelineRun> gPipeline;

void BM_PlainDecode(benchmark::State& state) {
    if (fixtures().empty()) {
        state.SkipWithError("no emulator to make the streams");
        return;
    }
    const Fixture& f = fixtures()[std::size_t(state.range(0))];
    // The best of the runs: the one least disturbed by the rest of the machine.
    PlainRun run;
    for (auto _ : state) {
        PlainRun r = plainDecode(f);
        if (r.fps > run.fps) run = std::move(r);
    }
    gPlain[f.name] = run;
    state.SetLabel(f.name);
    state.counters["fps"] = run.fps;
}

void BM_Pipeline(benchmark::State& state) {
    if (fixtures().empty()) {
        state.SkipWithError("no emulator to make the streams");
        return;
    }
    const Fixture& f = fixtures()[std::size_t(state.range(0))];
    PipelineRun run;
    for (auto _ : state) {
        PipelineRun r = pipeline(f);
        if (r.fps > run.fps) run = r;
    }
    gPipeline[f.name] = run;
    state.SetLabel(f.name);
    state.counters["fps"] = run.fps;
    state.counters["drawn"] = double(run.drawn);
}

// The emulator's picture and encode of one 720p unit of its bars (0) or its
// terrain (1): the emulator runs beside the application in every end-to-end run.
void BM_EmulatorUnit(benchmark::State& state) {
    EmulatorVideoSource::Options o;
    o.scene = state.range(0) ? EmulatorVideoSource::Scene::Terrain : EmulatorVideoSource::Scene::Bars;
    EmulatorVideoSource source(o);
    source.nextAccessUnit();  // the encoder and the height map are made once
    for (auto _ : state) benchmark::DoNotOptimize(source.nextAccessUnit());
}

BENCHMARK(BM_EmulatorUnit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(150)->MeasureProcessCPUTime();
BENCHMARK(BM_PlainDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Pipeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    int streamSeconds = 60;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--stream-seconds=", 17) == 0) {
            streamSeconds = std::max(1, std::atoi(argv[i] + 17));
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = int(args.size());
    const std::string home = std::filesystem::temp_directory_path() / ("zyr_video_bench_" + std::to_string(getpid()));
    fnd::container::setHome(home);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();

    if (auto c = gl::Context::create()) std::printf("\nGL: %s\n", c->rendererDescription().c_str());
    for (const Fixture& f : fixtures()) {
        if (!gPlain.count(f.name) || !gPipeline.count(f.name)) continue;
        const PlainRun& plain = gPlain[f.name];
        const PipelineRun& road = gPipeline[f.name];
        const LatencyRun lat = latency(f);
        const PlainRun paced = plainDecode(f, true);
        const double kbps = double(f.bytes.size()) * 8 / 1000 / (double(f.unitStart.size()) / f.fps);
        std::printf("\n%s: %zu units, %.0f kbit/s\n", f.name, f.unitStart.size(), kbps);
        std::printf("  plain decode   %8.1f fps\n", plain.fps);
        std::printf("  pipeline       %8.1f fps   ratio %.2f (goal >= 0.95); %llu of %llu pictures drawn\n", road.fps,
                    plain.fps > 0 ? road.fps / plain.fps : 0.0, static_cast<unsigned long long>(road.drawn),
                    static_cast<unsigned long long>(road.units));
        const auto med = [](const std::vector<double>& v) { return percentile(v, 0.5); };
        std::vector<double> raster, handOver, draw, upload;
        for (std::size_t i = 0; i < lat.total.size(); ++i) {
            raster.push_back(lat.total[i] - lat.toTextures[i]);
            handOver.push_back(lat.toStart[i] - lat.toView[i]);
            upload.push_back(lat.toTextures[i] - lat.toStart[i]);
            draw.push_back(lat.total[i] - lat.toStart[i]);
        }
        const double decoder = med(paced.unitMs);
        std::printf("  latency, last byte to drawn, at %d fps: median %.2f ms, p99 %.2f ms (%zu units)\n", f.fps,
                    med(lat.total), percentile(lat.total, 0.99), lat.total.size());
        std::printf("    the decoder alone at that rate: median %.2f ms, p99 %.2f ms\n", decoder,
                    percentile(paced.unitMs, 0.99));
        std::printf("    to the view %.2f, hand-over %.2f, conversion and upload %.2f, on the target and read back %.2f"
                    " (medians, ms)\n",
                    med(lat.toView), med(handOver), med(upload), med(raster));
        std::printf("    the GL draw (the render thread's work per picture, %dx%d): median %.2f ms, p99 %.2f ms"
                    " (goal <= 8)\n",
                    road.backingWidth, road.backingHeight, med(draw), percentile(draw, 0.99));
        std::printf("    beyond the decoder and the draw: %.2f ms (goal <= 1)\n",
                    med(lat.total) - decoder - med(draw));
    }
    if (!fixtures().empty() && gPipeline.count(fixtures()[0].name)) {
        const Fixture& f = fixtures()[0];
        std::vector<std::pair<double, long>> samples;
        const long before = statusKiB("VmRSS:");
        const int passes = std::max(1, int(streamSeconds * gPipeline[f.name].fps / double(f.unitStart.size())));
        const PipelineRun run = pipeline(f, passes, [&](double s) { samples.emplace_back(s, statusKiB("VmRSS:")); });
        std::printf("\nmemory while %s plays for %.0f s (%llu units, %llu drawn):\n", f.name,
                    double(run.units) / run.fps, static_cast<unsigned long long>(run.units),
                    static_cast<unsigned long long>(run.drawn));
        std::printf("  resident before %ld KiB", before);
        for (std::size_t i = 0; i < samples.size(); i += std::max<std::size_t>(1, samples.size() / 6))
            std::printf(", %.0f s %ld", samples[i].first, samples[i].second);
        if (!samples.empty()) std::printf(", end %ld KiB", samples.back().second);
        long peak = statusKiB("VmHWM:");
        for (const auto& [at, kib] : samples) peak = std::max(peak, kib);
        const long settled = samples.size() > 5 ? samples[4].second : before;
        std::printf("\n  peak %ld KiB; from 5 s to the end: %+ld KiB\n", peak,
                    samples.empty() ? 0L : samples.back().second - settled);
    }
    benchmark::Shutdown();
    fnd::SingletonRegistry::instance().resetAll();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
