// A stream of pushed sound; its buffer and state live in the mixer's voice.
#include <algorithm>
#include <cmath>

#include "AudioInternal.h"

namespace audio {

// Sets up the whole voice state, buffer included, before the stream object exists, so the other
// methods can use state_->stream without a null check.
std::shared_ptr<PcmStream> PcmStream::create(std::string name, std::size_t capacityFrames) {
    auto state = std::make_shared<VoiceState>();
    state->stream = std::make_unique<StreamBuffer>();
    // A request below one null block is raised to kNullBlockFrames, even a request for 0;
    // capacityFrames() then reports the raised value, not the requested one.
    state->stream->capacity = std::max(capacityFrames, kNullBlockFrames);
    // The ring counts single samples while capacity counts frames, hence the factor kChannels. It
    // starts out as silence.
    state->stream->ring.assign(state->stream->capacity * kChannels, 0.0f);
    state->name = std::move(name);
    return std::shared_ptr<PcmStream>(new PcmStream(std::move(state)));
}

PcmStream::PcmStream(std::shared_ptr<VoiceState> state) : state_(std::move(state)) {}

// The engine has to drop the voice before this reference to its state goes away, even if the
// stream is still playing.
PcmStream::~PcmStream() { engine::forget(*state_); }

// Both counts are in frames, not samples. A null pointer or zero frames returns 0 without reaching
// the engine.
std::size_t PcmStream::write(const float* interleaved, std::size_t frames) {
    if (!interleaved || frames == 0) return 0;
    return engine::writeStream(*state_, interleaved, frames);
}

std::size_t PcmStream::queuedFrames() const {
    std::size_t n = 0;
    (void)engine::isPlaying(*state_);  // brings the null device up to the clock
    // The count is copied out inside update(), which guards the voice state. Read without the
    // catch-up above, it could still include frames whose time has already passed.
    engine::update(*state_, [&](VoiceState& s) { n = s.stream->queued; });
    return n;
}

// A snapshot: capacity is fixed in create(), but the queue may shrink again as soon as it has been
// read.
std::size_t PcmStream::freeFrames() const { return capacityFrames() - queuedFrames(); }

std::size_t PcmStream::capacityFrames() const { return state_->stream->capacity; }

bool PcmStream::start() { return engine::play(*state_); }
void PcmStream::stop() { engine::stop(*state_); }
bool PcmStream::isPlaying() const { return engine::isPlaying(*state_); }
void PcmStream::flush() { engine::flushStream(*state_); }

// Needs the same catch-up as queuedFrames(), or the count would lag behind the clock.
std::uint64_t PcmStream::framesPlayed() const {
    std::uint64_t n = 0;
    (void)engine::isPlaying(*state_);
    engine::update(*state_, [&](VoiceState& s) { n = s.stream->played; });
    return n;
}

void PcmStream::setVolume(float volume) {
    // std::clamp lets NaN through, since its comparisons are all false, so non-finite values are
    // dropped first and the old volume stays.
    if (!std::isfinite(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    engine::update(*state_, [&](VoiceState& s) { s.volume = volume; });
}

const std::string& PcmStream::name() const { return state_->name; }

}  // namespace audio
