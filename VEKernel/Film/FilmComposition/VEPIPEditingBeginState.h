#pragma once
// The first step of both chains: a new movie, its render size, no picture-in-picture.

#include "VEKernel/Film/FilmComposition/VEMovieState.h"

class VEPIPEditingBeginState : public VEMovieState {
public:
    using VEMovieState::VEMovieState;
    void background() override;
};
