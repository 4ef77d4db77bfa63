#pragma once
// What a player's decoding thread (of a file or of an item) and its main
// thread share.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/Audio.h"
#include "av/Player.h"
#include "fnd/Clock.h"
#include "fnd/Error.h"

namespace av {

namespace player {
// Decoded pictures waiting for their time.
inline constexpr int kFrameSlots = 4;
// Larger pictures are refused: the slots are allocated once, from the stream's header or the render size.
inline constexpr int kMaxPictureSide = 8192;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t(8192) * 4320;
inline constexpr std::int64_t kUnknown = -1;
inline constexpr std::int64_t kMicrosTimescale = 1'000'000;
// Sound decoded ahead of the output.
inline constexpr std::size_t kSoundAheadFrames = audio::kSampleRate;
// How often a decoder with sound that does not fit looks again (clock time).
inline constexpr fnd::Micros kSoundRetry = 5000;
// A seek tolerance that allows any distance.
inline constexpr std::int64_t kAnyTolerance = -1;
}  // namespace player

using player::kFrameSlots;
using player::kMaxPictureSide;
using player::kMaxPicturePixels;
using player::kMicrosTimescale;
using player::kUnknown;

// What the decoding thread and the main thread share, under `mutex`.
struct Player::Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool quit = false;
    std::atomic<bool> interrupt{false};  // ends a blocking read

    // The main thread's seeks: each one a new generation.
    std::uint64_t generation = 0;
    std::int64_t seekTarget = 0;
    std::int64_t seekTolerance = 0;  // micros allowed before the target; kAnyTolerance: any
    bool seekPending = false;
    bool soundOn = false;       // decoded sound goes to the stream (not at rates other than 1)
    bool soundPlaying = false;  // the stream is taking sound
    bool decodedPosted = false;

    // Pictures as 0xAARRGGBB words; a slot is free, ready, or held by one side.
    struct Slot {
        std::vector<std::uint32_t> pixels;
        std::int64_t pts = 0;
        std::uint64_t generation = 0;
    };
    std::array<Slot, kFrameSlots> slots;
    std::array<int, kFrameSlots> ready{};  // FIFO of slot indices
    int readyHead = 0, readyCount = 0;
    std::array<int, kFrameSlots> free{};   // stack of slot indices
    int freeCount = 0;

    std::shared_ptr<audio::PcmStream> sound;

    void pushReady(int slot) {
        ready[std::size_t((readyHead + readyCount) % kFrameSlots)] = slot;
        ++readyCount;
    }
    int popReady() {
        int slot = ready[std::size_t(readyHead)];
        readyHead = (readyHead + 1) % kFrameSlots;
        --readyCount;
        return slot;
    }
    void release(int slot) { free[std::size_t(freeCount++)] = slot; }
    int freeSlots() {
        std::lock_guard lock(mutex);
        return freeCount;
    }

    // What a decoding thread takes at the top of its loop: the end, or the
    // seek the main thread asked for (generation 0: none).
    struct Turn {
        bool quit = false;
        std::int64_t target = 0, tolerance = 0;
        std::uint64_t generation = 0;
    };
    Turn takeTurn() {
        std::lock_guard lock(mutex);
        Turn t;
        t.quit = quit;
        if (!quit && seekPending) {
            seekPending = false;
            t.target = seekTarget;
            t.tolerance = seekTolerance;
            t.generation = generation;
        }
        return t;
    }

    // Hands the stream what fits of the converted sound from `at` on; without
    // sound (other rates, a seek since `since`) it is dropped. Emptied once
    // all is out.
    void flushPendingSound(std::uint64_t since, std::vector<float>& pending, std::size_t& at) {
        if (pending.size() <= at) return;
        const std::size_t frames = (pending.size() - at) / audio::kChannels;
        std::size_t written = 0;
        {
            std::lock_guard lock(mutex);
            if (sound && soundOn && generation == since)
                written = sound->write(pending.data() + at, frames);
            else
                at = pending.size();
        }
        at += written * audio::kChannels;
        if (at >= pending.size()) {
            pending.clear();
            at = 0;
        }
    }
};

struct Player::OpenResult {
    bool ok = false;
    fnd::Error error;
    std::int64_t duration = kUnknown;
    int width = 0, height = 0;
    bool audio = false;
    std::shared_ptr<audio::PcmStream> sound;
};


}  // namespace av
