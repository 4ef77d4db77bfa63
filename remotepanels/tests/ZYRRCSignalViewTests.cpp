// The remote-controller panel against the emulated controller: the pages it
// makes by name (stand-ins here), the slave's joining with its password and
// its request for the gimbal, the custom-mode save with its check and the
// close/save swap, the tutorial, and the work it starts and stops when shown.

#include <gtest/gtest.h>

#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRSignalView.h"
#include "protocol/params/ZYRParamNames.h"
#include "remotepanels/ZYRRCPanelPages.h"
#include "remotepanels/ZYRRCTableListCell.h"
#include "remotepanels/tests/RCPanelFixture.h"
#include "ui/ClassRegistry.h"
#include "ui/TextField.h"

namespace rcpanel {
namespace {

// Stand-ins for the stick-mode pages of their own helpers' making.
class StandInEditor : public ui::View, public ZYRRCCustomModeEditorPage {
public:
    // Hands out a reference to the public field, so a test decides what the panel's next check
    // reads by assigning to mode beforehand.
    const ControlModeData& config() const override { return mode; }
    // Counts the saves and does nothing else. A refused mapping leaves the count at 0, an accepted
    // one raises it to 1.
    void saveConfig() override { ++saved; }
    ControlModeData mode{};
    int saved = 0;
};

class StandInMasterPage : public ui::View, public ZYRRCMasterStickModePage {
public:
    // The tutorial starts hidden and the buttons shown, which is the state the first flip of the
    // tutorial test starts from. The views are fields of the page and are not added to it as
    // subviews.
    StandInMasterPage() {
        editor = std::make_shared<StandInEditor>();
        tutorial = std::make_shared<ui::View>();
        buttons = std::make_shared<ui::View>();
        tutorial->setHidden(true);
    }
    void setControlMode(unsigned m) override { mode = static_cast<int>(m); }
    std::shared_ptr<ui::View> tutorialView() const override { return tutorial; }
    std::shared_ptr<ui::View> customButtonView() const override { return buttons; }
    // Keeps the action it is handed, so a test can run it through enterEditor() as a press of the
    // page's button would.
    void setSelectCustomRCControlModeButtonAction(std::function<void()> a) override { enterEditor = std::move(a); }
    std::shared_ptr<StandInEditor> editor;
    std::shared_ptr<ui::View> tutorial, buttons;
    std::function<void()> enterEditor;
    // Stays at -1 until setControlMode() is called, so a mode of 0 could still be told from none
    // having arrived.
    int mode = -1;
};

// Builds a type 4 mode whose channels 0 to 3 take the four arguments in order: mapping(4, 3, 2, 1)
// gives channel[0] function 4 and channel[3] function 1. The save check accepts 1, 2, 3 and 4 once
// each, in whatever order.
ControlModeData mapping(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    ControlModeData m{};
    m.type = 4;
    const std::uint8_t f[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) m.channel[i].setType(f[i]);
    return m;
}

class RCSignalViewTest : public RCPanelTest {
protected:
    // The stand-in takes the place of whatever the class registry made.
    void standInMasterPage() {
        // Needs panel to exist already. The page takes the container's bounds because it is put in
        // from outside and would otherwise have no size to be laid out or tapped in.
        auto page = std::make_shared<StandInMasterPage>();
        if (auto container = panel->viewContainer()) page->setFrame(container->bounds());
        panel->setMasterChannelView(page);
    }
    // Precondition: standInMasterPage() has run. With another page, or none, the cast gives null
    // and there is nothing to dereference.
    StandInMasterPage& master() { return *std::dynamic_pointer_cast<StandInMasterPage>(panel->masterChannelView()); }
    // A slave that has searched and found the emulator's master BOSS.
    void slaveWithMaster() {
        // The emulator gets its role, its one host and its password before the link comes up, so
        // the panel meets a slave from the moment it opens. The password set here, 1234, is the
        // one the join test succeeds with.
        emulate("rc-func on");
        emulate("rc-role slave");
        emulate("rc-hosts 21:BOSS:80");
        emulate("rc-link-password 1234");
        linkUp();
        open();
        logic->startSearchMode();
        // Gives the search time to deliver its list. The size check then guarantees that index 0,
        // which join() picks, is BOSS and that a larger index lies past the end.
        run(1.5);
        ASSERT_TRUE(logic->masterRCList());
        ASSERT_EQ(logic->masterRCList()->size(), 1u);
    }
    // Goes the way a user does: pick the row, type into the join alert, confirm with button 1,
    // then wait for the answer. An ASSERT in here ends this helper and not the calling test, which
    // is why the caller asserts alert() again before reading the result.
    void join(const std::string& password) {
        panel->didRCTableViewSelectIndex(*panel->menuView(), 0);
        auto a = alert();
        ASSERT_TRUE(a);
        ASSERT_EQ(a->tag(), ZYRRCSignalViewJoinAlert);
        auto field = a->textFieldAtIndex(0);
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->isSecureTextEntry());
        field->setText(password);
        click(1);
        run(1);
    }
};

TEST_F(RCSignalViewTest, APageIsMadeOnlyWhenItsClassIsRegisteredAndPushedWithItsTitle) {
    linkUp();
    open();
    EXPECT_EQ(panel->topbarElement(), kZYRTopbarElementRCSetting);
    EXPECT_EQ(panel->topBarTitle()->text(), text("rc_settings"));
    const auto& registry = ui::ClassRegistry::shared();
    // Pairs a class name with the page the panel holds for it. The loop compares both ways: a
    // registered class without its page fails, and so does a page whose class is not registered.
    const std::pair<const char*, std::shared_ptr<ui::View>> pages[] = {
        {kZYRRCSignalMasterChannelViewClass, panel->masterChannelView()},
        {kZYRRCSignalSlaverChannelViewClass, panel->slaverChannelView()},
        {kZYRRCWheelControlGainSettingViewClass, panel->wheelControlGainSettingView()},
        {kZYRRCExpSettingViewClass, panel->expSettingView()},
        {kZYRRCCalibrateViewClass, panel->calibrateView()},
    };
    for (const auto& [name, page] : pages) EXPECT_EQ(static_cast<bool>(page), registry.contains(name)) << name;
    panel->channelViewBtnAction(*panel->menuView());
    // Lets the push finish before the current page and the title are read; the pushes further down
    // wait in the same way.
    run(0.5);
    EXPECT_EQ(panel->currentView(), panel->rcControlSettingView());
    EXPECT_EQ(panel->topBarTitle()->text(), text("rc_controlSetting_title"));
    // A missing page is not pushed; a present one comes with its title.
    auto& page = *panel->rcControlSettingView();
    page.clickCalibrate();
    run(0.5);
    if (panel->calibrateView()) {
        EXPECT_EQ(panel->currentView(), panel->calibrateView());
        EXPECT_EQ(panel->topBarTitle()->text(), text("rc_calibrate"));
    } else {
        EXPECT_EQ(panel->currentView(), panel->rcControlSettingView());
    }
}

TEST_F(RCSignalViewTest, ASlaveJoinsWithTheRightFourDigitsOnly) {
    slaveWithMaster();
    struct Case {
        const char* password;
        const char* message;
    };
    // The first two are refused for their form, five characters and a letter, before anything is
    // sent. 9999 is well formed but differs from the emulator's 1234, so it is sent and fails. The
    // right password comes last because a joined master no longer opens the join alert that join()
    // needs.
    const Case cases[] = {
        {"12345", "rc_password_numbernotcorret"},
        {"12a4", "rc_password_numbernotcorret"},
        {"9999", "tips_connect_failed"},
        {"1234", "tips_connect_success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        // The emulator's request list keeps growing through the loop, so the count before the join
        // is subtracted: 0 new requests for a badly formed password, 1 for a well formed one,
        // right or wrong.
        const auto before = requests(12).size();
        join(c.password);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->tag(), ZYRRCSignalViewResultAlert);
        EXPECT_EQ(alert()->message(), text(c.message));
        EXPECT_EQ(requests(12).size() - before, std::string(c.message) == "rc_password_numbernotcorret" ? 0u : 1u);
        // Closes the result alert. Otherwise the next join() would find it in place of its own,
        // and the last check for no alert would fail.
        click(0);
    }
    run(2);
    // The master now joined is marked in the list, not offered again; a row past the list does nothing.
    ASSERT_TRUE(logic->connectedRC());
    auto& menu = *panel->menuView();
    auto row = std::dynamic_pointer_cast<ZYRRCTableListCell>(menu.tableViewCellForRowAtIndexPath(menu, {2, 0}));
    ASSERT_TRUE(row);
    // The name confirms that {2, 0} is the row of BOSS before its connected mark is judged.
    EXPECT_EQ(row->rcName(), "BOSS");
    EXPECT_TRUE(row->isConnected());
    EXPECT_TRUE(row->signalView()->isHidden());
    // Both picks share the check below, so neither the joined row 0 nor the row 4 of a one-row
    // list may raise an alert.
    panel->didRCTableViewSelectIndex(*panel->menuView(), 0);
    panel->didRCTableViewSelectIndex(*panel->menuView(), 4);
    EXPECT_FALSE(alert());
}

TEST_F(RCSignalViewTest, TheGimbalRequestShowsItsResultAsAnAlertAndATip) {
    std::vector<std::string> warnings;
    // The lambda holds warnings by reference. Because warnings is declared before seen, it is
    // destroyed after it and outlives the observer's handle.
    auto seen = fnd::NotificationCenter::defaultCenter().addObserver(kShowWarningNotification, [&warnings](const fnd::Notification& n) {
        if (auto t = n.objectAs<std::string>()) warnings.push_back(*t);
    });
    slaveWithMaster();
    emulate("rc-gimbal-right-result 1");
    panel->applyToControlAction(*panel->menuView());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), ZYRRCSignalViewControlRightAlert);
    // Button 1 confirms the request. The alert found afterwards is a new one, carrying the result.
    click(1);
    run(1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), text("rc_request_control_failed"));
    ASSERT_EQ(warnings.size(), 1u);
    // Searches for the text instead of comparing, as the tip may hold more than the bare message.
    EXPECT_NE(warnings[0].find(text("rc_request_control_failed")), std::string::npos) << warnings[0];
}

TEST_F(RCSignalViewTest, ACustomModeIsSavedOnlyWithEachFunctionOnceAndTheSaveButtonStandsInForClose) {
    linkUp();
    open();
    standInMasterPage();
    // An editor pushed from elsewhere (a slave's) is not the one the save button saves.
    auto other = std::make_shared<StandInEditor>();
    panel->pushView(other, std::string("Slave custom"));
    run(0.5);
    EXPECT_TRUE(panel->saveButton()->isHidden());
    panel->popToRootView();
    run(0.5);
    panel->channelViewBtnAction(*panel->menuView());
    // Goes from the table through the control settings to the master page, the one page here that
    // brings up the tutorial button.
    panel->rcControlSettingView()->selectStickModeBlock();
    run(0.5);
    EXPECT_EQ(panel->currentView(), panel->masterChannelView());
    EXPECT_FALSE(panel->tutorialButton()->isHidden());
    master().enterEditor();
    EXPECT_TRUE(panel->tutorialButton()->isHidden());
    panel->pushView(master().editor, std::string("Custom"));
    run(0.5);
    EXPECT_FALSE(panel->saveButton()->isHidden());
    EXPECT_TRUE(panel->closeButton()->isHidden());

    // The same function twice (no yaw) and an unassigned channel are refused; nothing is written.
    for (const ControlModeData& bad : {mapping(1, 1, 3, 4), mapping(0, 2, 3, 4), mapping(1, 2, 3, 5)}) {
        // The third mapping fails on its 5, which lies outside functions 1 to 4 and leaves
        // function 4 unassigned.
        master().editor->mode = bad;
        panel->saveAction();
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->message(), text("rc_custom_channel_warning"));
        click(0);
    }
    // Checked once after the three refusals: none of them reached saveConfig() or left the editor.
    EXPECT_EQ(master().editor->saved, 0);
    EXPECT_EQ(panel->currentView(), master().editor);
    master().editor->mode = mapping(4, 3, 2, 1);
    panel->saveAction();
    run(0.5);
    // One accepted save does two things: it calls the editor once and pops back to the master
    // page, where close and the tutorial button return.
    EXPECT_EQ(master().editor->saved, 1);
    EXPECT_EQ(panel->currentView(), panel->masterChannelView());
    EXPECT_TRUE(panel->saveButton()->isHidden());
    EXPECT_FALSE(panel->closeButton()->isHidden());
    EXPECT_FALSE(panel->tutorialButton()->isHidden());

    // The controller's connection changing in the editor goes back to the table, close shown.
    panel->pushView(master().editor, std::string("Custom"));
    run(0.5);
    // Unlike a save, which goes back one page, this goes past the master page to the table, so the
    // tutorial button must be gone as well.
    panel->needUpdateRCType(*panel->menuView());
    run(0.5);
    EXPECT_EQ(panel->currentView(), panel->menuView());
    EXPECT_TRUE(panel->saveButton()->isHidden());
    EXPECT_FALSE(panel->closeButton()->isHidden());
    EXPECT_TRUE(panel->tutorialButton()->isHidden());
}

TEST_F(RCSignalViewTest, TheTutorialFlipsAndTheStickModeReachesTheMasterPage) {
    ASSERT_TRUE(table->setValue(kParam_RC_ControlMode, fnd::Data{3, 0x01, 0x02, 0x03, 0x04}));
    linkUp();
    panel = ZYRView::create<ZYRRCSignalView>();
    ASSERT_TRUE(panel);
    standInMasterPage();
    showView(panel);
    panel->setIsShow(true, false);
    run(0.5);
    EXPECT_EQ(master().mode, 3);  // the type byte of the controller's stick mode, read when shown
    // Tutorial and buttons swap visibility: the first call shows one and hides the other, and the
    // second restores the starting state.
    panel->showTutorialButtonAction();
    EXPECT_TRUE(panel->isShownTutorialView());
    EXPECT_FALSE(master().tutorial->isHidden());
    EXPECT_TRUE(master().buttons->isHidden());
    panel->showTutorialButtonAction();
    EXPECT_FALSE(panel->isShownTutorialView());
    EXPECT_TRUE(master().tutorial->isHidden());
    EXPECT_FALSE(master().buttons->isHidden());
    // A tap anywhere on the shown page flips it too.
    panel->pushView(panel->masterChannelView(), text("rc_master_stick_mode"));
    run(0.5);
    // The tap needs laid-out frames to land on. The two flips above left the tutorial off, so a
    // single tap must turn it on.
    layout();
    tap(*panel->masterChannelView());
    run(0.5);
    EXPECT_TRUE(panel->isShownTutorialView());
}

TEST_F(RCSignalViewTest, ShownItRefreshesTheListOnceHiddenItStopsAndEndsTheSearch) {
    emulate("rc-func on");
    emulate("rc-role slave");
    linkUp();
    open();
    EXPECT_TRUE(logic->isRefreshingRCList());
    // Shows a panel that is already shown. The single hide below must still stop the refreshing,
    // so repeated shows may not add up.
    panel->setIsShow(true, false);
    logic->startSearchMode();
    run(0.5);
    EXPECT_TRUE(logic->isSearching());
    panel->setIsShow(false, false);
    run(0.5);
    EXPECT_FALSE(logic->isRefreshingRCList());
    // Reads the emulator's own state, which proves that the end of the search reached the
    // controller and was not just noted in the app.
    fnd::Dictionary state;
    remote->addState(state);
    const fnd::Value* rc = state.find("rc");
    ASSERT_TRUE(rc);
    EXPECT_FALSE(rc->dictionary().find("search")->toBool());
}

}  // namespace
}  // namespace rcpanel
