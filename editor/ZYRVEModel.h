#pragma once
// The editor's own resource record: the four answers of an item, set by
// whoever makes it (a clip picked for a slot, the logo movie, a template's
// music).

#include <cstdint>
#include <string>
#include <utility>

#include "editor/ZYRVEInResource.h"

class ZYRVEModel : public ZYRVEInResource {
public:
    ZYRVEModel() = default;
    ZYRVEModel(std::uint32_t locationType, std::uint32_t type, std::string url = {}, double duration = 0);

    std::uint32_t locationType() const { return locationType_; }
    void setLocationType(std::uint32_t locationType) { locationType_ = locationType; }
    std::uint32_t type() const { return type_; }
    void setType(std::uint32_t type) { type_ = type; }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }

    // ZYRVEInResource.
    std::uint32_t veLocationType() const override;
    std::uint32_t veResourceType() const override;
    std::string veAccessUrl() const override;
    double vePlaybackDuration() const override;

private:
    std::uint32_t locationType_ = 0;
    std::uint32_t type_ = 0;
    std::string url_;
    double duration_ = 0;
};
