#pragma once
// A DM368 parameter value as the get reply's readers hand it on.

#include <cstdint>

#include "fnd/Data.h"

#pragma pack(push, 1)
struct DM368Param {
    std::uint8_t paramID;
    std::uint8_t value;
};
#pragma pack(pop)
static_assert(sizeof(DM368Param) == 2);

// The data's first two bytes (zero where it is shorter).
inline DM368Param DM368ParamFromData(const fnd::Data& data) {
    return DM368Param{data.size() > 0 ? data[0] : std::uint8_t(0), data.size() > 1 ? data[1] : std::uint8_t(0)};
}
