#include "VEKernel/Thumbnail/VEFullEnumerateState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VEFullEnumerateState::VEFullEnumerateState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEFullEnumerateState", NextRule::Pass) {}

void VEFullEnumerateState::background(VEThumbnailContext&) {}
