// The editor's preview figures:
// (a) the filter picker's eight previews of a 320 x 180 picture, each
//     through a filter lent by the engine's pool (upload, the look, read-back
//     and the picture made), on Mesa's software rasteriser, against eight
//     plain GL passes of the same size in the same run (upload, one
//     fragment shader, read-back): goal <= 2x.
// (b) the playback view playing a composed three-section 1080p30 film at
//     render scale 0.5 (a compositor that scales each source picture to
//     960 x 540 with libswscale) for 10 s on the real clock, the process
//     pinned to one core: the share of the 300 frames due that were shown
//     (goal >= 95 %), printed beside a plain libavcodec decode with libswscale
//     to 960 x 540 of the same clips on the same core (its frames a second).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/VEKernel.h"
#include "av/Asset.h"
#include "av/Composition.h"
#include "av/Player.h"
#include "av/VideoComposition.h"
#include "bench/BenchClips.h"
#include "bench/BenchHome.h"
#include "bench/BenchTiming.h"
#include "editor/ZYRVEFilterHelper.h"
#include "editor/ZYRVEPlaybackView.h"
#include "fnd/Clock.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "gl/Context.h"
#include "gl/GL.h"
#include "gl/Shaders.h"
#include "ui/Image.h"
#include "vt/PixelBuffer.h"

namespace {

constexpr int kPreviewWidth = 320, kPreviewHeight = 180;
constexpr int kPreviewRepetitions = 15;

// Red rises from left to right and green from top to bottom, both from 0 to 255: dividing by the
// width less one makes x = 319 give 255, and x = 160 gives 127. Blue adds fine detail through the
// exclusive or, and alpha is opaque. The rows are packed, 230,400 bytes in all.
std::vector<std::uint8_t> previewPixels() {
    std::vector<std::uint8_t> rgba(std::size_t(kPreviewWidth) * kPreviewHeight * 4);
    for (int y = 0; y < kPreviewHeight; ++y)
        for (int x = 0; x < kPreviewWidth; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * kPreviewWidth + std::size_t(x)) * 4;
            p[0] = std::uint8_t(x * 255 / (kPreviewWidth - 1));
            p[1] = std::uint8_t(y * 255 / (kPreviewHeight - 1));
            p[2] = std::uint8_t((x ^ y) & 0xFF);
            p[3] = 255;
        }
    return rgba;
}

// Turns clip coordinates into texture coordinates: -1 becomes 0 and 1 becomes 1, so one
// full-screen quad samples the whole picture.
const char* const kPlainVertex = R"(
attribute vec4 position;
varying vec2 coordinate;
void main() {
    gl_Position = position;
    coordinate = position.xy * 0.5 + 0.5;
}
)";

// Grey by luminance, a single texture read per pixel. The weights add up to 1, so white stays
// white, and alpha passes through.
const char* const kPlainFragment = R"(
precision mediump float;
varying vec2 coordinate;
uniform sampler2D picture;
void main() {
    vec4 c = texture2D(picture, coordinate);
    gl_FragColor = vec4(vec3(dot(c.rgb, vec3(0.2125, 0.7154, 0.0721))), c.a);
}
)";

// Eight passes on a context of the bench's own: upload, draw, read back.
class PlainPasses {
public:
    // Has to succeed before run() is called. Everything that needs making only once is made here,
    // so the timed passes hold just the upload, the draw and the read-back. False means no usable
    // context, a program that did not link or an incomplete framebuffer.
    bool setUp() {
        context_ = gl::Context::create();
        if (!context_ || !context_->makeCurrent()) return false;
        program_ = glCreateProgram();
        glAttachShader(program_, gl::compileShader(GL_VERTEX_SHADER, kPlainVertex));
        glAttachShader(program_, gl::compileShader(GL_FRAGMENT_SHADER, kPlainFragment));
        // An attribute binding takes effect at the next link, so it comes before linkProgram.
        // Location 0 is the one run() feeds.
        glBindAttribLocation(program_, 0, "position");
        if (!gl::linkProgram(program_)) return false;
        // Texture 0 takes the uploaded picture, texture 1 is drawn into.
        glGenTextures(2, textures_);
        for (GLuint texture : textures_) {
            glBindTexture(GL_TEXTURE_2D, texture);
            // 180 is not a power of two, and GLES 2 samples such a texture only without mipmaps
            // and with clamped edges; otherwise it reads as black.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Reserves the storage without filling it, so run() can replace the contents with
            // glTexSubImage2D at the same size.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPreviewWidth, kPreviewHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
        }
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[1], 0);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Both buffers must hold 320 x 180 x 4 bytes. Each pass writes over the last one's result in
    // out, as only the time matters.
    void run(const std::vector<std::uint8_t>& rgba, std::vector<std::uint8_t>& out) {
        static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        for (int pass = 0; pass < 8; ++pass) {
            // The same picture is uploaded again in every pass, to match the upload that each
            // look's render includes.
            glBindTexture(GL_TEXTURE_2D, textures_[0]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPreviewWidth, kPreviewHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                            rgba.data());
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glViewport(0, 0, kPreviewWidth, kPreviewHeight);
            glUseProgram(program_);
            glUniform1i(glGetUniformLocation(program_, "picture"), 0);
            glEnableVertexAttribArray(0);
            // Two floats a corner, read straight from the static array; GL fills in z = 0 and w =
            // 1 for the vec4.
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // Reading back makes GL finish the drawing first, so the time measured covers the
            // rendering and not just the queueing of commands.
            glReadPixels(0, 0, kPreviewWidth, kPreviewHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        }
    }

private:
    std::shared_ptr<gl::Context> context_;
    GLuint program_ = 0, framebuffer_ = 0;
    GLuint textures_[2] = {0, 0};
};

// (a) Returns false when no picture came back.
bool runPreviewCase() {
    const auto rgba = previewPixels();
    const auto picture = ui::Image::fromRGBA(rgba.data(), kPreviewWidth, kPreviewHeight);
    auto helper = ZYRVEFilterHelper::instance();
    const auto& looks = helper->getFilterList();
    PlainPasses plain;
    if (!plain.setUp()) {
        std::fprintf(stderr, "(a) no GLES context: %s\n", gl::Context::lastError().c_str());
        return false;
    }
    std::vector<std::uint8_t> out(rgba.size());
    // Stays false after one missing picture. In the loops render() stands to the left of the &&,
    // so a failure does not skip the looks that follow and shorten the time.
    bool complete = true;
    // Once each before timing: the programs, lookup pictures and pooled filters are made.
    for (const auto& look : looks) complete = helper->render(picture, &look) != nullptr && complete;
    // The plain side gets its untimed first run too.
    plain.run(rgba, out);
    std::vector<double> ours, passes;
    // The two sides take turns, so a change in the machine's load falls on both.
    for (int r = 0; r < kPreviewRepetitions; ++r) {
        ours.push_back(bench::millisecondsOf([&] {
            for (const auto& look : looks) complete = helper->render(picture, &look) != nullptr && complete;
        }));
        passes.push_back(bench::millisecondsOf([&] { plain.run(rgba, out); }));
    }
    // The plain side makes eight passes whatever the list holds, so the ratio compares equal work
    // only while there are eight looks; the count is printed for that reason.
    std::printf("(a) %zu looks of 320x180 (median of %d)\n", looks.size(), kPreviewRepetitions);
    bench::ratioLine("(a) eight previews 320x180 through the pool", bench::median(ours), "ms",
                     bench::median(passes), 2.0);
    // Tells only whether every look gave a picture. Missing the 2x goal does not make it false.
    return complete;
}

}  // namespace

namespace {

constexpr int kSections = 3;
constexpr int kSectionSeconds = 4;
constexpr int kWidth = 1920, kHeight = 1080;
// Half of kWidth and kHeight, and so tied to the render scale of 0.5 set below; the plain decode
// scales to the same size.
constexpr int kOutWidth = 960, kOutHeight = 540;
// Shorter than the 3 x 4 = 12 s of film, so playback does not reach the end while frames are
// counted.
constexpr double kPlaySeconds = 10;
constexpr double kGoal = 0.95;

av::Time at(double s) { return av::Time::makeWithSeconds(s, 600); }

// Covers one section of the film and asks for source track 1, the ID the composition's track is
// made with and the one ScalingCompositor fetches.
class Instruction final : public av::VideoCompositionInstruction {
public:
    explicit Instruction(av::TimeRange r) : range_(r) {}
    av::TimeRange timeRange() const override { return range_; }
    std::vector<std::int32_t> requiredSourceTrackIDs() const override { return {1}; }

private:
    av::TimeRange range_;
};

// Each request's '420f' source scaled into a BGRA output of the render context, on the calling thread.
class ScalingCompositor final : public av::VideoCompositing {
public:
    ~ScalingCompositor() override { sws_freeContext(scaler_); }
    // Two planes, luma and interleaved chroma, which is the layout that AV_PIX_FMT_NV12 names in
    // the scaler below. The two must change together, as must the BGRA pair.
    av::PixelBufferAttributes sourcePixelBufferAttributes() const override {
        return {{vt::kPixelFormat_420YpCbCr8BiPlanarFullRange}};
    }
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const override {
        return {{vt::kPixelFormat_32BGRA}};
    }
    // Nothing to keep: each request takes its sizes from its own buffers.
    void renderContextChanged(const std::shared_ptr<av::VideoCompositionRenderContext>&) override {}
    // Every path finishes the request exactly once, with a picture or with an error, before
    // returning.
    void startVideoCompositionRequest(const std::shared_ptr<av::AsynchronousVideoCompositionRequest>& r) override {
        auto out = r->renderContext()->newPixelBuffer();
        auto source = r->sourceFrameByTrackID(1);
        if (!out || !source) {
            r->finishWithError(fnd::Error{"bench", 1, "no buffer"});
            return;
        }
        // Returns the same scaler while sizes and formats stay the same, and otherwise frees it
        // and makes another. The result must therefore replace scaler_, which may no longer be
        // valid.
        scaler_ = sws_getCachedContext(scaler_, source->width(), source->height(), AV_PIX_FMT_NV12, out->width(),
                                       out->height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // The plane addresses are asked for only while the buffers are locked. The source is
        // locked for reading only, and its unlock has to pass the same flag.
        source->lockBaseAddress(true);
        out->lockBaseAddress();
        const std::uint8_t* src[4] = {source->baseAddressOfPlane(0), source->baseAddressOfPlane(1), nullptr, nullptr};
        const int srcStride[4] = {int(source->bytesPerRowOfPlane(0)), int(source->bytesPerRowOfPlane(1)), 0, 0};
        std::uint8_t* dst[4] = {out->baseAddressOfPlane(0), nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(out->bytesPerRowOfPlane(0)), 0, 0, 0};
        sws_scale(scaler_, src, srcStride, 0, source->height(), dst, dstStride);
        out->unlockBaseAddress();
        source->unlockBaseAddress(true);
        // Handed over after both buffers are unlocked, as the receiver may use the picture at
        // once.
        r->finishWithComposedVideoFrame(out);
    }
    // Requests are completed inside startVideoCompositionRequest, so none is left waiting to be
    // cancelled.
    void cancelAllPendingVideoCompositionRequests() override {}

private:
    SwsContext* scaler_ = nullptr;
};

// The frames a second of a plain decode of the clips with each picture scaled to 960 x 540.
double plainFramesPerSecond(const std::vector<std::string>& clips) {
    // Opening and closing the files is timed along with decoding and scaling. A clip that cannot
    // be opened is skipped and adds no frames.
    int frames = 0;
    const double ms = bench::millisecondsOf([&] {
        for (const auto& path : clips) {
            AVFormatContext* format = nullptr;
            if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) continue;
            avformat_find_stream_info(format, nullptr);
            const AVCodec* codec = nullptr;
            const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
            AVCodecContext* decoder = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
            decoder->thread_count = 2;  // as the player's decoders
            avcodec_open2(decoder, codec, nullptr);
            AVPacket* packet = av_packet_alloc();
            AVFrame* frame = av_frame_alloc();
            SwsContext* scaler = nullptr;
            std::vector<std::uint8_t> bgra(std::size_t(kOutWidth) * kOutHeight * 4);
            // Takes every picture the decoder has ready; a nonzero result means that it wants more
            // input or has ended. All pictures go into the same buffer, since only their number is
            // used.
            auto drain = [&] {
                while (avcodec_receive_frame(decoder, frame) == 0) {
                    scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                                  kOutWidth, kOutHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                                  nullptr);
                    std::uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
                    const int stride[4] = {kOutWidth * 4, 0, 0, 0};
                    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, stride);
                    ++frames;
                    av_frame_unref(frame);
                }
            };
            while (av_read_frame(format, packet) >= 0) {
                // Packets of other streams are dropped. Draining after each packet leaves the
                // decoder room to accept the next one.
                if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
                av_packet_unref(packet);
                drain();
            }
            // A null packet marks the end of the stream. The decoder then gives up the pictures it
            // still held for reordering or in its threads, which would otherwise be missing from
            // the count.
            avcodec_send_packet(decoder, nullptr);
            drain();
            sws_freeContext(scaler);
            av_frame_free(&frame);
            av_packet_free(&packet);
            avcodec_free_context(&decoder);
            avformat_close_input(&format);
        }
    });
    // For example, 360 frames in 3000 ms give 120 a second.
    return ms > 0 ? frames * 1000.0 / ms : 0;
}

// Chooses the lowest-numbered CPU among those already allowed, so an outer restriction to CPUs 2
// and 3 leads to CPU 2. Process ID 0 stands for the calling thread, so threads already running
// keep their own setting. False means the affinity could not be read or set.
bool pinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) {
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            return sched_setaffinity(0, sizeof set, &set) == 0;
        }
    return false;
}

}  // namespace

namespace {

// (b) Pins the process to one core on its way: run it last.
int runPlaybackCase(const std::string& home) {
    fnd::RunLoop::main();
    // The clips are written before pinning, so making them is not held to one core.
    std::vector<std::string> clips;
    for (int i = 0; i < kSections; ++i) {
        clips.push_back(fnd::files::join(home, "section " + std::to_string(i) + ".mov"));
        if (!bench::writeRampClip(clips.back(), kSectionSeconds, kWidth, kHeight)) {
            std::fprintf(stderr, "cannot write the clips\n");
            return 1;
        }
    }
    auto composition = std::make_shared<av::MutableComposition>();
    auto track = composition->addMutableTrack(av::MediaType::Video, 1);
    std::vector<std::shared_ptr<const av::VideoCompositionInstruction>> instructions;
    for (int i = 0; i < kSections; ++i) {
        auto asset = av::Asset::open(clips[std::size_t(i)]);
        const av::TimeRange range{at(0), at(kSectionSeconds)};
        // Each clip goes in whole, at 0, 4 and 8 s.
        if (!asset || !track->insertTimeRange(range, asset->tracksWithMediaType(av::MediaType::Video).at(0),
                                              at(i * kSectionSeconds))) {
            std::fprintf(stderr, "cannot compose the clips\n");
            return 1;
        }
        // The instructions cover 0 to 4, 4 to 8 and 8 to 12 s, with neither gap nor overlap, so
        // each moment of the film has one.
        instructions.push_back(std::make_shared<Instruction>(av::TimeRange{at(i * kSectionSeconds), at(kSectionSeconds)}));
    }
    composition->setNaturalSize({kWidth, kHeight});
    auto videoComposition = std::make_shared<av::MutableVideoComposition>();
    videoComposition->setFrameDuration(av::Time::make(1, 30));
    videoComposition->setRenderSize({kWidth, kHeight});
    // 1920 x 1080 at 0.5 gives the compositor 960 x 540 buffers to fill.
    videoComposition->setRenderScale(0.5);
    videoComposition->setInstructions(instructions);
    // Each compositor made has a scaler of its own, so none is shared between them.
    videoComposition->setCustomVideoCompositorFactory([] { return std::make_shared<ScalingCompositor>(); });

    // One core from here on: every thread made later inherits it.
    const bool pinned = pinToOneCore();
    // Measured after pinning but before the view and player exist, so the plain decode has the
    // core without them.
    const double plainFps = plainFramesPerSecond(clips);

    auto view = std::make_shared<ZYRVEPlaybackView>(ui::Rect{});
    view->setFrame({0, 0, kOutWidth / 2, kOutHeight / 2});
    view->setupPlayerItem({composition, videoComposition, nullptr}, nullptr);
    auto player = view->avPlayer();
    // Twenty seconds in microseconds, so a film that never gets ready ends the run instead of
    // hanging it.
    const fnd::Micros openBy = fnd::Clock::monotonicNow() + 20'000'000;
    // The main run loop is turned 1 ms at a time, which lets work queued on it run and has the
    // status looked at again after each turn.
    while (player->status() == av::PlayerStatus::Unknown && fnd::Clock::monotonicNow() < openBy)
        fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 1000);
    // Catches a failed player and one still unknown at the deadline; the latter may have no error
    // to print.
    if (player->status() != av::PlayerStatus::ReadyToPlay) {
        std::fprintf(stderr, "the film does not play: %s\n", player->error() ? player->error()->message.c_str() : "");
        return 1;
    }
    const std::uint64_t shownBefore = player->framesShown();
    view->play();
    // Keeps the main run loop turning for the whole 10 s of real time; sleeping here would hold up
    // whatever the view does on it.
    fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + fnd::Micros(kPlaySeconds * 1e6));
    view->pause();
    // The first picture was shown before playing; those due afterwards count.
    const double due = kPlaySeconds * 30;
    // With 300 frames due, the goal of 95 % needs 285 shown; 291 would be 97 %.
    const double shown = double(player->framesShown() - shownBefore);
    const double share = shown / due;
    std::printf("(b) preview of 3 x %d s 1080p30 at scale 0.5 for %.0f s%s: %.0f of %.0f frames shown (%.1f %%), "
                "%llu passed over; plain decode + scale to 960x540 %.1f frames/s (goal >= %.0f %%: %s)\n",
                kSectionSeconds, kPlaySeconds, pinned ? " on one core" : " (not pinned)", shown, due, share * 100,
                static_cast<unsigned long long>(player->framesSkipped()), plainFps, kGoal * 100,
                share >= kGoal ? "met" : "NOT met");
    // A share below the goal is reported but still returns 0; 1 is kept for clips or a film that
    // could not be set up.
    return 0;
}

}  // namespace

int main() {
    const std::string home = bench::makeHome("editor_preview");
    // The editor screen starts the kernel before the picker asks for looks.
    auto kernel = VEKernel::defaultKernel();
    // Comes before the playback case, which leaves the thread pinned to one core and would slow
    // these timings.
    const bool previews = runPreviewCase();
    // Runs even when the previews failed, so one run gives both figures; either failure makes the
    // exit code 1.
    const int playback = runPlaybackCase(home);
    return previews && playback == 0 ? 0 : 1;
}
