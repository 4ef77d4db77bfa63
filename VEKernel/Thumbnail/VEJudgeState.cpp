#include "VEKernel/Thumbnail/VEJudgeState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VEJudgeState::VEJudgeState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEJudgeState", NextRule::Plain) {}

void VEJudgeState::background(VEThumbnailContext&) {}

void VEJudgeState::performVideoBranchWithParams(VEThumbnailContext&, const VEALAssetParametersPtr&) {}

void VEJudgeState::performPhotoBranchWithParams(VEThumbnailContext&, const VEALAssetParametersPtr&, const photos::Asset&) {}
