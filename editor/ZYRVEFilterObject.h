#pragma once
// One entry of the editor's filter list: the look's number as the engine's
// filter operations take it, its class name and its name as shown.

#include <cstdint>
#include <string>
#include <utility>

class ZYRVEFilterObject {
public:
    ZYRVEFilterObject() = default;
    ZYRVEFilterObject(std::int32_t filterType, std::string filterClassName, std::string localizedName)
        : filterType_(filterType), filterClassName_(std::move(filterClassName)), localizedName_(std::move(localizedName)) {}

    std::int32_t filterType() const { return filterType_; }
    void setFilterType(std::int32_t filterType) { filterType_ = filterType; }
    const std::string& filterClassName() const { return filterClassName_; }
    void setFilterClassName(std::string name) { filterClassName_ = std::move(name); }
    const std::string& localizedName() const { return localizedName_; }
    void setLocalizedName(std::string name) { localizedName_ = std::move(name); }

private:
    std::int32_t filterType_ = 0;
    std::string filterClassName_;
    std::string localizedName_;
};
