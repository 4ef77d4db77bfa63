#pragma once
// Draws one frame of a video's sample strip per step; after the last it
// writes the strip and hands it to the cell waiting for it.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VESampleComposeState : public VEThumbState {
public:
    explicit VESampleComposeState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
