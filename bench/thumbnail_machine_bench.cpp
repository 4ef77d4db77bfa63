// The timeline thumbnail machine, on a 60 s 1080p30 clip (a key frame every
// 2 s) made at the start in a temporary home, each figure against its plain
// baseline in the same run:
// (a) the full pass at a slot of 1 s (60 steps: picture, JPEG at 0.0,
// atomic write) through the real context, against a plain libavcodec loop
// that decodes the clip once in order and scales and encodes the same 60
// pictures at the same size with the same JPEG encoder: goal <= 1.25x;
// (b) a mission started while that pass runs reaches its judge within one
// slot's time plus 2 ms (median of 20);
// (c) a mission for a completed video of 120 files (no decoding) against
// reading the same files plainly: goal <= 1.5x.
// (d) the video displayer's window move: its own case below, at its mark.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchClips.h"
#include "bench/BenchHome.h"
#include "bench/BenchTiming.h"
#include "bench/VideoDisplayerBenchCase.h"
#include "VEKernel/Thumbnail/VEFullReadState.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Image.h"
#include "vt/PixelBuffer.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kRepetitions = 3;
constexpr int kMissions = 20;
constexpr int kCompletedFiles = 120;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using bench::median;
using bench::millisecondsOf;

bool benchClip(const std::string& path) { return bench::writeRampClip(path, kSeconds, kWidth, kHeight); }

// The plain loop: one sequential decode, the picture shown at each whole
// second scaled into width x height and encoded; the JPEG sizes summed.
std::size_t plainPass(const std::string& path, int width, int height) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    decoder->thread_count = 0;  // libavcodec's own choice, as the image generator's decoder
    avcodec_open2(decoder, codec, nullptr);
    const AVRational base = format->streams[index]->time_base;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    std::size_t bytes = 0;
    int nextSlot = 0;
    auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            const double t = double(frame->best_effort_timestamp) * base.num / base.den;
            if (nextSlot < kSeconds && t + 1e-6 >= nextSlot) {
                scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), width,
                                              height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
                int stride[4] = {width * 4, 0, 0, 0};
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, stride);
                bytes += ui::Image::fromRGBA(rgba.data(), width, height)->jpegData(0.0).size();
                ++nextSlot;
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        take();
    }
    avcodec_send_packet(decoder, nullptr);
    take();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return nextSlot == kSeconds ? bytes : 0;
}

// Hears the judge's progress call: the moment a mission's judge runs.
class JudgeWatch final : public IVEThumbnailExporting {
public:
    bool respondsToCall(VEThumbnailExportingCall call) const override {
        return call == VEThumbnailExportingCall::loadingProgress;
    }
    void loadingProgress(int, int) override { ++calls; }
    std::atomic<int> calls{0};
};

// The full read with the end of each of its steps noted.
class TimedFullRead final : public VEFullReadState {
public:
    using VEFullReadState::VEFullReadState;
    std::atomic<std::int64_t> lastStart{0}, lastEnd{0};

protected:
    void background(VEThumbnailContext& context) override {
        lastStart = Clock::now().time_since_epoch().count();
        VEFullReadState::background(context);
        lastEnd = Clock::now().time_since_epoch().count();
    }
};

double millisecondsBetween(std::int64_t from, std::int64_t to) {
    return double(to - from) * Clock::period::num / Clock::period::den * 1000.0;
}

void waitUntilIdle(const VEThumbnailContext& context, bool spin) {
    while (!context.isIdle()) {
        // Short naps: a waiter that spins on the machine's lock slows the steps it waits for.
        std::this_thread::sleep_for(std::chrono::microseconds(spin ? 20 : 200));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // "c": only (c), after one pass for its files (profiling).
    const bool onlyC = argc > 1 && std::string(argv[1]) == "c";
    const std::string folder = bench::makeHome("thumbnail_machine_bench");
    if (folder.empty()) return 1;
    av_log_set_level(AV_LOG_QUIET);

    const std::string movie = fnd::files::join(folder, "clip.mov");
    const double making = millisecondsOf([&] {
        if (!benchClip(movie)) {
            std::fprintf(stderr, "cannot write the clip\n");
            std::exit(1);
        }
    });
    std::printf("clip: %d s of %dx%d at 30/s, a key frame every 2 s, made in %.0f ms\n", kSeconds, kWidth, kHeight,
                making);
    const auto library = photos::Library::shared();
    fnd::OptionalError error;
    const auto asset = library->writeVideoAtPath(movie, &error);
    if (!asset) {
        std::fprintf(stderr, "cannot save the clip\n");
        return 1;
    }

    VEThumbnailContext::Options options;
    options.library = library;
    std::shared_ptr<TimedFullRead> fullRead;
    options.stateFactory = [&](VEThumbnailContext::Slot slot,
                               const std::shared_ptr<VEThumbnailContext>& c) -> std::shared_ptr<VEThumbState> {
        if (slot != VEThumbnailContext::Slot::FullRead) return nullptr;
        return fullRead = std::make_shared<TimedFullRead>(c);
    };
    const auto context = VEThumbnailContext::make(options);
    // 45 points high: 80 wide, 80 points a second: a slot of 1 s.
    context->setRequireThumbH(45);
    context->setRequireTotalW(320);
    context->setRequireScale(80);
    const auto record = context->generatePropertyWithAsset(*asset);
    if (!record) {
        std::fprintf(stderr, "no record for the clip\n");
        return 1;
    }
    const int width = int(record->increaseSize.width), height = int(record->increaseSize.height);
    const std::string rowFolder = fnd::files::join(context->fullDirectory(), record->UUID);
    const std::string completeFolder = fnd::files::join(context->fullCompleteDirectory(), record->UUID);
    const auto freshPass = [&] {
        fnd::files::remove(rowFolder);
        fnd::files::remove(completeFolder);
        context->allProperties[record->URL] = record;
        context->changeState(context->stateOfFullEnumerate());
    };

    // (a) The full pass against the plain loop.
    std::vector<double> pass, plain;
    for (int r = 0; r < (onlyC ? 1 : kRepetitions); ++r) {
        pass.push_back(millisecondsOf([&] {
            freshPass();
            waitUntilIdle(*context, false);
        }));
        if (fnd::files::list(rowFolder).size() != std::size_t(kSeconds) || !fnd::files::isDirectory(completeFolder)) {
            std::fprintf(stderr, "the pass wrote %zu files\n", fnd::files::list(rowFolder).size());
            return 1;
        }
        std::size_t bytes = 1;
        if (!onlyC) plain.push_back(millisecondsOf([&] { bytes = plainPass(movie, width, height); }));
        if (bytes == 0) {
            std::fprintf(stderr, "the plain loop made no pictures\n");
            return 1;
        }
    }
    const double slot = median(pass) / kSeconds;
    if (!onlyC) bench::ratioLine("(a) full pass, 60 slots of 1 s at 400x225", median(pass), "ms", median(plain), 1.25);

    // (b) Missions during the pass: from the call to the judge's step.
    const auto watch = std::make_shared<JudgeWatch>();
    context->setDelegateOfSample(watch);
    const std::string nowhere = "assets-library://asset/asset.MOV?id=00000000-0000-4000-8000-000000000001&ext=MOV";
    // Per mission: from the call to the judge, the length of the slot it
    // landed in (the bound: that slot's time plus 2 ms), and the hand-over
    // from that slot's end to the judge.
    std::vector<double> reach, landedSlot, handOver;
    int withinBound = 0;
    if (!onlyC) freshPass();
    for (int m = 0; m < (onlyC ? 0 : kMissions); ++m) {
        if (context->isIdle()) freshPass();
        // Land somewhere inside a slot.
        std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(slot * 1000 * (0.3 + 0.05 * (m % 7)))));
        const int before = watch->calls;
        const auto start = Clock::now();
        context->startHighestMissionWithURLs({nowhere});
        while (watch->calls == before) std::this_thread::yield();
        const auto judged = Clock::now();
        reach.push_back(millisecondsSince(start));
        const double length = millisecondsBetween(fullRead->lastStart, fullRead->lastEnd);
        landedSlot.push_back(length);
        handOver.push_back(millisecondsBetween(fullRead->lastEnd, judged.time_since_epoch().count()));
        if (reach.back() <= length + 2) ++withinBound;
        while (context->withMission([](VEThumbnailMission& mission) { return mission.underWay; }))
            std::this_thread::yield();
    }
    waitUntilIdle(*context, false);
    context->setDelegateOfSample(nullptr);
    if (!onlyC)
        std::printf("%-58s %9.3f ms median (max %.3f); slot landed in %.3f ms median (mean slot %.3f ms);\n"
                "%-58s hand-over from the slot's end %.3f ms median; %d of %d within their slot + 2 ms: %s\n",
                "(b) mission to its judge during the pass", median(reach), *std::max_element(reach.begin(), reach.end()),
                median(landedSlot), slot, "", median(handOver), withinBound, kMissions,
                withinBound * 2 > kMissions && median(handOver) <= 2 ? "met" : "NOT met");

    // (c) A completed video of 120 files, loaded by a mission.
    std::vector<std::vector<std::uint8_t>> firstRow;
    for (int i = 0; i < kSeconds; ++i) {
        auto bytes = fnd::files::readAll(fnd::files::join(rowFolder, fnd::format("%d.jpeg", i)));
        firstRow.emplace_back(bytes ? std::vector<std::uint8_t>(bytes->bytes(), bytes->bytes() + bytes->size())
                                    : std::vector<std::uint8_t>{});
    }
    for (int i = 0; i < kCompletedFiles; ++i)
        fnd::files::writeAtomically(fnd::files::join(rowFolder, fnd::format("%d.jpeg", i)),
                                    fnd::ByteView(firstRow[std::size_t(i % kSeconds)]));
    fnd::files::createDirectories(completeFolder);
    std::vector<double> load, read;
    std::size_t loaded = 0;
    for (int r = 0; r < (onlyC ? 200 : 9); ++r) {
        context->cleanup();
        load.push_back(millisecondsOf([&] {
            context->startHighestMissionWithURLs({record->URL});
            waitUntilIdle(*context, true);
        }));
        const auto entry = context->cacheEntryForUUID(record->UUID);
        const auto* row = entry ? std::get_if<std::vector<VEThumbnailParametersPtr>>(&*entry) : nullptr;
        loaded = row ? row->size() : 0;
        std::size_t bytes = 0;
        read.push_back(millisecondsOf([&] {
            for (int i = 0; i < kCompletedFiles; ++i)
                if (auto data = fnd::files::readAll(fnd::files::join(rowFolder, fnd::format("%ld.jpeg", long(i)))))
                    bytes += std::vector<std::uint8_t>(data->bytes(), data->bytes() + data->size()).size();
        }));
        if (bytes == 0) return 1;
    }
    if (loaded == std::size_t(kCompletedFiles))
        bench::ratioLine("(c) mission for a completed video of 120 files", median(load), "ms", median(read), 1.5);
    else
        std::printf("%-58s not measured: the mission cached %zu of %d (the append state is not in this tree)\n",
                    "(c) mission for a completed video of 120 files", loaded, kCompletedFiles);

    // (d) The video displayer's window move over 200 sections.
    runVideoDisplayerWindowMoveCase();

    fnd::files::remove(folder);
    return 0;
}
