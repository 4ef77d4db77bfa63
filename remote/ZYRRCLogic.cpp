#include "remote/ZYRRCLogic.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/commands/ZYRRCPack.h"

std::shared_ptr<ZYRRCLogic> ZYRRCLogic::sharedInstance() { return fnd::singleton<ZYRRCLogic>(); }

ZYRRCLogic::ZYRRCLogic() {
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYRRCPushGPSInfoPack>(
        [this](const std::shared_ptr<ZYRRCPushGPSInfoPack>& p) {
            // A short body reads zero-filled and fails the check.
            const RCGPSInfo info = p->gpsInfo();
            if (ZYRRCPack::checkGPSInfo(info)) gpsInfo_ = info;
        }));
    observations_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRServiceNotificationBroken, [this](const fnd::Notification&) { gpsInfo_.reset(); },
        fnd::Delivery::MainQueue));
}

ZYRRCLogic::~ZYRRCLogic() = default;
