#include "VEKernel/Thumbnail/VECopyVideoThumbnailState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VECopyVideoThumbnailState::VECopyVideoThumbnailState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VECopyVideoThumbnailState", NextRule::Cache) {}

void VECopyVideoThumbnailState::background(VEThumbnailContext&) {}
