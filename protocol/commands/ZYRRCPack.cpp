/*
 * Addresses remote-controller packets and screens the GPS records they carry. Both init methods
 * run the base initialisation first and then write command set, version, receiver and sender
 * through one shared helper; a request also sets its need-response field to 2.
 */
#include "protocol/commands/ZYRRCPack.h"

#include <cmath>

ZYRRCPack::ZYRRCPack() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
}

void ZYRRCPack::writeAddress() {
    extHeader()->cmdSet = kCmdSet;
    header()->setVersion(1);
    extHeader()->setReceiverType(DeviceTypeGroundOFDM);
    extHeader()->setSenderType(DeviceTypeApp);
}

void ZYRRCPack::initRequest() {
    ZYRBasePack::initRequest();
    writeAddress();
    extHeader()->setIsNeedRes(2);
}

void ZYRRCPack::initResponse() {
    ZYRBasePack::initResponse();
    writeAddress();
}

bool ZYRRCPack::checkGPSInfo(const RCGPSInfo& info) {
    if (info.gpsFix == 0) return false;
    const double latitude = info.latitude * 1e-7;
    const double longitude = info.longitude * 1e-7;
    if (latitude < -90.0 || latitude > 90.0 || longitude < -180.0 || longitude > 180.0) return false;
    // One raw step is 1e-7 degree, far above this tolerance, so only two exact zeros are rejected;
    // latitude 0 with longitude 1e-7 passes.
    if (std::fabs(latitude) < 1e-10 && std::fabs(longitude) < 1e-10) return false;
    return true;
}
