// The composition's sound: each audio track's segments decoded from their
// files, resampled to 44 100 Hz stereo float (a stretched segment plays its
// source slower or faster by declaring it at a scaled rate), scaled by the
// mix's volumes, summed and clipped.
#include "av/CompositionReader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "CompositionReading.h"

namespace av {

namespace reading {

namespace {

constexpr int kRate = CompositionAudioSource::kSampleRate;
constexpr int kOutChannels = CompositionAudioSource::kChannels;
// Seconds decoded before a sought time and dropped (more than one frame of
// any codec we meet).
constexpr double kAudioPreroll = 0.1;
// Sound decoders decode on the calling thread: one thread each.
constexpr int kAudioDecoderThreads = 1;

// Rounds to the nearest output sample. Segments that share a boundary time get the same sample for
// it, so they neither overlap nor leave a gap.
std::int64_t sampleAt(const Time& t) { return std::llround(t.seconds() * kRate); }

// One source track decoded from a source time on, at a speed.
class AudioTrackDecoder {
public:
    static std::unique_ptr<AudioTrackDecoder> open(const std::string& path, std::int32_t trackID, fnd::Error* error) {
        std::unique_ptr<AudioTrackDecoder> d(new AudioTrackDecoder());
        if (!openSourceStream(path, trackID, AVMEDIA_TYPE_AUDIO, kAudioDecoderThreads, d->stream_, error)) return nullptr;
        d->packet_.reset(av_packet_alloc());
        d->frame_.reset(av_frame_alloc());
        if (!d->packet_ || !d->frame_) return nullptr;
        return d;
    }

    // From `seconds` of the source on, `speed` source seconds per output second.
    void start(double seconds, double speed) {
        // From a little earlier: a frame decodes whole only after the one before it
        // (and the encoder's priming before the first), the excess is dropped by time.
        const std::int64_t ts = streamTimestamp(stream_, seconds - kAudioPreroll);
        // With `ts` as the upper bound the seek can't land after the wanted place, which would
        // lose the beginning of the sound. If that fails, the bound becomes timestamp 0.
        if (avformat_seek_file(stream_.format.get(), stream_.index, std::numeric_limits<std::int64_t>::min(), ts, ts, 0) < 0)
            avformat_seek_file(stream_.format.get(), stream_.index, std::numeric_limits<std::int64_t>::min(), 0, 0, 0);
        // Drops frames held from the old place, and lets a decoder that was drained at the end of
        // the file take packets again.
        avcodec_flush_buffers(stream_.codec.get());
        resampler_.reset();  // its delay belongs to the old place
        pending_.clear();
        pendingAt_ = 0;
        discardBefore_ = seconds;
        // A speed of zero, below zero or not finite would give no usable input rate, so it falls
        // back to normal speed.
        speed_ = speed > 0 && std::isfinite(speed) ? speed : 1.0;
        // All three must be cleared: `drained_` left set would make `pull` stop before decoding
        // anything.
        readEnded_ = decodeEnded_ = drained_ = false;
    }

    // Up to `frames` stereo frames into `out`; fewer only at the source's end.
    std::size_t pull(float* out, std::size_t frames) {
        while (available() < frames && !drained_) decodeMore();
        const std::size_t n = std::min(frames, available());
        std::memcpy(out, pending_.data() + pendingAt_, n * kOutChannels * sizeof(float));
        pendingAt_ += n * kOutChannels;
        // Reading only moves `pendingAt_` on; the buffer starts over from its front once
        // everything in it has been handed out.
        if (pendingAt_ == pending_.size()) {
            pending_.clear();
            pendingAt_ = 0;
        }
        return n;
    }

private:
    AudioTrackDecoder() = default;

    // Counted in stereo frames, while `pendingAt_` and the buffer's size count single floats: 2048
    // floats with 48 read leave 1000 frames.
    std::size_t available() const { return (pending_.size() - pendingAt_) / kOutChannels; }

    // Takes one step per call, and `pull` repeats it until it has enough. A step converts one
    // decoded frame, feeds the decoder one packet when it asks for more, or, once decoding has
    // ended, empties the resampler and sets `drained_`. A step may add no samples at all.
    void decodeMore() {
        if (decodeEnded_) {
            flushResampler();
            drained_ = true;
            return;
        }
        const int got = avcodec_receive_frame(stream_.codec.get(), frame_.get());
        if (got == 0) {
            take(*frame_);
            av_frame_unref(frame_.get());
            return;
        }
        // Ends decoding at the end of the stream, on a decoding error, or when the decoder wants
        // input that the file no longer has.
        if (got != AVERROR(EAGAIN) || readEnded_) {
            decodeEnded_ = true;
            return;
        }
        for (;;) {
            if (av_read_frame(stream_.format.get(), packet_.get()) < 0) {
                readEnded_ = true;
                // A null packet puts the decoder into draining, so the frames it still holds come
                // out of the following receive calls.
                avcodec_send_packet(stream_.codec.get(), nullptr);
                return;
            }
            // Noted before the packet is unreferenced, because that resets its fields,
            // `stream_index` among them.
            const bool ours = packet_->stream_index == stream_.index;
            if (ours) avcodec_send_packet(stream_.codec.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (ours) return;
        }
    }

    // Trims the sound before the start time, then converts the rest. For a start at 2 s and 48 000
    // Hz, a frame of 1024 samples at 1.99 s loses its first 480 and keeps 544; one at 1.97 s lies
    // 1440 samples early and is dropped whole.
    void take(const AVFrame& f) {
        if (f.nb_samples <= 0 || f.sample_rate <= 0 || f.ch_layout.nb_channels <= 0) return;
        int skip = 0;
        if (discardBefore_ >= 0) {
            const std::int64_t pts = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
            // A frame without a timestamp can't be placed, so it is kept whole and ends the
            // trimming.
            if (pts != AV_NOPTS_VALUE) {
                const double at = streamSeconds(stream_, pts);
                const double into = (discardBefore_ - at) * f.sample_rate;
                if (into >= f.nb_samples - kTimeSlack) return;  // wholly before the start
                // A frame that begins after the start gives a negative count; it is kept whole,
                // with no silence put in front.
                skip = std::max(0, int(std::lround(into)));
            }
            // The first frame kept ends the trimming; the ones after it follow on without a look
            // at their times.
            discardBefore_ = -1;
        }
        // Must come before the conversion: on a change of format it appends the old resampler's
        // tail, which belongs ahead of this frame.
        if (!fits(f)) return;
        const int count = f.nb_samples - skip;
        const bool planar = av_sample_fmt_is_planar(AVSampleFormat(f.format));
        const int bytes = av_get_bytes_per_sample(AVSampleFormat(f.format));
        // Planar sound has one pointer per channel, each moved on by `skip` samples; interleaved
        // sound has a single pointer, moved on by `skip` samples of every channel.
        const int planes = planar ? f.ch_layout.nb_channels : 1;
        input_.resize(std::size_t(planes));
        for (int p = 0; p < planes; ++p)
            input_[std::size_t(p)] = f.extended_data[p] + std::ptrdiff_t(skip) * bytes * (planar ? 1 : f.ch_layout.nb_channels);
        convert(input_.data(), count);
    }

    // Appends converted sound to `pending_`. A null `in` with count 0 makes the resampler give up
    // what it still holds.
    void convert(const std::uint8_t** in, int count) {
        // An upper bound that includes sound the resampler has delayed; the buffer grows by this
        // much and is then cut to what was really written, or to nothing added on an error.
        const int room = swr_get_out_samples(resampler_.get(), count);
        if (room <= 0) return;
        const std::size_t at = pending_.size();
        pending_.resize(at + std::size_t(room) * kOutChannels);
        // Taken only after the resize, which may move the buffer.
        auto* dst = reinterpret_cast<std::uint8_t*>(pending_.data() + at);
        const int got = swr_convert(resampler_.get(), &dst, room, in, count);
        pending_.resize(at + std::size_t(std::max(got, 0)) * kOutChannels);
    }

    void flushResampler() {
        if (resampler_) convert(nullptr, 0);
    }

    // The resampler for the frame's format and the speed, made anew when either changes.
    bool fits(const AVFrame& f) {
        // Speed is made by misstating the input rate: 48 000 Hz sound at speed 2 is declared as 96
        // 000 Hz, so it yields half as many output samples, and its pitch rises with it.
        const int declared = std::max(1, int(std::lround(f.sample_rate * speed_)));
        if (resampler_ && declared == rate_ && f.format == format_ && f.ch_layout.nb_channels == channels_) return true;
        flushResampler();
        resampler_.reset();
        AVChannelLayout in{};
        // An unspecified layout gives only a channel count, so the default layout for that count
        // stands in.
        if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, f.ch_layout.nb_channels);
        else if (av_channel_layout_copy(&in, &f.ch_layout) < 0) return false;
        AVChannelLayout out{};
        av_channel_layout_default(&out, kOutChannels);
        SwrContext* raw = nullptr;
        const int err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, kRate, &in, AVSampleFormat(f.format), declared,
                                            0, nullptr);
        // Mono sound goes to both sides at its level (not 3 dB down).
        static constexpr double kMonoToBoth[kOutChannels] = {1.0, 1.0};
        // The matrix has to be set before `swr_init`, which would otherwise build its own.
        if (raw && err >= 0 && in.nb_channels == 1) swr_set_matrix(raw, kMonoToBoth, 1);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        // Ownership passes before the checks, so a context that fails to initialise is freed by
        // the reset below.
        resampler_.reset(raw);
        if (err < 0 || !raw || swr_init(raw) < 0) {
            resampler_.reset();
            return false;
        }
        // Recorded only on success; after a failure there is no resampler, so the next frame tries
        // to make one again.
        rate_ = declared;
        format_ = f.format;
        channels_ = f.ch_layout.nb_channels;
        return true;
    }

    OpenStream stream_;
    ffmpeg::Packet packet_;
    ffmpeg::Frame frame_;
    ffmpeg::Resampler resampler_;
    // `rate_` is the declared input rate, with the speed worked in, not the output rate.
    int rate_ = 0, format_ = -1, channels_ = 0;
    std::vector<const std::uint8_t*> input_;
    std::vector<float> pending_;
    std::size_t pendingAt_ = 0;
    // `discardBefore_` is in source seconds; a negative value means no trimming.
    double discardBefore_ = -1, speed_ = 1;
    // They turn true in this order: file read to its end, decoder emptied, resampler emptied.
    bool readEnded_ = false, decodeEnded_ = false, drained_ = false;
};

// A track's volumes in output samples, read in rising order.
class SampleVolumes {
public:
    SampleVolumes() = default;
    // Copies the ramps into sample positions, so the parameters need not outlive this call. Null
    // parameters leave no ramps, which means full volume.
    explicit SampleVolumes(const AudioMixInputParameters* parameters) {
        if (!parameters) return;
        for (const auto& r : parameters->ramps()) {
            const std::int64_t from = sampleAt(r.range.start);
            ramps_.push_back({from, r.range.isEmpty() ? from : sampleAt(r.range.end()), r.startVolume, r.endVolume});
        }
    }
    bool isUnity() const { return ramps_.empty(); }
    // As AudioMixInputParameters::volumeAtTime, at the sample's time.
    float at(std::int64_t sample) {
        if (ramps_.empty() || sample < ramps_.front().from) return 1.0f;
        // Rising samples only step the cursor forward; a sample before the current ramp, as after
        // a seek back, starts the search again.
        if (cursor_ >= ramps_.size() || ramps_[cursor_].from > sample) cursor_ = 0;
        while (cursor_ + 1 < ramps_.size() && ramps_[cursor_ + 1].from <= sample) ++cursor_;
        const Ramp& r = ramps_[cursor_];
        // Also catches ramps whose ends fall on the same sample, so the division below never has a
        // zero divisor.
        if (sample >= r.to) return r.end;
        return float(r.start + double(r.end - r.start) * double(sample - r.from) / double(r.to - r.from));
    }

private:
    struct Ramp {
        std::int64_t from, to;
        float start, end;
    };
    std::vector<Ramp> ramps_;
    std::size_t cursor_ = 0;
};

// Mixes the tracks into one stream from a single output position. `prepare` must succeed first;
// then `read` moves the position on and `seek` sets it, while each track's decoder is restarted
// only when the next sample doesn't follow on from its last.
class AudioSource final : public CompositionAudioSource {
public:
    struct Segment {
        CompositionTrackSegment segment;
        // `to` is exclusive, so a segment's end equals the start of one that follows directly.
        std::int64_t from = 0, to = 0;  // output samples
    };
    struct Track {
        std::vector<Segment> segments;
        SampleVolumes volumes;
        std::unique_ptr<AudioTrackDecoder> decoder;
        std::string decoderPath;
        std::int32_t decoderTrackID = 0;
        // -1 means none, which forces the decoder to be started before its next use.
        std::ptrdiff_t active = -1;   // the segment the decoder plays
        std::int64_t nextSample = -1;  // where it goes on
    };

    bool prepare(const MutableComposition& composition, std::shared_ptr<const AudioMix> mix, fnd::Error* error) {
        for (const auto& t : composition.tracksWithMediaType(MediaType::Audio)) {
            Track track;
            track.volumes = SampleVolumes(mix ? mix->parametersForTrack(t->trackID()) : nullptr);
            for (const auto& s : t->segments()) {
                Segment seg{s, sampleAt(s.target.start), sampleAt(s.target.end())};
                // Segments too short to cover an output sample are left out, which also keeps a
                // zero target duration out of the speed division in `mixTrack`.
                if (seg.to <= seg.from) continue;
                // Done before empty segments are passed over, so silence at a track's end still
                // counts towards the length.
                end_ = std::max(end_, seg.to);
                if (s.isEmpty) continue;
                hasAudio_ = true;
                // Tried now, so that a bad file fails here and not mid-export.
                if (!decoderFor(track, s, error)) return false;
                track.segments.push_back(std::move(seg));
            }
            tracks_.push_back(std::move(track));
        }
        return true;
    }

    bool hasAudio() const override { return hasAudio_; }
    // The end of the longest audio track, in output samples; tracks of other types play no part.
    Time duration() const override { return Time::make(end_, kRate); }

    std::size_t read(float* interleaved, std::size_t frames) override {
        const std::size_t n = position_ >= end_ ? 0 : std::size_t(std::min<std::int64_t>(std::int64_t(frames), end_ - position_));
        std::fill(interleaved, interleaved + n * kOutChannels, 0.0f);
        for (auto& track : tracks_) mixTrack(track, interleaved, n);
        // Clipped only after every track is in, so a later track can still cancel an earlier peak;
        // 0.8 and 0.5 together give 1.3, clipped to 1.
        for (std::size_t i = 0; i < n * kOutChannels; ++i) interleaved[i] = std::clamp(interleaved[i], -1.0f, 1.0f);
        position_ += std::int64_t(n);
        return n;
    }

    void seek(const Time& t) override {
        // An invalid time goes to the start, and one outside the sound to its nearest end.
        position_ = std::clamp<std::int64_t>(t.isValid() ? sampleAt(t) : 0, 0, end_);
        for (auto& track : tracks_) track.active = -1;
    }

private:
    // Walks the segments that overlap this read and adds each one's part to `out`. Gaps are jumped
    // over and stay silent, since `read` has zeroed the buffer.
    void mixTrack(Track& track, float* out, std::size_t n) {
        const std::int64_t from = position_, to = position_ + std::int64_t(n);
        std::int64_t cursor = from;
        for (std::size_t i = 0; i < track.segments.size() && cursor < to; ++i) {
            const Segment& seg = track.segments[i];
            if (seg.to <= cursor) continue;
            if (seg.from >= to) break;
            cursor = std::max(cursor, seg.from);
            const std::int64_t stop = std::min(seg.to, to);
            // Playing on within a segment keeps the decoder and resampler running; restarting at
            // every read would break the sound at the seams.
            if (track.active != std::ptrdiff_t(i) || track.nextSample != cursor) {
                AudioTrackDecoder* decoder = decoderFor(track, seg.segment, nullptr);
                if (!decoder) {
                    cursor = stop;
                    continue;
                }
                const double speed = seg.segment.source.duration.seconds() / seg.segment.target.duration.seconds();
                // Output time into the segment becomes source time through the speed: with the
                // source starting at 10 s and speed 2, 22 050 samples in is 10 + 0.5 · 2 = 11 s.
                decoder->start(seg.segment.source.start.seconds() + double(cursor - seg.from) / kRate * speed, speed);
                track.active = std::ptrdiff_t(i);
            }
            const std::size_t count = std::size_t(stop - cursor);
            // Zeroed each time because `pull` writes only the frames it has.
            scratch_.assign(count * kOutChannels, 0.0f);
            track.decoder->pull(scratch_.data(), count);  // silence past the source's end
            float* dst = out + std::size_t(cursor - from) * kOutChannels;
            if (track.volumes.isUnity()) {
                for (std::size_t k = 0; k < count * kOutChannels; ++k) dst[k] += scratch_[k];
            } else {
                for (std::size_t k = 0; k < count; ++k) {
                    const float v = track.volumes.at(cursor + std::int64_t(k));
                    for (std::size_t c = 0; c < kOutChannels; ++c)
                        dst[k * kOutChannels + c] += scratch_[k * kOutChannels + c] * v;
                }
            }
            cursor = stop;
            // Moves on by the full stretch even if the source ran out, so the next read doesn't
            // restart the decoder.
            track.nextSample = stop;
        }
    }

    // Keeps the track's decoder while segments name the same file and source track; otherwise it
    // closes the old one before opening the next. Clearing `active` makes `mixTrack` start the new
    // decoder, and a failed open leaves null, so a later call tries again.
    AudioTrackDecoder* decoderFor(Track& track, const CompositionTrackSegment& s, fnd::Error* error) {
        if (track.decoder && track.decoderPath == s.sourcePath && track.decoderTrackID == s.sourceTrackID)
            return track.decoder.get();
        track.decoder.reset();
        track.active = -1;
        track.decoder = AudioTrackDecoder::open(s.sourcePath, s.sourceTrackID, error);
        track.decoderPath = s.sourcePath;
        track.decoderTrackID = s.sourceTrackID;
        return track.decoder.get();
    }

    std::vector<Track> tracks_;
    std::vector<float> scratch_;
    std::int64_t position_ = 0, end_ = 0;
    bool hasAudio_ = false;
};

}  // namespace

}  // namespace reading

std::unique_ptr<CompositionAudioSource> CompositionAudioSource::make(const MutableComposition& composition,
                                                                     std::shared_ptr<const AudioMix> mix,
                                                                     fnd::Error* error) {
    auto source = std::make_unique<reading::AudioSource>();
    // The mix is needed only during this call, as its ramps are copied per track.
    if (!source->prepare(composition, std::move(mix), error)) return nullptr;
    return source;
}

}  // namespace av
