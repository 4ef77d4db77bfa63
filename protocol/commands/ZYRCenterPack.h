#pragma once
// Base class of the Center-board command set (5), addressed to the center board (type 5).

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRCenterPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRCenterPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 5;
    ZYRCenterPack();
};
