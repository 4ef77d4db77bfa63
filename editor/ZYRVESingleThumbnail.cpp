#include "editor/ZYRVESingleThumbnail.h"

#include <cmath>

ZYRVEMediaTime ZYRVEMediaTime::withSeconds(double seconds, std::int32_t timescale) {
    if (timescale <= 0 || !std::isfinite(seconds)) return {};
    return {static_cast<std::int64_t>(std::llround(seconds * timescale)), timescale};
}
