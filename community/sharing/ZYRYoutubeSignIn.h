#pragma once
// The first video site's web sign-in, ours, on the web view: the
// authorization address (response_type=code, client id, redirect address,
// scope and a fresh random state, each percent-encoded) shown in a pushed
// page; the redirect caught by the prefix of the redirect address as the web
// view reports it (never loaded); the state compared once and dropped; the
// code exchanged for tokens; the e-mail fetched with the bearer token; the
// sign-in stored as one secure-store item. A stored sign-in authorizes while
// it holds a token, refreshed with its refresh token when expired; signing
// out removes the item and revokes the token. Leaving the page before the
// end is an error. Tokens, codes and secrets are never logged. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Date.h"
#include "fnd/Error.h"
#include "fnd/Value.h"
#include "web/WebView.h"

namespace net {
class Task;
}

// Settings (ZYRConfig.plist; the fakes set the addresses).
inline constexpr const char* kZYRYouTubeAuthURLKey = "ZYRYouTubeAuthURL";
inline constexpr const char* kZYRYouTubeTokenURLKey = "ZYRYouTubeTokenURL";
inline constexpr const char* kZYRYouTubeUserInfoURLKey = "ZYRYouTubeUserInfoURL";
inline constexpr const char* kZYRYouTubeRevokeURLKey = "ZYRYouTubeRevokeURL";
inline constexpr const char* kZYRYouTubeRedirectURLKey = "ZYRYouTubeRedirectURL";
inline constexpr const char* kZYRYouTubeClientIDKey = "ZYRYouTubeClientID";
inline constexpr const char* kZYRYouTubeClientSecretKey = "ZYRYouTubeClientSecret";
// The stored sign-in: the secure-store item (service, account).
inline constexpr const char* kZYRYoutubeKeychainItemName = "ZYRDrone";
inline constexpr const char* kZYRYoutubeSignInAccount = "oauth2";

inline constexpr const char* kZYRYoutubeSignInErrorDomain = "ZYRYoutubeSignInErrorDomain";
enum ZYRYoutubeSignInError : int {
    kZYRYoutubeSignInWindowClosed = -1000,  // the page was left before the end
    kZYRYoutubeSignInStateMismatch = -1001, // a redirect with another state (forged or stale)
    kZYRYoutubeSignInDenied = -1002,        // the site answered an error (access_denied)
    kZYRYoutubeSignInNoCode = -1003,
    kZYRYoutubeSignInTokenFailed = -1004,   // the exchange or the refresh gave no token
    kZYRYoutubeSignInUserInfoFailed = -1005,
    kZYRYoutubeSignInNotConfigured = -1006, // a setting is missing
    kZYRYoutubeSignInPageFailed = -1007,    // the sign-in page did not load
};

// A sign-in: its tokens, their expiry and the pilot's e-mail there.
class ZYRYoutubeAuthentication : public std::enable_shared_from_this<ZYRYoutubeAuthentication> {
public:
    // Token replies are a small JSON object each.
    static constexpr std::size_t kMostReplyBytes = 64 * 1024;
    static constexpr double kRequestTimeout = 30;
    using Done = std::function<void(const fnd::OptionalError& error)>;

    ZYRYoutubeAuthentication(std::string clientID, std::string clientSecret);
    // The sign-in stored under that item name, or an empty one (nothing
    // stored, or an item that does not read as one).
    static std::shared_ptr<ZYRYoutubeAuthentication> authForKeychainItemName(const std::string& name,
                                                                             std::string clientID,
                                                                             std::string clientSecret);
    // Removes the stored sign-in; false when none was there.
    static bool removeAuthFromKeychainForName(const std::string& name);
    // The data interface's authorization scope: its data-feed root + "feeds/".
    static std::string dataScope();

    // It holds an access or a refresh token.
    bool canAuthorize() const { return !accessToken_.empty() || !refreshToken_.empty(); }
    // The access token is missing or past its expiry (a minute early).
    bool isExpired() const;
    const std::string& userEmail() const { return userEmail_; }
    const std::string& accessToken() const { return accessToken_; }
    const std::string& refreshToken() const { return refreshToken_; }
    fnd::Date expirationDate() const { return expirationDate_; }

    // A valid access token: at once when held, else after a refresh (then stored).
    void authorize(Done done);
    // Revokes the refresh (else the access) token at the site; `done` says whether it answered 200.
    void revokeToken(std::function<void(bool revoked)> done = {});
    // Writes the one item; false when the store could not be written.
    bool saveToKeychainForName(const std::string& name) const;

    // The sign-in page's steps (also tests).
    // Takes access_token, expires_in, refresh_token (kept when absent) and token_type; false without a token.
    bool takeTokenReply(const fnd::Value& reply);
    void setUserEmail(std::string email) { userEmail_ = std::move(email); }
    const std::string& clientID() const { return clientID_; }
    const std::string& clientSecret() const { return clientSecret_; }
    // Where a refresh is stored back.
    void setKeychainItemName(std::string name) { keychainItemName_ = std::move(name); }

private:
    void sendTokenRequest(std::vector<std::pair<std::string, std::string>> form, Done done);
    std::string clientID_, clientSecret_;
    std::string accessToken_, refreshToken_, tokenType_, userEmail_;
    fnd::Date expirationDate_;
    std::string keychainItemName_;  // where it was read from: a refresh is stored back there
    std::shared_ptr<net::Task> refreshing_;
};

// The pushed sign-in page.
class ZYRYoutubeSignInViewController : public ZYRViewController, public web::WebViewDelegate {
public:
    // The sign-in, or the error; runs once, after the page was popped.
    using Finish = std::function<void(ZYRYoutubeSignInViewController& controller,
                                      std::shared_ptr<ZYRYoutubeAuthentication> auth,
                                      const fnd::OptionalError& error)>;

    ZYRYoutubeSignInViewController(std::string scope, std::string clientID, std::string clientSecret,
                                   std::string keychainItemName, Finish finish);
    ~ZYRYoutubeSignInViewController() override;
    std::string className() const override { return "ZYRYoutubeSignInViewController"; }

    // The address loaded: every value percent-encoded, the state of this load.
    std::string authorizationURL() const;
    // The redirect address as the web view reports addresses (normalised).
    static std::string redirectPrefix();
    // The state drawn for the page shown; empty once a redirect used it.
    const std::string& requestState() const { return state_; }
    bool hasFinished() const { return finished_; }
    std::shared_ptr<web::WebView> webView() const { return webView_; }
    void cancelAction();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    bool webViewShouldStartLoadWithRequest(web::WebView&, const web::URLRequest&, web::NavigationType) override;
    void webViewDidFailLoadWithError(web::WebView&, const fnd::Error& error) override;

private:
    void handleRedirect(const std::string& url);
    void exchangeCode(const std::string& code);
    void fetchUserInfo();
    void finish(const fnd::OptionalError& error);

    std::string scope_, keychainItemName_;
    Finish finish_;
    std::shared_ptr<ZYRYoutubeAuthentication> auth_;
    std::shared_ptr<web::WebView> webView_;
    std::shared_ptr<net::Task> task_;
    std::string state_;
    bool started_ = false;   // the page was asked for
    bool finished_ = false;
    bool exchanging_ = false;
};

namespace ZYRYoutubeSignIn {
// The value of `name` in the query of `url` ("+" a blank, percent-decoded; the last one wins); none when absent.
std::optional<std::string> queryValue(const std::string& url, const std::string& name);
}  // namespace ZYRYoutubeSignIn
