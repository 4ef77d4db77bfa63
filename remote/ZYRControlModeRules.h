#pragma once
// Rules a stick mode must keep before it may be written to the controller.

#include <array>

#include "protocol/commands/ZYRRCRecords.h"

// A custom mode is flyable only with throttle, yaw, pitch and roll (functions
// 1-4) each on exactly one channel; a repeated or missing one (0 unassigned,
// above 4 invalid) would leave an axis without a stick.
inline bool zyrControlModeHasEachFunctionOnce(const ControlModeData& mode) {
    std::array<int, 5> seen{};
    for (const ControlModeChannel& channel : mode.channel) {
        const int function = channel.type();
        if (function < 1 || function > 4 || seen[function]++ != 0) return false;
    }
    return true;
}
