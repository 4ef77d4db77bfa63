#pragma once
// Serves a mission's requests one per step: chooses how each asset's
// thumbnails come into the cache; with none left resumes the interrupted
// state.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"
#include "VEKernel/Thumbnail/VEALAssetParameters.h"

namespace photos { struct Asset; }

class VEJudgeState : public VEThumbState {
public:
    explicit VEJudgeState(const std::shared_ptr<VEThumbnailContext>& context);
    // Called from the step only.
    void performVideoBranchWithParams(VEThumbnailContext& context, const VEALAssetParametersPtr& params);
    void performPhotoBranchWithParams(VEThumbnailContext& context, const VEALAssetParametersPtr& params,
                                      const photos::Asset& asset);

protected:
    void background(VEThumbnailContext& context) override;
};
