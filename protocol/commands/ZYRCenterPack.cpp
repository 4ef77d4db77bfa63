/*
 * Writes set, version and receiver before a derived command adds its id.
 */
#include "protocol/commands/ZYRCenterPack.h"

ZYRCenterPack::ZYRCenterPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
    extHeader()->setReceiverType(5);
}
