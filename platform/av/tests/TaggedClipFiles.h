#pragma once
// Clip files of a known pattern for the engine's road test, written and read
// with libavformat and libavcodec (a display matrix, colour tags and sound,
// which the movie writer does not write): a clip's grey, each picture's
// counter in the middle ninth, and on request a grey ramp tagged BT.709.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace avtaggedclips {

constexpr int kFrames = 15;  // half a second at 30 a second
constexpr int kRampBands = 8;

// The counters burnt into each picture: the middle ninth the picture's
// grey, the rest the clip's (the first clip's upper quarter the ramp).
inline int clipLuma(int clip) { return 60 + 70 * clip; }
inline int pictureLuma(int picture) { return 30 + 12 * picture; }
inline int rampLuma(int band) { return 32 + 28 * band; }

struct ClipSpec {
    int width = 0, height = 0;
    int clip = 0;
    bool turned = false;  // a display matrix of a quarter turn
    bool sound = false;   // an AAC tone
    bool ramp = false;    // the upper half a grey ramp, the file tagged BT.709
    int frames = kFrames;
    int fps = 30;
};

// Packets that end after `end` (the codec's time base) are dropped.
inline bool sendAndWrite(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, const AVFrame* frame,
                  std::int64_t end = INT64_MAX) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    while (avcodec_receive_packet(codec, packet) == 0) {
        // The sound from 0 without the encoder's lead-in, so that no edit list
        // delays the picture; each picture lasts its 1/30 s.
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            packet->pts += codec->initial_padding;
            packet->dts += codec->initial_padding;
        } else if (packet->duration == 0) {
            packet->duration = 1;
        }
        if (packet->pts + packet->duration > end) {
            av_packet_unref(packet);
            continue;
        }
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        ok = ok && av_interleaved_write_frame(format, packet) >= 0;
    }
    av_packet_free(&packet);
    return ok;
}

inline AVCodecContext* openEncoder(const char* name, const std::function<void(AVCodecContext*)>& setUp,
                            const AVFormatContext* format) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context) return nullptr;
    setUp(context);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
    return context;
}

// A QuickTime clip with libx264 (near-lossless, so the greys stay), written
// with libavformat: the movie writer has no display matrix, colour tags or
// sound.
inline bool writeRoadClip(const std::string& path, const ClipSpec& spec) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mov", path.c_str()) < 0) return false;
    AVCodecContext* video = openEncoder(
        "libx264",
        [&](AVCodecContext* c) {
            c->width = spec.width;
            c->height = spec.height;
            c->time_base = {1, spec.fps};
            c->framerate = {spec.fps, 1};
            c->pix_fmt = AV_PIX_FMT_YUV420P;
            c->color_range = AVCOL_RANGE_MPEG;
            if (spec.ramp) {
                c->color_primaries = AVCOL_PRI_BT709;
                c->color_trc = AVCOL_TRC_BT709;
                c->colorspace = AVCOL_SPC_BT709;
            }
            c->thread_count = 2;
            av_opt_set(c->priv_data, "preset", "ultrafast", 0);
            av_opt_set(c->priv_data, "crf", "4", 0);
        },
        format);
    AVCodecContext* audio = !spec.sound ? nullptr : openEncoder(
        "aac",
        [](AVCodecContext* c) {
            c->sample_rate = 44100;
            c->sample_fmt = AV_SAMPLE_FMT_FLTP;
            c->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
            c->bit_rate = 128000;
            c->time_base = {1, 44100};
        },
        format);
    bool ok = video && (!spec.sound || audio);
    AVStream* videoStream = ok ? avformat_new_stream(format, nullptr) : nullptr;
    AVStream* audioStream = ok && audio ? avformat_new_stream(format, nullptr) : nullptr;
    if (videoStream) {
        avcodec_parameters_from_context(videoStream->codecpar, video);
        videoStream->time_base = video->time_base;
        if (spec.turned) {
            auto* matrix = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            ok = matrix != nullptr;
            if (matrix) av_display_rotation_set(matrix, -90);
        }
    }
    if (audioStream) {
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        audioStream->time_base = audio->time_base;
    }
    ok = ok && videoStream && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(format, nullptr) >= 0;

    AVFrame* frame = av_frame_alloc();
    for (int i = 0; ok && i < spec.frames; ++i) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = spec.width;
        frame->height = spec.height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int y = 0; ok && y < spec.height; ++y) {
            std::uint8_t* row = frame->data[0] + std::size_t(y) * std::size_t(frame->linesize[0]);
            const bool middleRow = y >= spec.height / 3 && y < spec.height * 2 / 3;
            for (int x = 0; x < spec.width; ++x) {
                const bool middle = middleRow && x >= spec.width / 3 && x < spec.width * 2 / 3;
                row[x] = std::uint8_t(spec.ramp && y < spec.height / 4 ? rampLuma(x * kRampBands / spec.width)
                                      : middle                         ? pictureLuma(i)
                                                                       : clipLuma(spec.clip));
            }
        }
        for (int p = 1; ok && p < 3; ++p)
            std::memset(frame->data[p], 128, std::size_t(frame->linesize[p]) * std::size_t(spec.height / 2));
        frame->pts = i;
        ok = ok && sendAndWrite(format, video, videoStream, frame);
        av_frame_unref(frame);
    }
    ok = ok && sendAndWrite(format, video, videoStream, nullptr);
    // A 440 Hz tone, no longer than the picture: a longer sound would make
    // the section longer and its picture stretched.
    const int samples = int(44100LL * spec.frames / spec.fps);
    for (int at = 0; ok && audio && at < samples; at += audio->frame_size) {
        frame->format = audio->sample_fmt;
        frame->nb_samples = audio->frame_size;
        frame->sample_rate = audio->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int ch = 0; ok && ch < 2; ++ch) {
            auto* out = reinterpret_cast<float*>(frame->data[ch]);
            for (int s = 0; s < frame->nb_samples; ++s)
                out[s] = 0.5f * float(std::sin(2 * M_PI * 440 * (at + s) / 44100.0));
        }
        frame->pts = at;
        ok = ok && sendAndWrite(format, audio, audioStream, frame, samples);
        av_frame_unref(frame);
    }
    if (audio) ok = ok && sendAndWrite(format, audio, audioStream, nullptr, samples);
    ok = ok && av_write_trailer(format) >= 0;
    av_frame_free(&frame);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}


// Every decoded picture of a film's video in order, with its time in seconds.
inline void forEachPictureInFilm(const std::string& path, const std::function<void(const AVFrame&, double)>& take) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecContext* codec = nullptr;
    if (index >= 0) {
        const AVCodec* decoder = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
        if (avcodec_open2(codec, decoder, nullptr) < 0) avcodec_free_context(&codec);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            take(*frame, double(frame->best_effort_timestamp) * av_q2d(format->streams[index]->time_base));
            av_frame_unref(frame);
        }
    };
    while (codec && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) drain();
        av_packet_unref(packet);
    }
    if (codec) {
        avcodec_send_packet(codec, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}

// The luma of the ramp's bands in the pictures of an exported film from
// `from` seconds on, as stored.
inline std::vector<std::vector<int>> rampsInFilm(const std::string& path, double from) {
    std::vector<std::vector<int>> ramps;
    forEachPictureInFilm(path, [&](const AVFrame& frame, double t) {
        if (t < from) return;
        std::vector<int> bands;
        const int y = frame.height / 8;
        for (int b = 0; b < kRampBands; ++b) {
            const int x = (2 * b + 1) * frame.width / (2 * kRampBands);
            bands.push_back(frame.data[0][std::size_t(y) * std::size_t(frame.linesize[0]) + std::size_t(x)]);
        }
        ramps.push_back(bands);
    });
    return ramps;
}

}  // namespace avtaggedclips
