/*
 * Holds the signed-in account in memory. The constructor fills the token from the secure store and
 * the profile from the user defaults, and logout empties both and tells observers. The reset
 * address comes from the settings alone and needs no instance.
 */
#include "community/ZYRAccountManager.h"

#include "fnd/NotificationCenter.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"

std::shared_ptr<ZYRAccountManager> ZYRAccountManager::sharedManager() { return fnd::singleton<ZYRAccountManager>(); }

ZYRAccountManager::ZYRAccountManager() { loadLoginInfoFromDisk(); }

void ZYRAccountManager::loadLoginInfoFromDisk() {
    token_ = fnd::SecureStore::get(kZYRLoginInfoKey, kZYRLoginInfoTokenKey).value_or(std::string());
    const fnd::Dictionary saved = fnd::UserDefaults::standard().dictionaryForKey(kZYRLoginInfoKey);
    const fnd::Value* profile = saved.find(kZYRLoginInfoProfileKey);
    if (profile && profile->type() == fnd::Value::Type::Data) {
        // A missing or unreadable profile leaves the default-constructed one in place.
        if (auto model = ZYRProfileModel::unarchive(profile->data().view())) userProfile_ = std::move(*model);
    }
}

std::string ZYRAccountManager::forgotPasswrodUrl() {
    std::string base = fnd::UserDefaults::standard().stringForKey(kZYRCommunityBaseURLKey);
    if (base.empty()) base = kZYRCommunityDefaultBaseURL;
    // The fallback above keeps base non-empty, as back() requires.
    if (base.back() != '/') base += '/';
    return base + "forget_password";
}

// No community client yet, so there is no request to cancel or start.
void ZYRAccountManager::refreshUserInfo() {}
void ZYRAccountManager::refreshUserAvatar() {}

void ZYRAccountManager::logout() {
    // Taken before the token is cleared, because the login state is derived from it; a repeated
    // logout posts nothing.
    bool was = isUserLogin();
    token_.clear();
    userProfile_ = ZYRProfileModel();
    avatar_.reset();
    if (was) fnd::NotificationCenter::defaultCenter().post(kZYRAccountManagerNotification);
}
