/*
 * Addresses packets from the app to the ground encoder. The init overrides run the base step first
 * and write the address after it, so these values win.
 */
#include "protocol/commands/ZYRDM368Pack.h"

ZYRDM368Pack::ZYRDM368Pack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
}

void ZYRDM368Pack::writeAddress() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
    extHeader()->setReceiverType(DeviceTypeGround368);
    extHeader()->setSenderType(DeviceTypeApp);
}

void ZYRDM368Pack::initRequest() {
    ZYRBasePack::initRequest();
    writeAddress();
    extHeader()->setIsNeedRes(2);
}

void ZYRDM368Pack::initResponse() {
    ZYRBasePack::initResponse();
    writeAddress();
}
