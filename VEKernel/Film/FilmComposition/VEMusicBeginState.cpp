/*
 * Resets the context's music fields for a run and picks the branch. With segments it adds an audio
 * track, makes new mix objects and goes on to composing; with none it drops the mix objects and
 * the track and goes on to the text.
 */
#include "VEKernel/Film/FilmComposition/VEMusicBeginState.h"

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"

void VEMusicBeginState::background() {
    auto c = context();
    if (!c) return;
    c->musicEndTime = av::Time::zero();
    c->musicSegments = c->copiesOfSegments(VEMovieContext::Track::Music);
    c->indexOfMusic = 0;
    if (!c->musicSegments.empty()) {
        if (!c->composition) c->composition = std::make_shared<av::MutableComposition>();
        c->trackOfMusic = c->composition->addMutableTrack(av::MediaType::Audio);
        c->countOfMusic = static_cast<std::int32_t>(c->musicSegments.size());
        c->musicInputs = std::make_shared<av::AudioMixInputParameters>(c->trackOfMusic->trackID());
        // The first segment's volume ramp starts from here.
        c->latestVolume = 1.0;
        c->musicMix = std::make_shared<av::AudioMix>();
        setNextState(c->stateOfComposeMusic);
    } else {
        c->countOfMusic = 0;
        c->musicMix.reset();
        c->musicInputs.reset();
        c->trackOfMusic.reset();
        setNextState(c->stateOfBeginText);
    }
}
