#pragma once
// Examines one source before it becomes a video section or a
// picture-in-picture segment: its URL text, length, upright size, kind and
// turn. A failed check answers NO and leaves every field as it was.

#include <cstdint>
#include <memory>
#include <string>

#include "av/Time.h"
#include "ui/Geometry.h"

namespace av { class Asset; struct AssetTrack; }
namespace photos { struct Asset; class Library; }

class VEAssetParser {
public:
    static constexpr std::int32_t kTypeVideo = 1;
    static constexpr std::int32_t kTypePhoto = 2;

    static std::shared_ptr<VEAssetParser> parser() { return std::make_shared<VEAssetParser>(); }

    // A library video with a video track, or a library photo that decodes;
    // the library is the application's own unless one is given.
    bool checkAsset(const photos::Asset& asset);
    bool checkAsset(const photos::Asset& asset, const photos::Library& library);
    // A movie file with a video track.
    bool checkURLAsset(const std::shared_ptr<av::Asset>& asset);

    const std::string& URL() const { return URL_; }
    const av::Time& timeDuration() const { return timeDuration_; }
    const ui::Size& naturalSize() const { return naturalSize_; }
    std::int32_t type() const { return type_; }
    // A video's track turn (VEHelper's codes); a photo's 0 when it is stored
    // a quarter turn from upright, else 2.
    std::int32_t orientation() const { return orientation_; }

private:
    bool checkVideo(const std::string& url, const av::Asset& asset);

    std::string URL_;
    av::Time timeDuration_;
    ui::Size naturalSize_;
    std::int32_t type_ = 0;
    std::int32_t orientation_ = 0;
};
