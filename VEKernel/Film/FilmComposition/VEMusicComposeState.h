#pragma once
// Places one music segment per run, its volume stepped in with a 5 ms ramp.

#include "VEKernel/Film/FilmComposition/VEMovieState.h"

class VEMusicComposeState : public VEMovieState {
public:
    using VEMovieState::VEMovieState;
    void background() override;
};
