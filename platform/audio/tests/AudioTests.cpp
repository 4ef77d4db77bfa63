#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "fnd/Container.h"
#include "fnd/testing/Testing.h"

namespace fs = std::filesystem;

namespace {

std::string soundsDir() { return fnd::bundle::resourcePath() + "/sounds"; }
std::string sound(const std::string& name) { return soundsDir() + "/" + name; }

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// 8-bit mono PCM of silence at a low rate.
std::vector<std::uint8_t> silentWav(double seconds, std::uint32_t rate = 4000) {
    auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
    put32(b, 36 + frames);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, rate);
    put32(b, rate);
    put16(b, 1);
    put16(b, 8);
    for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, frames);
    b.insert(b.end(), frames, 0x80);
    return b;
}

class AudioTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        audio::selectOutput("null");
        audio::clearNullEvents();
    }
    void TearDown() override {
        audio::setNullBlockHook({});
        AppTest::TearDown();
    }
    double now() const { return fnd::microsToSeconds(fnd::Clock::monotonicNow()); }
    fnd::testing::TempDir dir;
};

TEST_F(AudioTest, EveryCommittedSoundDecodesWithASaneDuration) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(soundsDir())) {
        fnd::Error error;
        auto player = audio::Player::create(entry.path().string(), &error);
        ASSERT_TRUE(player) << error.description();
        EXPECT_GT(player->duration(), 0.05) << entry.path();
        EXPECT_LT(player->duration(), 5.0) << entry.path();
        EXPECT_EQ(player->volume(), 1.0f);
        EXPECT_EQ(player->numberOfLoops(), 0);
        ++count;
    }
    EXPECT_EQ(count, 15 * 3 + 8);
}

TEST_F(AudioTest, FilesThatAreNotShortSoundsAreRefusedWithTheReason) {
    writeFile(dir.path() + "/notes.mp3", std::vector<std::uint8_t>(2000, 'x'));
    writeFile(dir.path() + "/empty.wav", {});
    writeFile(dir.path() + "/long.wav", silentWav(61));
    // A prompt whose frames after the first are junk.
    auto damaged = readFile(sound("tips_voice_gohome_en.aac"));
    for (std::size_t i = 400; i < damaged.size(); ++i) damaged[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    writeFile(dir.path() + "/damaged.aac", damaged);
    // Prompts one after another for more than a minute: refused while decoding
    // at the latest, whatever the header claims.
    auto one = readFile(sound("tips_voice_gohome_en.aac")), many = std::vector<std::uint8_t>();
    while (many.size() < one.size() * 80) many.insert(many.end(), one.begin(), one.end());
    writeFile(dir.path() + "/many.aac", many);
    fs::create_directory(dir.path() + "/folder.wav");

    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"missing.wav", audio::kLoadNotFound}, {"folder.wav", audio::kLoadNotFound}, {"notes.mp3", audio::kLoadNotAudio},
        {"empty.wav", audio::kLoadNotAudio},   {"long.wav", audio::kLoadTooLong},    {"many.aac", audio::kLoadTooLong},
        {"damaged.aac", audio::kLoadDamaged},
    };
    for (const auto& c : cases) {
        fnd::Error error;
        EXPECT_FALSE(audio::Player::create(dir.path() + "/" + c.name, &error)) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name << ": " << error.message;
        EXPECT_NE(error.message.find(c.name), std::string::npos) << error.message;
    }
    // Just under the limit is a sound.
    writeFile(dir.path() + "/fifty.wav", silentWav(59));
    auto fifty = audio::Player::create(dir.path() + "/fifty.wav");
    ASSERT_TRUE(fifty);
    EXPECT_NEAR(fifty->duration(), 59.0, 0.01);
}

TEST_F(AudioTest, TheNullDeviceRecordsStartStopAndRestartOnTheClock) {
    auto player = audio::Player::create(sound("tips_voice_gohome_en.aac"));
    ASSERT_TRUE(player);
    double t0 = now();
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    advance(0.2);
    EXPECT_TRUE(player->isPlaying());
    // The null device consumes 10 ms blocks as they begin.
    EXPECT_NEAR(player->currentTime(), 0.2, 0.011);
    player->setCurrentTime(0);
    EXPECT_LT(player->currentTime(), 0.011);
    advance(0.1);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    double stoppedAt = player->currentTime();
    advance(0.5);
    EXPECT_EQ(player->currentTime(), stoppedAt);  // a stopped player stays where it was
    player->stop();                               // not playing: nothing recorded
    std::vector<audio::Event> expected{{"start", "tips_voice_gohome_en.aac", t0},
                                       {"restart", "tips_voice_gohome_en.aac", t0 + 0.2},
                                       {"stop", "tips_voice_gohome_en.aac", t0 + 0.3}};
    auto events = audio::nullEvents();
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].file, expected[i].file);
        EXPECT_NEAR(events[i].time, expected[i].time, 1e-6);
    }
    audio::clearNullEvents();
    EXPECT_TRUE(audio::nullEvents().empty());
}

TEST_F(AudioTest, APlayEndsAtItsDurationBackAtZeroAndSaysSoOnTheMainQueue) {
    auto player = audio::Player::create(sound("shutter_3.wav"));
    ASSERT_TRUE(player);
    int finished = 0;
    player->setDidFinish([&] { ++finished; });
    ASSERT_TRUE(player->play());
    advance(player->duration() - 0.02);
    EXPECT_TRUE(player->isPlaying());
    advance(0.03);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
    fnd::testing::pumpMain();
    EXPECT_EQ(finished, 1);
    // A stopped play is no finish.
    ASSERT_TRUE(player->play());
    advance(0.05);
    player->stop();
    advance(2);
    fnd::testing::pumpMain();
    EXPECT_EQ(finished, 1);
}

TEST_F(AudioTest, PlayersMixIntoOneStreamEachToItsOwnEnd) {
    auto a = audio::Player::create(sound("tips_voice_landing_en.aac"));
    auto b = audio::Player::create(sound("click.wav"));
    ASSERT_TRUE(a && b);
    std::atomic<int> most{0}, blocks{0};
    audio::setNullBlockHook([&](std::size_t frames, int voices) {
        EXPECT_EQ(frames, static_cast<std::size_t>(audio::kSampleRate / 100));
        ++blocks;
        if (voices > most) most = voices;
    });
    ASSERT_TRUE(a->play());
    ASSERT_TRUE(b->play());
    advance(b->duration() + 0.02);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_EQ(most.load(), 2);
    advance(a->duration());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_GE(blocks.load(), static_cast<int>(a->duration() * 100));
}

TEST_F(AudioTest, LoopsRepeatAndTheMixerHasABoundedNumberOfVoices) {
    auto looped = audio::Player::create(sound("click.wav"));
    ASSERT_TRUE(looped);
    double d = looped->duration();
    looped->setNumberOfLoops(2);
    ASSERT_TRUE(looped->play());
    advance(d * 2.5);
    EXPECT_TRUE(looped->isPlaying());
    advance(d + 0.02);
    EXPECT_FALSE(looped->isPlaying());

    // For ever, across an hour's jump of the clock, at once.
    looped->setNumberOfLoops(-1);
    ASSERT_TRUE(looped->play());
    advance(3600);
    EXPECT_TRUE(looped->isPlaying());

    std::vector<std::shared_ptr<audio::Player>> players;
    for (int i = 1; i < audio::kMaxVoices; ++i) {
        players.push_back(audio::Player::create(sound("click.wav")));
        players.back()->setNumberOfLoops(-1);
        ASSERT_TRUE(players.back()->play()) << i;
    }
    auto extra = audio::Player::create(sound("click.wav"));
    EXPECT_FALSE(extra->play());
    EXPECT_FALSE(extra->isPlaying());
    // A player destroyed while playing leaves the mixer.
    players.clear();
    EXPECT_TRUE(extra->play());
    advance(0.1);
    looped.reset();
    advance(0.1);
}

TEST_F(AudioTest, BadTimesAndVolumesAreBounded) {
    auto player = audio::Player::create(sound("click.wav"));
    ASSERT_TRUE(player);
    player->setCurrentTime(-3);
    EXPECT_EQ(player->currentTime(), 0.0);
    player->setCurrentTime(1e9);
    EXPECT_LT(player->currentTime(), player->duration());
    player->setVolume(7);
    EXPECT_EQ(player->volume(), 1.0f);
    player->setVolume(-1);
    EXPECT_EQ(player->volume(), 0.0f);
}

TEST_F(AudioTest, TheOutputIsChosenByName) {
    EXPECT_EQ(audio::outputName(), "null");
    EXPECT_TRUE(audio::isOutputName("default"));
    EXPECT_FALSE(audio::isOutputName("speaker"));
    audio::selectOutput("speaker");  // ignored
    EXPECT_EQ(audio::outputName(), "null");
}

TEST_F(AudioTest, ThePlainDecodeReferenceCountsSamples) {
    EXPECT_GT(audio::bench::plainDecode(sound("tips_voice_takeoff_en.aac")), 10000);
    EXPECT_EQ(audio::bench::plainDecode(dir.path() + "/missing.aac"), -1);
}

}  // namespace
