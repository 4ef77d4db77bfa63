#include "editor/WaveformImageGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/AssetReader.h"
#include "fnd/Format.h"
#include "ui/Canvas.h"

namespace {

constexpr double kFullScale = 32767;
constexpr double kFloor = -10;
constexpr float kDefaultPixelPerSecond = 50;

// The clamped level of every magnitude a 16-bit sample has (0 … 32768): one
// logarithm per possible value instead of one per sample of a song.
const std::array<double, 32769>& levels() {
    static const auto table = [] {
        std::array<double, 32769> t{};
        for (std::size_t a = 0; a < t.size(); ++a)
            t[a] = std::clamp(20 * std::log10(double(a) / kFullScale), kFloor, 0.0);
        return t;
    }();
    return table;
}

// The running state of the columns, kept across sample buffers.
struct Columns {
    long k = 0;             // frames a column takes before it closes at k + 1
    long channels = 0;      // samples a frame moves on by
    std::size_t most = 0;   // values the picture may hold
    long n = 0;
    double s1 = 0, s2 = 0;
    float m = float(kFloor);
    std::vector<float> values;

    // False once the picture would grow past `most`.
    bool take(const std::vector<std::int16_t>& samples) {
        const std::size_t frames = samples.size() / std::size_t(channels);
        return channels >= 2 ? walk<true>(samples.data(), frames) : walk<false>(samples.data(), frames);
    }

    // The sums in locals: the compiler keeps them in registers across the frames.
    template <bool two>
    bool walk(const std::int16_t* s, std::size_t frames) {
        const auto& level = levels();
        double left = s1, right = s2;
        long taken = n;
        for (std::size_t f = 0; f < frames; ++f, s += channels) {
            left += level[std::size_t(std::abs(int(s[0])))];
            if constexpr (two) right += level[std::size_t(std::abs(int(s[1])))];
            if (++taken > k) {
                if (!close(float(left / double(taken)))) return false;
                if constexpr (two)
                    if (!close(float(right / double(taken)))) return false;
                left = right = 0;
                taken = 0;
            }
        }
        s1 = left;
        s2 = right;
        n = taken;
        return true;
    }

    bool close(float value) {
        if (values.size() >= most) return false;
        values.push_back(value);
        m = std::max(m, value);
        return true;
    }
};

}  // namespace

ui::ImagePtr WaveformImageGenerator::renderAudioPictogramLogForAsset(const std::shared_ptr<const av::Asset>& asset) {
    if (!asset) return nullptr;
    // The first sound track: a movie's first track is its pictures.
    const auto tracks = asset->tracksWithMediaType(av::MediaType::Audio);
    if (tracks.empty()) {
        ZYRLog("WaveformImageGenerator: no sound in %@", fnd::printable(asset->path()));
        return nullptr;
    }
    auto reader = av::AssetReader::make(asset);
    auto output = av::AssetReaderTrackOutput::make(tracks.front());
    if (!reader || !output || !reader->canAddOutput(output)) return nullptr;
    reader->addOutput(output);

    // The rate and channels of the last basic description.
    int rate = 0, channels = 0;
    for (const auto& description : av::formatDescriptions(tracks.front()))
        if (const auto* basic = description.streamBasicDescription()) {
            rate = int(basic->sampleRate);
            channels = int(basic->channelsPerFrame);
        }
    if (pixelPerSecond_ == 0) pixelPerSecond_ = kDefaultPixelPerSecond;
    if (rate <= 0 || channels <= 0 || !std::isfinite(pixelPerSecond_) || !(imageHeight_ > 0)) {
        ZYRLog("WaveformImageGenerator: no sound format in %@", fnd::printable(asset->path()));
        return nullptr;
    }

    Columns columns;
    // A negative or tiny scale closes a column every frame.
    columns.k = long(std::clamp(std::floor(double(rate) / double(pixelPerSecond_)), 0.0, double(rate)));
    columns.channels = channels;
    columns.most = std::size_t(std::min(double(kWidestPicture), kMostPixels / std::ceil(double(imageHeight_))));

    reader->startReading();
    while (reader->status() == av::AssetReaderStatus::Reading) {
        auto buffer = output->copyNextSampleBuffer();
        if (!buffer) break;  // the status tells why
        if (!columns.take(buffer->samples)) {
            ZYRLog("WaveformImageGenerator: %@ is longer than a picture holds", fnd::printable(asset->path()));
            reader->cancelReading();
            break;
        }
    }
    if (reader->status() != av::AssetReaderStatus::Completed) {
        const auto error = reader->error();
        ZYRLog("WaveformImageGenerator: reading %@ did not complete (%@)", fnd::printable(asset->path()),
               error ? error->message : std::string("cancelled"));
        return nullptr;
    }
    // The two channels' values alternate column by column in one band.
    return audioImageLogGraph(columns.values.data(), columns.m, std::int32_t(columns.values.size()), 1, imageHeight_);
}

ui::ImagePtr WaveformImageGenerator::audioImageLogGraph(const float* samples, float normalizeMax,
                                                        std::int32_t sampleCount, std::int32_t channelCount,
                                                        float imageHeight) const {
    const double N = sampleCount, H = imageHeight, C = channelCount;
    if (!samples || sampleCount <= 0 || channelCount <= 0 || !(H > 0) || H > kHighestPicture ||
        sampleCount > kWidestPicture || N * std::ceil(H) > kMostPixels)
        return nullptr;
    // Drawn straight into the pixels: each line a point wide at x = i covers
    // half of the columns i − 1 and i, its ends by the part of the row they
    // reach, blended over what is there as an antialiased stroke would be.
    const int width = int(std::ceil(N - 1e-6)), height = std::max(1, int(std::ceil(H - 1e-6)));
    const auto premultiplied = [](ui::Color c) {
        const auto channel = [&](double v) { return std::uint32_t(std::lround(std::clamp(v * c.a, 0.0, 1.0) * 255)); };
        return (std::uint32_t(std::lround(std::clamp(c.a, 0.0, 1.0) * 255)) << 24) | (channel(c.r) << 16) |
               (channel(c.g) << 8) | channel(c.b);
    };
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), premultiplied(backgroundColor_));
    const std::uint32_t wave = premultiplied(waveColor_);
    const std::uint32_t waveAlpha = wave >> 24;
    // Coverage in 1/65536: out = wave × k + dst × (1 − alpha × k), per channel.
    const auto blend = [&](std::uint32_t& dst, double coverage) {
        const auto k = std::uint32_t(coverage * 65536 + 0.5);
        const std::uint32_t keep = 65536 - (waveAlpha * k + 127) / 255;
        std::uint32_t out = 0;
        for (int shift = 0; shift <= 24; shift += 8) {
            const std::uint32_t v = (((wave >> shift) & 0xFF) * k + ((dst >> shift) & 0xFF) * keep + 32768) >> 16;
            out |= std::min<std::uint32_t>(v, 255) << shift;
        }
        dst = out;
    };
    const double c = H / 2 / C;
    // Every value at the floor: no line (and no division by zero).
    const double f = normalizeMax > kFloor ? (H / C) / (double(normalizeMax) + 10) * 0.5 : 0;
    const auto stroke = [&](int x, double centre, float value) {
        const double h = f * (double(value) + 10);
        if (!(h > 0)) return;
        const double top = std::max(centre - h, 0.0), bottom = std::min(centre + h, double(height));
        for (int row = int(std::floor(top)); row < height && row < bottom; ++row) {
            const double cover = std::min(bottom, row + 1.0) - std::max(top, double(row));
            if (cover <= 0) continue;
            for (int column : {x - 1, x})
                if (column >= 0 && column < width) blend(pixels[std::size_t(row) * std::size_t(width) + std::size_t(column)], 0.5 * cover);
        }
    };
    // Two bands take two values a column; the columns end with the values.
    const std::int32_t step = channelCount == 2 ? 2 : 1;
    for (std::int32_t i = 0, v = 0; i < sampleCount && v + step <= sampleCount; ++i, v += step) {
        stroke(i, c, samples[v]);
        if (step == 2) stroke(i, 3 * c, samples[v + 1]);
    }
    return ui::Image::fromARGB32Premultiplied(pixels.data(), width, height);
}
