#pragma once
// Base class of the remote-controller command set (6). Requests and
// responses are addressed to the ground radio (type 14), which carries them
// to the remote controller; a packet made with plain init keeps type 1.

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRRCPack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRRCPack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 6;
    ZYRRCPack();
    void initRequest() override;
    void initResponse() override;

    // A fix, a valid coordinate, and not (0, 0).
    static bool checkGPSInfo(const RCGPSInfo& info);

private:
    void writeAddress();
};
