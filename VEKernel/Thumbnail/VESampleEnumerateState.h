#pragma once
// The sample pass's walk: the next video of the sorted catalogue gets its
// strip prepared (or is skipped when its strip exists); after the last,
// the full pass.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VESampleEnumerateState : public VEThumbState {
public:
    explicit VESampleEnumerateState(const std::shared_ptr<VEThumbnailContext>& context);

protected:
    void background(VEThumbnailContext& context) override;
};
