#pragma once
// The signed-in community account, as far as the app shell relies on it:
// without a token nobody is signed in and the refresh calls start nothing.
// Signing in arrives with the community service's client.

#include <memory>
#include <string>

#include "fnd/Singleton.h"
#include "ui/Image.h"

// The community service's base address (a setting; hosts under ".example").
inline constexpr const char* kZYRCommunityBaseURLKey = "ZYRCommunityBaseURL";
inline constexpr const char* kZYRCommunityDefaultBaseURL = "https://community.zyr.example/";
inline constexpr const char* kZYRAccountManagerNotification = "ZYRACCOUNTMANAGER_NOTIFY";

class ZYRAccountManager {
public:
    static std::shared_ptr<ZYRAccountManager> sharedManager();
    // The password-reset page: the base address followed by "forget_password".
    static std::string forgotPasswrodUrl();

    // A non-empty token is held.
    bool isUserLogin() const { return !token_.empty(); }
    const std::string& token() const { return token_; }
    ui::ImagePtr avatar() const { return avatar_; }
    // Each would cancel its running request and start a new one; with no
    // client and no account there is nothing to ask.
    void refreshUserInfo();
    void refreshUserAvatar();
    // Forgets the token and the avatar and posts kZYRAccountManagerNotification.
    void logout();

private:
    friend class fnd::SingletonRegistry;
    ZYRAccountManager() = default;
    std::string token_;
    ui::ImagePtr avatar_;
};
