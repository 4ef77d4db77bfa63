/*
 * Plays real and generated sounds, mostly on the null device, whose time moves when a test calls
 * advance(), and once through PortAudio. A test creates a player, steps the clock, then checks the
 * player's state, the recorded events or the mixed blocks given to a hook. The hook may run on the
 * device's own thread, so what it shares is atomic or locked, and tests wait for it with
 * hookSaw(). Finish callbacks arrive on the main queue and need pumping before they can be
 * counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "fnd/Container.h"
#include "fnd/testing/Testing.h"
#include "platform/audio/tests/NullOutputTest.h"

namespace fs = std::filesystem;

namespace {

std::string soundsDir() { return fnd::bundle::resourcePath() + "/sounds"; }
std::string sound(const std::string& name) { return soundsDir() + "/" + name; }

// The stream is a temporary, closed at the end of the statement, so the file is complete when the
// function returns. An empty vector makes an empty file.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// WAV fields are little-endian: 0x12345678 is appended as 78 56 34 12.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// PCM: 8-bit mono silence at a low rate, or 16-bit frames of fixed values.
std::vector<std::uint8_t> wav(double seconds, std::uint32_t rate, const std::vector<std::int16_t>& frame) {
    // Fractions of a frame are cut off; 0.2 s at 48000 Hz gives 9600 frames.
    auto frames = static_cast<std::uint32_t>(seconds * rate);
    // An empty frame selects 8-bit mono; otherwise each value is one 16-bit channel, so {16384,
    // -8192} makes a stereo file.
    const std::uint16_t channels = frame.empty() ? 1 : static_cast<std::uint16_t>(frame.size());
    const std::uint16_t bytes = frame.empty() ? 1 : 2;
    std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the first 8 bytes: 36 bytes of remaining header plus the data. A
    // silent minute and a second at 4000 Hz has 244000 data bytes, so 244036 is written.
    put32(b, 36 + frames * channels * bytes);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
    // The format chunk has 16 bytes: format 1 for PCM, channels, rate, bytes per second, bytes per
    // frame and bits per sample. For 16-bit stereo at 48000 Hz the last three are 192000, 4 and
    // 16.
    put32(b, 16);
    put16(b, 1);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * bytes);
    put16(b, static_cast<std::uint16_t>(channels * bytes));
    put16(b, static_cast<std::uint16_t>(8 * bytes));
    for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, frames * channels * bytes);
    // 8-bit WAV samples are unsigned with their middle at 0x80, so zeros here would be a full
    // negative swing and not silence.
    if (frame.empty()) b.insert(b.end(), frames, 0x80);
    // Runs for 16-bit frames only; the cast below keeps the bits of negative values, so -8192
    // becomes 0xE000.
    for (std::uint32_t f = 0; !frame.empty() && f < frames; ++f)
        for (auto v : frame) put16(b, static_cast<std::uint16_t>(v));
    return b;
}
std::vector<std::uint8_t> silentWav(double seconds) { return wav(seconds, 4000, {}); }

// Blocks are handed to the hook by whichever thread consumed them, just
// after; a short real wait covers the null device's own thread.
bool hookSaw(const std::function<bool()>& done) { return fnd::testing::pumpMainUntil(done, 5.0); }

class AudioTest : public audiotest::NullOutputTest {
protected:
    // Reads the same clock that the event times are compared with, in seconds.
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
    // 53 files in all. The number is fixed on purpose of the check: a sound added to or removed
    // from the folder has to change it here too.
    EXPECT_EQ(count, 15 * 3 + 8);
}

TEST_F(AudioTest, FilesThatAreNotShortSoundsAreRefusedWithTheReason) {
    writeFile(dir.path() + "/notes.mp3", std::vector<std::uint8_t>(2000, 'x'));
    writeFile(dir.path() + "/empty.wav", {});
    writeFile(dir.path() + "/long.wav", silentWav(61));
    // A prompt whose frames after the first are junk.
    auto damaged = readFile(sound("tips_voice_gohome_en.aac"));
    // A fixed pattern, so each run decodes the same junk; the first replaced byte, at 400, becomes
    // 174. The untouched start keeps the file recognisable as audio, which is what separates
    // "damaged" from "not audio".
    for (std::size_t i = 400; i < damaged.size(); ++i) damaged[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    writeFile(dir.path() + "/damaged.aac", damaged);
    // Prompts one after another for more than a minute: refused while decoding
    // at the latest, whatever the header claims.
    auto one = readFile(sound("tips_voice_gohome_en.aac")), many = std::vector<std::uint8_t>();
    while (many.size() < one.size() * 80) many.insert(many.end(), one.begin(), one.end());
    // Exactly 80 copies, because each pass adds one whole prompt.
    writeFile(dir.path() + "/many.aac", many);
    // A folder with a sound's name must be reported as not found, just like a missing path.
    fs::create_directory(dir.path() + "/folder.wav");

    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"missing.wav", audio::kLoadNotFound}, {"folder.wav", audio::kLoadNotFound}, {"notes.mp3", audio::kLoadNotAudio},
        {"empty.wav", audio::kLoadNotAudio},   {"long.wav", audio::kLoadTooLong},    {"many.aac", audio::kLoadTooLong},
        {"damaged.aac", audio::kLoadDamaged},
    };
    // Each refusal must give no player, the expected code and a message that names the file.
    for (const auto& c : cases) {
        fnd::Error error;
        EXPECT_FALSE(audio::Player::create(dir.path() + "/" + c.name, &error)) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name << ": " << error.message;
        EXPECT_NE(error.message.find(c.name), std::string::npos) << error.message;
    }
    // Just under the limit is a sound.
    writeFile(dir.path() + "/fifty.wav", silentWav(59));
    // The content lasts 59 s, whatever the file name suggests. This call also covers create()
    // without an error argument.
    auto fifty = audio::Player::create(dir.path() + "/fifty.wav");
    ASSERT_TRUE(fifty);
    EXPECT_NEAR(fifty->duration(), 59.0, 0.01);
}

TEST_F(AudioTest, TheNullDeviceRecordsStartStopAndRestartOnTheClock) {
    auto player = audio::Player::create(sound("tips_voice_gohome_en.aac"));
    ASSERT_TRUE(player);
    // Taken before play(), with no advance() in between, so the start event must carry this very
    // time.
    double t0 = now();
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    advance(0.2);
    EXPECT_TRUE(player->isPlaying());
    // The null device consumes its blocks as they begin.
    EXPECT_NEAR(player->currentTime(), 0.2, 0.003);
    // Moving the position during a play is recorded as "restart", the second event expected below.
    player->setCurrentTime(0);
    // Not compared with exactly 0, since the first block from the new position may already have
    // been consumed.
    EXPECT_LT(player->currentTime(), 0.003);
    advance(0.1);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    double stoppedAt = player->currentTime();
    advance(0.5);
    EXPECT_EQ(player->currentTime(), stoppedAt);  // a stopped player stays where it was
    player->stop();                               // not playing: nothing recorded
    // The stop falls at 0.2 + 0.1 = 0.3 s after the start. The second stop() must add no fourth
    // entry.
    std::vector<audio::Event> expected{{"start", "tips_voice_gohome_en.aac", t0},
                                       {"restart", "tips_voice_gohome_en.aac", t0 + 0.2},
                                       {"stop", "tips_voice_gohome_en.aac", t0 + 0.3}};
    auto events = audio::nullEvents();
    // Stops the test on a mismatch, because the loop indexes both lists together.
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
    // Stops 20 ms before the end; the next 30 ms then carry the clock 10 ms past it.
    advance(player->duration() - 0.02);
    EXPECT_TRUE(player->isPlaying());
    advance(0.03);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
    // The callback is only queued when the play ends. It runs here on the main thread, which is
    // why finished can be a plain int.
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
    // Atomic because the hook may count on the null device's thread while the test reads.
    std::atomic<int> most{0}, blocks{0};
    audio::setNullBlockHook([&](const float*, std::size_t frames, int voices) {
        EXPECT_EQ(frames, audio::kNullBlockFrames);
        ++blocks;
        if (voices > most) most = voices;
    });
    ASSERT_TRUE(a->play());
    ASSERT_TRUE(b->play());
    // Just past the end of b. The click has to be shorter than the landing prompt for the next two
    // checks to hold.
    advance(b->duration() + 0.02);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_TRUE(hookSaw([&] { return most.load() == 2; }));
    // Part of a has already played, so its full duration again is more than enough to end it.
    advance(a->duration());
    EXPECT_FALSE(a->isPlaying());
    // A lower bound, with the fraction of a block cut off.
    EXPECT_GE(blocks.load(), static_cast<int>(a->duration() * audio::kSampleRate / audio::kNullBlockFrames));
}

TEST_F(AudioTest, MonoReachesBothSidesAndVolumesScaleTheSum) {
    writeFile(dir.path() + "/mono.wav", wav(0.2, 48000, {8192}));           // 0.25
    writeFile(dir.path() + "/stereo.wav", wav(0.2, 48000, {16384, -8192}));  // 0.5, -0.25
    auto mono = audio::Player::create(dir.path() + "/mono.wav");
    auto stereo = audio::Player::create(dir.path() + "/stereo.wav");
    ASSERT_TRUE(mono && stereo);
    std::mutex m;
    std::vector<std::pair<float, float>> firstFrames;
    audio::setNullBlockHook([&](const float* samples, std::size_t, int voices) {
        std::lock_guard lock(m);
        // Blocks with a single voice are skipped, since one may be consumed between the two play()
        // calls. The samples are constant, so the first frame stands for its block.
        if (voices == 2) firstFrames.emplace_back(samples[0], samples[1]);
    });
    // Halves 0.25 to 0.125 on both sides. Added to the stereo file's 0.5 and -0.25, the mix must
    // be 0.625 on the left and -0.125 on the right.
    mono->setVolume(0.5f);
    ASSERT_TRUE(mono->play());
    ASSERT_TRUE(stereo->play());
    advance(0.05);
    // The null device's own thread may be the one that consumed them.
    EXPECT_TRUE(hookSaw([&] {
        std::lock_guard lock(m);
        return !firstFrames.empty();
    }));
    // Locked again because the hook may still append on the other thread while the loop reads.
    std::lock_guard lock(m);
    for (auto [left, right] : firstFrames) {
        EXPECT_NEAR(left, 0.125f + 0.5f, 1e-3);
        EXPECT_NEAR(right, 0.125f - 0.25f, 1e-3);
    }
}

TEST_F(AudioTest, LoopsRepeatAndTheMixerHasABoundedNumberOfVoices) {
    auto looped = audio::Player::create(sound("click.wav"));
    ASSERT_TRUE(looped);
    double d = looped->duration();
    // Two loops mean two repeats after the first pass, three passes in all. At 2.5 durations the
    // last one is still running; at 3.5 and a little more it is over.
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
    // Starts at 1 because the looped player already holds a voice; together they fill kMaxVoices.
    // Endless loops keep every voice taken until the players are destroyed.
    for (int i = 1; i < audio::kMaxVoices; ++i) {
        players.push_back(audio::Player::create(sound("click.wav")));
        players.back()->setNumberOfLoops(-1);
        ASSERT_TRUE(players.back()->play()) << i;
    }
    auto extra = audio::Player::create(sound("click.wav"));
    // With the mixer full, play() must refuse and leave the player stopped.
    EXPECT_FALSE(extra->play());
    EXPECT_FALSE(extra->isPlaying());
    // A player destroyed while playing leaves the mixer.
    players.clear();
    EXPECT_TRUE(extra->play());
    advance(0.1);
    // Destroyed while looping; the advance after it makes the mixer run on without that voice.
    looped.reset();
    advance(0.1);
}

// A longer music in MP4 (the editor's template previews): its time runs with
// the clock while it plays, read at any moment, stays where a stop left it
// and resumes from there.
TEST_F(AudioTest, AMusicsCurrentTimeRunsWhileItPlays) {
    auto player = audio::Player::create(fnd::bundle::resourcePath() + "/music/template_ridge_run.m4a");
    ASSERT_TRUE(player);
    EXPECT_NEAR(player->duration(), 32, 0.1);
    ASSERT_TRUE(player->play());
    for (double at : {0.5, 1.0, 12.25}) {
        // Steps by what is left to the target according to the player, so small block offsets do
        // not add up over the three steps of about 0.5, 0.5 and 11.25 s.
        advance(at - player->currentTime());
        EXPECT_NEAR(player->currentTime(), at, 0.003);
        EXPECT_TRUE(player->isPlaying());
    }
    player->stop();
    // The clock runs on for a second while the player is stopped, and none of it may show in the
    // position. The play after it then goes from 12.25 to 13.0.
    advance(1);
    EXPECT_NEAR(player->currentTime(), 12.25, 0.003);
    ASSERT_TRUE(player->play());
    advance(0.75);
    EXPECT_NEAR(player->currentTime(), 13.0, 0.003);
}

TEST_F(AudioTest, BadTimesAndVolumesAreBounded) {
    auto player = audio::Player::create(sound("click.wav"));
    ASSERT_TRUE(player);
    player->setCurrentTime(-3);
    EXPECT_EQ(player->currentTime(), 0.0);
    // The position must land inside the track, strictly before its end, and not merely under the
    // general limit on duration.
    player->setCurrentTime(1e9);
    EXPECT_LT(player->currentTime(), player->duration());
    player->setVolume(7);
    EXPECT_EQ(player->volume(), 1.0f);
    player->setVolume(-1);
    EXPECT_EQ(player->volume(), 0.0f);
}

// An unknown name must leave the current output in use, not switch to a default one.
TEST_F(AudioTest, TheOutputIsChosenByName) {
    EXPECT_EQ(audio::outputName(), "null");
    EXPECT_TRUE(audio::isOutputName("default"));
    EXPECT_FALSE(audio::isOutputName("speaker"));
    audio::selectOutput("speaker");  // ignored
    EXPECT_EQ(audio::outputName(), "null");
}

// The PortAudio path end to end: ALSA's own null plugin stands in for the
// card (it takes samples as fast as they come), chosen by a configuration
// in the home folder, so the run is the same on any machine.
TEST_F(AudioTest, TheSoundCardPathPlaysAndFinishesThroughTheCallback) {
    // The "!" replaces any earlier definition of default instead of merging with it. The temporary
    // stream is closed at the end of the statement, so the file is on disk before the output is
    // opened.
    std::ofstream(dir.path() + "/.asoundrc") << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
    // Copied into a string first, because setenv() may invalidate the pointer that getenv()
    // returned.
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", dir.path().c_str(), 1);
    audio::selectOutput("default");
    // HOME points to the test folder only while the output is opened, and goes back before the
    // skip below can leave the test.
    setenv("HOME", savedHome.c_str(), 1);
    // When the output could not be opened the name stays something else, and the test is skipped,
    // not failed.
    if (audio::outputName() != "default") GTEST_SKIP() << "PortAudio opens no ALSA device here";
    auto a = audio::Player::create(sound("shutter_5.wav"));
    auto b = audio::Player::create(sound("click.mp3"));
    ASSERT_TRUE(a && b);
    int finished = 0;
    a->setDidFinish([&] { ++finished; });
    b->setDidFinish([&] { ++finished; });
    ASSERT_TRUE(a->play());
    ASSERT_TRUE(b->play());
    // Waits in real time, up to 10 s, since the callback drives this output and no advance() is
    // called. Pumping the main queue is also what runs both finish callbacks.
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return finished == 2; }, 10.0));
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(audio::nullEvents().empty());  // the card records nothing
    // Back to the null device: the stream closes, players go on there.
    audio::selectOutput("null");
    EXPECT_EQ(audio::outputName(), "null");
    ASSERT_TRUE(a->play());
    // Just the new start: nothing from the plays on the card may turn up in the list.
    EXPECT_EQ(audio::nullEvents().size(), 1u);
}

// The result is a count of samples, or -1 for a file that cannot be opened, so a failure cannot be
// taken for an empty sound.
TEST_F(AudioTest, ThePlainDecodeReferenceCountsSamples) {
    EXPECT_GT(audio::bench::plainDecode(sound("tips_voice_takeoff_en.aac")), 10000);
    EXPECT_EQ(audio::bench::plainDecode(dir.path() + "/missing.aac"), -1);
}

}  // namespace
