#pragma once
// The waveform picture of a 4-minute 44.1 kHz stereo AAC song (24 000
// values, 24 000 points wide) against a plain libavcodec decode of the same
// file with libswresample to 16-bit: goal <= 1.15x. The song is made at the
// start in `folder`; medians of the repetitions.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "av/Asset.h"
#include "bench/BenchTiming.h"
#include "editor/WaveformImageGenerator.h"
#include "fnd/Files.h"
#include "platform/av/tests/EncodedFile.h"

namespace bench {

// The plain decode: every frame of the file's sound through libswresample
// to 16-bit interleaved at its own rate and channels, handed to `take`.
inline bool plainAudioDecode(const std::string& path, const std::function<void(const std::int16_t*, int, int)>& take) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    const int index = ok ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    const AVCodec* codec = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    ok = decoder && avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) >= 0 &&
         avcodec_open2(decoder, codec, nullptr) >= 0;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<std::int16_t> out;
    const int channels = ok ? decoder->ch_layout.nb_channels : 0;
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            if (!swr) {
                swr_alloc_set_opts2(&swr, &frame->ch_layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
                swr_init(swr);
            }
            out.resize(std::size_t(frame->nb_samples) * std::size_t(channels));
            auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
            const int n = swr_convert(swr, &dst, frame->nb_samples, const_cast<const std::uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
            if (n > 0) take(out.data(), n, channels);
            av_frame_unref(frame);
        }
    };
    while (ok && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        drain();
    }
    if (ok) {
        avcodec_send_packet(decoder, nullptr);
        drain();
    }
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return ok;
}

}  // namespace bench

// Prints the picture's median time with the plain decode's and the ratio;
// returns the ratio (negative when the song cannot be made or drawn).
inline double runWaveformPictureCase(const std::string& folder) {
    constexpr double kSongSeconds = 240;
    constexpr int kRepetitions = 5;
    av_log_set_level(AV_LOG_QUIET);
    const std::string song = fnd::files::join(folder, "waveform-picture.m4a");
    // A tone whose loudness rises and falls every second.
    if (!avtest::writeAacFile(song, kSongSeconds, [](double t) {
            const auto v = float((0.1 + 0.4 * std::fabs(std::sin(M_PI * t))) * std::sin(2 * M_PI * 440 * t));
            return std::pair{v, 0.5f * v};
        })) {
        std::fprintf(stderr, "cannot write the song\n");
        return -1;
    }
    std::vector<double> made, plain;
    int width = 0;
    std::int64_t sum = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        WaveformImageGenerator generator;
        const auto asset = av::Asset::open(song);
        ui::ImagePtr picture;
        made.push_back(bench::millisecondsOf([&] { picture = generator.renderAudioPictogramLogForAsset(asset); }));
        width = picture ? picture->pixelWidth() : 0;
        plain.push_back(bench::millisecondsOf([&] {
            // The decode alone: one sample a block kept so that it is not left out.
            bench::plainAudioDecode(song, [&](const std::int16_t* s, int frames, int) { sum += s[0] + frames; });
        }));
    }
    std::printf("waveform picture: %d columns (%lld)\n", width, (long long)(sum % 7));
    bench::ratioLine("(b) waveform picture of a 4-min AAC song (ms)", bench::median(made), "ms", bench::median(plain),
                     1.15);
    fnd::files::remove(song);
    return width > 0 ? bench::median(made) / bench::median(plain) : -1;
}
