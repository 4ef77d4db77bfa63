#pragma once
// The signed-in community account, as far as the app shell and the flight
// records rely on it: at creation it loads the token from the secure store
// ("ZYRLoginInfo"/"Token") and the profile from the keyed archive under
// "Profile" of the user default "ZYRLoginInfo", and gives the record sync its
// account (token and e-mail; none while signed out). Without a token nobody
// is signed in and the refresh calls start nothing. Signing in arrives with
// the community service's client.

#include <functional>
#include <memory>
#include <string>

#include "community/ZYRProfileModel.h"
#include "fnd/Singleton.h"
#include "ui/Image.h"

namespace net {
class Task;
}

// The community service's base address (a setting; hosts under ".example").
inline constexpr const char* kZYRCommunityBaseURLKey = "ZYRCommunityBaseURL";
inline constexpr const char* kZYRCommunityDefaultBaseURL = "https://community.zyr.example/";
inline constexpr const char* kZYRAccountManagerNotification = "ZYRACCOUNTMANAGER_NOTIFY";
// The saved account: the user default and secure-store service, and the token's account.
inline constexpr const char* kZYRLoginInfoKey = "ZYRLoginInfo";
inline constexpr const char* kZYRLoginInfoTokenKey = "Token";
inline constexpr const char* kZYRLoginInfoProfileKey = "Profile";
// The community service's token check (GET, the token in "token").
inline constexpr const char* kZYRTokenInfoPath = "api/token_info";

// The verdict of the last token check.
enum ZYRTokenStatus : unsigned {
    ZYRTokenStatusUnknown = 0,
    ZYRTokenStatusValid = 1,
    ZYRTokenStatusInvalid = 2,
};
// The object (an int) of kZYRAccountManagerNotification: what changed.
enum ZYRAccountNotifyType : int {
    ZYRAccountNotifyTypeProfile = 1,
    ZYRAccountNotifyTypeAvatar = 2,
    ZYRAccountNotifyTypeTokenStatus = 3,
};

class ZYRAccountManager : public std::enable_shared_from_this<ZYRAccountManager> {
public:
    static std::shared_ptr<ZYRAccountManager> sharedManager();
    // The password-reset page: the base address followed by "forget_password".
    static std::string forgotPasswrodUrl();
    ~ZYRAccountManager();

    // A non-empty token is held.
    bool isUserLogin() const { return !token_.empty(); }
    const std::string& token() const { return token_; }
    ZYRTokenStatus tokenStatus() const { return tokenStatus_; }
    ui::ImagePtr avatar() const { return avatar_; }
    // Never none: empty when signed out.
    const ZYRProfileModel& userProfile() const { return userProfile_; }
    // Each would cancel its running request and start a new one; with no
    // client and no account there is nothing to ask.
    void refreshUserInfo();
    void refreshUserAvatar();
    // Forgets the token, the profile and the avatar and posts kZYRAccountManagerNotification.
    void logout();

    // Asks the community service whether the token is still valid (https;
    // plain http to this machine only). On a reply with "status" the verdict
    // (0 valid, else invalid) becomes tokenStatus(); any reply posts
    // kZYRAccountManagerNotification with ZYRAccountNotifyTypeTokenStatus and
    // calls the block with whether the token is valid. Without a reply the
    // block hears false and nothing is posted. Without a token the block
    // hears false at once and no request starts (none is returned). The
    // block may be empty; it runs on the main queue.
    std::shared_ptr<net::Task> vistraneCheckTokenValid(std::function<void(bool)> block);

private:
    friend class fnd::SingletonRegistry;
    struct SyncAccount;
    ZYRAccountManager();
    void loadLoginInfoFromDisk();
    void publishSyncAccount();
    std::string token_;
    ZYRTokenStatus tokenStatus_ = ZYRTokenStatusUnknown;
    ZYRProfileModel userProfile_;
    ui::ImagePtr avatar_;
    // What the record sync reads from its own thread: a copy under its own lock.
    std::shared_ptr<SyncAccount> syncAccount_;
};
