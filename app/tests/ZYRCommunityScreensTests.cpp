// What the app shell uses of the map and community folders: pre-caching
// without a tile source, the sign-in view's cancel, the user centre from its
// storyboards, the account manager without an account, the plain screens.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "community/ZYRAccountManager.h"
#include "community/ZYRCollegeContentManager.h"
#include "community/ZYRCollegeController.h"
#include "community/ZYRLoginView.h"
#include "community/ZYRServiceViewController.h"
#include "community/ZYRSimpleWebViewController.h"
#include "community/ZYRUserCenterController.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRCacheMapViewController.h"
#include "map/ZYRWaypointManager.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

class CommunityScreens : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void useScreen(ui::ScreenType t) {
        setScreenType(t);
        UIDeviceZYRUIKit::resetCaches();
    }
    // Every label shown has a real text, none a raw key.
    void expectTextsResolved(ui::View& root) {
        for (auto& v : root.findAll([](const ui::View& x) { return dynamic_cast<const ui::Label*>(&x) != nullptr; })) {
            auto& text = static_cast<ui::Label&>(*v).text();
            EXPECT_EQ(text.find('_'), std::string::npos) << "raw key on screen: " << text;
        }
    }
};

class Reports : public ZYRCacheMapViewControllerDelegate {
public:
    void cacheMapViewControllerFinishedCache(ZYRCacheMapViewController&) override { ++finished; }
    void cacheMapViewControllerFailedCache(ZYRCacheMapViewController&) override { ++failed; }
    int finished = 0, failed = 0;
};

TEST_F(CommunityScreens, PreCachingWithoutAFixFailsAfterTheLocateTimeOutUnlessStopped) {
    auto reports = std::make_shared<Reports>();
    auto c = std::make_shared<ZYRCacheMapViewController>();
    c->initWithNibName("ZYRCacheMapViewController");
    c->setDelegate(reports);
    c->loadViewIfNeeded();
    ASSERT_TRUE(c->mapView()) << "the layout's map";
    EXPECT_FALSE(c->isCacheing()) << "locating first";
    step(9.9);
    EXPECT_EQ(reports->failed, 0);
    step(0.2);
    EXPECT_EQ(reports->failed, 1);
    EXPECT_EQ(reports->finished, 0);

    // Stopped before the time-out: none comes; a controller gone reports nothing.
    auto stopped = std::make_shared<ZYRCacheMapViewController>();
    stopped->setDelegate(reports);
    stopped->loadViewIfNeeded();
    stopped->stopCache();
    auto gone = std::make_shared<ZYRCacheMapViewController>();
    gone->setDelegate(reports);
    gone->loadViewIfNeeded();
    gone.reset();
    step(11);
    EXPECT_EQ(reports->failed, 1);

    // The waypoint store keeps nothing without a context.
    auto store = ZYRWaypointManager::sharedManager();
    EXPECT_FALSE(store->managedObjectContext());
    store->fetch();
    store->save();
}

class LoginListener : public ZYRLoginDelegate {
public:
    void loginWithStatus(int status) override { statuses.push_back(status); }
    std::vector<int> statuses;
};

TEST_F(CommunityScreens, SignInViewCancelTellsItsDelegateOneOnTheMainQueue) {
    auto view = ZYRView::create<ZYRLoginView>();
    ASSERT_TRUE(view);
    auto listener = std::make_shared<LoginListener>();
    view->setLoginDelegate(listener);
    showView(view);
    layout();
    expectTextsResolved(*view);
    ASSERT_TRUE(view->cancelButton());
    EXPECT_EQ(view->cancelButton()->currentTitle().value_or(""), ui::localizedString("common_cancel"));
    view->cancelButtonAction();
    EXPECT_TRUE(listener->statuses.empty());  // later, not inside the tap
    step(0.01);
    EXPECT_EQ(listener->statuses, std::vector<int>{1});
    tap(*view->cancelButton());
    step(0.01);
    EXPECT_EQ(listener->statuses, (std::vector<int>{1, 1}));
    // A delegate that is gone hears nothing.
    view->cancelButtonAction();
    listener.reset();
    step(0.01);
}

TEST_F(CommunityScreens, UserCenterFromItsStoryboardOnEachScreenShowsPagesUnderItsBar) {
    using T = ui::ScreenType;
    struct Case {
        T screen;
        const char* board;
    } cases[] = {{T::IPhone4, "ZYRUserCenter_iPhone5"},
                 {T::IPhone5, "ZYRUserCenter_iPhone5"},
                 {T::IPhone6, "ZYRUserCenter_iPhone6"},
                 {T::IPhone6Plus, "ZYRUserCenter_iPhone6+"},
                 {T::IPad, "ZYRUserCenter_iPad"},
                 {T::Unknown, "ZYRUserCenter_iPhone5"}};
    for (const auto& c : cases) EXPECT_EQ(ZYRUserCenterController::storyboardName(c.screen), c.board);

    for (T screen : {T::IPhone4, T::IPhone6, T::IPad}) {
        SCOPED_TRACE(static_cast<int>(screen));
        useScreen(screen);
        auto root = std::make_shared<ZYRViewController>();
        show(root);
        auto center = ZYRUserCenterController::instantiate();
        ASSERT_TRUE(center);
        int changed = 0, already = 0;
        auto& nc = fnd::NotificationCenter::defaultCenter();
        auto t1 = nc.addObserver(kZYRUserCenterTabBarChangedNotification, [&](const fnd::Notification&) { ++changed; });
        auto t2 = nc.addObserver(kZYRUserCenterAlreadyVisibleNotification, [&](const fnd::Notification&) { ++already; });
        root->present(center, false);
        layout();
        expectTextsResolved(*center->view());
        // The community page first, filling the container above the bar.
        EXPECT_EQ(center->destinationIdentifier(), "community");
        auto page = center->destinationViewController();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->view()->superview(), center->container());
        EXPECT_EQ(page->view()->frame(), center->container()->bounds());
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRTabBarViewController>(page)->userCenterController(), center);
        ASSERT_EQ(center->tabButtons().size(), 5u);
        EXPECT_TRUE(center->tabButtons()[0]->isSelected());
        auto bar = center->bottomBarView();
        ASSERT_TRUE(bar);
        EXPECT_NEAR(frameInWindow(*bar).maxY(), window().bounds().height(), 0.5);

        // The album button swaps the page; the old one leaves, its button is no longer selected.
        tap(*center->tabButtons()[1]);
        EXPECT_EQ(center->destinationIdentifier(), "album");
        EXPECT_EQ(center->oldViewController(), page);
        EXPECT_FALSE(page->view()->superview());
        EXPECT_TRUE(center->tabButtons()[1]->isSelected());
        EXPECT_FALSE(center->tabButtons()[0]->isSelected());
        EXPECT_EQ(center->children().size(), 1u);
        // The tab shown already: no swap, the other notification.
        tap(*center->tabButtons()[1]);
        EXPECT_EQ(already, 1);
        // Back to the first tab: the same page as before, kept per identifier.
        tap(*center->tabButtons()[0]);
        EXPECT_EQ(center->destinationViewController(), page);
        EXPECT_EQ(changed, 3);

        // Leaving from the home screen: a fade, then gone.
        center->backHomeMethod();
        EXPECT_EQ(center->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
        settle();
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(CommunityScreens, UserCenterOpenedFromTheFlightScreenLeavesAtOnceAndCallsBack) {
    auto root = std::make_shared<ZYRViewController>();
    show(root);
    auto center = ZYRUserCenterController::instantiate();
    ASSERT_TRUE(center);
    int back = 0;
    center->setIsFromFPV(true);
    center->setBackToFPVBlock([&] { ++back; });
    root->present(center, false);
    auto backButton = center->view()->findAll([](const ui::View& v) {
        auto b = dynamic_cast<const ui::Button*>(&v);
        return b && b->currentTitle().value_or("") == ui::localizedString("common_back");
    });
    ASSERT_EQ(backButton.size(), 1u);
    tap(*backButton.front());
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(root->presentedViewController());  // no animation to wait for
    // From the flight screen without a block: the fade.
    auto again = ZYRUserCenterController::instantiate();
    again->setIsFromFPV(true);
    root->present(again, false);
    again->backHomeMethod();
    EXPECT_TRUE(root->presentedViewController());
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(CommunityScreens, NoAccountNoSignInAndNothingUnread) {
    auto account = ZYRAccountManager::sharedManager();
    EXPECT_FALSE(account->isUserLogin());
    EXPECT_FALSE(account->avatar());
    account->refreshUserInfo();
    account->refreshUserAvatar();
    int posts = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(kZYRAccountManagerNotification,
                                                                      [&](const fnd::Notification&) { ++posts; });
    account->logout();  // nobody to sign out
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(ZYRAccountManager::forgotPasswrodUrl(), "https://community.zyr.example/forget_password");
    fnd::UserDefaults::standard().setString(kZYRCommunityBaseURLKey, "https://other.example/base");
    EXPECT_EQ(ZYRAccountManager::forgotPasswrodUrl(), "https://other.example/base/forget_password");

    EXPECT_EQ(ZYRCollegeContentManager::unreadCount(), 0);
    ZYRCollegeContentManager::sharedManager()->refreshContent();
    EXPECT_EQ(ZYRCollegeContentManager::unreadCount(), 0);
}

TEST_F(CommunityScreens, PlainScreensCloseAsTheirCallersExpect) {
    auto root = std::make_shared<ZYRViewController>();
    show(root);
    // The academy: presented, its close button dismisses it.
    auto college = ZYRViewController::create<ZYRCollegeController>();
    root->present(college, false);
    layout();
    expectTextsResolved(*college->view());
    auto closeOf = [](ui::View& v) {
        for (auto& b : v.findAll([](const ui::View& x) { return dynamic_cast<const ui::Button*>(&x) != nullptr; }))
            return std::static_pointer_cast<ui::Button>(b);
        return std::shared_ptr<ui::Button>();
    };
    ASSERT_TRUE(closeOf(*college->view()));
    tap(*closeOf(*college->view()));
    settle();
    EXPECT_FALSE(root->presentedViewController());

    // The service panel: an overlay over the root view that removes itself.
    auto service = ZYRViewController::create<ZYRServiceViewController>();
    root->view()->addSubview(service->view());
    layout();
    expectTextsResolved(*service->view());
    tap(*closeOf(*service->view()));
    EXPECT_FALSE(service->view()->superview());

    // The web page: records and shows the address asked for.
    auto web = ZYRViewController::create<ZYRSimpleWebViewController>();
    root->present(web, false);
    web->loadRequestWithURLString("https://community.zyr.example/forget_password");
    EXPECT_EQ(web->requestedURL(), "https://community.zyr.example/forget_password");
    auto shown = web->view()->findAll([](const ui::View& v) {
        auto l = dynamic_cast<const ui::Label*>(&v);
        return l && l->text() == "https://community.zyr.example/forget_password";
    });
    EXPECT_EQ(shown.size(), 1u);
    web->backButtonAction();
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

}  // namespace
