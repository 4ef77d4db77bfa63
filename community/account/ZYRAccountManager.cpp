#include "community/account/ZYRAccountManager.h"

#include <mutex>
#include <optional>

#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "records/ZYRUpDownLoadFileManager.h"

namespace {

constexpr double kTokenCheckTimeoutSeconds = 30;
constexpr std::size_t kTokenCheckMaxBodyBytes = 64u << 10;

// The community service's address of a path under its base.
std::string communityURL(const std::string& path) {
    std::string base = fnd::UserDefaults::standard().stringForKey(kZYRCommunityBaseURLKey);
    if (base.empty()) base = kZYRCommunityDefaultBaseURL;
    if (base.back() != '/') base += '/';
    return base + path;
}

// The address as logs show it: the query (which carries the token) left out.
std::string loggedURL(const std::string& url) {
    const auto q = url.find('?');
    return q == std::string::npos ? url : url.substr(0, q) + "?token=***";
}

}  // namespace

struct ZYRAccountManager::SyncAccount {
    std::mutex mutex;
    std::optional<ZYRRecordSyncAccount> account;
};

std::shared_ptr<ZYRAccountManager> ZYRAccountManager::sharedManager() { return fnd::singleton<ZYRAccountManager>(); }

ZYRLoginModel::ZYRLoginModel(const fnd::Dictionary& a)
    : status(static_cast<int>(integerField(a, "status"))),
      status_msg(stringField(a, "status_msg")),
      token(stringField(a, "token")),
      message(stringField(a, "message")) {}

ZYRRegisterModel::ZYRRegisterModel(const fnd::Dictionary& a)
    : status(static_cast<int>(integerField(a, "status"))),
      status_msg(stringField(a, "status_msg")),
      message(stringField(a, "message")) {}

ZYRAccountManager::ZYRAccountManager()
    : userProfile_(std::make_shared<ZYRProfileModel>()), syncAccount_(std::make_shared<SyncAccount>()) {
    loadLoginInfoFromDisk();
    // The sync asks from its own thread: it reads the copy, never this object.
    ZYRUpDownLoadFileManager::setAccountSource([state = syncAccount_]() -> std::optional<ZYRRecordSyncAccount> {
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->account;
    });
}

ZYRAccountManager::~ZYRAccountManager() {
    std::lock_guard<std::mutex> lock(syncAccount_->mutex);
    syncAccount_->account.reset();
}

void ZYRAccountManager::loadLoginInfoFromDisk() {
    token_ = fnd::SecureStore::get(kZYRLoginInfoKey, kZYRLoginInfoTokenKey).value_or(std::string());
    const fnd::Dictionary saved = fnd::UserDefaults::standard().dictionaryForKey(kZYRLoginInfoKey);
    const fnd::Value* profile = saved.find(kZYRLoginInfoProfileKey);
    if (profile && profile->type() == fnd::Value::Type::Data) {
        if (auto model = ZYRProfileModel::unarchive(profile->data().view()))
            userProfile_ = std::make_shared<ZYRProfileModel>(std::move(*model));
    }
    publishSyncAccount();
}

void ZYRAccountManager::publishSyncAccount() {
    std::optional<ZYRRecordSyncAccount> account;
    if (isUserLogin())
        account = ZYRRecordSyncAccount{token_, userProfile_->getStringValueByIndex(ZYRProfileKeyEmail).value_or("")};
    std::lock_guard<std::mutex> lock(syncAccount_->mutex);
    syncAccount_->account = std::move(account);
}

std::string ZYRAccountManager::forgotPasswrodUrl() { return communityURL("forget_password"); }

// No community client yet, so there is no request to cancel or start.
void ZYRAccountManager::refreshUserInfo() {}
void ZYRAccountManager::refreshUserAvatar() {}

void ZYRAccountManager::logout() {
    bool was = isUserLogin();
    token_.clear();
    userProfile_ = std::make_shared<ZYRProfileModel>();
    avatar_.reset();
    publishSyncAccount();
    if (was) fnd::NotificationCenter::defaultCenter().post(kZYRAccountManagerNotification);
}

std::shared_ptr<net::Task> ZYRAccountManager::vistraneCheckTokenValid(ZYRTokenCheckBlock block) {
    if (!isUserLogin()) {
        if (block) block(false, ZYRTokenStatusInvalid, std::nullopt);
        return nullptr;
    }
    net::Request request;
    request.url = communityURL(kZYRTokenInfoPath);
    request.query = {{"token", token_}};
    request.timeout = kTokenCheckTimeoutSeconds;
    request.maxBodyBytes = kTokenCheckMaxBodyBytes;
    request.expectJson = true;
    request.secureOnly = true;
    std::weak_ptr<ZYRAccountManager> weak = weak_from_this();
    return net::send(std::move(request), [weak, block = std::move(block)](const net::Response& response,
                                                                          const std::optional<fnd::Error>& error) {
        auto me = weak.lock();
        if (!me) return;
        if (error || !response.json || !response.json->isDictionary()) {
            fnd::consoleLog("account: the token check at %@ got no answer: %@", loggedURL(response.url),
                            error ? error->message : std::string("not a JSON object"));
            if (block) block(false, ZYRTokenStatusUnknown, error);
            return;
        }
        const fnd::Value* status = response.json->dictionary().find("status");
        if (status && status->isNumber())
            me->tokenStatus_ = status->toInt() == 0 ? ZYRTokenStatusValid : ZYRTokenStatusInvalid;
        fnd::NotificationCenter::defaultCenter().post(kZYRAccountManagerNotification,
                                                      static_cast<int>(ZYRAccountNotifyTypeTokenStatus));
        if (block) block(true, status && status->isNumber() ? me->tokenStatus_ : ZYRTokenStatusUnknown, std::nullopt);
    });
}

// Placeholders until the community client lands: nothing is sent.
std::shared_ptr<net::Task> ZYRAccountManager::vistraneLoginWithEmail(const std::string&, const std::string&,
                                                                     ZYRLoginBlock block) {
    if (block) block(false, std::nullopt, nullptr);
    return nullptr;
}
std::shared_ptr<net::Task> ZYRAccountManager::vistraneRegisterWithEmail(const std::string&, const std::string&,
                                                                        ZYRRegisterBlock block) {
    if (block) block(false, std::nullopt, nullptr);
    return nullptr;
}
std::shared_ptr<net::Task> ZYRAccountManager::vistraneRefreshUserProfile(ZYRProfileBlock block) {
    if (block) block(false, std::nullopt, nullptr);
    return nullptr;
}
std::shared_ptr<net::Task> ZYRAccountManager::vistraneSetUserProfile(const ZYRProfileModel&, ZYRProfileBlock block) {
    if (block) block(false, std::nullopt, nullptr);
    return nullptr;
}
std::shared_ptr<net::Task> ZYRAccountManager::vistraneRefreshUserAvatar(ZYRAvatarBlock block) {
    if (block) block(false, std::nullopt, nullptr);
    return nullptr;
}
std::shared_ptr<net::Task> ZYRAccountManager::vistraneSetUserAvatar(ZYRAvatarBlock block) {
    if (block) block(false, std::nullopt, nullptr);
    return nullptr;
}
void ZYRAccountManager::saveLoginInfoToDisk() {}
std::string ZYRAccountManager::applicationDocumentsDirectory() { return {}; }
