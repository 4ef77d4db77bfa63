#pragma once
// Reads one thumbnail file of a completed video per step into the row
// being collected; after the last puts the row into the cache.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VEAppendToCacheState : public VEThumbState {
public:
    explicit VEAppendToCacheState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
