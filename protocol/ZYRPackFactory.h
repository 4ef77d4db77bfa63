#pragma once
// How the pack manager types a received version-1 frame: the packet class for
// (cmdSet, cmdID), or none. The command table fulfils it in the application;
// tests give their own.

#include <cstdint>
#include <memory>

#include "protocol/frame/ZYRBasePack.h"

class ZYRPackFactory {
public:
    virtual ~ZYRPackFactory() = default;
    virtual const ZYRPackClass* packClassFor(std::uint8_t cmdSet, std::uint8_t cmdID) const = 0;
};

// The command table (ZYRCommands) as a factory; null when the table is not
// part of the build.
std::shared_ptr<ZYRPackFactory> ZYRCommandsPackFactory();
