#pragma once
// What is set on a filter of a section's kind before each use.

#include <memory>

class VEGPUFilter;

class VEFilterParamSet {
public:
    virtual ~VEFilterParamSet() = default;
    // A new parameter set of the same class.
    virtual std::shared_ptr<VEFilterParamSet> copy() const { return std::make_shared<VEFilterParamSet>(); }
    virtual void configureFilter(VEGPUFilter&) const {}
};
