/*
 * Stamps command set, version 1 and receiver type 3 at construction, so derived simulator commands
 * start out with this address.
 */
#include "protocol/commands/ZYRSimulatorPack.h"

ZYRSimulatorPack::ZYRSimulatorPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
    extHeader()->setReceiverType(3);
}
