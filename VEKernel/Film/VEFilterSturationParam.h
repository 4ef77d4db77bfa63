#pragma once
// The saturation look's parameters: a saturation of 1.5.

#include "VEKernel/Film/VEFilterParamSet.h"

class VEFilterSturationParam : public VEFilterParamSet {
public:
    static constexpr float kSaturation = 1.5f;
    std::shared_ptr<VEFilterParamSet> copy() const override { return std::make_shared<VEFilterSturationParam>(); }
    // Sets a saturation filter's saturation; any other filter is left alone.
    void configureFilter(VEGPUFilter& filter) const override;
};
