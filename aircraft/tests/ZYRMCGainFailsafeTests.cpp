// The gain and failsafe pages against the emulated flight controller on the
// manual clock: what they show before and after the aircraft's values
// arrive, the limits of each row at both ends, the writes and their usage
// events, the rows shown again after a write the aircraft refused, the
// rereads on reconnection, keyboard avoidance and the section metrics.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "aircraft/flightcontroller/ZYRMCFailsafeSettingView.h"
#include "aircraft/flightcontroller/ZYRMCGainSettingView.h"
#include "aircraft/tests/MCPagesFixture.h"
#include "flightkit/ZYROsdTopBarInputCell.h"
#include "flightkit/ZYROsdTopBarSelectInputCell.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ui/ClassRegistry.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"

namespace {

using mcpages::MCPagesTest;

// Indexed [section][row] in the order the gain page lists its rows, so one pair of indexes picks
// both the field on screen and the parameter on the aircraft. If a row moves on the page, its
// entry has to move here too.
const char* const kGainParams[2][3] = {
    {kParam_MC_g_config_control_basic_pitch_0, kParam_MC_g_config_control_basic_roll_0,
     kParam_MC_g_config_control_basic_tail_0},
    {kParam_MC_g_config_control_tilt_atti_gain_0, kParam_MC_g_config_control_tilt_gyro_gain_0,
     kParam_MC_g_config_control_atti_vertical_0},
};

class GainPage : public MCPagesTest {
protected:
    // Making the page by its class name also proves that the name is registered. The frame's y of
    // 40 is part of the keyboard test's arithmetic (213 - 40 = 173), so moving the page breaks
    // that test.
    void SetUp() override {
        MCPagesTest::SetUp();
        page = std::dynamic_pointer_cast<ZYRMCGainSettingView>(ui::ClassRegistry::shared().create("ZYRMCGainSettingView"));
        ASSERT_TRUE(page);
        page->setFrame(ui::Rect(100, 40, 300, 260));
        showView(page);
        layout();
    }
    // Scrolls the row to the middle and lays out before asking for its cell, because the page is
    // only 260 points high and later rows may start outside it. The result is null when there is
    // no cell or it is of another class.
    std::shared_ptr<ZYROsdTopBarInputCell> cell(int section, int row) {
        const auto ip = ui::IndexPath::forRow(row, section);
        page->scrollToRowAtIndexPath(ip, ui::TableViewScrollPosition::Middle, false);
        layout();
        return std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(page->cellForRowAtIndexPath(ip));
    }
    // A missing cell gives a text that matches no expected value, so the comparison fails with a
    // readable message instead of a null access.
    std::string fieldText(int section, int row) {
        auto c = cell(section, row);
        return c && c->inputField() ? c->inputField()->text() : "(no cell)";
    }
    // The assertion leaves this helper only; after a missing cell the calling test goes on and
    // fails at its own checks.
    void enter(int section, int row, const std::string& entry) {
        auto c = cell(section, row);
        ASSERT_TRUE(c && c->inputField());
        enterText(*c->inputField(), entry);
    }
    std::shared_ptr<ZYRMCGainSettingView> page;
};

// Compares two pages: an early one whose read replies are dropped, so its fields stay at 0, and
// the one from SetUp, which got its answers. The early page is 500 points high so that all six
// cells can be fetched without scrolling.
TEST_F(GainPage, ShowsZeroUntilTheTwoReadBatchesBringTheAircraftsGains) {
    const char* titles[2][3] = {{"mc_gain_pitch", "mc_gain_roll", "mc_gain_yaw"},
                                {"mc_gain_atti_gain", "mc_gain_gyro_gain", "mc_atti_gain_vertical"}};
    // The fixed ranges, and the parameter list's for the attitude and gyro gains.
    const char* intros[2][3] = {{"(80%-130%)", "(80%-130%)", "(70%-130%)"},
                                {"(80%-250%)", "(80%-250%)", "(70%-130%)"}};
    // A page whose reads are not answered yet.
    ZYRDataManager::resetCacheByDevice("MC");
    // Has to come before the early page is created and shown: its two read batches (set 3, command
    // 248) are the two replies to lose.
    device->dropReplies(3, 248, 2);
    auto early = ZYRMCGainSettingView::create();
    early->setFrame(ui::Rect(0, 0, 300, 500));
    showView(early);
    layout();
    for (int s = 0; s < 2; ++s) {
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(titles[s][r]);
            auto c = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(
                early->cellForRowAtIndexPath(ui::IndexPath::forRow(r, s)));
            ASSERT_TRUE(c);
            EXPECT_EQ(c->titleLabel()->text(), text(titles[s][r]));
            // The title check looks up the same key on both sides, so a key absent from the string
            // table could still match itself. This one asks for a real text.
            EXPECT_NE(ui::localizedString(titles[s][r], ""), "");
            EXPECT_EQ(c->inputIntroLabel()->text(), intros[s][r]);
            EXPECT_EQ(c->inputField()->text(), "0") << "nothing read yet";
        }
    }
    // Two requests come from the page made in SetUp and two from the early page.
    EXPECT_EQ(device->requestCount(3, 248), 4u) << "two batches a page";
    // The first page's reads were answered with the aircraft's values.
    const char* values[2][3] = {{"100", "100", "100"}, {"150", "120", "100"}};
    for (int s = 0; s < 2; ++s)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(fieldText(s, r), values[s][r]) << s << "," << r;
    // The getters must agree with the fields. In the second section the pitch getter holds the
    // attitude gain (150) and the roll getter the gyro gain (120).
    EXPECT_EQ(page->basicYawValue(), 100);
    EXPECT_EQ(page->attiPitchValue(), 150);
    EXPECT_EQ(page->attiRollValue(), 120);
}

// Types the entries one after another into the same page, so each case starts from what the
// earlier ones left. Pitch goes 100, refused 79 and 131, then 80, then 130; the attitude gain is
// already 250 when 251 is refused.
TEST_F(GainPage, EntriesAtEitherLimitAreWrittenAndLoggedAndEntriesBeyondThemWriteNothing) {
    step(0);
    struct Case {
        int section, row;
        const char* entry;
        bool written;
        // Null for the entries that are not written; it is read only when written is true.
        const char* event;
    };
    const Case cases[] = {
        {0, 0, "79", false, nullptr},
        {0, 0, "131", false, nullptr},
        {0, 0, "80", true, "FPV_MCSettings_AdvancedSettings_GainSettings_BasicGain_TextField_Pitch"},
        {0, 0, "130", true, "FPV_MCSettings_AdvancedSettings_GainSettings_BasicGain_TextField_Pitch"},
        {0, 1, "81", true, "FPV_MCSettings_AdvancedSettings_GainSettings_BasicGain_TextField_Roll"},
        {0, 2, "69", false, nullptr},
        {0, 2, "70", true, "FPV_MCSettings_AdvancedSettings_GainSettings_BasicGain_TextField_Yaw"},
        {1, 0, "79", false, nullptr},
        {1, 0, "250", true, "FPV_MCSettings_AdvancedSettings_GainSettings_AdvancedGain_TextField_AttiGain"},
        {1, 0, "251", false, nullptr},
        {1, 1, "80", true, "FPV_MCSettings_AdvancedSettings_GainSettings_AdvancedGain_TextField_GyroGain"},
        {1, 1, "251", false, nullptr},
        {1, 2, "69", false, nullptr},
        {1, 2, "70", true, "FPV_MCSettings_AdvancedSettings_GainSettings_AdvancedGain_TextField_Vertical"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.section << "," << c.row << " " << c.entry);
        // A new sink for each entry keeps the events of earlier cases out of the comparison.
        analytics::RecordingSink sink;
        // Both the aircraft's value and the shown text are taken before typing, because a refused
        // entry has to leave both as the earlier cases set them.
        const long long before = aircraftValue(kGainParams[c.section][c.row]);
        const std::string shownBefore = fieldText(c.section, c.row);
        enter(c.section, c.row, c.entry);
        if (c.written) {
            EXPECT_EQ(aircraftValue(kGainParams[c.section][c.row]), std::stoll(c.entry));
            EXPECT_EQ(events(sink), std::vector<std::string>{c.event});
            EXPECT_EQ(fieldText(c.section, c.row), c.entry);
        } else {
            EXPECT_EQ(aircraftValue(kGainParams[c.section][c.row]), before);
            EXPECT_TRUE(events(sink).empty());
            EXPECT_EQ(fieldText(c.section, c.row), shownBefore) << "the previous text returns";
        }
    }
    // The last accepted entries, 130 for pitch and 70 for the vertical gain, have reached the
    // page's own values as well as its fields.
    EXPECT_EQ(page->basicPitchValue(), 130);
    EXPECT_EQ(page->attiYawValue(), 70);
}

// Covers the two ways a write can fail: a refusal, which puts 100 back at once, and a lost answer,
// where the typed value stays until the store stops waiting. The aircraft keeps 100 in the refusal
// case.
TEST_F(GainPage, AWriteTheAircraftRefusesShowsItsLastKnownGainAgain) {
    step(0);
    table->setWriteResult(kParam_MC_g_config_control_basic_roll_0, 1);
    analytics::RecordingSink sink;
    enter(0, 1, "120");
    EXPECT_EQ(aircraftValue(kParam_MC_g_config_control_basic_roll_0), 100);
    EXPECT_EQ(fieldText(0, 1), "100") << "not left showing a value the aircraft never took";
    EXPECT_EQ(page->basicRollValue(), 100);
    // The gain page logs no event for a refused write, unlike the failsafe page below.
    EXPECT_TRUE(events(sink).empty());
    // A lost answer likewise, once the store gives up.
    table->setWriteResult(kParam_MC_g_config_control_basic_roll_0, 0);
    // Without a count, unlike the read test's call, since the write may be sent more than once and
    // none of its answers may arrive.
    device->dropReplies(3, 249);
    enter(0, 1, "110");
    EXPECT_EQ(fieldText(0, 1), "110") << "waiting for the answer";
    // Ten seconds in quarter-second steps, enough for the store to give up on the write.
    for (int i = 0; i < 40; ++i) step(0.25);
    EXPECT_EQ(fieldText(0, 1), "100");
}

// Changes the aircraft's values behind the page's back, then checks that only the flight
// controller's return fetches them. The loss alone and another device's connection must not send a
// read.
TEST_F(GainPage, TheFlightControllersReconnectionRereadsAllSixGains) {
    step(0);
    // Gives the rows 90 to 95, six different values, so two rows mixed up on the reread would
    // show.
    for (int s = 0; s < 2; ++s)
        for (int r = 0; r < 3; ++r) setAircraftU16(kGainParams[s][r], 90 + s * 3 + r);
    // Counted before the loss, so the next check covers both the loss and the radio's connection.
    const std::size_t reads = device->requestCount(3, 248);
    postDevice("MC", false);
    ZYRDataManager::resetCacheByDevice("MC");  // as the product registry does on the loss
    postDevice("RC", true);
    EXPECT_EQ(device->requestCount(3, 248), reads) << "a loss or another device reads nothing";
    // The old gain stays on screen although the aircraft now holds 90 and the cache is empty.
    EXPECT_EQ(fieldText(0, 0), "100");
    postDevice("MC", true);
    EXPECT_GT(device->requestCount(3, 248), reads);
    for (int s = 0; s < 2; ++s)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(fieldText(s, r), std::to_string(90 + s * 3 + r));
}

TEST_F(GainPage, TheKeyboardPushesTheEditedFieldClearOfItsTopAndLetsGoWhenItHides) {
    step(0);
    // The row rectangles used below are in content coordinates; they equal positions in the page
    // only while nothing is scrolled.
    ASSERT_EQ(page->contentOffset().y, 0);
    // The keyboard of the 667 x 375 screen starts at y 213, so at 173 in the page.
    const double keyboardTop = ui::Keyboard::frameForScreenSize({667, 375}).minY() - frameInWindow(*page).minY();
    // Checked first because the expected shifts below depend on this number.
    ASSERT_EQ(keyboardTop, 173);
    struct Case {
        int row;
        bool shifts;
    };
    for (const Case& c : {Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(c.row);
        auto cellView = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(
            page->cellForRowAtIndexPath(ui::IndexPath::forRow(c.row, 0)));
        ASSERT_TRUE(cellView);
        auto field = cellView->inputField();
        // The field lies 10 points into its row and is 28 high.
        const double fieldBottom = page->rectForRowAtIndexPath(ui::IndexPath::forRow(c.row, 0)).minY() + 38;
        // How far the field reaches below the line at 173 - 45 = 128. A row starting at y 100
        // would end its field at 138 and need a shift of 10; zero or less needs none.
        const double difference = fieldBottom - (keyboardTop - 45);
        // Guards the table itself: if row heights change, a row may no longer fall on the side it
        // was chosen for.
        ASSERT_EQ(difference > 0, c.shifts);
        tap(*field);
        ASSERT_EQ(page->activityTextField(), field);
        step(0);
        EXPECT_DOUBLE_EQ(page->contentInset().bottom, c.shifts ? difference : 0);
        step(0.05);
        EXPECT_EQ(page->contentOffset().y, 0) << "the scroll waits 0.1 s";
        // With the 0.05 s before, this passes the 0.1 s delay and leaves time for the scroll to
        // finish.
        step(1.0);
        EXPECT_DOUBLE_EQ(page->contentOffset().y, c.shifts ? difference : 0);
        pressReturn();
        step(0);
        EXPECT_EQ(page->contentInset().bottom, 0) << "the keyboard went";
        EXPECT_FALSE(page->activityTextField()) << "editing ended";
        // Puts the page back to the top so the next row is measured from an unscrolled page.
        page->setContentOffset({0, 0});
    }
}

// Calls the page's delegate methods directly instead of looking for the views on screen. Only the
// last footer's height differs between the two screen types.
TEST_F(GainPage, SectionHeadersAndFootersHaveTheirHeightsAndTexts) {
    struct Case {
        ui::ScreenType screen;
        double footer1;
    };
    for (const Case& c : {Case{ui::ScreenType::IPhone6, 62.5}, Case{ui::ScreenType::IPad, 50}}) {
        setScreenType(c.screen);
        // Metrics cached for the previous screen type are dropped before the heights are asked for
        // again.
        UIDeviceZYRUIKit::resetCaches();
        EXPECT_DOUBLE_EQ(page->tableViewHeightForHeaderInSection(*page, 0), 34.5);
        EXPECT_DOUBLE_EQ(page->tableViewHeightForFooterInSection(*page, 0), 12.5);
        EXPECT_DOUBLE_EQ(page->tableViewHeightForFooterInSection(*page, 1), c.footer1);
    }
    // The text sits in the first subview of a header or footer; a missing view, an empty one or
    // another kind of subview gives null.
    auto labelOf = [](const std::shared_ptr<ui::View>& v) {
        return v && !v->subviews().empty() ? std::dynamic_pointer_cast<ui::Label>(v->subviews()[0]) : nullptr;
    };
    auto header0 = labelOf(page->tableViewViewForHeaderInSection(*page, 0));
    auto header1 = labelOf(page->tableViewViewForHeaderInSection(*page, 1));
    auto footer1 = labelOf(page->tableViewViewForFooterInSection(*page, 1));
    ASSERT_TRUE(header0 && header1 && footer1);
    EXPECT_EQ(header0->text(), text("mc_gain_setting_basic_title"));
    EXPECT_EQ(header1->text(), text("mc_gain_setting_atti_title"));
    EXPECT_EQ(footer1->text(), text("mc_gain_setting_intro"));
    EXPECT_EQ(footer1->frame().origin.x, 21);
    // The first section's footer is a bare 12.5 point gap with no view of its own.
    EXPECT_FALSE(page->tableViewViewForFooterInSection(*page, 0));
    for (const char* key : {"mc_gain_setting_basic_title", "mc_gain_setting_atti_title", "mc_gain_setting_intro"})
        EXPECT_NE(ui::localizedString(key, ""), "") << key;
}

// ---------------------------------------------------------------- failsafe

class FailsafePage : public MCPagesTest {
protected:
    void SetUp() override {
        MCPagesTest::SetUp();
        page = std::dynamic_pointer_cast<ZYRMCFailsafeSettingView>(
            ui::ClassRegistry::shared().create("ZYRMCFailsafeSettingView"));
        ASSERT_TRUE(page);
        page->setFrame(ui::Rect(100, 40, 300, 220));
        showView(page);
        layout();
    }
    // Lays out first, so a reload still pending after a write is done before the cell is fetched.
    // The page's one tested row is row 0 of section 0.
    std::shared_ptr<ZYROsdTopBarSelectInputCell> row() {
        layout();
        return std::dynamic_pointer_cast<ZYROsdTopBarSelectInputCell>(
            page->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    }
    // As on the gain page, a missing cell turns into a text no test expects.
    std::string shown() {
        auto c = row();
        return c && c->inputField() ? c->inputField()->text() : "(no cell)";
    }
    void enter(const std::string& entry) {
        auto c = row();
        ASSERT_TRUE(c && c->inputField());
        enterText(*c->inputField(), entry);
    }
    static constexpr const char* kAltitude = kParam_MC_g_config_go_home_fixed_go_home_altitude_0;
    std::shared_ptr<ZYRMCFailsafeSettingView> page;
};

// The early page shows 0 while its reply is lost; the SetUp page then shows the aircraft's 30
// after a new fetch. The altitude's limits appear in the row's intro text.
TEST_F(FailsafePage, ShowsZeroUntilTheSubscriptionBringsTheAltitudeWithTheParametersLimits) {
    // A page whose read is not answered yet.
    ZYRDataManager::resetCacheByDevice("MC");
    // One reply is enough here, as the page reads a single parameter.
    device->dropReplies(3, 248, 1);
    auto early = ZYRMCFailsafeSettingView::create();
    early->setFrame(ui::Rect(0, 0, 300, 200));
    showView(early);
    layout();
    auto first = std::dynamic_pointer_cast<ZYROsdTopBarSelectInputCell>(
        early->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->inputField()->text(), "0");
    // Taken off the screen so that the remaining checks concern the SetUp page alone.
    early->removeFromSuperview();
    auto c = row();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->inputIntroLabel()->text(), "(20-500M)");
    EXPECT_EQ(c->firstLabel()->text(), text("mc_failsafe_alt_gohome"));
    // The cache was emptied above and the early page's read got no answer, so the value has to be
    // fetched again before the page can show it.
    ZYRDataManager::fetchByName(kAltitude);
    step(0);
    EXPECT_EQ(shown(), "30");
    EXPECT_EQ(page->goHomeAltitude(), 30u);
    auto footer = page->tableViewViewForFooterInSection(*page, 0);
    // The order of the two subviews matters below: the picture comes first, the label second.
    ASSERT_TRUE(footer && footer->subviews().size() == 2);
    auto label = std::dynamic_pointer_cast<ui::Label>(footer->subviews()[1]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), text("mc_failsafe_methods_intro"));
    EXPECT_GT(footer->subviews()[0]->frame().width(), 0) << "the picture is in the bundle";
}

// Runs its entries in sequence on one page. After 500 is accepted, 19 and 501 both leave 500 on
// the aircraft and on screen and log nothing; 120 is then accepted and becomes the kept value for
// the refused write at the end.
TEST_F(FailsafePage, LimitsAreWrittenEntriesBelowTheMinimumAreNotAndEveryWriteShowsWhatTheAircraftKept) {
    step(0);
    struct Case {
        const char* entry;
        long long aircraft;  // afterwards
        int events;
    };
    const Case cases[] = {{"20", 20, 1}, {"500", 500, 1}, {"19", 500, 0}, {"501", 500, 0}, {"120", 120, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        analytics::RecordingSink sink;
        enter(c.entry);
        EXPECT_EQ(aircraftValue(kAltitude), c.aircraft);
        EXPECT_EQ(shown(), std::to_string(c.aircraft));
        EXPECT_EQ(events(sink).size(), static_cast<std::size_t>(c.events));
    }
    // The entry 60 lies within the limits, so it is sent, and it is the aircraft that turns it
    // down.
    table->setWriteResult(kAltitude, 1);
    analytics::RecordingSink sink;
    enter("60");
    EXPECT_EQ(aircraftValue(kAltitude), 120);
    EXPECT_EQ(shown(), "120") << "reloaded from the kept value";
    // The event is logged although the aircraft refused the value: this page logs the attempt.
    EXPECT_EQ(events(sink), std::vector<std::string>{
                                "FPV_MCSettings_AdvancedSettings_AdvancedFailsafeSettings_TextField_ReturnToHomeAltitude"});
}

TEST_F(FailsafePage, AReconnectionReadsTheAltitudeAgain) {
    step(0);
    setAircraftU16(kAltitude, 77);
    postDevice("MC", false);
    ZYRDataManager::resetCacheByDevice("MC");
    // The loss and the emptied cache leave the last altitude on screen; 77 shows only after the
    // flight controller is back.
    EXPECT_EQ(shown(), "30");
    postDevice("MC", true);
    EXPECT_EQ(shown(), "77");
}

}  // namespace
