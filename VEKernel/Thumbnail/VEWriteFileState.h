#pragma once
// Writes one collected thumbnail per step to its file; after the last of a
// row marks the video complete (only when every file was written).

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VEWriteFileState : public VEThumbState {
public:
    explicit VEWriteFileState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
