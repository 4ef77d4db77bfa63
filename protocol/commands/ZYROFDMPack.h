#pragma once
// Base class of the Ground-radio command set (9), addressed to the ground radio (type 14).

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYROFDMPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYROFDMPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 9;
    ZYROFDMPack();
};
