#pragma once
// The operation that makes one song's waveform file: the loudness of its
// whole sound at 60 values a second, in a property list under
// <container>/Library/Caches/Waveform named after the song's URL text (the
// manager's name rule). Three renderings of the same reading; the operation
// runs the linear one, which the waveform reader reads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Data.h"
#include "fnd/Value.h"

namespace av { class Asset; }

// The content of a waveform file.
struct VEWaveformRendering {
    fnd::Data songData;    // the values in time order, little-endian
    fnd::Value sampleMax;  // an integer, a float for the decibel rendering
    std::int64_t sampleCount = 0;
};

class VEWaveformXMLGenerator {
public:
    // Values per second of sound, shared with the reader.
    static constexpr int kValuesPerSecond = 60;
    // Frames that make one value (735 at 44 100 Hz).
    static int framesPerValue(int sampleRate) { return sampleRate / kValuesPerSecond; }

    // `URL` is the text the song was opened from: it names the file.
    VEWaveformXMLGenerator(std::shared_ptr<av::Asset> asset, std::string URL)
        : asset_(std::move(asset)), URL_(std::move(URL)) {}
    virtual ~VEWaveformXMLGenerator() = default;

    const std::shared_ptr<av::Asset>& asset() const { return asset_; }
    const std::string& URL() const { return URL_; }
    void setAsset(std::shared_ptr<av::Asset> asset, std::string URL) {
        asset_ = std::move(asset);
        URL_ = std::move(URL);
    }
    // Runs after the main step, on the same thread.
    void setCompletionBlock(std::function<void()> block) { completionBlock_ = std::move(block); }
    // The main step, then the completion block.
    void start();

    // Each reads the whole sound and writes the file when the reading
    // completed; nothing otherwise. Mean absolute amplitude (16-bit), mean
    // level in decibels from -90 to 0 (32-bit float), and the amplitude
    // mu-law compressed with mu = 30 (16-bit).
    void renderPNGAudioPictogram();
    void renderPNGAudioPictogramLog();
    void renderPNGAudioPictogramWithU_LowCompression();

    // The linear rendering kept in memory; none when the reading did not complete.
    static std::optional<VEWaveformRendering> linearRenderingOfAsset(const std::shared_ptr<av::Asset>& asset);

protected:
    // Makes the folder and runs the linear rendering.
    virtual void main();

private:
    void write(const std::optional<VEWaveformRendering>& rendering) const;

    std::shared_ptr<av::Asset> asset_;
    std::string URL_;
    std::function<void()> completionBlock_;
};
