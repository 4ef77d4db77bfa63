/*
 * Drives ZYRVoiceManager through its static play calls and checks both what it keeps and what
 * reaches the audio layer. Prompts go through a single slot, where a new one replaces the last,
 * while effects are kept in a dictionary keyed by file name. The null output records start, stop
 * and restart events with their times, and the tests compare that log with the manager's state.
 * Time is moved on with advance(), so playback positions and endings can be checked exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "flightkit/ZYRVoiceManager.h"
#include "fnd/Container.h"
#include "fnd/testing/Testing.h"

namespace {

class ZYRVoiceManagerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        audio::selectOutput("null");
        // Events left by an earlier test would otherwise show up in the exact lists compared with
        // kinds().
        audio::clearNullEvents();
    }
    void TearDown() override {
        // An empty path means the test never swapped the bundle, so there is nothing to put back.
        if (!savedResources_.empty()) fnd::bundle::setResourcePath(savedResources_);
        AppTest::TearDown();
    }
    double now() const { return fnd::microsToSeconds(fnd::Clock::monotonicNow()); }
    // A bundle of the test's own, holding a copy of one real sound and the given junk files.
    void useBundleWith(const std::vector<std::string>& junk) {
        // Saved before the switch, since both the copy below and TearDown need the original path.
        // Call this once per test: a second call would save the temporary folder instead.
        savedResources_ = fnd::bundle::resourcePath();
        std::filesystem::copy_file(savedResources_ + "/sounds/click.wav", bundle_.path() + "/click.wav");
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a player opens the file.
        for (const auto& name : junk) std::ofstream(bundle_.path() + "/" + name) << "not a sound at all";
        fnd::bundle::setResourcePath(bundle_.path());
    }
    // Leaves the times out, so whole sequences compare exactly, order included.
    static std::vector<std::string> kinds() {
        std::vector<std::string> out;
        for (const auto& e : audio::nullEvents()) out.push_back(e.kind + " " + e.file);
        return out;
    }

private:
    std::string savedResources_;
    fnd::testing::TempDir bundle_;
};

TEST_F(ZYRVoiceManagerTest, APromptCutsOffThePromptStillPlaying) {
    double t0 = now();
    EXPECT_TRUE(ZYRVoiceManager::playOnlyOneVoice("tips_voice_gohome_en.aac"));
    // Held so the replaced player can still be questioned after the slot has moved on.
    auto first = ZYRVoiceManager::sharedInstance()->onlyOnePlay();
    advance(0.1);
    EXPECT_TRUE(ZYRVoiceManager::playOnlyOneVoice("tips_voice_landing_en.aac"));
    auto second = ZYRVoiceManager::sharedInstance()->onlyOnePlay();
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start tips_voice_gohome_en.aac", "stop tips_voice_gohome_en.aac",
                                                 "start tips_voice_landing_en.aac"}));
    auto events = audio::nullEvents();
    // The microsecond tolerance relies on the clock moving only in advance(): start at t0, then
    // stop and start both at t0 + 0.1.
    EXPECT_NEAR(events[0].time, t0, 1e-6);
    EXPECT_NEAR(events[1].time, t0 + 0.1, 1e-6);
    EXPECT_NEAR(events[2].time, t0 + 0.1, 1e-6);
    EXPECT_TRUE(ZYRVoiceManager::sharedInstance()->voiceDict().empty());  // prompts are never cached

    // A finished prompt stays in the slot until the next; the next stops nothing.
    advance(second->duration() + 0.02);
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(ZYRVoiceManager::sharedInstance()->onlyOnePlay(), second);
    audio::clearNullEvents();
    EXPECT_TRUE(ZYRVoiceManager::playOnlyOneVoice("tips_voice_takeoff_zh.aac"));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start tips_voice_takeoff_zh.aac"}));
}

TEST_F(ZYRVoiceManagerTest, AnEffectPlayedAgainRestartsItsOneCachedPlayer) {
    EXPECT_TRUE(ZYRVoiceManager::playVoice("shutter_7.wav"));
    auto player = ZYRVoiceManager::sharedInstance()->voiceDict().at("shutter_7.wav");
    advance(0.05);
    EXPECT_TRUE(ZYRVoiceManager::playVoice("shutter_7.wav"));
    EXPECT_EQ(ZYRVoiceManager::sharedInstance()->voiceDict().size(), 1u);
    EXPECT_EQ(ZYRVoiceManager::sharedInstance()->voiceDict().at("shutter_7.wav"), player);
    // Without the rewind the position would be near the 0.05 s already played.
    EXPECT_LT(player->currentTime(), 0.003);
    // Once it has ended, playing it again starts it.
    advance(player->duration() + 0.02);
    EXPECT_TRUE(ZYRVoiceManager::playVoice("shutter_7.wav"));
    EXPECT_EQ(kinds(), (std::vector<std::string>{"start shutter_7.wav", "restart shutter_7.wav", "start shutter_7.wav"}));
    // Effects and the prompt play at once.
    EXPECT_TRUE(ZYRVoiceManager::playOnlyOneVoice("tips_voice_takeoff_ja.aac"));
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(ZYRVoiceManagerTest, SoundsThatCannotBeLoadedAnswerNoAndAreNotCached) {
    useBundleWith({"video_voice.mp3", "tips_voice_gohome_en.aac"});
    // The second round shows that a failed load leaves nothing behind that a later call would take
    // for a sound.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(ZYRVoiceManager::playVoice("end_video_record.mp3"));  // missing
        EXPECT_FALSE(ZYRVoiceManager::playVoice("video_voice.mp3"));       // not audio
        EXPECT_FALSE(ZYRVoiceManager::playVoice(""));
        EXPECT_FALSE(ZYRVoiceManager::playVoice("../sounds/click.wav"));
    }
    EXPECT_TRUE(ZYRVoiceManager::sharedInstance()->voiceDict().empty());
    EXPECT_TRUE(ZYRVoiceManager::playVoice("click.wav"));
    EXPECT_EQ(ZYRVoiceManager::sharedInstance()->voiceDict().size(), 1u);

    // A prompt that cannot be loaded still cuts off the one playing and leaves the slot empty.
    EXPECT_TRUE(ZYRVoiceManager::playOnlyOneVoice("click.wav"));
    auto playing = ZYRVoiceManager::sharedInstance()->onlyOnePlay();
    std::string console = fnd::testing::consoleOutputOf([] {
        // The junk file meets a playing prompt and the missing file an already empty slot; both
        // must log the same message.
        EXPECT_FALSE(ZYRVoiceManager::playOnlyOneVoice("tips_voice_gohome_en.aac"));
        EXPECT_FALSE(ZYRVoiceManager::playOnlyOneVoice("tips_voice_landing_en.aac"));
    });
    EXPECT_FALSE(playing->isPlaying());
    EXPECT_FALSE(ZYRVoiceManager::sharedInstance()->onlyOnePlay());
    EXPECT_NE(console.find("声音文件tips_voice_gohome_en.aac不存在"), std::string::npos) << console;
    EXPECT_NE(console.find("声音文件tips_voice_landing_en.aac不存在"), std::string::npos) << console;
    EXPECT_NE(console.find("not a sound file"), std::string::npos) << console;
    EXPECT_NE(console.find("audio: stop click.wav"), std::string::npos) << console;
}

}  // namespace
