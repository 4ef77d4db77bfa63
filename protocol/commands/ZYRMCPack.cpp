/*
 * Fills in the header fields shared by the flight-controller packets and judges telemetry by its
 * mode number, ground state and motor bit.
 */
#include "protocol/commands/ZYRMCPack.h"

ZYRMCPack::ZYRMCPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
    extHeader()->setReceiverType(DeviceTypeMC);
}

bool ZYRMCPack::checkIsAttiMode(int mode) {
    return mode == 1 || mode == 2 || mode == 3 || mode == 13 || mode == 23;
}

bool ZYRMCPack::checkIsBusy(int mode) {
    return mode == 10 || mode == 11 || mode == 12 || mode == 13 || mode == 15;
}

bool ZYRMCPack::checkIsInGround(const ZYROsdStruct* osd) {
    return !osd || osd->groundOrSky() == 1 || !osd->isMotorUp();
}

bool ZYRMCPack::checkIsNoNeedGohome(const ZYROsdStruct* osd) {
    // The null test must stay first, because the mode is read through the pointer; mode 13 counts
    // as busy here.
    return !osd || checkIsBusy(osd->mode()) || checkIsInGround(osd);
}

bool ZYRMCPack::checkIsFlight(const ZYROsdStruct& osd) {
    return osd.isMotorUp() && osd.groundOrSky() != 1;
}
