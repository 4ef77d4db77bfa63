// The waveform picture: columns of the sound read from real files (a 16-bit
// WAV written here, a movie without sound), their levels in decibels and
// the lines drawn for them, checked pixel by pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "av/Asset.h"
#include "editor/WaveformImageGenerator.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TestMedia.h"

namespace {

// A 16-bit WAV of `frames` frames at 44.1 kHz, sample (frame, channel) from `sample`.
bool writeWav(const std::string& path, std::uint32_t frames, std::uint16_t channels,
              const std::function<std::int16_t(std::uint32_t, int)>& sample) {
    const std::uint32_t rate = 44100, bytes = frames * channels * 2;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(std::uint16_t(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const std::int16_t s = sample(i, c);
            std::fwrite(&s, 2, 1, f);
        }
    return std::fclose(f) == 0;
}

// A full-scale square wave: every sample at 0 dB.
std::int16_t square(std::uint32_t i, int) { return i % 2 ? 32767 : -32767; }

// The amplitude of a level in dB.
std::int16_t atDecibels(double level) { return std::int16_t(std::lround(32767 * std::pow(10, level / 20))); }

class WaveformImageGeneratorTest : public ::testing::Test {
protected:
    std::string song(const std::string& name, std::uint32_t frames, std::uint16_t channels,
                     const std::function<std::int16_t(std::uint32_t, int)>& sample) {
        const std::string path = fnd::files::join(folder_.path(), name);
        EXPECT_TRUE(writeWav(path, frames, channels, sample));
        return path;
    }
    static ui::ImagePtr render(WaveformImageGenerator& generator, const std::string& path) {
        return generator.renderAudioPictogramLogForAsset(av::Asset::open(path));
    }
    fnd::testing::TempDir folder_;
};

// Alpha of a pixel column from row `top` to `bottom` (inclusive): all within `lo` … `hi`.
void expectColumnAlpha(const ui::Image& image, int x, int top, int bottom, double lo, double hi) {
    for (int y = top; y <= bottom; ++y) {
        const ui::Color c = image.pixel(x, y);
        EXPECT_GE(c.a, lo) << "x " << x << " y " << y;
        EXPECT_LE(c.a, hi) << "x " << x << " y " << y;
    }
}

TEST_F(WaveformImageGeneratorTest, DefaultsAreAClearBackgroundAWhiteWaveFiftyColumnsASecondFiftyHigh) {
    const WaveformImageGenerator generator;
    EXPECT_EQ(generator.backgroundColor(), ui::Color::clear());
    EXPECT_EQ(generator.waveColor(), ui::Color::white());
    EXPECT_EQ(generator.pixelPerSecond(), 50);
    EXPECT_EQ(generator.imageHeight(), 50);
}

// A column closes after k + 1 frames (k = ⌊rate / pixelPerSecond⌋); what is left over forms none.
TEST_F(WaveformImageGeneratorTest, ColumnsCloseAfterOneFrameMoreThanTheRateOverTheScale) {
    struct Case {
        std::uint32_t frames;
        std::uint16_t channels;
        float pixelPerSecond;
        int width;
    } cases[] = {
        {44100, 1, 50, 49},           // k = 882: 49 × 883 frames, 833 left over
        {49 * 883, 1, 50, 49},        // no frame left over
        {49 * 883 - 1, 1, 50, 48},    // one short of the 49th
        {44100, 1, 0, 49},            // 0 stands for 50
        {44100, 1, 100, 99},          // k = 441: 99 × 442 frames
        {44100, 2, 50, 98},           // two values a column, one band
        {10, 1, 44100 * 2, 10},       // more columns than frames: one a frame
    };
    for (const auto& c : cases) {
        WaveformImageGenerator generator;
        generator.setPixelPerSecond(c.pixelPerSecond);
        const auto image = render(generator, song("columns.wav", c.frames, c.channels, square));
        ASSERT_TRUE(image) << c.frames << " frames at " << c.pixelPerSecond;
        EXPECT_EQ(image->pixelWidth(), c.width) << c.frames << " frames at " << c.pixelPerSecond;
        EXPECT_EQ(image->pixelHeight(), 50);
        EXPECT_EQ(generator.pixelPerSecond(), c.pixelPerSecond == 0 ? 50 : c.pixelPerSecond);
    }
}

// A full-scale tone: every column at the maximum, each line the band's whole
// height, 1 point wide at x = i (each pixel takes half of two lines).
TEST_F(WaveformImageGeneratorTest, AFullScaleToneFillsItsBandFromTopToBottom) {
    WaveformImageGenerator generator;
    const auto image = render(generator, song("tone.wav", 44100, 1, square));
    ASSERT_TRUE(image);
    for (int x : {0, 10, 47}) {
        expectColumnAlpha(*image, x, 0, 49, 0.7, 0.8);
        for (const ui::Color c : {image->pixel(x, 0), image->pixel(x, 49)}) {  // white
            EXPECT_GT(c.r, 0.7);
            EXPECT_EQ(c.r, c.g);
            EXPECT_EQ(c.g, c.b);
        }
    }
    expectColumnAlpha(*image, 48, 0, 49, 0.45, 0.55);  // the last line alone
}

// The first half of a second at full scale, the second half at another
// level: −32768 is 0 dB as 32767 is; −5 dB draws half the band's height.
TEST_F(WaveformImageGeneratorTest, LevelsAreDecibelsOfTheMagnitudeClampedToMinusTenAndZero) {
    struct Case {
        const char* what;
        std::int16_t secondHalf;
        int top, bottom;  // rows the second half's lines cover whole
    } cases[] = {
        {"-32768", -32768, 0, 49},
        {"32767", 32767, 0, 49},
        {"-5 dB", atDecibels(-5), 13, 36},  // h = 2.5 × 5 = 12.5 around 25
        {"-20 dB", atDecibels(-20), -1, -1},  // below the floor: no line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaveformImageGenerator generator;
        const auto image = render(generator, song("levels.wav", 44100, 1, [&](std::uint32_t i, int) {
            return i < 22050 ? square(i, 0) : c.secondHalf;
        }));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), 49);
        expectColumnAlpha(*image, 10, 0, 49, 0.7, 0.8);
        const int x = 40;
        if (c.top < 0) {
            expectColumnAlpha(*image, x, 0, 49, 0, 0);
            continue;
        }
        expectColumnAlpha(*image, x, c.top, c.bottom, 0.7, 0.8);
        if (c.top > 0) {
            expectColumnAlpha(*image, x, 0, c.top - 2, 0, 0);
            expectColumnAlpha(*image, x, c.bottom + 2, 49, 0, 0);
        }
    }
}

// Two channels: the left's values and the right's alternate in one band.
TEST_F(WaveformImageGeneratorTest, StereoValuesAlternateColumnByColumn) {
    WaveformImageGenerator generator;
    const auto image = render(generator, song("stereo.wav", 44100, 2, [](std::uint32_t i, int channel) {
        return channel == 0 ? square(i, 0) : atDecibels(-5);
    }));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), 98);
    // Each pixel takes half of one left line (the whole height) and half of
    // one right line (rows 13 … 36).
    for (int x : {0, 1, 50, 51}) {
        expectColumnAlpha(*image, x, 0, 11, 0.45, 0.55);
        expectColumnAlpha(*image, x, 13, 36, 0.7, 0.8);
    }
}

// Channels beyond the second are skipped; the frame is walked whole.
TEST_F(WaveformImageGeneratorTest, ChannelsBeyondTheSecondAreSkipped) {
    WaveformImageGenerator generator;
    const auto image = render(generator, song("quad.wav", 44100, 4, [](std::uint32_t i, int channel) {
        return channel < 2 ? square(i, 0) : std::int16_t(0);
    }));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), 98);
    expectColumnAlpha(*image, 50, 0, 49, 0.7, 0.8);
}

TEST_F(WaveformImageGeneratorTest, SilenceDrawsTheBackgroundAlone) {
    for (const ui::Color background : {ui::Color::clear(), ui::Color::red()}) {
        WaveformImageGenerator generator;
        generator.setBackgroundColor(background);
        const auto image = render(generator, song("silence.wav", 44100, 1, [](std::uint32_t, int) {
            return std::int16_t(0);
        }));
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelWidth(), 49);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 49; ++x) ASSERT_EQ(image->pixel(x, y), background) << x << ", " << y;
    }
}

TEST_F(WaveformImageGeneratorTest, NoPictureWithoutSoundOrFromAFileThatIsNoMedia) {
    WaveformImageGenerator generator;
    EXPECT_FALSE(generator.renderAudioPictogramLogForAsset(nullptr));

    const std::string movie = fnd::files::join(folder_.path(), "silent.mov");
    ASSERT_TRUE(avtest::writeGreyClip(movie, 15, 100, 64, 36));
    const auto asset = av::Asset::open(movie);
    ASSERT_TRUE(asset);
    EXPECT_FALSE(generator.renderAudioPictogramLogForAsset(asset));

    // Fewer frames than one column: an empty picture is none.
    EXPECT_FALSE(render(generator, song("short.wav", 800, 1, square)));

    // A sound header with its data cut off: probed or not, no picture and no crash.
    const std::string cut = song("cut.wav", 44100, 1, square);
    const std::string header = fnd::files::join(folder_.path(), "header.wav");
    {
        std::FILE* in = std::fopen(cut.c_str(), "rb");
        std::FILE* out = std::fopen(header.c_str(), "wb");
        char bytes[44];
        ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, in), sizeof bytes);
        std::fwrite(bytes, 1, sizeof bytes, out);
        std::fclose(in);
        std::fclose(out);
    }
    EXPECT_FALSE(render(generator, header));
}

// The drawing alone, in two bands: upper values around c, lower around 3c;
// the columns stop where the values do.
TEST_F(WaveformImageGeneratorTest, TwoBandsDrawTheSecondValueAroundThreeTimesTheCentre) {
    WaveformImageGenerator generator;
    const float values[] = {0, -5, 0, -5, -10};
    const auto image = generator.audioImageLogGraph(values, 0, 5, 2, 50);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), 5);
    // Upper band 0 … 25 whole (c = 12.5, f = 1.25); lower band 37.5 ± 6.25.
    expectColumnAlpha(*image, 0, 0, 24, 0.7, 0.8);
    expectColumnAlpha(*image, 0, 26, 30, 0, 0);
    expectColumnAlpha(*image, 0, 32, 42, 0.7, 0.8);
    expectColumnAlpha(*image, 0, 45, 49, 0, 0);
    // Columns 0 and 1 drawn (values 0 … 3); the fifth value has no partner.
    expectColumnAlpha(*image, 1, 0, 24, 0.45, 0.55);
    expectColumnAlpha(*image, 2, 0, 49, 0, 0);

    // At the floor everywhere, or nothing to draw: the background or no picture.
    const float floor[] = {-10, -10};
    const auto flat = generator.audioImageLogGraph(floor, -10, 2, 1, 50);
    ASSERT_TRUE(flat);
    expectColumnAlpha(*flat, 0, 0, 49, 0, 0);
    EXPECT_FALSE(generator.audioImageLogGraph(values, 0, 0, 1, 50));
    EXPECT_FALSE(generator.audioImageLogGraph(values, 0, 5, 0, 50));
    EXPECT_FALSE(generator.audioImageLogGraph(values, 0, 5, 1, 0));
}

// Longer songs than a screen is wide keep every column: 24 000 values (four
// minutes of stereo) in one picture, the last line drawn.
TEST_F(WaveformImageGeneratorTest, APictureWiderThanAScreenKeepsItsLastColumns) {
    WaveformImageGenerator generator;
    std::vector<float> values(24000, -10);
    values[23990] = 0;
    const auto image = generator.audioImageLogGraph(values.data(), 0, std::int32_t(values.size()), 1, 50);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 24000);
    expectColumnAlpha(*image, 23990, 0, 49, 0.45, 0.55);
    expectColumnAlpha(*image, 23992, 0, 49, 0, 0);
    // Past what a picture may hold: none.
    EXPECT_FALSE(generator.audioImageLogGraph(values.data(), 0, WaveformImageGenerator::kWidestPicture + 1, 1, 50));
}

}  // namespace
