#include "VEKernel/Thumbnail/VESampleEnumerateState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VESampleEnumerateState::VESampleEnumerateState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VESampleEnumerateState", NextRule::Pass) {}

void VESampleEnumerateState::background(VEThumbnailContext&) {}
