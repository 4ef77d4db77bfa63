#include "VEKernel/Thumbnail/VEFullReadState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VEFullReadState::VEFullReadState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEFullReadState", NextRule::Pass) {}

void VEFullReadState::background(VEThumbnailContext&) {}
