#pragma once
// Makes a photo's one-second movie (the upright picture over the blank
// movie) and always goes on to the photo's thumbnail.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VEConvertPhotoState : public VEThumbState {
public:
    explicit VEConvertPhotoState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
