#include "protocol/commands/ZYROFDMPack.h"

// Stamps set, version and receiver here, so derived commands inherit the addressing.
ZYROFDMPack::ZYROFDMPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
    extHeader()->setReceiverType(14);
}
