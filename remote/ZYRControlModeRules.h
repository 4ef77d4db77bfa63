#pragma once
// What makes a master's custom stick mapping safe to write.

#include <array>
#include <cstddef>

#include "protocol/commands/ZYRRCRecords.h"

// The four flight functions (1 sideways, 2 forward/back, 3 throttle, 4 yaw)
// each on exactly one channel: a mapping without throttle or yaw, or with one
// function on two channels, cannot fly and is never written.
inline bool zyrControlModeHasEachFunctionOnce(const ControlModeData& config) {
    std::array<int, 5> seen{};
    for (const ControlModeChannel& c : config.channel) {
        const int function = c.type();
        if (function < 1 || function > 4 || ++seen[static_cast<std::size_t>(function)] > 1) return false;
    }
    return true;
}
