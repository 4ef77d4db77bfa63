/*
 * Keeps one web view with the support chat and lends it to whichever container asks. The view is
 * built by the first call that needs it, and displaying it loads the page only the first time, so
 * reopening the chat keeps the page as it was. The address is put together from the user defaults
 * at each load, so a changed setting counts from the next load on.
 */
#include "community/support/ZYRLive800Manager.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"
#include "web/URLRequest.h"

namespace {

constexpr const char* kChatPath = "/live800/chatClient/chatbox.jsp";
// The subject: "mobile phone" in two Chinese characters, then "APP".
constexpr const char* kChatQueryTail = "&prechatinfoexist=1&subject=%E6%89%8B%E6%9C%BAAPP";

// A setting's value as one query value: unreserved characters kept.
std::string queryValue(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: a signed 0xE6 would be negative and index outside the table. As
    // it is, 0xE6 gives 14 and 6, so "%E6", and '&' (0x26) gives "%26".
    for (unsigned char c : text) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (kept) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<ZYRLive800Manager> ZYRLive800Manager::sharedClient() { return fnd::singleton<ZYRLive800Manager>(); }

std::string ZYRLive800Manager::chatAddress() {
    auto& defaults = fnd::UserDefaults::standard();
    // Encoding keeps a setting such as "a&b" one value, "a%26b", instead of starting a new
    // parameter. The tail is encoded already and must not pass through queryValue, which would
    // turn its "%E6" into "%25E6".
    return "https://" + web::hostOfSetting(defaults.stringForKey(kZYRLiveChatHostKey)) + kChatPath +
           "?jid=" + queryValue(defaults.stringForKey(kZYRLiveChatJidKey)) +
           "&companyID=" + queryValue(defaults.stringForKey(kZYRLiveChatCompanyIDKey)) + kChatQueryTail;
}

const std::shared_ptr<web::WebView>& ZYRLive800Manager::live800Webview() {
    ZYR_ASSERT_MAIN_THREAD();
    if (webView_) return webView_;
    ui::Window* window = ui::Window::keyWindow();
    // Without a key window the size is zero, which does no lasting harm, as showing the view sets
    // its frame anew.
    const ui::Size size = window ? window->bounds().size : ui::Size{};
    web::WebView::registerClass();
    webView_ = std::make_shared<web::WebView>(ui::Rect{{0, 0}, size});
    webView_->setDelegate(weak_from_this());
    webView_->setContentMode(ui::ContentMode::Center);
    webView_->scrollView()->setScrollEnabled(true);
    webView_->scrollView()->setShowsHorizontalScrollIndicator(false);
    webView_->scrollView()->setShowsVerticalScrollIndicator(false);
    webView_->setOpaque(false);
    webView_->setSecureOnly(true);
    return webView_;
}

void ZYRLive800Manager::showLive800WebViewWithSuperView(ui::View& container, const ui::Rect& bar) {
    const auto& web = live800Webview();
    const ui::Size size = container.bounds().size;
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad)
        web->setFrame({bar.origin.x, bar.size.height, size.width, size.height + kPadExtraHeight});
    else
        web->setFrame({bar.origin.x, bar.size.height, size.width, size.height - bar.size.height});
    container.addSubview(web);
    // The flag says that a load was asked for, not that it finished.
    if (!hasLoadedRequest_) {
        loadContentInWebView();
        hasLoadedRequest_ = true;
    }
}

void ZYRLive800Manager::loadContentInWebView() {
    live800Webview()->loadRequest(
        web::URLRequest(chatAddress(), web::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, kPageTimeout));
}

// Loads whether or not a page is already there, which is what replaces the current chat page.
void ZYRLive800Manager::startNewLive800Chat() { loadContentInWebView(); }

void ZYRLive800Manager::goForward() {
    const auto& web = live800Webview();
    if (web->canGoForward()) web->goForward();
}

void ZYRLive800Manager::goBackward() {
    const auto& web = live800Webview();
    if (web->canGoBack()) web->goBack();
}
