// The simple web page and the store against the web fakes: the indicators,
// the history buttons, the start page on every showing and the shared cache
// emptied on leaving.
#include <gtest/gtest.h>

#include <string>

#include "community/account/tests/CommunityFakesTest.h"
#include "community/support/ZYRSimpleWebViewController.h"
#include "community/usercenter/ZYRShopViewController.h"
#include "fnd/UserDefaults.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScrollView.h"
#include "ui/ViewController.h"
#include "web/URLCache.h"
#include "web/WebView.h"

namespace web_pages_tests {

// Both screens under test are presented from root, a plain controller put on the window, so a test
// sees that a page has closed when root presents nothing.
class WebPages : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        root = std::make_shared<ui::ViewController>();
        show(root);
    }
    // Undoes SetUp backwards: pending work is drained while root is still there, then root goes,
    // and the base takes down its own part last.
    void TearDown() override {
        drain();
        root.reset();
        CommunityFakesTest::TearDown();
    }
    std::string community(const std::string& path) { return fakes_->settings().at("ZYRCommunityBaseURL") + path; }
    std::string store() { return fakes_->settings().at("ZYRStoreHost"); }
    // True once loading has ended, whether the page arrived or failed, so callers check the
    // address or text themselves. The comma expression lays out after a successful wait; on a
    // timeout the layout is skipped and the result is false.
    bool waitForPage(const web::WebView& web) {
        return waitFor([&] { return !web.isLoading(); }) && (layout(), true);
    }
    // Scrolls the link into sight first.
    void tapLink(const web::WebView& web, const std::string& href) {
        // The rectangle is measured against the visible part of the view. With a view 460 high at
        // offset 0, a link at y 600 scrolls the content to 580 and so ends up 20 below the top
        // edge. A failed assertion here leaves only this helper, and the calling test runs on.
        auto rect = web.rectOfLink(href);
        ASSERT_TRUE(rect) << href;
        if (rect->origin.y < 0 || rect->origin.y + rect->size.height > web.bounds().size.height) {
            const ui::Point offset = web.scrollView()->contentOffset();
            web.scrollView()->setContentOffset({offset.x, offset.y + rect->origin.y - 20});
            layout();
            // Scrolling has moved the link, so the first rectangle no longer says where to tap.
            rect = web.rectOfLink(href);
            ASSERT_TRUE(rect) << href;
        }
        tap(web.convertPointTo({rect->origin.x + rect->size.width / 2, rect->origin.y + rect->size.height / 2},
                               nullptr));
    }
    // Counts the logged requests whose path equals the argument exactly, written as the tests do
    // without a leading slash. Entries that are not dictionaries or carry no path are passed over.
    std::size_t requestsTo(const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : requests(256))
            if (r.isDictionary() && r.dictionary().find("path") && r.dictionary().find("path")->toString() == path) ++n;
        return n;
    }

    std::shared_ptr<ui::ViewController> root;
};

}  // namespace web_pages_tests

using web_pages_tests::WebPages;

// The spinner has to run from the moment the page is shown, not from the first load, and every
// load after that has to switch it on and off again.
TEST_F(WebPages, TheSimplePageShowsItsIndicatorFromTheStartAndHidesItAtTheEnd) {
    auto page = ZYRViewController::create<ZYRSimpleWebViewController>();
    auto navigation = ui::NavigationController::withRoot(page);
    root->present(navigation, true);
    settle();
    const auto& indicator = page->loadingActivityIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_FALSE(indicator->isHidden());  // before any request
    EXPECT_TRUE(indicator->isAnimating());
    ASSERT_TRUE(page->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(page->navigationItem()->leftBarButtonItem()->title(), "Back");
    EXPECT_EQ(page->navigationItem()->leftBarButtonItem()->style(), ui::BarButtonItemStyle::Bordered);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    auto web = page->webView();
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->isOpaque());
    EXPECT_EQ(web->frame(), page->view()->bounds());

    // The address is set apart from presenting: the page is already on screen and idle until this
    // call.
    page->loadRequestWithURLString(community("forget_password"));
    EXPECT_EQ(page->requestedURL(), community("forget_password"));
    ASSERT_TRUE(waitForPage(*web));
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_NE(web->pageText().find("Reset your password"), std::string::npos);
    // A page with a form offers the browser.
    ASSERT_TRUE(page->openInBrowserButton());
    EXPECT_FALSE(page->openInBrowserButton()->isHidden());

    // A failure hides it too.
    page->loadRequestWithURLString("https://127.0.0.1:1/");
    // Checked before any waiting, because showing the spinner again must happen inside the load
    // call itself, even after an earlier load has hidden it.
    EXPECT_FALSE(indicator->isHidden());
    ASSERT_TRUE(waitForPage(*web));
    EXPECT_TRUE(indicator->isHidden());
}

// A second web view, unconnected to the page, shows that the cache is shared: its repeated load
// costs no request before the page is left and one request afterwards.
TEST_F(WebPages, GoingBackEmptiesTheSharedCacheForEveryWebView) {
    auto other = std::make_shared<web::WebView>(ui::Rect{0, 0, 320, 200});
    other->loadRequest(web::URLRequest(community("forget_password")));
    ASSERT_TRUE(waitFor([&] { return !other->isLoading(); }));
    other->loadRequest(web::URLRequest(community("forget_password")));
    ASSERT_TRUE(waitFor([&] { return !other->isLoading(); }));
    EXPECT_EQ(requestsTo("forget_password"), 1u);  // the second from the cache

    auto page = ZYRViewController::create<ZYRSimpleWebViewController>();
    root->present(ui::NavigationController::withRoot(page), true);
    settle();
    // The page loads a different path, so the count for forget_password stays at 1 until the other
    // view asks again.
    page->loadRequestWithURLString(community("api/token_info"));
    ASSERT_TRUE(waitForPage(*page->webView()));
    page->backButtonAction();
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(web::URLCache::shared().count(), 0u);
    // The local pointer keeps the dismissed controller alive, so its web view can still be watched
    // while it moves to the blank page.
    ASSERT_TRUE(waitFor([&] { return !page->webView()->isLoading(); }));
    EXPECT_EQ(page->webView()->currentAddress(), "about:blank");

    other->loadRequest(web::URLRequest(community("forget_password")));
    ASSERT_TRUE(waitFor([&] { return !other->isLoading(); }));
    // The same address that came from the cache above now reaches the server, taking the count
    // from 1 to 2.
    EXPECT_EQ(requestsTo("forget_password"), 2u);
}

TEST_F(WebPages, TheStoreStartsOverHttpsAndReopensOnItsStartPage) {
    // A bare host and port gains the scheme and a closing slash; without a stored host the
    // built-in address is used.
    fnd::UserDefaults::standard().setString(kZYRStoreHostKey, "shop.example:8443");
    EXPECT_EQ(ZYRShopViewController::startPageAddress(), "https://shop.example:8443/");
    fnd::UserDefaults::standard().removeObject(kZYRStoreHostKey);
    EXPECT_EQ(ZYRShopViewController::startPageAddress(), "https://store.zyr.example/");
    // The host must be stored before the store is presented, since showing it starts the load.
    fnd::UserDefaults::standard().setString(kZYRStoreHostKey, store());
    const std::string start = ZYRShopViewController::startPageAddress();
    EXPECT_EQ(start, store());  // the fakes' base address is the start page

    auto shop = ZYRViewController::create<ZYRShopViewController>();
    root->present(shop, false);
    settle();
    auto web = shop->shopWebView();
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->secureOnly());
    EXPECT_FALSE(web->isOpaque());
    EXPECT_FALSE(web->scrollView()->showsVerticalScrollIndicator());
    EXPECT_EQ(shop->backButton()->titleEdgeInsets().left, -30);
    ASSERT_TRUE(waitForPage(*web));
    EXPECT_EQ(web->currentAddress(), start);
    EXPECT_EQ(shop->requestedURL(), start);
    EXPECT_TRUE(shop->loadingIndicatorView()->isHidden());
    EXPECT_NE(web->pageText().find("ZYR Store"), std::string::npos);

    // The images as the history stood when each load began.
    // (The spinner of this load may be gone already: the fakes answer on loopback.)
    tapLink(*web, "products/1");
    // When the tap starts this load the history holds just the start page, so there is nothing
    // behind it yet.
    EXPECT_EQ(shop->goBackwardImageName(), "goBackward_disable_icon");
    ASSERT_TRUE(waitForPage(*web));
    EXPECT_EQ(web->currentAddress(), start + "products/1");
    tapLink(*web, "/");
    // The history is now start, products/1, with the load of a third entry beginning: one page
    // behind, none ahead.
    EXPECT_EQ(shop->goBackwardImageName(), "goBackward_enable_icon");
    EXPECT_EQ(shop->goForwardImageName(), "goForward_disable_icon");
    ASSERT_TRUE(waitForPage(*web));
    shop->goBackwardButtonAction();
    ASSERT_TRUE(waitForPage(*web));
    // The first step back went from the third entry to products/1. As the second begins there is
    // one page on either side, so both images are enabled.
    shop->goBackwardButtonAction();
    EXPECT_EQ(shop->goBackwardImageName(), "goBackward_enable_icon");
    EXPECT_EQ(shop->goForwardImageName(), "goForward_enable_icon");
    ASSERT_TRUE(waitForPage(*web));
    EXPECT_EQ(web->currentAddress(), start);
    // The deal answers with a redirect to a product.
    tapLink(*web, "deals/today");
    ASSERT_TRUE(waitForPage(*web));
    // The address is the one the redirect led to, not the one in the link.
    EXPECT_EQ(web->currentAddress(), start + "products/2");

    shop->backButtonAction();
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(web::URLCache::shared().count(), 0u);
    // The same controller is presented again, so web still points at its web view and any history
    // left from the first visit would show here.
    root->present(shop, false);
    settle();
    EXPECT_EQ(shop->goBackwardImageName(), "goBackward_disable_icon");
    ASSERT_TRUE(waitForPage(*web));
    EXPECT_EQ(web->currentAddress(), start);
    // The pages of the earlier visit are out of reach: the start page is the first entry again,
    // not one more at the end.
    EXPECT_FALSE(web->canGoBack());
}

TEST_F(WebPages, AFailedStoreOnlyHidesTheIndicator) {
    fnd::UserDefaults::standard().setString(kZYRStoreHostKey, store());
    // The fake is told to fail before the store is presented, as the load begins with the showing.
    command("store fail 503");
    auto shop = ZYRViewController::create<ZYRShopViewController>();
    root->present(shop, false);
    settle();
    ASSERT_TRUE(waitForPage(*shop->shopWebView()));
    EXPECT_TRUE(shop->loadingIndicatorView()->isHidden());
    // The store stays up after the 503; closing it is left to the pilot.
    EXPECT_FALSE(root->presentedViewController() == nullptr);
}
