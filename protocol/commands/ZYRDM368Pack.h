#pragma once
// Base class of the ground video encoder's command set (8). Requests and
// responses are addressed to the encoder (type 13); a packet made with plain
// init keeps type 1.

#include <cstdint>

#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRDM368Pack : public ZYRBasePack {
    ZYR_PACK_CLASS(ZYRDM368Pack, ZYRBasePack)
public:
    static constexpr std::uint8_t kCmdSet = 8;
    ZYRDM368Pack();
    void initRequest() override;
    void initResponse() override;

private:
    void writeAddress();
};
