#pragma once
// Base class of the Gimbal command set (4), addressed to the gimbal (type 4).

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRGimbalPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRGimbalPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 4;
    ZYRGimbalPack();
};
