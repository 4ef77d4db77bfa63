/*
 * Fetches the photo library for the share activities and lets a new share start only with a
 * network and with both sites' clients idle.
 */
#include "community/sharing/ZYRVideoShareActivity.h"

#include "community/sharing/ZYRYoukuAPIClient.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"
#include "fnd/ThreadCheck.h"
#include "net/Reachability.h"
#include "photos/PhotoLibrary.h"
#include "ui/Strings.h"

void ZYRVideoShareActivity::setupUI() {
    ZYR_ASSERT_MAIN_THREAD();
    library_ = photos::Library::shared();
}

void ZYRVideoShareActivity::showAlert(const std::string& title) {
    // shared_from_this needs an activity already owned by a shared_ptr, so no alert can come from
    // a constructor.
    auto alert = std::make_shared<ui::AlertView>(title, "", std::static_pointer_cast<ui::AlertViewDelegate>(shared_from_this()),
                                                 "", std::vector<std::string>{"OK"});
    alert->show();
}

bool ZYRVideoShareActivity::mayStartShare() {
    if (!net::Reachability::shared().isReachable()) {
        showAlert(ui::localizedString("network_notAvailable"));
        return false;
    }
    // Only reads the flags: passing marks no upload as started.
    if (ZYRYoutubeAPIClient::sharedClient()->isUploading() || ZYRYoukuAPIClient::sharedClient()->isUploading()) {
        showAlert(ui::localizedString("cannot_uploadVideo_alertTitle"));
        return false;
    }
    return true;
}
