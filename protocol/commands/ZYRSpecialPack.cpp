/*
 * Stamps command set and version 1 at construction and, unlike ZYRSimulatorPack, sets no receiver
 * type.
 */
#include "protocol/commands/ZYRSpecialPack.h"

ZYRSpecialPack::ZYRSpecialPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
}
