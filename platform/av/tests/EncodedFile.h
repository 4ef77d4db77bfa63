#pragma once
// A media file of one encoded stream, written with libavformat and
// libavcodec, for the fixtures our movie writer does not make (sound, other
// codecs and ranges): open the container and the encoder, set the encoder up,
// start, send frames, finish. The tone writer below is its common use.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace avtest {

class EncodedFile {
public:
    EncodedFile(const char* container, const std::string& path, AVCodecID codecId) : path_(path) {
        AVFormatContext* out = nullptr;
        if (avformat_alloc_output_context2(&out, nullptr, container, path.c_str()) < 0) return;
        format_.reset(out);
        codec_ = avcodec_find_encoder(codecId);
        if (codec_) encoder_.reset(avcodec_alloc_context3(codec_));
    }
    ~EncodedFile() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
    }
    EncodedFile(const EncodedFile&) = delete;
    EncodedFile& operator=(const EncodedFile&) = delete;

    // Null when the container or the encoder is missing; set it up before `start`.
    AVCodecContext* encoder() const { return format_ ? encoder_.get() : nullptr; }
    // Every packet lasts this many encoder ticks (0: as the encoder says).
    void setPacketDuration(std::int64_t ticks) { packetDuration_ = ticks; }

    bool start() {
        if (!encoder()) return false;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        stream_ = avformat_new_stream(format_.get(), nullptr);
        if (!stream_ || avcodec_open2(encoder_.get(), codec_, nullptr) < 0 ||
            avcodec_parameters_from_context(stream_->codecpar, encoder_.get()) < 0)
            return false;
        stream_->time_base = encoder_->time_base;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        return frame_ && packet_ && avio_open(&format_->pb, path_.c_str(), AVIO_FLAG_WRITE) >= 0 &&
               avformat_write_header(format_.get(), nullptr) >= 0;
    }
    // A frame to fill (unreferenced after each send).
    AVFrame* frame() const { return frame_; }
    bool send() {
        const bool ok = avcodec_send_frame(encoder_.get(), frame_) >= 0;
        av_frame_unref(frame_);
        return ok && drain();
    }
    bool finish() { return avcodec_send_frame(encoder_.get(), nullptr) >= 0 && drain() && av_write_trailer(format_.get()) >= 0; }

private:
    bool drain() {
        while (avcodec_receive_packet(encoder_.get(), packet_) == 0) {
            if (packetDuration_ > 0) packet_->duration = packetDuration_;
            av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            if (av_interleaved_write_frame(format_.get(), packet_) < 0) return false;
        }
        return true;
    }
    struct OutputFree {
        void operator()(AVFormatContext* c) const {
            if (c->pb) avio_closep(&c->pb);
            avformat_free_context(c);
        }
    };
    struct CodecFree {
        void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    };

    std::string path_;
    std::unique_ptr<AVFormatContext, OutputFree> format_;
    std::unique_ptr<AVCodecContext, CodecFree> encoder_;
    const AVCodec* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::int64_t packetDuration_ = 0;
};

// Stereo AAC at 128 kb/s and 44.1 kHz in an MPEG-4 file, sample by sample:
// `sample(t)` gives the left and right values at t seconds.
inline bool writeAacFile(const std::string& path, double lengthSeconds,
                         const std::function<std::pair<float, float>(double)>& sample) {
    constexpr int rate = 44100;
    EncodedFile file("mp4", path, AV_CODEC_ID_AAC);
    AVCodecContext* encoder = file.encoder();
    if (!encoder) return false;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = rate;
    encoder->bit_rate = 128000;
    encoder->time_base = {1, rate};
    av_channel_layout_default(&encoder->ch_layout, 2);
    if (!file.start()) return false;
    const int total = int(lengthSeconds * rate);
    for (int at = 0; at < total; at += encoder->frame_size) {
        AVFrame* frame = file.frame();
        frame->nb_samples = std::min(encoder->frame_size, total - at);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = rate;
        av_channel_layout_default(&frame->ch_layout, 2);
        if (av_frame_get_buffer(frame, 0) < 0) return false;
        for (int i = 0; i < frame->nb_samples; ++i) {
            const auto [left, right] = sample(double(at + i) / rate);
            reinterpret_cast<float*>(frame->data[0])[i] = left;
            reinterpret_cast<float*>(frame->data[1])[i] = right;
        }
        frame->pts = at;
        if (!file.send()) return false;
    }
    return file.finish();
}

}  // namespace avtest
