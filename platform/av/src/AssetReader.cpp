// The asset reader: one decoder per sound track, each on a file handle of
// its own (so that a file whose tracks lie far apart is never buffered),
// resampled by libswresample to 16-bit interleaved at the first track's
// rate and channel count, and summed block by block.
#include "av/AssetReader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "CompositionReading.h"

namespace av {

namespace {

// Sound decoders decode on the calling thread.
constexpr int kDecoderThreads = 1;
// Beyond these a file's description is not believed.
constexpr int kMaxChannels = 64;
constexpr int kMaxSampleRate = 768000;

fnd::Error readerError(std::string text) { return fnd::Error{kAVErrorDomain, -11800, std::move(text)}; }

// av_strerror writes a generic text even for a code it does not know, so the buffer can be used
// without checking its result.
std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// This is the one layout that TrackDecoder yields, whose resampler is set to AV_SAMPLE_FMT_S16,
// interleaved.
bool AudioOutputSettings::isSupported() const {
    return formatID == kAudioFormatLinearPCM && linearPCMBitDepth == 16 && !linearPCMIsBigEndian && !linearPCMIsFloat &&
           !linearPCMIsNonInterleaved;
}

// A track that is not sound gets a bare description without opening the file. A sound track's file
// is opened afresh, and the list is empty when the asset is gone or the stream does not open.
// Without a positive rate and channel count the description comes back with no basic part.
std::vector<FormatDescription> formatDescriptions(const AssetTrack& track) {
    if (track.mediaType != MediaType::Audio) return {FormatDescription{track.mediaType, std::nullopt}};
    auto asset = track.asset.lock();
    reading::OpenStream stream;
    if (!asset || !reading::openSourceStream(asset->path(), track.trackID, AVMEDIA_TYPE_AUDIO, kDecoderThreads, stream,
                                             nullptr))
        return {};
    const AVCodecParameters& p = *stream.format->streams[stream.index]->codecpar;
    FormatDescription description;
    if (p.sample_rate > 0 && p.ch_layout.nb_channels > 0) {
        AudioStreamBasicDescription basic;
        basic.sampleRate = p.sample_rate;
        basic.channelsPerFrame = std::uint32_t(p.ch_layout.nb_channels);
        // FFmpeg numbers its PCM codecs in one run from the first audio id up to the first ADPCM
        // id, so a range test finds them. Other codecs carry their FFmpeg id as the format and 0
        // bits.
        const bool pcm = p.codec_id >= AV_CODEC_ID_FIRST_AUDIO && p.codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
        basic.formatID = pcm ? kAudioFormatLinearPCM : std::uint32_t(p.codec_id);
        basic.bitsPerChannel = pcm ? std::uint32_t(std::max(0, p.bits_per_coded_sample)) : 0;
        description.basic = basic;
    }
    return {description};
}

// The reader's state, shared with its output.
struct AssetReaderOutput::Shared {
    // The status is read without the lock; the lock guards the error text.
    std::atomic<AssetReaderStatus> status{AssetReaderStatus::Unknown};
    mutable std::mutex lock;
    std::optional<fnd::Error> error;

    // Only a reading reader ends, and only once.
    bool finish(AssetReaderStatus to) {
        auto from = AssetReaderStatus::Reading;
        return status.compare_exchange_strong(from, to);
    }
    // The status turns to Failed while the lock is held, so a thread that sees Failed and then
    // asks for the error waits until it is stored. After a cancel, finish refuses and the late
    // error is dropped.
    void fail(fnd::Error e) {
        std::lock_guard<std::mutex> hold(lock);
        if (finish(AssetReaderStatus::Failed)) error = std::move(e);
    }
};

namespace {

// One sound track decoded from its start to 16-bit interleaved frames at the
// output's rate and channel count.
class TrackDecoder {
public:
    // Gives the track a demuxer and decoder of its own. The error pointer is written without a
    // check, so it must not be null.
    bool open(const Asset& asset, const AssetTrack& track, fnd::Error* error) {
        if (track.mediaType != MediaType::Audio) {
            *error = readerError("not a sound track: " + std::to_string(track.trackID));
            return false;
        }
        if (!reading::openSourceStream(asset.path(), track.trackID, AVMEDIA_TYPE_AUDIO, kDecoderThreads, stream_, error))
            return false;
        // The other streams' packets are skipped by the demuxer, not read.
        for (unsigned i = 0; i < stream_.format->nb_streams; ++i)
            if (int(i) != stream_.index) stream_.format->streams[i]->discard = AVDISCARD_ALL;
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet_ || !frame_) {
            *error = readerError("out of memory");
            return false;
        }
        return true;
    }

    // The rate and channels the file gives the track; 0 when it gives none believable.
    int sampleRate() const {
        const int r = stream_.format->streams[stream_.index]->codecpar->sample_rate;
        return r > 0 && r <= kMaxSampleRate ? r : 0;
    }
    int channels() const {
        const int c = stream_.format->streams[stream_.index]->codecpar->ch_layout.nb_channels;
        return c > 0 && c <= kMaxChannels ? c : 0;
    }
    // Must come before the first pull: fits builds the resampler from these values, and available
    // divides by the channel count, which therefore may not be 0.
    void setOutput(int rate, int channels) {
        outRate_ = rate;
        outChannels_ = channels;
    }

    // Up to `frames` frames into `out`; fewer only at the end or on a failure
    // (then `error` is set).
    std::size_t pull(std::int16_t* out, std::size_t frames, std::optional<fnd::Error>& error) {
        while (available() < frames && !drained_ && !error) decodeMore(error);
        // Decoded pieces seldom match the size asked for, so the rest waits in pending_. With 1000
        // frames wanted and 1152 there, 1000 are copied and 152 stay for the next call.
        const std::size_t n = std::min(frames, available());
        // Nothing to copy from an empty buffer (its data may be null).
        if (n > 0) std::memcpy(out, pending_.data() + pendingAt_, n * std::size_t(outChannels_) * sizeof(std::int16_t));
        pendingAt_ += n * std::size_t(outChannels_);
        if (pendingAt_ == pending_.size()) {
            pending_.clear();
            pendingAt_ = 0;
        }
        return n;
    }

    // The last frames may still be waiting after decoding is over, so both conditions are needed.
    bool ended() const { return drained_ && available() == 0; }

private:
    // Counts whole frames, while pending_ and pendingAt_ count single samples: 2304 samples with
    // 304 taken leave 1000 stereo frames.
    std::size_t available() const { return (pending_.size() - pendingAt_) / std::size_t(outChannels_); }

    // Takes one step, and pull repeats it until it has enough. A step takes a decoded frame, or
    // feeds the decoder one packet when it wants input, or notes that the decoder has ended. The
    // step after that empties the resampler and sets drained_.
    void decodeMore(std::optional<fnd::Error>& error) {
        if (decodeEnded_) {
            // A null input makes the resampler give up the tail it held back for its filter. There
            // is no resampler if no frame was ever converted.
            if (resampler_) convert(nullptr, 0);
            drained_ = true;
            return;
        }
        const int got = avcodec_receive_frame(stream_.codec.get(), frame_.get());
        if (got == 0) {
            take(*frame_, error);
            av_frame_unref(frame_.get());
            return;
        }
        if (got == AVERROR_EOF) {
            decodeEnded_ = true;
            return;
        }
        if (got != AVERROR(EAGAIN)) {
            error = readerError("the sound does not decode: " + ffmpegText(got));
            return;
        }
        for (;;) {
            const int read = av_read_frame(stream_.format.get(), packet_.get());
            if (read == AVERROR_EOF) {
                // A null packet tells the decoder that no more input follows. It then hands out
                // the frames it still holds, and only after them AVERROR_EOF.
                avcodec_send_packet(stream_.codec.get(), nullptr);
                return;
            }
            if (read < 0) {
                error = readerError("the file cannot be read: " + ffmpegText(read));
                return;
            }
            const bool ours = packet_->stream_index == stream_.index;
            // The decoder keeps its own reference to the data, so the packet can be released at
            // once and used for the next read.
            const int sent = ours ? avcodec_send_packet(stream_.codec.get(), packet_.get()) : 0;
            av_packet_unref(packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                error = readerError("the sound does not decode: " + ffmpegText(sent));
                return;
            }
            if (ours) return;
        }
    }

    void take(const AVFrame& f, std::optional<fnd::Error>& error) {
        if (f.nb_samples <= 0) return;
        if (!fits(f)) {
            error = readerError("the sound's format cannot be converted");
            return;
        }
        // extended_data rather than data, because planar sound with more than 8 channels has
        // planes that data cannot hold.
        convert(const_cast<const std::uint8_t**>(f.extended_data), f.nb_samples);
    }

    // Appends converted sound to pending_. The buffer first grows to the most that
    // swr_get_out_samples says can come, then is cut to what did come: with room for 1130 stereo
    // frames and 1098 delivered, it grows by 2260 samples and keeps 2196.
    void convert(const std::uint8_t** in, int count) {
        const int room = swr_get_out_samples(resampler_.get(), count);
        if (room <= 0) return;
        // The consumed front goes before the buffer grows: it holds a block or two at most.
        if (pendingAt_ > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingAt_));
            pendingAt_ = 0;
        }
        const std::size_t at = pending_.size();
        pending_.resize(at + std::size_t(room) * std::size_t(outChannels_));
        // Taken only after the resize, which may move the buffer.
        auto* dst = reinterpret_cast<std::uint8_t*>(pending_.data() + at);
        const int got = swr_convert(resampler_.get(), &dst, room, in, count);
        // A negative result is an error code; without the max it would turn into a huge size.
        pending_.resize(at + std::size_t(std::max(got, 0)) * std::size_t(outChannels_));
    }

    // The resampler for the frame's format, made anew when it changes.
    bool fits(const AVFrame& f) {
        const int channels = f.ch_layout.nb_channels;
        if (f.sample_rate <= 0 || f.sample_rate > kMaxSampleRate || channels <= 0 || channels > kMaxChannels) return false;
        if (resampler_ && f.sample_rate == rate_ && f.format == format_ && channels == channels_) return true;
        // The old resampler's tail is flushed before it is replaced, so that sound from before the
        // change stays ahead of sound after it.
        if (resampler_) convert(nullptr, 0);
        resampler_.reset();
        AVChannelLayout in{};
        // An unspecified layout gives only a channel count, so the default layout for that count
        // stands in: two channels become stereo.
        if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, channels);
        else if (av_channel_layout_copy(&in, &f.ch_layout) < 0) return false;
        AVChannelLayout out{};
        av_channel_layout_default(&out, outChannels_);
        SwrContext* raw = nullptr;
        int err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, outRate_, &in, AVSampleFormat(f.format),
                                      f.sample_rate, 0, nullptr);
        // Owned from here on, so the returns below cannot leak it.
        resampler_.reset(raw);
        // Mono sound goes to every channel at its level (not 3 dB down).
        if (raw && err >= 0 && channels == 1 && outChannels_ > 1) {
            // One input column and a row of 1.0 for each output channel, hence a stride of 1. The
            // matrix has to be set before swr_init, which would otherwise work out its own levels.
            std::vector<double> ones(std::size_t(outChannels_), 1.0);
            err = swr_set_matrix(raw, ones.data(), 1);
        }
        // The context has its own copies of both layouts by now.
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        if (err < 0 || !raw || swr_init(raw) < 0) {
            resampler_.reset();
            return false;
        }
        // Noted only once the resampler works; the next frame is compared with these to decide
        // whether it can be used again.
        rate_ = f.sample_rate;
        format_ = f.format;
        channels_ = channels;
        return true;
    }

    reading::OpenStream stream_;
    ffmpeg::Packet packet_;
    ffmpeg::Frame frame_;
    ffmpeg::Resampler resampler_;
    int rate_ = 0, format_ = -1, channels_ = 0;
    int outRate_ = 0, outChannels_ = 1;
    // Interleaved samples at the output's rate and channels; those before pendingAt_ have already
    // been pulled.
    std::vector<std::int16_t> pending_;
    std::size_t pendingAt_ = 0;
    // decodeEnded_ means the decoder has given its last frame, drained_ that the resampler's tail
    // has been collected too.
    bool decodeEnded_ = false, drained_ = false;
};

}  // namespace

// What an output needs while it is being read. startReading installs it, and it is dropped on
// failure or at the end, which closes the files.
struct AssetReaderOutput::Engine {
    std::vector<TrackDecoder> decoders;
    int rate = 0, channels = 0;
    // Frames handed out so far, from which each buffer's time is worked out, so no rounding adds
    // up.
    std::int64_t framesOut = 0;
    // 32 bits wide so that tracks are added without wrapping: even 65536 tracks at full scale fit.
    std::vector<std::int32_t> sum;
    std::vector<std::int16_t> scratch;
};

AssetReaderOutput::AssetReaderOutput(std::vector<AssetTrack> tracks, const AudioOutputSettings& settings)
    : tracks_(std::move(tracks)), settings_(settings) {}

// Defaulted here, where Engine is a complete type.
AssetReaderOutput::~AssetReaderOutput() = default;

std::shared_ptr<AssetReaderTrackOutput> AssetReaderTrackOutput::make(const AssetTrack& track,
                                                                     const AudioOutputSettings& settings) {
    return std::shared_ptr<AssetReaderTrackOutput>(new AssetReaderTrackOutput({track}, settings));
}

std::shared_ptr<AssetReaderAudioMixOutput> AssetReaderAudioMixOutput::make(std::vector<AssetTrack> audioTracks,
                                                                           const AudioOutputSettings& settings) {
    return std::shared_ptr<AssetReaderAudioMixOutput>(new AssetReaderAudioMixOutput(std::move(audioTracks), settings));
}

// Gives the next block, or nothing when the reader has not started, has ended, has failed or was
// cancelled; the reader's status tells which. The block's time is framesOut over the rate, so
// after 88200 frames at 44100 it starts at 2 seconds.
std::optional<SampleBuffer> AssetReaderOutput::copyNextSampleBuffer() {
    if (!shared_ || !engine_ || shared_->status.load() != AssetReaderStatus::Reading) return std::nullopt;
    Engine& e = *engine_;
    const std::size_t width = std::size_t(e.channels);
    SampleBuffer buffer;
    buffer.channels = e.channels;
    buffer.sampleRate = e.rate;
    buffer.presentationTime = Time::make(e.framesOut, e.rate);
    std::optional<fnd::Error> failure;
    std::size_t frames = 0;
    // Decoded into the engine's scratch block (kept from block to block) and
    // copied out once: the buffer's samples are never filled twice.
    e.scratch.resize(kFramesPerBuffer * width);
    // A single track needs neither sum nor clamp.
    if (e.decoders.size() == 1) {
        frames = e.decoders.front().pull(e.scratch.data(), kFramesPerBuffer, failure);
        buffer.samples.assign(e.scratch.begin(), e.scratch.begin() + std::ptrdiff_t(frames * width));
    } else {
        // Zeroed for each block, since the tracks are added onto it.
        e.sum.assign(kFramesPerBuffer * width, 0);
        for (auto& decoder : e.decoders) {
            if (decoder.ended()) continue;  // a shorter track is silent from its end on
            const std::size_t n = decoder.pull(e.scratch.data(), kFramesPerBuffer, failure);
            if (failure) break;
            for (std::size_t i = 0; i < n * width; ++i) e.sum[i] += e.scratch[i];
            // The longest track sets the block's length: if two tracks give 1000 and 300 frames,
            // the block has 1000, the last 700 from the first track alone.
            frames = std::max(frames, n);
        }
        buffer.samples.reserve(frames * width);
        // Clamped only after all tracks are added, so loud peaks flatten instead of wrapping:
        // 30000 + 10000 gives 32767, where a plain cast would give -25536.
        for (std::size_t i = 0; i < frames * width; ++i)
            buffer.samples.push_back(std::int16_t(std::clamp<std::int32_t>(
                e.sum[i], std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max())));
    }
    if (failure) {
        shared_->fail(std::move(*failure));
        engine_.reset();  // the files are closed at once
        return std::nullopt;
    }
    if (shared_->status.load() != AssetReaderStatus::Reading) return std::nullopt;  // cancelled meanwhile
    // pull returns 0 without an error only when a track has run out, so no frames at all means
    // that every track has ended.
    if (frames == 0) {
        shared_->finish(AssetReaderStatus::Completed);
        engine_.reset();
        return std::nullopt;
    }
    buffer.frameCount = frames;
    e.framesOut += std::int64_t(frames);
    return buffer;
}

AssetReader::AssetReader(std::shared_ptr<const Asset> asset)
    : asset_(std::move(asset)), shared_(std::make_shared<AssetReaderOutput::Shared>()) {}

AssetReader::~AssetReader() = default;

// The error pointer may be null here. Because a null asset is refused, asset_ is set in every
// reader made this way.
std::shared_ptr<AssetReader> AssetReader::make(std::shared_ptr<const Asset> asset, fnd::Error* error) {
    if (!asset) {
        if (error) *error = readerError("no asset to read");
        return nullptr;
    }
    return std::shared_ptr<AssetReader>(new AssetReader(std::move(asset)));
}

// A reader takes one output, and an output belongs to one reader: a set shared_ shows that it is
// taken. Tracks must come from this very asset object, not merely the same path; a track whose
// asset is gone locks to null and is refused.
bool AssetReader::canAddOutput(const std::shared_ptr<AssetReaderOutput>& output) const {
    if (!output || output_ || output->shared_ || status() != AssetReaderStatus::Unknown) return false;
    if (!output->settings_.isSupported() || output->tracks_.empty()) return false;
    return std::all_of(output->tracks_.begin(), output->tracks_.end(),
                       [&](const AssetTrack& t) { return t.asset.lock() == asset_; });
}

void AssetReader::addOutput(std::shared_ptr<AssetReaderOutput> output) {
    if (!canAddOutput(output)) return;
    // Sharing the state lets the output see a cancel and report its own end or failure through the
    // reader.
    output->shared_ = shared_;
    output_ = std::move(output);
}

bool AssetReader::startReading() {
    auto expected = AssetReaderStatus::Unknown;
    // Lets one call through and turns away any later one. The status must be Reading before the
    // files are opened, because fail takes effect only from there.
    if (!shared_->status.compare_exchange_strong(expected, AssetReaderStatus::Reading)) return false;
    if (!output_) {
        shared_->fail(readerError("the reader has no output"));
        return false;
    }
    // Kept local until every track is open, so an early return closes the files opened so far.
    auto engine = std::make_unique<AssetReaderOutput::Engine>();
    engine->decoders.resize(output_->tracks_.size());
    for (std::size_t i = 0; i < output_->tracks_.size(); ++i) {
        fnd::Error error;
        if (!engine->decoders[i].open(*asset_, output_->tracks_[i], &error)) {
            shared_->fail(std::move(error));
            return false;
        }
    }
    // The first track decides the output's format, and the others are converted to it.
    engine->rate = engine->decoders.front().sampleRate();
    engine->channels = engine->decoders.front().channels();
    if (engine->rate == 0 || engine->channels == 0) {
        shared_->fail(readerError("the sound's rate or channels are not given"));
        return false;
    }
    for (auto& decoder : engine->decoders) decoder.setOutput(engine->rate, engine->channels);
    output_->engine_ = std::move(engine);
    // A cancel may have arrived while the files were being opened; the answer is then false.
    return shared_->status.load() == AssetReaderStatus::Reading;
}

// Works before the start as well as during reading, and leaves a reader that has completed or
// failed as it is. Only the status changes: the decoders are not touched, since another thread may
// be pulling from them, and copyNextSampleBuffer checks the status before and after it decodes.
void AssetReader::cancelReading() {
    if (!shared_->finish(AssetReaderStatus::Cancelled)) {
        auto expected = AssetReaderStatus::Unknown;
        shared_->status.compare_exchange_strong(expected, AssetReaderStatus::Cancelled);
    }
}

AssetReaderStatus AssetReader::status() const { return shared_->status.load(); }

std::optional<fnd::Error> AssetReader::error() const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    return shared_->error;
}

}  // namespace av
