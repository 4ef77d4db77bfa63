#pragma once
// The preparation: waits for library access, makes the sample and photo
// folders, lists every library video newest first, makes the strips of the
// ten newest, and sends `didInitial`. Always followed by the sample
// enumeration; `stop` only logs.

#include <memory>

#include "VEKernel/Thumbnail/VEThumbState.h"

class VEThumbReadyState : public VEThumbState {
public:
    explicit VEThumbReadyState(const std::shared_ptr<VEThumbnailContext>& context);
    void stop() override;
    IVEThumbStatePtr next() override;

protected:
    void background(VEThumbnailContext& context) override;
};
