#include "VEKernel/Thumbnail/VEAppendToCacheState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VEAppendToCacheState::VEAppendToCacheState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEAppendToCacheState", NextRule::Cache) {}

void VEAppendToCacheState::background(VEThumbnailContext&) {}
