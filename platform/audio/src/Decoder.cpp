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

// av_strerror writes a generic text for codes it does not know, so the result is usable in a
// message either way.
std::string avText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// "/a/b.wav" gives "b.wav"; a path without a slash is returned whole.
std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The libav free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, which is why these small adapters are needed.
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

// The result is always false, so openAudio can report and return in one statement. `error` may be
// null, as plainDecode passes it.
bool fail(fnd::Error* error, int code, const std::string& path, const std::string& why) {
    if (error) *error = fnd::Error::app(code, "audio file \"" + fnd::printable(baseName(path)) + "\": " + why);
    return false;
}

// The opened file's audio stream and its decoder.
struct Opened {
    // Members are destroyed in reverse order: the decoder goes before the container it was set up
    // from.
    FormatPtr format;
    CodecPtr codec;
    int stream = -1;
};

// Checks run from cheap to costly: file status, size, container, stream, duration, decoder. On
// failure `out` may be half filled; its destructors release whatever was opened.
bool openAudio(const std::string& path, Opened& out, fnd::Error* error) {
    // The reason goes into the error; the libraries' own lines would only repeat it.
    static std::once_flag quiet;
    // The log level is global to the process, so setting it once is enough.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(error, kLoadNotFound, path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(error, kLoadNotFound, path, "not a file");
    if (st.st_size == 0) return fail(error, kLoadNotAudio, path, "empty");
    // Exactly 16 MiB (16777216 bytes) still passes.
    if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
        return fail(error, kLoadTooLong, path, fnd::format("larger than %@ bytes", static_cast<long>(kMaxFileBytes)));
    AVFormatContext* raw = nullptr;
    // On failure avformat_open_input frees the context itself, so ownership passes to `out` only
    // after success.
    int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (err < 0) return fail(error, kLoadNotAudio, path, "not a sound file (" + avText(err) + ")");
    out.format.reset(raw);
    if ((err = avformat_find_stream_info(raw, nullptr)) < 0)
        return fail(error, kLoadDamaged, path, "unreadable (" + avText(err) + ")");
    const AVCodec* decoder = nullptr;
    out.stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (out.stream < 0 || !decoder) return fail(error, kLoadNotAudio, path, "no audio in it");
    AVStream* stream = raw->streams[out.stream];
    // Stays -1 when neither the stream nor the container states a duration. That passes the check
    // below, and decodeFile enforces the limit while decoding.
    double seconds = -1;
    // The stream's duration counts in its own time base: 2880000 ticks of 1/48000 s are 60 s,
    // still allowed. The container's counts in microseconds.
    if (stream->duration != AV_NOPTS_VALUE && stream->time_base.den > 0)
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (raw->duration != AV_NOPTS_VALUE)
        seconds = static_cast<double>(raw->duration) / AV_TIME_BASE;
    if (seconds > kMaxDuration) return fail(error, kLoadTooLong, path, fnd::format("lasts %@ s, more than %@ s", seconds, kMaxDuration));
    out.codec.reset(avcodec_alloc_context3(decoder));
    if (!out.codec || avcodec_parameters_to_context(out.codec.get(), stream->codecpar) < 0)
        return fail(error, kLoadDamaged, path, "no decoder");
    // Damage is an error, not something to conceal.
    out.codec->err_recognition |= AV_EF_EXPLODE;
    if ((err = avcodec_open2(out.codec.get(), decoder, nullptr)) < 0)
        return fail(error, kLoadDamaged, path, "the decoder refuses it (" + avText(err) + ")");
    if (out.codec->sample_rate <= 0 || out.codec->ch_layout.nb_channels <= 0)
        return fail(error, kLoadDamaged, path, "no sample rate or channels");
    return true;
}

}  // namespace

// Packets go through the decoder, and each decoded frame is converted at once and appended to the
// track. Any failure gives null, never a shortened track.
std::shared_ptr<const Track> decodeFile(const std::string& path, fnd::Error* error) {
    Opened in;
    if (!openAudio(path, in, error)) return nullptr;
    AVCodecContext* codec = in.codec.get();

    AVChannelLayout inLayout{};
    // Some files state only a channel count. The resampler needs a real layout, so the default for
    // that count is taken, such as stereo for 2.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, codec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &codec->ch_layout);
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* rawSwr = nullptr;
    int err = swr_alloc_set_opts2(&rawSwr, &outLayout, AV_SAMPLE_FMT_FLT, kSampleRate, &inLayout, codec->sample_fmt,
                                  codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    std::unique_ptr<SwrContext, SwrFreer> swr(rawSwr);
    if (err < 0 || swr_init(swr.get()) < 0) {
        fail(error, kLoadDamaged, path, "its sample format cannot be converted");
        return nullptr;
    }

    auto track = std::make_shared<Track>();
    // A little past the limit: a file without a duration in its header is cut here.
    const std::size_t maxFrames = static_cast<std::size_t>(kMaxDuration * kSampleRate) + kSampleRate / 10;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    bool tooLong = false, damaged = false;
    std::string why;

    // Appends one frame in the output format; null instead flushes what the resampler still holds
    // back. False stops the decoding, with `tooLong` or `damaged` telling why.
    auto convert = [&](const AVFrame* f) {
        int inFrames = f ? f->nb_samples : 0;
        int room = swr_get_out_samples(swr.get(), inFrames);
        if (room <= 0) return true;
        std::size_t old = track->samples.size();
        // `room` is an upper bound, so the vector grows by it and is cut to the true count after
        // the conversion: 1024 frames at 44100 Hz become about 1115.
        track->samples.resize(old + static_cast<std::size_t>(room) * kChannels);
        // Taken after the resize, which may move the samples.
        auto* dst = reinterpret_cast<std::uint8_t*>(track->samples.data() + old);
        int got = swr_convert(swr.get(), &dst, room, f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr, inFrames);
        if (got < 0) {
            damaged = true;
            why = "conversion failed";
            return false;
        }
        track->samples.resize(old + static_cast<std::size_t>(got) * kChannels);
        // The limit is 60 * 48000 + 4800 = 2884800 frames, or 60.1 s.
        if (track->samples.size() / kChannels > maxFrames) {
            tooLong = true;
            return false;
        }
        return true;
    };
    auto drain = [&]() {
        for (;;) {
            int r = avcodec_receive_frame(codec, frame.get());
            // EAGAIN means the decoder wants another packet, EOF that it is fully flushed; both
            // end this round normally.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags) {
                damaged = true;
                why = r < 0 ? avText(r) : "corrupt frame";
                return false;
            }
            bool ok = convert(frame.get());
            av_frame_unref(frame.get());
            if (!ok) return false;
        }
    };

    bool ok = true;
    for (;;) {
        err = av_read_frame(in.format.get(), packet.get());
        if (err == AVERROR_EOF) break;
        if (err < 0) {
            damaged = true;
            why = avText(err);
            ok = false;
            break;
        }
        // Packets of other streams, such as a cover picture, are skipped.
        if (packet->stream_index == in.stream) {
            if (packet->flags & AV_PKT_FLAG_CORRUPT) {
                damaged = true;
                why = "corrupt packet";
                ok = false;
            } else if ((err = avcodec_send_packet(codec, packet.get())) < 0 && err != AVERROR(EAGAIN)) {
                damaged = true;
                why = avText(err);
                ok = false;
            } else {
                ok = drain();
            }
        }
        // Each packet read holds a reference that must be dropped before the next read, also when
        // leaving on an error.
        av_packet_unref(packet.get());
        if (!ok) break;
    }
    // The null packet makes the decoder give out its delayed frames. Only then may the resampler
    // be flushed, or its tail would land before them.
    if (ok && avcodec_send_packet(codec, nullptr) >= 0) ok = drain();
    if (ok) ok = convert(nullptr);
    // Tested before `ok`, which is false here too; otherwise a long file would be reported as
    // damaged with an empty reason.
    if (tooLong) {
        fail(error, kLoadTooLong, path, fnd::format("lasts more than %@ s", kMaxDuration));
        return nullptr;
    }
    if (damaged || !ok) {
        fail(error, kLoadDamaged, path, "damaged (" + why + ")");
        return nullptr;
    }
    track->frames = track->samples.size() / kChannels;
    // The mixer divides by the track's length and setPosition subtracts one from it, so an empty
    // track must not get out.
    if (track->frames == 0) {
        fail(error, kLoadDamaged, path, "no samples in it");
        return nullptr;
    }
    // Growing frame by frame leaves spare capacity, which would stay allocated as long as the
    // track lives.
    track->samples.shrink_to_fit();
    return track;
}

namespace bench {

// Goes through the same openAudio as decodeFile, so the same files are refused for size and stated
// duration.
long plainDecode(const std::string& path) {
    Opened in;
    if (!openAudio(path, in, nullptr)) return -1;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    long samples = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(in.codec.get(), frame.get()) >= 0) {
            // nb_samples is per channel: a stereo frame of 1024 adds 1024, at the file's own rate.
            samples += frame->nb_samples;
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(in.format.get(), packet.get()) >= 0) {
        if (packet->stream_index == in.stream && avcodec_send_packet(in.codec.get(), packet.get()) >= 0) drain();
        av_packet_unref(packet.get());
    }
    // Without this flush the frames still held by the decoder would be missing from the count.
    avcodec_send_packet(in.codec.get(), nullptr);
    drain();
    return samples;
}

}  // namespace bench

}  // namespace audio
