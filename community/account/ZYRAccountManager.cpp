/*
 * Holds one community account in memory and keeps its stored copies in step: the token in the
 * secure store, the profile and avatar address in the user defaults, the picture in a file.
 * Requests are asynchronous; their replies change the members, post a notification and call the
 * caller's block. A sign-in runs in two stages, the token first and then a profile read that
 * either saves the new account or restores the former one. The record sync works on another
 * thread, so it gets a separate locked copy, which has to be published again whenever the token or
 * profile changes.
 */
#include "community/account/ZYRAccountManager.h"

#include <cctype>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "net/MultipartForm.h"
#include "records/ZYRUpDownLoadFileManager.h"

namespace {

// Compared with "status_msg" in sign-in and sign-up replies; the other requests judge the numeric
// "status" instead.
constexpr const char* kStatusOk = "ok";
constexpr const char* kAvatarSegment = "avatar/";
constexpr const char* kAvatarSizeComponent = "x256";
constexpr const char* kAvatarPartName = "avatar";
constexpr const char* kAvatarPartFileName = "avatar.png";
constexpr const char* kAvatarPartType = "image/png";
// Our own file, re-encoded from a picture of at most 4 MiB: room to spare.
constexpr std::size_t kMaxAvatarFileBytes = 64u << 20;

void postAccountNotification(ZYRAccountNotifyType type) {
    fnd::NotificationCenter::defaultCenter().post(kZYRAccountManagerNotification, static_cast<int>(type));
}

// "status" present (not null) in a reply.
bool hasStatus(const fnd::Dictionary& reply) {
    // A missing key and an explicit null count alike, so neither is read as status 0.
    const fnd::Value* status = reply.find("status");
    return status && !status->isNull();
}

// "status" read as a record's integer field: a number or a numeric text, else 0.
long long statusOf(const fnd::Dictionary& reply) {
    const fnd::Value status = ZYRUserCenterModel::getNotNullStringWithString(reply.find("status"));
    return status.isNumber() || status.isString() ? status.toInt() : 0;
}

// The service said no: a reply with a non-zero "status" (one without keeps its reading).
bool isRefusal(const fnd::Dictionary& reply) { return hasStatus(reply) && statusOf(reply) != 0; }

bool isHttpURL(const std::string& s) {
    const auto separator = s.find("://");
    if (separator == std::string::npos || separator + 3 >= s.size()) return false;
    std::string scheme = s.substr(0, separator);
    // std::tolower is undefined for negative values, hence the cast to unsigned char first.
    // "HTTPS" passes as "https".
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

// A sign-in reply's "avatar" up to and including the first "avatar/" after its
// first character; none without one, or when that is no http(s) address.
std::optional<std::string> avatarBaseOf(const fnd::Value* avatar) {
    if (!avatar || !avatar->isString()) return std::nullopt;
    const std::string& text = avatar->string();
    // A text ending in "/avatar/7/avatar/a.png" is cut after the first match and ends in
    // "/avatar/". A match at position 0 would leave no scheme in front, so the search starts at 1.
    const auto at = text.find(kAvatarSegment, 1);
    if (at == std::string::npos) return std::nullopt;
    std::string base = text.substr(0, at + std::char_traits<char>::length(kAvatarSegment));
    if (!isHttpURL(base)) return std::nullopt;
    return base;
}

// The base with the path component "x256".
std::string avatarDownloadURL(const std::string& base) {
    // The base must not be empty, since back() is undefined then; vistraneRefreshUserAvatar checks
    // that first. A base ending in "avatar/" gives "avatar/x256", and one ending in "avatar" gives
    // the same.
    return base + (base.back() == '/' ? "" : "/") + kAvatarSizeComponent;
}

std::string avatarFilePath() {
    return fnd::files::join(ZYRAccountManager::applicationDocumentsDirectory(), kZYRUserAvatarFileName);
}

}  // namespace

// Shared by the manager and the account source given to the sync, so the mutex outlives whichever
// of them goes first. No account here means signed out.
struct ZYRAccountManager::SyncAccount {
    std::mutex mutex;
    std::optional<ZYRRecordSyncAccount> account;
};

std::shared_ptr<ZYRAccountManager> ZYRAccountManager::sharedManager() { return fnd::singleton<ZYRAccountManager>(); }

ZYRLoginModel::ZYRLoginModel(const fnd::Dictionary& a)
    : status(int32Field(a, "status")),
      status_msg(stringField(a, "status_msg")),
      token(stringField(a, "token")),
      message(stringField(a, "message")) {}

// The sign-up record has no token: registering does not sign the pilot in.
ZYRRegisterModel::ZYRRegisterModel(const fnd::Dictionary& a)
    : status(int32Field(a, "status")),
      status_msg(stringField(a, "status_msg")),
      message(stringField(a, "message")) {}

// Both pointers have to be set before the load, because loading ends in publishSyncAccount, which
// locks syncAccount_. weak_from_this does not work yet in a constructor, so no request may start
// from here.
ZYRAccountManager::ZYRAccountManager()
    : userProfile_(std::make_shared<ZYRProfileModel>()), syncAccount_(std::make_shared<SyncAccount>()) {
    // Loading before the source is registered means that the first question from the sync already
    // finds the saved account.
    loadLoginInfoFromDisk();
    // The sync asks from its own thread: it reads the copy, never this object.
    ZYRUpDownLoadFileManager::setAccountSource([state = syncAccount_]() -> std::optional<ZYRRecordSyncAccount> {
        // The account is copied out under the lock, so the sync works on its own value while the
        // main thread may publish another.
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->account;
    });
}

// The registered source still holds the shared state after this object is gone; clearing the
// account makes it answer "none" from then on.
ZYRAccountManager::~ZYRAccountManager() {
    std::lock_guard<std::mutex> lock(syncAccount_->mutex);
    syncAccount_->account.reset();
}

std::string ZYRAccountManager::forgotPasswrodUrl() {
    return ZYRSessionManager().urlForPath(kZYRForgotPasswordPath);
}

std::string ZYRAccountManager::applicationDocumentsDirectory() { return fnd::container::documentsPath(); }

void ZYRAccountManager::publishSyncAccount() {
    // The new value is built before the lock is taken, so the sync waits only for the move. A
    // profile without an e-mail still publishes the token, with an empty e-mail.
    std::optional<ZYRRecordSyncAccount> account;
    if (isUserLogin())
        account = ZYRRecordSyncAccount{token_, userProfile_->getStringValueByIndex(ZYRProfileKeyEmail).value_or("")};
    std::lock_guard<std::mutex> lock(syncAccount_->mutex);
    syncAccount_->account = std::move(account);
}

void ZYRAccountManager::setUserProfile(std::shared_ptr<const ZYRProfileModel> profile) {
    // The pointer must not be null: publishSyncAccount and userProfile() dereference it. The
    // profile is replaced and not edited, so a block that kept the former pointer sees no change.
    userProfile_ = std::move(profile);
    publishSyncAccount();
}

void ZYRAccountManager::writeTokenToSecureStore() {
    // A failed write is only logged; the token in memory stays usable for this run.
    if (!fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, token_))
        fnd::consoleLog("account: the session token could not be written to the secure store");
}

// ---------------------------------------------------------------- the saved account

void ZYRAccountManager::loadLoginInfoFromDisk() {
    auto& defaults = fnd::UserDefaults::standard();
    const fnd::Value saved = defaults.objectForKey(kZYRLoginInfoKey);
    // A missing or wrongly typed default gives an empty dictionary, so every lookup below falls
    // back to its empty value. After a logout this is what clears the members.
    currentloginDic_ = saved.isDictionary() ? saved.dictionary() : fnd::Dictionary();

    token_ = fnd::SecureStore::get(kZYRLoginInfoKey, kZYRLoginInfoTokenKey).value_or(std::string());
    // A token of older versions, kept in the clear: into the secure store, out of the defaults.
    if (const fnd::Value* legacy = currentloginDic_.find(kZYRLoginInfoTokenKey); legacy && legacy->isString()) {
        // The clear-text token wins over the one just read from the secure store.
        token_ = legacy->string();
        writeTokenToSecureStore();
        currentloginDic_.erase(kZYRLoginInfoTokenKey);
        defaults.setObject(kZYRLoginInfoKey, fnd::Value(currentloginDic_));
        defaults.synchronize();
    }

    const fnd::Value* url = currentloginDic_.find(kZYRLoginInfoAvatarUrlKey);
    // A saved address that fails the http(s) check becomes empty, and an empty address makes
    // vistraneRefreshUserAvatar send nothing.
    avatarUrl_ = url && url->isString() && isHttpURL(url->string()) ? url->string() : std::string();

    // Cleared first, so a missing, oversized or undecodable file leaves no picture from the
    // account held before.
    avatar_.reset();
    if (auto bytes = fnd::files::readRegularFile(avatarFilePath(), kMaxAvatarFileBytes)) {
        auto image = ui::Image::fromData(*bytes);
        if (image && !image->isEmpty()) avatar_ = std::move(image);
    }

    std::shared_ptr<const ZYRProfileModel> profile;
    if (const fnd::Value* archived = currentloginDic_.find(kZYRLoginInfoProfileKey); archived && archived->isData()) {
        if (auto model = ZYRProfileModel::unarchive(archived->data().view()))
            profile = std::make_shared<ZYRProfileModel>(std::move(*model));
    }
    // This comes last because it also publishes the account to the sync, which needs token_ to be
    // final. An archive that cannot be read gives an empty profile, never a null one.
    setUserProfile(profile ? profile : std::make_shared<ZYRProfileModel>());
}

void ZYRAccountManager::saveLoginInfoToDisk() {
    // The dictionary carries the profile and the address but not the token, which goes to the
    // secure store separately.
    currentloginDic_.set(kZYRLoginInfoProfileKey, fnd::Value(userProfile_->archive()));
    currentloginDic_.set(kZYRLoginInfoAvatarUrlKey, fnd::Value(avatarUrl_));
    writeTokenToSecureStore();
    if (avatar_ && !avatar_->isEmpty()) {
        const std::vector<std::uint8_t> png = avatar_->pngData();
        // An encoder result without bytes counts as a failed write, so an empty file never
        // replaces the stored picture.
        if (png.empty() || !fnd::files::writeAtomically(avatarFilePath(), fnd::ByteView(png.data(), png.size())))
            fnd::consoleLog("account: the avatar could not be written to %@", avatarFilePath());
    }
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setObject(kZYRLoginInfoKey, fnd::Value(currentloginDic_));
    defaults.synchronize();
}

void ZYRAccountManager::logout() {
    // The stores are emptied before the reload: loadLoginInfoFromDisk then finds nothing, resets
    // the token, address, picture and profile in memory, and publishes "no account" to the sync.
    auto& defaults = fnd::UserDefaults::standard();
    defaults.removeObject(kZYRLoginInfoKey);
    defaults.synchronize();
    fnd::SecureStore::remove(kZYRLoginInfoKey, kZYRLoginInfoTokenKey);
    fnd::files::remove(avatarFilePath());  // a missing file is no error
    loadLoginInfoFromDisk();
}

// ---------------------------------------------------------------- sign-in and sign-up

std::shared_ptr<net::Task> ZYRAccountManager::vistraneLoginWithEmail(const std::string& email,
                                                                     const std::string& password, ZYRLoginBlock block) {
    // A running request must not keep the manager alive. If it is gone when the reply comes, the
    // reply is dropped and the block is not called.
    std::weak_ptr<ZYRAccountManager> weak = weak_from_this();
    const fnd::Dictionary parameters{{"email", fnd::Value(email)}, {"password", fnd::Value(password)}};
    return POST(kZYRSignInPath, parameters, [weak, block = std::move(block)](const fnd::Dictionary& reply,
                                                                             const std::optional<fnd::Error>& error) {
        auto me = weak.lock();
        if (!me) return;
        if (error) {
            if (block) block(false, error, nullptr);
            return;
        }
        auto model = std::make_shared<ZYRLoginModel>(reply);
        // Kept for refused sign-ins too, so loginModel() shows the last reply that arrived.
        me->loginModel_ = model;
        // Only an accepted sign-in brings a token; a refused one leaves the held one.
        if (model->status_msg != kStatusOk) {
            // A refusal is no transport error: the error stays empty and the record carries the
            // service's text.
            if (block) block(false, std::nullopt, model);
            return;
        }
        // Taken before the members are overwritten, as the only way back if the profile read
        // fails. The profile is not in it, because a failed read leaves userProfile_ as it was.
        HeldAccount before{me->token_, me->avatarUrl_, me->avatar_};
        // Nothing is saved or published yet: the disk and the sync keep the former account until
        // the profile read has succeeded.
        me->token_ = model->token;
        if (auto base = avatarBaseOf(reply.find("avatar"))) me->avatarUrl_ = *base;
        me->signInPending_ = true;
        // The second stage runs in a later turn of the main queue, once this reply handler has
        // returned. The lambda is mutable so that its captures can be moved out; const ones would
        // be copied.
        dispatch::asyncMain([weak, before = std::move(before), model, block]() mutable {
            if (auto again = weak.lock()) again->continueSignIn(std::move(before), std::move(model), std::move(block));
        });
    });
}

void ZYRAccountManager::continueSignIn(HeldAccount before, std::shared_ptr<ZYRLoginModel> model, ZYRLoginBlock block) {
    std::weak_ptr<ZYRAccountManager> weak = weak_from_this();
    // The profile callback is built before the download starts, so it shares this box and finds
    // the handle placed in it later. The box is still empty if the read ends at once.
    auto avatarTask = std::make_shared<std::shared_ptr<net::Task>>();
    // Only the profile read decides the outcome. The avatar download gets no block, and its
    // failure does not fail the sign-in.
    vistraneRefreshUserProfile([weak, before, model, block, avatarTask](bool success, const std::optional<fnd::Error>&,
                                                                       std::shared_ptr<const ZYRProfileModel>) {
        auto me = weak.lock();
        if (!me) return;
        // Cleared before saving. A picture that arrived earlier is in avatar_ and is saved just
        // below; one that arrives later sees false and saves itself.
        me->signInPending_ = false;
        if (success) {
            me->saveLoginInfoToDisk();
            if (block) block(true, std::nullopt, model);
            return;
        }
        // The pilot is told the sign-in failed: the account held before comes back.
        if (*avatarTask) (*avatarTask)->cancel();
        me->token_ = before.token;
        me->avatarUrl_ = before.avatarUrl;
        me->avatar_ = before.avatar;
        // The members were set directly and not through setUserProfile, so the sync's copy has to
        // be brought in line here.
        me->publishSyncAccount();
        if (block) block(false, std::nullopt, nullptr);
    });
    // With an empty token the callback has already run inside the call above and restored the
    // former account; a download now would belong to that one.
    if (!signInPending_) return;  // the read ended at once (no token)
    *avatarTask = vistraneRefreshUserAvatar({});
}

std::shared_ptr<net::Task> ZYRAccountManager::vistraneRegisterWithEmail(const std::string& email,
                                                                        const std::string& password,
                                                                        ZYRRegisterBlock block) {
    const fnd::Dictionary parameters{{"email", fnd::Value(email)}, {"password", fnd::Value(password)}};
    // The reply changes no member, so no weak pointer is captured here.
    return POST(kZYRSignUpPath, parameters, [block = std::move(block)](const fnd::Dictionary& reply,
                                                                       const std::optional<fnd::Error>& error) {
        if (error) {
            if (block) block(false, error, nullptr);
            return;
        }
        auto model = std::make_shared<ZYRRegisterModel>(reply);
        if (block) block(model->status_msg == kStatusOk, std::nullopt, model);
    });
}

// ---------------------------------------------------------------- the token check

std::shared_ptr<net::Task> ZYRAccountManager::vistraneCheckTokenValid(ZYRTokenCheckBlock block) {
    if (!isUserLogin()) {
        // Answered before the method returns, so a caller must be ready for its block at once. The
        // stored tokenStatus_ is not changed.
        if (block) block(false, ZYRTokenStatusInvalid, std::nullopt);
        return nullptr;
    }
    std::weak_ptr<ZYRAccountManager> weak = weak_from_this();
    return GET(kZYRTokenInfoPath, {{"token", fnd::Value(token_)}},
               [weak, block = std::move(block)](const fnd::Dictionary& reply, const std::optional<fnd::Error>& error) {
                   auto me = weak.lock();
                   if (!me) return;
                   if (error) {
                       // A failed request says nothing about the token: the block gets Unknown,
                       // and the last verdict stays in tokenStatus_.
                       if (block) block(false, ZYRTokenStatusUnknown, error);
                       return;
                   }
                   ZYRTokenStatus passed = ZYRTokenStatusUnknown;
                   // Status 0 gives Valid and 3 gives Invalid. A reply without a status passes
                   // Unknown to the block but keeps the earlier verdict in tokenStatus_.
                   if (hasStatus(reply)) {
                       me->tokenStatus_ = statusOf(reply) == 0 ? ZYRTokenStatusValid : ZYRTokenStatusInvalid;
                       passed = me->tokenStatus_;
                   }
                   // Posted for every reply, even when the verdict is the same as before.
                   postAccountNotification(ZYRAccountNotifyTypeTokenStatus);
                   if (block) block(true, passed, std::nullopt);
               });
}

// ---------------------------------------------------------------- the profile

std::shared_ptr<net::Task> ZYRAccountManager::vistraneRefreshUserProfile(ZYRProfileBlock block) {
    if (!isUserLogin()) {
        if (block) block(false, std::nullopt, nullptr);
        return nullptr;
    }
    std::weak_ptr<ZYRAccountManager> weak = weak_from_this();
    return GET(kZYRProfilePath, {{"token", fnd::Value(token_)}},
               [weak, block = std::move(block)](const fnd::Dictionary& reply, const std::optional<fnd::Error>& error) {
                   auto me = weak.lock();
                   if (!me) return;
                   if (error || isRefusal(reply)) {
                       // One call serves both cases: after a refusal the error is empty, so the
                       // block can tell it from a transport failure.
                       if (block) block(false, error, nullptr);
                       return;
                   }
                   // The held profile is const and may be shared with earlier blocks, so the reply
                   // is applied to a copy that then takes its place. This changes memory only; the
                   // sign-in saves in its own block.
                   auto profile = std::make_shared<ZYRProfileModel>(*me->userProfile_);
                   profile->updateWithData(reply);
                   me->setUserProfile(std::move(profile));
                   postAccountNotification(ZYRAccountNotifyTypeProfile);
                   if (block) block(true, std::nullopt, me->userProfile_);
               });
}

std::shared_ptr<net::Task> ZYRAccountManager::vistraneSetUserProfile(const ZYRProfileModel& profile,
                                                                     ZYRProfileBlock block) {
    if (!isUserLogin()) {
        if (block) block(false, std::nullopt, nullptr);
        return nullptr;
    }
    std::weak_ptr<ZYRAccountManager> weak = weak_from_this();
    // The argument is a reference that may be gone when the reply comes, so a copy travels with
    // the request.
    auto written = std::make_shared<const ZYRProfileModel>(profile);
    const fnd::Dictionary parameters{{"token", fnd::Value(token_)}, {"account", fnd::Value(profile.getApiParam())}};
    return PUT(kZYRProfilePath, parameters,
               [weak, written, block = std::move(block)](const fnd::Dictionary& reply,
                                                         const std::optional<fnd::Error>& error) {
                   auto me = weak.lock();
                   if (!me) return;
                   if (error || isRefusal(reply)) {
                       if (block) block(false, error, nullptr);
                       return;
                   }
                   // The written profile becomes the held one only after the service has accepted
                   // it; a failure leaves the former profile in place.
                   me->setUserProfile(written);
                   postAccountNotification(ZYRAccountNotifyTypeProfile);
                   if (block) block(true, std::nullopt, me->userProfile_);
                   me->saveLoginInfoToDisk();
               });
}

// ---------------------------------------------------------------- the avatar

std::shared_ptr<net::Task> ZYRAccountManager::vistraneRefreshUserAvatar(ZYRAvatarBlock block) {
    if (!isUserLogin() || avatarUrl_.empty()) {
        if (block) block(false, std::nullopt, nullptr);
        return nullptr;
    }
    std::weak_ptr<ZYRAccountManager> weak = weak_from_this();
    return dataTask(avatarDownloadURL(avatarUrl_), [weak, block = std::move(block)](
                                                       const net::Response& response,
                                                       const std::optional<fnd::Error>& error) {
        auto me = weak.lock();
        if (!me) return;
        if (error) {
            if (block) block(false, error, nullptr);
            return;
        }
        // A reply that is no picture, or one past the decoder's pixel budget, gives none.
        auto image = ui::Image::fromData(response.body);
        if (!image || image->isEmpty()) {
            if (block) block(false, std::nullopt, nullptr);
            return;
        }
        // From here avatar() returns the new picture, so both the block and the notification's
        // observers find it. The block runs first here, whereas an upload posts first.
        me->avatar_ = image;
        if (block) block(true, std::nullopt, image);
        postAccountNotification(ZYRAccountNotifyTypeAvatar);
        // Saving would also store token_, which a pending sign-in may still have to take back. The
        // sign-in then writes the picture together with the rest.
        if (!me->signInPending_) me->saveLoginInfoToDisk();
    });
}

std::shared_ptr<net::Task> ZYRAccountManager::vistraneSetUserAvatar(ZYRAvatarBlock block) {
    std::vector<std::uint8_t> png;
    // An empty buffer covers three cases with one test: no picture set, signed out, or nothing
    // encoded. Each ends in a failure without an error.
    if (avatar_ && isUserLogin()) png = avatar_->pngData();
    if (png.empty()) {
        if (block) block(false, std::nullopt, nullptr);
        return nullptr;
    }
    std::weak_ptr<ZYRAccountManager> weak = weak_from_this();
    // The form is filled from a stored callback, so the bytes are owned by a shared pointer that
    // the callback holds, and copying it does not copy the PNG.
    auto bytes = std::make_shared<fnd::Data>(std::move(png));
    return POST(
        kZYRAvatarUploadPath, {{"token", fnd::Value(token_)}},
        [bytes](net::MultipartForm& form) { form.addFile(kAvatarPartName, kAvatarPartFileName, kAvatarPartType, *bytes); },
        [weak, block = std::move(block)](const fnd::Dictionary& reply, const std::optional<fnd::Error>& error) {
            auto me = weak.lock();
            if (!me) return;
            if (error || isRefusal(reply)) {
                if (block) block(false, error, nullptr);
                return;
            }
            postAccountNotification(ZYRAccountNotifyTypeAvatar);
            if (block) block(true, std::nullopt, me->avatar_);
            // A picture given to setAvatar reaches the disk here, after the service has accepted
            // the upload.
            me->saveLoginInfoToDisk();
        });
}

// ---------------------------------------------------------------- refreshes

void ZYRAccountManager::refreshUserInfo() {
    // Cancelling first keeps an older reply from overwriting a newer one. Only the request started
    // by the last refreshUserInfo is affected, not a read that a sign-in or another caller
    // started.
    if (refreshProfileSession_) refreshProfileSession_->cancel();
    refreshProfileSession_ = vistraneRefreshUserProfile({});
}

void ZYRAccountManager::refreshUserAvatar() {
    if (refreshAvataSession_) refreshAvataSession_->cancel();
    // The handle becomes null when signed out or without an avatar address, since nothing is sent
    // then.
    refreshAvataSession_ = vistraneRefreshUserAvatar({});
}
