/*
 * Runs a web sign-in that ends in a redirect back to the application. Loading the view draws a
 * random state into the shared client, and each showing loads the authorize address built from
 * that state and the settings. Each request of the web view then passes through
 * webViewShouldStartLoadWithRequest, which lets ordinary pages load and stops an address that
 * begins with the redirect prefix. The state in that address is compared with the client's, the
 * code goes to the client, and the delegate is told the outcome.
 */
#include "community/sharing/ZYRYoukuAuthorizationViewController.h"

#include "community/sharing/YoukuUploader.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "crypto/Random.h"
#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "net/Redaction.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/LayoutResource.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"
#include "web/URLRequest.h"

namespace youkuAuthorization {

constexpr std::size_t kStateBytes = 16;

std::string setting(const char* key) { return fnd::UserDefaults::standard().stringForKey(key); }

}  // namespace youkuAuthorization

std::string ZYRYoukuAuthorizationViewController::signInAddress(const std::string& state) {
    using youkuAuthorization::setting;
    std::string base = setting(YoukuUploader::kAPIBaseURLKey);
    if (base.empty()) base = YoukuUploader::kDefaultAPIBaseURL;
    const std::string clientID = setting(kZYRYoukuClientIDKey), redirect = setting(kZYRYoukuRedirectURLKey);
    // An empty state is refused like an empty setting, because the check of the redirect never
    // accepts an empty expected state.
    if (state.empty() || clientID.empty() || redirect.empty()) return {};
    // The paths carry no leading slash, so a base of "host/api" becomes "host/api/" while
    // "host/api/" stays as it is.
    if (base.back() != '/') base += '/';
    return base + kZYRYoukuAuthorizePath + "?response_type=code&client_id=" + net::percentEncode(clientID) +
           "&state=" + net::percentEncode(state) + "&redirect_uri=" + net::percentEncode(redirect);
}

// An empty result means that neither setting is filled; the load check then takes no address for
// the redirect.
std::string ZYRYoukuAuthorizationViewController::redirectPrefix() {
    std::string prefix = youkuAuthorization::setting(kZYRYoukuRedirectPrefixKey);
    if (prefix.empty()) {
        const std::string redirect = youkuAuthorization::setting(kZYRYoukuRedirectURLKey);
        if (!redirect.empty()) prefix = web::normalizedURL(redirect);
    }
    return prefix;
}

// For "app:/cb?code=a%20b&state=1&state=2?x" the query is "code=a%20b&state=1&state=2", so "state"
// gives "2" and "code" gives "a b". A value ends at its second "=", so "code=a=b" gives "a". A
// piece without "=" is skipped, and a name that is not found gives nullopt, which differs from the
// empty text of "code=".
std::optional<std::string> ZYRYoukuAuthorizationViewController::extractGetParameter(const std::string& name,
                                                                                  const std::string& urlString) {
    const auto mark = urlString.find('?');
    if (mark == std::string::npos) return std::nullopt;
    const auto end = urlString.find('?', mark + 1);
    const std::string query =
        urlString.substr(mark + 1, end == std::string::npos ? std::string::npos : end - mark - 1);
    std::optional<std::string> found;
    std::size_t start = 0;
    // The last piece sets start to one past the end, which stops the loop: "a=1" has size 3, so
    // amp is 3 and start becomes 4.
    while (start <= query.size()) {
        auto amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        const std::string piece = query.substr(start, amp - start);
        const auto eq = piece.find('=');
        if (eq != std::string::npos && piece.substr(0, eq) == name) {
            const auto second = piece.find('=', eq + 1);
            found = net::formDecode(
                piece.substr(eq + 1, second == std::string::npos ? std::string::npos : second - eq - 1));
        }
        start = amp + 1;
    }
    return found;
}

void ZYRYoukuAuthorizationViewController::registerOutlets(ui::OutletRegistry& r) {
    web::WebView::registerClass();
    r.outlet("authenticationWebView", authenticationWebView_);
    r.outlet("loadingIndicatorView", loadingIndicatorView_);
}

// The state lives in the shared client, not in this page, so a new draw replaces the one any
// earlier page was waiting for.
void ZYRYoukuAuthorizationViewController::drawState() {
    ZYRYoukuAPIClient::sharedClient()->setRequestState(crypto::randomHex(youkuAuthorization::kStateBytes));
}

// Called at load and again at each showing; an item already in place makes the later calls do
// nothing.
void ZYRYoukuAuthorizationViewController::installCancelItem() {
    // Its view may load before the form pushes it: the item then comes with the first showing.
    if (!navigationController() || navigationItem()->leftBarButtonItem()) return;
    std::weak_ptr<ZYRYoukuAuthorizationViewController> weak =
        std::static_pointer_cast<ZYRYoukuAuthorizationViewController>(self());
    auto cancel = ui::BarButtonItem::systemItem(ui::BarButtonSystemItem::Cancel);
    // The action holds the page weakly, since the page's own navigation item keeps the button and
    // a strong capture would form a cycle.
    cancel->setAction([weak](ui::BarButtonItem&) {
        if (auto me = weak.lock()) me->backAction();
    });
    navigationItem()->setLeftBarButtonItem(cancel);
}

void ZYRYoukuAuthorizationViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    std::weak_ptr<ZYRYoukuAuthorizationViewController> weak =
        std::static_pointer_cast<ZYRYoukuAuthorizationViewController>(self());
    installCancelItem();
    if (auto web = authenticationWebView()) {
        web->setSecureOnly(true);
        // The delegate must be in place before viewDidAppear loads the first request, or the
        // redirect would not be caught.
        web->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(weak.lock()));
    }
    drawState();
}

void ZYRYoukuAuthorizationViewController::viewWillLayoutSubviews() {
    ZYRViewController::viewWillLayoutSubviews();
    if (auto web = authenticationWebView()) web->setFrame(view()->bounds());
}

void ZYRYoukuAuthorizationViewController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void ZYRYoukuAuthorizationViewController::viewDidAppear(bool animated) {
    ZYRViewController::viewDidAppear(animated);
    installCancelItem();
    auto client = ZYRYoukuAPIClient::sharedClient();
    // A state compared once is dropped: each showing is a sign-in of its own.
    if (client->requestState().empty()) drawState();
    const std::string address = signInAddress(client->requestState());
    if (address.empty()) {
        fnd::consoleLog("youku: the sign-in page lacks a setting (base address, client id or redirect)");
        return;
    }
    // Loaded at every showing, so coming back to the page begins the sign-in again from the
    // authorize address.
    if (auto web = authenticationWebView()) web->loadRequest(web::URLRequest(address));
    if (auto indicator = loadingIndicatorView()) {
        indicator->setHidden(false);
        indicator->startAnimating();
    }
}

void ZYRYoukuAuthorizationViewController::backAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // The action or the pop may drop the last outside reference to this page, so it holds itself
    // until the method returns.
    auto keep = self();
    if (backButtonAction_) {
        // A copy is called, so the stored block may be replaced while it runs.
        auto action = backButtonAction_;
        action();
    }
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

bool ZYRYoukuAuthorizationViewController::webViewShouldStartLoadWithRequest(web::WebView&, const web::URLRequest& request,
                                                                           web::NavigationType) {
    const std::string& url = request.url;
    const std::string prefix = redirectPrefix();
    // Searching backwards from position 0 can match only at the start, so a prefix that appears
    // later in the address, as in a query value, does not count.
    handlingRedirectURL_ = !prefix.empty() && url.rfind(prefix, 0) == 0;
    if (!handlingRedirectURL_) return true;
    auto keep = self();
    auto client = ZYRYoukuAPIClient::sharedClient();
    const std::string expected = client->requestState();
    // Compared once: a second redirect of the same sign-in is not taken.
    client->setRequestState({});
    // A redirect without a state parameter gives nullopt and fails the comparison below just as a
    // wrong state does.
    const auto state = extractGetParameter("state", url);
    const bool outcome = !expected.empty() && state && *state == expected;
    if (outcome) {
        client->setAuthorizationCode(extractGetParameter("code", url).value_or(std::string()));
        // The code must be set before this call, since the exchange works from it. With a token
        // already held the code is only stored.
        if (client->access_token().empty()) client->requestAccessToken();
    } else {
        fnd::consoleLog("youku: a sign-in redirect without this sign-in's state: " + net::redactedURL(url));
    }
    // Told on a refusal as well. A true outcome speaks for the state alone; the result of the
    // exchange comes through the client's finish block.
    if (auto d = delegate_.lock()) d->youkuAuthenticationFinishInViewController(*this, outcome);
    // The redirect address is meant for the application, so the web view must not open it.
    return false;
}

void ZYRYoukuAuthorizationViewController::webViewDidFinishLoad(web::WebView& webView) {
    if (auto indicator = loadingIndicatorView()) indicator->setHidden(true);
    if (ui::Device::isPad()) webView.stringByEvaluatingJavaScriptFromString(kViewportScript);
}

// A failed load hides the indicator too, which would otherwise keep turning over the page.
void ZYRYoukuAuthorizationViewController::webViewDidFailLoadWithError(web::WebView&, const fnd::Error&) {
    if (auto indicator = loadingIndicatorView()) indicator->setHidden(true);
}
