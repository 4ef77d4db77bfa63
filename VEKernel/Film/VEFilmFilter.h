#pragma once
// A section's filter setting: the kind name and its parameters.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VEKernel/Film/VEFilterParamSet.h"

class VEFilmFilter {
public:
    // The eight kind names by index; index 0 is the empty name (no filter).
    static const std::vector<std::string>& getFilterClassList();
    // The name at `index`; none past the list.
    static std::optional<std::string> getFilterClassName(unsigned index);

    // The same kind name and a copy of the parameter set.
    std::shared_ptr<VEFilmFilter> copy() const;

    const std::string& filterType() const { return filterType_; }
    void setFilterType(std::string v) { filterType_ = std::move(v); }
    const std::shared_ptr<VEFilterParamSet>& filterParamSet() const { return filterParamSet_; }
    void setFilterParamSet(std::shared_ptr<VEFilterParamSet> v) { filterParamSet_ = std::move(v); }

private:
    std::string filterType_;
    std::shared_ptr<VEFilterParamSet> filterParamSet_;
};
