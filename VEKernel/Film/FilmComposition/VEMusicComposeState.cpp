/*
 * Inserts one music segment into the audio track and names the compose step again, until the index
 * reaches the count and the text begin step follows.
 */
#include "VEKernel/Film/FilmComposition/VEMusicComposeState.h"

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "av/Asset.h"

void VEMusicComposeState::background() {
    auto c = context();
    if (!c) return;
    if (c->indexOfMusic >= c->countOfMusic ||
        static_cast<std::size_t>(c->indexOfMusic) >= c->musicSegments.size()) {
        setNextState(c->stateOfBeginText);
        return;
    }
    // The slot, not `this`: the context's step is the successor.
    setNextState(c->stateOfComposeMusic);
    // The index moves on before the checks, so a segment that is skipped or refused is not tried
    // again.
    const auto segment = std::dynamic_pointer_cast<VEMusicSegment>(c->musicSegments[c->indexOfMusic++]);
    if (!segment || segment->isSilent() || !c->trackOfMusic || !c->musicInputs) return;
    const auto asset = c->assetForURL(segment->URL());
    const auto tracks = asset ? asset->tracksWithMediaType(av::MediaType::Audio) : std::vector<av::AssetTrack>{};
    if (tracks.empty()) return;
    const av::TimeRange source{segment->splitTime(), segment->durationTime()};
    if (!c->trackOfMusic->insertTimeRange(source, tracks.front(), segment->startTimeInTrack())) return;
    // From the volume of the last segment placed to this one's: with volumes 0.4 and 0.9 the ramps
    // run 1.0 to 0.4, then 0.4 to 0.9.
    c->musicInputs->setVolumeRamp(static_cast<float>(c->latestVolume), static_cast<float>(segment->volume()),
                                  {segment->startTimeInTrack(), av::Time::make(3, 600)});
    c->latestVolume = segment->volume();
    c->musicEndTime = segment->startTimeInTrack().add(segment->durationTime());
}
