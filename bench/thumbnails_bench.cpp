// The thumbnail machine's states against plain libavcodec in the same run,
// fixtures made at the start in a temporary home (a 60 s 1080p30 H.264 clip
// with a key frame every 2 s, a 4000 x 3000 JPEG):
// (a) a sample strip of 11 frames at five times a 45-point height, composed
// and written, against a plain loop doing the same 11 seeks, decodes and
// scalings: goal <= 1.25x;
// (b) a full row of 60 frames at 1 s steps through the copy-video state
// against one plain sequential decode of the whole clip with the same
// scalings: goal <= 1.2x;
// (c) a photo's one-second movie from the 4000 x 3000 JPEG: the time
// (goal <= 1.5 s). Medians of the repetitions.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Thumbnail/VEThumbReadyState.h"
#include "VEKernel/Thumbnail/VEThumbState.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace {

// kGop counts frames, not seconds: 60 frames at 30 a second put a key frame every 2 s. The clip
// has 30 * 60 = 1800 pictures, and kSeconds is also the number of slots asked of the full row in
// (b), so changing one of these shifts both the fixture and the work measured.
constexpr int kWidth = 1920, kHeight = 1080, kFps = 30, kSeconds = 60, kGop = 60;
constexpr int kRepetitions = 5;
constexpr float kThumbHeight = 45;

// Times only what the body does before it returns, so a body that starts work on another thread
// has to wait for that work itself, as those of (b) and (c) do. The steady clock keeps adjustments
// of the system time out of the figure.
double millisecondsOf(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's runs keep their order. Five runs give index 2, the true
// middle, while an even count gives the upper of the two middle values. The vector must hold at
// least one value.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void line(const char* what, double measured, double plain, double goal) {
    bench::ratioLine(what, measured, "ms", plain, goal);
}

// The 60 s clip: a moving gradient, so that every picture costs its decode.
bool writeClip(const std::string& path) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "mov", path.c_str()) < 0) return false;
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    AVCodecContext* enc = x264 ? avcodec_alloc_context3(x264) : nullptr;
    if (!enc) return false;
    enc->width = kWidth;
    enc->height = kHeight;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, which is why the frame index serves directly as the pts below.
    enc->time_base = {1, kFps};
    enc->framerate = {kFps, 1};
    enc->gop_size = kGop;
    // The minimum distance equal to the maximum, together with scenecut=0 below, pins the key
    // frames to pictures 0, 60, 120 and so on. Without both, x264 could place extra ones and the
    // cost of each seek in (a) would vary.
    enc->keyint_min = kGop;
    // Without B-frames, pictures are stored in the order they are shown.
    enc->max_b_frames = 0;
    // The mov container keeps the codec's parameter sets in its header, so the encoder must supply
    // them as extradata when it is opened, before the stream parameters are copied from it.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(enc->priv_data, "preset", "ultrafast", 0);
    av_opt_set(enc->priv_data, "x264-params", "scenecut=0", 0);
    av_opt_set_int(enc->priv_data, "crf", 23, 0);
    if (avcodec_open2(enc, x264, nullptr) < 0) return false;
    AVStream* stream = avformat_new_stream(out, nullptr);
    avcodec_parameters_from_context(stream->codecpar, enc);
    stream->time_base = enc->time_base;
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0) return false;
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // Takes out every packet the encoder has ready. The muxer may replace the stream's time base
    // when it writes the header, hence the rescaling from the encoder's ticks for each packet.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int i = 0; i < kFps * kSeconds; ++i) {
        // The encoder may still hold a reference to the buffer of the previous picture, so it is
        // made writable, by a copy if need be, before being painted over.
        av_frame_make_writable(frame);
        // The luma is a diagonal ramp that wraps at 256 and moves by 4 a frame: the top left pixel
        // is 0 in frame 0, 4 in frame 1, and 0 again in frame 64.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                frame->data[0][y * frame->linesize[0] + x] = std::uint8_t((x + y + 4 * i) & 0xFF);
        // In YUV420P the two chroma planes have half the width and half the height. Plane 1
        // changes by 2 a frame, and plane 2 stays at the neutral 128.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < kHeight / 2; ++y)
                std::fill(frame->data[p] + y * frame->linesize[p], frame->data[p] + y * frame->linesize[p] + kWidth / 2,
                          std::uint8_t(p == 1 ? (i * 2) & 0xFF : 128));
        frame->pts = i;
        avcodec_send_frame(enc, frame);
        drain();
    }
    // A null frame tells the encoder that the input has ended, and the second drain collects the
    // pictures it was still holding back. This has to come before the trailer, which completes the
    // mov file's index.
    avcodec_send_frame(enc, nullptr);
    drain();
    const bool ok = av_write_trailer(out) == 0;
    avio_closep(&out->pb);
    avformat_free_context(out);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&enc);
    return ok;
}

// The plain loop: libavformat and libavcodec with their defaults, libswscale to RGBA.
class PlainDecoder {
public:
    // Opening reports no failure to the caller: an early return leaves codec_ null, and pictureAt
    // and decodeAll use it unchecked. They therefore need a file that opens and has a video
    // stream.
    explicit PlainDecoder(const std::string& path, int width, int height) : width_(width), height_(height) {
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) return;
        avformat_find_stream_info(format_, nullptr);
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) return;
        const AVCodecParameters* par = format_->streams[stream_]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        codec_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(codec_, par);
        codec_->thread_count = 0;  // libavcodec's own choice, as the image generator's decoder
        avcodec_open2(codec_, codec, nullptr);
        rgba_.resize(std::size_t(width) * std::size_t(height) * 4);
    }
    // These calls accept null pointers, so an object whose constructor returned early is released
    // the same way.
    ~PlainDecoder() {
        sws_freeContext(scaler_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&format_);
    }
    // Seeks to the key frame before `seconds`, decodes up to the picture at it and scales it.
    void pictureAt(double seconds) {
        const AVRational tb = format_->streams[stream_]->time_base;
        // Converts seconds to stream ticks, rounding down. With a time base of 1/15360, 60/11 s
        // becomes 83781; frames are then 512 ticks apart, so decoding starts at key frame 120 and
        // stops at frame 164, 45 pictures for one result.
        const std::int64_t target = std::int64_t(seconds * tb.den / tb.num);
        av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD);
        // Discards pictures and references from the earlier position, which would otherwise come
        // out after the seek. It also lets a decoder that was drained to its end accept packets
        // again.
        avcodec_flush_buffers(codec_);
        decodeUntil([&](const AVFrame* f) {
            // Pictures between the key frame and the target are decoded but not scaled. The
            // comparison allows one tick of rounding: for target 83781, a pts of 83780 is taken
            // and 83779 is passed over.
            if (f->pts + 1 < target) return false;
            scale(f);
            return true;
        });
    }
    // Every picture from the start, the ones at the whole seconds scaled.
    int decodeAll(double stepSeconds) {
        const AVRational tb = format_->streams[stream_]->time_base;
        double next = 0;
        int scaled = 0;
        decodeUntil([&](const AVFrame* f) {
            // The small tolerance keeps a picture whose computed time falls a hair short of the
            // step from being passed over for the next one. At a step of 1 s, frames 0, 30, 60 up
            // to 1770 are scaled, 60 of the 1800.
            if (double(f->pts) * tb.num / tb.den + 1e-6 >= next) {
                scale(f);
                ++scaled;
                next += stepSeconds;
            }
            // Never asks to stop, so the decoding after the last scaled picture is paid for too.
            return false;
        });
        return scaled;
    }

private:
    // Hands each decoded picture to `take` until it returns true or the file ends. The frame is
    // reused, so its contents hold only during the call. Stopping early can leave pictures queued
    // in the decoder, which pictureAt flushes before its next search.
    void decodeUntil(const std::function<bool(const AVFrame*)>& take) {
        while (av_read_frame(format_, packet_) >= 0) {
            if (packet_->stream_index != stream_) {
                av_packet_unref(packet_);
                continue;
            }
            avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
            while (avcodec_receive_frame(codec_, frame_) == 0)
                if (take(frame_)) return;
        }
        // A null packet starts the drain: the decoder gives out the pictures it delayed, such as
        // those still in its frame threads. Without it the last pictures of the clip would be
        // lost.
        avcodec_send_packet(codec_, nullptr);
        while (avcodec_receive_frame(codec_, frame_) == 0)
            if (take(frame_)) return;
    }
    // The scaling context is kept while sizes and format stay the same, so its set-up is paid once
    // per decoder. Each picture overwrites the last in rgba_, since only the cost of producing it
    // matters here.
    void scale(const AVFrame* f) {
        scaler_ = sws_getCachedContext(scaler_, f->width, f->height, AVPixelFormat(f->format), width_, height_,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::uint8_t* dst[4] = {rgba_.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {width_ * 4, 0, 0, 0};
        sws_scale(scaler_, f->data, f->linesize, 0, f->height, dst, strides);
    }

    int width_, height_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = av_frame_alloc();
    AVPacket* packet_ = av_packet_alloc();
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    std::vector<std::uint8_t> rgba_;
};

// A slot's stand-in that only ends the machine.
class Stop final : public VEThumbState {
public:
    explicit Stop(const std::shared_ptr<VEThumbnailContext>& context) : VEThumbState(context, "Stop", NextRule::Plain) {}

protected:
    void background(VEThumbnailContext&) override {}
};

// Polls with short naps, which can add about 0.2 ms to a timing that ends here. There is no time
// limit.
void waitUntilIdle(const VEThumbnailContext& context) {
    while (!context.isIdle()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

int main() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/thumbnails_bench.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    // Set before the paths and the photo library are first asked for, so that what they write
    // lands in the folder removed at the end.
    fnd::container::setHome(folder);
    fnd::files::createDirectories(fnd::container::documentsPath());
    fnd::files::createDirectories(fnd::container::tmpPath());
    ZYRLogCenter::defaultCenter()->setIsLogToConsole(false);
    av_log_set_level(AV_LOG_QUIET);
    ui::ImageContext warm(ui::Size{1, 1}, 1.0);  // Qt's application, on the main thread

    // Fixtures.
    const std::string clip = fnd::files::join(folder, "clip.mov");
    if (!writeClip(clip)) {
        std::fprintf(stderr, "cannot write the clip\n");
        return 1;
    }
    const auto library = photos::Library::shared();
    fnd::OptionalError error;
    const auto video = library->writeVideoAtPath(clip, &error);
    const auto photoPicture = [] {
        ui::ImageContext c(ui::Size{4000, 3000}, 1.0);
        c.canvas().drawLinearGradient(ui::Gradient::make({ui::Color(0.1, 0.3, 0.8, 1), ui::Color(0.9, 0.7, 0.2, 1)}),
                                      {0, 0}, {4000, 3000});
        return c.takeImage();
    }();
    const auto photo = library->writeImageData(photoPicture->jpegData(0.9), "JPG", &error);
    if (!video || !photo) {
        std::fprintf(stderr, "cannot save the fixtures into the library\n");
        return 1;
    }

    VEThumbnailContext::Options options;
    options.library = library;
    options.documentsDirectory = fnd::container::documentsPath();
    options.stateFactory = [](VEThumbnailContext::Slot slot, const std::shared_ptr<VEThumbnailContext>& c)
        -> std::shared_ptr<VEThumbState> {
        using Slot = VEThumbnailContext::Slot;
        // These slots end the run once the measured state hands over, so later work stays out of
        // the figures. The states under test, copy-video and convert-photo, are not replaced.
        if (slot == Slot::WriteFile || slot == Slot::CopyPhotoThumbnail || slot == Slot::Judge)
            return std::make_shared<Stop>(c);
        return nullptr;
    };
    const auto context = VEThumbnailContext::make(options);
    context->setRequireThumbH(kThumbHeight);
    context->setRequireScale(80);  // one thumbnail (80 points) a second
    const auto property = context->generatePropertyWithAsset(*video);
    // Eleven frames: ten thumbnails' width.
    context->setRequireTotalW(float(10 * property->originSize.width));
    fnd::files::createDirectories(context->sampleThumbnailDirectory());
    const int w = int(property->increaseSize.width), h = int(property->increaseSize.height);

    // (a) The sample strip.
    std::vector<double> strip, stripPlain;
    const std::string stripFile = fnd::files::join(context->sampleThumbnailDirectory(), property->UUID + ".jpeg");
    const double duration = double(kSeconds);
    for (int r = 0; r < kRepetitions; ++r) {
        // Removed each time so that every repetition writes the strip anew, and the existence
        // check after the loop speaks for the last one.
        fnd::files::remove(stripFile);
        strip.push_back(millisecondsOf([&] { VEThumbReadyState::composeMultiThumbnailsWithProperty(*context, *property); }));
        stripPlain.push_back(millisecondsOf([&] {
            // Opening the file and the decoder is inside the timing, so the baseline carries that
            // cost as well.
            PlainDecoder plain(clip, w, h);
            // Eleven times spaced 60/11 s apart, from 0 to about 54.5 s, so that none falls on the
            // very end of the clip.
            for (int k = 0; k <= 10; ++k) plain.pictureAt(double(k) * duration / 11);
        }));
    }
    if (!fnd::files::exists(stripFile)) std::fprintf(stderr, "the strip was not written\n");
    std::printf("strip %d x %d pixels of 11 frames of %d x %d\n", int(std::floor(context->requireTotalW() * 5)), h, w, h);
    line("(a) sample strip, 11 frames composed and written", median(strip), median(stripPlain), 1.25);

    // (b) The full row through the copy-video state.
    std::vector<double> row, rowPlain;
    const std::string rowFolder = fnd::files::join(context->fullDirectory(), property->UUID);
    fnd::files::createDirectories(rowFolder);
    for (int r = 0; r < kRepetitions; ++r) {
        auto generator = context->generatorForProperty(*property);
        context->withMission([&](VEThumbnailMission& m) {
            m.cacheGenerator = generator;
            m.cacheStepSeconds = 1.0;
            m.indexOfCache = 0;
            m.countOfCache = kSeconds;
            m.arrayOfCache.clear();
            m.cacheURL = rowFolder;
            m.UUIDOfCache = property->UUID;
        });
        context->arrayOfCacheForStore.clear();
        // The timed wait ends as soon as the cache has an entry for this UUID, so a row left from
        // the previous repetition would end it at once.
        context->cleanup();
        // The copy-video state's row: from its first step to the cached row it
        // hands to the write state (whose files are timed by neither side).
        row.push_back(millisecondsOf([&] {
            context->changeState(context->stateOfCopyVideoThumbnail());
            while (!context->hasCacheEntryForUUID(property->UUID))
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }));
        // The row can be cached before the machine has finished. Waiting here keeps its remaining
        // steps out of the plain loop's time and out of the next repetition's mission set-up.
        waitUntilIdle(*context);
        rowPlain.push_back(millisecondsOf([&] {
            PlainDecoder plain(clip, w, h);
            plain.decodeAll(1.0);
        }));
    }
    const auto cached = context->cacheEntryForUUID(property->UUID);
    // The entry can hold another kind of value; then, as with no entry, the pointer is null and
    // the printed count is 0, which shows that the row was not made.
    const auto* frames = cached ? std::get_if<std::vector<VEThumbnailParametersPtr>>(&*cached) : nullptr;
    std::printf("row of %zu frames of %d x %d\n", frames ? frames->size() : std::size_t(0), w, h);
    line("(b) full row, 60 frames at 1 s steps (copy-video state)", median(row), median(rowPlain), 1.2);

    // (c) The photo's one-second movie.
    std::vector<double> movie;
    fnd::files::createDirectories(context->photoDirectory());
    const std::string movieFile = fnd::files::join(context->photoDirectory(), VEHelper::UUIDFromURL(photo->url) + ".mov");
    for (int r = 0; r < 3; ++r) {
        fnd::files::remove(movieFile);
        context->photoAsset = std::make_shared<photos::Asset>(*photo);
        context->photoURL = movieFile;
        movie.push_back(millisecondsOf([&] {
            context->changeState(context->stateOfConvertPhoto());
            waitUntilIdle(*context);
        }));
    }
    const double seconds = median(movie) / 1000;
    // A missed goal or a missing movie only changes the printed text; the exit status stays 0.
    std::printf("%-58s %9.3f s (goal <= 1.5 s: %s)%s\n", "(c) photo movie, 1 s from a 4000 x 3000 JPEG", seconds,
                seconds <= 1.5 ? "met" : "NOT met", fnd::files::exists(movieFile) ? "" : " (no movie written)");
    fnd::files::remove(folder);
    return 0;
}
