#include "av/ImageGenerator.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "FFmpegHandles.h"
#include "ui/Image.h"

namespace av {
namespace {

// Pictures larger than this are refused (a damaged header asks for anything).
constexpr int kMaxSide = 8192;
// Packets read before giving up on a picture (the one-off form).
constexpr int kMaxPackets = 2000;
// The keeping decoder gives up on a damaged stretch after this many packets
// sent with no picture coming out, or read past the time asked without the
// picture shown then coming out. Both stay far above what the B-frame and
// thread delay of a 60 a second clip holds back.
constexpr int kMaxPacketsWithoutPicture = 512;
constexpr int kMaxPacketsPastTarget = 256;
// Seeks further back when the key frame found shows its first picture after
// the time asked (decoded before it, shown after it).
constexpr int kMaxSeekRetries = 4;
// Times far outside any file, kept clear of overflow when moved by the start.
constexpr std::int64_t kFarTicks = std::int64_t(1) << 60;

// The size of a w × h picture fitting `box` keeping its aspect, never
// enlarged, sides rounded to nearest; a side of the box that is not above
// zero bounds nothing.
std::pair<int, int> fitted(int w, int h, const Size& box) {
    double s = 1;
    if (box.width > 0 && std::isfinite(box.width)) s = std::min(s, box.width / w);
    if (box.height > 0 && std::isfinite(box.height)) s = std::min(s, box.height / h);
    return {std::max(1, int(std::lround(w * s))), std::max(1, int(std::lround(h * s)))};
}

// The frame scaled to w × h native 0xAARRGGBB pixels (opaque, so
// premultiplied as they are) into `pixels`, through the cached `scaler`.
bool scalePicture(const AVFrame& frame, int w, int h, ffmpeg::Scaler& scaler, std::vector<std::uint32_t>& pixels) {
    if (frame.width <= 0 || frame.height <= 0 || frame.width > kMaxSide || frame.height > kMaxSide) return false;
    scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height, AVPixelFormat(frame.format), w, h,
                                      AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return false;
    pixels.resize(std::size_t(w) * std::size_t(h));
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    int stride[4] = {w * 4, 0, 0, 0};
    return sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, dst, stride) > 0;
}

// The pixel grid's turn by a preferred transform with entries of -1, 0 and
// 1 (quarter and half turns, mirrors); any other transform shows the
// picture as it is.
struct Turn {
    int a = 1, b = 0, c = 0, d = 1;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    bool swapsSides() const { return a == 0; }
};

Turn turnOf(const AffineTransform& t) {
    auto unit = [](double v, int& out) {
        for (int u : {-1, 0, 1})
            if (std::abs(v - u) < 1e-3) {
                out = u;
                return true;
            }
        return false;
    };
    Turn r;
    if (!unit(t.a, r.a) || !unit(t.b, r.b) || !unit(t.c, r.c) || !unit(t.d, r.d)) return {};
    const bool straight = r.a != 0 && r.d != 0 && r.b == 0 && r.c == 0;
    const bool quarter = r.a == 0 && r.d == 0 && r.b != 0 && r.c != 0;
    return straight || quarter ? r : Turn{};
}

// `src` (w × h) drawn through the turn into `dst`: pixel (x, y) goes to
// (a·x + c·y, b·x + d·y), moved back into the picture.
void turnPixels(const std::vector<std::uint32_t>& src, int w, int h, const Turn& t, std::vector<std::uint32_t>& dst) {
    const int outWidth = t.swapsSides() ? h : w;
    const int offX = -std::min(0, t.a) * (w - 1) - std::min(0, t.c) * (h - 1);
    const int offY = -std::min(0, t.b) * (w - 1) - std::min(0, t.d) * (h - 1);
    dst.resize(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst[std::size_t(t.b * x + t.d * y + offY) * std::size_t(outWidth) + std::size_t(t.a * x + t.c * y + offX)] =
                src[std::size_t(y) * std::size_t(w) + std::size_t(x)];
}

std::shared_ptr<ui::Image> imageOf(const std::vector<std::uint32_t>& pixels, int w, int h) {
    return ui::Image::fromARGB32Premultiplied(pixels.data(), w, h);
}

std::shared_ptr<ui::Image> toImage(const AVFrame& frame, int maxSide) {
    if (frame.width <= 0 || frame.height <= 0) return nullptr;
    const auto [w, h] = maxSide > 0 ? fitted(frame.width, frame.height, Size{double(maxSide), double(maxSide)})
                                    : std::pair{frame.width, frame.height};
    ffmpeg::Scaler scaler;
    std::vector<std::uint32_t> pixels;
    return scalePicture(frame, w, h, scaler, pixels) ? imageOf(pixels, w, h) : nullptr;
}

// The first video stream, as the asset numbers its tracks (a cover picture is none).
int firstVideoStream(const AVFormatContext& format) {
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& s = *format.streams[i];
        if (s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s.disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return -1;
}

fnd::Error generatorError(std::int64_t code, std::string text) {
    return fnd::Error{kAVErrorDomain, code, std::move(text)};
}

}  // namespace

std::shared_ptr<ui::Image> copyImageAtTime(const std::string& path, double seconds, int maxSide) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    ffmpeg::Format format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return nullptr;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec) return nullptr;
    AVStream* stream = format->streams[index];
    ffmpeg::Codec decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    std::int64_t target = AV_NOPTS_VALUE;
    if (seconds > 0 && std::isfinite(seconds) && stream->time_base.num > 0) {
        target = std::int64_t(seconds * stream->time_base.den / stream->time_base.num);
        av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD);
    }
    ffmpeg::Packet packet(av_packet_alloc());
    ffmpeg::Frame frame(av_frame_alloc());
    if (!packet || !frame) return nullptr;
    auto take = [&]() -> std::shared_ptr<ui::Image> {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            const std::int64_t pts = frame->best_effort_timestamp;
            if (target == AV_NOPTS_VALUE || pts == AV_NOPTS_VALUE || pts >= target)
                if (auto image = toImage(*frame, maxSide)) return image;
            av_frame_unref(frame.get());
        }
        return nullptr;
    };
    for (int read = 0; read < kMaxPackets && av_read_frame(format.get(), packet.get()) >= 0; ++read) {
        const bool ours = packet->stream_index == index;
        if (ours) avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (!ours) continue;
        if (auto image = take()) return image;
    }
    avcodec_send_packet(decoder.get(), nullptr);  // the pictures still inside the decoder
    return take();
}

// The open file and decoder of the first video track, and where they stand:
// `shown` is the last picture decoded whose time is not after the last time
// asked, `ahead` the one decoded after it (kept for a later time). Both are
// held by reference; only the picture given is scaled.
struct AssetImageGenerator::Decoder {
    ffmpeg::Format format;
    ffmpeg::Codec codec;
    ffmpeg::Packet packet;
    ffmpeg::Frame shown, ahead, incoming;
    ffmpeg::Scaler scaler;
    std::vector<std::uint32_t> pixels, turned;
    AVStream* stream = nullptr;
    int index = -1;
    std::int64_t origin = 0;  // the stream's first time: the track's zero
    bool hasShown = false, hasAhead = false;
    std::int64_t shownPts = 0, aheadPts = 0;
    // The decode time of the last packet sent; at the start the first key
    // frame's, after a seek none.
    std::int64_t lastSent = INT64_MIN;
    bool beginning = true;  // decoding began at the first key frame
    bool lost = false;      // a damaged stretch was given up: the next picture seeks
    // Where the stream was found to end: the time after its last picture.
    std::optional<std::int64_t> endPts;

    static std::unique_ptr<Decoder> open(const std::string& path, fnd::Error* error);
    // The picture shown at `target` (stream ticks) and its time in `pts`;
    // none when nothing decodes.
    const AVFrame* pictureAt(std::int64_t target, std::int64_t& pts);
    std::shared_ptr<ui::Image> image(const AVFrame& frame, const Size& box, const Turn& turn);
    std::int64_t ticksOf(const Time& t) const;
    Time timeOf(std::int64_t pts) const;

private:
    bool mustSeek(std::int64_t target) const;
    void seek(std::int64_t ts);
    void advance(std::int64_t target);
    void sendNext(std::int64_t target, int& pastTarget);
    std::int64_t keyBefore(std::int64_t ts) const;
    std::int64_t ptsOf(const AVFrame& frame) const;
    void noteEnd(const AVFrame& last);
};

std::unique_ptr<AssetImageGenerator::Decoder> AssetImageGenerator::Decoder::open(const std::string& path,
                                                                                 fnd::Error* error) {
    auto fail = [&](std::int64_t code, const std::string& text) -> std::unique_ptr<Decoder> {
        if (error) *error = generatorError(code, text + ": " + path);
        return nullptr;
    };
    av_log_set_level(AV_LOG_QUIET);  // damaged files are answered with an error, not console lines
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return fail(kErrorDecodeFailed, "cannot open");
    auto d = std::make_unique<Decoder>();
    d->format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return fail(kErrorDecodeFailed, "no readable streams");
    d->index = firstVideoStream(*raw);
    if (d->index < 0) return fail(kErrorNoVideoTrack, "no video track");
    d->stream = raw->streams[d->index];
    if (d->stream->time_base.num <= 0 || d->stream->time_base.den <= 0) return fail(kErrorDecodeFailed, "no time base");
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (int(i) != d->index) raw->streams[i]->discard = AVDISCARD_ALL;
    const AVCodec* codec = avcodec_find_decoder(d->stream->codecpar->codec_id);
    d->codec.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!d->codec || avcodec_parameters_to_context(d->codec.get(), d->stream->codecpar) < 0)
        return fail(kErrorDecodeFailed, "no decoder");
    d->codec->thread_count = 0;  // libavcodec's own choice, as a plain decoding loop makes it
    if (avcodec_open2(d->codec.get(), codec, nullptr) < 0) return fail(kErrorDecodeFailed, "no decoder");
    d->packet.reset(av_packet_alloc());
    d->shown.reset(av_frame_alloc());
    d->ahead.reset(av_frame_alloc());
    d->incoming.reset(av_frame_alloc());
    if (!d->packet || !d->shown || !d->ahead || !d->incoming) return fail(kErrorDecodeFailed, "out of memory");
    if (d->stream->start_time != AV_NOPTS_VALUE && d->stream->start_time > 0) d->origin = d->stream->start_time;
    if (avformat_index_get_entries_count(d->stream) > 0) d->lastSent = avformat_index_get_entry(d->stream, 0)->timestamp;
    return d;
}

std::int64_t AssetImageGenerator::Decoder::ticksOf(const Time& t) const {
    // Ages away: before the first picture or past the last, whatever the scale.
    if (std::abs(t.seconds()) > 1e9) return origin + (t.value > 0 ? kFarTicks : -kFarTicks);
    const std::int64_t ticks = av_rescale_q_rnd(t.value, AVRational{1, t.timescale}, stream->time_base,
                                                AVRounding(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX));
    return origin + std::clamp(ticks, -kFarTicks, kFarTicks);
}

Time AssetImageGenerator::Decoder::timeOf(std::int64_t pts) const {
    const std::int64_t value = std::max<std::int64_t>(0, pts - origin);
    const AVRational base = stream->time_base;
    // The stream's own scale when it fits, else 600 a second.
    if (base.num == 1 && base.den > 0 && base.den <= INT32_MAX) return Time::make(value, std::int32_t(base.den));
    return Time::makeWithSeconds(double(value) * av_q2d(base));
}

std::int64_t AssetImageGenerator::Decoder::ptsOf(const AVFrame& frame) const {
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE) return frame.best_effort_timestamp;
    if (frame.pts != AV_NOPTS_VALUE) return frame.pts;
    return hasShown ? shownPts : origin;  // a damaged stream's picture: taken as no later than the last
}

void AssetImageGenerator::Decoder::noteEnd(const AVFrame& last) {
    std::int64_t length = last.pkt_duration > 0 ? last.pkt_duration : 0;
    const AVRational rate = stream->avg_frame_rate;
    if (length == 0 && rate.num > 0 && rate.den > 0) length = av_rescale_q(1, av_inv_q(rate), stream->time_base);
    const std::int64_t end = shownPts + std::max<std::int64_t>(1, length);
    endPts = endPts ? std::max(*endPts, end) : end;
}

// The key frame before the one at or before `ts`; none when that one is the first.
std::int64_t AssetImageGenerator::Decoder::keyBefore(std::int64_t ts) const {
    if (avformat_index_get_entries_count(stream) == 0) return ts > origin ? origin : AV_NOPTS_VALUE;
    const int key = av_index_search_timestamp(stream, ts, AVSEEK_FLAG_BACKWARD);
    if (key < 0) return AV_NOPTS_VALUE;
    const int earlier = av_index_search_timestamp(stream, avformat_index_get_entry(stream, key)->timestamp - 1,
                                                  AVSEEK_FLAG_BACKWARD);
    return earlier < 0 ? AV_NOPTS_VALUE : avformat_index_get_entry(stream, earlier)->timestamp;
}

bool AssetImageGenerator::Decoder::mustSeek(std::int64_t target) const {
    if (lost) return true;
    if (hasShown && target < shownPts) return true;                 // backwards
    if (!hasShown && hasAhead && target < aheadPts && !beginning) return true;
    // Forwards: decoding on is cheaper unless a key frame lies between the
    // last packet sent and the time asked.
    const int key = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
    return key >= 0 && avformat_index_get_entry(stream, key)->timestamp > lastSent;
}

void AssetImageGenerator::Decoder::seek(std::int64_t ts) {
    av_seek_frame(format.get(), index, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec.get());
    av_frame_unref(shown.get());
    av_frame_unref(ahead.get());
    hasShown = hasAhead = false;
    lastSent = INT64_MIN;
    lost = false;
    beginning = keyBefore(ts) == AV_NOPTS_VALUE;
}

// Reads on to the next packet of the stream and sends it; at the end of the
// file tells the decoder to give out what it holds.
void AssetImageGenerator::Decoder::sendNext(std::int64_t target, int& pastTarget) {
    for (;;) {
        if (av_read_frame(format.get(), packet.get()) < 0) {
            avcodec_send_packet(codec.get(), nullptr);
            return;
        }
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        const std::int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (ts == AV_NOPTS_VALUE || ts > target) ++pastTarget;
        if (ts != AV_NOPTS_VALUE) lastSent = std::max(lastSent, ts);
        avcodec_send_packet(codec.get(), packet.get());  // a damaged packet is passed over
        av_packet_unref(packet.get());
        return;
    }
}

void AssetImageGenerator::Decoder::advance(std::int64_t target) {
    if (hasAhead) {
        if (aheadPts > target) return;
        av_frame_unref(shown.get());
        av_frame_move_ref(shown.get(), ahead.get());
        shownPts = aheadPts;
        hasShown = true;
        hasAhead = false;
    }
    int withoutPicture = 0, pastTarget = 0;
    for (;;) {
        int received;
        while ((received = avcodec_receive_frame(codec.get(), incoming.get())) == 0) {
            withoutPicture = 0;
            const std::int64_t pts = ptsOf(*incoming);
            if (pts > target) {
                av_frame_move_ref(ahead.get(), incoming.get());
                aheadPts = pts;
                hasAhead = true;
                return;
            }
            av_frame_unref(shown.get());
            av_frame_move_ref(shown.get(), incoming.get());
            shownPts = pts;
            hasShown = true;
        }
        if (received != AVERROR(EAGAIN)) {  // the end of the stream
            if (hasShown) noteEnd(*shown);
            return;
        }
        if (withoutPicture > kMaxPacketsWithoutPicture || pastTarget > kMaxPacketsPastTarget) {
            lost = true;
            return;
        }
        sendNext(target, pastTarget);
        ++withoutPicture;
    }
}

const AVFrame* AssetImageGenerator::Decoder::pictureAt(std::int64_t target, std::int64_t& pts) {
    if (!mustSeek(target)) {
        advance(target);
    } else {
        std::int64_t from = target;
        for (int attempt = 0;; ++attempt) {
            seek(from);
            advance(target);
            if (hasShown || !hasAhead || beginning || attempt == kMaxSeekRetries) break;
            // The key frame's first picture is shown after the time asked:
            // the picture shown then lies before that key frame.
            const std::int64_t earlier = keyBefore(from);
            if (earlier == AV_NOPTS_VALUE) break;
            from = earlier;
        }
    }
    pts = hasShown ? shownPts : aheadPts;
    if (hasShown) return shown.get();
    if (hasAhead) return ahead.get();  // a time before the first picture
    return nullptr;
}

std::shared_ptr<ui::Image> AssetImageGenerator::Decoder::image(const AVFrame& frame, const Size& box,
                                                               const Turn& turn) {
    if (frame.width <= 0 || frame.height <= 0) return nullptr;
    // The box holds the turned picture; the picture is scaled before it is turned.
    const bool swap = turn.swapsSides();
    const auto [outWidth, outHeight] = fitted(swap ? frame.height : frame.width, swap ? frame.width : frame.height, box);
    const int w = swap ? outHeight : outWidth, h = swap ? outWidth : outHeight;
    if (!scalePicture(frame, w, h, scaler, pixels)) return nullptr;
    if (turn.isIdentity()) return imageOf(pixels, w, h);
    turnPixels(pixels, w, h, turn, turned);
    return imageOf(turned, outWidth, outHeight);
}

// The requests of the asynchronous batches, served in order by one worker.
struct AssetImageGenerator::Batches {
    // A time, or a lazy batch's source of times; cancelled once `cancels`
    // moved on from the count it was queued at.
    struct Request {
        Time time;
        std::shared_ptr<const TimeSource> source;
        std::shared_ptr<const CompletionHandler> handler;
        std::uint64_t cancelsAtQueue = 0;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> requests;
    std::uint64_t cancels = 0;
    bool stopping = false;  // the generator is going: the rest are answered Cancelled
    std::thread worker;

    static void run(AssetImageGenerator* generator, const std::shared_ptr<Batches>& batches);
};

void AssetImageGenerator::Batches::run(AssetImageGenerator* generator, const std::shared_ptr<Batches>& batches) {
    pthread_setname_np(pthread_self(), "ImageGenerator");
    // Strips of thumbnails are background work: a film's first picture and the
    // pilot's touches come first when the cores are busy.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    Batches& b = *batches;
    std::unique_lock lock(b.mutex);
    for (;;) {
        b.wake.wait(lock, [&] { return b.stopping || !b.requests.empty(); });
        if (b.requests.empty()) return;
        Request request = std::move(b.requests.front());
        b.requests.pop_front();
        // Once the generator goes (its destructor may run in a handler on
        // this thread) it is not touched again.
        const bool serve = request.cancelsAtQueue == b.cancels && !b.stopping;
        lock.unlock();
        if (request.source) {
            // A lazy batch: one time now, the source goes back to the front
            // for the next; a cancelled one is dropped unasked.
            const std::optional<Time> next = serve ? (*request.source)() : std::nullopt;
            if (next) {
                const CompletionHandler& handler = *request.handler;
                if (generator->isPastEnd(*next)) {
                    if (handler)
                        handler(*next, nullptr, Time::invalid(), Result::Failed,
                                generatorError(kErrorTimePastEnd, "Cannot Decode: past the end"));
                } else {
                    Time actual = Time::invalid();
                    fnd::Error error;
                    auto image = generator->copyCGImageAtTime(*next, &actual, &error);
                    if (handler)
                        handler(*next, image, actual, image ? Result::Succeeded : Result::Failed,
                                image ? fnd::Error{} : error);
                }
            }
            lock.lock();
            if (next && request.cancelsAtQueue == b.cancels && !b.stopping) {
                b.requests.push_front(std::move(request));
                continue;
            }
            // Its source and handler may own the generator: let go of them unlocked.
            lock.unlock();
            request = Request{};
            lock.lock();
            continue;
        }
        if (serve) {
            Time actual = Time::invalid();
            fnd::Error error;
            auto image = generator->copyCGImageAtTime(request.time, &actual, &error);
            if (*request.handler)
                (*request.handler)(request.time, image, actual, image ? Result::Succeeded : Result::Failed,
                                   image ? fnd::Error{} : error);
        } else if (*request.handler) {
            (*request.handler)(request.time, nullptr, Time::invalid(), Result::Cancelled,
                               generatorError(kErrorOperationCancelled, "Operation Stopped"));
        }
        lock.lock();
    }
}

AssetImageGenerator::AssetImageGenerator(std::shared_ptr<const Asset> asset)
    : asset_(std::move(asset)), batches_(std::make_shared<Batches>()) {}

AssetImageGenerator::~AssetImageGenerator() {
    std::thread worker;
    {
        std::lock_guard lock(batches_->mutex);
        batches_->stopping = true;
        worker = std::move(batches_->worker);
    }
    batches_->wake.notify_all();
    if (!worker.joinable()) return;
    // Dropped by a handler of its own: the worker ends by itself, holding the batches.
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

void AssetImageGenerator::setMaximumSize(const Size& size) {
    std::lock_guard lock(settingsMutex_);
    maximumSize_ = size;
}
Size AssetImageGenerator::maximumSize() const {
    std::lock_guard lock(settingsMutex_);
    return maximumSize_;
}
void AssetImageGenerator::setAppliesPreferredTrackTransform(bool applies) {
    std::lock_guard lock(settingsMutex_);
    appliesTransform_ = applies;
}
bool AssetImageGenerator::appliesPreferredTrackTransform() const {
    std::lock_guard lock(settingsMutex_);
    return appliesTransform_;
}

std::shared_ptr<ui::Image> AssetImageGenerator::copyCGImageAtTime(const Time& requestedTime, Time* actualTime,
                                                                  fnd::Error* error) {
    std::lock_guard lock(decodeMutex_);
    if (actualTime) *actualTime = Time::invalid();
    const auto videoTracks = asset_ ? asset_->tracksWithMediaType(MediaType::Video) : std::vector<AssetTrack>{};
    if (videoTracks.empty()) {
        if (error) *error = generatorError(kErrorNoVideoTrack, "no video track");
        return nullptr;
    }
    if (!requestedTime.isValid()) {
        if (error) *error = generatorError(kErrorDecodeFailed, "Cannot Decode: no valid time");
        return nullptr;
    }
    if (!decoder_) decoder_ = Decoder::open(asset_->path(), error);
    if (!decoder_) return nullptr;
    const Turn turn = appliesPreferredTrackTransform() ? turnOf(videoTracks.front().preferredTransform) : Turn{};
    std::int64_t pts = 0;
    const AVFrame* picture = decoder_->pictureAt(decoder_->ticksOf(requestedTime), pts);
    auto image = picture ? decoder_->image(*picture, maximumSize(), turn) : nullptr;
    if (!image) {
        if (error) *error = generatorError(kErrorDecodeFailed, "Cannot Decode");
        return nullptr;
    }
    if (actualTime) *actualTime = decoder_->timeOf(pts);
    return image;
}

void AssetImageGenerator::generateCGImagesAsynchronouslyForTimes(std::vector<Time> requestedTimes,
                                                                 CompletionHandler handler) {
    auto shared = std::make_shared<const CompletionHandler>(std::move(handler));
    {
        std::lock_guard lock(batches_->mutex);
        for (const Time& t : requestedTimes) batches_->requests.push_back({t, nullptr, shared, batches_->cancels});
        if (!batches_->worker.joinable())
            batches_->worker = std::thread(&Batches::run, this, batches_);
    }
    batches_->wake.notify_all();
}

void AssetImageGenerator::generateCGImagesAsynchronously(TimeSource nextTime, CompletionHandler handler) {
    auto source = std::make_shared<const TimeSource>(std::move(nextTime));
    auto shared = std::make_shared<const CompletionHandler>(std::move(handler));
    {
        std::lock_guard lock(batches_->mutex);
        batches_->requests.push_back({Time::invalid(), std::move(source), std::move(shared), batches_->cancels});
        if (!batches_->worker.joinable()) batches_->worker = std::thread(&Batches::run, this, batches_);
    }
    batches_->wake.notify_all();
}

void AssetImageGenerator::cancelAllCGImageGeneration() {
    {
        std::lock_guard lock(batches_->mutex);
        ++batches_->cancels;
    }
    batches_->wake.notify_all();
}

bool AssetImageGenerator::isPastEnd(const Time& t) {
    if (!t.isValid()) return false;  // answered by the decoding as ever
    if (asset_) {
        const auto videoTracks = asset_->tracksWithMediaType(MediaType::Video);
        if (!videoTracks.empty()) {
            const Time end = videoTracks.front().timeRange.end();
            if (end.isValid() && end.value > 0 && !(t < end)) return true;
        }
    }
    std::lock_guard lock(decodeMutex_);
    return decoder_ && decoder_->endPts && decoder_->ticksOf(t) >= *decoder_->endPts;
}

}  // namespace av
