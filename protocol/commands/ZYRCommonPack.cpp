/*
 * Starts each packet of this class with command set 0 and version 1.
 */
#include "protocol/commands/ZYRCommonPack.h"

ZYRCommonPack::ZYRCommonPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
}
