#pragma once
// Base class of the Special command set (1): the flight screen's control record. Writes no
// receiver (type 1 stays).

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRSpecialPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRSpecialPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 1;
    ZYRSpecialPack();
};
