/*
 * Applies the fixed saturation to a saturation filter, writing it only when the value differs.
 */
#include "VEKernel/Film/VEFilterSturationParam.h"

#include "VEKernel/Film/VEGPUFilter.h"

void VEFilterSturationParam::configureFilter(VEGPUFilter& filter) const {
    auto* saturation = dynamic_cast<VESaturationGPUFilter*>(&filter);
    if (saturation && saturation->saturation() != kSaturation) saturation->setSaturation(kSaturation);
}
