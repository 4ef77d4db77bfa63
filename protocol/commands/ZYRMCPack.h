#pragma once
// Base class of the flight-controller command set (3), addressed to the
// flight controller (type 3), with the class tests that judge a telemetry record.

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRMCPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRMCPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 3;
    ZYRMCPack();

    // Modes 1, 2, 3, 13 and 23.
    static bool checkIsAttiMode(int mode);
    // Take-off, landing and going home: 10, 11, 12, 13 and 15.
    static bool checkIsBusy(int mode);
    // No record, on the ground (groundOrSky 1), or motors stopped.
    static bool checkIsInGround(const ZYROsdStruct* osd);
    // No record, busy, or on the ground.
    static bool checkIsNoNeedGohome(const ZYROsdStruct* osd);
    // Motors running and not on the ground.
    static bool checkIsFlight(const ZYROsdStruct& osd);
};
