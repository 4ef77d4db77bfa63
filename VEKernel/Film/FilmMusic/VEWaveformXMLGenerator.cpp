#include "VEKernel/Film/FilmMusic/VEWaveformXMLGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VEKernel/Film/FilmMusic/VEWaveformXMLManager.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "av/AssetReader.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"

namespace {

constexpr double kFullScale = 32767;
constexpr double kFloorDecibels = -90;
constexpr double kMu = 30;

void appendInt16(fnd::Data& data, std::int16_t v) {
    const auto u = std::uint16_t(v);
    const std::uint8_t bytes[2] = {std::uint8_t(u), std::uint8_t(u >> 8)};
    data.append(bytes, 2);
}

void appendFloat32(fnd::Data& data, float v) {
    std::uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    const std::uint8_t bytes[4] = {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
    data.append(bytes, 4);
}

// A mean of magnitudes as a value: 32 768 (a full negative sound) does not
// fit a 16-bit integer and stays at the top.
std::int16_t int16Value(std::int64_t v) { return std::int16_t(std::clamp<std::int64_t>(v, 0, 32767)); }

// The 16-bit values of the two amplitude renderings and their largest.
struct IntegerValues {
    std::int16_t max = 0;
    fnd::Data data;

    void push(std::int16_t value) {
        appendInt16(data, value);
        max = std::max(max, value);
    }
    VEWaveformRendering rendering() {
        const auto count = std::int64_t(data.size() / 2);
        return {std::move(data), fnd::Value(std::int64_t(max)), count};
    }
};

// Mean absolute amplitude of the first two channels of every frame.
struct LinearAccumulation : IntegerValues {
    int N = 0, channels = 0;
    std::int64_t sum = 0;
    int count = 0;

    void take(const std::int16_t* s, std::size_t frames) {
        // A frame of more than two channels adds its first two and counts as two.
        if (channels >= 2) walk<true>(s, frames);
        else walk<false>(s, frames);
    }
    // The sums in locals: the compiler keeps them in registers across the frames.
    template <bool two>
    void walk(const std::int16_t* s, std::size_t frames) {
        const int step = channels, divisor = two ? 2 : 1;
        std::int64_t total = sum;
        int taken = count;
        for (std::size_t f = 0; f < frames; ++f, s += step) {
            total += std::abs(int(s[0]));
            if constexpr (two) total += std::abs(int(s[1]));
            if (++taken == N) {
                push(int16Value(total / taken / divisor));
                total = 0;
                taken = 0;
            }
        }
        sum = total;
        count = taken;
    }
};

// Mean level of the first channel in decibels; a value covers N + 1 frames.
struct LogAccumulation {
    int N = 0, channels = 0;
    double sum = 0;
    int count = 0;
    float max = float(kFloorDecibels);
    fnd::Data data;

    void take(const std::int16_t* s, std::size_t frames) {
        for (std::size_t f = 0; f < frames; ++f, s += channels) {
            double level = 20 * std::log10(std::abs(double(s[0])) / kFullScale);
            if (level <= kFloorDecibels) level = kFloorDecibels;
            if (level >= 0) level = 0;
            sum += level;
            if (count == N) {
                const auto value = float(sum / (N + 1));
                appendFloat32(data, value);
                max = std::max(max, value);
                sum = 0;
                count = 0;
            } else {
                ++count;
            }
        }
    }
    VEWaveformRendering rendering() {
        const auto count = std::int64_t(data.size() / 4);
        return {std::move(data), fnd::Value(max), count};
    }
};

// Mean absolute amplitude of the first channel, mu-law compressed.
struct MuLawAccumulation : IntegerValues {
    int N = 0, channels = 0;
    std::uint64_t sum = 0;
    int count = 0;

    void take(const std::int16_t* s, std::size_t frames) {
        std::uint64_t total = sum;
        int taken = count;
        for (std::size_t f = 0; f < frames; ++f, s += channels) {
            total += std::uint64_t(std::abs(int(s[0])));
            if (++taken == N) {
                const auto m = std::uint16_t(total / std::uint64_t(taken));
                const double compressed = std::log(1 + kMu * m / kFullScale) / std::log(1 + kMu) * kFullScale;
                push(int16Value(std::int64_t(compressed)));
                total = 0;
                taken = 0;
            }
        }
        sum = total;
        count = taken;
    }
};

// The reading the three renderings share: the mix of all sound tracks as
// 16-bit frames, walked through `accumulation` buffer by buffer; the sums
// carry across buffers. None unless the reading completed.
template <class Accumulation>
std::optional<VEWaveformRendering> render(const std::shared_ptr<av::Asset>& asset) {
    if (!asset) return std::nullopt;
    const auto tracks = asset->tracksWithMediaType(av::MediaType::Audio);
    if (tracks.empty()) {
        ZYRLog("VEWaveformXMLGenerator: no sound in %@", fnd::printable(asset->path()));
        return std::nullopt;
    }
    auto reader = av::AssetReader::make(asset);
    auto output = av::AssetReaderAudioMixOutput::make(tracks);
    if (!reader || !reader->canAddOutput(output)) return std::nullopt;
    reader->addOutput(output);

    // The rate and channels of the first track's last basic description.
    int rate = 0, channels = 0;
    for (const auto& description : av::formatDescriptions(tracks.front()))
        if (const auto* basic = description.streamBasicDescription()) {
            rate = int(basic->sampleRate);
            channels = int(basic->channelsPerFrame);
        }
    Accumulation accumulation;
    accumulation.N = VEWaveformXMLGenerator::framesPerValue(rate);
    accumulation.channels = channels;
    if (accumulation.N <= 0 || channels <= 0) {
        ZYRLog("VEWaveformXMLGenerator: no sound format in %@", fnd::printable(asset->path()));
        return std::nullopt;
    }

    reader->startReading();
    while (reader->status() == av::AssetReaderStatus::Reading) {
        auto buffer = output->copyNextSampleBuffer();
        if (!buffer) break;  // the status tells why
        // The mix comes at the first track's channels; any other block is not this sound.
        if (buffer->channels != channels) {
            reader->cancelReading();
            break;
        }
        accumulation.take(buffer->samples.data(), buffer->frameCount);
    }
    if (reader->status() != av::AssetReaderStatus::Completed) {
        const auto error = reader->error();
        ZYRLog("VEWaveformXMLGenerator: reading %@ did not complete (%@)", fnd::printable(asset->path()),
               error ? error->message : std::string("cancelled"));
        return std::nullopt;
    }
    return accumulation.rendering();
}

}  // namespace

void VEWaveformXMLGenerator::start() {
    main();
    // Taken out first: the block may be the last holder of what it captured.
    auto block = std::move(completionBlock_);
    completionBlock_ = nullptr;
    if (block) block();
}

void VEWaveformXMLGenerator::main() {
    fnd::files::createDirectories(VEWaveformXMLManager::waveformDirectory());
    renderPNGAudioPictogram();
}

std::optional<VEWaveformRendering> VEWaveformXMLGenerator::linearRenderingOfAsset(const std::shared_ptr<av::Asset>& asset) {
    return render<LinearAccumulation>(asset);
}

void VEWaveformXMLGenerator::renderPNGAudioPictogram() { write(render<LinearAccumulation>(asset_)); }

void VEWaveformXMLGenerator::renderPNGAudioPictogramLog() { write(render<LogAccumulation>(asset_)); }

void VEWaveformXMLGenerator::renderPNGAudioPictogramWithU_LowCompression() { write(render<MuLawAccumulation>(asset_)); }

void VEWaveformXMLGenerator::write(const std::optional<VEWaveformRendering>& rendering) const {
    if (!rendering) return;
    fnd::Dictionary song;
    song.set("songData", rendering->songData);
    song.set("sampleMax", rendering->sampleMax);
    song.set("sampleCount", rendering->sampleCount);
    // Atomic but not synced: a cache file lost with the power is made again
    // at the next check, and a sync would cost as much as a tenth of the decode.
    const fnd::Data bytes = fnd::plist::serialize(fnd::Value(std::move(song)));
    if (!fnd::files::writeAtomically(VEWaveformXMLManager::cachePathForURL(URL_), bytes.view(), false))
        ZYRLog("error:write waveform plist to disk error");
}
