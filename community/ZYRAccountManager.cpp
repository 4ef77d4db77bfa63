#include "community/ZYRAccountManager.h"

#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"

std::shared_ptr<ZYRAccountManager> ZYRAccountManager::sharedManager() { return fnd::singleton<ZYRAccountManager>(); }

std::string ZYRAccountManager::forgotPasswrodUrl() {
    std::string base = fnd::UserDefaults::standard().stringForKey(kZYRCommunityBaseURLKey);
    if (base.empty()) base = kZYRCommunityDefaultBaseURL;
    if (base.back() != '/') base += '/';
    return base + "forget_password";
}

// No community client yet, so there is no request to cancel or start.
void ZYRAccountManager::refreshUserInfo() {}
void ZYRAccountManager::refreshUserAvatar() {}

void ZYRAccountManager::logout() {
    bool was = isUserLogin();
    token_.clear();
    avatar_.reset();
    if (was) fnd::NotificationCenter::defaultCenter().post(kZYRAccountManagerNotification);
}
