// The user centre's token check and network warning against the web fakes
// in-process: checked each time the centre comes on screen, an invalid token
// signs the pilot out with the alert (cancel closes the centre, sign-in closes
// it and then opens the sign-in view), a valid one and other notices show
// nothing, no token asks nobody, and the network gone shows its alert.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "community/account/ZYRAccountManager.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/NotificationCenter.h"
#include "net/Reachability.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"

namespace usercenter_token_testing {

// Drives a real centre over a plain root against the fakes, with the network status and the screen
// type fixed before each test. Tests sign in or not, may turn the token invalid by a command, then
// call present(), which returns once the work it started has been pumped through. Results are read
// from the recorded requests, the account manager, the one visible alert and the count of sign-in
// calls. Closing and presenting again reuses the same centre, so a second check comes from its
// reappearing.
class UserCenterToken : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
        step(0.01);
        setScreenType(ui::ScreenType::IPhone6);
        // Comes after the screen type is set, so that nothing cached under an earlier type is
        // used.
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        // The visible alert is looked up globally, not through the fixture, so one left open would
        // be found by the next test's alert().
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        center.reset();
        root.reset();
        // Lifts the fixed status, which is shared by the process; the step then lets the change be
        // delivered before the base class tears down.
        net::Reachability::shared().setFixedStatus(std::nullopt);
        step(0.01);
        CommunityFakesTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void signIn() { signInAsPilot(); }
    // Presented over a plain root; the token check's reply landed.
    void present() {
        if (!root) {
            root = std::make_shared<ZYRViewController>();
            show(root);
        }
        if (!center) {
            center = ZYRUserCenterController::instantiate();
            // A failed assertion here leaves only present(), not the test that called it.
            ASSERT_TRUE(center);
            center->setSignInAction([this] { ++signIns; });
        }
        root->present(center, false);
        settle();
        drain();
        step(0.01);
    }
    int tokenChecks() {
        int n = 0;
        // Counts the token requests among those returned for a limit of 256; tests compare the
        // total, which grows across appearances.
        for (const auto& r : requests(256))
            if (r["path"] == fnd::Value("api/token_info")) ++n;
        return n;
    }
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }

    std::shared_ptr<ZYRViewController> root;
    std::shared_ptr<ZYRUserCenterController> center;
    int signIns = 0;
};

TEST_F(UserCenterToken, AValidTokenAndOtherNoticesShowNothingAndEachAppearanceChecksAgain) {
    signIn();
    present();
    EXPECT_EQ(tokenChecks(), 1);
    EXPECT_EQ(ZYRAccountManager::sharedManager()->tokenStatus(), ZYRTokenStatusValid);
    EXPECT_FALSE(alert());
    // Object 3 is among these, but it is posted without a status, so it must not sign the pilot
    // out.
    for (int type : {0, 1, 2, 3}) fnd::NotificationCenter::defaultCenter().post(kZYRAccountManagerNotification, type);
    step(0.01);
    EXPECT_FALSE(alert());
    EXPECT_TRUE(ZYRAccountManager::sharedManager()->isUserLogin());
    center->dismiss(false);
    settle();
    present();
    EXPECT_EQ(tokenChecks(), 2);
}

TEST_F(UserCenterToken, AnInvalidTokenSignsOutWithTheAlertWhoseCancelClosesTheCentre) {
    signIn();
    present();
    // The first appearance passed with a valid token; turning it invalid now leaves the second
    // appearance to find out.
    command("community token invalid");
    center->dismiss(false);
    settle();
    present();
    ASSERT_TRUE(waitFor([] { return alert() != nullptr; }));
    EXPECT_FALSE(ZYRAccountManager::sharedManager()->isUserLogin());
    // Held here because alert() looks up whatever is visible at the time of the call.
    auto shown = alert();
    EXPECT_EQ(shown->tag(), kZYRUserCenterTokenInvalidAlertTag);
    EXPECT_EQ(shown->title(), ui::localizedString("usercenter_token_invalid_title"));
    EXPECT_EQ(shown->message(), ui::localizedString("usercenter_token_invalid_msg"));
    ASSERT_EQ(shown->numberOfButtons(), 2);
    EXPECT_EQ(shown->buttonTitleAtIndex(0), ui::localizedString("usercenter_token_invalid_cancel"));
    EXPECT_EQ(shown->buttonTitleAtIndex(1), ui::localizedString("usercenter_token_invalid_login"));
    shown->clickButtonAtIndex(0);
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(signIns, 0);
}

TEST_F(UserCenterToken, TheSignInButtonClosesTheCentreThenOpensTheSignIn) {
    signIn();
    command("community token invalid");
    present();
    ASSERT_TRUE(waitFor([] { return alert() != nullptr; }));
    alert()->clickButtonAtIndex(1);
    // The click only starts the closing. The sign-in action must wait until the centre is gone, so
    // the count is still 0 here and becomes 1 after settle().
    EXPECT_EQ(signIns, 0) << "after the centre has gone";
    settle();
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(signIns, 1);
}

TEST_F(UserCenterToken, NoTokenAsksNobodyAndTheNetworkGoneShowsItsAlert) {
    // No signIn() came before, so there is no token to check.
    present();
    EXPECT_EQ(tokenChecks(), 0);
    EXPECT_FALSE(alert());
    net::Reachability::shared().setFixedStatus(net::NetworkStatus::NotReachable);
    step(0.01);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("network_notAvailable"));
    EXPECT_EQ(alert()->numberOfButtons(), 1);
    alert()->clickButtonAtIndex(0);
    settle();
    EXPECT_TRUE(root->presentedViewController()) << "the alert's button does nothing else";
    // Mobile data shows nothing.
    net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWWAN);
    // The earlier alert was closed by its button, so one visible after this step could only come
    // from the change to mobile data.
    step(0.01);
    EXPECT_FALSE(alert());
}

}  // namespace usercenter_token_testing
