#pragma once
// What the thumbnail machine knows of one library asset.

#include <memory>
#include <string>

#include "ui/Geometry.h"

struct VEALAssetParameters {
    std::string URL;   // the library asset URL
    std::string UUID;  // the identifier in the URL (empty without one)
    std::string type;  // "ALAssetTypeVideo" or "ALAssetTypePhoto" (or what the library said)
    double date = 0;   // seconds since 1970
    std::string path;  // the library's file of the asset
    ui::Size originSize;    // points: one thumbnail on the timeline
    ui::Size increaseSize;  // pixels asked of the image generator (5 × originSize)
};

using VEALAssetParametersPtr = std::shared_ptr<const VEALAssetParameters>;
