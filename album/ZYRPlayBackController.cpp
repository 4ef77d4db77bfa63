#include "album/ZYRPlayBackController.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "ui/LayoutResource.h"
#include "fnd/Value.h"

namespace {
constexpr unsigned kPlayBackVirtualBack = 6;
}  // namespace

ZYRPlayBackController::ZYRPlayBackController() { initWithDefaultNib(); }

void ZYRPlayBackController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.action("backAction", [this](ui::Control&, const ui::Event*) { backAction(); });
    outlets.action("albumAction", [this](ui::Control&, const ui::Event*) { albumAction(); });
}

bool ZYRPlayBackController::linkConnected() const {
    if (linkConnectedProvider_) return linkConnectedProvider_();
    auto manager = ZYRServiceManager::existingInstance();
    return manager && manager->hasStatus(ZYRServiceStatusBit::isConnected);
}

void ZYRPlayBackController::backAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("FPV_PlayBackView_Button_Back");
    // Touch metering comes back with the live picture.
    fnd::NotificationCenter::defaultCenter().post(kEnableSpotMeteringNotification, fnd::Value(true));
    if (linkConnected()) {
        if (playBackModeType_ == 2 || playBackModeType_ == 3) doVirtualPress(kPlayBackVirtualBack);
        else ZYRFPVLogic::sharedInstance()->exitPlayback();
        return;
    }
    if (backButtonAction_) backButtonAction_();
}

void ZYRPlayBackController::albumAction() {
    ZYR_ASSERT_MAIN_THREAD();
    if (showAlbumAction_) showAlbumAction_();
}
