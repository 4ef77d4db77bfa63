#pragma once
// The video prepare step: tracks A and B, their sound tracks and inputs.

#include "VEKernel/Film/FilmComposition/VEMovieState.h"

class VEVideoPrepareState : public VEMovieState {
public:
    using VEMovieState::VEMovieState;
    void background() override;
};
