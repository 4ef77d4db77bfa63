#pragma once
// Plays a movie file or a player item (a composition with its video
// composition and audio mix, its pictures composed as an export composes
// them, its sound mixed): decoding on a thread of its own (a few pictures
// ahead), pictures handed to a player view on the main thread at their
// presentation time on fnd::Clock, sound through an audio stream.
// Everything but the decoding runs on the main thread: calls, reports,
// observers. Opening happens on the player's thread; the status leaves
// Unknown on the main queue. The item can be replaced; observers stay.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "av/PlayerItem.h"
#include "av/Time.h"
#include "fnd/Error.h"
#include "fnd/Observation.h"

namespace ui { class PlayerView; class Image; }

namespace av {

// Posted on the main queue when playback reaches the item's end (the
// notification's object and sender are the player).
inline constexpr const char* kPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

enum class PlayerStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// Error codes of a failed player (domain kErrorDomain).
enum PlayerError : int {
    kPlayerErrorFileNotFound = -1100,          // no such file, or not a file
    kPlayerErrorDecodeFailed = -11821,         // no picture or sound could be decoded
    kPlayerErrorFormatNotRecognized = -11828,  // not a movie or sound container
};

class Player : public std::enable_shared_from_this<Player> {
public:
    // A path or a file URL ("file:///…", percent escapes allowed).
    static std::shared_ptr<Player> create(const std::string& url);
    // A player item; one without a composition: an empty player.
    static std::shared_ptr<Player> create(PlayerItem item);
    // An empty player (no item: status Unknown, nothing shown).
    static std::shared_ptr<Player> create();
    ~Player();  // stops and joins the decoding thread
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The file played (empty while an item or nothing plays).
    const std::string& url() const { return url_; }
    const std::string& path() const { return path_; }
    // The item played; none while a file or nothing plays.
    const std::optional<PlayerItem>& currentItem() const { return item_; }
    // Plays `item` from its start in place of what played (one without a
    // composition empties the player): the status goes back to Unknown, the
    // view goes black until the item's first picture, a running rate carries
    // on with the new item, a pending seek finishes with false. Observers stay.
    void replaceCurrentItem(PlayerItem item);

    PlayerStatus status() const { return status_; }
    const fnd::OptionalError& error() const { return error_; }
    // Called on the main thread when the status leaves Unknown.
    [[nodiscard]] fnd::Observation observeStatus(std::function<void(PlayerStatus)> block);

    // Invalid until ready.
    Time duration() const;
    bool hasVideo() const { return width_ > 0; }
    bool hasAudio() const { return hasAudio_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // play() is setRate(1), pause() setRate(0). A play asked for before the
    // player is ready starts once it is; at the end of the item it does nothing.
    void play();
    void pause();
    float rate() const { return rate_; }
    // 0 pauses; sound plays at rate 1 only.
    void setRate(float rate);

    Time currentTime() const;
    double currentTimeSeconds() const { return double(currentMicros()) / 1e6; }
    // Moves to the time (clamped to the item); the time holds there until
    // the decoder is as far ahead as it goes (a few pictures, the sound
    // buffer), then plays on at the rate. The completion runs on the main
    // thread: true then, false when a later seek replaced this one or the
    // player failed. These two land on the exact picture (zero tolerance).
    void seekToTime(Time time, std::function<void(bool finished)> completion = {});
    void seekToSeconds(double seconds, std::function<void(bool finished)> completion = {});
    // A seek is under way: the time holds until the decoder has its place.
    bool isSeeking() const { return seeking_; }
    // The tolerance that lets a seek land anywhere (an invalid time).
    static Time defaultTolerance() { return Time::invalid(); }
    // A seek allowed to land up to `toleranceBefore` before the time (zero:
    // the exact picture; the default: any distance): it lands on the key
    // frame at or before the time when that lies within the tolerance (for
    // an item, the key frame of the source shown then, no earlier than its
    // section's start), else on the exact picture; the current time becomes
    // the landing time once the decoder has found it. Nothing lands after
    // the time, so `toleranceAfter` never matters.
    void seekToTime(Time time, Time toleranceBefore, Time toleranceAfter,
                    std::function<void(bool finished)> completion = {});

    // The block runs on the main thread every `interval` while playing and
    // whenever time starts, stops or jumps.
    [[nodiscard]] fnd::Observation addPeriodicTimeObserver(Time interval, std::function<void(Time)> block);
    // Once each time playback reaches the end (with the notification).
    [[nodiscard]] fnd::Observation observeDidPlayToEnd(std::function<void()> block);

    // The view that shows the pictures (held weakly); it gets the current one at once.
    void setPlayerView(std::weak_ptr<ui::PlayerView> view);
    // The media time of the picture shown now (invalid before the first).
    Time displayedTime() const;
    // Pictures shown, and decoded pictures passed over because a later one was due.
    std::uint64_t framesShown() const { return framesShown_; }
    std::uint64_t framesSkipped() const { return framesSkipped_; }
    // Decoded pictures waiting to be shown (from any thread).
    int picturesWaiting() const;

private:
    struct Shared;
    struct MainState;
    struct OpenResult;
    struct Decoder;
    struct ItemDecoder;
    Player();
    void start();
    void stopDecoding();
    static void runItemDecoder(std::shared_ptr<Shared> shared, std::weak_ptr<Player> owner, PlayerItem item,
                               std::uint64_t serial);
    std::int64_t currentMicros() const;
    float runningRate() const { return seeking_ ? 0.0f : rate_; }
    std::int64_t endMicros() const;
    bool isAtEnd() const { return endMicros() > 0 && currentMicros() >= endMicros(); }
    // Main-thread reports of the decoding thread.
    void didOpen(const OpenResult& result);
    void didDecode();
    void didReachEndOfData(std::int64_t endMicros);
    void didFinishSeek(std::uint64_t generation);
    // A seek with a tolerance landed at `micros`.
    void didLand(std::uint64_t generation, std::int64_t micros);

    void anchor(std::int64_t mediaMicros);
    void applyRate(float rate);
    void setSoundPlaying(bool playing);
    void scheduleTimers();
    void presentDueFrames();
    void reachEnd();
    void notifyTimeObservers();
    void finishSeek(bool finished);
    void fail(fnd::Error error);

    std::string url_;
    std::string path_;
    std::optional<PlayerItem> item_;
    bool playsFile_ = false;
    // Reports of an earlier item's decoder still on the main queue are dropped.
    std::uint64_t itemSerial_ = 0;
    std::shared_ptr<Shared> shared_;

    PlayerStatus status_ = PlayerStatus::Unknown;
    fnd::OptionalError error_;
    std::int64_t durationMicros_ = -1;  // -1: unknown
    std::int64_t dataEndMicros_ = -1;   // where the decoded data ended, once known
    int width_ = 0, height_ = 0;
    bool hasAudio_ = false;

    float rate_ = 0;
    float wantedRate_ = 0;  // asked for before ready
    std::int64_t anchorMedia_ = 0;
    std::int64_t anchorClock_ = 0;
    bool seeking_ = false;  // time holds until the decoder is at the target
    bool endReported_ = false;
    bool needsFirstPicture_ = true;
    std::uint64_t generation_ = 0;
    std::function<void(bool)> seekCompletion_;
    std::uint64_t seekGeneration_ = 0;

    std::weak_ptr<ui::PlayerView> view_;
    std::shared_ptr<ui::Image> picture_;
    std::int64_t displayedMicros_ = -1;
    std::uint64_t framesShown_ = 0, framesSkipped_ = 0;

    std::shared_ptr<MainState> main_;
};

}  // namespace av
