// The linking table against the emulated controller: sections by product,
// function and role, the role confirmation, the name and password entry
// (refusals, edits not confirmed, a reload while typing), the list's signal
// bars and the master's swipe to remove a slave.

#include <gtest/gtest.h>

#include "ZYRWidget/ZYRUIKit.h"
#include "flightkit/ZYROsdTopBarCustomButtonCell.h"
#include "flightkit/ZYROsdTopBarSegmentCell.h"
#include "flightkit/ZYRSignalView.h"
#include "remotepanels/ZYRRCTableInputCell.h"
#include "remotepanels/ZYRRCTableListCell.h"
#include "remotepanels/tests/RCPanelFixture.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace rcpanel {
namespace {

class RCTableTest : public RCPanelTest {
protected:
    // The table is looked up on each call, so after open() has been called again the helpers use
    // the current panel's table and not an earlier one.
    ZYRRCSignalTableView& menu() { return *panel->menuView(); }
    // One count per section, so comparing the vector also checks the number of sections: {1, 2, 0}
    // means three sections, the last without rows.
    std::vector<int> rows() {
        std::vector<int> out;
        for (int s = 0; s < menu().numberOfSections(); ++s) out.push_back(menu().numberOfRowsInSection(s));
        return out;
    }
    std::shared_ptr<ZYRRCTableInputCell> input() {
        layout();
        // Index paths are {section, row}, so this is the second row of the second section. The
        // layout comes first so that the cell exists, and the cast gives null if another kind of
        // cell is there.
        return std::dynamic_pointer_cast<ZYRRCTableInputCell>(menu().cellForRowAtIndexPath({1, 1}));
    }
};

TEST_F(RCTableTest, SectionsFollowTheProductTheFunctionAndTheRole) {
    struct Case {
        std::uint32_t product;
        const char* function;
        const char* role;
        std::vector<int> rows;
    };
    // Product 2 has a single section whatever the function and role. For product 1 the second
    // section grows from one row with the function off to two for a master and four for a slave,
    // and a list section follows, empty here.
    const Case cases[] = {
        {2, "off", "master", {1}},
        {2, "on", "slave", {1}},
        {1, "off", "master", {1, 1}},
        {1, "on", "master", {1, 2, 0}},
        {1, "on", "slave", {1, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.product) + " " + c.function + " " + c.role);
        product(c.product);
        emulate(std::string("rc-func ") + c.function);
        emulate(std::string("rc-role ") + c.role);
        emulate("rc-password 4321");
        linkUp();
        // The panel is opened for the first case and then reused, so the later ones also check
        // that a live table takes on a different number of sections when reloaded.
        if (!panel) open();
        menu().reloadData();
        layout();
        EXPECT_EQ(rows(), c.rows);
        // Cases without a name and password row end here, since input() would find no such cell.
        if (c.rows.size() < 2 || c.rows[1] < 2) continue;
        auto cell = input();
        ASSERT_TRUE(cell);
        const bool slave = std::string(c.role) == "slave";
        EXPECT_EQ(cell->rcNameField()->text(), "EMU-RC");
        // For a slave the password field is hidden but still filled, which is why the text below
        // is checked for both roles.
        EXPECT_EQ(cell->rcPasswordField()->isHidden(), slave);
        EXPECT_EQ(cell->rcPasswordLabel()->isHidden(), slave);
        EXPECT_EQ(cell->rcPasswordField()->text(), "4321");  // the master's own password, to be read out
        auto segment = std::dynamic_pointer_cast<ZYROsdTopBarSegmentCell>(menu().cellForRowAtIndexPath({1, 0}));
        ASSERT_TRUE(segment);
        // The segments are 0 for off, 1 for master and 2 for slave, the same numbers that
        // chooseFunction() takes.
        EXPECT_EQ(segment->selectedIndex(), slave ? 2 : 1);
        if (slave) {
            auto search = std::dynamic_pointer_cast<ZYROsdTopBarCustomButtonCell>(menu().cellForRowAtIndexPath({1, 3}));
            ASSERT_TRUE(search);
            EXPECT_EQ(search->titleLabel()->text(), text("rc_search_master"));
        }
    }
}

TEST_F(RCTableTest, ARoleIsSetOnlyAfterTheConfirmation) {
    emulate("rc-func off");
    linkUp();
    open();
    menu().chooseFunction(2);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), kZYRRCSetRoleAlertTag);
    click(0);
    // Neither command may have been sent after Cancel, and the unchanged rows show that the table
    // did not switch ahead of the controller.
    EXPECT_TRUE(requests(8).empty() && requests(10).empty()) << "nothing set after Cancel";
    EXPECT_EQ(rows(), (std::vector<int>{1, 1}));
    menu().chooseFunction(2);
    click(1);
    run(1);
    EXPECT_TRUE(logic->isSlaverFuncOpen());
    EXPECT_EQ(logic->rcType(), 1u);
    EXPECT_EQ(rows(), (std::vector<int>{1, 4, 0}));
    // Turning the function off takes effect without a confirmation, so no alert may be up
    // afterwards.
    menu().chooseFunction(0);
    run(1);
    EXPECT_FALSE(alert());
    EXPECT_FALSE(logic->isSlaverFuncOpen());
}

TEST_F(RCTableTest, NameAndPasswordAreSentOnlyWhenConfirmedWithReturn) {
    emulate("rc-func on");
    emulate("rc-password 1234");
    linkUp();
    open();
    auto cell = input();
    ASSERT_TRUE(cell);
    auto& name = *cell->rcNameField();
    auto& password = *cell->rcPasswordField();

    // A pasted 7-character name and a 3-digit password are refused at Return; editing goes on.
    name.becomeFirstResponder();
    // setText puts the text in directly, past the filter that typing goes through, so the check at
    // Return is what has to refuse it.
    name.setText("ABCDEFG");
    pressReturn();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), text("rc_name_warning"));
    EXPECT_TRUE(name.isFirstResponder());
    click(0);
    password.becomeFirstResponder();
    password.setText("123");
    pressReturn();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), text("rc_password_warning"));
    click(0);
    // Typing: letters and a fifth digit never reach the field.
    password.setText("");
    // The pieces are taken or refused one at a time: "98" goes in, "a" is refused, "76" makes four
    // digits, and "5" would be a fifth.
    for (const char* keys : {"98", "a", "76", "5"}) type(keys);
    EXPECT_EQ(password.text(), "9876");
    pressReturn();
    run(1);
    EXPECT_EQ(logic->rcPassword(), std::optional<std::string>("9876"));

    // A name confirmed with Return is sent; a later edit ended by a tap elsewhere is dropped.
    name.becomeFirstResponder();
    name.setText("");
    type("PILOT1");
    pressReturn();
    run(1);
    EXPECT_EQ(logic->rcName(), std::optional<std::string>("PILOT1"));
    name.becomeFirstResponder();
    type("X");
    // Giving up the focus ends the edit without Return, so the field falls back to the confirmed
    // name and the logic keeps it as well.
    name.resignFirstResponder();
    EXPECT_EQ(name.text(), "PILOT1");
    run(1);
    EXPECT_EQ(logic->rcName(), std::optional<std::string>("PILOT1"));
}

TEST_F(RCTableTest, AReloadWhileTypingThePasswordKeepsTheKeyboardAndTheDigits) {
    emulate("rc-func on");
    linkUp();
    open();
    auto cell = input();
    ASSERT_TRUE(cell);
    tap(*cell->rcPasswordField());
    cell->rcPasswordField()->setText("");
    type("12");
    menu().reloadData();
    // The cell is fetched again because a reload may put another one in its place; focus and
    // digits must be found on the cell now in the table.
    auto after = input();
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->rcPasswordField()->isFirstResponder());
    EXPECT_EQ(after->rcPasswordField()->text(), "12");
    EXPECT_EQ(after->curResignType(), 2u);
}

TEST_F(RCTableTest, SlavesShowTheirBarsAndOnlyAMasterMayRemoveOne) {
    emulate("rc-func on");
    // An entry reads id, name, signal and rights. The signals sit at the edges between bars: 20
    // still gives one bar, 21 gives two, and 81 gives five.
    emulate("rc-slaves 11:ALPHA:20:16,12:BRAVO:21:0,13:CHARLY:81:0");
    linkUp();
    open();
    run(1.5);  // the list refresh
    menu().reloadData();
    layout();
    ASSERT_EQ(rows(), (std::vector<int>{1, 2, 3}));
    const unsigned bars[] = {1, 2, 5};
    for (int r = 0; r < 3; ++r) {
        auto cell = std::dynamic_pointer_cast<ZYRRCTableListCell>(menu().tableViewCellForRowAtIndexPath(menu(), {2, r}));
        ASSERT_TRUE(cell) << r;
        EXPECT_EQ(cell->type(), 1u);
        EXPECT_EQ(cell->signalView()->signalLevel(), bars[r]) << r;
        EXPECT_FALSE(cell->signalView()->isHidden());
        EXPECT_EQ(cell->isConnected(), r == 0);  // bit 4 of the rights: ALPHA has the gimbal
    }
    EXPECT_FALSE(menu().canSwipeRow({1, 0}));
    // Row 1 of the list is BRAVO, so the single delete request must start with its id, 12.
    ASSERT_TRUE(menu().showRowActions({2, 1}));
    menu().performRowAction(0);
    run(0.5);
    auto deletes = requests(21);
    ASSERT_EQ(deletes.size(), 1u);
    // The length is asserted before the first byte is read, so a short body fails the test
    // cleanly.
    ASSERT_GE(deletes[0].body.size(), 4u);
    EXPECT_EQ(deletes[0].body[0], 12);

    // A slave sees masters and may not remove them.
    emulate("rc-role slave");
    linkUp();
    menu().reloadData();
    EXPECT_FALSE(menu().canSwipeRow({2, 0}));
}

TEST_F(RCTableTest, OnEveryScreenTheKeyboardLiftsTheTableByItsOwnOffsetExceptOnAPad) {
    struct Case {
        ui::ScreenType screen;
        double offset;  // 0: the table stays
    };
    const Case cases[] = {
        {ui::ScreenType::IPhone4, 100}, {ui::ScreenType::IPhone5, 100}, {ui::ScreenType::IPhone6, 60},
        {ui::ScreenType::IPhone6Plus, 20}, {ui::ScreenType::IPad, 0},
    };
    emulate("rc-func on");
    linkUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.screen));
        setScreenType(c.screen);
        // The caches are dropped before the panel is opened, so that each panel is built for the
        // screen type just set.
        UIDeviceZYRUIKit::resetCaches();
        open();
        EXPECT_EQ(rows(), (std::vector<int>{1, 2, 0}));
        ASSERT_TRUE(input());
        EXPECT_EQ(input()->rcPasswordField()->keyboardType(),
                  c.screen == ui::ScreenType::IPad ? ui::KeyboardType::NumberPad : ui::KeyboardType::NumbersAndPunctuation);
        // The second will-show (another field) does not forget where the table was.
        for (int i = 0; i < 2; ++i) {
            fnd::NotificationCenter::defaultCenter().post(ui::kKeyboardWillShowNotification);
            run(0.5);
            // On the second pass the table is already lifted. Adding the offset again would give
            // 200 on an IPhone4, and taking the lifted place as the resting one would leave it at
            // 100 after the keyboard hides.
            EXPECT_NEAR(menu().contentOffset().y, c.offset, 0.5);
        }
        fnd::NotificationCenter::defaultCenter().post(ui::kKeyboardWillHideNotification);
        run(0.5);
        EXPECT_NEAR(menu().contentOffset().y, 0, 0.5);
        // The panel leaves the screen before the next type is set, so the next notification does
        // not find it still on show.
        panel->removeFromSuperview();
    }
}

}  // namespace
}  // namespace rcpanel
