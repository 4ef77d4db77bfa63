// The player's decoding thread for a player item: each picture composed by
// the item's frame reader (the export's compositing) at its frame time and
// copied into a slot as 0xAARRGGBB words, the sound mixed by the
// composition's audio source into the audio stream. A seek with a tolerance
// lands on the key frame of the source shown at the time.
#include <pthread.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "CompositionReading.h"
#include "FFmpegHandles.h"
#include "PlayerShared.h"
#include "av/CompositionReader.h"
#include "av/VideoCompositionRenderer.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"

namespace av {

namespace {

// Sound mixed per read: 10 ms of the mix's rate.
constexpr std::size_t kMixChunkFrames = CompositionAudioSource::kSampleRate / 100;
static_assert(CompositionAudioSource::kChannels == audio::kChannels, "the mix is made with the output's channels");

__extension__ using Wide = __int128;

std::int64_t microsOf(const Time& t) {
    if (!t.isValid()) return 0;
    return std::int64_t(Wide(t.value) * kMicrosTimescale / t.timescale);
}

Time timeOfMicros(std::int64_t micros) { return Time::make(micros, std::int32_t(kMicrosTimescale)); }

// The key frames of a source's video stream, found by seeking its file (the
// first key packet from a backward seek), one opened file per source.
class KeyFrameFinder {
public:
    // Source seconds of the key frame at or before `seconds`; none when the file cannot tell.
    bool keyFrameAtOrBefore(const std::string& path, std::int32_t trackID, double seconds, double* key) {
        auto it = streams_.find(path);
        if (it == streams_.end()) {
            reading::OpenStream s;
            if (!reading::openSourceStream(path, trackID, AVMEDIA_TYPE_VIDEO, 1, s, nullptr)) s.index = -1;
            it = streams_.emplace(path, std::move(s)).first;
        }
        reading::OpenStream& s = it->second;
        if (s.index < 0) return false;
        AVFormatContext* f = s.format.get();
        const std::int64_t ts = reading::streamTimestamp(s, seconds + reading::kTimeSlack);
        if (avformat_seek_file(f, s.index, std::numeric_limits<std::int64_t>::min(), ts, ts, 0) < 0) return false;
        ffmpeg::Packet packet(av_packet_alloc());
        if (!packet) return false;
        // A key packet within a few seconds of packets, else the file does not say.
        for (int read = 0; read < 2000; ++read) {
            if (av_read_frame(f, packet.get()) < 0) return false;
            const bool found = packet->stream_index == s.index && (packet->flags & AV_PKT_FLAG_KEY);
            const std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            av_packet_unref(packet.get());
            if (found && pts != AV_NOPTS_VALUE) {
                *key = reading::streamSeconds(s, pts);
                return true;
            }
        }
        return false;
    }

private:
    std::map<std::string, reading::OpenStream> streams_;
};

}  // namespace

struct Player::ItemDecoder {
    ItemDecoder(std::shared_ptr<Shared> shared, std::weak_ptr<Player> owner, PlayerItem item, std::uint64_t serial)
        : shared_(std::move(shared)), owner_(std::move(owner)), item_(std::move(item)), serial_(serial) {}

    void run() {
        pthread_setname_np(pthread_self(), "av.player.item");
        OpenResult result = open();
        // Ready with the first pictures and the sound buffer filled, as a file is.
        if (result.ok)
            while (!quitting() && work()) {
            }
        post([result](Player& p) { p.didOpen(result); });
        if (result.ok) loop();
    }

private:
    template <class F>
    void post(F fn) {
        dispatch::asyncMain([owner = owner_, serial = serial_, fn = std::move(fn)] {
            if (auto p = owner.lock(); p && p->itemSerial_ == serial) fn(*p);
        });
    }

    static OpenResult failure(int code, std::string message) {
        OpenResult r;
        r.error = fnd::Error{kErrorDomain, code, std::move(message)};
        return r;
    }

    OpenResult open() {
        if (!item_.asset) return failure(kPlayerErrorDecodeFailed, "no composition to play");
        const std::int64_t duration = microsOf(item_.asset->duration());
        if (duration <= 0) return failure(kPlayerErrorDecodeFailed, "the composition is empty");
        fnd::Error error;
        if (!item_.asset->tracksWithMediaType(MediaType::Video).empty()) {
            reader_ = PlayerItemFrameReader::make(item_, &error);
            if (!reader_) return failure(kPlayerErrorDecodeFailed, "the composition's pictures cannot be composed: " + error.message);
            frameDuration_ = reader_->frameDuration();
            Size size = reader_->renderPixelSize();
            first_ = reader_->frameAtTime(Time::zero(), &error);
            if (!first_) return failure(kPlayerErrorDecodeFailed, "the composition's first picture failed: " + error.message);
            if (size.width < 1 || size.height < 1) size = {double(first_->width()), double(first_->height())};
            width_ = int(size.width);
            height_ = int(size.height);
            if (width_ < 1 || height_ < 1 || width_ > kMaxPictureSide || height_ > kMaxPictureSide ||
                std::int64_t(width_) * height_ > kMaxPicturePixels)
                return failure(kPlayerErrorDecodeFailed, "pictures of " + std::to_string(width_) + "x" +
                                                             std::to_string(height_) + " are not played");
            const Wide num = Wide(duration) * frameDuration_.timescale;
            const Wide den = Wide(kMicrosTimescale) * frameDuration_.value;
            frameCount_ = std::int64_t((num + den - 1) / den);
        }
        if (!item_.asset->tracksWithMediaType(MediaType::Audio).empty()) {
            sound_ = CompositionAudioSource::make(*item_.asset, item_.audioMix, &error);
            if (sound_ && !sound_->hasAudio()) sound_.reset();
        }
        if (!reader_ && !sound_) return failure(kPlayerErrorDecodeFailed, "the composition has no picture or sound to play");

        OpenResult r;
        r.ok = true;
        r.duration = duration;
        r.width = width_;
        r.height = height_;
        r.audio = bool(sound_);
        std::lock_guard lock(shared_->mutex);
        if (reader_) {
            for (int i = 0; i < kFrameSlots; ++i) {
                shared_->slots[std::size_t(i)].pixels.assign(std::size_t(width_) * std::size_t(height_), 0xFF000000u);
                shared_->release(i);
            }
        }
        if (sound_) {
            shared_->sound = audio::PcmStream::create("player item", player::kSoundAheadFrames);
            shared_->soundOn = true;
            r.sound = shared_->sound;
        }
        return r;
    }

    void loop() {
        for (;;) {
            const auto turn = shared_->takeTurn();
            if (turn.quit) return;
            if (turn.generation != 0 && turn.generation != generation_) seek(turn.target, turn.tolerance, turn.generation);
            else if (!work()) idle();
        }
    }

    // A picture for a free slot, then sound for the stream, then the end;
    // false when the decoder is as far ahead as it goes.
    bool work() {
        flushSound();
        if (reader_ && nextIndex_ < frameCount_ && freeSlots() > 0) {
            emitNextPicture();
            return true;
        }
        if (sound_ && !soundEnded_ && pendingFrames() == 0 && soundWanted()) {
            mixSound();
            flushSound();
            return true;
        }
        return false;
    }

    void idle() {
        announce();
        std::unique_lock lock(shared_->mutex);
        if (shared_->quit || shared_->seekPending) return;
        if (reader_ && shared_->freeCount > 0 && nextIndex_ < frameCount_) return;
        if (pendingFrames() > 0 && shared_->soundOn && shared_->soundPlaying)
            fnd::Clock::current().waitUntil(lock, shared_->cv, fnd::Clock::monotonicNow() + player::kSoundRetry);
        else
            shared_->cv.wait(lock);
    }

    bool quitting() {
        std::lock_guard lock(shared_->mutex);
        return shared_->quit || shared_->seekPending;
    }

    int freeSlots() { return shared_->freeSlots(); }

    bool soundWanted() {
        std::lock_guard lock(shared_->mutex);
        return shared_->sound && shared_->soundOn;
    }

    // The next piece of the mix, resampled to the output's rate.
    void mixSound() {
        mix_.resize(kMixChunkFrames * audio::kChannels);
        const std::size_t got = sound_->read(mix_.data(), kMixChunkFrames);
        if (got < kMixChunkFrames) soundEnded_ = true;
        if (!resampler_) {
            AVChannelLayout layout{};
            av_channel_layout_default(&layout, audio::kChannels);
            SwrContext* raw = nullptr;
            const int err = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_FLT, audio::kSampleRate, &layout,
                                                AV_SAMPLE_FMT_FLT, CompositionAudioSource::kSampleRate, 0, nullptr);
            av_channel_layout_uninit(&layout);
            resampler_.reset(raw);
            if (err < 0 || !raw || swr_init(raw) < 0) {
                resampler_.reset();
                sound_.reset();  // no way to play it: the pictures play on alone
                return;
            }
        }
        const auto* in = reinterpret_cast<const std::uint8_t*>(mix_.data());
        const int room = swr_get_out_samples(resampler_.get(), int(got));
        if (room <= 0) return;
        pending_.resize(std::size_t(room) * audio::kChannels);
        auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
        // At the end of the mix the resampler's delay is let out too.
        const int converted = swr_convert(resampler_.get(), &out, room, got > 0 ? &in : nullptr, int(got));
        pending_.resize(std::size_t(std::max(converted, 0)) * audio::kChannels);
        pendingAt_ = 0;
    }

    std::size_t pendingFrames() const { return (pending_.size() - pendingAt_) / audio::kChannels; }

    void flushSound() { shared_->flushPendingSound(generation_, pending_, pendingAt_); }

    // Tells the main thread once per seek that its place is composed, as
    // far ahead as the slots and the stream take (or to the end).
    void announce() {
        if (announced_ == generation_) return;
        announced_ = generation_;
        post([g = generation_](Player& p) { p.didFinishSeek(g); });
    }

    std::int64_t frameMicros(std::int64_t index) const {
        return std::int64_t(Wide(index) * frameDuration_.value * kMicrosTimescale / frameDuration_.timescale);
    }

    // Where a seek lands: the target, or with a tolerance that reaches it
    // the key frame of the source shown then (not before its section).
    std::int64_t landing(std::int64_t target, std::int64_t tolerance) {
        if (tolerance == 0) return target;
        const Time t = timeOfMicros(target);
        for (const auto& track : item_.asset->tracksWithMediaType(MediaType::Video)) {
            const auto& segments = track->segments();
            const std::ptrdiff_t i = reading::segmentIndexAt(segments, t);
            if (i < 0 || segments[std::size_t(i)].isEmpty) continue;
            const auto& segment = segments[std::size_t(i)];
            const double sourceStart = segment.source.start.seconds();
            double key = sourceStart;
            if (!keys_.keyFrameAtOrBefore(segment.sourcePath, segment.sourceTrackID, reading::sourceSecondsAt(segment, t),
                                          &key))
                key = sourceStart;
            key = std::max(key, sourceStart);
            const double sourceLength = segment.source.duration.seconds();
            const double scale = sourceLength > 0 ? segment.target.duration.seconds() / sourceLength : 1.0;
            // Rounded up: the source time of the landing is not before the key frame.
            const auto landed = std::int64_t(
                std::ceil((segment.target.start.seconds() + (key - sourceStart) * scale) * double(kMicrosTimescale) - 0.5));
            const std::int64_t at = std::clamp(landed, microsOf(segment.target.start), target);
            if (tolerance != player::kAnyTolerance && target - at > tolerance) return target;
            return at;
        }
        return target;
    }

    void seek(std::int64_t target, std::int64_t tolerance, std::uint64_t generation) {
        generation_ = generation;
        const std::int64_t at = reader_ ? landing(target, tolerance) : target;
        if (at != target) post([g = generation_, at](Player& p) { p.didLand(g, at); });
        first_.reset();
        landedAt_ = at;
        // The picture at the landing, then those of the frame times after it.
        nextIndex_ = 0;
        if (reader_) {
            const Wide num = Wide(at) * frameDuration_.timescale;
            const Wide den = Wide(kMicrosTimescale) * frameDuration_.value;
            nextIndex_ = std::int64_t(num / den);
            pendingLanding_ = true;
            if (nextIndex_ >= frameCount_) {
                // At the end: the last picture.
                nextIndex_ = frameCount_ - 1;
                landedAt_ = frameMicros(nextIndex_);
            }
        }
        if (sound_) {
            sound_->seek(timeOfMicros(at));
            soundEnded_ = false;
            resampler_.reset();  // its delay belongs to the old place
        }
        pending_.clear();
        pendingAt_ = 0;
    }

    void emitNextPicture() {
        Time t;
        std::int64_t pts;
        if (pendingLanding_) {
            pts = landedAt_;
            t = timeOfMicros(pts);
        } else {
            pts = frameMicros(nextIndex_);
            t = Time::make(frameDuration_.value * nextIndex_, frameDuration_.timescale);
        }
        vt::PixelBufferRef picture;
        if (first_ && nextIndex_ == 0 && !pendingLanding_) picture = std::move(first_);
        else picture = reader_->frameAtTime(t);
        first_.reset();
        if (pendingLanding_) pendingLanding_ = false;
        ++nextIndex_;
        // A picture the compositor failed is passed over: the previous one stays.
        if (!picture) return;
        int slot;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->quit || shared_->freeCount == 0) return;
            slot = shared_->free[std::size_t(--shared_->freeCount)];
        }
        auto& s = shared_->slots[std::size_t(slot)];
        const bool converted = copyInto(*picture, s.pixels);
        bool wake = false;
        {
            std::lock_guard lock(shared_->mutex);
            if (!converted || shared_->generation != generation_) {
                shared_->release(slot);
                return;
            }
            s.pts = pts;
            s.generation = generation_;
            shared_->pushReady(slot);
            if (!shared_->decodedPosted) wake = shared_->decodedPosted = true;
        }
        if (wake) post([](Player& p) { p.didDecode(); });
    }

    // An opaque copy of the composed picture at the slots' size.
    bool copyInto(vt::PixelBuffer& b, std::vector<std::uint32_t>& out) {
        if (b.lockBaseAddress(true) != 0) return false;
        bool ok = false;
        if (b.pixelFormat() == vt::kPixelFormat_32BGRA && b.width() == width_ && b.height() == height_) {
            for (int y = 0; y < height_; ++y) {
                const auto* row = reinterpret_cast<const std::uint8_t*>(b.baseAddressOfPlane(0) + std::size_t(y) * b.bytesPerRowOfPlane(0));
                std::uint32_t* dst = out.data() + std::size_t(y) * std::size_t(width_);
                std::memcpy(dst, row, std::size_t(width_) * 4);
                for (int x = 0; x < width_; ++x) dst[x] |= 0xFF000000u;
            }
            ok = true;
        } else {
            ok = scaleInto(b, out);
        }
        b.unlockBaseAddress(true);
        return ok;
    }

    bool scaleInto(const vt::PixelBuffer& b, std::vector<std::uint32_t>& out) {
        AVPixelFormat format;
        bool fullRange = false;
        switch (b.pixelFormat()) {
            case vt::kPixelFormat_32BGRA: format = AV_PIX_FMT_BGRA; break;
            case vt::kPixelFormat_420YpCbCr8BiPlanarFullRange: format = AV_PIX_FMT_NV12, fullRange = true; break;
            case vt::kPixelFormat_420YpCbCr8Planar: format = AV_PIX_FMT_YUV420P; break;
            default: return false;
        }
        scaler_.reset(sws_getCachedContext(scaler_.release(), b.width(), b.height(), format, width_, height_,
                                           AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        if (format != AV_PIX_FMT_BGRA) {
            const int* coefficients = sws_getCoefficients(b.yCbCrMatrix() == 709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
            sws_setColorspaceDetails(scaler_.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        }
        const std::uint8_t* src[4] = {};
        int srcStride[4] = {};
        for (std::size_t p = 0; p < b.planeCount() && p < 4; ++p) {
            src[p] = b.baseAddressOfPlane(p);
            srcStride[p] = int(b.bytesPerRowOfPlane(p));
        }
        std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.data()), nullptr, nullptr, nullptr};
        int dstStride[4] = {width_ * 4, 0, 0, 0};
        if (sws_scale(scaler_.get(), src, srcStride, 0, b.height(), dst, dstStride) <= 0) return false;
        for (auto& px : out) px |= 0xFF000000u;
        return true;
    }

    std::shared_ptr<Shared> shared_;
    std::weak_ptr<Player> owner_;
    PlayerItem item_;
    std::uint64_t serial_;
    std::unique_ptr<PlayerItemFrameReader> reader_;
    std::unique_ptr<CompositionAudioSource> sound_;
    vt::PixelBufferRef first_;  // composed while opening: the picture at zero
    KeyFrameFinder keys_;
    ffmpeg::Scaler scaler_;
    Time frameDuration_ = Time::make(1, 30);
    std::int64_t frameCount_ = 0;
    std::int64_t nextIndex_ = 0;
    std::int64_t landedAt_ = 0;
    bool pendingLanding_ = false;
    int width_ = 0, height_ = 0;
    ffmpeg::Resampler resampler_;
    std::vector<float> mix_;      // at the mix's rate
    std::vector<float> pending_;  // at the output's rate, not yet in the stream
    std::size_t pendingAt_ = 0;
    bool soundEnded_ = false;
    std::uint64_t generation_ = 0, announced_ = 0;
};

void Player::runItemDecoder(std::shared_ptr<Shared> shared, std::weak_ptr<Player> owner, PlayerItem item,
                            std::uint64_t serial) {
    ItemDecoder(std::move(shared), std::move(owner), std::move(item), serial).run();
}

}  // namespace av
