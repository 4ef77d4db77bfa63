/*
 * Checks volume ramps first as plain arithmetic, then as sound. For the sound tests, small files
 * with a known level or tone go to the temporary directory, are opened as assets and laid on
 * composition tracks, and a CompositionAudioSource renders them to interleaved stereo floats. The
 * helpers measure short windows of that output, so the expected numbers follow from the written
 * level, the ramp and the segment times. Reading moves the source's position on, which is why a
 * test seeks before it reads the same source again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "av/Asset.h"
#include "av/AudioMix.h"
#include "av/Composition.h"
#include "av/CompositionReader.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/EncodedFile.h"

namespace audiomixtest {

// At 600 ticks a second the times used here are whole ticks (0.25 s is 150, 2.4 s is 1440), so
// durations can be compared for equality.
av::Time seconds(double s) { return av::Time::makeWithSeconds(s, 600); }

// A mono 16-bit WAV at 48 kHz holding one level (a fraction of full scale):
// read back at 44.1 kHz it stays that level, away from its edges.
bool writeLevelWav(const std::string& path, double level, double lengthSeconds) {
    constexpr std::uint32_t rate = 48000;
    const auto samples = std::uint32_t(lengthSeconds * rate);
    // The level must stay below 1: 0.75 gives 24576, but 1.0 would give 32768, one more than a
    // 16-bit sample holds.
    const auto value = std::int16_t(level * 32768);
    std::vector<std::uint8_t> out;
    // Writes the low bytes first, the little-endian order RIFF asks for, whatever the byte order
    // of the machine.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and
    // 8 of the data chunk's header make 36, then two bytes a sample. Two seconds give 192036.
    put(36 + samples * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(samples * 2, 4);
    // The cast to 16 bits keeps the two's complement pattern, so a negative level would be written
    // correctly too.
    for (std::uint32_t i = 0; i < samples; ++i) put(std::uint16_t(value), 2);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The close comes first in the expression so that it happens even after a short write; a
    // failure while flushing counts as well.
    return std::fclose(f) == 0 && ok;
}

// A stereo AAC tone in an MPEG-4 file (the encoder's priming samples and
// all), written with libavformat and libavcodec.
bool writeToneM4a(const std::string& path, double amplitude, double hertz, double lengthSeconds) {
    // Both channels get the same value, so measuring the left one alone is enough.
    return avtest::writeAacFile(path, lengthSeconds, [=](double t) {
        const auto v = float(amplitude * std::sin(2 * M_PI * hertz * t));
        return std::pair{v, v};
    });
}

// All of the source's sound from its position on, interleaved stereo.
std::vector<float> readAll(av::CompositionAudioSource& source) {
    std::vector<float> all, chunk(4096 * 2);
    for (;;) {
        const std::size_t n = source.read(chunk.data(), 4096);
        // The source counts in frames and the vector in floats, hence n * 2.
        all.insert(all.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n * 2));
        // A short read marks the end. Two seconds are 88200 frames: 21 full chunks, then 2184. A
        // length that is a multiple of 4096 ends with a read of 0.
        if (n < 4096) return all;
    }
}

// The root mean square of the left channel over 10 ms from `t` on.
double rmsFrom(const std::vector<float>& sound, double t) {
    const auto from = std::size_t(t * av::CompositionAudioSource::kSampleRate);
    double sum = 0;
    // 441 frames are 10 ms at 44.1 kHz and hold ten whole periods of a 1 kHz tone, so the result
    // does not depend on the phase. The window must lie inside the sound, as at() throws past the
    // end.
    for (std::size_t i = from; i < from + 441; ++i) sum += double(sound.at(i * 2)) * sound.at(i * 2);
    return std::sqrt(sum / 441);
}

// The mean of both channels over 10 ms around `t`.
double levelAt(const std::vector<float>& sound, double t) {
    const auto centre = std::size_t(t * av::CompositionAudioSource::kSampleRate);
    double sum = 0;
    int count = 0;
    // The start is unsigned, so `t` must be at least 5 ms: 0.005 s gives frame 220 and a window
    // from 0. An earlier time wraps round and the loop never runs.
    for (std::size_t i = centre - 220; i < centre + 220 && i * 2 + 1 < sound.size(); ++i, count += 2)
        sum += double(sound[i * 2]) + sound[i * 2 + 1];
    // With nothing to average, -99 lies far outside the levels the tests expect, so the comparison
    // fails rather than passing as silence.
    return count ? sum / count : -99;
}

}  // namespace audiomixtest

TEST(AudioMixVolume, RampsAreLinearOverTheirRangeAndTheEndVolumeHolds) {
    using audiomixtest::seconds;
    av::AudioMixInputParameters p(3);
    // Set out of order: the list keeps them by start.
    p.setVolumeRamp(1, 0, {seconds(6), seconds(1)});
    p.setVolume(0.5f, seconds(4));
    p.setVolumeRamp(0, 1, {seconds(1), seconds(1)});
    // The plain setVolume at 4 s is an entry of the list too, next to the two ramps.
    ASSERT_EQ(p.ramps().size(), 3u);
    EXPECT_EQ(p.ramps()[0].range.start, seconds(1));
    EXPECT_EQ(p.ramps()[2].range.start, seconds(6));
    const struct {
        double t;
        float volume;
    } cases[] = {
        {0, 1.0f},     // before the first ramp
        {1, 0.0f},     // its start
        {1.5, 0.5f},   // halfway
        {1.75, 0.75f},
        {2, 1.0f},     // its end volume from its end on
        {3.9, 1.0f},   // holding until the next
        {4, 0.5f},     // a step
        {5.5, 0.5f},
        {6.25, 0.75f},
        {7, 0.0f},
        {100, 0.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(p.volumeAtTime(seconds(c.t)), c.volume, 1e-5) << "t = " << c.t;

    // A ramp at the start of another replaces it.
    p.setVolumeRamp(0.2f, 0.2f, {seconds(4), seconds(0.5)});
    // The entry that started at 4 s is gone, so there are still three. The new one ends at 4.5 s,
    // and its 0.2 holds at 5 s.
    EXPECT_EQ(p.ramps().size(), 3u);
    EXPECT_NEAR(p.volumeAtTime(seconds(5)), 0.2f, 1e-5);
    // No ramps: full volume.
    EXPECT_FLOAT_EQ(av::AudioMixInputParameters(1).volumeAtTime(seconds(2)), 1.0f);

    av::AudioMix mix;
    mix.inputParameters = {av::AudioMixInputParameters(1), p};
    // The lookup goes by track ID, not by position: the parameters for track 3 are second in the
    // list, and track 2 has none.
    ASSERT_TRUE(mix.parametersForTrack(3));
    EXPECT_EQ(mix.parametersForTrack(3)->ramps().size(), 3u);
    EXPECT_FALSE(mix.parametersForTrack(2));
}

// Fixture for tests that need real files: soundOf writes a level file, opens it and hands out its
// audio track. The assets are kept in order of creation, so assets_.back() belongs to the latest
// call.
class CompositionAudioTest : public fnd::testing::RealTimeAppTest {
protected:
    av::AssetTrack soundOf(const std::string& name, double level, double length) {
        const std::string path = fnd::files::join(fnd::container::tmpPath(), name);
        EXPECT_TRUE(audiomixtest::writeLevelWav(path, level, length));
        auto asset = av::Asset::open(path);
        EXPECT_TRUE(asset);
        assets_.push_back(asset);
        return asset->tracksWithMediaType(av::MediaType::Audio).at(0);
    }
    std::vector<std::shared_ptr<av::Asset>> assets_;
};

TEST_F(CompositionAudioTest, ARampFromSilenceToFullFollowsTheMixAndHolds) {
    using audiomixtest::levelAt;
    using audiomixtest::seconds;
    const av::AssetTrack quarter = soundOf("quarter.wav", 0.25, 2);
    av::MutableComposition composition;
    auto track = composition.addMutableTrack(av::MediaType::Audio);
    ASSERT_TRUE(track->insertTimeRange({seconds(0), seconds(2)}, quarter, seconds(0)));
    auto mix = std::make_shared<av::AudioMix>();
    // The ramp takes effect through the track's ID, so the track has to exist before its
    // parameters are made.
    mix->inputParameters.emplace_back(track->trackID());
    mix->inputParameters.back().setVolumeRamp(0, 1, {seconds(0), seconds(1)});

    fnd::Error error;
    auto source = av::CompositionAudioSource::make(composition, mix, &error);
    ASSERT_TRUE(source) << error.message;
    EXPECT_TRUE(source->hasAudio());
    EXPECT_EQ(source->duration(), seconds(2));
    const auto sound = audiomixtest::readAll(*source);
    EXPECT_EQ(sound.size(), std::size_t(2 * 44100 * 2));
    // The ramp's volume at t is t itself, so the 0.25 level should read 0.125 at 0.5 s. The mean
    // over a window around t is the ramp's value at its middle, give or take half a sample.
    for (double t : {0.25, 0.5, 0.75}) EXPECT_NEAR(levelAt(sound, t), 0.25 * t, 0.01) << "t = " << t;
    for (double t : {1.1, 1.5, 1.9}) EXPECT_NEAR(levelAt(sound, t), 0.25, 0.005) << "t = " << t;

    // Without a mix the track plays at its level.
    auto plain = av::CompositionAudioSource::make(composition, nullptr);
    ASSERT_TRUE(plain);
    EXPECT_NEAR(levelAt(audiomixtest::readAll(*plain), 0.25), 0.25, 0.005);
}

TEST_F(CompositionAudioTest, TracksSumAndClipAGapIsSilentAndSeeksGoBothWays) {
    using audiomixtest::levelAt;
    using audiomixtest::seconds;
    const av::AssetTrack loud = soundOf("loud.wav", 0.75, 1);
    av::MutableComposition composition;
    // Track 1: 0–1 s and again 2–2.5 s; track 2: 0.5–1.5 s. Nothing plays from 1.5 to 2.
    auto one = composition.addMutableTrack(av::MediaType::Audio);
    ASSERT_TRUE(one->insertTimeRange({seconds(0), seconds(1)}, loud, seconds(0)));
    // Inserting at 2 s, past the track's end at 1 s, leaves the second between them empty.
    ASSERT_TRUE(one->insertTimeRange({seconds(0), seconds(0.5)}, loud, seconds(2)));
    auto two = composition.addMutableTrack(av::MediaType::Audio);
    ASSERT_TRUE(two->insertTimeRange({seconds(0), seconds(1)}, loud, seconds(0.5)));
    // A video track's segments are no sound.
    composition.addMutableTrack(av::MediaType::Video)->insertEmptyTimeRange({seconds(0), seconds(4)});

    auto source = av::CompositionAudioSource::make(composition, std::make_shared<av::AudioMix>());
    ASSERT_TRUE(source);
    // The video track runs to 4 s, so a length taken from all tracks would show up here.
    EXPECT_EQ(source->duration(), seconds(2.5));
    const auto sound = audiomixtest::readAll(*source);
    EXPECT_EQ(sound.size(), std::size_t(2.5 * 44100 * 2));
    EXPECT_NEAR(levelAt(sound, 0.25), 0.75, 0.005);
    EXPECT_FLOAT_EQ(levelAt(sound, 0.75), 1.0f);  // 1.5 clipped
    EXPECT_NEAR(levelAt(sound, 1.25), 0.75, 0.005);
    EXPECT_EQ(levelAt(sound, 1.75), 0.0);
    EXPECT_NEAR(levelAt(sound, 2.25), 0.75, 0.005);
    float peak = 0;
    for (float s : sound) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, 1.0f);

    std::vector<float> window(441 * 2);
    // The source stands at its end after readAll, so this seek goes back, as does the next; the
    // one to 2.4 s goes forward.
    source->seek(seconds(1.75));
    ASSERT_EQ(source->read(window.data(), 441), 441u);
    EXPECT_EQ(levelAt(window, 0.005), 0.0);
    source->seek(seconds(0.2));
    ASSERT_EQ(source->read(window.data(), 441), 441u);
    EXPECT_NEAR(levelAt(window, 0.005), 0.75, 0.005);
    source->seek(seconds(2.4));
    EXPECT_EQ(audiomixtest::readAll(*source).size(), std::size_t(0.1 * 44100 * 2));
}

TEST_F(CompositionAudioTest, AnAacToneStartsOnTimeFromItsStartAndFromWithin) {
    using audiomixtest::rmsFrom;
    using audiomixtest::seconds;
    const std::string path = fnd::files::join(fnd::container::tmpPath(), "tone.m4a");
    ASSERT_TRUE(audiomixtest::writeToneM4a(path, 0.5, 1000, 1.5));
    auto asset = av::Asset::open(path);
    ASSERT_TRUE(asset);
    const av::AssetTrack tone = asset->tracksWithMediaType(av::MediaType::Audio).at(0);
    av::MutableComposition composition;
    // The tone's first half second at 0, its last half second (sought) from 0.5 on.
    auto track = composition.addMutableTrack(av::MediaType::Audio);
    ASSERT_TRUE(track->insertTimeRange({seconds(0), seconds(0.5)}, tone, seconds(0)));
    // The source jumps from 0.5 s to 1 s, both whole numbers of periods at 1 kHz, so the phase
    // runs on across the join.
    ASSERT_TRUE(track->insertTimeRange({seconds(1), seconds(0.5)}, tone, seconds(0.5)));
    auto source = av::CompositionAudioSource::make(composition, nullptr);
    ASSERT_TRUE(source);
    const auto sound = audiomixtest::readAll(*source);
    ASSERT_EQ(sound.size(), std::size_t(44100 * 2));
    // The encoder's priming is not heard: the tone is there from the first 10 ms.
    const double rms = 0.5 / std::sqrt(2.0);
    for (double t : {0.0, 0.25, 0.5, 0.75, 0.98}) EXPECT_NEAR(rmsFrom(sound, t), rms, 0.05) << "t = " << t;
    // And in phase: the sample at 0 is the tone's first (a sine's zero), not 1024 samples on.
    EXPECT_NEAR(sound[0], 0.0f, 0.1f);
    // Frame 11 is nearly a quarter period in (11.025 frames), so the sine is close to its 0.5
    // peak. Silence would pass the check at frame 0 but not this one.
    EXPECT_NEAR(sound[2 * 11], 0.5f * float(std::sin(2 * M_PI * 1000 * 11 / 44100)), 0.1f);
}

TEST_F(CompositionAudioTest, OnlyEmptyRangesOrNoTracksHaveNoAudioAndAMissingFileFails) {
    using audiomixtest::seconds;
    av::MutableComposition silent;
    // An empty range gives the track a length but no sound: the source is still made, and only
    // hasAudio tells the difference.
    silent.addMutableTrack(av::MediaType::Audio)->insertEmptyTimeRange({seconds(0), seconds(1)});
    auto source = av::CompositionAudioSource::make(silent, nullptr);
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->hasAudio());
    EXPECT_FALSE(av::CompositionAudioSource::make(av::MutableComposition(), nullptr)->hasAudio());

    const av::AssetTrack gone = soundOf("gone.wav", 0.5, 1);
    av::MutableComposition composition;
    ASSERT_TRUE(composition.addMutableTrack(av::MediaType::Audio)->insertTimeRange({seconds(0), seconds(1)}, gone, seconds(0)));
    // The file goes away only after it has been opened and inserted, so it is making the source
    // that meets the missing file.
    ASSERT_EQ(std::remove(assets_.back()->path().c_str()), 0);
    fnd::Error error;
    EXPECT_FALSE(av::CompositionAudioSource::make(composition, nullptr, &error));
    EXPECT_EQ(error.code, av::kErrorFileNotFound);
}
