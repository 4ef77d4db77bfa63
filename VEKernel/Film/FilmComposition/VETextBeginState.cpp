/*
 * Copies the text segments for the run and empties the layer list, then goes on to the text
 * compose step, or straight to the video when there are none.
 */
#include "VEKernel/Film/FilmComposition/VETextBeginState.h"

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"

void VETextBeginState::background() {
    auto c = context();
    if (!c) return;
    c->textEndTime = av::Time::zero();
    c->textSegments = c->copiesOfSegments(VEMovieContext::Track::Text);
    c->textLayer.clear();
    c->indexOfText = 0;
    if (!c->textSegments.empty()) {
        c->countOfText = static_cast<std::int32_t>(c->textSegments.size());
        setNextState(c->stateOfComposeText);
    } else {
        c->countOfText = 0;
        setNextState(c->stateOfBeginVideo);
    }
}
