// The single thumbnail's figures, fixtures made at the start:
// (a) the frames of a 10 s 1080p30 clip at a 0.5 s spacing (20 records at
//     most 320 x 87) against a plain libavcodec loop seeking to the same 20
//     times, decoding the picture shown there and scaling it to the same
//     size (libavcodec's own decoder threads on both sides): goal <= 1.2x;
// (b) the waveform picture of a 4-minute stereo song (its case header);
// (c) loading a resource of 20 templates (its case header).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "av/ImageGenerator.h"
#include "bench/BenchClips.h"
#include "bench/BenchHome.h"
#include "bench/TemplateLoadBenchCase.h"
#include "bench/WaveformPictureBenchCase.h"
#include "bench/BenchTiming.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "fnd/Files.h"
#include "platform/av/tests/TestMedia.h"
#include "vt/PixelBuffer.h"

namespace {

constexpr int kSeconds = 10;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kSpacing = 0.5;
constexpr int kTimes = 20;
constexpr int kRepetitions = 5;
// 1920 x 1080 fitted into 320 x 87.
constexpr int kThumbWidth = 155, kThumbHeight = 87;

bool benchClip(const std::string& path) { return bench::writeRampClip(path, kSeconds, kWidth, kHeight); }

// The plain loop: for each time a seek to the key frame before it, decoding
// on to the picture shown then, scaled to the thumbnail's size.
int plainFrames(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
    decoder->thread_count = 0;
    avcodec_open2(decoder, codec, nullptr);
    const AVRational base = format->streams[index]->time_base;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* shown = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<std::uint8_t> rgba(std::size_t(kThumbWidth) * kThumbHeight * 4);
    int made = 0;
    for (int k = 0; k < kTimes; ++k) {
        const std::int64_t target = std::int64_t(k * kSpacing * base.den / base.num);
        av_seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder);
        av_frame_unref(shown);
        bool done = false, ended = false;
        while (!done) {
            int got;
            while (!done && (got = avcodec_receive_frame(decoder, frame)) == 0) {
                if (frame->best_effort_timestamp > target && shown->buf[0]) {
                    done = true;
                } else {
                    av_frame_unref(shown);
                    av_frame_move_ref(shown, frame);
                }
                av_frame_unref(frame);
            }
            if (done || ended) break;
            if (av_read_frame(format, packet) < 0) {
                avcodec_send_packet(decoder, nullptr);
                ended = true;
                continue;
            }
            if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
        }
        if (!shown->buf[0]) continue;
        scaler = sws_getCachedContext(scaler, shown->width, shown->height, AVPixelFormat(shown->format), kThumbWidth,
                                      kThumbHeight, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
        int stride[4] = {kThumbWidth * 4, 0, 0, 0};
        if (sws_scale(scaler, shown->data, shown->linesize, 0, shown->height, dst, stride) > 0) ++made;
    }
    sws_freeContext(scaler);
    av_frame_free(&shown);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return made;
}

// The records of one frames request, waited for to the last.
int thumbnailFrames(const std::string& path) {
    std::mutex mutex;
    int count = 0;
    auto generator = ZYRVESingleThumbnail::MockThumbnailForVideo(
        path, 0, kSeconds, kSpacing, [&](const std::shared_ptr<ZYRVESingleThumbnail>& record) {
            if (!record->image() || record->image()->pixelWidth() > 320 || record->image()->pixelHeight() > 87) return;
            std::lock_guard lock(mutex);
            ++count;
        });
    if (!generator) return 0;
    dispatch::Semaphore served;
    // A time asked after the batch answers once it is over.
    generator->generateCGImagesAsynchronouslyForTimes(
        {av::Time::zero()}, [&](const av::Time&, const ui::ImagePtr&, const av::Time&,
                                av::AssetImageGenerator::Result, const fnd::Error&) { served.signal(); });
    served.wait(120);
    std::lock_guard lock(mutex);
    return count;
}

}  // namespace

int main() {
    const std::string home = bench::makeHome("single_thumbnail");
    const std::string clip = fnd::files::join(home, "ten seconds 1080p.mov");
    if (!benchClip(clip)) {
        std::fprintf(stderr, "cannot write the clip\n");
        return 1;
    }
    std::vector<double> ours, plain;
    int records = 0, pictures = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        ours.push_back(bench::millisecondsOf([&] { records = thumbnailFrames(clip); }));
        plain.push_back(bench::millisecondsOf([&] { pictures = plainFrames(clip); }));
    }
    std::printf("(a) %d records, plain %d pictures (median of %d)\n", records, pictures, kRepetitions);
    bench::ratioLine("(a) frames of 10 s 1080p30 at 0.5 s, 320x87", bench::median(ours), "ms", bench::median(plain),
                     1.2);
    // (b) the waveform picture of a 4-minute stereo song.
    runWaveformPictureCase(home);
    // (c) loading a resource of 20 templates.
    runTemplateLoadCase();
    return records == kTimes ? 0 : 1;
}
