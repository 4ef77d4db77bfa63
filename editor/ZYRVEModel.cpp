/*
 * Stores four plain values and answers the ZYRVEInResource questions from them, so a change made
 * through a setter shows in the next answer.
 */
#include "editor/ZYRVEModel.h"

#include <utility>

ZYRVEModel::ZYRVEModel(std::uint32_t locationType, std::uint32_t type, std::string url, double duration)
    : locationType_(locationType), type_(type), url_(std::move(url)), duration_(duration) {}

std::uint32_t ZYRVEModel::veLocationType() const { return locationType_; }
std::uint32_t ZYRVEModel::veResourceType() const { return type_; }
std::string ZYRVEModel::veAccessUrl() const { return url_; }
double ZYRVEModel::vePlaybackDuration() const { return duration_; }
