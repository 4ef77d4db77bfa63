#pragma once
// The signed-in community account, as far as the app shell and the flight
// records rely on it: at creation it loads the token from the secure store
// ("ZYRLoginInfo"/"Token") and the profile from the keyed archive under
// "Profile" of the user default "ZYRLoginInfo". Without a token nobody is
// signed in and the refresh calls start nothing. Signing in arrives with the
// community service's client.

#include <memory>
#include <string>

#include "community/ZYRProfileModel.h"
#include "fnd/Singleton.h"
#include "ui/Image.h"

// The community service's base address (a setting; hosts under ".example").
inline constexpr const char* kZYRCommunityBaseURLKey = "ZYRCommunityBaseURL";
inline constexpr const char* kZYRCommunityDefaultBaseURL = "https://community.zyr.example/";
inline constexpr const char* kZYRAccountManagerNotification = "ZYRACCOUNTMANAGER_NOTIFY";
// The saved account: the user default and secure-store service, and the token's account.
inline constexpr const char* kZYRLoginInfoKey = "ZYRLoginInfo";
inline constexpr const char* kZYRLoginInfoTokenKey = "Token";
inline constexpr const char* kZYRLoginInfoProfileKey = "Profile";

class ZYRAccountManager {
public:
    static std::shared_ptr<ZYRAccountManager> sharedManager();
    // The password-reset page: the base address followed by "forget_password".
    static std::string forgotPasswrodUrl();

    // A non-empty token is held.
    bool isUserLogin() const { return !token_.empty(); }
    const std::string& token() const { return token_; }
    ui::ImagePtr avatar() const { return avatar_; }
    // Never none: empty when signed out.
    const ZYRProfileModel& userProfile() const { return userProfile_; }
    // Each would cancel its running request and start a new one; with no
    // client and no account there is nothing to ask.
    void refreshUserInfo();
    void refreshUserAvatar();
    // Forgets the token, the profile and the avatar and posts kZYRAccountManagerNotification.
    void logout();

private:
    friend class fnd::SingletonRegistry;
    ZYRAccountManager();
    void loadLoginInfoFromDisk();
    std::string token_;
    ZYRProfileModel userProfile_;
    ui::ImagePtr avatar_;
};
