/*
 * Runs a web page inside the application with history arrows, a loading indicator and a button
 * that opens the page in the browser. Requests start in loadContentInWebView; the web view then
 * reports back through the delegate methods, which drive the indicator and the buttons. Because
 * disappearing replaces the page with a blank one, viewWillAppear has to request the start page
 * again.
 */
#include "community/usercenter/ZYRShopViewController.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "fnd/UserDefaults.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"
#include "ui/ScrollView.h"
#include "web/URLCache.h"

namespace {

constexpr double kStartPageTimeout = 60;

// The enabled flag only colours the fallback title: when the picture loads, the name the caller
// chose has already expressed the state.
void setButtonImage(ui::Button& button, const std::string& name, const char* fallbackTitle, bool enabled) {
    if (auto image = ui::Image::named(name)) {
        button.setImage(image, ui::ControlStateNormal);
        return;
    }
    // Without the picture, a drawn arrow in its place.
    button.setTitle(fallbackTitle, ui::ControlStateNormal);
    button.setTitleColor(enabled ? ui::Color::white() : ui::Color::rgb(110, 116, 124), ui::ControlStateNormal);
}

}  // namespace

ZYRShopViewController::ZYRShopViewController() = default;

std::string ZYRShopViewController::className() const { return "ZYRShopViewController"; }

std::string ZYRShopViewController::startPageAddress() {
    std::string host = web::hostOfSetting(fnd::UserDefaults::standard().stringForKey(kZYRStoreHostKey));
    // An empty result falls back to the default, so the address built below never lacks a host.
    if (host.empty()) host = kZYRStoreHostDefault;
    return "https://" + host + "/";
}

void ZYRShopViewController::registerOutlets(ui::OutletRegistry& r) {
    web::WebView::registerClass();
    r.outlet("barTitleLabel", barTitleLabel_);
    r.outlet("shopWebView", shopWebView_);
    r.outlet("loadingIndicatorView", loadingIndicatorView_);
    r.outlet("backButton", backButton_);
    r.outlet("goForwardButton", goForwardButton_);
    r.outlet("goBackwardButton", goBackwardButton_);
    r.outlet("openInBrowserButton", openInBrowserButton_);
    // The handlers capture a bare this, so they may run only while the controller is alive.
    r.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
    r.action("goForwardButtonAction:", [this](ui::Control&, const ui::Event*) { goForwardButtonAction(); });
    r.action("goBackwardButtonAction:", [this](ui::Control&, const ui::Event*) { goBackwardButtonAction(); });
    r.action("openInBrowserAction", [this](ui::Control&, const ui::Event*) { openInBrowserAction(); });
}

void ZYRShopViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    if (auto web = shopWebView()) {
        web->setContentMode(ui::ContentMode::Center);
        web->scrollView()->setScrollEnabled(true);
        web->scrollView()->setShowsHorizontalScrollIndicator(false);
        web->scrollView()->setShowsVerticalScrollIndicator(false);
        web->setOpaque(false);
        web->setSecureOnly(true);
        // The delegate interface is a separate base of this class, so the pointer crosses over
        // with a dynamic cast. It is set before the first request below, so that the start of that
        // load is reported too.
        web->setDelegate(std::dynamic_pointer_cast<web::WebViewDelegate>(shared_from_this()));
    }
    loadContentInWebView();
    if (auto back = backButton()) back->setTitleEdgeInsets({0, -30, 0, 0});
    // Nothing has been visited yet, so both arrows begin in their disabled look until
    // webViewDidStartLoad reads the real history.
    setHistoryImages(false, false);
    if (auto button = openInBrowserButton()) button->setHidden(true);
}

void ZYRShopViewController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    loadContentInWebView();
}

void ZYRShopViewController::viewWillDisappear(bool animated) {
    ZYRViewController::viewWillDisappear(animated);
    clearCacheAndLoadDefaultURL();
}

void ZYRShopViewController::loadContentInWebView() {
    // Worked out again for each request, so a changed host setting takes effect at the next
    // showing.
    url_ = startPageAddress();
    if (auto web = shopWebView())
        web->loadRequest(
            web::URLRequest(url_, web::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, kStartPageTimeout));
}

void ZYRShopViewController::clearCacheAndLoadDefaultURL() {
    auto web = shopWebView();
    if (!web) return;
    web->stopLoading();
    web::URLCache::shared().removeAllCachedResponses();
    // url_ is left alone, so requestedURL still gives the start page while the blank one shows.
    web->loadRequest(web::URLRequest("about:blank"));
}

// The names are stored before the buttons are touched, so the getters answer even when an outlet
// is missing or a picture does not load. With history behind but none ahead they become
// "goBackward_enable_icon" and "goForward_disable_icon".
void ZYRShopViewController::setHistoryImages(bool canGoBack, bool canGoForward) {
    backwardImage_ = canGoBack ? "goBackward_enable_icon" : "goBackward_disable_icon";
    forwardImage_ = canGoForward ? "goForward_enable_icon" : "goForward_disable_icon";
    if (auto b = goBackwardButton()) setButtonImage(*b, backwardImage_, "\u2039", canGoBack);
    if (auto f = goForwardButton()) setButtonImage(*f, forwardImage_, "\u203A", canGoForward);
}

void ZYRShopViewController::webViewDidStartLoad(web::WebView& webView) {
    setHistoryImages(webView.canGoBack(), webView.canGoForward());
    // What the previous page needed no longer counts; webViewDidFinishLoad decides again for the
    // new one.
    if (auto button = openInBrowserButton()) button->setHidden(true);
    auto indicator = loadingIndicatorView();
    // The hidden state doubles as the "not spinning" flag: several starts in a row animate once,
    // and the first finish or failure ends it.
    if (indicator && &webView == shopWebView().get() && indicator->isHidden()) {
        indicator->setHidden(false);
        indicator->startAnimating();
    }
}

void ZYRShopViewController::webViewDidFinishLoad(web::WebView& webView) {
    auto indicator = loadingIndicatorView();
    if (indicator && &webView == shopWebView().get() && !indicator->isHidden()) {
        indicator->stopAnimating();
        indicator->setHidden(true);
    }
    if (auto button = openInBrowserButton()) button->setHidden(!webView.pageNeedsBrowser());
}

// The browser button is not touched here: webViewDidStartLoad hid it, and only a finished page can
// show it again.
void ZYRShopViewController::webViewDidFailLoadWithError(web::WebView& webView, const fnd::Error&) {
    auto indicator = loadingIndicatorView();
    if (indicator && &webView == shopWebView().get() && !indicator->isHidden()) {
        indicator->stopAnimating();
        indicator->setHidden(true);
    }
}

void ZYRShopViewController::goForwardButtonAction() {
    if (auto web = shopWebView()) web->goForward();
}

void ZYRShopViewController::goBackwardButtonAction() {
    if (auto web = shopWebView()) web->goBack();
}

void ZYRShopViewController::openInBrowserAction() {
    if (auto web = shopWebView()) web->openInBrowser();
}

void ZYRShopViewController::backButtonAction() {
    analytics::logEvent("UserCenter_ShopView_Button_Back");
    // The fade goes on the superview's layer before the dismissal changes what that layer shows.
    // dismiss gets false so that no second animation runs on top of it.
    if (auto host = view()->superview()) host->layer()->addAnimation(transitionFadeWith(), "transition");
    dismiss(false);
}
