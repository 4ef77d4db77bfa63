#include "VEKernel/Thumbnail/VEThumbReadyState.h"

#include "VEKernel/Thumbnail/VEThumbnailContext.h"

VEThumbReadyState::VEThumbReadyState(const std::shared_ptr<VEThumbnailContext>& context)
    : VEThumbState(context, "VEThumbReadyState", NextRule::Pass) {}

void VEThumbReadyState::background(VEThumbnailContext&) {}

void VEThumbReadyState::stop() {}

IVEThumbStatePtr VEThumbReadyState::next() {
    const auto c = context();
    return c ? c->stateOfSampleEnumerate() : nullptr;
}
