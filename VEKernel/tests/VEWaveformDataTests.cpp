// Waveform files: the three renderings of a song's sound, the file's name
// and content, and the reader's stretches of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/FilmMusic/VEWaveformGenerator.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLGenerator.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLManager.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "fnd/testing/Testing.h"

namespace vewaveformdatatest {

// A song's samples, frame by frame, interleaved.
struct Song {
    int rate = 44100, channels = 2;
    std::vector<std::int16_t> samples;
    // Integer division, so a trailing incomplete frame would not be counted. channels must not be
    // zero.
    std::size_t frames() const { return samples.size() / std::size_t(channels); }
};

// Calls sample(frame, channel) once per sample in file order, all channels of a frame before the
// next frame, which is the order writeWav copies out and the expected… functions index by.
Song makeSong(int rate, int channels, std::size_t frames, const std::function<std::int16_t(std::size_t, int)>& sample) {
    Song s{rate, channels, {}};
    s.samples.reserve(frames * std::size_t(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) s.samples.push_back(sample(i, c));
    return s;
}

// A tone of `amplitude` (of full scale) at 440 Hz, each channel a little
// further round so that the channels differ.
Song tone(int rate, int channels, double seconds, double amplitude) {
    // The frame count is cut to a whole number: 1.3 seconds at 44100 Hz give 57330 frames.
    return makeSong(rate, channels, std::size_t(seconds * rate), [=](std::size_t i, int c) {
        // The channel number is added to the phase in radians, so channel 1 runs one radian ahead
        // of channel 0. An amplitude of at most 1 keeps the rounded sample inside 16 bits.
        return std::int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * double(i) / rate + c)));
    });
}

// The song as a 16-bit PCM WAV: read back exactly.
bool writeWav(const std::string& path, const Song& song) {
    // Two bytes a sample, over all channels together.
    const auto dataBytes = std::uint32_t(song.samples.size() * 2);
    const auto channels = std::uint16_t(song.channels);
    std::vector<std::uint8_t> out;
    // Appends the lowest `bytes` bytes of v, least significant first, as WAV wants its numbers
    // whatever the machine's own byte order: put(735, 2) appends DF 02.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    // Copies exactly four characters and leaves out the terminating zero, so t must have at least
    // four.
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data chunk's header make 36, and then the samples.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(std::uint32_t(song.rate), 4);
    // Bytes per second, 176400 for stereo at 44100 Hz; the next field is bytes per frame, 4 for
    // stereo.
    put(std::uint32_t(song.rate) * channels * 2, 4);
    put(channels * 2u, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    // Negative samples go out in two's complement: -2 becomes FE FF.
    for (std::int16_t s : song.samples) put(std::uint16_t(s), 2);
    return fnd::files::writeAtomically(path, fnd::ByteView(out.data(), out.size()));
}

// What each rendering should give for the song, worked out frame by frame.
struct Expected {
    // Doubles hold both the 16-bit integers and the 32-bit floats exactly, so one type serves all
    // renderings and the tests can compare with plain equality.
    std::vector<double> values;
    // Zero is a fitting start for values that are magnitudes; expectedDecibels has to start lower.
    double max = 0;
};

// The mean magnitude of a sixtieth of a second over at most the first two channels. A mono song
// uses its one channel, a song with four ignores the last two.
Expected expectedLinear(const Song& s) {
    const std::size_t N = std::size_t(s.rate / 60), used = std::min(s.channels, 2);
    Expected e;
    // A step counts only if all its frames are there, so a leftover shorter than N adds no value,
    // and a song shorter than N gives an empty list and a max of 0.
    for (std::size_t start = 0; start + N <= s.frames(); start += N) {
        std::int64_t sum = 0;
        // The sum is 64 bits wide and each sample is widened to int before abs, so -32768 counts
        // as 32768 instead of overflowing.
        for (std::size_t f = start; f < start + N; ++f)
            for (std::size_t c = 0; c < used; ++c) sum += std::abs(int(s.samples[f * std::size_t(s.channels) + c]));
        // Integer divisions that drop the fraction, as the values are whole numbers: a sum of
        // 4800000 over 800 frames and two channels gives 6000, then 3000.
        e.values.push_back(double(sum / std::int64_t(N) / std::int64_t(used)));
        e.max = std::max(e.max, e.values.back());
    }
    return e;
}

// The mean level in decibels of the first channel alone. Each sample is converted before
// averaging, so this is the mean of the logarithms and not the logarithm of a mean.
Expected expectedDecibels(const Song& s) {
    // One frame more than the linear step: 736 at 44100 Hz and 801 at 48000 Hz. The same song can
    // therefore give one value fewer here.
    const std::size_t step = std::size_t(s.rate / 60) + 1;
    // The max starts at the floor. Starting from 0 would hide every real peak, since no value lies
    // above 0.
    Expected e{{}, -90};
    for (std::size_t start = 0; start + step <= s.frames(); start += step) {
        double sum = 0;
        // A zero sample has a logarithm of minus infinity, which the clamp turns into -90; a
        // sample of -32768 would come out just above 0 and is held at 0.
        for (std::size_t f = start; f < start + step; ++f)
            sum += std::clamp(20 * std::log10(std::abs(s.samples[f * std::size_t(s.channels)]) / 32767.0), -90.0, 0.0);
        // The file stores 32-bit floats, so the mean is rounded to float here too; otherwise the
        // exact comparison in expectFile would fail on the last bits.
        e.values.push_back(double(float(sum / double(step))));
        e.max = std::max(e.max, e.values.back());
    }
    return e;
}

// The mean magnitude of the first channel, with quiet values lifted by a logarithmic curve. The
// curve is applied to the mean of the step, not to each sample.
Expected expectedMuLaw(const Song& s) {
    const std::size_t N = std::size_t(s.rate / 60);
    Expected e;
    for (std::size_t start = 0; start + N <= s.frames(); start += N) {
        std::int64_t sum = 0;
        for (std::size_t f = start; f < start + N; ++f) sum += std::abs(int(s.samples[f * std::size_t(s.channels)]));
        const double m = double(sum / std::int64_t(N));
        // Dividing by log(31) makes the ends fixed points: 0 stays 0 and 32767 stays 32767. In
        // between values rise, so a mean of 1000 becomes 6202 after the fraction is cut.
        e.values.push_back(std::trunc(std::log(1 + 30 * m / 32767) / std::log(31.0) * 32767));
        e.max = std::max(e.max, e.values.back());
    }
    return e;
}

// A waveform file as read back: the values in the rendering's element format.
struct FileContent {
    bool exists = false;
    std::vector<double> values;
    // Kept as property list values, so that expectFile can check whether they were stored as
    // integers as well as what they amount to.
    fnd::Value sampleMax, sampleCount;
};

// floats must match the rendering that wrote the file, since nothing read here tells the two
// element formats apart: four bytes a value for decibels, two for the others.
FileContent readWaveformFile(const std::string& URL, bool floats) {
    FileContent content;
    auto root = fnd::plist::readFile(VEWaveformXMLManager::cachePathForURL(URL));
    // A missing or unreadable file leaves exists false and everything else empty.
    if (!root) return content;
    content.exists = true;
    const fnd::Data& data = (*root)["songData"].data();
    const std::size_t size = floats ? 4 : 2;
    // Bytes at the end that do not fill a whole element are ignored.
    for (std::size_t at = 0; at + size <= data.size(); at += size) {
        if (floats) {
            float v = 0;
            // Copied rather than cast, as the bytes need not be aligned for a float.
            std::memcpy(&v, data.bytes() + at, 4);
            content.values.push_back(v);
        } else {
            // Low byte first, then reinterpreted as signed, so FF FF reads as -1 and not as 65535.
            content.values.push_back(std::int16_t(std::uint16_t(data[at] | (data[at + 1] << 8))));
        }
    }
    content.sampleMax = (*root)["sampleMax"];
    content.sampleCount = (*root)["sampleCount"];
    return content;
}

enum class Rendering { Linear, Decibels, MuLaw };

class VEWaveformDataTest : public fnd::testing::RealTimeAppTest {
protected:
    // Every test starts with an empty waveform folder, so no file of an earlier test can be taken
    // for a fresh one. The folder must be made again because the renderings do not create it.
    void SetUp() override {
        RealTimeAppTest::SetUp();
        std::filesystem::remove_all(VEWaveformXMLManager::waveformDirectory());
        std::filesystem::create_directories(VEWaveformXMLManager::waveformDirectory());
    }
    // The song written as a WAV; its file URL.
    std::string songURL(const std::string& name, const Song& song) {
        const std::string path = fnd::container::documentsPath() + "/" + name;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(writeWav(path, song));
        return "file://" + path;
    }
    // Runs one rendering directly, without start(), so the file can be looked at as soon as this
    // returns. A failed ASSERT leaves only this function; the calling test goes on.
    static void render(const std::string& URL, Rendering rendering) {
        VEWaveformXMLGenerator generator(av::Asset::open(URL), URL);
        ASSERT_TRUE(generator.asset()) << URL;
        switch (rendering) {
            case Rendering::Linear: generator.renderPNGAudioPictogram(); break;
            case Rendering::Decibels: generator.renderPNGAudioPictogramLog(); break;
            case Rendering::MuLaw: generator.renderPNGAudioPictogramWithU_LowCompression(); break;
        }
    }
    // Renders the song and compares the file with what the samples give.
    static void expectFile(const std::string& URL, Rendering rendering, const Expected& expected) {
        // All renderings of a URL go to the same cache path, so this replaces what an earlier
        // rendering left there.
        render(URL, rendering);
        const bool floats = rendering == Rendering::Decibels;
        const FileContent file = readWaveformFile(URL, floats);
        ASSERT_TRUE(file.exists);
        ASSERT_EQ(file.values.size(), expected.values.size());
        for (std::size_t i = 0; i < expected.values.size(); ++i)
            ASSERT_EQ(file.values[i], expected.values[i]) << "value " << i;
        EXPECT_EQ(file.sampleCount.toInt(-1), std::int64_t(expected.values.size()));
        EXPECT_TRUE(file.sampleCount.isInteger());
        // The decibel maximum is stored as a real number, those of the other two renderings as
        // integers.
        EXPECT_EQ(file.sampleMax.isInteger(), !floats);
        // The expected decibel maximum is passed through float, in step with the values
        // themselves.
        EXPECT_EQ(file.sampleMax.toDouble(), floats ? double(float(expected.max)) : expected.max);
    }
};

TEST(VEWaveformSteps, AValueCoversASixtiethOfASecondInWholeFrames) {
    EXPECT_EQ(VEWaveformXMLGenerator::framesPerValue(44100), 735);
    EXPECT_EQ(VEWaveformXMLGenerator::framesPerValue(48000), 800);
    // 22050 / 60 is 367.5, and the half frame is cut off.
    EXPECT_EQ(VEWaveformXMLGenerator::framesPerValue(22050), 367);
}

TEST_F(VEWaveformDataTest, EachRenderingGivesTheValuesOfTheSamplesAcrossBuffersWithTheLeftoverDropped) {
    // Songs longer than several reader blocks, their last step incomplete.
    struct Case {
        const char* name;
        int rate, channels;
    };
    for (const Case& c : {Case{"stereo44.wav", 44100, 2}, Case{"mono48.wav", 48000, 1}}) {
        SCOPED_TRACE(c.name);
        // 57330 frames at 44100 Hz and 62400 at 48000 Hz. In decibels that is 77 values each: at
        // 44100 Hz, 77 steps of 736 frames take 56672 and leave 658 over.
        const Song song = tone(c.rate, c.channels, 1.3, 0.6);
        const std::string URL = songURL(c.name, song);
        const Expected linear = expectedLinear(song);
        EXPECT_EQ(linear.values.size(), std::size_t(78)) << "60 a second, the partial 79th dropped";
        expectFile(URL, Rendering::Linear, linear);
        expectFile(URL, Rendering::Decibels, expectedDecibels(song));
        expectFile(URL, Rendering::MuLaw, expectedMuLaw(song));
    }
}

TEST_F(VEWaveformDataTest, MoreThanTwoChannelsAddTheFirstTwoOfEveryFrame) {
    // Quiet front channels, loud rear ones: only the front two count, frame by frame.
    const Song song = makeSong(48000, 4, 48000 / 2, [](std::size_t i, int c) {
        return std::int16_t(c < 2 ? (i % 2 ? 1000 : -3000) * (c + 1) : 30000);
    });
    const std::string URL = songURL("quad.wav", song);
    const Expected linear = expectedLinear(song);
    ASSERT_EQ(linear.values.size(), 30u);
    // A step of 800 frames has 400 of each kind, so the mean of 9000 and 3000 is 6000 per frame
    // and 3000 per channel.
    EXPECT_EQ(linear.values.front(), (9000 + 3000) / 2 / 2) << "each frame: |s0| + |s1|, halved";
    expectFile(URL, Rendering::Linear, linear);
    expectFile(URL, Rendering::Decibels, expectedDecibels(song));
    expectFile(URL, Rendering::MuLaw, expectedMuLaw(song));
}

TEST_F(VEWaveformDataTest, SilenceGivesTheFloorAndASoundShorterThanAStepNoValues) {
    const std::string silent = songURL("silent.wav", makeSong(44100, 2, 44100 / 2, [](std::size_t, int) { return 0; }));
    render(silent, Rendering::Linear);
    FileContent file = readWaveformFile(silent, false);
    // 22050 frames make exactly 30 steps of 735.
    ASSERT_EQ(file.values.size(), 30u);
    EXPECT_TRUE(std::all_of(file.values.begin(), file.values.end(), [](double v) { return v == 0; }));
    EXPECT_EQ(file.sampleMax.toInt(-1), 0);
    render(silent, Rendering::MuLaw);
    file = readWaveformFile(silent, false);
    EXPECT_TRUE(std::all_of(file.values.begin(), file.values.end(), [](double v) { return v == 0; }));
    render(silent, Rendering::Decibels);
    file = readWaveformFile(silent, true);
    // The longer decibel step of 736 frames fits only 29 times into 22050.
    ASSERT_EQ(file.values.size(), std::size_t(44100 / 2 / 736));
    // -90 is exact as a float, so equality holds without a tolerance.
    EXPECT_TRUE(std::all_of(file.values.begin(), file.values.end(), [](double v) { return v == -90; }));
    EXPECT_EQ(file.sampleMax.toDouble(), -90);

    // No more than 734 frames, just short of the 735 of the linear and mu-law step and of the 736
    // of the decibel one.
    const std::string brief = songURL("brief.wav", tone(44100, 2, 734.0 / 44100, 0.5));
    for (Rendering r : {Rendering::Linear, Rendering::Decibels, Rendering::MuLaw}) {
        // Removed before each round, so that the file found afterwards was written by this
        // rendering. With no values a file is still expected, holding empty data and a count of 0.
        std::filesystem::remove(VEWaveformXMLManager::cachePathForURL(brief));
        render(brief, r);
        file = readWaveformFile(brief, r == Rendering::Decibels);
        ASSERT_TRUE(file.exists);
        EXPECT_TRUE(file.values.empty());
        EXPECT_EQ(file.sampleCount.toInt(-1), 0);
    }
}

TEST_F(VEWaveformDataTest, NoFileWhenTheReadingFailsAndALoggedFailureWhenTheWriteDoes) {
    const std::string URL = songURL("vanishing.wav", tone(44100, 2, 0.5, 0.5));
    VEWaveformXMLGenerator generator(av::Asset::open(URL), URL);
    ASSERT_TRUE(generator.asset());
    // The song goes away only after the asset has been opened, so it is the reading that fails and
    // not the opening.
    std::filesystem::remove(av::filePathOfURL(URL));
    generator.renderPNGAudioPictogram();
    EXPECT_FALSE(fnd::files::exists(VEWaveformXMLManager::cachePathForURL(URL)));

    // The renderings do not make the folder; the operation's main step does.
    const std::string other = songURL("kept.wav", tone(44100, 2, 0.5, 0.5));
    std::filesystem::remove_all(VEWaveformXMLManager::waveformDirectory());
    ZYRLogCenter::defaultCenter()->reloadLogString();
    render(other, Rendering::Linear);
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("error:write waveform plist to disk error"),
              std::string::npos);
    EXPECT_FALSE(fnd::files::exists(VEWaveformXMLManager::cachePathForURL(other)));
    // The folder is still missing at this point, so the operation has to create it before it can
    // write.
    VEWaveformXMLGenerator operation(av::Asset::open(other), other);
    bool completed = false;
    operation.setCompletionBlock([&] { completed = true; });
    operation.start();
    // Checked straight after start() with no waiting: the operation is expected to do its work and
    // call the block before start() returns.
    EXPECT_TRUE(completed);
    EXPECT_EQ(readWaveformFile(other, false).values.size(), 30u) << "main makes the folder and renders linearly";
}

TEST_F(VEWaveformDataTest, URLsDifferingOnlyInSlashAgainstUnderscoreShareAFile) {
    const std::string folder = fnd::container::documentsPath() + "/a";
    std::filesystem::create_directories(folder);
    const std::string slashed = songURL("a/b.wav", tone(44100, 1, 0.5, 0.5));
    // No song is written here. The reader below can therefore get its values only from the file
    // rendered for the other URL.
    const std::string underscored = "file://" + fnd::container::documentsPath() + "/a_b.wav";
    EXPECT_EQ(VEWaveformXMLManager::cachePathForURL(slashed), VEWaveformXMLManager::cachePathForURL(underscored));
    render(slashed, Rendering::Linear);
    VEWaveformGenerator reader(underscored);
    ASSERT_TRUE(reader.loadWaveform());
    EXPECT_TRUE(reader.fromFile()) << "no song at the other URL: the shared file was read";
    EXPECT_EQ(reader.sampleCount(), 30);
}

class VEWaveformReaderTest : public VEWaveformDataTest {
protected:
    // A waveform file of the values 0, 1, … count − 1 with the given keys changed.
    std::string writeFile(const std::string& URL, int count, const std::function<void(fnd::Dictionary&)>& change = {}) {
        fnd::Data data;
        for (int i = 0; i < count; ++i) {
            // Low byte first, the element format of the integer renderings.
            const std::uint8_t bytes[2] = {std::uint8_t(i), std::uint8_t(i >> 8)};
            data.append(bytes, 2);
        }
        fnd::Dictionary song{{"songData", fnd::Value(std::move(data))},
                             {"sampleMax", fnd::Value(count - 1)},
                             {"sampleCount", fnd::Value(count)}};
        // Runs last, on the finished dictionary, so a caller can replace or erase any key and
        // leave the others consistent.
        if (change) change(song);
        const std::string path = VEWaveformXMLManager::cachePathForURL(URL);
        EXPECT_TRUE(fnd::plist::writeFile(path, fnd::Value(std::move(song))));
        return path;
    }
    // The n consecutive values from, from + 1 and so on. Since writeFile stores each value's own
    // index, this is what a correct stretch starting at index `from` looks like.
    static std::vector<std::int16_t> run(std::int16_t from, std::size_t n) {
        std::vector<std::int16_t> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = std::int16_t(from + std::int16_t(i));
        return v;
    }
};

TEST_F(VEWaveformReaderTest, ARangeIsCutFromTheFileByWholeSixtiethsAndAtTheDataEnd) {
    // Only the waveform file is written for this URL, so the values have to come from it.
    const std::string URL = "file:///songs/ranges.m4a";
    writeFile(URL, 100);
    auto segment = std::make_shared<VEMusicSegment>();
    segment->setURL(URL);
    auto reader = VEWaveformGenerator::generatorWithSegment(segment);
    EXPECT_TRUE(reader->samplesInTimeRange(0, 1).empty()) << "nothing before the load";
    ASSERT_TRUE(reader->loadWaveform());
    EXPECT_TRUE(reader->fromFile());
    EXPECT_EQ(reader->sampleCount(), 100);
    EXPECT_EQ(reader->sampleMax(), 99);
    struct Range {
        double t, d;
        std::vector<std::int16_t> values;
    };
    // The start is t × 60 cut down, the length d × 60 rounded to the nearest whole. From 1.5
    // lasting 1 asks for 60 values at index 90, of which 10 are left. A start at or past the end,
    // a negative start and a length that is not a number give an empty list, and 1e300 must do so
    // without being forced into an integer.
    for (const Range& r : {Range{0, 0.25, run(0, 15)},        // ⌊15 + 0.5⌋
                           Range{0.5, 0.1, run(30, 6)},       // ⌊6 + 0.5⌋
                           Range{0.5, 0.09, run(30, 5)},      // ⌊5.4 + 0.5⌋
                           Range{0.999, 0.05, run(59, 3)},    // ⌊59.94⌋ = 59
                           Range{1.5, 1, run(90, 10)},        // cut at the data's end
                           Range{1.0, 0, {}},
                           Range{1.7, 1, {}},                 // at the end
                           Range{1e300, 1, {}},
                           Range{-0.5, 1, {}},
                           Range{0, std::nan(""), {}}}) {
        EXPECT_EQ(reader->samplesInTimeRange(r.t, r.d), r.values) << "from " << r.t << " lasting " << r.d;
    }
}

TEST_F(VEWaveformReaderTest, ADamagedFileGivesNoValuesAndALogLine) {
    struct Case {
        const char* what;
        // Handed the cache path, which some cases overwrite directly; those going through
        // writeFile ignore it, as writeFile works out the same path from URL.
        std::function<void(const std::string& path)> damage;
    };
    // Declared before the table because the lambdas capture it by reference.
    const std::string URL = "file:///songs/damaged.m4a";
    for (const Case& c : std::vector<Case>{
             {"not a property list", [](const std::string& path) { fnd::files::writeAtomically(path, fnd::Data::fromString("<plist><dict><key>so")); }},
             {"an array", [](const std::string& path) { fnd::plist::writeFile(path, fnd::Value(fnd::Array{1, 2})); }},
             {"songData a string", [&](const std::string&) { writeFile(URL, 10, [](fnd::Dictionary& d) { d.set("songData", "abc"); }); }},
             {"sampleCount missing", [&](const std::string&) { writeFile(URL, 10, [](fnd::Dictionary& d) { d.erase("sampleCount"); }); }},
             {"sampleMax a date", [&](const std::string&) { writeFile(URL, 10, [](fnd::Dictionary& d) { d.set("sampleMax", fnd::Date()); }); }},
             {"data shorter than the count", [&](const std::string&) { writeFile(URL, 10, [](fnd::Dictionary& d) { d.set("sampleCount", 11); }); }},
             {"a negative count", [&](const std::string&) { writeFile(URL, 10, [](fnd::Dictionary& d) { d.set("sampleCount", -1); }); }},
         }) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the previous one's file, and the damage must be done before the
        // reader loads.
        c.damage(VEWaveformXMLManager::cachePathForURL(URL));
        ZYRLogCenter::defaultCenter()->reloadLogString();
        // A new reader for each case, so the empty results cannot depend on an earlier load.
        VEWaveformGenerator reader(URL);
        EXPECT_FALSE(reader.loadWaveform());
        EXPECT_TRUE(reader.samplesInTimeRange(0, 1).empty());
        EXPECT_EQ(reader.sampleCount(), 0);
        EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("VEWaveformGenerator: waveform file"), std::string::npos);
    }
}

TEST_F(VEWaveformReaderTest, WithoutAFileTheSongIsDecodedTheLinearWayAndNothingIsWritten) {
    const Song song = tone(44100, 2, 1.0, 0.4);
    const std::string URL = songURL("nofile.wav", song);
    VEWaveformGenerator reader(URL);
    ASSERT_TRUE(reader.loadWaveform());
    EXPECT_FALSE(reader.fromFile());
    const Expected linear = expectedLinear(song);
    // 44100 frames in steps of 735.
    EXPECT_EQ(reader.sampleCount(), 60);
    EXPECT_EQ(reader.sampleMax(), std::int64_t(linear.max));
    const auto values = reader.samplesInTimeRange(0, 1);
    ASSERT_EQ(values.size(), 60u);
    // Matches the linear values one by one, so a song decoded on the spot looks the same as one
    // read from a linearly rendered file.
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], linear.values[i]) << i;
    EXPECT_FALSE(fnd::files::exists(VEWaveformXMLManager::cachePathForURL(URL)));

    // No file and no song: nothing, logged.
    ZYRLogCenter::defaultCenter()->reloadLogString();
    VEWaveformGenerator none("file:///songs/none.m4a");
    EXPECT_FALSE(none.loadWaveform());
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("VEWaveformGenerator: cannot open"), std::string::npos);
}

}  // namespace vewaveformdatatest
