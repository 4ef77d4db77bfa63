#pragma once
// Base class of the Camera command set (2), addressed to the camera (type 1).

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRCameraPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRCameraPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 2;
    ZYRCameraPack();
};
