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

private:
    // A file of the first row was not written: the row is not marked
    // complete, so the video's thumbnails are made again when next asked for.
    bool rowMissesFiles_ = false;
};
