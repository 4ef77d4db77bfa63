#pragma once
// Writes one full thumbnail file per step; after the last marks the video
// complete and drops it from the catalogue.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VEFullReadState : public VEThumbState {
public:
    explicit VEFullReadState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
