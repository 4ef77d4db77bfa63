#pragma once
// The film model's filters over the GPU filter chain: what the pool lends
// is a VEGPUFilter (the parameter sets configure it) that carries the
// chain's filter of its kind.

#include <memory>
#include <string>

#include "VEKernel/Film/VEGPUFilter.h"
#include "gl/filters/Filter.h"
#include "gl/filters/Looks.h"

class VEChainFilter {
public:
    virtual ~VEChainFilter() = default;
    // The chain's filter with the model's settings brought across.
    virtual gl::FilterPtr chainFilter() = 0;
    // Back to the look's own settings: a filter lent again must not keep
    // what the last user's parameter set gave it.
    virtual void resetSettings() {}
    // Made by the chain's registry for a known kind.
    static std::shared_ptr<VEGPUFilter> makeFilter(const std::string& kindName);
    // The chain side of a filter made by makeFilter; null for any other.
    static VEChainFilter* of(VEGPUFilter& filter);
};

// Any look but the saturation: no settings of the model.
class VEChainLookFilter : public VEGPUFilter, public VEChainFilter {
public:
    explicit VEChainLookFilter(gl::FilterPtr filter) : filter_(std::move(filter)) {}
    std::string kindName() const override { return filter_->kindName(); }
    gl::FilterPtr chainFilter() override { return filter_; }

private:
    gl::FilterPtr filter_;
};

class VEChainSaturationFilter : public VESaturationGPUFilter, public VEChainFilter {
public:
    VEChainSaturationFilter();
    gl::FilterPtr chainFilter() override;
    void resetSettings() override { setSaturation(1.0f); }

private:
    std::shared_ptr<gl::SaturationFilter> filter_;
};
