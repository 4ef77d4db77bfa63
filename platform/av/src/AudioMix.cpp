/*
 * Keeps a track's volume as ramps ordered by start time and works out the volume at a given time
 * from them. New ramps are placed by binary search and the lookup searches the same way, so the
 * list must stay sorted, with one ramp per start. A mix finds the parameters for a track by its
 * ID.
 */
#include "av/AudioMix.h"

#include <algorithm>

namespace av {

void AudioMixInputParameters::setVolumeRamp(float startVolume, float endVolume, const TimeRange& range) {
    if (!range.isValid()) return;
    VolumeRamp ramp{startVolume, endVolume, range};
    // A ramp at the start of another replaces it; the list stays ordered by start.
    auto at = std::lower_bound(ramps_.begin(), ramps_.end(), range.start,
                               [](const VolumeRamp& r, const Time& t) { return r.range.start < t; });
    if (at != ramps_.end() && at->range.start == range.start) *at = ramp;
    else ramps_.insert(at, ramp);
}

void AudioMixInputParameters::setVolume(float volume, const Time& at) {
    // A ramp of zero length: the lookup returns its end volume from `at` until the next ramp
    // starts.
    setVolumeRamp(volume, volume, {at, Time::make(0, at.isValid() ? at.timescale : 1)});
}

float AudioMixInputParameters::volumeAtTime(const Time& t) const {
    // The last ramp that has started by `t` rules.
    auto after = std::upper_bound(ramps_.begin(), ramps_.end(), t,
                                  [](const Time& time, const VolumeRamp& r) { return time < r.range.start; });
    if (after == ramps_.begin()) return 1.0f;
    const VolumeRamp& r = *(after - 1);
    if (r.range.isEmpty() || !(t < r.range.end())) return r.endVolume;
    // A ramp from 0 to 1 that starts at 2 s and lasts 4 s gives 0.25 at 3 s.
    const double into = t.subtract(r.range.start).seconds() / r.range.duration.seconds();
    return float(r.startVolume + (r.endVolume - r.startVolume) * into);
}

const AudioMixInputParameters* AudioMix::parametersForTrack(std::int32_t trackID) const {
    for (const auto& p : inputParameters)
        if (p.trackID() == trackID) return &p;
    return nullptr;
}

}  // namespace av
