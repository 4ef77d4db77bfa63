#pragma once
// The playback final step: the player item for the composing observer, then the movie dropped.

#include "VEKernel/Film/FilmComposition/VEMovieState.h"

class VEComposeFinalState : public VEMovieState {
public:
    using VEMovieState::VEMovieState;
    void background() override;
};
