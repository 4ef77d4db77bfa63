#pragma once
// Inside the audio layer: decoded tracks, the state of one player as the
// mixer sees it, and the engine that owns the output.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "fnd/Error.h"

namespace audio {

// A whole decoded file in the output format.
struct Track {
    std::vector<float> samples;  // interleaved, kChannels per frame
    std::size_t frames = 0;
};

// Decodes a file to kSampleRate/kChannels float; null with the reason on failure.
std::shared_ptr<const Track> decodeFile(const std::string& path, fnd::Error* error);

// Guarded by the engine's mutex, which the output's callback only try-locks.
struct VoiceState {
    std::shared_ptr<const Track> track;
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
}  // namespace engine

}  // namespace audio
