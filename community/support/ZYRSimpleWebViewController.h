#pragma once
// One web page full screen in a navigation controller: a bordered "Back" on
// the left of the bar, a grey indicator on the right shown while a page loads
// (and from the start, before any is asked for). Going back dismisses the
// navigation controller and then empties the page and the application's
// shared URL cache. A page this view renders only in part offers
// "Open in browser". Main thread.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "web/WebView.h"

namespace ui {
class ActivityIndicatorView;
class Button;
}  // namespace ui

class ZYRSimpleWebViewController : public ZYRViewController, public web::WebViewDelegate {
public:
    std::string className() const override { return "ZYRSimpleWebViewController"; }
    // The page of that address, with the default cache policy and time-out.
    void loadRequestWithURLString(const std::string& url);
    // The address asked for last.
    const std::string& requestedURL() const { return url_; }
    void backButtonAction();
    // Empties the shared URL cache and shows "about:blank".
    void resetWebViewContent();
    void openInBrowserAction();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void webViewDidStartLoad(web::WebView& webView) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void webViewDidFailLoadWithError(web::WebView& webView, const fnd::Error& error) override;

    std::shared_ptr<web::WebView> webView() const { return webView_.lock(); }
    const std::shared_ptr<ui::ActivityIndicatorView>& loadingActivityIndicator() const {
        return loadingActivityIndicator_;
    }
    std::shared_ptr<ui::Button> openInBrowserButton() const { return openInBrowserButton_.lock(); }

private:
    void showIndicator(bool shown);

    std::string url_;
    std::weak_ptr<web::WebView> webView_;
    std::weak_ptr<ui::Button> openInBrowserButton_;
    std::shared_ptr<ui::ActivityIndicatorView> loadingActivityIndicator_;
};
