#pragma once
// Makes one thumbnail of a requested video per step into the row being
// collected; after the last caches the row and queues it for writing.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VECopyVideoThumbnailState : public VEThumbState {
public:
    explicit VECopyVideoThumbnailState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
