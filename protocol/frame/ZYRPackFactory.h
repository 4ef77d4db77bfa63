#pragma once
// How the pack manager types a received version-1 frame: the packet class for
// (cmdSet, cmdID), or none. The command table (protocol/commands) fulfils it;
// tests give their own.

#include <cstdint>

#include "protocol/frame/ZYRBasePack.h"

class ZYRPackFactory {
public:
    virtual ~ZYRPackFactory() = default;
    virtual const ZYRPackClass* packClassFor(std::uint8_t cmdSet, std::uint8_t cmdID) const = 0;
};
