#pragma once
// One module's status as the home screen shows it: its device type, whether
// it was heard from, and how long it may stay silent before it is not.

#include <cstdint>

struct ZYRStatus {
    std::uint32_t type = 1;           // DeviceType
    std::uint32_t indicatorType = 0;  // 0 heard from, 1 not heard from
    std::int32_t breakCountDown = 0;  // seconds of silence left

    static ZYRStatus statusWithType(std::uint32_t type, std::uint32_t indicatorType) {
        ZYRStatus s;
        s.type = type;
        s.indicatorType = indicatorType;
        return s;
    }
};
