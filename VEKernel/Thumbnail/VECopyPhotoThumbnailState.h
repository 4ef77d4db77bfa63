#pragma once
// A requested photo's thumbnail from its one-second movie: written,
// cached as one record, then back to the judge.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VECopyPhotoThumbnailState : public VEThumbState {
public:
    explicit VECopyPhotoThumbnailState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
