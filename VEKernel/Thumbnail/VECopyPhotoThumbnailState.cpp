#include "VEKernel/Thumbnail/VECopyPhotoThumbnailState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VECopyPhotoThumbnailState::VECopyPhotoThumbnailState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VECopyPhotoThumbnailState", NextRule::Cache) {}

void VECopyPhotoThumbnailState::background(VEThumbnailContext&) {}
