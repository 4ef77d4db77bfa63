#pragma once
// Inside the audio layer: decoded tracks, the state of one player as the
// mixer sees it, and the engine that owns the output.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "fnd/Error.h"

namespace audio {

// A whole decoded file at the output's rate: mono, or stereo interleaved.
struct Track {
    std::vector<float> samples;
    std::size_t frames = 0;
    int channels = 0;  // 1 or 2
};

// Decodes a file to kSampleRate float; null with the reason on failure.
std::shared_ptr<const Track> decodeFile(const std::string& path, fnd::Error* error);

// A stream's ring of interleaved stereo frames, allocated once. Guarded by
// the engine's mutex.
struct StreamBuffer {
    std::vector<float> ring;     // capacity * kChannels
    std::size_t capacity = 0;    // frames
    std::size_t read = 0;        // frame index of the oldest queued frame
    std::size_t queued = 0;      // frames
    std::uint64_t played = 0;    // frames taken by the output
};

// Guarded by the engine's mutex, which the output's callback only try-locks.
struct VoiceState {
    std::shared_ptr<const Track> track;  // a player's; null for a stream
    std::unique_ptr<StreamBuffer> stream;  // a stream's; null for a player
    std::string name;
    std::size_t position = 0;  // frames
    bool playing = false;
    bool finishPending = false;  // in the engine's finished list
    float volume = 1.0f;
    int loops = 0;
    int loopsLeft = 0;
    std::function<void()> didFinish;
};

namespace engine {
bool play(VoiceState& voice);
void stop(VoiceState& voice);
bool isPlaying(const VoiceState& voice);
std::size_t position(const VoiceState& voice);
void setPosition(VoiceState& voice, std::size_t frames);
// Runs `change` on the voice under the engine's lock.
void update(VoiceState& voice, const std::function<void(VoiceState&)>& change);
// Takes the voice out of the mixer before it is destroyed.
void forget(VoiceState& voice);
// A stream's buffer, under the engine's lock: frames copied in, and dropped.
std::size_t writeStream(VoiceState& voice, const float* interleaved, std::size_t frames);
void flushStream(VoiceState& voice);
}  // namespace engine

}  // namespace audio
