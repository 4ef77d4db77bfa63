// A player of one decoded file; its state lives in the mixer's voice.
#include <algorithm>
#include <cmath>

#include "AudioInternal.h"

namespace audio {

// The file is decoded in full here, so a bad file fails now and not at play(). On failure the
// result is null and decodeFile() has the error pointer to report through.
std::shared_ptr<Player> Player::create(const std::string& path, fnd::Error* error) {
    auto track = decodeFile(path, error);
    if (!track) return nullptr;
    auto state = std::make_shared<VoiceState>();
    state->track = std::move(track);
    // The name is what follows the last slash: "/sounds/click.wav" gives "click.wav", and a path
    // without a slash is used whole.
    auto slash = path.find_last_of('/');
    state->name = slash == std::string::npos ? path : path.substr(slash + 1);
    return std::shared_ptr<Player>(new Player(std::move(state)));
}

Player::Player(std::shared_ptr<VoiceState> state) : state_(std::move(state)) {}

// Takes the voice out of the mixer, so a player may be destroyed in the middle of playing.
Player::~Player() { engine::forget(*state_); }

// False when the engine takes no further voice, as when kMaxVoices are already playing.
bool Player::play() { return engine::play(*state_); }
void Player::stop() { engine::stop(*state_); }
bool Player::isPlaying() const { return engine::isPlaying(*state_); }

// The position is kept in frames; the cast comes before the division so that fractions of a second
// survive.
double Player::currentTime() const { return static_cast<double>(engine::position(*state_)) / kSampleRate; }

void Player::setCurrentTime(double seconds) {
    // Infinity also goes to the start, not to the end.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // The cap comes before the multiplication, so a huge value such as 1e9 seconds still fits the
    // conversion to a frame number.
    engine::setPosition(*state_, static_cast<std::size_t>(std::min(seconds, kMaxDuration) * kSampleRate));
}

double Player::duration() const { return static_cast<double>(state_->track->frames) / kSampleRate; }

float Player::volume() const {
    float v = 0;
    engine::update(*state_, [&](VoiceState& s) { v = s.volume; });
    return v;
}

void Player::setVolume(float volume) {
    if (!std::isfinite(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    engine::update(*state_, [&](VoiceState& s) { s.volume = volume; });
}

int Player::numberOfLoops() const {
    int n = 0;
    engine::update(*state_, [&](VoiceState& s) { n = s.loops; });
    return n;
}

void Player::setNumberOfLoops(int loops) {
    engine::update(*state_, [&](VoiceState& s) {
        s.loops = loops;
        // A play under way counts from loopsLeft, so it is reset too. Repeats already done are not
        // subtracted from the new number.
        if (s.playing) s.loopsLeft = loops;
    });
}

// After the swap the parameter holds the previous callback, which is destroyed only once update()
// has returned. Whatever that callback captured can thus run its destructor without the engine's
// lock being held.
void Player::setDidFinish(std::function<void()> didFinish) {
    // Built outside the lock; the swap under it frees nothing there.
    engine::update(*state_, [&](VoiceState& s) { s.didFinish.swap(didFinish); });
}

const std::string& Player::fileName() const { return state_->name; }

}  // namespace audio
