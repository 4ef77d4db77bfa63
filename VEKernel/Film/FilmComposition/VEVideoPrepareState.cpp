/*
 * Sets up what the video compose step works on: two video and two audio tracks, the audio inputs,
 * the instruction list and the counters. There are two tracks of each kind because neighbouring
 * segments alternate between them.
 */
#include "VEKernel/Film/FilmComposition/VEVideoPrepareState.h"

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"

void VEVideoPrepareState::background() {
    auto c = context();
    if (!c) return;
    c->videoSegments = c->copiesOfSegments(VEMovieContext::Track::Video);
    if (c->videoSegments.empty()) {
        // The run's own final step: an export without sections ends in the export step.
        c->countOfVideo = 0;
        setNextState(c->finalState());
        return;
    }
    // Normally made by the run's first step; made here only when missing, so music already
    // inserted is kept.
    if (!c->composition) c->composition = std::make_shared<av::MutableComposition>();
    if (!c->videoComposition) {
        c->videoComposition = std::make_shared<av::MutableVideoComposition>();
        c->videoComposition->setCustomVideoCompositorFactory(c->videoCompositorFactory());
    }
    c->videoTracks = {c->composition->addMutableTrack(av::MediaType::Video),
                      c->composition->addMutableTrack(av::MediaType::Video)};
    c->audioTracks = {c->composition->addMutableTrack(av::MediaType::Audio),
                      c->composition->addMutableTrack(av::MediaType::Audio)};
    c->audioInputs.clear();
    // One input per audio track in the same order, since the compose step uses one index for both
    // lists.
    for (const auto& track : c->audioTracks) c->audioInputs.emplace_back(track->trackID());
    c->videoEndTime = av::Time::zero();
    c->latestVolume = 1.0;
    c->indexOfVideo = 0;
    c->countOfVideo = static_cast<std::int32_t>(c->videoSegments.size());
    c->instructions.clear();
    setNextState(c->stateOfComposeVideo);
}
