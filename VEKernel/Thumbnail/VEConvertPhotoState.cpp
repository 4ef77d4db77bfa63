#include "VEKernel/Thumbnail/VEConvertPhotoState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VEConvertPhotoState::VEConvertPhotoState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEConvertPhotoState", NextRule::Plain) {}

void VEConvertPhotoState::background(VEThumbnailContext&) {}
