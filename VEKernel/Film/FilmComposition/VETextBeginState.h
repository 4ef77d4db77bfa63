#pragma once
// The title begin step: the titles of the run and a new layer list, or none.

#include "VEKernel/Film/FilmComposition/VEMovieState.h"

class VETextBeginState : public VEMovieState {
public:
    using VEMovieState::VEMovieState;
    void background() override;
};
