#pragma once
// Places one video section per run on track k mod 2; after the last, the
// blank filler up to the end of the titles and music on the next track.

#include <cstdint>
#include <memory>

#include "VEKernel/Film/FilmComposition/VEMovieState.h"

class VEVideoSegment;

class VEVideoComposeState : public VEMovieState {
public:
    using VEMovieState::VEMovieState;
    void background() override;

    void insertAssetWithSegment(VEMovieContext& context, const VEVideoSegment& segment, std::size_t track);
    void insertBlankAssetInTrack(VEMovieContext& context);
};
