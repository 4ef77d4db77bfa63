/*
 * Starts each packet of this class with command set 1, version 1.
 */
#include "protocol/commands/ZYRControlSetPack.h"

ZYRSpecialPack::ZYRSpecialPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
}
