#pragma once
// The store: the maker's online store in a web view under a bar of its own
// (back, and backward and forward through the page history). Every showing
// starts from the start page, fetched anew (cache ignored, 60 s); leaving
// stops the page, empties the application's shared URL cache and shows
// "about:blank". The start page is "https://" + the setting "ZYRStoreHost" +
// "/" (the setting a host, or an address whose host and port are taken):
// every load of the store is https, plain http only to loopback.
// Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "web/WebView.h"

namespace ui {
class ActivityIndicatorView;
class Button;
class Label;
}  // namespace ui

inline constexpr const char* kZYRStoreHostKey = "ZYRStoreHost";
inline constexpr const char* kZYRStoreHostDefault = "store.zyr.example";

class ZYRShopViewController : public ZYRViewController, public web::WebViewDelegate {
public:
    ZYRShopViewController();
    std::string className() const override;
    static std::string startPageAddress();
    // The start page as requested last.
    const std::string& requestedURL() const { return url_; }

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void backButtonAction();
    void goForwardButtonAction();
    void goBackwardButtonAction();
    void openInBrowserAction();
    // Requests the start page ignoring the cache, with a 60 s time-out.
    void loadContentInWebView();
    void clearCacheAndLoadDefaultURL();

    void webViewDidStartLoad(web::WebView& webView) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void webViewDidFailLoadWithError(web::WebView& webView, const fnd::Error& error) override;

    std::shared_ptr<web::WebView> shopWebView() const { return shopWebView_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicatorView() const { return loadingIndicatorView_.lock(); }
    std::shared_ptr<ui::Button> backButton() const { return backButton_.lock(); }
    std::shared_ptr<ui::Button> goForwardButton() const { return goForwardButton_.lock(); }
    std::shared_ptr<ui::Button> goBackwardButton() const { return goBackwardButton_.lock(); }
    std::shared_ptr<ui::Label> barTitleLabel() const { return barTitleLabel_.lock(); }
    std::shared_ptr<ui::Button> openInBrowserButton() const { return openInBrowserButton_.lock(); }
    // The names of the images the history buttons were given last.
    const std::string& goBackwardImageName() const { return backwardImage_; }
    const std::string& goForwardImageName() const { return forwardImage_; }

private:
    void setHistoryImages(bool canGoBack, bool canGoForward);

    std::string url_;
    std::string backwardImage_, forwardImage_;
    std::weak_ptr<ui::Label> barTitleLabel_;
    std::weak_ptr<web::WebView> shopWebView_;
    std::weak_ptr<ui::ActivityIndicatorView> loadingIndicatorView_;
    std::weak_ptr<ui::Button> backButton_, goForwardButton_, goBackwardButton_, openInBrowserButton_;
};
