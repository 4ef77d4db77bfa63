#pragma once
// A picture of the loudness of an asset's sound: one vertical line per
// column, a column standing for a fixed slice of time, the line's length
// following the slice's mean level in decibels (−10 … 0). The whole sound
// is read synchronously on the calling thread; no view is touched.

#include <cstdint>
#include <memory>

#include "av/Asset.h"
#include "ui/Color.h"
#include "ui/Image.h"

class WaveformImageGenerator {
public:
    // The widest picture and the most pixels one may have: the columns of a
    // song run to about 40 minutes of stereo at 50 a second; a longer
    // reading stops there and gives nothing rather than growing on.
    static constexpr std::int32_t kWidestPicture = 1 << 18;
    static constexpr double kMostPixels = double(1 << 26);
    static constexpr float kHighestPicture = 16384;

    // Clear background, white wave, 50 columns a second, 50 points high.
    WaveformImageGenerator() = default;

    ui::Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(ui::Color color) { backgroundColor_ = color; }
    ui::Color waveColor() const { return waveColor_; }
    void setWaveColor(ui::Color color) { waveColor_ = color; }
    float pixelPerSecond() const { return pixelPerSecond_; }
    void setPixelPerSecond(float columns) { pixelPerSecond_ = columns; }
    float imageHeight() const { return imageHeight_; }
    void setImageHeight(float height) { imageHeight_ = height; }

    // The first sound track read and drawn; none unless the reading
    // completed (no asset, no sound, a damaged file, too long a picture).
    ui::ImagePtr renderAudioPictogramLogForAsset(const std::shared_ptr<const av::Asset>& asset);

    // The drawing alone: `sampleCount` columns of `samples` (levels −10 … 0)
    // scaled to `normalizeMax`, in `channelCount` bands of `imageHeight`;
    // with two bands a column takes two values, upper then lower. None for
    // an empty or oversized picture.
    ui::ImagePtr audioImageLogGraph(const float* samples, float normalizeMax, std::int32_t sampleCount,
                                    std::int32_t channelCount, float imageHeight) const;

private:
    ui::Color backgroundColor_ = ui::Color::clear();
    ui::Color waveColor_ = ui::Color::white();
    float pixelPerSecond_ = 50;
    float imageHeight_ = 50;
};
