// The control settings page against the emulated controller: rows by role,
// the choosers' values, and the linking with the aircraft: the 0.5 s poll
// and its countdown, the give-up after 60.5 s, a "finished" that comes after
// the dialog is gone, and the refusal while the motors run.

#include <gtest/gtest.h>

#include "fnd/RunLoop.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/product/ZYRDevice.h"
#include "remote/ZYRCustomFunctions.h"
#include "remotepanels/ZYRRCControlSettingCustomFunctionCell.h"
#include "remotepanels/ZYRRCControlSettingView.h"
#include "remotepanels/tests/RCPanelFixture.h"

namespace rcpanel {
namespace {

// Each test calls openControlSettings() before it touches page(), because page() dereferences
// whatever the panel currently holds. The other helpers then drive the page by its row callbacks
// and read the result from the emulated device's request log.
class RCControlSettingTest : public RCPanelTest {
protected:
    void openControlSettings() {
        linkUp();
        open();
        panel->channelViewBtnAction(*panel->menuView());
        run(0.5);
        layout();
    }
    ZYRRCControlSettingView& page() { return *panel->rcControlSettingView(); }
    void select(int section, int row) {
        page().tableViewDidSelectRowAtIndexPath(page(), {section, row});
        run(0.1);
    }
    // The codes of the pair-frequency requests, in order.
    std::vector<int> pairCodes() const {
        // A request with an empty body is kept as -1, so it still counts and cannot pass for a
        // code. The tests tell three codes apart: 1 starts the linking, 0 is a poll and 2 is the
        // cancel.
        std::vector<int> codes;
        for (const auto& r : requests(47)) codes.push_back(r.body.empty() ? -1 : r.body[0]);
        return codes;
    }
    // The row {2, 0} exists for a master only, since a slave's page has two sections. A failed
    // ASSERT here leaves just this helper, so callers must check for the dialog themselves.
    void startPairing() {
        select(2, 0);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->tag(), ZYRRCControlSettingPairConfirmAlert);
        click(1);
    }
    // The record goes out as raw bytes, as the aircraft would send it. It is value-initialised, so
    // fields not set here are zero, and the short run lets the page take the state in before a row
    // is selected.
    void pushMotors(bool up) {
        ZYROsdStruct osd{};
        osd.setIsMotorUp(up);
        osd.versionC = 4;
        device->sendFrame(3, 3, 67, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&osd), sizeof osd));
        run(0.1);
    }
};

TEST_F(RCControlSettingTest, AMasterSeesItsFourEntriesAndTheLinkingRowASlaveOnlyTheStickMode) {
    emulate("rc-func on");
    openControlSettings();
    EXPECT_EQ(panel->topBarTitle()->text(), text("rc_controlSetting_title"));
    EXPECT_EQ(panel->currentView(), panel->rcControlSettingView());
    EXPECT_EQ(page().numberOfSections(), 3);
    EXPECT_EQ(page().numberOfRowsInSection(0), 4);
    EXPECT_EQ(page().numberOfRowsInSection(2), 1);
    int stickModes = 0;
    page().selectStickModeBlock = [&stickModes] { ++stickModes; };
    select(0, 3);
    EXPECT_EQ(stickModes, 1);
    // Calibration only while the flight controller is not connected.
    int calibrations = 0;
    page().clickCalibrate = [&calibrations] { ++calibrations; };
    select(0, 2);
    EXPECT_EQ(calibrations, 1);
    auto mc = ZYRProductManager::deviceByName("MC");
    ASSERT_TRUE(mc);
    // Being connected is not enough: the large remaining time keeps the product manager from
    // timing the device out while the clock runs.
    mc->setIsConnected(true);
    mc->setRemainBrokenTime(1 << 20);
    // The same row now raises the alert and leaves the block uncalled, so the count stays at 1.
    select(0, 2);
    EXPECT_EQ(calibrations, 1);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), text("rc_calibrate_not_calibrate_connected_aircraft"));
    click(0);

    // The role is changed with the page closed, so that reopening it builds the rows for a slave.
    panel->popToRootView();
    emulate("rc-role slave");
    linkUp();
    panel->channelViewBtnAction(*panel->menuView());
    run(0.5);
    EXPECT_EQ(page().numberOfSections(), 2);
    EXPECT_EQ(page().numberOfRowsInSection(0), 1);
    // The block is set on whatever page() returns now, so the test does not depend on the panel
    // reusing the earlier page. The counter runs on from 1. For a slave the stick mode is row 0,
    // where a master has it in row 3.
    page().selectStickModeBlock = [&stickModes] { ++stickModes; };
    select(0, 0);
    EXPECT_EQ(stickModes, 2);
    EXPECT_FALSE(alert());
}

TEST_F(RCControlSettingTest, TheChoosersShowTheControllersFunctionsAndSendTheChosenOne) {
    emulate("rc-func on");
    emulate("rc-role slave");
    openControlSettings();
    auto cell = std::dynamic_pointer_cast<ZYRRCControlSettingCustomFunctionCell>(
        page().tableViewCellForRowAtIndexPath(page(), {1, 0}));
    ASSERT_TRUE(cell);
    const auto& items = page().customFunctionItems();
    // Two items are needed for the checks to mean something: with one, the first and the last row
    // would be the same.
    ASSERT_GE(items.size(), 2u);
    // A function the slave's table lacks (5, the battery display) shows as the last row, "not set".
    page().functionCellSelectLeftFunctionIndex(*cell, 5);
    EXPECT_EQ(cell->pullDownButtonLeft()->selectedIndex(), items.size() - 1);
    // The other direction of the lookup: a function the table does have is turned back into its
    // row, here row 0.
    page().functionCellSelectRightFunctionIndex(*cell, items[0].functionIndex());
    EXPECT_EQ(cell->pulldownButtonRight()->selectedIndex(), 0u);
    EXPECT_EQ(cell->pullDownButtonLeft()->tag(), ZYRRCControlSettingChooserC1);
    // A row past the end takes the last item's function.
    std::vector<unsigned> c1;
    page().selectBackButton1Block = [&c1](unsigned f) { c1.push_back(f); };
    page().didPullDownButton(*cell->pullDownButtonLeft(), 99);
    page().didPullDownButton(*cell->pullDownButtonLeft(), 0);
    EXPECT_EQ(c1, (std::vector<unsigned>{items.back().functionIndex(), items[0].functionIndex()}));
}

TEST_F(RCControlSettingTest, PairingPollsEveryHalfSecondCountsDownAndGivesUpAfterTheHundredAndTwentyFirstTick) {
    emulate("rc-pair never");
    openControlSettings();
    startPairing();
    ASSERT_TRUE(alert());
    auto dialog = page().paringAlertView();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->tag(), ZYRRCControlSettingPairingAlert);
    EXPECT_EQ(dialog->message(), text("rc_pair_cacel_message"));
    ASSERT_TRUE(page().refreshStateTimer());
    EXPECT_TRUE(page().refreshStateTimer()->commonModes());  // it keeps polling while the pilot scrolls
    // The title shows 60 minus half the tick count, rounded down to whole seconds. Ticks 0 to 3
    // give 60, 59.5, 59 and 58.5, shown as 60, 59, 59 and 58, which is why 59 appears twice.
    std::vector<std::string> titles{dialog->title()};
    for (int i = 0; i < 3; ++i) {
        run(0.5);
        titles.push_back(dialog->title());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{ZYRRCControlSettingView::countdownTitle(0), fnd::format(text("rc_paring_with_timeout"), 59),
                                                fnd::format(text("rc_paring_with_timeout"), 59),
                                                fnd::format(text("rc_paring_with_timeout"), 58)}));
    EXPECT_EQ(titles[0], fnd::format(text("rc_paring_with_timeout"), 60));
    EXPECT_EQ(pairCodes(), (std::vector<int>{1, 0, 0, 0}));
    // 58.5 s are 117 ticks, which with the three above make 120.
    run(58.5);  // the 120th tick: still polling
    EXPECT_TRUE(page().isPairing());
    EXPECT_EQ(page().refreshStateCount(), 120);
    EXPECT_EQ(dialog->title(), fnd::format(text("rc_paring_with_timeout"), 0));
    // The replies must be dropped before the clock moves, because the next tick already sends the
    // cancel and an answered cancel would not be repeated.
    device->dropReplies(6, 47);  // the cancel is sent again, three times
    run(0.5);
    EXPECT_FALSE(page().isPairing());
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), text("rc_pair_timeout"));
    // The tick that gives up still polls first: 121 zeros, then the 2.
    const auto codes = pairCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 121);
    EXPECT_EQ(codes.back(), 2);
    // The resends take 6 s, so 7 s covers them all. One cancel and three resends make the four
    // counted below.
    run(7);  // three resends, 2 s apart
    const auto all = pairCodes();
    EXPECT_EQ(std::count(all.begin(), all.end(), 2), 4);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0), 121) << "no poll after giving up";
}

TEST_F(RCControlSettingTest, AFinishedReplyAfterTheDialogIsGoneStillEndsThePairing) {
    emulate("rc-pair finish-after 3");
    openControlSettings();
    startPairing();
    auto dialog = page().paringAlertView();
    ASSERT_TRUE(dialog);
    // The test's own reference has to go as well, otherwise the dialog object would live on and
    // the case of a reply without a dialog would not arise.
    dialog->dismiss();
    dialog.reset();
    run(0.1);
    EXPECT_FALSE(page().paringAlertView());
    run(3.5);
    EXPECT_FALSE(page().isPairing());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), text("rc_pair_finished"));
    click(0);
    // 61 s is longer than the 60.5 s limit, so a timer left running would show up here as further
    // polls, a cancel or the timeout alert.
    const auto sent = pairCodes().size();
    run(61);
    EXPECT_EQ(pairCodes().size(), sent) << "no poll, no cancel after the finished pairing";
    EXPECT_FALSE(alert());
}

TEST_F(RCControlSettingTest, CancelStopsThePollAndTheMotorsRefuseTheLinking) {
    openControlSettings();
    emulate("rc-pair never");
    startPairing();
    ASSERT_TRUE(page().paringAlertView());
    click(0);  // the dialog's cancel
    run(1);
    EXPECT_FALSE(page().isPairing());
    EXPECT_EQ(pairCodes().back(), 2);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), text("rc_pair_cancel_when_finished"));
    click(0);

    // The count is taken after the cancelled attempt, so an equal count later proves that the
    // refusal sent nothing.
    const auto sent = pairCodes().size();
    pushMotors(true);
    select(2, 0);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), text("rc_control_cannot_frequency_motorup"));
    click(0);
    EXPECT_EQ(pairCodes().size(), sent);
    // The refusal is not remembered: once the motors are reported stopped, the same row asks for
    // confirmation again.
    pushMotors(false);
    select(2, 0);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), ZYRRCControlSettingPairConfirmAlert);
}

}  // namespace
}  // namespace rcpanel
