#pragma once
// Drives a player item's compositor: one request per output frame time (0,
// frameDuration, … before the duration) with the instruction at that time
// and the decoded source frames of its required tracks, handed to the
// compositor on a thread of the engine with a bounded number in flight, the
// results taken in order. Decoding and composing run on threads of their
// own. Its consumer (an encoder) scales and converts what it is given, so
// pictures stay as decoded where they may: without a video composition the
// first video track's frames pass as the decoder made them (a video-range
// 'y420' over the decoder's planes, or '420f'; black where it has none), and
// its render context accepts source frames: a compositor may finish a frame
// it draws nothing on with the decoded picture, of another size than the
// render size, and gets it unconverted for the instructions it hands on.

#include <cstdint>
#include <memory>

#include "av/PlayerItem.h"
#include "av/Time.h"
#include "fnd/Error.h"
#include "vt/PixelBuffer.h"

namespace av {

struct RenderedFrame {
    std::int64_t index = 0;
    Time time;
    vt::PixelBufferRef buffer;  // BGRA from a compositor, or a source picture as it was finished or decoded
};

class VideoCompositionRenderer {
public:
    static constexpr int kDefaultMaxInFlight = 4;
    // None, with `error`, when the item has no video or a source cannot be opened.
    static std::unique_ptr<VideoCompositionRenderer> make(const PlayerItem& item, fnd::Error* error = nullptr,
                                                          int maxInFlight = kDefaultMaxInFlight);
    virtual ~VideoCompositionRenderer() = default;

    virtual Time frameDuration() const = 0;
    virtual std::int64_t frameCount() const = 0;
    // Pixels: the render size times the render scale (the composition's natural size without one).
    virtual Size renderPixelSize() const = 0;
    // Starts decoding and composing (at the first call of `nextFrame` when not called).
    virtual void start() = 0;
    // The next frame in order, waiting for it; false at the end, after a
    // cancel or on a failure (then `error` says why).
    virtual bool nextFrame(RenderedFrame* frame, fnd::Error* error = nullptr) = 0;
    // Stops: the compositor's pending requests are cancelled and `nextFrame` answers false.
    virtual void cancel() = 0;
};

// Frames of a player item one at a time, composed as an export would (tests,
// thumbnails). Its compositor's output pool lends 8 frames at once.
class PlayerItemFrameReader {
public:
    static std::unique_ptr<PlayerItemFrameReader> make(const PlayerItem& item, fnd::Error* error = nullptr);
    virtual ~PlayerItemFrameReader() = default;
    // As the renderer's: the frames' spacing and their size in pixels (zero
    // without a video composition and without a natural size).
    virtual Time frameDuration() const = 0;
    virtual Size renderPixelSize() const = 0;
    // The frame shown at `t`; none with `error` on a failure.
    virtual vt::PixelBufferRef frameAtTime(const Time& t, fnd::Error* error = nullptr) = 0;
};

}  // namespace av
