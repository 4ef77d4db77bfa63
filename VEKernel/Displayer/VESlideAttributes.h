#pragma once
// How a section's visible source range moved between two publications.

#include <cstdint>

#include "av/Time.h"

struct VESlideAttributes {
    // The section's content moves to the right on the timeline (its front
    // was cut or grew back) or to the left.
    static constexpr std::int32_t kOrientationRight = 0;
    static constexpr std::int32_t kOrientationLeft = 1;

    std::int32_t orientation = kOrientationRight;
    av::Time slideTime;
};
