/*
 * Looks filter kind names up in one fixed table and copies a filter setting together with its
 * parameters.
 */
#include "VEKernel/Film/VEFilmFilter.h"

const std::vector<std::string>& VEFilmFilter::getFilterClassList() {
    // The position is the index, so reordering or inserting names changes what an index answers.
    static const std::vector<std::string> list{
        "",
        "SaturationFilter",
        "SoftEleganceFilter",
        "LookupFilterA",
        "LookupFilterB",
        "GrayscaleFilter",
        "KuwaharaRadius3Filter",
        "VignetteFilter",
    };
    return list;
}

std::optional<std::string> VEFilmFilter::getFilterClassName(unsigned index) {
    const auto& list = getFilterClassList();
    if (index >= list.size()) return std::nullopt;
    return list[index];
}

std::shared_ptr<VEFilmFilter> VEFilmFilter::copy() const {
    auto c = std::make_shared<VEFilmFilter>();
    c->filterType_ = filterType_;
    // The set's own virtual copy keeps its derived class; without a set the copy has none either.
    if (filterParamSet_) c->filterParamSet_ = filterParamSet_->copy();
    return c;
}
