/*
 * Presets command set 4, version 1 and the gimbal as receiver.
 */
#include "protocol/commands/ZYRGimbalPack.h"

ZYRGimbalPack::ZYRGimbalPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
    extHeader()->setReceiverType(4);
}
