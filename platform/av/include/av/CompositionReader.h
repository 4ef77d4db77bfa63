#pragma once
// Decoding a composition: the source frames its video tracks show at a
// composition time, and its sound mixed. A stretched segment maps a
// composition time t to source start + (t − target start) × source length ÷
// target length. Files are opened once per reader and decoded on threads of
// their own; a reader is used from one thread at a time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "av/AudioMix.h"
#include "av/Composition.h"
#include "av/Time.h"
#include "fnd/Error.h"
#include "vt/PixelBuffer.h"

namespace av {

// The source time a non-empty segment shows at composition time `t`
// (source start + (t − target start) × source length ÷ target length).
Time sourceTimeInSegment(const CompositionTrackSegment& segment, const Time& t);

class CompositionVideoFrameSource {
public:
    // None, with `error`, when a segment's file cannot be opened as video.
    static std::unique_ptr<CompositionVideoFrameSource> make(const MutableComposition& composition,
                                                             fnd::Error* error = nullptr);
    virtual ~CompositionVideoFrameSource() = default;
    // Each video track with a non-empty segment at `t`: the source picture
    // shown then ('420f', full range), by track ID. Fastest for rising times.
    virtual std::map<std::int32_t, vt::PixelBufferRef> framesAtTime(const Time& t) = 0;
    // The same pictures as the decoder made them, for a consumer that
    // converts them itself: an 8-bit 4:2:0 video-range picture is a 'y420'
    // buffer over the decoder's own planes (nothing copied or converted),
    // any other one '420f' as above.
    virtual std::map<std::int32_t, vt::PixelBufferRef> decodedFramesAtTime(const Time& t) = 0;
};

// A 'y420' picture (video range) as '420f' (full range, the same matrix), into
// a buffer of `pool` (of the picture's size and '420f'); none for another
// format or size, or when the pool gives no buffer.
vt::PixelBufferRef fullRangeBiPlanarCopy(vt::PixelBuffer& picture, vt::PixelBufferPool& pool);

class CompositionAudioSource {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    // None, with `error`, when a segment's file cannot be opened as sound.
    static std::unique_ptr<CompositionAudioSource> make(const MutableComposition& composition,
                                                        std::shared_ptr<const AudioMix> mix,
                                                        fnd::Error* error = nullptr);
    virtual ~CompositionAudioSource() = default;
    // Composition has audio at all.
    virtual bool hasAudio() const = 0;
    // The next `frames` stereo frames of interleaved float from the current
    // position (each track decoded, resampled to 44 100 Hz stereo, scaled by
    // the mix, summed and clipped to ±1); fewer only at the end.
    virtual std::size_t read(float* interleaved, std::size_t frames) = 0;
    virtual void seek(const Time& t) = 0;
    // Where the sound ends: the last audio segment's end (zero without one).
    virtual Time duration() const = 0;
};

}  // namespace av
