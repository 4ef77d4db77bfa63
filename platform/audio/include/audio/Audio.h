#pragma once
// Short sounds: a player per file (WAV, MP3, AAC in ADTS or MP4), decoded whole to
// one fixed format, and PCM streams pushed as they decode, mixed with every
// other playing player into one output stream. The output is PortAudio's default device, or the null device that
// records what starts, stops and restarts (tests, headless runs, and any
// run where no sound device opens).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Error.h"

namespace audio {

// The mixed stream's format: interleaved float stereo.
constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;
// Longer files are refused: sounds are short, and what is decoded is bounded.
constexpr double kMaxDuration = 60.0;
// Files larger than this are refused before they are read.
constexpr std::size_t kMaxFileBytes = 16u << 20;
// The null device consumes blocks of 2.5 ms as they begin on fnd::Clock,
// as a low-latency card would: a player's time runs up to a block ahead.
constexpr std::size_t kNullBlockFrames = kSampleRate / 400;
// Players playing at once; play() answers false past it.
constexpr int kMaxVoices = 64;

// Error codes of Player::create (domain fnd::Error::kAppDomain).
enum LoadError : int {
    kLoadNotFound = 1,     // no such file, or it cannot be read
    kLoadNotAudio = 2,     // no audio stream in it
    kLoadDamaged = 3,      // the decoder failed on it
    kLoadTooLong = 4,      // longer than kMaxDuration, or larger than kMaxFileBytes
};

// The one output all players mix into. "default": PortAudio's default device
// (the null device when no device opens; said once on the console); "null":
// the recording null device. Takes effect for the next play() when the output
// is idle. When nothing was chosen, the environment's ZYR_AUDIO decides, and
// without it the null device is used: only the windowed application asks for
// a sound card.
void selectOutput(const std::string& name);
// "default" or "null", as in use (before the first play: as it will be).
std::string outputName();
// True when `name` is one selectOutput accepts.
bool isOutputName(const std::string& name);

// What the null device records, with fnd::Clock's time in seconds.
struct Event {
    std::string kind;   // "start" | "stop" | "restart"
    std::string file;   // the file's name without its folder
    double time = 0;
    friend bool operator==(const Event&, const Event&) = default;
};
std::vector<Event> nullEvents();  // oldest first
void clearNullEvents();

// Called for every block the null device consumes with a player in it
// (benchmarks, tests): its interleaved stereo samples, its frames and how
// many players had samples in it. On the thread that consumed it, outside
// every lock of the layer.
using NullBlockHook = std::function<void(const float* samples, std::size_t frames, int voices)>;
void setNullBlockHook(NullBlockHook hook);

struct VoiceState;

class Player {
public:
    // Decodes the whole file; null on failure, with the reason in `error`.
    static std::shared_ptr<Player> create(const std::string& path, fnd::Error* error = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Starts (or resumes) playing from the current time; false when the
    // output has no room for another player.
    bool play();
    // Stops; the current time stays where it was.
    void stop();
    bool isPlaying() const;
    // Seconds into the file, read at any moment while it plays; back at 0 at a play's end.
    double currentTime() const;
    // 0 while playing restarts the sound from its beginning.
    void setCurrentTime(double seconds);
    double duration() const;
    float volume() const;
    void setVolume(float volume);  // 0…1, default 1
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);  // repeats after the first play; negative: for ever; default 0
    // Run on the main queue when a play reaches its end (not after stop()).
    void setDidFinish(std::function<void()> didFinish);
    const std::string& fileName() const;

private:
    explicit Player(std::shared_ptr<VoiceState> state);
    std::shared_ptr<VoiceState> state_;
};

// Sound pushed by its producer as it decodes (a movie's sound track), mixed
// with the players: interleaved float stereo at kSampleRate into a bounded
// buffer that the output takes from while the stream plays. What the output
// wants and the buffer lacks is silence (the stream keeps playing).
class PcmStream {
public:
    // `capacityFrames`: how much may wait unplayed (at least one null block).
    static std::shared_ptr<PcmStream> create(std::string name, std::size_t capacityFrames = kSampleRate / 2);
    ~PcmStream();
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    // Any thread. Copies up to `frames` frames; answers how many fit.
    std::size_t write(const float* interleaved, std::size_t frames);
    // Frames waiting to be played, and the room left.
    std::size_t queuedFrames() const;
    std::size_t freeFrames() const;
    std::size_t capacityFrames() const;
    // Starts (or resumes) taking from the buffer; false when the output has
    // no room for another voice. stop() keeps what is queued.
    bool start();
    void stop();
    bool isPlaying() const;
    // Drops what is queued (a seek).
    void flush();
    // Frames of written sound the output has taken since creation.
    std::uint64_t framesPlayed() const;
    void setVolume(float volume);  // 0…1, default 1
    const std::string& name() const;

private:
    explicit PcmStream(std::shared_ptr<VoiceState> state);
    std::shared_ptr<VoiceState> state_;
};

namespace bench {
// The reference for the latency benchmark: opens and decodes the file with
// libavformat/libavcodec alone (no resampling, no mixing); the samples per
// channel decoded, or -1 when it fails.
long plainDecode(const std::string& path);
}  // namespace bench

}  // namespace audio
