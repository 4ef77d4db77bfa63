#pragma once
// The web page in which the pilot signs in at the second video site: the
// site's authorize page, then the redirect back to the application caught by
// its prefix, its state checked and its code handed to the client, which
// exchanges it when no token is held. The delegate (the share form) hears the
// outcome at once. Each load of the page draws a new state (16 random bytes
// in hex), compared once and then dropped, so a forged redirect never passes.
// Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "web/WebView.h"

namespace ui {
class ActivityIndicatorView;
}

class ZYRYoukuAuthorizationViewController;

class ZYRYoukuAuthorizationViewControllerDelegate {
public:
    virtual ~ZYRYoukuAuthorizationViewControllerDelegate() = default;
    // `state`: the redirect carried the state of this sign-in.
    virtual void youkuAuthenticationFinishInViewController(ZYRYoukuAuthorizationViewController& page, bool state) = 0;
};

// The setting of the redirect's start as the web view reports it; without
// it the redirect address normalised is taken.
inline constexpr const char* kZYRYoukuRedirectPrefixKey = "ZYRYoukuRedirectPrefix";

class ZYRYoukuAuthorizationViewController : public ZYRViewController, public web::WebViewDelegate {
public:
    // The viewport script handed to the web view after each load on the large screen.
    static constexpr const char* kViewportScript =
        "var meta = document.createElement('meta'); meta.setAttribute( 'name', 'viewport' ); "
        "meta.setAttribute( 'content', 'width = 540px, initial-scale = 1.0, user-scalable = yes' ); "
        "document.getElementsByTagName('head')[0].appendChild(meta)";

    std::string className() const override { return "ZYRYoukuAuthorizationViewController"; }

    void setDelegate(std::weak_ptr<ZYRYoukuAuthorizationViewControllerDelegate> d) { delegate_ = std::move(d); }
    void setBackButtonAction(std::function<void()> action) { backButtonAction_ = std::move(action); }
    void backAction();
    bool handlingRedirectURL() const { return handlingRedirectURL_; }

    // The sign-in address for this state (each value percent-encoded); empty
    // when a setting it needs is empty.
    static std::string signInAddress(const std::string& state);
    // The start by which the redirect is known.
    static std::string redirectPrefix();
    // One query parameter of an address: between the first "?" and the next,
    // "&" pieces, "+" as a blank, then UTF-8 percent escapes; the last wins.
    static std::optional<std::string> extractGetParameter(const std::string& name, const std::string& urlString);

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    bool webViewShouldStartLoadWithRequest(web::WebView&, const web::URLRequest& request, web::NavigationType) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void webViewDidFailLoadWithError(web::WebView& webView, const fnd::Error& error) override;

    std::shared_ptr<web::WebView> authenticationWebView() const { return authenticationWebView_.lock(); }
    std::shared_ptr<ui::ActivityIndicatorView> loadingIndicatorView() const { return loadingIndicatorView_.lock(); }

private:
    void drawState();
    void installCancelItem();

    std::weak_ptr<ZYRYoukuAuthorizationViewControllerDelegate> delegate_;
    std::function<void()> backButtonAction_;
    bool handlingRedirectURL_ = false;
    std::weak_ptr<web::WebView> authenticationWebView_;
    std::weak_ptr<ui::ActivityIndicatorView> loadingIndicatorView_;
};
