#pragma once
// The music begin step: the music track, its input parameters and the mix, or none.

#include "VEKernel/Film/FilmComposition/VEMovieState.h"

class VEMusicBeginState : public VEMovieState {
public:
    using VEMovieState::VEMovieState;
    void background() override;
};
