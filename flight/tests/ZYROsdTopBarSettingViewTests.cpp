// The general settings panel on the manual clock, opened by the hub's
// settings button and fed by the device on the far side of the pack manager:
// the rows show user defaults and the camera's parameters; each action
// stores, writes, sends or posts what it names and shows its alert; the
// format's outcomes and the video standard's confirmation; the analytics
// events by name.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "app/ZYRAppDelegate.h"
#include "app/ZYRTutorialManager.h"
#include "preferences/ZYRAppSettings.h"
#include "camera/controller/ZYRCameraController.h"
#include "flight/ZYROsdTopBarSettingView.h"
#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYROsdTopBarPickupCell.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "flight/tests/OsdHubFixture.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRGSController.h"
#include "map/groundstation/ZYRGSSettingKeys.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Keyboard.h"
#include "video/VideoPreviewer.h"

namespace {

using osdhub::OsdHubTest;

// The defaults these tests touch, removed before each test so that a value stored by an earlier
// one cannot show up in a row. The keys are spelled out here and in the checks, so a changed key
// in the panel makes a test fail.
const char* const kKeys[] = {"ZYRGSShowGrid",      "ZYRGSControlsEnableOverExposedWarning", "SelectQuickViewDuration",
                             "ZYRGSControlsAirLineSettingKeyName", "map_coordinate_adjust", "ZYRCacheEnableKey"};

// Opens the panel the way the pilot does and reaches its rows by section and row number. Tests act
// on a cell's own controls or go through select(), then look at the defaults, the fake device's
// packets, the posted notifications or the alert on screen. Time moves only through the manual
// clock, so an unanswered request times out only when a test advances it.
class SettingsPanel : public OsdHubTest {
protected:
    void SetUp() override {
        // Holds the hub back until the keys are gone; made by the base SetUp, it could already
        // have read old values.
        makeHubInSetUp = false;
        OsdHubTest::SetUp();
        for (const char* key : kKeys) defaults().removeObject(key);
        makeHub();
    }
    // The visible alert is global, so one left open would be taken for the next test's. The loop
    // is needed because dismissing one alert can leave another showing.
    void TearDown() override {
        while (auto a = ui::AlertView::visibleAlert()) a->dismiss();
        OsdHubTest::TearDown();
    }
    static fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }

    // The hub's settings button, as the top bar presses it.
    std::shared_ptr<ZYROsdTopBarSettingView> open() {
        // The button is a toggle: calling open() while the panel shows closes it. The pointer
        // returned is then still set, so isShow() is what tells the two apart.
        hub->buttonActionInZYROsdTopBarView(*hub->osdTopBarView(), ZYROsdTopBarButtonSetting);
        settle(2);
        panel = hub->panels()->settingView();
        if (panel) table = panel->settingTableView();
        return panel;
    }
    // The row's cell, scrolled into the table's view.
    template <class T>
    std::shared_ptr<T> cell(int section, int row) {
        const auto ip = ui::IndexPath::forRow(row, section);
        // The table has cells only for rows in view, so the row is scrolled in without animation
        // and laid out before it is asked for. The result is null when the row's cell is of
        // another class. Cells are reused, so fetch the row again after scrolling elsewhere or
        // reloading instead of keeping an old pointer.
        table->scrollToRowAtIndexPath(ip, ui::TableViewScrollPosition::Middle, false);
        layout();
        return std::dynamic_pointer_cast<T>(table->cellForRowAtIndexPath(ip));
    }
    void select(int section, int row) {
        // Called only to bring the row into view; the selection itself goes straight to the
        // panel's delegate method.
        cell<ui::TableViewCell>(section, row);
        panel->tableViewDidSelectRowAtIndexPath(*table, ui::IndexPath::forRow(row, section));
        advance(0);
    }
    // The alert on screen: its tag, title and message ("" when none).
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }
    // Gives 0 when no alert is up, so comparing it with an expected tag fails without touching a
    // null alert.
    static int alertTag() { return alert() ? alert()->tag() : 0; }
    void click(int index) {
        auto a = alert();
        // A failed assertion here leaves only this helper; the calling test carries on with its
        // next line.
        ASSERT_TRUE(a);
        a->clickButtonAtIndex(index);
        advance(0);
    }
    std::vector<std::string> events(const analytics::RecordingSink& sink) const {
        std::vector<std::string> names;
        for (const auto& e : sink.events()) names.push_back(e.name);
        return names;
    }

    std::shared_ptr<ZYROsdTopBarSettingView> panel;
    std::shared_ptr<ui::TableView> table;
};

TEST_F(SettingsPanel, TheSettingsButtonOpensPanelEightWithItsFiveSectionsOnce) {
    // Created before the panel opens so that the opening event is recorded too.
    analytics::RecordingSink sink;
    EXPECT_FALSE(hub->panels()->settingView()) << "made on first use";
    ASSERT_TRUE(open());
    ASSERT_TRUE(table);
    EXPECT_TRUE(panel->isShow());
    EXPECT_EQ(panel->topbarElement(), 8u);
    // The panel's element number and the shared model's record of which element is shown have to
    // agree.
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->topbarElementIsShown(), 8u);
    EXPECT_EQ(panel->delegate().get(), static_cast<ZYROsdTopBarSettingViewDelegate*>(hub->panels().get()));
    EXPECT_EQ(panel->topBarTitle()->text(), text("general_setting"));
    ASSERT_EQ(table->numberOfSections(), 5);
    // Rows per section, in the same order as the titles below; the other tests address rows by
    // these positions.
    const int rows[] = {1, 8, 2, 4, 3};
    const char* titles[] = {"Units", "CAMERA", "GIMBAL", "MAP", "OTHER"};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(table->numberOfRowsInSection(s), rows[s]) << s;
        auto header = panel->tableViewViewForHeaderInSection(*table, s);
        // The header carries two subviews, and the second is the title label.
        ASSERT_TRUE(header && header->subviews().size() == 2);
        auto label = std::dynamic_pointer_cast<ui::Label>(header->subviews()[1]);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), text(titles[s]));
    }
    EXPECT_EQ(panel->tableViewNumberOfRowsInSection(*table, 7), 0) << "no section past the five";
    hub->buttonActionInZYROsdTopBarView(*hub->osdTopBarView(), ZYROsdTopBarButtonSetting);
    settle(2);
    EXPECT_FALSE(panel->isShow()) << "a second press closes it";
    open();
    EXPECT_EQ(hub->panels()->settingView(), panel) << "one panel";
    // Three presses, which are open, close and open again, are expected to leave just this one
    // event.
    EXPECT_EQ(events(sink), std::vector<std::string>{"FPV_GeneralSettings"});
}

TEST_F(SettingsPanel, RowsShowTheDefaultsAndTheCamerasParameters) {
    defaults().setInteger("ZYRGSControlsEnableOverExposedWarning", 37);  // any non-zero value is on
    defaults().setInteger("ZYRGSShowGrid", 2);
    defaults().setInteger("SelectQuickViewDuration", 5);
    defaults().setBool("ZYRGSControlsAirLineSettingKeyName", true);
    defaults().setBool("ZYRCacheEnableKey", true);
    // Unit 1 is metric and matches the second button of the units row; unit 0 is imperial.
    ZYRAppSettings::instance()->setUnit(1);
    // Marks the tutorial as not shown yet, which is what the switch in the last section displays
    // as on.
    ZYRTutorialManager::sharedInstance()->enableTutorial();
    ASSERT_TRUE(open());
    // The caption is read as the panel shows; the standard and anti-flicker follow their parameters.
    auto reads = device->sent();
    ASSERT_FALSE(reads.empty());
    // The last packet sent while opening is the caption read. The answer 0x81 counts as on.
    device->reply(reads.back(), 0, fnd::Data{0x81});
    advance(0);
    setParam(kParam_Camera_NTSCPAL, fnd::Data{1});
    setParam(kParam_Camera_AntiFlicker, fnd::Data{2});
    EXPECT_TRUE(panel->cameraVideoCaption());
    EXPECT_EQ(panel->NTSC_PAL_mode(), 1);
    EXPECT_EQ(panel->antiFlickerType(), 2);

    EXPECT_EQ(cell<ZYROsdTopBarSelectCell>(0, 0)->selectedIndex(), 1u) << "metric";
    EXPECT_TRUE(cell<ZYROsdTopBarSwitchCell>(1, 0)->isSwitchOn());
    EXPECT_TRUE(cell<ZYROsdTopBarSwitchCell>(1, 1)->isSwitchOn());
    EXPECT_EQ(cell<ZYROsdTopBarPickupCell>(1, 2)->pullDownView()->selectedIndex(), 2u);
    EXPECT_EQ(cell<ZYROsdTopBarPickupCell>(1, 3)->pullDownView()->selectedIndex(), 2u);
    auto quick = cell<ZYROsdTopBarPickupCell>(1, 4);
    EXPECT_EQ(quick->pullDownView()->selectedIndex(), 5u);
    // Eleven items take the indexes 0 to 10, so the stored 5 selects item 5 directly.
    EXPECT_EQ(quick->pullDownView()->items().size(), 11u);
    EXPECT_EQ(cell<ZYROsdTopBarSelectCell>(1, 5)->selectedIndex(), 1u);
    EXPECT_TRUE(cell<ZYROsdTopBarSwitchCell>(3, 0)->isSwitchOn());
    // This key is deliberately not set above, which makes it the one map switch that has to be
    // off.
    EXPECT_FALSE(cell<ZYROsdTopBarSwitchCell>(3, 1)->isSwitchOn()) << "no key: off";
    EXPECT_TRUE(cell<ZYROsdTopBarSwitchCell>(3, 2)->isSwitchOn());
    EXPECT_TRUE(cell<ZYROsdTopBarSwitchCell>(4, 0)->isSwitchOn()) << "no tutorial shown yet";
    EXPECT_EQ(cell<ZYROsdTopBarEnterCell>(4, 2)->titleLabel()->text(), text("About"));

    // A value that is not valid, or a standard above 1, changes nothing.
    failParam(kParam_Camera_NTSCPAL);
    setParam(kParam_Camera_NTSCPAL, fnd::Data{2});
    // The mode stays at 1 after both the failed parameter and the out-of-range 2.
    EXPECT_EQ(panel->NTSC_PAL_mode(), 1);
    EXPECT_EQ(cell<ZYROsdTopBarSelectCell>(1, 5)->selectedIndex(), 1u);
    // The device's new anti-flicker moves the list on screen.
    setParam(kParam_Camera_AntiFlicker, fnd::Data{1});
    EXPECT_EQ(cell<ZYROsdTopBarPickupCell>(1, 3)->pullDownView()->selectedIndex(), 1u);
}

TEST_F(SettingsPanel, MissingKeysShowOffAndLeaveTheListsAtTheirOwnIndex) {
    ZYRAppSettings::instance()->setUnit(0);
    ZYRTutorialManager::sharedInstance()->disableTutorial();
    ASSERT_TRUE(open());
    EXPECT_EQ(cell<ZYROsdTopBarSelectCell>(0, 0)->selectedIndex(), 0u) << "imperial";
    // The switch rows of the camera, map and other sections that have a default, a caption state
    // or the tutorial behind them, none of which is on here.
    for (auto [s, r] : {std::pair{1, 0}, {1, 1}, {3, 0}, {3, 1}, {3, 2}, {4, 0}})
        EXPECT_FALSE(cell<ZYROsdTopBarSwitchCell>(s, r)->isSwitchOn()) << s << "." << r;
    // A list's own index is what a freshly made row shows.
    auto fresh = std::dynamic_pointer_cast<ZYROsdTopBarPickupCell>(table->dequeueReusableCell(kZYROsdTopBarPickupCell));
    ASSERT_TRUE(fresh);
    const unsigned own = fresh->pullDownView()->selectedIndex();
    // Compared with a fresh cell's index instead of a fixed number. Row 3 is left out because its
    // index follows the camera's parameter and not a stored default.
    EXPECT_EQ(cell<ZYROsdTopBarPickupCell>(1, 2)->pullDownView()->selectedIndex(), own);
    EXPECT_EQ(cell<ZYROsdTopBarPickupCell>(1, 4)->pullDownView()->selectedIndex(), own);
    for (int r : {2, 3, 4}) {
        auto list = cell<ZYROsdTopBarPickupCell>(1, r)->pullDownView();
        EXPECT_FALSE(list->isDroped());
    }
}

TEST_F(SettingsPanel, ButtonRowsAskFirstAndOnOKSendOrPostTheirCommand) {
    ASSERT_TRUE(open());
    int cleared = 0;
    // The observer lasts as long as the returned token, so the token is kept to the end of the
    // test.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRGSControlsAirLineClearNotification, [&](const fnd::Notification&) { ++cleared; });
    struct Case {
        int section, row, tag;
        const char* title;
        const char* message;
        std::uint8_t set, id;  // the command OK sends (0: none)
    };
    // The first three rows send a packet on OK. The last has set 0, which skips the packet check;
    // its effect is the notification counted above.
    const Case cases[] = {
        {1, 6, 102, "ConfirmResetCamera", "", 2, 120},
        {1, 7, 101, "ConfirmFormat", "", 2, 114},
        {2, 1, 108, "tips", "gimbal_auto_calibration_tips", 4, 8},
        {3, 3, 107, "ConfirmClearAirLine", "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        device->clear();
        select(c.section, c.row);
        ASSERT_EQ(alertTag(), c.tag);
        EXPECT_EQ(alert()->title(), text(c.title));
        EXPECT_EQ(alert()->message(), *c.message ? text(c.message) : "");
        ASSERT_EQ(alert()->numberOfButtons(), 2);
        click(0);  // cancel
        // Cancel must send nothing at all, not merely hold back the row's own command.
        EXPECT_EQ(device->count(), 0u);
        select(c.section, c.row);
        click(1);
        if (c.set) {
            auto sent = device->sent(c.set, c.id);
            ASSERT_FALSE(sent.empty());
            if (c.id == 120) {
                EXPECT_EQ(sent.front().body.toHex(true), "00") << "the reset's type 0";
            }
        }
        while (auto a = alert()) a->dismiss();
    }
    // The row was confirmed once and cancelled once, so a count of 2 would mean that Cancel
    // cleared the route as well.
    EXPECT_EQ(cleared, 1);
}

TEST_F(SettingsPanel, TheFormatReportsSuccessFailureAndTimeOutAndACancelledOneNothing) {
    ASSERT_TRUE(open());
    // Clears the device's record, presses the format row and answers OK, so that only packets from
    // the latest confirmation are listed afterwards.
    auto confirm = [&] {
        device->clear();
        select(1, 7);
        click(1);
    };
    struct Case {
        const char* name;
        std::optional<std::uint8_t> result;  // nullopt: no reply
        const char* shown;
        int tag;
    };
    // Failure and time-out share the tag 104, so the title is what tells them apart.
    const Case cases[] = {
        {"success", 0, "FormatSuccess", 103},
        {"failed", 1, "FormatFailed", 104},
        {"timeout", std::nullopt, "FormatTimeout", 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        confirm();
        auto sent = device->sent(2, 114);
        // Checked before the clock moves, so no retry can be among the packets.
        ASSERT_EQ(sent.size(), 1u);
        if (c.result) device->reply(sent.front(), *c.result, {});
        else advance(5);  // the retries run out
        advance(0);
        ASSERT_EQ(alertTag(), c.tag);
        EXPECT_EQ(alert()->title(), text(c.shown));
        // The title must differ from its text key; otherwise a key without a translation could
        // equal itself and pass.
        EXPECT_NE(alert()->title(), c.shown);
        EXPECT_EQ(alert()->numberOfButtons(), 1);
        click(0);
        EXPECT_FALSE(alert()) << "the result alerts do nothing further";
    }
    // A second format while the first waits cancels the first: only the second's result shows.
    confirm();
    confirm();
    auto sent = device->sent(2, 114);
    ASSERT_FALSE(sent.empty());
    // Answers the newest request, the one belonging to the second format.
    device->reply(sent.back(), 0, {});
    advance(0);
    ASSERT_EQ(alertTag(), 103);
    click(0);
    // The same 5 s that brought up the time-out alert above, so a first format still waiting would
    // show itself here.
    advance(5);
    EXPECT_FALSE(alert()) << "the cancelled format shows nothing";
}

TEST_F(SettingsPanel, TheVideoStandardAsksAndCancelOrATimedOutWriteKeepsTheDevicesValue) {
    ASSERT_TRUE(open());
    // Gives the panel a known device value, 0, for the choice to fall back to.
    setParam(kParam_Camera_NTSCPAL, fnd::Data{0});
    auto standard = cell<ZYROsdTopBarSelectCell>(1, 5);
    ASSERT_TRUE(standard);
    device->clear();
    // The second button stands for NTSC, mode 1, and the first for PAL, mode 0.
    standard->secondButtonAction();  // the pilot chooses NTSC
    advance(0);
    ASSERT_EQ(alertTag(), 109);
    // The title takes the chosen standard's name as its argument. The text key ending in _title
    // belongs to the message.
    EXPECT_EQ(alert()->title(), fnd::format(text("ntsc_pal_warning"), std::string("NTSC")));
    EXPECT_EQ(alert()->message(), text("ntsc_pal_warning_title"));
    click(0);
    EXPECT_EQ(standard->selectedIndex(), 0u) << "Cancel puts the choice back";
    EXPECT_EQ(device->count(), 0u) << "and writes nothing";

    // The same choice again, this time confirmed but never answered by the device.
    standard->secondButtonAction();
    advance(0);
    click(1);
    ASSERT_FALSE(device->sent().empty()) << "OK writes the standard";
    advance(10);  // the write times out
    EXPECT_EQ(panel->NTSC_PAL_mode(), 0);
    // The row is fetched anew, so the check reads the cell now on screen and not the one pressed
    // earlier.
    EXPECT_EQ(cell<ZYROsdTopBarSelectCell>(1, 5)->selectedIndex(), 0u) << "back to the device's value";

    // OK with the device's agreement keeps NTSC.
    device->clear();
    cell<ZYROsdTopBarSelectCell>(1, 5)->secondButtonAction();
    advance(0);
    click(1);
    auto writes = device->sent();
    ASSERT_FALSE(writes.empty());
    // Result 0 with the body 1 is the device accepting the new standard; the mode and the selected
    // button then both stay at 1.
    device->reply(writes.back(), 0, fnd::Data{1});
    advance(0);
    EXPECT_EQ(panel->NTSC_PAL_mode(), 1);
    EXPECT_EQ(cell<ZYROsdTopBarSelectCell>(1, 5)->selectedIndex(), 1u);
}

TEST_F(SettingsPanel, TheOverExposureSwitchStoresNinetyAndTellsTheLiveViewOnlyInModesZeroAndOne) {
    ASSERT_TRUE(open());
    auto previewer = VideoPreviewer::instance();
    ASSERT_TRUE(previewer);
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        previewer->setCurrentCameraMode(mode);
        // 0.5 is neither the on value 0.9 nor the off value 0, so finding it afterwards proves
        // that the live view was not told.
        previewer->enableOverExposedWarning(0.5f);
        auto sw = cell<ZYROsdTopBarSwitchCell>(1, 0);
        // The button's state is set first and the handler called by hand, as the handler acts on
        // the state it finds.
        sw->switchButton()->setOn(true);
        sw->switchValueChange();
        EXPECT_EQ(defaults().integerForKey("ZYRGSControlsEnableOverExposedWarning"), 90);
        // The stored 90 reaches the live view as 0.9. In mode 1 the threshold becomes 0.9, while
        // in mode 2 it keeps the 0.5 from above; the default is stored in all four modes.
        EXPECT_FLOAT_EQ(previewer->overExposedThreshold(), mode <= 1 ? 0.9f : 0.5f);
        sw->switchButton()->setOn(false);
        sw->switchValueChange();
        EXPECT_EQ(defaults().integerForKey("ZYRGSControlsEnableOverExposedWarning"), 0);
        EXPECT_FLOAT_EQ(previewer->overExposedThreshold(), mode <= 1 ? 0.0f : 0.5f);
    }
    // The previewer is shared between tests, so its mode is put back to 0.
    previewer->setCurrentCameraMode(0);
}

TEST_F(SettingsPanel, SwitchesAndListsStoreSendAndPostWhatTheyName) {
    ASSERT_TRUE(open());
    std::vector<std::string> posted;
    // Starts at -1, which is no list index, so the later check for 1 cannot pass unless the
    // notification carried the mode.
    long long gridObject = -1;
    std::vector<fnd::Observation> tokens;
    // The tokens are collected so that all three observers stay registered for the whole test.
    for (const char* name : {kGridSwitchNotification, kZYRGSControlsAirLineSettingChangeNotification,
                             kZYRChangeCacheMapEnableNotificationName})
        tokens.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
            name, [&posted, &gridObject, name](const fnd::Notification& n) {
                posted.push_back(name);
                // Only a notification that carries a value changes this; the others leave it as it
                // was.
                if (const auto* v = n.objectAs<fnd::Value>()) gridObject = v->toInt();
            }));
    auto flip = [&](int s, int r, bool on) {
        auto sw = cell<ZYROsdTopBarSwitchCell>(s, r);
        sw->switchButton()->setOn(on);
        sw->switchValueChange();
        advance(0);
    };
    flip(3, 0, true);
    EXPECT_TRUE(defaults().boolForKey("ZYRGSControlsAirLineSettingKeyName"));
    flip(3, 1, true);
    // This switch stores its default but posts none of the three watched notifications, so it has
    // no entry in the expected list.
    EXPECT_TRUE(defaults().boolForKey("map_coordinate_adjust"));
    flip(3, 2, true);
    EXPECT_TRUE(defaults().boolForKey("ZYRCacheEnableKey"));

    auto grid = cell<ZYROsdTopBarPickupCell>(1, 2);
    // Picks item 1 by calling the cell's pull-down handler, without opening the list on screen.
    grid->didPullDownButton(*grid->pullDownView(), 1);
    EXPECT_EQ(defaults().integerForKey("ZYRGSShowGrid"), 1);
    EXPECT_EQ(gridObject, 1) << "the chosen mode goes with the notification";

    device->clear();
    auto flicker = cell<ZYROsdTopBarPickupCell>(1, 3);
    flicker->didPullDownButton(*flicker->pullDownView(), 2);
    EXPECT_FALSE(device->sent().empty()) << "the anti-flicker write";

    device->clear();
    auto quick = cell<ZYROsdTopBarPickupCell>(1, 4);
    quick->didPullDownButton(*quick->pullDownView(), 3);
    advance(0);
    EXPECT_EQ(defaults().integerForKey("SelectQuickViewDuration"), 3);
    // The duration is both stored for the app and sent to the camera.
    EXPECT_FALSE(device->sent(2, 78).empty()) << "the camera's quick view";

    const std::vector<std::string> expected = {kZYRGSControlsAirLineSettingChangeNotification,
                                               kZYRChangeCacheMapEnableNotificationName, kGridSwitchNotification};
    // Order counts: route, map cache, then grid, as the rows were operated.
    EXPECT_EQ(posted, expected);

    // Units: the choice sets the app-wide unit.
    ZYRAppSettings::instance()->setUnit(1);
    cell<ZYROsdTopBarSelectCell>(0, 0)->firstButtonAction();
    EXPECT_EQ(ZYRAppSettings::instance()->unit(), 0u);
    cell<ZYROsdTopBarSelectCell>(0, 0)->secondButtonAction();
    EXPECT_EQ(ZYRAppSettings::instance()->unit(), 1u);
}

TEST_F(SettingsPanel, TheVideoCaptionFollowsTheCamerasAnswer) {
    ASSERT_TRUE(open());
    auto sw = cell<ZYROsdTopBarSwitchCell>(1, 1);
    device->clear();
    sw->switchButton()->setOn(true);
    sw->switchValueChange();
    auto sent = device->sent(2, 98);
    ASSERT_EQ(sent.size(), 1u);
    // The body is 80 for on and 00 for off.
    EXPECT_EQ(sent.front().body.toHex(true), "80");
    // An empty reply with result 0 is enough for the panel to take over the new state.
    device->reply(sent.front(), 0, {});
    advance(0);
    EXPECT_TRUE(panel->cameraVideoCaption());
    device->clear();
    sw->switchButton()->setOn(false);
    sw->switchValueChange();
    EXPECT_EQ(device->sent(2, 98).front().body.toHex(true), "00");
    // The unanswered off is given up within these 10 s, and both the panel's value and the switch
    // return to the confirmed on.
    advance(10);  // no answer
    EXPECT_TRUE(panel->cameraVideoCaption()) << "the switch goes back";
    EXPECT_TRUE(cell<ZYROsdTopBarSwitchCell>(1, 1)->isSwitchOn());
}

TEST_F(SettingsPanel, TheTutorialSwitchShowsOnExactlyWhenNoTutorialWasShown) {
    auto tutorial = ZYRTutorialManager::sharedInstance();
    // Marks the tutorial as already shown. The switch is the inverse of checkIfShownTutorial(), so
    // it starts off.
    tutorial->disableTutorial();
    ASSERT_TRUE(open());
    auto sw = cell<ZYROsdTopBarSwitchCell>(4, 0);
    EXPECT_FALSE(sw->isSwitchOn());
    sw->switchButton()->setOn(true);
    sw->switchValueChange();
    EXPECT_FALSE(tutorial->checkIfShownTutorial());
    // Reloading fills the row from the tutorial manager again, so the check does not just read
    // back the button set by hand.
    table->reloadData();
    EXPECT_TRUE(cell<ZYROsdTopBarSwitchCell>(4, 0)->isSwitchOn());
    // Fetched again because the reload may have given the row another cell.
    sw = cell<ZYROsdTopBarSwitchCell>(4, 0);
    sw->switchButton()->setOn(false);
    sw->switchValueChange();
    EXPECT_TRUE(tutorial->checkIfShownTutorial());
}

TEST_F(SettingsPanel, RollAdjustHandsOverToTheHubsRollViewAndAboutPushesThePage) {
    ASSERT_TRUE(open());
    auto roll = hub->panels()->gimbalRollAdjustView();
    ASSERT_TRUE(roll);
    EXPECT_FALSE(panel->isGimbalRollAdjustViewVisible());
    select(2, 0);
    settle(2);
    EXPECT_TRUE(panel->isGimbalRollAdjustViewVisible());
    EXPECT_FALSE(roll->isHidden()) << "the hub shows the roll view";
    EXPECT_FALSE(panel->isShow()) << "the panel hides itself";
    // Reporting the close clears the panel's flag but leaves the roll view itself showing, which
    // the next opening relies on.
    hub->panels()->didGimbalRollAdjustViewClose();
    EXPECT_FALSE(panel->isGimbalRollAdjustViewVisible());
    // Opening again while the roll view shows tells the panel so.
    open();
    EXPECT_TRUE(panel->isGimbalRollAdjustViewVisible());

    // "Rate" does nothing; "About" pushes the page with its title.
    device->clear();
    select(4, 1);
    EXPECT_FALSE(alert());
    EXPECT_EQ(device->count(), 0u);
    // The table is the panel's root page; selecting the rate row must leave it in front.
    EXPECT_EQ(panel->currentView(), table);
    ASSERT_TRUE(panel->aboutView());
    ASSERT_TRUE(panel->aboutView()->settingTableView()) << "the page's table, from the panel's layout";
    select(4, 2);
    settle(2);
    EXPECT_EQ(panel->currentView(), panel->aboutView());
    EXPECT_FALSE(panel->aboutView()->isHidden());
    EXPECT_EQ(panel->topBarTitle()->text(), text("ABOUT"));
    // Going back from the about page makes the table the current view again.
    panel->popView();
    settle(2);
    EXPECT_EQ(panel->currentView(), table);
}

TEST_F(SettingsPanel, AnalyticsNameEachActionBeforeIt) {
    ZYRTutorialManager::sharedInstance()->disableTutorial();
    ZYRAppSettings::instance()->setUnit(0);
    ASSERT_TRUE(open());
    // In mode 2 the over-exposure flips below do not reach the shared live view; the events are
    // logged all the same.
    VideoPreviewer::instance()->setCurrentCameraMode(2);
    // Created after open(), so the event for opening the panel is not in this record.
    analytics::RecordingSink sink;
    auto flip = [&](int s, int r, bool on) {
        auto sw = cell<ZYROsdTopBarSwitchCell>(s, r);
        sw->switchButton()->setOn(on);
        sw->switchValueChange();
        advance(0);
    };
    auto pick = [&](int r, unsigned i) {
        auto c = cell<ZYROsdTopBarPickupCell>(1, r);
        c->didPullDownButton(*c->pullDownView(), i);
        advance(0);
    };
    cell<ZYROsdTopBarSelectCell>(0, 0)->secondButtonAction();
    cell<ZYROsdTopBarSelectCell>(0, 0)->firstButtonAction();
    flip(1, 0, true);
    flip(1, 0, false);
    flip(1, 1, true);
    flip(1, 1, false);
    for (unsigned i : {0u, 1u, 2u}) pick(2, i);
    for (unsigned i : {0u, 1u, 2u}) pick(3, i);
    pick(4, 7);
    cell<ZYROsdTopBarSelectCell>(1, 5)->secondButtonAction();
    // Cancelled, yet the choice is expected in the list. The press is what gets logged, which is
    // why NTSC appears twice.
    click(0);
    cell<ZYROsdTopBarSelectCell>(1, 5)->secondButtonAction();
    // Pressed while the NTSC question is still open; the loop below then closes every alert left
    // by the two presses.
    cell<ZYROsdTopBarSelectCell>(1, 5)->firstButtonAction();
    while (auto a = alert()) a->dismiss();
    for (auto [s, r] : {std::pair{1, 6}, {1, 7}, {3, 3}}) {
        select(s, r);
        click(1);
        while (auto a = alert()) a->dismiss();
    }
    // Also cancelled, and its event is still expected, so it does not depend on OK.
    select(2, 1);
    click(0);
    flip(3, 0, true);
    flip(3, 0, false);
    flip(3, 1, true);
    flip(3, 1, false);
    flip(3, 2, true);
    flip(3, 2, false);
    flip(4, 0, true);
    flip(4, 0, false);
    select(4, 2);
    // Comes last because this row hides the panel and hands over to the roll view.
    select(2, 0);
    // Compared as whole strings and in order, so the names must match to the character, including
    // the space after Switcher in the two map cache events.
    const std::vector<std::string> expected = {
        "FPV_GeneralSettings_Units_UnitsOfMeasurement_Button_Metric",
        "FPV_GeneralSettings_Units_UnitsOfMeasurement_Button_Imperial",
        "FPV_GeneralSettings_Camera_Switcher_OverExposureWarning_ON",
        "FPV_GeneralSettings_Camera_Switcher_OverExposureWarning_OFF",
        "FPV_GeneralSettings_Camera_Switcher_VideoCaption_ON",
        "FPV_GeneralSettings_Camera_Switcher_VideoCaption_OFF",
        "FPV_GeneralSettings_Camera_PullDownView_ShowGrid_OFF",
        "FPV_GeneralSettings_Camera_PullDownView_ShowGrid_GridLines",
        "FPV_GeneralSettings_Camera_PullDownView_ShowGrid_Grid+Diagnoals",
        "FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_Auto",
        "FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_60Hz",
        "FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_50Hz",
        "FPV_GeneralSettings_Camera_PullDownView_QuickReview",
        "FPV_GeneralSettings_Camera_Button_NTSC/PAL_NTSC",
        "FPV_GeneralSettings_Camera_Button_NTSC/PAL_NTSC",
        "FPV_GeneralSettings_Camera_Button_NTSC/PAL_PAL",
        "FPV_GeneralSettings_Camera_Button_ResetCameraSettings",
        "FPV_GeneralSettings_Camera_Button_FormatSDCard",
        "FPV_GeneralSettings_Map_Button_ClearFlightRoute",
        "FPV_GeneralSettings_Camera_Button_GimbalAutoCalibration",
        "FPV_GeneralSettings_Map_Switcher_ShowFlightRoute_ON",
        "FPV_GeneralSettings_Map_Switcher_ShowFlightRoute_OFF",
        "FPV_GeneralSettings_Map_Switcher_CalibrateMapCoordinates(ForChinaMainland)_ON",
        "FPV_GeneralSettings_Map_Switcher_CalibrateMapCoordinates(ForChinaMainland)_OFF",
        "FPV_GeneralSettings_Map_Switcher _CacheMapInTheBackground_ON",
        "FPV_GeneralSettings_Map_Switcher _CacheMapInTheBackground_OFF",
        "FPV_GeneralSettings_Other_Switcher_Tutorial_ON",
        "FPV_GeneralSettings_Other_Switcher_Tutorial_OFF",
        "FPV_GeneralSettings_Other_About",
        "FPV_GeneralSettings_Gimbal_Button_AdjustGimbalRoll",
    };
    auto got = events(sink);
    // The about page and the pack manager may log their own; keep the panel's.
    std::vector<std::string> mine;
    // rfind with position 0 can match only at the start, which makes it a prefix test. The
    // trailing underscore of the prefix also leaves out the plain opening event.
    for (const auto& e : got)
        if (e.rfind("FPV_GeneralSettings_", 0) == 0) mine.push_back(e);
    EXPECT_EQ(mine, expected);
    for (const auto& e : sink.events()) {
        if (e.name == "FPV_GeneralSettings_Camera_PullDownView_QuickReview") {
            // The picked index 7 is passed on as the text "7".
            EXPECT_EQ(e.parameters, (std::vector<std::pair<std::string, std::string>>{{"Duration", "7"}}));
        }
    }
    VideoPreviewer::instance()->setCurrentCameraMode(0);
}

// No row of the panel takes typing: under the settings tables' keyboard
// rule the table stays where the pilot left it.
TEST_F(SettingsPanel, TheKeyboardLeavesTheTableWhereItIsWhileNoRowIsEdited) {
    ASSERT_TRUE(open());
    // A starting offset other than 0 shows both a shift caused by the keyboard and a jump back to
    // the top.
    table->setContentOffset({0, 30});
    ui::Keyboard::shared().show(ui::KeyboardType::NumberPad, ui::ReturnKeyType::Done);
    // Gives the keyboard a second to come up before the table is looked at.
    step(1);
    EXPECT_EQ(table->contentOffset().y, 30);
    EXPECT_EQ(table->contentInset().bottom, 0);
    ui::Keyboard::shared().hide();
    step(1);
    // Hiding the keyboard must not move the table either, since there was no shift to undo.
    EXPECT_EQ(table->contentOffset().y, 30);
    // The keyboard is shared, so its state is cleared for the tests that follow.
    ui::Keyboard::shared().reset();
}

}  // namespace
