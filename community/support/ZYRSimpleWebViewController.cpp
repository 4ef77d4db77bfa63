/*
 * Shows one web page in a navigation screen with a Back button and a loading indicator.
 * viewDidLoad builds the bar and becomes the web view's delegate, loadRequestWithURLString starts
 * a page, and the load callbacks then switch the indicator and the open-in-browser button. Back
 * dismisses the screen and afterwards blanks the page, so a reused controller does not start out
 * on the old one.
 */
#include "community/support/ZYRSimpleWebViewController.h"

#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/LayoutResource.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Strings.h"
#include "web/URLCache.h"

void ZYRSimpleWebViewController::registerOutlets(ui::OutletRegistry& r) {
    web::WebView::registerClass();
    r.outlet("webView", webView_);
    r.outlet("openInBrowserButton", openInBrowserButton_);
    r.action("openInBrowserAction", [this](ui::Control&, const ui::Event*) { openInBrowserAction(); });
}

void ZYRSimpleWebViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    view()->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    auto back = ui::BarButtonItem::titled(ui::localizedString("common_back"), ui::BarButtonItemStyle::Bordered);
    // The bar item belongs to this controller's navigation item, so a strong capture in its action
    // would form a cycle and keep the controller alive.
    std::weak_ptr<ZYRSimpleWebViewController> weak =
        std::dynamic_pointer_cast<ZYRSimpleWebViewController>(shared_from_this());
    back->setAction([weak](ui::BarButtonItem&) {
        if (auto me = weak.lock()) me->backButtonAction();
    });
    navigationItem()->setLeftBarButtonItem(back);
    loadingActivityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    loadingActivityIndicator_->startAnimating();
    navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(loadingActivityIndicator_));
    showIndicator(true);
    if (auto web = webView()) {
        web->setFrame(view()->bounds());
        web->setOpaque(true);
        web->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(weak.lock()));
    }
    // Stays hidden until a finished page says that it needs the browser.
    if (auto button = openInBrowserButton()) button->setHidden(true);
}

void ZYRSimpleWebViewController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    // The bar with Back and the indicator.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void ZYRSimpleWebViewController::viewDidLayoutSubviews() {
    ZYRViewController::viewDidLayoutSubviews();
    if (auto web = webView()) web->setFrame(view()->bounds());
}

// Call this once the view is loaded: without a web view the address is only stored, and
// viewDidLoad starts no load itself.
void ZYRSimpleWebViewController::loadRequestWithURLString(const std::string& url) {
    url_ = url;
    if (auto web = webView()) web->loadRequest(web::URLRequest(url));
}

void ZYRSimpleWebViewController::resetWebViewContent() {
    // The cache is shared, so emptying it also affects other users of it, not just this page.
    web::URLCache::shared().removeAllCachedResponses();
    if (auto web = webView()) web->loadRequest(web::URLRequest("about:blank"));
}

void ZYRSimpleWebViewController::backButtonAction() {
    std::weak_ptr<ZYRSimpleWebViewController> weak =
        std::dynamic_pointer_cast<ZYRSimpleWebViewController>(shared_from_this());
    // Inside a navigation controller that container is what gets dismissed; otherwise the screen
    // dismisses itself.
    ui::ViewController* presented = navigationController();
    if (!presented) presented = this;
    // The page is blanked only in the completion, so it does not vanish while the screen is still
    // closing.
    presented->dismiss(true, [weak] {
        if (auto me = weak.lock()) me->resetWebViewContent();
    });
}

void ZYRSimpleWebViewController::openInBrowserAction() {
    if (auto web = webView()) web->openInBrowser();
}

void ZYRSimpleWebViewController::showIndicator(bool shown) {
    // Only visibility changes here; the spinning started in viewDidLoad goes on. Before
    // viewDidLoad there is no indicator and the call does nothing.
    if (loadingActivityIndicator_) loadingActivityIndicator_->setHidden(!shown);
}

void ZYRSimpleWebViewController::webViewDidStartLoad(web::WebView&) {
    showIndicator(true);
    // What the previous page said about needing the browser does not hold for the new one, so the
    // button goes until the load ends.
    if (auto button = openInBrowserButton()) button->setHidden(true);
}

void ZYRSimpleWebViewController::webViewDidFinishLoad(web::WebView& webView) {
    showIndicator(false);
    if (auto button = openInBrowserButton()) button->setHidden(!webView.pageNeedsBrowser());
}

// The browser button is left as webViewDidStartLoad set it, since a failed page gives no answer
// about needing the browser.
void ZYRSimpleWebViewController::webViewDidFailLoadWithError(web::WebView&, const fnd::Error&) { showIndicator(false); }
