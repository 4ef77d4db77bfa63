#pragma once
// The full pass's walk: a video of the catalogue is dropped when marked
// complete, else its row of thumbnails is prepared; an empty catalogue ends
// the machine.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VEFullEnumerateState : public VEThumbState {
public:
    explicit VEFullEnumerateState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
