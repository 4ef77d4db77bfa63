// Whole-file decoding through libavformat/libavcodec, resampled by
// libswresample to the mixer's format, bounded in length and size.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "AudioInternal.h"
#include "fnd/Format.h"

namespace audio {

namespace {

std::string avText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;

bool fail(fnd::Error* error, int code, const std::string& path, const std::string& why) {
    if (error) *error = fnd::Error::app(code, "audio file \"" + fnd::printable(baseName(path)) + "\": " + why);
    return false;
}

// The opened file's audio stream and its decoder.
struct Opened {
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
};

// `probe`: read ahead to fill in what the header leaves open (the plain
// reference does, as a plain program would); without it the decoder's
// frames give the format, and only a file whose header names no audio
// stream is read ahead.
bool openAudio(const std::string& path, Opened& out, fnd::Error* error, bool probe, double* seconds) {
    // The reason goes into the error; the libraries' own lines would only repeat it.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(error, kLoadNotFound, path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(error, kLoadNotFound, path, "not a file");
    if (st.st_size == 0) return fail(error, kLoadNotAudio, path, "empty");
    if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
        return fail(error, kLoadTooLong, path, fnd::format("larger than %@ bytes", static_cast<long>(kMaxFileBytes)));
    AVFormatContext* raw = nullptr;
    int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (err < 0) return fail(error, kLoadNotAudio, path, "not a sound file (" + avText(err) + ")");
    out.format.reset(raw);
    const AVCodec* decoder = nullptr;
    out.stream = probe ? -1 : av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (out.stream < 0 || !decoder) {
        if ((err = avformat_find_stream_info(raw, nullptr)) < 0)
            return fail(error, kLoadDamaged, path, "unreadable (" + avText(err) + ")");
        out.stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    }
    if (out.stream < 0 || !decoder) return fail(error, kLoadNotAudio, path, "no audio in it");
    AVStream* stream = raw->streams[out.stream];
    double length = -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->time_base.den > 0)
        length = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (raw->duration != AV_NOPTS_VALUE)
        length = static_cast<double>(raw->duration) / AV_TIME_BASE;
    if (length > kMaxDuration) return fail(error, kLoadTooLong, path, fnd::format("lasts %@ s, more than %@ s", length, kMaxDuration));
    if (seconds) *seconds = length;
    out.codec.reset(avcodec_alloc_context3(decoder));
    if (!out.codec || avcodec_parameters_to_context(out.codec.get(), stream->codecpar) < 0)
        return fail(error, kLoadDamaged, path, "no decoder");
    // Damage is an error, not something to conceal.
    out.codec->err_recognition |= AV_EF_EXPLODE;
    if ((err = avcodec_open2(out.codec.get(), decoder, nullptr)) < 0)
        return fail(error, kLoadDamaged, path, "the decoder refuses it (" + avText(err) + ")");
    return true;
}

// Converts the decoder's frames to kSampleRate float, mono kept mono and
// everything else made stereo; set up from the first frame.
class Converter {
public:
    // Frames from then on must keep the first one's format.
    bool accept(const AVFrame* f, std::string& why) {
        if (swr_) {
            if (f->sample_rate == rate_ && f->format == format_ && f->ch_layout.nb_channels == inChannels_) return true;
            why = "its format changes";
            return false;
        }
        if (f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0) {
            why = "no sample rate or channels";
            return false;
        }
        rate_ = f->sample_rate;
        format_ = f->format;
        inChannels_ = f->ch_layout.nb_channels;
        channels_ = inChannels_ == 1 ? 1 : 2;
        AVChannelLayout in{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, inChannels_);
        else
            av_channel_layout_copy(&in, &f->ch_layout);
        AVChannelLayout out{};
        av_channel_layout_default(&out, channels_);
        SwrContext* raw = nullptr;
        int err = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, kSampleRate, &in, static_cast<AVSampleFormat>(format_),
                                      rate_, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        swr_.reset(raw);
        // A short filter: a prompt is loaded as it is asked for, and a voice needs no more.
        if (err >= 0) {
            av_opt_set_int(raw, "filter_size", 8, 0);
            av_opt_set_int(raw, "phase_shift", 8, 0);
        }
        if (err < 0 || swr_init(raw) < 0) {
            swr_.reset();
            why = "its sample format cannot be converted";
            return false;
        }
        return true;
    }
    int channels() const { return channels_; }
    // Appends the frame (null: what the resampler still holds); false on failure.
    bool convert(const AVFrame* f, std::vector<float>& samples) {
        if (!swr_) return true;
        int inFrames = f ? f->nb_samples : 0;
        int room = swr_get_out_samples(swr_.get(), inFrames);
        if (room <= 0) return true;
        std::size_t old = samples.size();
        samples.resize(old + static_cast<std::size_t>(room) * channels_);
        auto* dst = reinterpret_cast<std::uint8_t*>(samples.data() + old);
        int got = swr_convert(swr_.get(), &dst, room, f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr, inFrames);
        if (got < 0) return false;
        samples.resize(old + static_cast<std::size_t>(got) * channels_);
        return true;
    }

private:
    std::unique_ptr<SwrContext, SwrFreer> swr_;
    int rate_ = 0, format_ = -1, inChannels_ = 0, channels_ = 0;
};

}  // namespace

std::shared_ptr<const Track> decodeFile(const std::string& path, fnd::Error* error) {
    Opened in;
    double seconds = -1;
    if (!openAudio(path, in, error, false, &seconds)) return nullptr;
    AVCodecContext* codec = in.codec.get();

    auto track = std::make_shared<Track>();
    Converter converter;
    // A little past the limit: a file without a duration in its header is cut here.
    const std::size_t maxFrames = static_cast<std::size_t>(kMaxDuration * kSampleRate) + kSampleRate / 10;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    bool tooLong = false;
    std::string why;

    auto convert = [&](const AVFrame* f) {
        // Room for what the header says, once: no copies while it grows.
        if (seconds > 0 && track->samples.capacity() == 0 && converter.channels())
            track->samples.reserve(static_cast<std::size_t>((seconds + 0.1) * kSampleRate) * converter.channels());
        if (!converter.convert(f, track->samples)) {
            why = "conversion failed";
            return false;
        }
        if (converter.channels() && track->samples.size() / converter.channels() > maxFrames) {
            tooLong = true;
            return false;
        }
        return true;
    };
    auto drain = [&]() {
        for (;;) {
            int r = avcodec_receive_frame(codec, frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags) {
                why = r < 0 ? avText(r) : "corrupt frame";
                return false;
            }
            bool ok = converter.accept(frame.get(), why) && convert(frame.get());
            av_frame_unref(frame.get());
            if (!ok) return false;
        }
    };

    bool ok = true;
    for (;;) {
        int err = av_read_frame(in.format.get(), packet.get());
        if (err == AVERROR_EOF) break;
        if (err < 0) {
            why = avText(err);
            ok = false;
            break;
        }
        if (packet->stream_index == in.stream) {
            if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                why = "corrupt packet";
                ok = false;
            } else if ((err = avcodec_send_packet(codec, packet.get())) < 0 && err != AVERROR(EAGAIN)) {
                why = avText(err);
                ok = false;
            } else {
                ok = drain();
            }
        }
        av_packet_unref(packet.get());
        if (!ok) break;
    }
    if (ok && avcodec_send_packet(codec, nullptr) >= 0) ok = drain();
    if (ok) ok = convert(nullptr);
    if (tooLong) {
        fail(error, kLoadTooLong, path, fnd::format("lasts more than %@ s", kMaxDuration));
        return nullptr;
    }
    if (!ok) {
        fail(error, kLoadDamaged, path, "damaged (" + why + ")");
        return nullptr;
    }
    track->channels = converter.channels();
    track->frames = track->channels ? track->samples.size() / track->channels : 0;
    if (track->frames == 0) {
        fail(error, kLoadDamaged, path, "no samples in it");
        return nullptr;
    }
    return track;
}

namespace bench {

long plainDecode(const std::string& path) {
    Opened in;
    if (!openAudio(path, in, nullptr, true, nullptr)) return -1;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    long samples = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(in.codec.get(), frame.get()) >= 0) {
            samples += frame->nb_samples;
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(in.format.get(), packet.get()) >= 0) {
        if (packet->stream_index == in.stream && avcodec_send_packet(in.codec.get(), packet.get()) >= 0) drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(in.codec.get(), nullptr);
    drain();
    return samples;
}

}  // namespace bench

}  // namespace audio
