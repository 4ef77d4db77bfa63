/*
 * Wraps GPU filters for use in a chain, choosing the wrapper by the filter's kind name.
 */
#include "VEKernel/Filter/VEChainFilter.h"


VEChainSaturationFilter::VEChainSaturationFilter() : filter_(std::make_shared<gl::SaturationFilter>()) {}

gl::FilterPtr VEChainSaturationFilter::chainFilter() {
    // The value is handed over on each call, so a later saturation change reaches the shared
    // filter only when this is called again.
    filter_->setSaturation(saturation());
    return filter_;
}

std::shared_ptr<VEGPUFilter> VEChainFilter::makeFilter(const std::string& kindName) {
    // Handled before the registry, because this wrapper creates its own filter; a kind the
    // registry can't make gives null.
    if (kindName == "SaturationFilter") return std::make_shared<VEChainSaturationFilter>();
    auto filter = gl::FilterRegistry::shared().makeFilter(kindName);
    if (!filter) return nullptr;
    return std::make_shared<VEChainLookFilter>(std::move(filter));
}

VEChainFilter* VEChainFilter::of(VEGPUFilter& filter) { return dynamic_cast<VEChainFilter*>(&filter); }
