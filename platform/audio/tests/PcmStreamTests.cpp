/*
 * Checks audio::PcmStream against the null output device, moving time with advance() so that frame
 * counts can be compared exactly. One test takes a single stream through filling, starting,
 * stopping, flushing and running dry, each step relying on the queue the last one left. The other
 * drops a stream while it still has sound queued.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "audio/Audio.h"
#include "fnd/testing/Testing.h"
#include "platform/audio/tests/NullOutputTest.h"

namespace pcm_stream_tests {

class PcmStreamTest : public audiotest::NullOutputTest {};

std::vector<float> constant(std::size_t frames, float value) { return std::vector<float>(frames * audio::kChannels, value); }

TEST_F(PcmStreamTest, TakesWhatFitsAndPlaysItOnTheClock) {
    auto stream = audio::PcmStream::create("movie.mov", 4800);
    ASSERT_TRUE(stream);
    const auto half = constant(10000, 0.5f);
    // write() answers how many frames it took, so an overfull write is cut to the free room: 10000
    // offered, 4800 kept.
    EXPECT_EQ(stream->write(half.data(), 10000), 4800u);  // bounded
    EXPECT_EQ(stream->freeFrames(), 0u);
    EXPECT_EQ(stream->write(half.data(), 10), 0u);

    std::atomic<int> loud{0}, blocks{0};
    audio::setNullBlockHook([&](const float* s, std::size_t frames, int voices) {
        ++blocks;
        // Samples are interleaved, so 2 * frames - 1 is the last one; checking both ends leaves
        // out a block only partly filled with sound.
        if (voices == 1 && s[0] == 0.5f && s[2 * frames - 1] == 0.5f) ++loud;
    });
    // Stopped: nothing is taken while the clock runs.
    advance(0.1);
    EXPECT_EQ(stream->framesPlayed(), 0u);

    ASSERT_TRUE(stream->start());
    EXPECT_TRUE(stream->isPlaying());
    advance(0.05);
    // 0.05 s at 48000 frames a second is 2400.
    EXPECT_EQ(stream->framesPlayed(), 2400u + audio::kNullBlockFrames);  // a block runs ahead
    EXPECT_EQ(stream->queuedFrames(), 4800u - stream->framesPlayed());
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return loud.load() >= 20; }));

    // Stop keeps the queue; a flush drops it; the room comes back.
    stream->stop();
    const auto queued = stream->queuedFrames();
    advance(0.05);
    EXPECT_EQ(stream->queuedFrames(), queued);
    stream->flush();
    EXPECT_EQ(stream->queuedFrames(), 0u);
    EXPECT_EQ(stream->write(half.data(), 1000), 1000u);

    // An empty buffer is silence and the stream keeps playing.
    stream->flush();
    ASSERT_TRUE(stream->start());
    const auto before = stream->framesPlayed();
    advance(0.1);
    EXPECT_TRUE(stream->isPlaying());
    EXPECT_EQ(stream->framesPlayed(), before);
    const auto more = constant(480, 0.25f);
    EXPECT_EQ(stream->write(more.data(), 480), 480u);
    advance(0.02);
    // 480 frames last 10 ms of the 20 ms advanced; the silence after them must not count as
    // played.
    EXPECT_EQ(stream->framesPlayed(), before + 480);
    auto events = audio::nullEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "start");
    EXPECT_EQ(events[0].file, "movie.mov");
}

TEST_F(PcmStreamTest, AStreamGoneMidPlayLeavesTheMixerClean) {
    {
        auto stream = audio::PcmStream::create("gone", 960);
        const auto s = constant(960, 0.1f);
        stream->write(s.data(), 960);
        ASSERT_TRUE(stream->start());
        // Only 5 ms of the 20 ms queued have passed, so the scope ends with the stream still
        // playing.
        advance(0.005);
    }
    advance(0.1);  // the mixer no longer holds it
    auto other = audio::PcmStream::create("next", 100);  // raised to one block
    EXPECT_EQ(other->capacityFrames(), audio::kNullBlockFrames);
    EXPECT_EQ(other->write(nullptr, 5), 0u);
}

}  // namespace pcm_stream_tests
