#pragma once
// An audio mix: per-track volumes over time. A ramp changes the volume
// linearly over its range; after it, the end volume holds until the next
// ramp; before the first, a track plays at 1.0.

#include <cstdint>
#include <vector>

#include "av/Time.h"

namespace av {

struct VolumeRamp {
    float startVolume = 1, endVolume = 1;
    TimeRange range;
};

class AudioMixInputParameters {
public:
    explicit AudioMixInputParameters(std::int32_t trackID = 0) : trackID_(trackID) {}
    std::int32_t trackID() const { return trackID_; }
    void setTrackID(std::int32_t id) { trackID_ = id; }
    void setVolumeRamp(float startVolume, float endVolume, const TimeRange& range);
    // A step: the volume from `at` on.
    void setVolume(float volume, const Time& at);
    const std::vector<VolumeRamp>& ramps() const { return ramps_; }
    float volumeAtTime(const Time& t) const;

private:
    std::int32_t trackID_;
    std::vector<VolumeRamp> ramps_;  // by start
};

struct AudioMix {
    std::vector<AudioMixInputParameters> inputParameters;
    // The track's parameters; none when the mix names it not (it plays at 1.0).
    const AudioMixInputParameters* parametersForTrack(std::int32_t trackID) const;
};

}  // namespace av
