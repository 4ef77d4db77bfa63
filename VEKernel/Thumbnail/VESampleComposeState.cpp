#include "VEKernel/Thumbnail/VESampleComposeState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VESampleComposeState::VESampleComposeState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VESampleComposeState", NextRule::Pass) {}

void VESampleComposeState::background(VEThumbnailContext&) {}
