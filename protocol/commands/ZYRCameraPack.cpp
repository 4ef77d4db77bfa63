/*
 * Fills the common header fields before any derived command's constructor body runs.
 */
#include "protocol/commands/ZYRCameraPack.h"

ZYRCameraPack::ZYRCameraPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
    extHeader()->setReceiverType(1);
}
