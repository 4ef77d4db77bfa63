/*
 * Renders the frames of a player item, either in sequence with two threads or singly on request.
 * In sequence, a decoding thread fills a short queue, a composing thread hands its frames on, and
 * the outcomes land in a channel keyed by frame index, from which the consumer takes them in
 * order. The queue length and the number of frames handed on but not yet taken hold the threads
 * back. Both ways share the step that passes a source frame through, gives black or asks the
 * compositor, and both need their setup to succeed first.
 */
#include "av/VideoCompositionRenderer.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "av/CompositionReader.h"

namespace av {

namespace {

__extension__ using Wide = __int128;

// Output buffers of the compositor's format, at most `limit` out at once.
class RenderContext final : public VideoCompositionRenderContext {
public:
    RenderContext(int width, int height, double scale, std::uint32_t format, std::size_t limit, bool sourceFrames)
        : scale_(scale), format_(format), limit_(limit), sourceFrames_(sourceFrames),
          pool_(vt::PixelBufferPool::create(width, height, format, limit)) {}
    Size size() const override { return {double(pool_->width()), double(pool_->height())}; }
    double renderScale() const override { return scale_; }
    std::uint32_t pixelFormat() const override { return format_; }
    // Gives null at the limit instead of waiting. With 10 buffers allocated and 3 back in the
    // pool, 7 are out.
    vt::PixelBufferRef newPixelBuffer() override {
        // The pool keeps every returned buffer (maxFree = limit), so this counts those still out.
        if (pool_->allocationCount() - pool_->freeCount() >= limit_) return nullptr;
        return pool_->makeBuffer();
    }
    bool acceptsSourceFrames() const override { return sourceFrames_; }

private:
    double scale_;
    std::uint32_t format_;
    std::size_t limit_;
    bool sourceFrames_;
    std::shared_ptr<vt::PixelBufferPool> pool_;
};

struct Outcome {
    vt::PixelBufferRef buffer;
    std::optional<fnd::Error> error;
};

// Where finished requests land, by frame index; outlives a renderer that a
// compositor still holds requests of.
struct ResultChannel {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::int64_t, Outcome> results;

    void deliver(std::int64_t index, Outcome outcome) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // An outcome already stored for this index stays; `emplace` does not replace it.
            results.emplace(index, std::move(outcome));
        }
        changed.notify_all();
    }
};

// '420f' copies of source frames decoded as 'y420', for the compositors
// that draw them; one pool of the last size, shared by the requests.
class SourceConversions {
public:
    vt::PixelBufferRef fullRange(vt::PixelBuffer& picture) {
        std::shared_ptr<vt::PixelBufferPool> pool;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A picture of another size replaces the pool. Requests still copying keep the old one
            // alive through their own pointer.
            if (!pool_ || pool_->width() != picture.width() || pool_->height() != picture.height())
                pool_ = vt::PixelBufferPool::create(picture.width(), picture.height(),
                                                    vt::kPixelFormat_420YpCbCr8BiPlanarFullRange, kIdle);
            pool = pool_;
        }
        // Copied outside the lock, so that requests can convert at the same time.
        return fullRangeBiPlanarCopy(picture, *pool);
    }

private:
    static constexpr std::size_t kIdle = 4;
    std::mutex mutex_;
    std::shared_ptr<vt::PixelBufferPool> pool_;
};

// One frame's work for the compositor, with the sources it may draw. The first finishing call
// decides the outcome. The channel is held weakly, so a request may outlive its consumer, and its
// result is then dropped.
class CompositionRequest final : public AsynchronousVideoCompositionRequest {
public:
    CompositionRequest(std::int64_t index, Time time, std::map<std::int32_t, vt::PixelBufferRef> sources,
                       std::shared_ptr<const VideoCompositionInstruction> instruction,
                       std::shared_ptr<VideoCompositionRenderContext> context, std::weak_ptr<ResultChannel> channel,
                       std::shared_ptr<SourceConversions> conversions)
        : index_(index), time_(time), sources_(std::move(sources)), instruction_(std::move(instruction)),
          context_(std::move(context)), channel_(std::move(channel)), conversions_(std::move(conversions)) {}

    std::shared_ptr<VideoCompositionRenderContext> renderContext() const override { return context_; }
    Time compositionTime() const override { return time_; }
    std::vector<std::int32_t> sourceTrackIDs() const override { return instruction_->requiredSourceTrackIDs(); }
    vt::PixelBufferRef sourceFrameByTrackID(std::int32_t trackID) const override {
        vt::PixelBufferRef frame = decodedSourceFrameByTrackID(trackID);
        // A missing frame or one in another format goes out as it is; only the planar format needs
        // a copy.
        if (!frame || frame->pixelFormat() != vt::kPixelFormat_420YpCbCr8Planar) return frame;
        // A frame left as decoded that the compositor draws after all: converted once, here.
        std::lock_guard<std::mutex> lock(convertedMutex_);
        // The lock covers the conversion too, so two threads that draw the same track share one
        // copy. An entry left null is tried again at the next call.
        auto& converted = converted_[trackID];
        if (!converted && conversions_) converted = conversions_->fullRange(*frame);
        return converted;
    }
    vt::PixelBufferRef decodedSourceFrameByTrackID(std::int32_t trackID) const override {
        auto it = sources_.find(trackID);
        return it == sources_.end() ? nullptr : it->second;
    }
    std::shared_ptr<const VideoCompositionInstruction> videoCompositionInstruction() const override {
        return instruction_;
    }
    void finishWithComposedVideoFrame(const vt::PixelBufferRef& frame) override {
        // A null picture becomes an error, so the consumer does not take it for a rendered frame.
        if (!frame) {
            finish({nullptr, fnd::Error{kAVErrorDomain, -11800, "the compositor finished a frame without a picture"}});
            return;
        }
        finish({frame, std::nullopt});
    }
    void finishWithError(const fnd::Error& error) override { finish({nullptr, error}); }
    void finishCancelledRequest() override {
        finish({nullptr, fnd::Error{kAVErrorDomain, -11800, "the compositor cancelled a frame"}});
    }

private:
    void finish(Outcome outcome) {
        // The exchange lets exactly one call through, even when finishing and cancelling race on
        // different threads.
        if (finished_.exchange(true)) return;
        // The sources go now: the decoder's pool wants them back.
        if (auto channel = channel_.lock()) channel->deliver(index_, std::move(outcome));
    }

    std::int64_t index_;
    Time time_;
    std::map<std::int32_t, vt::PixelBufferRef> sources_;
    std::shared_ptr<const VideoCompositionInstruction> instruction_;
    std::shared_ptr<VideoCompositionRenderContext> context_;
    std::weak_ptr<ResultChannel> channel_;
    std::shared_ptr<SourceConversions> conversions_;
    mutable std::mutex convertedMutex_;
    mutable std::map<std::int32_t, vt::PixelBufferRef> converted_;
    std::atomic<bool> finished_{false};
};

// Gives null when the buffer cannot be created or locked.
vt::PixelBufferRef blackFrame(int width, int height, std::uint32_t format) {
    auto b = vt::PixelBuffer::create(width, height, format);
    if (!b || b->lockBaseAddress() != 0) return nullptr;
    for (std::size_t p = 0; p < b->planeCount(); ++p) {
        std::uint8_t* base = b->baseAddressOfPlane(p);
        // Counts whole rows, padding included.
        const std::size_t bytes = b->bytesPerRowOfPlane(p) * std::size_t(b->heightOfPlane(p));
        if (format == vt::kPixelFormat_32BGRA) {
            for (std::size_t i = 0; i + 3 < bytes; i += 4) {
                base[i] = base[i + 1] = base[i + 2] = 0;
                // The fourth byte of a BGRA pixel is alpha, so the black is opaque.
                base[i + 3] = 255;
            }
        } else {
            // Plane 0 is taken as luma and the others as chroma, where 128 is neutral: full-range
            // black.
            std::memset(base, p == 0 ? 0 : 128, bytes);
        }
    }
    b->unlockBaseAddress();
    return b;
}

// What the renderer and the frame reader share: the compositor and its context.
struct Composer {
    std::shared_ptr<const MutableVideoComposition> videoComposition;
    std::shared_ptr<VideoCompositing> compositor;
    std::shared_ptr<RenderContext> context;
    std::int32_t firstVideoTrack = 0;
    Size pixelSize;
    vt::PixelBufferRef black;
    bool sourceFrames = false;
    std::shared_ptr<SourceConversions> conversions = std::make_shared<SourceConversions>();

    // `takesSourceFrames`: the consumer takes source frames as they are (the context's acceptsSourceFrames).
    bool setUp(const PlayerItem& item, std::size_t bufferLimit, bool takesSourceFrames, fnd::Error* error) {
        auto fail = [&](const std::string& message) {
            if (error) *error = fnd::Error{kAVErrorDomain, -11800, message};
            return false;
        };
        sourceFrames = takesSourceFrames;
        if (!item.asset) return fail("no composition to render");
        auto videoTracks = item.asset->tracksWithMediaType(MediaType::Video);
        if (videoTracks.empty()) return fail("the composition has no video track");
        firstVideoTrack = videoTracks.front()->trackID();
        videoComposition = item.videoComposition;
        // Without a video composition there is neither compositor nor context, and the first video
        // track is shown at the composition's natural size.
        if (!videoComposition) {
            pixelSize = item.asset->naturalSize();
            return true;
        }
        // A scale of zero or less counts as 1. A 1920 by 1080 render size at 0.5 gives 960 by 540
        // pixels.
        const double scale = videoComposition->renderScale() > 0 ? videoComposition->renderScale() : 1.0;
        const int w = int(std::lround(videoComposition->renderSize().width * scale));
        const int h = int(std::lround(videoComposition->renderSize().height * scale));
        if (w < 1 || h < 1 || w > 8192 || h > 8192) return fail("the render size is invalid");
        pixelSize = {double(w), double(h)};
        if (videoComposition->customVideoCompositorFactory())
            compositor = videoComposition->customVideoCompositorFactory()();
        std::uint32_t format = vt::kPixelFormat_32BGRA;
        if (compositor) {
            // The first format the compositor lists is used, and BGRA when it lists none.
            const auto wanted = compositor->requiredPixelBufferAttributesForRenderContext().pixelFormats;
            if (!wanted.empty()) format = wanted.front();
        }
        context = std::make_shared<RenderContext>(w, h, scale, format, bufferLimit, takesSourceFrames);
        // A trial buffer shows early whether the format can be allocated. It is let go at once, so
        // it does not count against the limit.
        if (!context->newPixelBuffer()) return fail("the compositor's output format is not supported");
        // The compositor gets its context here, before its first request.
        if (compositor) compositor->renderContextChanged(context);
        return true;
    }

    // Whether the frames at `time` may stay as decoded: they go to the
    // consumer as they are, or to a compositor that hands them on.
    bool takesDecodedFrames(const Time& time) const {
        // A consumer that does not take source frames gets converted ones whatever the compositor
        // would do.
        if (!sourceFrames) return false;
        if (!videoComposition) return true;
        if (!compositor) return false;
        const auto instruction = videoComposition->instructionAtTime(time);
        // Decided per instruction: the same compositor may hand frames on in one and draw them in
        // another.
        return instruction && compositor->handsOnSourceFrames(*instruction);
    }

    vt::PixelBufferRef blackAt(const vt::PixelBufferRef& like) {
        // Made once and then given out for each gap, so the same buffer can be out several times.
        // No lock guards it: the sequential renderer gets here only from its composing thread.
        if (black) return black;
        int w = int(pixelSize.width), h = int(pixelSize.height);
        if ((w < 1 || h < 1) && like) {
            w = like->width();
            h = like->height();
        }
        // With no usable size at all, a small 16:9 picture stands in.
        if (w < 1 || h < 1) w = 64, h = 36;
        // The format follows the path: BGRA where there is a render context, full-range 4:2:0
        // where source frames pass straight through.
        black = blackFrame(w, h, context ? vt::kPixelFormat_32BGRA : vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
        return black;
    }

    // Hands the frame at `time` on: to the compositor, or straight to the channel.
    void compose(std::int64_t index, const Time& time, std::map<std::int32_t, vt::PixelBufferRef> sources,
                 const std::shared_ptr<ResultChannel>& channel) {
        if (!videoComposition) {
            auto it = sources.find(firstVideoTrack);
            // A track without a picture at this time, by a missing or a null entry, gives black
            // and not an error.
            vt::PixelBufferRef frame = it != sources.end() && it->second ? it->second : blackAt(nullptr);
            channel->deliver(index, {frame, std::nullopt});
            return;
        }
        auto instruction = videoComposition->instructionAtTime(time);
        if (!instruction || !compositor) {
            // Nothing to draw with: a gap between instructions is black.
            channel->deliver(index, {blackAt(nullptr), std::nullopt});
            return;
        }
        std::map<std::int32_t, vt::PixelBufferRef> wanted;
        for (std::int32_t id : instruction->requiredSourceTrackIDs()) {
            auto it = sources.find(id);
            // A required track that has no entry is left out, and the request then answers null
            // for it.
            if (it != sources.end()) wanted.emplace(id, it->second);
        }
        // The result may arrive on another thread or before this call returns, so callers hold no
        // lock the delivery needs.
        compositor->startVideoCompositionRequest(std::make_shared<CompositionRequest>(
            index, time, std::move(wanted), std::move(instruction), context, channel, conversions));
    }
};

// Falls back to 30 frames a second when there is no video composition or its frame duration is
// invalid or not positive.
Time frameDurationOf(const PlayerItem& item) {
    if (item.videoComposition && item.videoComposition->frameDuration().isValid() &&
        item.videoComposition->frameDuration().value > 0)
        return item.videoComposition->frameDuration();
    return Time::make(1, 30);
}

// The sequential renderer. `mutex_` guards the queue, the in-flight count and the start flag,
// while the channel's own mutex guards the outcomes. The two are not held together, so their order
// cannot deadlock. Frames must be taken from a single thread.
class Renderer final : public VideoCompositionRenderer {
public:
    Renderer(PlayerItem item, int maxInFlight) : item_(std::move(item)), maxInFlight_(maxInFlight > 0 ? maxInFlight : 1) {}

    ~Renderer() override {
        // Cancelling comes first because it wakes both threads; a join on one still waiting for
        // room would not return. Both must end before the members they use go.
        cancel();
        if (decoder_.joinable()) decoder_.join();
        if (composer_.joinable()) composer_.join();
    }

    bool setUp(fnd::Error* error) {
        // The compositor's buffers: those in flight, those decoded ahead, and the one being encoded.
        // The encoder scales and converts whatever it is given: a source frame may pass as it is.
        if (!composer.setUp(item_, std::size_t(maxInFlight_) + kDecodeAhead + 4, true, error)) return false;
        // The composer's setup has already refused an item without an asset, so the dereference
        // holds.
        source_ = CompositionVideoFrameSource::make(*item_.asset, error);
        if (!source_) return false;
        frameDuration_ = frameDurationOf(item_);
        const Time d = item_.asset->duration();
        if (d.isValid() && d.value > 0) {
            const Wide num = Wide(d.value) * frameDuration_.timescale;
            const Wide den = Wide(d.timescale) * frameDuration_.value;
            // Rounded up, so a partial last frame counts. For 1001/1000 s at 1/30 s this is (30030
            // + 999) / 1000 = 31 frames, and for exactly 1 s it is 30. The wide type keeps the
            // products from overflowing. Without a positive duration the count stays 0.
            frameCount_ = std::int64_t((num + den - 1) / den);
        }
        return true;
    }

    Time frameDuration() const override { return frameDuration_; }
    std::int64_t frameCount() const override { return frameCount_; }
    Size renderPixelSize() const override { return composer.pixelSize; }

    void start() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // `nextFrame` calls this each time, so only the first call may start the threads.
        if (started_) return;
        started_ = true;
        decoder_ = std::thread([this] { decodeLoop(); });
        composer_ = std::thread([this] { composeLoop(); });
    }

    bool nextFrame(RenderedFrame* frame, fnd::Error* error) override {
        start();
        // The end gives false and leaves `error` alone, as cancelling does, so a caller that
        // cleared it can tell both from a failed frame.
        if (next_ >= frameCount_) return false;
        Outcome outcome;
        {
            std::unique_lock<std::mutex> lock(channel_->mutex);
            // Waits for this very index: if frame 5 is finished before frame 4, it stays in the
            // map until its turn.
            channel_->changed.wait(lock, [&] { return cancelled_.load() || channel_->results.count(next_) > 0; });
            if (cancelled_) return false;
            auto it = channel_->results.find(next_);
            outcome = std::move(it->second);
            channel_->results.erase(it);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The place is freed when the frame is taken, not when the compositor finishes it.
            // Finished frames waiting here therefore count too, which keeps the map from growing
            // past the limit.
            --inFlight_;
        }
        // Wakes the composing thread, which may be waiting for this place.
        changed_.notify_all();
        if (outcome.error) {
            if (error) *error = *outcome.error;
            // One failed frame ends the whole run. `next_` stays where it is, and later calls give
            // false.
            cancel();
            return false;
        }
        if (frame) *frame = {next_, frameTime(next_), std::move(outcome.buffer)};
        ++next_;
        return true;
    }

    void cancel() override {
        if (cancelled_.exchange(true)) return;
        {
            // Empty on purpose: a thread may have tested the flag but not yet gone to sleep.
            // Taking the mutex waits until it sleeps, so the notification below cannot be lost.
            std::lock_guard<std::mutex> lock(mutex_);
        }
        changed_.notify_all();
        {
            // The same step for a consumer waiting in `nextFrame`, which sleeps on the channel's
            // mutex.
            std::lock_guard<std::mutex> lock(channel_->mutex);
        }
        channel_->changed.notify_all();
        // Called with no lock held, since a compositor may finish its requests from inside this
        // call and each delivery locks the channel.
        if (composer.compositor) composer.compositor->cancelAllPendingVideoCompositionRequests();
    }

    Composer composer;

private:
    static constexpr std::size_t kDecodeAhead = 3;

    struct Decoded {
        std::int64_t index;
        Time time;
        std::map<std::int32_t, vt::PixelBufferRef> sources;
    };

    // Computed from the index and not by adding up, so no error builds up: frame 45 at 1001/30000
    // s is at 45045/30000 s.
    Time frameTime(std::int64_t i) const { return Time::make(frameDuration_.value * i, frameDuration_.timescale); }

    void decodeLoop() {
        for (std::int64_t i = 0; i < frameCount_ && !cancelled_; ++i) {
            const Time t = frameTime(i);
            // Decoded before waiting for room and without the lock. One more frame than the queue
            // holds can thus be ready: three queued and one in hand.
            Decoded d{i, t, composer.takesDecodedFrames(t) ? source_->decodedFramesAtTime(t) : source_->framesAtTime(t)};
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return cancelled_.load() || decoded_.size() < kDecodeAhead; });
            if (cancelled_) return;
            decoded_.push_back(std::move(d));
            lock.unlock();
            // The variable is shared by both threads, so all are woken and each tests its own
            // condition.
            changed_.notify_all();
        }
    }

    void composeLoop() {
        for (std::int64_t i = 0; i < frameCount_; ++i) {
            Decoded d;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] {
                    // Needs both a decoded frame and a free place. With a limit of 2 and two
                    // frames not yet taken, the queue fills and the decoder stops as well.
                    return cancelled_.load() || (!decoded_.empty() && inFlight_ < maxInFlight_);
                });
                if (cancelled_) return;
                d = std::move(decoded_.front());
                decoded_.pop_front();
                // Counted before the frame is handed on, so a result taken at once cannot bring
                // the count below zero.
                ++inFlight_;
            }
            // The queue has room again for the decoding thread.
            changed_.notify_all();
            // Runs without `mutex_`, so a slow compositor does not hold up the decoder or the
            // consumer.
            composer.compose(d.index, d.time, std::move(d.sources), channel_);
        }
    }

    PlayerItem item_;
    int maxInFlight_;
    std::unique_ptr<CompositionVideoFrameSource> source_;
    Time frameDuration_;
    std::int64_t frameCount_ = 0;
    std::shared_ptr<ResultChannel> channel_ = std::make_shared<ResultChannel>();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Decoded> decoded_;
    int inFlight_ = 0;  // handed to the compositor and not yet taken by nextFrame
    bool started_ = false;
    std::atomic<bool> cancelled_{false};
    std::int64_t next_ = 0;  // nextFrame's thread only
    std::thread decoder_, composer_;
};

// Renders single frames at any time asked for, with no threads of its own. Each call blocks until
// its frame is finished.
class FrameReader final : public PlayerItemFrameReader {
public:
    // The limit on compositor buffers out at once: with eight still held, the context gives null
    // for a ninth.
    static constexpr std::size_t kHeldFrames = 8;
    explicit FrameReader(PlayerItem item) : item_(std::move(item)) {}

    bool setUp(fnd::Error* error) {
        // This consumer does not take source frames as decoded, so `frameAtTime` asks the source
        // for the converted kind.
        if (!composer_.setUp(item_, kHeldFrames, false, error)) return false;
        source_ = CompositionVideoFrameSource::make(*item_.asset, error);
        return bool(source_);
    }

    Time frameDuration() const override { return frameDurationOf(item_); }
    Size renderPixelSize() const override { return composer_.pixelSize; }

    vt::PixelBufferRef frameAtTime(const Time& t, fnd::Error* error) override {
        // A new channel for each call keeps its one result, at index 0, apart from those of other
        // calls.
        auto channel = std::make_shared<ResultChannel>();
        composer_.compose(0, t, source_->framesAtTime(t), channel);
        Outcome outcome;
        {
            std::unique_lock<std::mutex> lock(channel->mutex);
            // There is no time limit, so the compositor has to finish or cancel each request for
            // this to return.
            channel->changed.wait(lock, [&] { return !channel->results.empty(); });
            outcome = std::move(channel->results.begin()->second);
        }
        if (outcome.error && error) *error = *outcome.error;
        // Null after an error, because failing outcomes carry no buffer.
        return outcome.buffer;
    }

private:
    PlayerItem item_;
    Composer composer_;
    std::unique_ptr<CompositionVideoFrameSource> source_;
};

}  // namespace

std::unique_ptr<VideoCompositionRenderer> VideoCompositionRenderer::make(const PlayerItem& item, fnd::Error* error,
                                                                         int maxInFlight) {
    auto renderer = std::make_unique<Renderer>(item, maxInFlight);
    // Nothing is decoded yet: the threads start with `start` or the first `nextFrame`.
    if (!renderer->setUp(error)) return nullptr;
    return renderer;
}

std::unique_ptr<PlayerItemFrameReader> PlayerItemFrameReader::make(const PlayerItem& item, fnd::Error* error) {
    auto reader = std::make_unique<FrameReader>(item);
    if (!reader->setUp(error)) return nullptr;
    return reader;
}

}  // namespace av
