#pragma once
// The pilot's community account: the session token (in the secure store),
// the profile and the avatar. It signs in and up, checks the token, reads and
// writes the profile, downloads and uploads the avatar, signs out and keeps
// the account across launches. Main thread only: blocks run and the
// notification is posted on the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "community/account/ZYRProfileModel.h"
#include "community/account/ZYRSessionManager.h"
#include "community/account/ZYRUserCenterModel.h"
#include "fnd/Error.h"
#include "fnd/Singleton.h"
#include "ui/Image.h"

inline constexpr const char* kZYRAccountManagerNotification = "ZYRACCOUNTMANAGER_NOTIFY";
// The saved account: the user default and secure-store service, and the token's account.
inline constexpr const char* kZYRLoginInfoKey = "ZYRLoginInfo";
inline constexpr const char* kZYRLoginInfoTokenKey = "Token";
inline constexpr const char* kZYRLoginInfoProfileKey = "Profile";
inline constexpr const char* kZYRLoginInfoAvatarUrlKey = "AvatarUrl";
// The avatar's PNG in Documents/.
inline constexpr const char* kZYRUserAvatarFileName = "user_avatar";
// The community service's requests (paths under the base address).
inline constexpr const char* kZYRTokenInfoPath = "api/token_info";
inline constexpr const char* kZYRSignInPath = "api/sign_in";
inline constexpr const char* kZYRSignUpPath = "api/sign_up";
inline constexpr const char* kZYRProfilePath = "api/profiles/my";
inline constexpr const char* kZYRAvatarUploadPath = "api/profiles/my/avatar";
inline constexpr const char* kZYRForgotPasswordPath = "forget_password";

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

// The record of a sign-in reply.
class ZYRLoginModel : public ZYRUserCenterModel {
public:
    explicit ZYRLoginModel(const fnd::Dictionary& attributes);
    int status = 0;
    std::string status_msg, token, message;
};

// The record of a sign-up reply.
class ZYRRegisterModel : public ZYRUserCenterModel {
public:
    explicit ZYRRegisterModel(const fnd::Dictionary& attributes);
    int status = 0;
    std::string status_msg, message;
};

// Success: (true, none, the result). Transport or HTTP failure: (false, the
// error, none). A reply that reports failure: (false, none, the record where
// the operation has one). A cancelled request ends with net::kErrorCancelled.
template <class Result>
using ZYRAccountBlock = std::function<void(bool success, const std::optional<fnd::Error>& error, Result result)>;
using ZYRLoginBlock = ZYRAccountBlock<std::shared_ptr<ZYRLoginModel>>;
using ZYRRegisterBlock = ZYRAccountBlock<std::shared_ptr<ZYRRegisterModel>>;
using ZYRProfileBlock = ZYRAccountBlock<std::shared_ptr<const ZYRProfileModel>>;
using ZYRAvatarBlock = ZYRAccountBlock<ui::ImagePtr>;
// (a reply came, its ZYRTokenStatus or 0 without "status", the error).
using ZYRTokenCheckBlock = std::function<void(bool replied, ZYRTokenStatus status, const std::optional<fnd::Error>& error)>;

// Also the community client of the account requests (and the likes).
class ZYRAccountManager : public ZYRSessionManager, public std::enable_shared_from_this<ZYRAccountManager> {
public:
    // Made on first use with the saved account already loaded.
    static std::shared_ptr<ZYRAccountManager> sharedManager();
    // The password-reset page: the base address followed by "forget_password".
    static std::string forgotPasswrodUrl();
    ~ZYRAccountManager();

    // A non-empty token is held.
    bool isUserLogin() const { return !token_.empty(); }
    const std::string& token() const { return token_; }
    ZYRTokenStatus tokenStatus() const { return tokenStatus_; }
    const std::string& avatar_url() const { return avatarUrl_; }
    ui::ImagePtr avatar() const { return avatar_; }
    // The new avatar before an upload (vistraneSetUserAvatar).
    void setAvatar(ui::ImagePtr image) { avatar_ = std::move(image); }
    // Never none: empty when signed out.
    const ZYRProfileModel& userProfile() const { return *userProfile_; }
    std::shared_ptr<const ZYRLoginModel> loginModel() const { return loginModel_; }
    // The account as kept under "ZYRLoginInfo" ("AvatarUrl", "Profile").
    const fnd::Dictionary& currentloginDic() const { return currentloginDic_; }
    // The requests of the last refreshUserInfo and refreshUserAvatar.
    std::shared_ptr<net::Task> refreshProfileSession() const { return refreshProfileSession_; }
    std::shared_ptr<net::Task> refreshAvataSession() const { return refreshAvataSession_; }

    // The requests; each returns the handle of the running request (none when
    // nothing was sent). The blocks of sign-in, sign-up and the profile write
    // are required, the others may be empty.
    std::shared_ptr<net::Task> vistraneLoginWithEmail(const std::string& email, const std::string& password,
                                                      ZYRLoginBlock block);
    std::shared_ptr<net::Task> vistraneRegisterWithEmail(const std::string& email, const std::string& password,
                                                         ZYRRegisterBlock block);
    std::shared_ptr<net::Task> vistraneCheckTokenValid(ZYRTokenCheckBlock block);
    std::shared_ptr<net::Task> vistraneRefreshUserProfile(ZYRProfileBlock block);
    std::shared_ptr<net::Task> vistraneSetUserProfile(const ZYRProfileModel& profile, ZYRProfileBlock block);
    std::shared_ptr<net::Task> vistraneRefreshUserAvatar(ZYRAvatarBlock block);
    std::shared_ptr<net::Task> vistraneSetUserAvatar(ZYRAvatarBlock block);

    // Each cancels its running request and starts a new one without a block.
    void refreshUserInfo();
    void refreshUserAvatar();
    // Forgets the saved account (defaults, secure store, avatar file) and reloads.
    void logout();

    void loadLoginInfoFromDisk();
    void saveLoginInfoToDisk();
    // Documents/ of the container.
    static std::string applicationDocumentsDirectory();

private:
    friend class fnd::SingletonRegistry;
    struct SyncAccount;
    ZYRAccountManager();
    void publishSyncAccount();
    // What a sign-in puts back when its profile read fails.
    struct HeldAccount {
        std::string token, avatarUrl;
        ui::ImagePtr avatar;
    };
    void setUserProfile(std::shared_ptr<const ZYRProfileModel> profile);
    void writeTokenToSecureStore();
    // The sign-in's later turn: the profile read (the account saved when it
    // succeeds, the held one put back when it fails) and the avatar download.
    void continueSignIn(HeldAccount before, std::shared_ptr<ZYRLoginModel> model, ZYRLoginBlock block);

    fnd::Dictionary currentloginDic_;
    std::string token_;
    std::string avatarUrl_;
    ZYRTokenStatus tokenStatus_ = ZYRTokenStatusUnknown;
    std::shared_ptr<const ZYRProfileModel> userProfile_;
    std::shared_ptr<const ZYRLoginModel> loginModel_;
    ui::ImagePtr avatar_;
    std::shared_ptr<net::Task> refreshProfileSession_, refreshAvataSession_;
    // Between a sign-in's reply and its profile read: the avatar download
    // keeps what it gets in memory and leaves the saving to the sign-in.
    bool signInPending_ = false;
    // What the record sync reads from its own thread: a copy under its own lock.
    std::shared_ptr<SyncAccount> syncAccount_;
};
