#pragma once
// Base class of the Simulator command set (11), addressed to the flight controller (type 3).

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRSimulatorPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRSimulatorPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 11;
    ZYRSimulatorPack();
};
