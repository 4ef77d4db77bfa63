#pragma once
// Serves a mission's requests one per step: chooses how each asset's
// thumbnails come into the cache; with none left resumes the interrupted
// state.

#include <cstdint>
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

private:
    // One request served or skipped (not when a newer mission has begun).
    void countDown(VEThumbnailContext& context);
    // The mission the request being judged came from.
    std::uint64_t generation_ = 0;
};
