#include "av/ImageGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "FFmpegHandles.h"
#include "av/VideoComposition.h"
#include "ui/Image.h"

namespace av {
namespace {

// Pictures larger than this are refused (a damaged header asks for anything).
constexpr int kMaxSide = 8192;
// Packets read before giving up on a picture.
constexpr int kMaxPackets = 2000;

std::shared_ptr<ui::Image> toImage(const AVFrame& frame, int maxSide) {
    if (frame.width <= 0 || frame.height <= 0 || frame.width > kMaxSide || frame.height > kMaxSide) return nullptr;
    int w = frame.width, h = frame.height;
    if (maxSide > 0 && std::max(w, h) > maxSide) {
        const double s = double(maxSide) / std::max(w, h);
        w = std::max(1, int(std::lround(w * s)));
        h = std::max(1, int(std::lround(h * s)));
    }
    ffmpeg::Scaler scaler(sws_getContext(frame.width, frame.height,
                                                                  AVPixelFormat(frame.format), w, h, AV_PIX_FMT_RGBA,
                                                                  SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return nullptr;
    std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int stride[4] = {w * 4, 0, 0, 0};
    if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, dst, stride) <= 0) return nullptr;
    return ui::Image::fromRGBA(rgba.data(), w, h);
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

}  // namespace av

// ---- Interim generator: one-off decodes (replaced by the keeping decoder).
namespace av {

struct AssetImageGenerator::Decoder {};
struct AssetImageGenerator::Batches {};

AssetImageGenerator::AssetImageGenerator(std::shared_ptr<const Asset> asset) : asset_(std::move(asset)) {}
AssetImageGenerator::~AssetImageGenerator() = default;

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
    const Size box = maximumSize();
    const int maxSide = int(std::lround(std::max(box.width, box.height)));
    auto image = asset_ ? copyImageAtTime(asset_->path(), requestedTime.seconds(), maxSide) : nullptr;
    if (actualTime) *actualTime = requestedTime;
    if (!image && error) *error = fnd::Error{kAVErrorDomain, kErrorDecodeFailed, "Cannot Decode"};
    return image;
}

void AssetImageGenerator::generateCGImagesAsynchronouslyForTimes(std::vector<Time> requestedTimes,
                                                                 CompletionHandler handler) {
    for (const Time& t : requestedTimes) {
        Time actual;
        fnd::Error error;
        auto image = copyCGImageAtTime(t, &actual, &error);
        if (handler) handler(t, image, actual, image ? Result::Succeeded : Result::Failed, error);
    }
}

void AssetImageGenerator::cancelAllCGImageGeneration() {}

std::shared_ptr<VideoCompositionCoreAnimationTool>
VideoCompositionCoreAnimationTool::videoCompositionCoreAnimationToolWithPostProcessingAsVideoLayer(
    std::shared_ptr<ui::Layer> videoLayer, std::shared_ptr<ui::Layer> parentLayer) {
    auto tool = std::make_shared<VideoCompositionCoreAnimationTool>();
    tool->videoLayer_ = std::move(videoLayer);
    tool->parentLayer_ = std::move(parentLayer);
    return tool;
}

}  // namespace av
