/*
 * Starts a run from a cleared context with a new composition and a video composition that uses the
 * context's compositor factory, then hands over to the music begin step.
 */
#include "VEKernel/Film/FilmComposition/VEPIPEditingBeginState.h"

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"

void VEPIPEditingBeginState::background() {
    auto c = context();
    if (!c) return;
    // A cancelled run may have left half a movie.
    c->clearMovie();
    auto videoComposition = std::make_shared<av::MutableVideoComposition>();
    videoComposition->setCustomVideoCompositorFactory(c->videoCompositorFactory());
    c->videoComposition = videoComposition;
    c->composition = std::make_shared<av::MutableComposition>();
    // Zero keeps this track from lengthening the blank filler after the last video.
    c->PIPEndTime = av::Time::zero();
    c->composeSize = c->composeSizeAtStart();
    c->PIPSegments = c->copiesOfSegments(VEMovieContext::Track::PIP);
    c->trackOfPIP.reset();
    c->countOfPIP = 0;
    c->indexOfPIP = 0;
    setNextState(c->stateOfBeginMusic);
}
