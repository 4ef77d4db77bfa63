#pragma once
// One cached timeline thumbnail: its slot and its JPEG bytes (empty when
// the frame could not be made). The size is not filled in by the engine.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ui/Geometry.h"

struct VEThumbnailParameters {
    int index = 0;
    std::vector<std::uint8_t> originData;
    ui::Size originSize;
};

using VEThumbnailParametersPtr = std::shared_ptr<const VEThumbnailParameters>;
// A video's thumbnails in slot order (element i is slot i), or a photo's one.
using VEThumbnailCacheEntry = std::variant<std::vector<VEThumbnailParametersPtr>, VEThumbnailParametersPtr>;
