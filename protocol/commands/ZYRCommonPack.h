#pragma once
// Base class of the Common command set (0): commands every module answers. Writes no receiver:
// the packet default (type 1) stays until the command or its caller sets one.

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRCommonPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRCommonPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 0;
    ZYRCommonPack();
};
