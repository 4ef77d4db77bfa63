/*
 * Exports a composition as a QuickTime movie with H.264 video and, where there is sound, AAC
 * audio. Animation layers are drawn once on the caller's thread; a worker then pulls composed
 * frames, lays them between those layers, converts and encodes them, and writes the packets. A
 * second thread encodes sound into a bounded queue that the worker empties up to the time the
 * video has reached. The movie grows in a temporary file that is renamed onto the target once
 * finished, and a cancel or failure removes it. `mutex_` guards the settings, the status and the
 * handles a cancel reaches; the sound queue has a lock of its own.
 */
#include "av/AssetExportSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "FFmpegHandles.h"
#include "av/CompositionReader.h"
#include "av/MovieWriter.h"
#include "av/PictureConversion.h"
#include "av/VideoComposition.h"
#include "av/VideoCompositionRenderer.h"
#include "ui/Image.h"
#include "ui/Layer.h"

namespace av {

namespace {

// Each preset's box and libx264 settings (threads 0: libx264 chooses).
struct Preset {
    const char* name;
    int maxWidth, maxHeight;
    // libx264's constant quality factor: a lower number means better pictures and a larger file.
    int crf;
    const char* x264Preset;
    int threads;
};
constexpr Preset kPresets[] = {
    {AVAssetExportPresetMediumQuality, 1280, 720, 26, "veryfast", 0},
    {AVAssetExportPreset1280x720, 1280, 720, 23, "veryfast", 0},
    {AVAssetExportPreset1920x1080, 1920, 1080, 21, "veryfast", 0},
};
constexpr int kAudioBitRate = 128000;
// Bounds the memory when sound encodes faster than video: `encodeAudio` waits once this many
// packets are queued. With 1024-sample packets that is 32768 samples ahead.
constexpr std::size_t kAudioQueue = 32;  // encoded packets ahead of the video

// The pointer leads into the constant table, so a session may hold a reference to its preset for
// as long as it lives. An unknown name gives null.
const Preset* presetNamed(const std::string& name) {
    for (const Preset& p : kPresets)
        if (name == p.name) return &p;
    return nullptr;
}

int evenAtLeast2(double v) {
    // Chroma in yuv420p covers two pixels each way, so both sides must be even. 405 becomes 404,
    // and 1 becomes 0 and is then raised to 2.
    const int n = int(std::lround(v)) & ~1;
    return n < 2 ? 2 : n;
}

Size fitInto(const Preset& preset, const Size& size) {
    // Written as a negated comparison so that a NaN side is refused as well as zero and negative
    // ones; callers read the empty size as nothing to encode.
    if (!(size.width > 0) || !(size.height > 0)) return {};
    // The tighter side decides, which keeps the shape. A 1080 × 1920 picture in a 1280 × 720 box
    // gets min(1.185, 0.375) = 0.375, so 405 × 720, made even as 404 × 720.
    double scale = std::min(preset.maxWidth / size.width, preset.maxHeight / size.height);
    // Small pictures keep their size; enlarging them would cost bits and add no detail.
    if (scale > 1) scale = 1;
    return {double(evenAtLeast2(size.width * scale)), double(evenAtLeast2(size.height * scale))};
}

fnd::Error errorOf(int ret, const std::string& what) {
    // A system error keeps its own text ("No space left on device").
    if (ret < 0 && AVUNERROR(ret) > 0 && AVUNERROR(ret) < 4096) return fnd::Error::posix(AVUNERROR(ret));
    // FFmpeg's own codes are built from four-character tags and lie far above the errno range, so
    // they end up here and get the library's text.
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(ret, text, sizeof text);
    return fnd::Error{kAVErrorDomain, -11800, what + ": " + text};
}

fnd::Error exportError(const std::string& message) { return fnd::Error{kAVErrorDomain, -11800, message}; }

// AV_PIX_FMT_NONE means a format the converters cannot take; `encodeVideo` and `drawVideo` turn it
// into a failure of the export.
AVPixelFormat ffmpegFormat(std::uint32_t format) {
    switch (format) {
        case vt::kPixelFormat_32BGRA: return AV_PIX_FMT_BGRA;
        case vt::kPixelFormat_420YpCbCr8BiPlanarFullRange: return AV_PIX_FMT_NV12;
        case vt::kPixelFormat_420YpCbCr8Planar: return AV_PIX_FMT_YUV420P;
        default: return AV_PIX_FMT_NONE;
    }
}

struct OutputFree {
    void operator()(AVFormatContext* c) const {
        // Freeing a format context does not close its file, so that comes first. After
        // `closeOutput` the pointer is already null and this step falls away.
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

// Composed frames into the encoder's yuv420p (video range, 601), in slices on
// a few threads: at 1080p one thread alone would hold the encoder back. As
// many as the cores the process may use (slices on one core only add hand-overs).
SwsContext* makeScaler(int srcWidth, int srcHeight, AVPixelFormat format, int width, int height) {
    // The context is built from options, since the thread count and the ranges must be in place
    // before sws_init_context fixes the conversion.
    SwsContext* s = sws_alloc_context();
    if (!s) return nullptr;
    // One slice thread per usable core, at most four: 2 cores give 2 threads, 16 give 4.
    const int threads = std::clamp(av_cpu_count(), 1, 4);
    av_opt_set_int(s, "srcw", srcWidth, 0);
    av_opt_set_int(s, "srch", srcHeight, 0);
    av_opt_set_int(s, "dstw", width, 0);
    av_opt_set_int(s, "dsth", height, 0);
    av_opt_set_pixel_fmt(s, "src_format", format, 0);
    av_opt_set_pixel_fmt(s, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(s, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(s, "threads", threads, 0);
    // '420f' is full range; a 'y420' picture is video range already.
    av_opt_set_int(s, "src_range", format == AV_PIX_FMT_YUV420P ? 0 : 1, 0);
    av_opt_set_int(s, "dst_range", 0, 0);
    if (sws_init_context(s, nullptr, nullptr) < 0) {
        sws_freeContext(s);
        return nullptr;
    }
    return s;
}

// The animation tool's layers at the output size: those drawn under the
// video layer's branch and those over it, each premultiplied BGRA rows of
// the output's width. The tree is drawn once per export with its model
// values, so a picture laid over a movie costs one blend per frame (or
// nothing when it covers every pixel).
struct LayerOverlay {
    int width = 0, height = 0;
    // Row after row without padding, so pixel (x, y) is at y * width + x.
    std::vector<std::uint32_t> below, above;  // empty: nothing there
    // Lets `drawOverLayers` skip drawing the video altogether, as no pixel of it would show.
    bool aboveCoversAll = false;
    int videoX = 0, videoY = 0, videoWidth = 0, videoHeight = 0;  // the video layer's frame, output pixels
    vt::PixelBufferRef covered;  // the frame when `above` covers all
};

// Premultiplied BGRA pixels (0xAARRGGBB) of a picture placed at the origin of
// a width × height field; clear outside it.
std::vector<std::uint32_t> premultipliedPixels(const ui::Image& image, int width, int height) {
    // Starts fully clear, so the part of the field the picture does not reach lets whatever lies
    // beneath show through.
    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height), 0);
    const std::vector<std::uint8_t> rgba = image.rgbaBytes();
    const int w = std::min(width, image.pixelWidth()), h = std::min(height, image.pixelHeight());
    const std::size_t stride = std::size_t(image.pixelWidth()) * 4;
    // Fewer bytes than the stated size needs would make the loop read past the end; the field then
    // stays clear.
    if (rgba.size() < stride * std::size_t(image.pixelHeight())) return out;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rgba.data() + stride * std::size_t(y);
        std::uint32_t* dst = out.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t r = row[4 * x], g = row[4 * x + 1], b = row[4 * x + 2], a = row[4 * x + 3];
            // Adding 127 before dividing by 255 rounds to the nearest value. Red 200 at alpha 128
            // gives (25600 + 127) / 255 = 100.
            dst[x] = (a << 24) | ((r * a + 127) / 255 << 16) | ((g * a + 127) / 255 << 8) | ((b * a + 127) / 255);
        }
    }
    return out;
}

// Looks at alpha alone, which is enough for premultiplied pixels. An empty list counts as nothing
// visible.
bool anyVisible(const std::vector<std::uint32_t>& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
}

// Draws the tool's tree at `width` × `height` output pixels. Runs on the
// caller's thread before the export's threads start: the layers are not
// guarded, and their display pass may call their delegates, so nothing may
// draw them beside the caller. Sublayers of the parent are hidden in turn
// (and given back as they were) to split the tree at the video layer's branch.
std::shared_ptr<LayerOverlay> drawLayers(const VideoCompositionCoreAnimationTool& tool, const Size& renderSize,
                                         int width, int height) {
    const auto& parent = tool.parentLayer();
    const auto& video = tool.videoLayer();
    // Without a parent there is nothing to draw, and a zero render size would divide by zero
    // below. With no overlay the export goes on without layers.
    if (!parent || !(renderSize.width > 0) || !(renderSize.height > 0)) return nullptr;
    auto overlay = std::make_shared<LayerOverlay>();
    overlay->width = width;
    overlay->height = height;
    // Layer coordinates are in render-size units and the overlay is in encoded pixels. From 1920 ×
    // 1080 to 1280 × 720 a video layer at x = 300 lands at pixel 200.
    const double sx = width / renderSize.width, sy = height / renderSize.height;
    // The direct sublayer holding the video layer (the video layer itself, mostly).
    std::shared_ptr<ui::Layer> branch = video;
    while (branch && branch->superlayer() && branch->superlayer() != parent) branch = branch->superlayer();
    const auto& children = parent->sublayers();
    const auto at = std::find(children.begin(), children.end(), branch);
    // When the video layer is not in this tree, all sublayers count as below, nothing as above,
    // and the video's frame keeps its zero size.
    const std::size_t split = at == children.end() ? children.size() : std::size_t(at - children.begin());
    if (video && at != children.end()) {
        // Converted through the whole branch, because the video layer may sit deeper than a direct
        // sublayer and its own frame is relative to its superlayer.
        const ui::Rect frame = video->convertRectTo(video->bounds(), parent.get());
        overlay->videoX = int(std::lround(frame.origin.x * sx));
        overlay->videoY = int(std::lround(frame.origin.y * sy));
        overlay->videoWidth = int(std::lround(frame.size.width * sx));
        overlay->videoHeight = int(std::lround(frame.size.height * sy));
    }
    // The states as the caller left them: `render` needs them to keep hidden layers hidden, and
    // they are put back at the end.
    std::vector<bool> hidden;
    for (const auto& child : children) hidden.push_back(child->isHidden());
    const ui::Color background = parent->backgroundColor();
    // The parent's own drawing counts as under the video.
    auto render = [&](std::size_t from, std::size_t to, bool withBackground) {
        // Shows the sublayers from `from` up to but not including `to`. One the caller had hidden
        // stays hidden inside that range too.
        for (std::size_t i = 0; i < children.size(); ++i) children[i]->setHidden(hidden[i] || i < from || i >= to);
        parent->setBackgroundColor(withBackground ? background : ui::Color::clear());
        // `sx` and `sy` can differ slightly, since `fitInto` makes each side even by itself. One
        // scale for both directions keeps the layers' shape, and the smaller one avoids outgrowing
        // the field.
        const auto image = parent->renderToImage(std::min(sx, sy), false);
        return image ? premultipliedPixels(*image, width, height) : std::vector<std::uint32_t>{};
    };
    overlay->below = render(0, split, true);
    // Starts at `split + 1`, so the video layer's own branch is in neither picture; its place is
    // filled by the frames. The background is left out here, or it would hide the video.
    overlay->above = at == children.end() ? std::vector<std::uint32_t>{} : render(split + 1, children.size(), false);
    // Gives the tree back as it was, which must happen on this thread before the caller goes on
    // using its layers.
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->setHidden(hidden[i]);
    parent->setBackgroundColor(background);
    // An all-clear picture is dropped, and the per-frame code takes the empty list as a sign to
    // skip that copy or blend.
    if (!anyVisible(overlay->below)) overlay->below.clear();
    if (!anyVisible(overlay->above)) overlay->above.clear();
    // The emptiness test is needed because `all_of` is true for an empty list, which would pass no
    // layers off as full cover.
    overlay->aboveCoversAll = !overlay->above.empty() &&
        std::all_of(overlay->above.begin(), overlay->above.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    return overlay;
}

// A frame drawn from the instruction's first source as it is (as decoded):
// what the video layer shows when the composition names no compositor.
class PassThroughCompositor final : public VideoCompositing {
public:
    PixelBufferAttributes sourcePixelBufferAttributes() const override {
        // Asks for decoded planes rather than BGRA, so a frame is converted once, when `drawVideo`
        // scales it into the canvas.
        return {{vt::kPixelFormat_420YpCbCr8BiPlanarFullRange}};
    }
    PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() const override {
        return {{vt::kPixelFormat_32BGRA}};
    }
    void renderContextChanged(const std::shared_ptr<VideoCompositionRenderContext>&) override {}
    void startVideoCompositionRequest(const std::shared_ptr<AsynchronousVideoCompositionRequest>& request) override {
        // Takes the first track, in the request's order, that has a frame at this time; black is
        // for times where none has one.
        for (std::int32_t id : request->sourceTrackIDs())
            if (auto frame = request->decodedSourceFrameByTrackID(id))
                return request->finishWithComposedVideoFrame(frame);
        // Requests share the one black picture, so making it and reading the pointer happen under
        // the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!black_) {
            const auto context = request->renderContext();
            black_ = vt::PixelBuffer::create(int(context->size().width), int(context->size().height),
                                             vt::kPixelFormat_32BGRA);
            if (black_ && black_->lockBaseAddress() == 0) {
                for (int y = 0; y < black_->height(); ++y) {
                    // Rows are reached through the buffer's own row length, which may be larger
                    // than width * 4.
                    auto* row = reinterpret_cast<std::uint32_t*>(black_->baseAddressOfPlane(0) + black_->bytesPerRowOfPlane(0) * std::size_t(y));
                    std::fill(row, row + black_->width(), 0xFF000000u);
                }
                black_->unlockBaseAddress();
            }
        }
        request->finishWithComposedVideoFrame(black_);
    }
    // Nothing is ever pending: a request is finished before `startVideoCompositionRequest`
    // returns.
    void cancelAllPendingVideoCompositionRequests() override {}
    // Announces that finished frames may be the decoded pictures themselves, in their own size and
    // format.
    bool handsOnSourceFrames(const VideoCompositionInstruction&) const override { return true; }

private:
    std::mutex mutex_;
    vt::PixelBufferRef black_;
};

// Encoded audio made ahead on its own thread, taken in order by the muxing thread.
struct AudioPipe {
    // Guards the other members of the pipe. It is separate from the session's lock, so queueing a
    // packet does not hold up a status query.
    std::mutex mutex;
    // Serves both directions, a packet arriving and room becoming free, hence notify_all and a
    // condition that is tested again after waking.
    std::condition_variable changed;
    std::deque<ffmpeg::Packet> packets;
    // No more packets will come, after an error as well as at the end; those still queued must be
    // written.
    bool done = false;
    // Tells both sides to give up waiting; set by a cancel and by `run` once writing is over.
    bool stop = false;
    std::optional<fnd::Error> error;
};

class ExportSession final : public AssetExportSession, public std::enable_shared_from_this<ExportSession> {
public:
    ExportSession(std::shared_ptr<const MutableComposition> asset, const Preset& preset)
        : asset_(std::move(asset)), preset_(preset) {}

    ~ExportSession() override {
        // Stops the renderer and wakes the audio queue, so the join below does not wait for the
        // whole export.
        cancelExport();
        if (!worker_.joinable()) return;
        // The worker holds the session: when the last hold goes there, it is ending already.
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();
        else
            worker_.join();
    }

    void setVideoComposition(std::shared_ptr<const MutableVideoComposition> c) override {
        std::lock_guard<std::mutex> lock(mutex_);
        videoComposition_ = std::move(c);
    }
    void setAudioMix(std::shared_ptr<const AudioMix> mix) override {
        std::lock_guard<std::mutex> lock(mutex_);
        audioMix_ = std::move(mix);
    }
    void setOutputURL(const std::string& url) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reduced to a plain path here; the later code works with file paths and not with URLs.
        outputPath_ = filePathOfURL(url);
    }
    void setOutputFileType(const std::string& type) override {
        std::lock_guard<std::mutex> lock(mutex_);
        fileType_ = type;
    }
    void setShouldOptimizeForNetworkUse(bool optimize) override {
        std::lock_guard<std::mutex> lock(mutex_);
        optimize_ = optimize;
    }

    void exportAsynchronously(std::function<void()> completion) override {
        // Held until `worker_` is assigned. The new thread's first step in `run` takes the same
        // lock, so it cannot get ahead of this method.
        std::unique_lock<std::mutex> lock(mutex_);
        if (started_) return;  // runs once
        started_ = true;
        // Must come before the thread starts: the layers belong to the caller's thread and the
        // worker reads `overlay_` without a lock.
        prepareLayers();
        // A session cancelled before its start keeps that status; the worker then sees the flag,
        // writes nothing and still calls the completion.
        if (status_ == AssetExportSessionStatus::Unknown) status_ = AssetExportSessionStatus::Waiting;
        try {
            // The captured pointer keeps the session alive until the completion has returned, even
            // when the caller has let go of it. `shared_from_this` needs a session owned by a
            // shared pointer, as `make` gives.
            worker_ = std::thread([self = shared_from_this(), completion] {
                self->run();
                if (completion) completion();
            });
        } catch (const std::system_error&) {
            // No thread to be had: it fails (or stays cancelled), and still completes once, here.
            if (status_ != AssetExportSessionStatus::Cancelled) {
                status_ = AssetExportSessionStatus::Failed;
                error_ = exportError("cannot start the export");
            }
            // The completion may ask for the status or the error, which take this lock, so it must
            // be free before the call.
            lock.unlock();
            if (completion) completion();
        }
    }

    AssetExportSessionStatus status() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return status_;
    }
    // Read without the lock, so a user interface can poll it while the worker writes.
    float progress() const override { return progress_.load(); }
    fnd::Error error() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return error_;
    }

    void cancelExport() override {
        // Set before the lock is taken. `write` tests the flag under the lock just before it
        // stores `renderer_`, so either this call finds the renderer or `write` sees the flag.
        cancelled_ = true;
        std::lock_guard<std::mutex> lock(mutex_);
        if (renderer_) renderer_->cancel();
        // Without this wake-up the worker could sleep in `writeAudio`, or the audio thread in
        // front of a full queue, and not notice the cancel.
        if (audio_) {
            {
                std::lock_guard<std::mutex> l(audio_->mutex);
                audio_->stop = true;
            }
            audio_->changed.notify_all();
        }
        // Settled here only for a session that has not been started; once it has, `run` sets the
        // final status after cleaning up.
        if (status_ == AssetExportSessionStatus::Unknown) status_ = AssetExportSessionStatus::Cancelled;
    }

private:
    // The animation tool's layers drawn here, on the caller's thread, at the
    // size the frames are encoded at; a composition without a compositor
    // gets one that passes its source on, so the video layer shows the
    // movie rather than black. Under `mutex_`.
    void prepareLayers() {
        if (!videoComposition_ || !videoComposition_->animationTool()) return;
        const MutableVideoComposition& vc = *videoComposition_;
        // A scale of zero or less counts as 1.
        const double scale = vc.renderScale() > 0 ? vc.renderScale() : 1.0;
        // The frame size in pixels, rounded as a whole number: 1920 × 1080 at scale 0.5 gives 960
        // × 540.
        const Size pixels{double(std::lround(vc.renderSize().width * scale)),
                          double(std::lround(vc.renderSize().height * scale))};
        // The same fit as in `write`, so the drawn layers match the encoded frames pixel for
        // pixel; `write` compares the two sizes before its loop.
        const Size encoded = fitInto(preset_, pixels);
        if (!(encoded.width > 0) || !(encoded.height > 0)) return;  // the renderer refuses it with its reason
        overlay_ = drawLayers(*vc.animationTool(), vc.renderSize(), int(encoded.width), int(encoded.height));
        if (!vc.customVideoCompositorFactory()) {
            // The caller's composition is shared and const, so the compositor is put into a copy
            // and the original stays as it was.
            auto copy = std::make_shared<MutableVideoComposition>(vc);
            copy->setCustomVideoCompositorFactory([] { return std::make_shared<PassThroughCompositor>(); });
            videoComposition_ = std::move(copy);
        }
    }

    // The frame in the video layer's place with the tool's layers around it, BGRA at the output size.
    std::optional<fnd::Error> drawOverLayers(const RenderedFrame& rendered, RenderedFrame* result) {
        const LayerOverlay& o = *overlay_;
        *result = rendered;
        // The composed frame is not used here; the result keeps its index and time and gets the
        // one finished picture.
        if (o.aboveCoversAll) {
            // Made at the first frame and then lent to the later ones, so the pixels are copied
            // once per export.
            if (!o.covered) {
                overlay_->covered = vt::PixelBuffer::create(o.width, o.height, vt::kPixelFormat_32BGRA);
                if (!o.covered || o.covered->lockBaseAddress() != 0) return exportError("cannot make a frame");
                for (int y = 0; y < o.height; ++y)
                    std::memcpy(o.covered->baseAddressOfPlane(0) + o.covered->bytesPerRowOfPlane(0) * std::size_t(y),
                                o.above.data() + std::size_t(y) * std::size_t(o.width), std::size_t(o.width) * 4);
                o.covered->unlockBaseAddress();
            }
            result->buffer = o.covered;
            return std::nullopt;
        }
        // A fresh buffer for each frame, filled from back to front: the lower layers, then the
        // video, then the upper layers.
        auto canvas = vt::PixelBuffer::create(o.width, o.height, vt::kPixelFormat_32BGRA);
        if (!canvas || canvas->lockBaseAddress() != 0) return exportError("cannot make a frame");
        std::uint8_t* base = canvas->baseAddressOfPlane(0);
        const std::size_t stride = canvas->bytesPerRowOfPlane(0);
        for (int y = 0; y < o.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(base + stride * std::size_t(y));
            // With nothing below, the canvas starts as opaque black, so uncovered edges around the
            // video come out black and not as leftover memory.
            if (o.below.empty())
                std::fill(row, row + o.width, 0xFF000000u);
            else
                std::memcpy(row, o.below.data() + std::size_t(y) * std::size_t(o.width), std::size_t(o.width) * 4);
        }
        // The canvas is still locked when this fails and must be unlocked before leaving.
        if (auto failed = drawVideo(rendered.buffer, o, base, stride)) {
            canvas->unlockBaseAddress();
            return failed;
        }
        if (!o.above.empty()) {
            for (int y = 0; y < o.height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(base + stride * std::size_t(y));
                const std::uint32_t* over = o.above.data() + std::size_t(y) * std::size_t(o.width);
                for (int x = 0; x < o.width; ++x) {
                    // Most overlay pixels tend to be fully clear or fully opaque; both are settled
                    // without arithmetic by the two tests that follow.
                    const std::uint32_t src = over[x], a = src >> 24;
                    if (a == 0) continue;
                    if (a == 255) {
                        row[x] = src;
                        continue;
                    }
                    // The share of the lower picture that stays visible. The upper colour is
                    // premultiplied already, so only the lower one is scaled.
                    const std::uint32_t dst = row[x], keep = 255 - a;
                    std::uint32_t mixed = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        // At alpha 128 `keep` is 127: an upper value of 100 over 200 gives 100 +
                        // (25400 + 127) / 255 = 200.
                        const std::uint32_t c = ((src >> shift) & 0xFF) + (((dst >> shift) & 0xFF) * keep + 127) / 255;
                        // The cap keeps a sum above 255 from carrying into the next channel of the
                        // packed pixel.
                        mixed |= std::min<std::uint32_t>(c, 255) << shift;
                    }
                    row[x] = mixed;
                }
            }
        }
        canvas->unlockBaseAddress();
        result->buffer = std::move(canvas);
        return std::nullopt;
    }

    // The composed frame scaled into the video layer's frame of the canvas (clipped to it).
    std::optional<fnd::Error> drawVideo(const vt::PixelBufferRef& frame, const LayerOverlay& o, std::uint8_t* base,
                                        std::size_t stride) {
        // No frame, or a video layer without area, is no failure: the canvas goes out with the
        // layers alone.
        if (!frame || o.videoWidth < 1 || o.videoHeight < 1) return std::nullopt;
        const AVPixelFormat format = ffmpegFormat(frame->pixelFormat());
        if (format == AV_PIX_FMT_NONE) return exportError("the compositor gave a picture of an unknown format");
        // FFmpeg takes over the old context and returns it when size and format are unchanged, or
        // frees it and makes another. Ownership is therefore released before the call and the
        // result taken back.
        layerScaler_.reset(sws_getCachedContext(layerScaler_.release(), frame->width(), frame->height(), format,
                                                o.videoWidth, o.videoHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                                nullptr, nullptr));
        if (!layerScaler_) return exportError("cannot convert the composed frames");
        // A '420f' frame (a source handed on as it is) is full range; the scaler takes YUV as video range.
        if (format == AV_PIX_FMT_NV12) {
            int *inverse = nullptr, *table = nullptr, srcRange = 0, dstRange = 0, brightness = 0, contrast = 0,
                saturation = 0;
            // The present settings are read first so that only the source range changes. The range
            // test leaves a cached scaler alone once it has been set.
            if (sws_getColorspaceDetails(layerScaler_.get(), &inverse, &srcRange, &table, &dstRange, &brightness,
                                         &contrast, &saturation) >= 0 &&
                srcRange != 1)
                sws_setColorspaceDetails(layerScaler_.get(), inverse, 1, table, dstRange, brightness, contrast,
                                         saturation);
        }
        // The scaler writes the whole rectangle and cannot clip, so it may draw straight into the
        // canvas only when all of it lies inside.
        const bool inside = o.videoX >= 0 && o.videoY >= 0 && o.videoX + o.videoWidth <= o.width &&
                            o.videoY + o.videoHeight <= o.height;
        std::vector<std::uint8_t> scratch;
        std::uint8_t* target = base + stride * std::size_t(std::max(0, o.videoY)) + 4 * std::size_t(std::max(0, o.videoX));
        int targetStride = int(stride);
        if (!inside) {
            // Holds the complete scaled picture when part of it falls outside; the visible part is
            // copied over afterwards.
            scratch.resize(std::size_t(o.videoWidth) * std::size_t(o.videoHeight) * 4);
            target = scratch.data();
            targetStride = o.videoWidth * 4;
        }
        if (frame->lockBaseAddress(true) != 0) return exportError("cannot read a composed frame");
        const std::uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
        int strides[4] = {0, 0, 0, 0};
        // The scaler's arrays hold four planes, which bounds the loop. Planes the picture lacks
        // stay null.
        for (std::size_t p = 0; p < frame->planeCount() && p < 4; ++p) {
            planes[p] = frame->baseAddressOfPlane(p);
            strides[p] = int(frame->bytesPerRowOfPlane(p));
        }
        std::uint8_t* dst[4] = {target, nullptr, nullptr, nullptr};
        const int dstStrides[4] = {targetStride, 0, 0, 0};
        const int scaled = sws_scale(layerScaler_.get(), planes, strides, 0, frame->height(), dst, dstStrides);
        // Unlocked before the result is looked at, so the failure path leaves the frame unlocked
        // too.
        frame->unlockBaseAddress(true);
        if (scaled < 0) return errorOf(scaled, "cannot convert the composed frames");
        if (!inside) {
            // Starts at the first row below the canvas top and ends at the bottom of the video or
            // of the canvas, whichever comes first.
            for (int y = std::max(0, -o.videoY); y < o.videoHeight && o.videoY + y < o.height; ++y) {
                // With videoX = -10, a video 100 wide and a canvas 80 wide, x0 = 10 and x1 =
                // min(100, 90) = 90: 80 pixels go to canvas column 0 onwards.
                const int x0 = std::max(0, -o.videoX), x1 = std::min(o.videoWidth, o.width - o.videoX);
                // The columns are the same for all rows, so when none is visible there is no point
                // in trying the next row.
                if (x1 <= x0) break;
                std::memcpy(base + stride * std::size_t(o.videoY + y) + 4 * std::size_t(o.videoX + x0),
                            scratch.data() + std::size_t(y) * std::size_t(targetStride) + 4 * std::size_t(x0),
                            std::size_t(x1 - x0) * 4);
            }
        }
        return std::nullopt;
    }

    struct Output {
        std::string path;      // where the muxer writes
        bool direct = false;   // a device: written in place, never renamed or removed
        std::unique_ptr<AVFormatContext, OutputFree> format;
        ffmpeg::Codec video, audio;
        AVStream* videoStream = nullptr;
        AVStream* audioStream = nullptr;
        // The encoder's yuv420p input, allocated at the first frame and used again for the
        // following ones.
        ffmpeg::Frame frame = ffmpeg::Frame(av_frame_alloc());
        ffmpeg::Frame input = ffmpeg::Frame(av_frame_alloc());  // a composed frame's planes, borrowed
        ffmpeg::Packet packet = ffmpeg::Packet(av_packet_alloc());
        // Kept between frames together with the source size and format it was built for;
        // `encodeVideo` builds another when one of these changes.
        ffmpeg::Scaler scaler;
        int scalerWidth = 0, scalerHeight = 0;
        AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;
        // A trailer may be written only after a header, so `closeOutput` asks this first.
        bool headerWritten = false;
        bool renamed = false;  // the film is in place: a late cancel changes nothing
    };

    void run() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A cancel that came before the thread got going ends here, with no output file made.
            if (cancelled_) {
                status_ = AssetExportSessionStatus::Cancelled;
                return;
            }
            status_ = AssetExportSessionStatus::Exporting;
        }
        // This level belongs to the whole process, so other users of FFmpeg in it fall silent as
        // well.
        av_log_set_level(AV_LOG_QUIET);
        Output out;
        std::thread audioThread;
        std::optional<fnd::Error> failure = write(out, audioThread);
        // The audio thread may be waiting for room in a queue nobody empties any more, after a
        // failed write for example. Without the stop the join below would not return.
        if (audio_) {
            {
                std::lock_guard<std::mutex> l(audio_->mutex);
                audio_->stop = true;
            }
            audio_->changed.notify_all();
        }
        // Must come before `out` is touched: the thread uses the encoder that `out` owns.
        if (audioThread.joinable()) audioThread.join();
        std::unique_ptr<VideoCompositionRenderer> renderer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Taken out under the lock and destroyed outside it, so a caller of `cancelExport` or
            // `status` need not wait for the renderer to wind down.
            renderer = std::move(renderer_);
        }
        renderer.reset();
        // Once the movie stands at its target, a late cancel no longer counts and the export is
        // reported as completed.
        const bool cancelled = cancelled_.load() && !out.renamed;
        if (failure || cancelled) {
            // Closes the file without a trailer, so that the unfinished file can then be removed.
            closeOutput(out, false);
            if (!out.direct && !out.path.empty()) std::remove(out.path.c_str());
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Tested before the failure: an error that turns up while a cancel is under way is
        // reported as Cancelled.
        if (cancelled) {
            status_ = AssetExportSessionStatus::Cancelled;
        } else if (failure) {
            error_ = *failure;
            status_ = AssetExportSessionStatus::Failed;
        } else {
            // The last value from the loop may lie below 1, as it comes from frame counts divided
            // by seconds.
            progress_ = 1.0f;
            status_ = AssetExportSessionStatus::Completed;
        }
    }

    // The whole export on this thread; a failure's reason, or none.
    std::optional<fnd::Error> write(Output& out, std::thread& audioThread) {
        PlayerItem item;
        std::string target, type;
        bool optimize;
        {
            // Taken in one go under the lock, so that the setters cannot change these values
            // halfway through the copying.
            std::lock_guard<std::mutex> lock(mutex_);
            item = {asset_, videoComposition_, audioMix_};
            target = outputPath_;
            type = fileType_;
            optimize = optimize_;
        }
        if (!asset_) return exportError("no composition to export");
        if (target.empty()) return exportError("no output file");
        if (!type.empty() && type != AVFileTypeQuickTimeMovie) return exportError("unsupported output file type " + type);
        // A zero duration has no frame to encode, and the progress would be divided by zero.
        const Time duration = asset_->duration();
        if (!duration.isValid() || duration.value <= 0) return exportError("the composition is empty");

        fnd::Error error;
        auto renderer = VideoCompositionRenderer::make(item, &error);
        if (!renderer) return error;
        auto sound = CompositionAudioSource::make(*asset_, audioMix_, &error);
        if (!sound) return error;
        // A plain pointer for this thread. The owner moves into `renderer_` so a cancel can reach
        // it, and `run` destroys it only after this method has returned.
        VideoCompositionRenderer* video = renderer.get();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // No reason is given back for a cancel; `run` knows it from the flag.
            if (cancelled_) return std::nullopt;
            renderer_ = std::move(renderer);
        }
        // The first frame gives the size when the composition names none.
        RenderedFrame frame;
        // Fetched before the output is opened, so a source that cannot be composed leaves no file
        // behind.
        if (!video->nextFrame(&frame, &error)) return cancelled_ ? std::nullopt : std::optional(error);
        Size size = video->renderPixelSize();
        if (!(size.width > 0) || !(size.height > 0)) size = {double(frame.buffer->width()), double(frame.buffer->height())};
        const Size encoded = fitInto(preset_, size);

        // Without a video composition the first video track goes out as it is, turned by its
        // preferred transform in the file's track header (the offsets at the encoded scale).
        AffineTransform turn;
        if (!item.videoComposition) {
            const auto videoTracks = asset_->tracksWithMediaType(MediaType::Video);
            if (!videoTracks.empty()) turn = videoTracks.front()->preferredTransform();
            // Only the offsets are lengths. With a width of 1920 encoded at 1280, an offset of
            // 1080 becomes 720, while the turning part stays the same.
            turn.tx *= encoded.width / size.width;
            turn.ty *= encoded.height / size.height;
        }
        // Both tracks must be known before the header is written, so whether there is sound is
        // settled here.
        if (auto failed = open(out, target, optimize, encoded, video->frameDuration(), sound->hasAudio(), turn))
            return failed;
        if (sound->hasAudio()) {
            auto pipe = std::make_shared<AudioPipe>();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                audio_ = pipe;
            }
            // The thread gets the source for itself and borrows the encoder, which stays alive
            // because `run` joins the thread before `out` goes away.
            audioThread = std::thread([this, pipe, source = std::shared_ptr<CompositionAudioSource>(std::move(sound)),
                                       encoder = out.audio.get(), duration] {
                encodeAudio(*pipe, *source, encoder, duration);
            });
        }
        const double frameSeconds = video->frameDuration().seconds();
        const double total = duration.seconds();
        // Needed because the overlay's size was worked out from the composition before any frame
        // existed, and `encodeVideo` expects frames and encoder to agree.
        if (overlay_ && (overlay_->width != int(encoded.width) || overlay_->height != int(encoded.height)))
            return exportError("the animation tool's layers do not fit the video");
        // The first frame is already in hand, so the loop encodes before it asks for the next.
        do {
            if (cancelled_) return std::nullopt;
            if (overlay_) {
                RenderedFrame drawn;
                // The drawn frame keeps the index and time of the composed one, which the pts and
                // the end test rely on.
                if (auto failed = drawOverLayers(frame, &drawn)) return failed;
                frame = std::move(drawn);
            }
            if (auto failed = encodeVideo(out, frame)) return failed;
            // The time at which this frame ends. At 30 frames per second index 0 gives 0.033 s,
            // and sound beginning up to then is written after it.
            const double written = double(frame.index + 1) * frameSeconds;
            if (auto failed = writeAudio(out, written)) return failed;
            progress_ = float(std::min(1.0, written / total));
        } while (video->nextFrame(&frame, &error));
        if (cancelled_) return std::nullopt;
        // `nextFrame` answers false at the end and on a failure alike. With 300 frames the last
        // index is 299 and 299 + 1 = 300 is a proper end; less means the video broke off.
        if (frame.index + 1 < video->frameCount())
            return error.message.empty() ? exportError("the video ended early") : error;
        // libx264 holds frames back to look ahead, so the last packets come only after it has been
        // told that no more will follow.
        if (auto failed = encodeVideo(out, RenderedFrame{})) return failed;  // flush
        if (auto failed = writeAudio(out, -1)) return failed;
        return closeOutput(out, true);
    }

    std::optional<fnd::Error> open(Output& out, const std::string& target, bool optimize, const Size& size,
                                   const Time& frameDuration, bool withAudio, const AffineTransform& turn) {
        struct stat st {};
        // An existing target that is no regular file, such as /dev/null, must not be replaced by a
        // rename.
        out.direct = ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        if (out.direct) {
            out.path = target;
        } else {
            // Beside the target, so the final rename stays on one file system.
            static std::atomic<unsigned> serial{0};
            const auto slash = target.find_last_of('/');
            const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
            const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
            // Process ID and counter keep exports running at the same time apart. For
            // "/tmp/a.mov", process 42 and the first export, it is "/tmp/.a.mov.42-1.part".
            out.path = folder + "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part";
        }
        AVFormatContext* raw = nullptr;
        // The container is named outright, since the ending ".part" would tell FFmpeg nothing
        // about the format.
        if (avformat_alloc_output_context2(&raw, nullptr, "mov", out.path.c_str()) < 0 || !raw)
            return exportError("cannot make the movie container");
        out.format.reset(raw);

        const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
        if (!x264) return exportError("no H.264 encoder");
        out.video.reset(avcodec_alloc_context3(x264));
        AVCodecContext* v = out.video.get();
        v->width = int(size.width);
        v->height = int(size.height);
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        v->color_range = AVCOL_RANGE_MPEG;
        // The 601 matrix, matching the conversion of the frames; players choose their colours by
        // this tag.
        v->colorspace = AVCOL_SPC_SMPTE170M;
        // One tick is one frame, so a frame's index can serve as its pts. A frame duration of
        // 20/600 is reduced to 1/30.
        AVRational tb = {int(frameDuration.value), frameDuration.timescale};
        av_reduce(&tb.num, &tb.den, tb.num, tb.den, 1 << 30);
        v->time_base = tb;
        v->framerate = av_inv_q(tb);
        v->thread_count = preset_.threads;
        // The container keeps the codec's parameter sets in its header, not in the stream, and the
        // encoder has to know this before it is opened.
        if (out.format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The libx264 options take effect when the encoder is opened, so they must be set before
        // avcodec_open2.
        av_opt_set(v->priv_data, "preset", preset_.x264Preset, 0);
        av_opt_set_int(v->priv_data, "crf", preset_.crf, 0);
        if (int ret = avcodec_open2(v, x264, nullptr); ret < 0) return errorOf(ret, "cannot open the H.264 encoder");
        out.videoStream = avformat_new_stream(out.format.get(), nullptr);
        if (!out.videoStream) return exportError("cannot add the video track");
        // Copied after opening, because only then does the encoder have the header data that the
        // track needs.
        avcodec_parameters_from_context(out.videoStream->codecpar, v);
        // A proposal: the muxer may choose another time base when it writes the header, which is
        // why `writePacket` converts the times.
        out.videoStream->time_base = v->time_base;
        if (!turn.isIdentity()) {
            auto* m = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(out.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            if (!m) return exportError("cannot turn the video track");
            // 16.16 fixed point; the last column 2.30 (no projection).
            auto fixed = [](double d) {
                // A number that is not finite becomes 0 and one out of range is held at the 32-bit
                // limits, so the conversion to an integer is defined. 1.0 gives 65536.
                const double scaled =
                    std::isfinite(d) ? std::clamp(d * 65536.0, double(INT32_MIN), double(INT32_MAX)) : 0.0;
                return std::int32_t(std::lround(scaled));
            };
            // The same layout that `transformOf` in Asset.cpp reads back, with a, b, c, d, tx and
            // ty at entries 0, 1, 3, 4, 6 and 7.
            const std::int32_t matrix[9] = {fixed(turn.a), fixed(turn.b), 0, fixed(turn.c), fixed(turn.d), 0,
                                            fixed(turn.tx), fixed(turn.ty), 1 << 30};
            std::memcpy(m, matrix, sizeof matrix);
        }

        if (withAudio) {
            const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
            if (!aac) return exportError("no AAC encoder");
            out.audio.reset(avcodec_alloc_context3(aac));
            AVCodecContext* a = out.audio.get();
            // Planar float, one plane per channel; `encodeAudio` splits the interleaved samples
            // accordingly.
            a->sample_fmt = AV_SAMPLE_FMT_FLTP;
            a->sample_rate = CompositionAudioSource::kSampleRate;
            av_channel_layout_default(&a->ch_layout, CompositionAudioSource::kChannels);
            a->bit_rate = kAudioBitRate;
            // One tick is one sample, so a packet's pts divided by the sample rate is its time in
            // seconds.
            a->time_base = {1, CompositionAudioSource::kSampleRate};
            if (out.format->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (int ret = avcodec_open2(a, aac, nullptr); ret < 0) return errorOf(ret, "cannot open the AAC encoder");
            out.audioStream = avformat_new_stream(out.format.get(), nullptr);
            if (!out.audioStream) return exportError("cannot add the sound track");
            avcodec_parameters_from_context(out.audioStream->codecpar, a);
            out.audioStream->time_base = a->time_base;
        }

        if (int ret = avio_open(&out.format->pb, out.path.c_str(), AVIO_FLAG_WRITE); ret < 0)
            return errorOf(ret, "cannot open the movie file");
        AVDictionary* options = nullptr;
        // Has the muxer move the index to the front when the trailer is written, so playback can
        // begin before the whole file has been loaded.
        if (optimize) av_dict_set(&options, "movflags", "+faststart", 0);
        const int ret = avformat_write_header(out.format.get(), &options);
        // The muxer leaves behind the entries it did not use, and these must be freed whether the
        // header was written or not.
        av_dict_free(&options);
        if (ret < 0) return errorOf(ret, "cannot write the movie header");
        out.headerWritten = true;
        return std::nullopt;
    }

    // Packets the encoder has ready, into the file.
    std::optional<fnd::Error> drain(Output& out, AVCodecContext* encoder, AVStream* stream) {
        while (true) {
            int ret = avcodec_receive_packet(encoder, out.packet.get());
            // EAGAIN means the encoder wants another frame first, EOF that it is empty after the
            // flush; both end the loop without a failure.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return std::nullopt;
            if (ret < 0) return errorOf(ret, "cannot encode the movie");
            // Each picture lasts one frame (the time base): without it the
            // last one has no length and the movie ends a frame early.
            if (encoder == out.video.get() && out.packet->duration <= 0) out.packet->duration = 1;
            if (auto failed = writePacket(out, out.packet.get(), encoder->time_base, stream)) return failed;
        }
    }

    std::optional<fnd::Error> writePacket(Output& out, AVPacket* packet, AVRational from, AVStream* stream) {
        // From encoder ticks to the track's: if the muxer chose 1/15360, pts 3 at 1/30 becomes
        // 1536.
        av_packet_rescale_ts(packet, from, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer orders the packets of both tracks by time and takes over the packet's data,
        // leaving the packet blank for the next use.
        int ret = av_interleaved_write_frame(out.format.get(), packet);
        // Output is buffered, so a full disk may show up in the file's error field while the call
        // itself succeeds.
        if (ret >= 0 && out.format->pb->error < 0) ret = out.format->pb->error;
        return ret < 0 ? std::optional(errorOf(ret, "cannot write the movie")) : std::nullopt;
    }

    // One composed frame into yuv420p and the encoder; no buffer flushes it.
    std::optional<fnd::Error> encodeVideo(Output& out, const RenderedFrame& rendered) {
        AVCodecContext* v = out.video.get();
        // An empty buffer is the end signal: the encoder gets a null frame and `drain` collects
        // what it was holding back.
        if (!rendered.buffer) {
            avcodec_send_frame(v, nullptr);
            return drain(out, v, out.videoStream);
        }
        const vt::PixelBufferRef& b = rendered.buffer;
        const AVPixelFormat format = ffmpegFormat(b->pixelFormat());
        if (format == AV_PIX_FMT_NONE) return exportError("the compositor gave a picture of an unknown format");
        // A drawn picture at the encoded size: one pass of our own (the
        // scaler's general path costs several times more at 1080p).
        const bool direct = format == AV_PIX_FMT_BGRA && b->width() == v->width && b->height() == v->height &&
                            v->width % 2 == 0 && v->height % 2 == 0;
        // Frames need not be alike, as decoded pictures of differing sizes may be handed on; the
        // scaler is rebuilt only when size or format changes.
        if (!direct && (!out.scaler || out.scalerWidth != b->width() || out.scalerHeight != b->height() ||
            out.scalerFormat != format)) {
            out.scaler.reset(makeScaler(b->width(), b->height(), format, v->width, v->height));
            if (!out.scaler) return exportError("cannot convert the composed frames");
            out.scalerWidth = b->width();
            out.scalerHeight = b->height();
            out.scalerFormat = format;
        }
        AVFrame* f = out.frame.get();
        // The buffer is allocated once, at the first frame; later frames write into it again.
        if (!f->data[0]) {
            f->format = AV_PIX_FMT_YUV420P;
            f->width = v->width;
            f->height = v->height;
            if (int ret = av_frame_get_buffer(f, 0); ret < 0) return errorOf(ret, "cannot make a frame");
        }
        // The encoder may still hold the last one.
        if (int ret = av_frame_make_writable(f); ret < 0) return errorOf(ret, "cannot make a frame");
        if (b->lockBaseAddress(true) != 0) return exportError("cannot read a composed frame");
        if (direct) {
            // The planes are described with FFmpeg's own row lengths, which may be padded beyond
            // the picture's width.
            Yuv420Planes planes;
            for (std::size_t p = 0; p < 3; ++p) {
                planes.data[p] = f->data[p];
                planes.bytesPerRow[p] = std::size_t(f->linesize[p]);
            }
            const bool converted = convertBGRAToYuv420(b->baseAddressOfPlane(0), b->bytesPerRowOfPlane(0),
                                                       b->width(), b->height(), planes);
            // Unlocked before the result is tested, so a failed conversion does not leave the
            // picture locked.
            b->unlockBaseAddress(true);
            if (!converted) return exportError("cannot convert the composed frames");
        } else {
            AVFrame* in = out.input.get();
            av_frame_unref(in);
            in->format = format;
            in->width = b->width();
            in->height = b->height();
            // The input frame only borrows the picture's planes and copies nothing, so the picture
            // must stay locked until the scaler is done.
            for (std::size_t p = 0; p < b->planeCount() && p < 4; ++p) {
                in->data[p] = b->baseAddressOfPlane(p);
                in->linesize[p] = int(b->bytesPerRowOfPlane(p));
            }
            const int scaled = sws_scale_frame(out.scaler.get(), f, in);
            // The borrowed pointers are valid only while the picture is locked, so none may be
            // left in the frame after the unlock.
            for (auto& plane : in->data) plane = nullptr;
            b->unlockBaseAddress(true);
            if (scaled < 0) return errorOf(scaled, "cannot convert the composed frames");
        }
        // The encoder's time base is one frame, so the index is the presentation time.
        f->pts = rendered.index;
        if (int ret = avcodec_send_frame(v, f); ret < 0) return errorOf(ret, "cannot encode the movie");
        return drain(out, v, out.videoStream);
    }

    // Encoded sound up to `untilSeconds` (all of it when negative) into the file.
    std::optional<fnd::Error> writeAudio(Output& out, double untilSeconds) {
        if (!audio_) return std::nullopt;
        AudioPipe& pipe = *audio_;
        const double rate = CompositionAudioSource::kSampleRate;
        while (true) {
            ffmpeg::Packet packet;
            {
                std::unique_lock<std::mutex> lock(pipe.mutex);
                // Waits until the next packet is known, because whether more sound belongs before
                // the following picture depends on its time.
                pipe.changed.wait(lock, [&] { return pipe.done || pipe.stop || !pipe.packets.empty(); });
                // Looked at before the stop flag, so that a real encoding error is not lost when
                // the pipe is stopped as well.
                if (pipe.error) return pipe.error;
                if (pipe.stop || cancelled_) return std::nullopt;
                if (pipe.packets.empty()) return std::nullopt;  // done
                // Leaves sound that begins after the picture's end in the queue. With a limit of
                // 0.100 s a packet starting at 0.090 s is written and one at 0.111 s stays for the
                // next call.
                if (untilSeconds >= 0 && double(pipe.packets.front()->pts) / rate > untilSeconds) return std::nullopt;
                packet = std::move(pipe.packets.front());
                pipe.packets.pop_front();
            }
            // There is room again, which the audio thread may be waiting for in `push`.
            pipe.changed.notify_all();
            // Written without the pipe's lock, so a slow disk does not stop the audio thread from
            // queueing.
            if (auto failed = writePacket(out, packet.get(), out.audio->time_base, out.audioStream)) return failed;
        }
    }

    // The audio thread: mixed sound read, encoded, queued (bounded).
    void encodeAudio(AudioPipe& pipe, CompositionAudioSource& source, AVCodecContext* encoder, const Time& duration) {
        // The sound is cut at the composition's length, counted in samples per channel.
        const std::int64_t total = std::llround(duration.seconds() * CompositionAudioSource::kSampleRate);
        // AAC takes frames of a fixed size; a frame size of 0 means the encoder accepts any, and
        // then 1024 is used.
        const int chunk = encoder->frame_size > 0 ? encoder->frame_size : 1024;
        std::vector<float> interleaved(std::size_t(chunk) * CompositionAudioSource::kChannels);
        ffmpeg::Frame frame(av_frame_alloc());
        ffmpeg::Packet packet(av_packet_alloc());
        std::int64_t position = 0;
        // Leaves the reason for the worker. The wake-up comes at the end of the method, together
        // with `done`.
        auto fail = [&](int ret) {
            std::lock_guard<std::mutex> lock(pipe.mutex);
            pipe.error = errorOf(ret, "cannot encode the sound");
        };
        // Moves the packets that are ready into the queue. False means stopped or failed, and
        // nothing more is to be encoded.
        auto push = [&]() -> bool {
            while (true) {
                const int ret = avcodec_receive_packet(encoder, packet.get());
                if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
                if (ret < 0) {
                    fail(ret);
                    return false;
                }
                std::unique_lock<std::mutex> lock(pipe.mutex);
                // This wait holds the thread back to the pace of the video; a stop must end it
                // too, as nobody may be emptying the queue by then.
                pipe.changed.wait(lock, [&] { return pipe.stop || pipe.packets.size() < kAudioQueue; });
                if (pipe.stop) return false;
                // The queue gets a packet of its own, so the local one can be cleared and used for
                // the next.
                pipe.packets.emplace_back(av_packet_clone(packet.get()));
                av_packet_unref(packet.get());
                lock.unlock();
                pipe.changed.notify_all();
            }
        };
        bool ok = true;
        while (ok && position < total && !cancelled_) {
            // The last piece may be shorter: 2500 samples in chunks of 1024 are read as 1024, 1024
            // and 452.
            const std::size_t want = std::size_t(std::min<std::int64_t>(chunk, total - position));
            const std::size_t got = source.read(interleaved.data(), want);
            if (got == 0) break;
            // The encoder may still hold the previous buffer, so it is let go and a new one
            // allocated instead of being written over.
            av_frame_unref(frame.get());
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->nb_samples = int(got);
            frame->sample_rate = encoder->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
            if (int ret = av_frame_get_buffer(frame.get(), 0); ret < 0) {
                fail(ret);
                break;
            }
            for (int c = 0; c < CompositionAudioSource::kChannels; ++c) {
                auto* plane = reinterpret_cast<float*>(frame->data[c]);
                // Interleaved samples lie channel by channel within each moment: with two
                // channels, sample 3 of channel 1 is at 3 * 2 + 1 = 7.
                for (std::size_t i = 0; i < got; ++i) plane[i] = interleaved[i * CompositionAudioSource::kChannels + std::size_t(c)];
            }
            // Counted from the samples actually read, so the times stay exact and do not gather
            // rounding errors.
            frame->pts = position;
            position += std::int64_t(got);
            if (int ret = avcodec_send_frame(encoder, frame.get()); ret < 0) {
                fail(ret);
                break;
            }
            ok = push();
            // A short read means the source has run out. The encoder accepts a short frame only as
            // the last one, so no other may follow.
            if (got < want) break;
        }
        if (ok && !cancelled_) {
            // Brings out the packets the encoder still holds; left out after an error or a cancel,
            // when they would not be written.
            avcodec_send_frame(encoder, nullptr);
            push();
        }
        {
            std::lock_guard<std::mutex> lock(pipe.mutex);
            // Reached on every way out of the loop, since `writeAudio` would otherwise wait for a
            // packet that does not come.
            pipe.done = true;
        }
        pipe.changed.notify_all();
    }

    // Ends the file: the trailer (and the index moved to the front) when
    // `finish`, then the rename onto the target.
    std::optional<fnd::Error> closeOutput(Output& out, bool finish) {
        std::optional<fnd::Error> failure;
        if (out.format) {
            if (finish && out.headerWritten) {
                // Writes the movie's index, without which players cannot find the pictures and
                // sound in the file.
                int ret = av_write_trailer(out.format.get());
                if (ret >= 0 && out.format->pb && out.format->pb->error < 0) ret = out.format->pb->error;
                if (ret < 0) failure = errorOf(ret, "cannot finish the movie");
            }
            if (out.format->pb) {
                // Closing writes out the last buffered bytes, so it can be the first step to
                // report a full disk.
                const int ret = avio_closep(&out.format->pb);
                // An earlier failure keeps its text, as it is closer to the cause.
                if (finish && !failure && ret < 0) failure = errorOf(ret, "cannot finish the movie");
            }
            out.format.reset();
        }
        if (!finish) return std::nullopt;
        std::string target;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            target = outputPath_;
        }
        // Comes after the file is closed, so the target receives a complete movie. Until this
        // moment a movie already there stays untouched.
        if (!failure && !out.direct && std::rename(out.path.c_str(), target.c_str()) != 0)
            failure = fnd::Error::posixFromErrno();
        // From here on `run` ignores a cancel. It is set for a device too, although nothing was
        // renamed there.
        out.renamed = !failure;
        if (failure && !out.direct) std::remove(out.path.c_str());
        return failure;
    }

    std::shared_ptr<const MutableComposition> asset_;
    const Preset& preset_;
    // Guards the settings, the status, the error and the handles `renderer_` and `audio_`.
    // Mutable, so the const getters can lock it.
    mutable std::mutex mutex_;
    std::shared_ptr<const MutableVideoComposition> videoComposition_;
    std::shared_ptr<const AudioMix> audioMix_;
    std::string outputPath_;
    std::string fileType_;
    bool optimize_ = false;
    bool started_ = false;
    AssetExportSessionStatus status_ = AssetExportSessionStatus::Unknown;
    fnd::Error error_;
    // Atomic, together with the cancel flag: both are used across threads without the lock, the
    // flag inside the encoding loops.
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> cancelled_{false};
    // Owned here while the export runs so that `cancelExport` can stop it; `run` takes it out at
    // the end.
    std::unique_ptr<VideoCompositionRenderer> renderer_;
    // Shared with the audio thread, which holds the pipe for as long as it runs. Stays null when
    // the composition has no sound.
    std::shared_ptr<AudioPipe> audio_;
    std::shared_ptr<LayerOverlay> overlay_;  // set before the worker starts; the worker's afterwards
    ffmpeg::Scaler layerScaler_;             // the worker's
    std::thread worker_;
};

}  // namespace

// An unknown preset name gives null. A missing composition is not noticed here but fails the
// export with a reason in `write`.
std::shared_ptr<AssetExportSession> AssetExportSession::make(std::shared_ptr<const MutableComposition> asset,
                                                             const std::string& presetName) {
    const Preset* preset = presetNamed(presetName);
    if (!preset) return nullptr;
    return std::make_shared<ExportSession>(std::move(asset), *preset);
}

// Applies the same fit as the export, so a caller learns the movie's size beforehand. The size is
// zero for an unknown preset or an empty render size.
Size AssetExportSession::outputSizeForPreset(const std::string& presetName, const Size& renderSize) {
    const Preset* preset = presetNamed(presetName);
    return preset ? fitInto(*preset, renderSize) : Size{};
}

bool AssetExportSession::settingsForPreset(const std::string& presetName, ExportPresetSettings* settings) {
    const Preset* preset = presetNamed(presetName);
    if (!preset) return false;
    // `settings` may be null when the caller only wants to know whether the preset exists.
    if (settings) *settings = {preset->maxWidth, preset->maxHeight, preset->crf, preset->x264Preset, preset->threads};
    return true;
}

}  // namespace av
