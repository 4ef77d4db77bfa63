/*
 * Signs the user in through a web page with the OAuth 2 authorization-code flow and keeps the
 * resulting tokens. The page loads the site's authorization address with a fresh state, catches
 * the redirect before it loads, checks the state, exchanges the code for tokens, fetches the
 * e-mail and stores the sign-in; every ending goes through finish(), which reports once. In later
 * runs the authentication object is read back from the secure store, and authorize() refreshes its
 * access token when it is about to run out. The flags started_, exchanging_ and finished_ keep
 * late page and network callbacks from acting twice.
 */
#include "community/sharing/ZYRYoutubeSignIn.h"

#include <algorithm>

#include "community/sharing/ZYRYoutubeService.h"
#include "crypto/Random.h"
#include "fnd/Console.h"
#include "fnd/PropertyList.h"
#include "fnd/SecureStore.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "net/Redaction.h"
#include "ui/NavigationController.h"

namespace {

// Tokens are refreshed this long before they run out.
constexpr double kExpiryMarginSeconds = 60;
constexpr std::size_t kStateBytes = 16;

// Callers take an empty result to mean that the setting is not configured.
std::string signInSetting(const char* key) { return fnd::UserDefaults::standard().stringForKey(key); }

fnd::Error signInError(int code, std::string message) {
    return fnd::Error{kZYRYoutubeSignInErrorDomain, code, std::move(message)};
}

// Common limits for the token and user-info requests. The method is left at its default, so the
// token requests set POST themselves. revokeToken builds its own request because it needs no JSON
// answer.
net::Request jsonRequest(std::string url) {
    net::Request r;
    r.url = std::move(url);
    r.expectJson = true;
    r.secureOnly = true;
    r.followRedirects = false;
    r.maxBodyBytes = ZYRYoutubeAuthentication::kMostReplyBytes;
    r.timeout = ZYRYoutubeAuthentication::kRequestTimeout;
    return r;
}

}  // namespace

namespace ZYRYoutubeSignIn {

// Tells a missing name (no value) from one without a value (empty string), and the last of several
// equal names wins. For "cb?code=a&code=b&error#top", "code" gives "b", "error" gives an empty
// string and "state" gives nothing.
std::optional<std::string> queryValue(const std::string& url, const std::string& name) {
    const auto question = url.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query(url);
    query = query.substr(question + 1);
    query = query.substr(0, query.find('#'));
    std::optional<std::string> found;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        // Without an "=", eq is npos and substr takes the whole pair as the name. Names are
        // decoded before the comparison, so an escaped spelling matches too.
        if (net::formDecode(pair.substr(0, eq)) == name)
            found = eq == std::string_view::npos ? std::string() : net::formDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return found;
}

}  // namespace ZYRYoutubeSignIn

// ---------------------------------------------------------------- the sign-in

ZYRYoutubeAuthentication::ZYRYoutubeAuthentication(std::string clientID, std::string clientSecret)
    : clientID_(std::move(clientID)), clientSecret_(std::move(clientSecret)) {}

// Returns an object even when nothing usable is stored. It then has no tokens, so isExpired() is
// true and authorize() fails at once for want of a refresh token; callers need not test for null.
std::shared_ptr<ZYRYoutubeAuthentication> ZYRYoutubeAuthentication::authForKeychainItemName(const std::string& name,
                                                                                           std::string clientID,
                                                                                           std::string clientSecret) {
    auto auth = std::make_shared<ZYRYoutubeAuthentication>(std::move(clientID), std::move(clientSecret));
    auth->keychainItemName_ = name;
    const auto stored = fnd::SecureStore::get(name, kZYRYoutubeSignInAccount);
    if (!stored) return auth;
    const auto item = fnd::json::parse(*stored);
    if (!item || !item->isDictionary()) {
        fnd::consoleLog("youtube: the stored sign-in does not read as one; signed out");
        return auth;
    }
    // These keys must stay the same as those saveToKeychainForName writes, or sign-ins already
    // stored lose the field.
    auth->accessToken_ = (*item)["access_token"].toString();
    auth->refreshToken_ = (*item)["refresh_token"].toString();
    auth->tokenType_ = (*item)["token_type"].toString();
    auth->userEmail_ = (*item)["email"].toString();
    auth->expirationDate_ = fnd::Date((*item)["expiration_date"].toDouble());
    return auth;
}

bool ZYRYoutubeAuthentication::removeAuthFromKeychainForName(const std::string& name) {
    return fnd::SecureStore::remove(name, kZYRYoutubeSignInAccount);
}

std::string ZYRYoutubeAuthentication::dataScope() {
    // The categories document's host is the data-feed root.
    std::string scheme = ZYRYoutubeService::categorySchemeURL();
    // For a data-feed root "host/", the scheme "host/schemas/2007/categories.cat" is cut back to
    // "host/" and the scope becomes "host/feeds/". It depends on the path categorySchemeURL()
    // appends, so the two must change together.
    const auto root = scheme.find("schemas/");
    return (root == std::string::npos ? scheme : scheme.substr(0, root)) + "feeds/";
}

// A token that runs out at second 1000 counts as expired from second 940, which leaves time for
// the request that uses it. Without an access token the date does not matter.
bool ZYRYoutubeAuthentication::isExpired() const {
    return accessToken_.empty() || fnd::Date::now().addingTimeInterval(kExpiryMarginSeconds).timeIntervalSince1970() >=
                                       expirationDate_.timeIntervalSince1970();
}

// Shared by the code exchange and the refresh. Nothing is changed when it returns false, so a
// failed refresh leaves the earlier tokens in place.
bool ZYRYoutubeAuthentication::takeTokenReply(const fnd::Value& reply) {
    if (!reply.isDictionary()) return false;
    const fnd::Value& token = reply["access_token"];
    if (!token.isString() || token.string().empty()) return false;
    accessToken_ = token.string();
    // Keeps the lifetime between 0 and 315,360,000 seconds (ten years of 365 days). A negative
    // value becomes 0, which makes the token expired at once; 3600 lets authorize() use it for
    // 3540 seconds before refreshing.
    const double expiresIn = std::clamp(reply["expires_in"].toDouble(), 0.0, 10.0 * 365 * 24 * 3600);
    expirationDate_ = fnd::Date::now().addingTimeInterval(expiresIn);
    // A reply may leave out the refresh token, as refresh replies often do. The old one is then
    // kept; overwriting it with an empty string would make the next refresh impossible.
    if (const auto refresh = reply["refresh_token"].toString(); !refresh.empty()) refreshToken_ = refresh;
    tokenType_ = reply["token_type"].toString();
    return true;
}

// The client ID and secret are not part of the item, so authForKeychainItemName has to be given
// them again. The e-mail must be set before this call to be stored with the tokens.
bool ZYRYoutubeAuthentication::saveToKeychainForName(const std::string& name) const {
    fnd::Dictionary item{{"access_token", accessToken_},
                         {"refresh_token", refreshToken_},
                         {"token_type", tokenType_},
                         {"email", userEmail_},
                         {"expiration_date", expirationDate_.timeIntervalSince1970()}};
    return fnd::SecureStore::set(name, kZYRYoutubeSignInAccount, fnd::json::serialize(fnd::Value(std::move(item))));
}

// The object must be owned by a shared_ptr, because the completion reaches it through
// weak_from_this(). The callback does not run if the object has gone or the request was cancelled.
// Otherwise it gets a general token error, and the detail goes to the log.
void ZYRYoutubeAuthentication::sendTokenRequest(std::vector<std::pair<std::string, std::string>> form, Done done) {
    net::Request r = jsonRequest(signInSetting(kZYRYouTubeTokenURLKey));
    r.method = "POST";
    r.form = std::move(form);
    std::weak_ptr<ZYRYoutubeAuthentication> weak = weak_from_this();
    refreshing_ = net::send(std::move(r), [weak, done](const net::Response& response,
                                                       const std::optional<fnd::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        self->refreshing_.reset();
        if (error && error->code == net::kErrorCancelled) return;
        // takeTokenReply comes last in the condition, so tokens are taken from a reply that
        // arrived without error and holds JSON.
        if (error || !response.json || !self->takeTokenReply(*response.json)) {
            fnd::consoleLog("youtube: the token request failed: %@",
                            error ? error->message : std::string("no access token in the reply"));
            if (done) done(signInError(kZYRYoutubeSignInTokenFailed, "the site gave no token"));
            return;
        }
        if (done) done(std::nullopt);
    });
}

// With a token still valid, or no refresh token, the callback runs before this method returns;
// after a refresh it runs later. Callers must cope with both orders.
void ZYRYoutubeAuthentication::authorize(Done done) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!isExpired()) {
        if (done) done(std::nullopt);
        return;
    }
    if (refreshToken_.empty()) {
        if (done) done(signInError(kZYRYoutubeSignInTokenFailed, "the sign-in has expired and cannot be refreshed"));
        return;
    }
    std::weak_ptr<ZYRYoutubeAuthentication> weak = weak_from_this();
    // A successful refresh is written back when an item name is set, since the reply may have
    // brought a new refresh token. Failing to store it is logged but does not fail the
    // authorization: the new token works for this run.
    sendTokenRequest({{"client_id", clientID_},
                      {"client_secret", clientSecret_},
                      {"refresh_token", refreshToken_},
                      {"grant_type", "refresh_token"}},
                     [weak, done](const fnd::OptionalError& error) {
                         auto self = weak.lock();
                         if (self && !error && !self->keychainItemName_.empty() &&
                             !self->saveToKeychainForName(self->keychainItemName_))
                             fnd::consoleLog("youtube: the refreshed sign-in could not be stored");
                         if (done) done(error);
                     });
}

// Sends the refresh token if there is one, else the access token. The tokens in memory and in the
// secure store are left alone; removeAuthFromKeychainForName is the separate step for the stored
// ones. False covers a missing token or address, a failed request and a status other than 200.
void ZYRYoutubeAuthentication::revokeToken(std::function<void(bool revoked)> done) {
    ZYR_ASSERT_MAIN_THREAD();
    const std::string token = refreshToken_.empty() ? accessToken_ : refreshToken_;
    const std::string url = signInSetting(kZYRYouTubeRevokeURLKey);
    if (token.empty() || url.empty()) {
        if (done) done(false);
        return;
    }
    net::Request r;
    r.method = "POST";
    r.url = url;
    r.form = {{"token", token}};
    r.secureOnly = true;
    r.followRedirects = false;
    r.maxBodyBytes = kMostReplyBytes;
    r.timeout = kRequestTimeout;
    net::send(std::move(r), [done](const net::Response& response, const std::optional<fnd::Error>& error) {
        if (error) fnd::consoleLog("youtube: the revoke at %@ failed: %@", net::redactedURL(response.url), error->message);
        if (done) done(!error && response.status == 200);
    });
}

// ---------------------------------------------------------------- the page

ZYRYoutubeSignInViewController::ZYRYoutubeSignInViewController(std::string scope, std::string clientID,
                                                               std::string clientSecret, std::string keychainItemName,
                                                               Finish finish)
    : scope_(std::move(scope)),
      keychainItemName_(std::move(keychainItemName)),
      finish_(std::move(finish)),
      auth_(std::make_shared<ZYRYoutubeAuthentication>(std::move(clientID), std::move(clientSecret))) {
    // Lets a later authorize() on this same object store its refreshed tokens under the item the
    // page saves to.
    auth_->setKeychainItemName(keychainItemName_);
}

// Stops the work without calling the finish handler. The request completions hold the page weakly,
// so one that still arrives finds nothing to act on.
ZYRYoutubeSignInViewController::~ZYRYoutubeSignInViewController() {
    if (task_) task_->cancel();
    if (webView_) webView_->stopLoading();
}

// Normalized in the same way as the addresses it is compared with; comparing the raw setting could
// miss a redirect that differs in spelling alone.
std::string ZYRYoutubeSignInViewController::redirectPrefix() {
    return web::normalizedURL(signInSetting(kZYRYouTubeRedirectURLKey));
}

// state_ must be set before this is called. A base address that already has a query is continued
// with "&", otherwise "?" starts one.
std::string ZYRYoutubeSignInViewController::authorizationURL() const {
    std::string base = signInSetting(kZYRYouTubeAuthURLKey);
    const net::Pairs query{{"response_type", "code"},
                           {"client_id", auth_->clientID()},
                           {"redirect_uri", signInSetting(kZYRYouTubeRedirectURLKey)},
                           {"scope", scope_},
                           {"state", state_}};
    return base + (base.find('?') == std::string::npos ? "?" : "&") + net::formEncode(query);
}

void ZYRYoutubeSignInViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white());
    webView_ = std::make_shared<web::WebView>(view()->bounds());
    webView_->setSecureOnly(true);
    webView_->setDelegate(std::dynamic_pointer_cast<web::WebViewDelegate>(shared_from_this()));
    view()->addSubview(webView_);
}

void ZYRYoutubeSignInViewController::viewDidLayoutSubviews() {
    ZYRViewController::viewDidLayoutSubviews();
    if (webView_) webView_->setFrame(view()->bounds());
}

void ZYRYoutubeSignInViewController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    // The page can appear more than once. A second load would replace the state the site is about
    // to send back.
    if (started_ || finished_) return;
    started_ = true;
    if (signInSetting(kZYRYouTubeAuthURLKey).empty() || signInSetting(kZYRYouTubeTokenURLKey).empty() ||
        signInSetting(kZYRYouTubeRedirectURLKey).empty() || auth_->clientID().empty()) {
        fnd::consoleLog("youtube: the sign-in settings are incomplete");
        finish(signInError(kZYRYoutubeSignInNotConfigured, "the sign-in is not configured"));
        return;
    }
    // A new state for each sign-in: a redirect must bring it back.
    state_ = crypto::randomHex(kStateBytes);
    webView_->loadRequest(web::URLRequest(authorizationURL(), web::URLRequestCachePolicy::ReloadIgnoringLocalCacheData));
}

void ZYRYoutubeSignInViewController::viewDidDisappear(bool animated) {
    // When finish() itself pops the page, finished_ is already set and this reports nothing more.
    ZYRViewController::viewDidDisappear(animated);
    // Left (popped) before the end.
    if (!finished_ && started_) finish(signInError(kZYRYoutubeSignInWindowClosed, "the sign-in page was closed"));
}

void ZYRYoutubeSignInViewController::cancelAction() {
    if (!finished_) finish(signInError(kZYRYoutubeSignInWindowClosed, "the sign-in page was closed"));
}

bool ZYRYoutubeSignInViewController::webViewShouldStartLoadWithRequest(web::WebView&, const web::URLRequest& request,
                                                                       web::NavigationType) {
    const std::string prefix = redirectPrefix();
    const std::string url = web::normalizedURL(request.url);
    // A prefix is compared because the site appends its answer as a query: "app:/done" matches
    // "app:/done?code=x&state=y". An address shorter than the prefix compares unequal and loads
    // normally.
    if (prefix.empty() || url.compare(0, prefix.size(), prefix) != 0) return true;
    handleRedirect(url);
    return false;  // the redirect address is never loaded
}

void ZYRYoutubeSignInViewController::webViewDidFailLoadWithError(web::WebView&, const fnd::Error& error) {
    // Our own refusal of the redirect, or a load we ended.
    if (finished_ || exchanging_ || error.code == web::kErrorFrameLoadInterrupted || error.code == net::kErrorCancelled)
        return;
    fnd::consoleLog("youtube: the sign-in page failed: %@", error.message);
    finish(signInError(kZYRYoutubeSignInPageFailed, "the sign-in page did not load"));
}

// The state is checked before anything else in the answer is read, so neither an error nor a code
// is accepted from a redirect that does not belong to this page.
void ZYRYoutubeSignInViewController::handleRedirect(const std::string& url) {
    if (finished_ || exchanging_) return;
    const std::string expected = state_;
    state_.clear();  // compared once
    const auto state = ZYRYoutubeSignIn::queryValue(url, "state");
    // The test for an empty expected state is needed: without it, a redirect with a bare "state="
    // would match a state that was already cleared.
    if (expected.empty() || !state || *state != expected) {
        fnd::consoleLog("youtube: a sign-in redirect with another state was refused");
        finish(signInError(kZYRYoutubeSignInStateMismatch, "the sign-in answer is not for this page"));
        return;
    }
    // The presence of the name is enough, so "error" without a value also counts as a refusal.
    if (const auto denied = ZYRYoutubeSignIn::queryValue(url, "error")) {
        fnd::consoleLog("youtube: the site refused the sign-in: %@", fnd::printable(*denied));
        finish(signInError(kZYRYoutubeSignInDenied, "the site refused the sign-in"));
        return;
    }
    const auto code = ZYRYoutubeSignIn::queryValue(url, "code");
    if (!code || code->empty()) {
        finish(signInError(kZYRYoutubeSignInNoCode, "the sign-in answer holds no code"));
        return;
    }
    exchangeCode(*code);
}

void ZYRYoutubeSignInViewController::exchangeCode(const std::string& code) {
    // Set before stopLoading(), so a load failure caused by stopping is ignored and a second
    // redirect is dropped. It stays set through the user-info request until finish().
    exchanging_ = true;
    webView_->stopLoading();
    net::Request r = jsonRequest(signInSetting(kZYRYouTubeTokenURLKey));
    r.method = "POST";
    // OAuth 2 requires the redirect_uri here to equal the one sent in authorizationURL(); both
    // read the same setting, unnormalized.
    r.form = {{"code", code},
              {"client_id", auth_->clientID()},
              {"client_secret", auth_->clientSecret()},
              {"redirect_uri", signInSetting(kZYRYouTubeRedirectURLKey)},
              {"grant_type", "authorization_code"}};
    std::weak_ptr<ZYRYoutubeSignInViewController> weak =
        std::dynamic_pointer_cast<ZYRYoutubeSignInViewController>(shared_from_this());
    task_ = net::send(std::move(r), [weak](const net::Response& response, const std::optional<fnd::Error>& error) {
        auto self = weak.lock();
        if (!self || self->finished_) return;
        // This request is done, so the handle is dropped before finish() could cancel it or
        // fetchUserInfo() puts the next one there.
        self->task_.reset();
        if (error || !response.json || !self->auth_->takeTokenReply(*response.json)) {
            fnd::consoleLog("youtube: the code exchange failed: %@",
                            error ? error->message : std::string("no access token in the reply"));
            self->finish(signInError(kZYRYoutubeSignInTokenFailed, "the site gave no token"));
            return;
        }
        self->fetchUserInfo();
    });
}

// Nothing has been stored up to this point, so a failure here leaves an earlier stored sign-in as
// it was and the new tokens are not handed on.
void ZYRYoutubeSignInViewController::fetchUserInfo() {
    net::Request r = jsonRequest(signInSetting(kZYRYouTubeUserInfoURLKey));
    r.headers = {{"Authorization", "Bearer " + auth_->accessToken()}};
    std::weak_ptr<ZYRYoutubeSignInViewController> weak =
        std::dynamic_pointer_cast<ZYRYoutubeSignInViewController>(shared_from_this());
    task_ = net::send(std::move(r), [weak](const net::Response& response, const std::optional<fnd::Error>& error) {
        auto self = weak.lock();
        if (!self || self->finished_) return;
        self->task_.reset();
        const std::string email = response.json ? (*response.json)["email"].toString() : std::string();
        if (error || email.empty()) {
            fnd::consoleLog("youtube: the pilot's e-mail could not be fetched: %@",
                            error ? error->message : std::string("no \"email\" in the reply"));
            self->finish(signInError(kZYRYoutubeSignInUserInfoFailed, "the site did not name the account"));
            return;
        }
        self->auth_->setUserEmail(email);
        // A store failure does not undo the sign-in: the caller still receives it, but a later run
        // will not find it in the secure store.
        if (!self->auth_->saveToKeychainForName(self->keychainItemName_))
            fnd::consoleLog("youtube: the sign-in could not be stored");
        self->finish(std::nullopt);
    });
}

// The first call wins and later ones return at once. finished_ is set before the rest because
// stopping the load and popping the page can call back into this object, where the flag is tested.
void ZYRYoutubeSignInViewController::finish(const fnd::OptionalError& error) {
    if (finished_) return;
    finished_ = true;
    exchanging_ = false;
    state_.clear();
    if (task_) task_->cancel();
    task_.reset();
    if (webView_) webView_->stopLoading();
    // Popping may release the navigation controller's reference, possibly the last one, while the
    // handler below still receives *this.
    auto keep = shared_from_this();
    // Pops when this page is on top; otherwise, as when the user has already gone back, another
    // page would be removed.
    if (auto* nav = navigationController(); nav && nav->topViewController().get() == this) nav->popViewController(true);
    // Moved out so that whatever the handler captured is released when this call ends, not when
    // the page is destroyed.
    auto done = std::move(finish_);
    if (done) done(*this, error ? nullptr : auth_, error);
}
