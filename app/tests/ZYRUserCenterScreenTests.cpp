// The user centre opened by the home screen, on the manual clock: the album
// first with its item pressed on every screen type, the tabs kept and dropped
// on a memory warning, the store page presented over it, the status-bar
// notices on phones only, the token alert's sign-in back to the sign-in view,
// and my info's sign-out to a fresh home screen that still hears the links
// and starts nothing again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "ZYRMidware/ZYRComm/ZYRServiceDefines.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "album/ZYRAlbumClasses.h"
#include "app/ZYRLinkStartup.h"
#include "app/home/ZYRRootController.h"
#include "app/home/ZYRSignalLightView.h"
#include "community/account/ZYRAccountManager.h"
#include "community/usercenter/ZYRMyInfoViewController.h"
#include "community/usercenter/ZYRShopViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/NotificationCenter.h"
#include "fnd/SecureStore.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "geo/Motion.h"
#include "net/Reachability.h"
#include "recordscreens/ZYRRecordScreenClasses.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace usercenter_screen_testing {

void saveSignedInAccount() {
    fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, "token-1");
    fnd::Dictionary profile{{ZYRProfileModel::profileKey(ZYRProfileKeyEmail), fnd::Value("pilot@zyr.example")},
                            {"show_name", fnd::Value("Sky")}};
    fnd::Dictionary saved{{kZYRLoginInfoProfileKey, fnd::Value(ZYRProfileModel(profile).archive())}};
    fnd::UserDefaults::standard().setObject(kZYRLoginInfoKey, fnd::Value(saved));
}

class UserCenterScreen : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        // System-given ports: no lock on the fixed ones.
        ZYRServiceManager::Configuration config;
        config.usbPort = 0;
        config.usbVideoPort = 0;
        createServiceManager(config);
        ZYRRegisterRecordScreenClasses();
        ZYRRegisterAlbumClasses();
        // The centre alerts when there is no network: a test's own room has none.
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
    }
    void TearDown() override {
        net::Reachability::shared().setFixedStatus(std::nullopt);
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        geo::installMotionProvider(nullptr);
        stopDeviceLinks();
        ScreenTest::TearDown();
        ZYRServiceManager::setDefaultConfiguration(ZYRServiceManager::Configuration{});
        UIDeviceZYRUIKit::resetCaches();
    }
    void useScreen(ui::ScreenType t) {
        setScreenType(t);
        UIDeviceZYRUIKit::resetCaches();
    }
    std::shared_ptr<ZYRRootController> showHome() {
        auto root = std::make_shared<ZYRRootController>();
        show(root);
        step(0.01);
        return root;
    }
    // The centre as the home screen opens it for a signed-in pilot.
    std::shared_ptr<ZYRUserCenterController> openCentre(ZYRRootController& root) {
        root.launchUserCenterFromFPV(false);
        settle();
        return std::dynamic_pointer_cast<ZYRUserCenterController>(root.presentedViewController());
    }
};

TEST_F(UserCenterScreen, TheAlbumComesFirstPressedAndTabsAreKeptUntilAMemoryWarning) {
    saveSignedInAccount();
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        useScreen(type);
        auto root = showHome();
        auto center = openCentre(*root);
        ASSERT_TRUE(center);
        EXPECT_EQ(center->destinationIdentifier(), "albumViewController");
        EXPECT_EQ(center->destinationViewController()->className(), "ZYRAlbumViewController");
        for (int item = 0; item < 5; ++item) {
            EXPECT_EQ(center->isBarItemPressed(item), item == 1) << item;
            ASSERT_TRUE(center->iconImageView(item)) << item;
        }
        EXPECT_EQ(center->itemLabel(1)->textColor(), ui::Color::white());
        EXPECT_EQ(center->itemLabel(2)->textColor(), ui::Color::gray(121.0 / 255));
        EXPECT_EQ(center->itemLabel(4)->text(), "My Info");
        EXPECT_FALSE(center->itemLabel(0));
        EXPECT_FALSE(center->itemLabel(3));

        // The tab shown: nothing performed, the notice posted, the event logged.
        int already = 0;
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            kZYRUserCenterAlreadyVisibleNotification, [&](const fnd::Notification&) { ++already; });
        auto album = center->destinationViewController();
        tap(*center->tabButtons()[1]);
        EXPECT_EQ(already, 1);
        EXPECT_EQ(center->destinationViewController(), album);

        // Records, my info, back to the album: one controller per tab, the same again.
        tap(*center->tabButtons()[2]);
        auto records = center->destinationViewController();
        tap(*center->tabButtons()[4]);
        auto myInfo = std::dynamic_pointer_cast<ZYRMyInfoViewController>(center->destinationViewController());
        ASSERT_TRUE(myInfo);
        EXPECT_EQ(myInfo->userCenterController(), center);
        EXPECT_TRUE(center->isBarItemPressed(4));
        tap(*center->tabButtons()[1]);
        EXPECT_EQ(center->destinationViewController(), album);
        tap(*center->tabButtons()[2]);
        EXPECT_EQ(center->destinationViewController(), records);
        EXPECT_EQ(center->viewControllersByIdentifier().size(), 3u);

        // A memory warning drops the hidden tabs only; the next visit makes a new one.
        center->didReceiveMemoryWarning();
        ASSERT_EQ(center->viewControllersByIdentifier().size(), 1u);
        EXPECT_EQ(center->viewControllersByIdentifier().begin()->first, "flightRecord");
        tap(*center->tabButtons()[1]);
        EXPECT_NE(center->destinationViewController(), album);
        center->backHomeMethod();
        settle();
    }
}

TEST_F(UserCenterScreen, TheStoreItemPresentsTheStorePageOverTheTabShown) {
    saveSignedInAccount();
    useScreen(ui::ScreenType::IPhone6);
    auto root = showHome();
    auto center = openCentre(*root);
    ASSERT_TRUE(center);
    auto album = center->destinationViewController();
    tap(*center->tabButtons()[3]);
    settle();
    auto shop = std::dynamic_pointer_cast<ZYRShopViewController>(center->presentedViewController());
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->requestedURL(), ZYRShopViewController::startPageAddress());
    EXPECT_EQ(center->destinationViewController(), album);
    EXPECT_TRUE(center->isBarItemPressed(3));
    shop->dismiss(false);
    settle();
    EXPECT_FALSE(center->presentedViewController());
    EXPECT_TRUE(center->isBarItemPressed(3)) << "until another item is chosen";
    EXPECT_EQ(album->view()->superview(), center->container());
}

TEST_F(UserCenterScreen, TheStatusBarIsHiddenWhileTheCentreIsUpOnPhonesOnly) {
    saveSignedInAccount();
    for (auto type : {ui::ScreenType::IPhone5, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        useScreen(type);
        int hidden = 0, shown = 0;
        auto& nc = fnd::NotificationCenter::defaultCenter();
        auto t1 = nc.addObserver(kZYRUserCenterStatusBarHiddenNotification, [&](const fnd::Notification&) { ++hidden; });
        auto t2 = nc.addObserver(kZYRUserCenterStatusBarShownNotification, [&](const fnd::Notification&) { ++shown; });
        auto root = showHome();
        auto center = openCentre(*root);
        ASSERT_TRUE(center);
        const bool phone = type != ui::ScreenType::IPad;
        EXPECT_EQ(hidden, phone ? 1 : 0);
        EXPECT_EQ(center->prefersStatusBarHidden(), phone);
        center->backHomeMethod();
        settle();
        EXPECT_EQ(shown, phone ? 1 : 0);
        EXPECT_FALSE(center->prefersStatusBarHidden());
    }
}

// The token alert's second button: the centre closes, then the home screen's
// Me action shows the sign-in view (nobody is signed in any more).
TEST_F(UserCenterScreen, TheTokenAlertsSignInGoesBackToTheSignInView) {
    saveSignedInAccount();
    useScreen(ui::ScreenType::IPhone6);
    auto root = showHome();
    auto center = openCentre(*root);
    ASSERT_TRUE(center);
    ZYRAccountManager::sharedManager()->logout();
    ui::AlertView alert;
    alert.setTag(kZYRUserCenterTokenInvalidAlertTag);
    center->alertViewClickedButtonAtIndex(alert, 1);
    EXPECT_FALSE(root->loginView());
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(root->loginView());
}

TEST_F(UserCenterScreen, SignOutPutsAFreshHomeScreenThatHearsTheLinksAndStartsNothingAgain) {
    saveSignedInAccount();
    useScreen(ui::ScreenType::IPhone6);
    auto first = showHome();
    auto manager = ZYRServiceManager::existingInstance();
    ASSERT_TRUE(manager);
    auto center = openCentre(*first);
    ASSERT_TRUE(center);
    tap(*center->tabButtons()[4]);
    auto myInfo = std::dynamic_pointer_cast<ZYRMyInfoViewController>(center->destinationViewController());
    ASSERT_TRUE(myInfo);
    const auto singletons = fnd::SingletonRegistry::instance().creationOrder();
    myInfo->signOutButtonAction();
    ASSERT_TRUE(ui::AlertView::visibleAlert());
    ui::AlertView::visibleAlert()->clickButtonAtIndex(1);
    settle();
    EXPECT_FALSE(fnd::SecureStore::get(kZYRLoginInfoKey, kZYRLoginInfoTokenKey));
    EXPECT_TRUE(fnd::UserDefaults::standard().objectForKey(kZYRLoginInfoKey).isNull());
    auto fresh = std::dynamic_pointer_cast<ZYRRootController>(window().rootViewController());
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, first);
    EXPECT_TRUE(fresh->isViewLoaded());
    // Nothing the old home screen presented is left on screen.
    EXPECT_FALSE(center->view()->window());
    EXPECT_FALSE(first->presentedViewController());
    // The old home screen goes with everything it presented.
    std::weak_ptr<ZYRRootController> old = first;
    std::weak_ptr<ZYRUserCenterController> oldCentre = center;
    first.reset();
    center.reset();
    myInfo.reset();
    settle();
    EXPECT_TRUE(old.expired());
    EXPECT_TRUE(oldCentre.expired());
    // Nothing of the start-up ran again; the new home screen hears the links.
    EXPECT_EQ(ZYRServiceManager::existingInstance(), manager);
    EXPECT_EQ(fnd::SingletonRegistry::instance().creationOrder(), singletons);
    std::thread([&] { manager->serviceDidReceiveEvent(*manager->usbService(), ZYRServiceEventConnected); }).join();
    step(0.01);
    step(0.01);
    EXPECT_EQ(fresh->signalLightView()->signalLightImageView()->image()->name(), "main_signal_light_green.png");
    // The Me button now asks for a sign-in.
    fresh->userButtonAction();
    settle();
    EXPECT_TRUE(fresh->loginView());
}

}  // namespace usercenter_screen_testing
