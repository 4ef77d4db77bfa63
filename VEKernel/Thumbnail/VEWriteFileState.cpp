#include "VEKernel/Thumbnail/VEWriteFileState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VEWriteFileState::VEWriteFileState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEWriteFileState", NextRule::Cache) {}

void VEWriteFileState::background(VEThumbnailContext&) {}
