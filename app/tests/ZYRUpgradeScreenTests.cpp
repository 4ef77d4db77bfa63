// The firmware upgrade screens on the manual clock: real (0,66) frames from
// the camera through the real decoder, the actions (0,65) the screen writes,
// the popups on screen, the countdown, the resets on loss of camera or remote
// controller, and the model's text table.
#include <gtest/gtest.h>

#include <thread>

#include "ZYRWidget/ZYRViewController.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "app/upgrade/ZYRUpgradeModel.h"
#include "app/upgrade/ZYRUpgradeViewController.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using Popup = ZYRUpgradeModel::Popup;

// The key array ends with a null pointer, which stops the loop. A text equal to its own key also
// fails, so a lookup that merely hands the key back does not pass for a translation.
TEST(ZYRUpgradeModel, EveryKeyHasATextInTheDefaultTable) {
    for (const char* const* key = ZYRUpgradeModel::allKeys(); *key; ++key) {
        std::string text = ui::localizedString(*key, "");
        EXPECT_FALSE(text.empty()) << *key;
        EXPECT_NE(text, *key);
    }
    EXPECT_NE(ui::localizedString("upgrade_confirm_ok", ""), "");
    // The countdown text takes one integer.
    EXPECT_NE(ui::localizedString(ZYRUpgradeModel::kCompletedKey).find("%d"), std::string::npos);
}

// Drives one upgrade controller from both ends. push() feeds camera frames through the fake
// device, lose() posts a lost connection, and actions() reads back what the controller wrote to
// the link. The tests then compare the popups, the model's phase and the unlock count.
class UpgradeScreen : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<paramtest::Device>();
        show(std::make_shared<ZYRViewController>());  // the screen the popups show over
        upgrade = std::make_shared<ZYRUpgradeViewController>();
        // Replaces the default unlock with a counter, so a success result can be counted without
        // starting the flight controller logic's timer. The default has its own test below, on a
        // second controller.
        upgrade->setUnlockMotorHandler([this] { ++unlocks; });
        upgrade->startListenEvents();
    }
    void TearDown() override {
        // The controller goes before the device it listens to, the reverse of the order in SetUp,
        // and both go before the base class takes the screen down.
        upgrade.reset();
        device.reset();
        ScreenTest::TearDown();
    }
    // The first body byte is the phase. In phase 3 the second byte is the percent; in phase 4 the
    // second and third bytes are the result, low byte first. The short step gives the screen a
    // turn to handle the frame before the test looks at it.
    void push(std::initializer_list<std::uint8_t> body) {
        device->push(1, 0, 66, fnd::Data(body));
        step(0.01);
    }
    // The actions written to the camera so far.
    std::vector<int> actions() const {
        std::vector<int> out;
        for (const auto& s : device->sent(0, 65)) {
            EXPECT_EQ(s.ext.receiverType(), 1);
            // An empty body is recorded as -1, so it shows up as a wrong action in the comparison
            // instead of reading past the end of the data.
            out.push_back(s.body.empty() ? -1 : s.body.bytes()[0]);
        }
        return out;
    }
    // What the link's thread posts when a module goes.
    void lose(const char* module) {
        // The post comes from another thread, and join() makes sure it has finished before the
        // step below lets the screen react. Without the join a test could look at the popups
        // before the notification was sent.
        std::thread([module] {
            fnd::Dictionary info;
            info.set("isConnected", fnd::Value(false));
            fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string(module)),
                                                          info);
        }).join();
        step(0.01);
    }
    // A missing popup gives a marker text instead of an empty one, because an unknown result
    // legitimately leaves an open popup with empty text and the tests must tell the two apart.
    std::string messageText() const {
        auto m = upgrade->upgradeMessageView();
        auto l = m ? m->messageLabel() : nullptr;
        return l ? l->text() : std::string("<no popup>");
    }
    bool onScreen(const std::shared_ptr<ui::View>& v) { return v && v->window() != nullptr; }

    std::unique_ptr<paramtest::Device> device;
    std::shared_ptr<ZYRUpgradeViewController> upgrade;
    int unlocks = 0;
};

TEST_F(UpgradeScreen, CheckingOpensOnceAndTheConfirmationReplacesIt) {
    push({1, 0});
    auto checking = upgrade->upgradeMessageView();
    ASSERT_TRUE(checking);
    EXPECT_TRUE(onScreen(checking));
    EXPECT_EQ(messageText(), ui::localizedString("upgrade_checking_message"));
    EXPECT_TRUE(checking->isAnimating());
    step(0.5);
    push({1, 0});
    EXPECT_EQ(upgrade->upgradeMessageView(), checking);  // not reopened
    push({2, 0});
    // The controller lets go of the checking popup at once, while the view itself may still be
    // closing. That is why its absence from the window is checked only after settle().
    EXPECT_FALSE(upgrade->upgradeMessageView());
    auto confirm = upgrade->upgradeConfirmView();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->tag(), ZYRUpgradeViewController::kConfirmTag);
    ASSERT_EQ(confirm->buttons().size(), 2u);
    EXPECT_EQ(confirm->buttons()[0]->titleForState(ui::ControlStateNormal).value_or(""), ui::localizedString("ok"));
    EXPECT_EQ(confirm->buttons()[1]->titleForState(ui::ControlStateNormal).value_or(""), ui::localizedString("cancel"));
    settle();
    EXPECT_FALSE(onScreen(checking));  // closed and taken off
    EXPECT_TRUE(onScreen(confirm));
    EXPECT_TRUE(onScreen(confirm->maskAlertView()));
    EXPECT_NE(ZYRAlertView::visibleAlertView(), confirm);  // its own mask, not the app's alert
    EXPECT_TRUE(actions().empty());
}

TEST_F(UpgradeScreen, OkAndCancelSendTheirActionAndPhaseTwoDoesNotReopen) {
    for (unsigned index : {0u, 1u}) {
        SCOPED_TRACE(index);
        // Drops the frames of the previous round, so that actions() holds this round's single
        // action: 1 for button 0 (OK) and 0 for button 1 (Cancel).
        device->clear();
        push({5, 0});  // another phase first, so phase 2 is new
        push({2, 0});
        auto confirm = upgrade->upgradeConfirmView();
        ASSERT_TRUE(confirm);
        settle();
        tap(*confirm->buttons()[index]);
        settle();
        EXPECT_EQ(actions(), std::vector<int>{index == 0 ? 1 : 0});
        EXPECT_FALSE(upgrade->upgradeConfirmView());
        EXPECT_FALSE(onScreen(confirm));
        EXPECT_FALSE(onScreen(confirm->maskAlertView()));
        // The stored phase is still 2 after the tap, so a repeated frame is no phase change. The
        // pilot's answer stands and no second action is written.
        push({2, 0});
        EXPECT_FALSE(upgrade->upgradeConfirmView());
        EXPECT_EQ(actions().size(), 1u);
    }
}

TEST_F(UpgradeScreen, ProgressOpensOnTheFirstPushWithItsPercent) {
    push({3, 37});
    auto progress = upgrade->upgradeProgressView();
    ASSERT_TRUE(progress);
    EXPECT_DOUBLE_EQ(progress->progressView()->progress(), 0.37);
    EXPECT_EQ(progress->progressLabel()->text(), "37%");
    EXPECT_EQ(progress->contentLabel()->text(), ui::localizedString("upgrade_in_progress"));
    EXPECT_TRUE(progress->isAnimating());
    // A repeated phase 3 does not reopen the popup, but its percent is still taken: the same view
    // goes from 37% to 80%.
    push({3, 80});
    EXPECT_EQ(upgrade->upgradeProgressView(), progress);
    EXPECT_EQ(progress->progressLabel()->text(), "80%");
    settle();
    EXPECT_TRUE(onScreen(progress));
}

TEST_F(UpgradeScreen, SuccessUnlocksCountsDownAndRebootsOnce) {
    push({4, 1, 0});
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(messageText(), fnd::format(ui::localizedString("upgrade_completed"), 5));
    for (int left : {4, 3, 2, 1}) {
        // Each round takes 1.01 s with the step inside push(), so four rounds end about 4.05 s
        // after the start and the text has gone from 5 to 1. The last full second below passes 5 s
        // and sends the reboot, action 5. If a repeated result restarted the countdown, the text
        // would stay near 5.
        step(1.0);
        push({4, 1, 0});  // the aircraft repeats its result
        EXPECT_EQ(messageText(), fnd::format(ui::localizedString("upgrade_completed"), left));
    }
    EXPECT_TRUE(actions().empty());
    step(1.0);
    EXPECT_EQ(actions(), std::vector<int>{5});
    EXPECT_FALSE(upgrade->upgradeMessageView());
    EXPECT_TRUE(upgrade->model().isRebooting());
    // Further success pushes start nothing: no unlock, no countdown, no second reboot.
    for (int i = 0; i < 12; ++i) {
        // Twelve rounds last over 12 s, more than two countdowns of 5 s, so a countdown wrongly
        // started by a repeated result would have time to send a second reboot.
        push({4, 1, 0});
        step(1.0);
    }
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(actions(), std::vector<int>{5});
    EXPECT_FALSE(upgrade->upgradeMessageView());
    // A push of another phase ends the rebooting.
    push({1, 0});
    push({4, 1, 0});
    EXPECT_EQ(unlocks, 2);
    EXPECT_TRUE(upgrade->model().isCountingDown());
}

TEST_F(UpgradeScreen, ByDefaultSuccessStartsTheFlightControllerLogicsUnlock) {
    auto fresh = std::make_shared<ZYRUpgradeViewController>();  // the default unlock
    fresh->startListenEvents();
    // Leaves the new controller as the sole listener, so the timer can only have been started by
    // its default unlock and not by the fixture's counting one.
    upgrade.reset();
    EXPECT_FALSE(ZYRMCLogic::sharedInstance()->isUnlockTimerRunning());
    push({4, 1, 0});
    EXPECT_TRUE(ZYRMCLogic::sharedInstance()->isUnlockTimerRunning());
}

TEST_F(UpgradeScreen, ResultsShowTheirImageAndText) {
    push({4, 4, 0});
    auto popup = upgrade->upgradeMessageView();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->tag(), ZYRUpgradeViewController::kResultTag);
    EXPECT_EQ(messageText(), ui::localizedString("upgrade_firmware_identical"));
    EXPECT_FALSE(popup->isAnimating());
    EXPECT_EQ(popup->imageName(), "upgrade_error");
    // Result 9 has no text of its own. The open popup is reused and its label emptied, so the
    // message of the previous result does not stay beside the new one.
    push({4, 9, 0});
    EXPECT_EQ(upgrade->upgradeMessageView(), popup);
    EXPECT_EQ(messageText(), "");
    EXPECT_EQ(popup->imageName(), "upgrade_error");  // the image stays
    // The result is 16 bits: 0x0104 is no known result.
    push({4, 4, 1});
    // The bytes 4 and 1 read low byte first give 0x0104, or 260. A reader that took the low byte
    // alone would see 4 and show the identical-firmware text again.
    EXPECT_EQ(messageText(), "");
    EXPECT_EQ(unlocks, 0);
    EXPECT_TRUE(actions().empty());
}

TEST_F(UpgradeScreen, ShortPushesAreIgnored) {
    push({1});
    EXPECT_EQ(upgrade->model().currentPhase(), 0);
    // A finished push of 2 bytes carries half a result: ignored entirely.
    push({4, 1});
    EXPECT_EQ(upgrade->model().currentPhase(), 0);
    EXPECT_FALSE(upgrade->upgradeMessageView());
    EXPECT_EQ(unlocks, 0);
    // The same short frame during an upgrade: phase 3 and its popup must survive, so the length is
    // checked before the phase is stored or a popup closed.
    push({3, 20});
    push({4, 1});
    EXPECT_EQ(upgrade->model().currentPhase(), 3);
    EXPECT_TRUE(upgrade->upgradeProgressView());
}

TEST_F(UpgradeScreen, CameraLossResetsExceptWhileUpgradingRemoteControllerLossAlways) {
    push({3, 10});
    auto progress = upgrade->upgradeProgressView();
    // In phase 3 a lost camera is tolerated and the progress stays up. A lost remote controller
    // resets even then: the phase returns to 0 and the popup closes.
    lose("Camera");
    EXPECT_EQ(upgrade->upgradeProgressView(), progress);
    EXPECT_EQ(upgrade->model().currentPhase(), 3);
    lose("RC");
    EXPECT_FALSE(upgrade->upgradeProgressView());
    EXPECT_EQ(upgrade->model().currentPhase(), 0);
    settle();
    EXPECT_FALSE(onScreen(progress));

    // After the result: the countdown stops and nothing is sent.
    push({4, 1, 0});
    lose("Camera");
    EXPECT_FALSE(upgrade->upgradeMessageView());
    EXPECT_FALSE(upgrade->model().isCountingDown());
    // Six seconds exceed the 5 s countdown, so a timer that outlived the reset would have written
    // its reboot by now.
    step(6);
    EXPECT_TRUE(actions().empty());
    // Forgotten phase: the same phase opens its popup again.
    push({1, 0});
    lose("Camera");
    push({1, 0});
    EXPECT_TRUE(upgrade->upgradeMessageView());
    // A connection changes nothing; another module's loss neither.
    std::thread([] {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(true));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string("RC")), info);
    }).join();
    step(0.01);
    lose("Gimbal");
    EXPECT_TRUE(upgrade->upgradeMessageView());
}

TEST_F(UpgradeScreen, UnknownPhaseIsStoredAndOnlyANewPhaseActs) {
    push({1, 0});
    auto checking = upgrade->upgradeMessageView();
    // Phase 7 opens and closes nothing, yet it replaces the stored 1. The next phase 1 therefore
    // counts as new and gets a new popup. The test still holds the old popup, so the two pointers
    // cannot be equal through a reused address.
    push({7, 0});
    EXPECT_EQ(upgrade->model().currentPhase(), 7);
    EXPECT_EQ(upgrade->upgradeMessageView(), checking);  // stored, nothing more
    push({7, 0});
    EXPECT_EQ(upgrade->upgradeMessageView(), checking);
    push({1, 0});
    ASSERT_TRUE(upgrade->upgradeMessageView());
    EXPECT_NE(upgrade->upgradeMessageView(), checking);  // a new checking popup
}

TEST_F(UpgradeScreen, WithoutAnAppScreenOnTopThePopupsStayOffAndTheMachineGoesOn) {
    // The popups are still created and updated, but have no window. The phases, the unlock, the
    // countdown and the reboot action must not depend on a popup being visible.
    show(std::make_shared<ui::ViewController>());  // not of the app's controller family
    push({2, 0});
    ASSERT_TRUE(upgrade->upgradeConfirmView());
    EXPECT_FALSE(onScreen(upgrade->upgradeConfirmView()));
    push({3, 40});
    ASSERT_TRUE(upgrade->upgradeProgressView());
    EXPECT_FALSE(onScreen(upgrade->upgradeProgressView()));
    EXPECT_EQ(upgrade->upgradeProgressView()->progressLabel()->text(), "40%");
    push({4, 1, 0});
    step(5.0);
    EXPECT_EQ(actions(), std::vector<int>{5});
    EXPECT_EQ(unlocks, 1);
}

TEST_F(UpgradeScreen, PopupsAreCentredAndWhollyOnEveryScreenSize) {
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        setScreenType(type);
        show(std::make_shared<ZYRViewController>());
        push({2, 0});
        settle();
        ui::Rect w = window().bounds();
        auto confirm = upgrade->upgradeConfirmView();
        ASSERT_TRUE(onScreen(confirm));
        // Frames are compared in window coordinates, since the popup's own frame is relative to
        // its parent view. The half-point tolerance leaves room for rounding when a size is odd.
        ui::Rect f = frameInWindow(*confirm);
        EXPECT_NEAR(f.midX(), w.midX(), 0.5);
        EXPECT_NEAR(f.midY(), w.midY(), 0.5);
        EXPECT_GE(f.minX(), 0);
        EXPECT_LE(f.maxX(), w.width());
        EXPECT_EQ(frameInWindow(*confirm->maskAlertView()), w);  // the mask covers the screen
        for (const auto& b : confirm->buttons()) EXPECT_LE(frameInWindow(*b).maxY(), f.maxY() + 0.5);
        push({3, 50});
        settle();
        auto progress = upgrade->upgradeProgressView();
        ASSERT_TRUE(onScreen(progress));
        ui::Rect p = frameInWindow(*progress);
        EXPECT_NEAR(p.midX(), w.midX(), 0.5);
        EXPECT_LE(p.maxY(), w.height());
        push({5, 0});  // back to a fresh phase for the next size
    }
    writeScreenshot("upgrade-progress-ipad");
}

TEST_F(UpgradeScreen, AGoneControllerHearsNothing) {
    // Both ways in are tried after the controller is destroyed: a camera frame and a connection
    // notification. A callback left registered would run on a dead object or open a popup.
    upgrade.reset();
    push({1, 0});
    lose("RC");
    EXPECT_FALSE(ZYRAlertView::visibleAlertView());
}

}  // namespace
