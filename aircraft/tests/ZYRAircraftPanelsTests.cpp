// The aircraft panels and alerts the flight screen uses: each loads its
// layout with its title and top-bar element; the roll panel's step commands
// (real frames) and close; the battery panel's values and its linked
// warning sliders; the check list's dimming view, delegate and temperature
// row; the compass alert's states. On the manual clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/battery/ZYRAircraftBatteryNewView.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "aircraft/checklist/ZYRCompassAdjustAlertView.h"
#include "aircraft/gimbal/ZYRGimbalRollAdjustView.h"
#include "aircraft/flightcontroller/ZYRIOCSettingView.h"
#include "aircraft/flightcontroller/ZYRMCSettingView.h"
#include "preferences/ZYRAppSettings.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "fnd/NotificationCenter.h"
#include "protocol/product/ZYRProductManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "remote/ZYRLinkState.h"
#include "ui/Control.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

using paramtest::Device;

// Base for the panel and alert tests. It prepares the classes and the simulated device but creates
// no view, so a test makes the one it needs after SetUp.
class AircraftPanelTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ZYRRegisterAircraftClasses();
        device = std::make_unique<Device>();
    }
    void TearDown() override {
        // The forced link state is static and would carry over into the next test if it were not
        // cleared.
        ZYRLinkState::setConnectedOverride(std::nullopt);
        device.reset();
        ScreenTest::TearDown();
    }
    // Whether some label under `root` shows the text of `key`.
    static bool showsText(const std::shared_ptr<ui::View>& root, const std::string& key) {
        const std::string text = ui::localizedString(key);
        bool found = false;
        // The lambda calls itself for the subviews, which is why it is held in a named
        // std::function and captured by reference.
        std::function<void(const std::shared_ptr<ui::View>&)> walk = [&](const std::shared_ptr<ui::View>& v) {
            if (auto label = std::dynamic_pointer_cast<ui::Label>(v); label && label->text() == text) found = true;
            for (const auto& s : v->subviews()) walk(s);
        };
        walk(root);
        return found;
    }
    std::unique_ptr<Device> device;
};

// ---------------------------------------------------------------- layouts, titles, texts

TEST_F(AircraftPanelTest, EachPanelLoadsItsLayoutWithItsTitleAndTopBarElement) {
    // One table drives the same checks for each panel. The factories are stored as functions so
    // that a panel is created inside the loop, under the trace that names its row.
    struct Row {
        const char* name;
        std::function<std::shared_ptr<ZYROsdParamSettingView>()> make;
        uint32_t element;
        const char* titleKey;
        const char* introKey;  // a text saying what comes, or null
    };
    const Row rows[] = {
        {"mc", [] { return ZYRView::create<ZYRMCSettingView>(); }, kZYRTopbarElementMCSetting, "mc_setting", nullptr},
        {"ioc", [] { return ZYRView::create<ZYRIOCSettingView>(); }, kZYRTopbarElementIOCSetting, "ioc_setting",
         "ioc_orientation_lock_intro"},
        {"battery", [] { return ZYRView::create<ZYRAircraftBatteryNewView>(); }, kZYRTopbarElementAircraftBattery,
         "ZYRAircraftBatteryView_title", "ZYRAircraftBatteryView_lowBatteryWarning"},
        {"check list", [] { return ZYRView::create<ZYRCheckListView>(); }, kZYRTopbarElementCheckList,
         "check_list_top_title", "check_list_done"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto panel = row.make();
        // A layout that fails to load ends the whole test, so the rows after it are not tried. The
        // layout error is printed to show why.
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        EXPECT_EQ(panel->topbarElement(), row.element);
        // A new panel starts closed and hidden; it takes a call to setIsShow to open it.
        EXPECT_FALSE(panel->isShow());
        EXPECT_TRUE(panel->isHidden());
        ASSERT_TRUE(panel->topBarTitle());
        EXPECT_EQ(panel->topBarTitle()->text(), ui::localizedString(row.titleKey));
        // The comparison above could still pass for a key without a text if both sides received
        // the same substitute, so the text itself is checked too.
        EXPECT_NE(ui::localizedString(row.titleKey, ""), "");
        if (row.introKey) {
            EXPECT_NE(ui::localizedString(row.introKey, ""), "");
            EXPECT_TRUE(showsText(panel, row.introKey));
        }
        ASSERT_TRUE(panel->rootView());
    }
}

// Checks that a text is present for these keys, not what it says. The list is kept by hand, so a
// new key has to be added here to be covered.
TEST_F(AircraftPanelTest, EveryKeyThePanelsAndAlertsShowHasAnEnglishText) {
    for (const char* key :
         {"tips_cmd_timeout", "cancel_landing_success", "gimbal_roll_adjust", "check_list_battery_temperature_title",
          "compass_adjust_cancel_title", "compass_adjust_recalibrate", "compass_adjust_intro_first_prefix",
          "compass_adjust_intro_first", "compass_adjust_intro_second_prefix", "compass_adjust_intro_second",
          "compass_adjust_intro_error", "cancel", "ZYRAircraftBatteryView_batteryVoltage",
          "ZYRAircraftBatteryView_currentBattery", "ZYRAircraftBatteryView_fullBattery",
          "ZYRAircraftBatteryView_batteryLife", "ZYRAircraftBatteryView_ChargingTimes",
          "ZYRAircraftBatteryView_Temperature", "ZYRAircraftBatteryView_flightTime",
          "ZYRAircraftBatteryView_SeriousNumber", "ZYRAircraftBatteryView_seriousLowBatteryWarning"})
        EXPECT_NE(ui::localizedString(key, ""), "") << key;
}

// ---------------------------------------------------------------- the roll panel

class RollCloseRecorder : public ZYRGimbalRollAdjustViewDelegate {
public:
    void didGimbalRollAdjustViewClose() override { ++closes; }
    int closes = 0;
};

// Follows the roll panel from its buttons to the frames on the link, then through closing. The
// presses run in the order minus, plus, plus, so a swapped sign or a lost press would show.
TEST_F(AircraftPanelTest, TheRollPanelSendsOneStepPerPressAndClosesThroughItsDelegate) {
    auto panel = ZYRView::create<ZYRGimbalRollAdjustView>();
    ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
    ASSERT_TRUE(panel->titleLabel());
    EXPECT_EQ(panel->titleLabel()->text(), ui::localizedString("gimbal_roll_adjust"));
    ASSERT_TRUE(panel->adjustNumLabel());
    auto recorder = std::make_shared<RollCloseRecorder>();
    panel->setDelegate(recorder);
    showView(panel);
    // Drops whatever was sent while the panel was created and shown, so that the count below
    // starts with the first press.
    device->clear();

    panel->subButtonAction();
    panel->addButtonAction();
    panel->addButtonAction();
    auto sent = device->sent(4, 7);
    ASSERT_EQ(sent.size(), 3u);
    // The body is one signed byte: 0xFE is -2 in two's complement and 0x02 is +2, so a press moves
    // by two units either way.
    EXPECT_EQ(sent[0].body, paramtest::bytesOf({0xFE}));
    EXPECT_EQ(sent[1].body, paramtest::bytesOf({0x02}));
    EXPECT_EQ(sent[2].body, paramtest::bytesOf({0x02}));
    // No reply is given to the three frames. Two seconds would leave room for resending, and a
    // repeated step would turn the gimbal further than the user asked.
    step(2.0);
    EXPECT_EQ(device->sent(4, 7).size(), 3u);  // not waited for, never resent

    panel->closeButtonAction();
    // The delegate hears of the close at once, whereas the panel is checked for being hidden after
    // the clock has moved on a second.
    EXPECT_EQ(recorder->closes, 1);
    step(1.0);
    EXPECT_TRUE(panel->isHidden());
}

// ---------------------------------------------------------------- the battery panel

class BatteryLevelRecorder : public ZYRAircraftBatteryViewDelegate {
public:
    // Both callbacks write into one list with a prefix, so a test can check the order between low
    // and critical writes as well as their values.
    void didAircraftBatteryViewSetVoltageWarningValue(ZYRAircraftBatteryNewView&, std::uint8_t p) override {
        writes.push_back("low " + std::to_string(p));
    }
    void didAircraftBatteryViewSetSeriouVoltageWarningValue(ZYRAircraftBatteryNewView&, std::uint8_t p) override {
        writes.push_back("serious " + std::to_string(p));
    }
    std::vector<std::string> writes;
};

// Adds a battery panel with a recording delegate. The panel is never opened here; tests call its
// update methods and slider handlers directly.
class BatteryPanelTest : public AircraftPanelTest {
protected:
    void SetUp() override {
        AircraftPanelTest::SetUp();
        panel = ZYRView::create<ZYRAircraftBatteryNewView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        recorder = std::make_shared<BatteryLevelRecorder>();
        panel->setDelegate(recorder);
    }
    // The flight controller's levels, with the link up.
    void report(int low, int serious) {
        // Without the link the panel ignores reported levels, so the override comes first.
        ZYRLinkState::setConnectedOverride(true);
        // The critical level goes first because a low level under the critical one moves no
        // slider. Going from 30 and 20 to 18 and 18, a low 18 sent first would fall below the old
        // critical 20.
        panel->updateSeriousVoltageWarningValue(static_cast<std::uint8_t>(serious));
        panel->updateVoltageWarningValue(static_cast<std::uint8_t>(low));
    }
    // Moves the slider and calls its change handler, which updates the levels shown. Writing to
    // the delegate is left to the release, so a test that expects a write must also call the down
    // and up methods.
    void dragLow(double value) {
        panel->lowBatteryWarningSlider()->setValue(value);
        panel->handleLowBatteryWarningSlider();
    }
    std::shared_ptr<ZYRAircraftBatteryNewView> panel;
    std::shared_ptr<BatteryLevelRecorder> recorder;
};

TEST_F(BatteryPanelTest, TheRecordAndTheFlightTimeAreShownWithTheirUnits) {
    EXPECT_EQ(panel->batteryVoltageLabel()->text(), "N/A");
    EXPECT_EQ(panel->flightTimeLabel()->text(), "N/A");
    ZYRCenterPushBatteryCommonInfoStruct info{};
    info.currentVoltage = 12345;
    info.currentCapacity = 3210;
    info.fullCapacity = 4480;
    info.batteryLife = 97;
    info.batteryCircleTime = 12;
    // The temperature is in tenths of a kelvin: 3000 is 300.0 K, which is about 26.9 degrees
    // Celsius.
    info.temperature = 3000;
    info.serialNum = 42;
    panel->updateDataWithZYRCenterPushBatteryCommonInfoStruct(info);
    EXPECT_EQ(panel->batteryVoltageLabel()->text(), "12.3 V");
    EXPECT_EQ(panel->currentBatteryLabel()->text(), "3210 mAH");
    EXPECT_EQ(panel->fullBatteryLabel()->text(), "4480 mAH");
    EXPECT_EQ(panel->batteryLifeLabel()->text(), "97 %");
    EXPECT_EQ(panel->chargingTimesLabel()->text(), "12");
    EXPECT_EQ(panel->batteryTemperatureLabel()->text(), "26.9 ˚C");
    // The serial number is padded with zeros to six digits.
    EXPECT_EQ(panel->seriousNumLabel()->text(), "000042");
    // Flight time comes in tenths of a second, with the fraction dropped: 7385 is 738 s, or 12
    // minutes 18. The largest 16-bit value, 65535, is 6553 s and shows as 109:13, so minutes run
    // past 59 without turning into hours.
    for (auto [tenths, text] : {std::pair<std::uint16_t, const char*>{7385, "12:18"}, {0, "00:00"}, {65535, "109:13"}}) {
        panel->updateFlightTime(tenths);
        EXPECT_EQ(panel->flightTimeLabel()->text(), text);
    }

    // Another module's loss changes nothing; the flight controller's resets every value.
    report(30, 20);
    auto lost = [](const char* module) {
        fnd::Dictionary connection;
        connection.set("isConnected", fnd::Value(false));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string(module)),
                                                      connection);
        // Runs the work waiting on the main queue, so the panel has handled the notice before the
        // next check.
        fnd::testing::pumpMain();
    };
    lost("Gimbal");
    EXPECT_EQ(panel->batteryVoltageLabel()->text(), "12.3 V");
    lost("MC");
    EXPECT_EQ(panel->batteryVoltageLabel()->text(), "N/A");
    EXPECT_EQ(panel->lowBatteryWarningLabel()->text(), "N/A");
    EXPECT_EQ(panel->lowBatteryVoltagePercent(), -1);
    // With no level known there is nothing valid to drag from, so the slider stops taking touches.
    EXPECT_FALSE(panel->lowBatteryWarningSlider()->isUserInteractionEnabled());
}

// The low slider covers 15 to 50 %, a span of 35, and the critical slider covers 10 % up to the
// current low level. Its position therefore depends on both levels.
TEST_F(BatteryPanelTest, TheLowSliderSpansFifteenToFiftyAndDragsTheCriticalLevelAlong) {
    report(30, 20);
    EXPECT_EQ(panel->lowBatteryWarningLabel()->text(), "30%");
    // For a low level of 30 this is (30 - 15) / 35. The critical level of 20 lies at (20 - 10) /
    // (30 - 10) = 0.5 on its own slider.
    EXPECT_NEAR(panel->lowBatteryWarningSlider()->value(), 15.0 / 35.0, 1e-9);
    EXPECT_NEAR(panel->seriousBatteryWarningSlider()->value(), 0.5, 1e-9);
    // The middle of the slider is 15 + 17.5 = 32.5, which becomes 32 because the fraction is cut
    // off, not rounded.
    for (auto [value, percent] : {std::pair<double, int>{0, 15}, {1, 50}, {0.5, 32}}) {
        dragLow(value);
        EXPECT_EQ(panel->changeLowBatteryVoltagePercent(), percent);
    }

    panel->lowBatteryWarningSliderDown();
    // The extra 0.01 keeps the result just above 18, so that cutting off the fraction cannot turn
    // a tiny floating-point error into 17. A low level of 18 lies below the reported critical 20
    // and pulls it down to 18.
    dragLow(3.01 / 35.0);  // 18 %
    EXPECT_EQ(panel->lowBatteryWarningLabel()->text(), "18%");
    EXPECT_EQ(panel->seriousLowBatteryWarningLabel()->text(), "18%");
    panel->lowBatteryWarningSliderUp();
    // On release the critical level is written before the low one, so at no point is the low level
    // below the critical one.
    EXPECT_EQ(recorder->writes, (std::vector<std::string>{"serious 18", "low 18"}));

    // The levels as the flight controller reports them back; then a low
    // drag that leaves the critical level writes the low level only.
    report(18, 18);
    recorder->writes.clear();
    panel->lowBatteryWarningSliderDown();
    // 15 + 25.5 = 40.5 is cut to 40. The critical level of 18 fits below that and keeps its value,
    // so releasing the slider writes just the low level.
    dragLow(25.5 / 35.0);  // 40 %
    panel->lowBatteryWarningSliderUp();
    EXPECT_EQ(recorder->writes, (std::vector<std::string>{"low 40"}));

    // The critical slider always writes, from 10 % up to the low level.
    recorder->writes.clear();
    report(40, 18);
    panel->seriousBatteryWarningSliderDown();
    // The far end of the critical slider is the low level itself, so 1.0 gives 40 with the levels
    // reported above.
    panel->seriousBatteryWarningSlider()->setValue(1.0);
    panel->handleSeriousBatteryWarningSlider();
    panel->seriousBatteryWarningSliderUp();
    EXPECT_EQ(recorder->writes, (std::vector<std::string>{"serious 40"}));
}

TEST_F(BatteryPanelTest, ReportsAreIgnoredWithoutALinkAndKeptOffTheSlidersWhileAFingerIsOnOne) {
    ZYRLinkState::setConnectedOverride(false);
    panel->updateVoltageWarningValue(30);
    // -1 stands for a level that is not known; the ignored report must leave it so.
    EXPECT_EQ(panel->lowBatteryVoltagePercent(), -1);

    report(30, 20);
    // A finger on the critical slider also holds back the low one, because the two ranges are tied
    // together and a report would move the slider under the finger.
    panel->seriousBatteryWarningSliderDown();
    report(45, 25);
    EXPECT_EQ(panel->lowBatteryVoltagePercent(), 45);  // stored
    // The reported 45 is kept apart from the level being shown, which stays at 30 until the finger
    // is lifted and a new report arrives.
    EXPECT_EQ(panel->changeLowBatteryVoltagePercent(), 30);
    EXPECT_EQ(panel->lowBatteryWarningLabel()->text(), "30%");
    panel->seriousBatteryWarningSliderUp();

    report(45, 25);
    // With no finger down the report moves the slider again: (45 - 15) / 35 = 30 / 35.
    EXPECT_NEAR(panel->lowBatteryWarningSlider()->value(), 30.0 / 35.0, 1e-9);

    // A low level below the critical one leaves both sliders where they are.
    panel->updateVoltageWarningValue(12);
    EXPECT_NEAR(panel->lowBatteryWarningSlider()->value(), 30.0 / 35.0, 1e-9);
    EXPECT_NEAR(panel->seriousBatteryWarningSlider()->value(), 15.0 / 35.0, 1e-9);
}

// ---------------------------------------------------------------- the check list

class CheckListHideRecorder : public ZYRCheckListViewDelegate {
public:
    // Counts the calls, so that a second notice for the same hide would be noticed.
    void checkListViewHide(ZYRCheckListView&) override { ++hides; }
    int hides = 0;
};

TEST_F(AircraftPanelTest, TheCheckListDimsWhileShownTellsItsDelegateOnHideAndStaysOpenOnBroadcasts) {
    auto panel = ZYRView::create<ZYRCheckListView>();
    ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
    ASSERT_TRUE(panel->checkListTableView());
    EXPECT_EQ(panel->rootView(), panel->checkListTableView());
    // The dimming view is placed next to the panel in its parent, so the panel needs a host view
    // before it is shown.
    auto host = std::make_shared<ui::View>(ui::Rect(0, 0, 667, 375));
    showView(host);
    host->addSubview(panel);
    auto recorder = std::make_shared<CheckListHideRecorder>();
    panel->setDelegate(recorder);

    panel->setIsShow(true, true);
    auto dim = host->viewWithTag(kZYRCheckListDimmingViewTag);
    ASSERT_TRUE(dim);
    // Subviews with a lower index are drawn first, so this places the dimming view behind the
    // panel, while the frame check makes it cover the whole host.
    EXPECT_LT(host->indexOfSubview(dim.get()), host->indexOfSubview(panel.get()));
    EXPECT_EQ(dim->frame(), host->bounds());
    panel->setIsShow(true, true);  // already shown: one dimming view
    int dims = 0;
    for (const auto& v : host->subviews()) dims += v->tag() == kZYRCheckListDimmingViewTag;
    EXPECT_EQ(dims, 1);

    // Another panel's broadcast does not close it.
    ZYRFPVMutexView::closeTopbarView();
    ZYRFPVMutexView::updateMutexUIViewStatus();
    EXPECT_TRUE(panel->isShow());
    EXPECT_EQ(recorder->hides, 0);

    panel->setIsShow(false, true);
    // The clock is not moved after the hide, so the dimming view has to be gone and the delegate
    // told at once, even when the hide is animated.
    EXPECT_FALSE(host->viewWithTag(kZYRCheckListDimmingViewTag));
    EXPECT_EQ(recorder->hides, 1);
    // Hiding a panel that is already hidden is no change and must not reach the delegate again.
    panel->setIsShow(false, true);
    EXPECT_EQ(recorder->hides, 1);
}

TEST_F(AircraftPanelTest, TheCheckListTemperatureRowWarnsOnFirstLevelOverheating) {
    auto panel = ZYRView::create<ZYRCheckListView>();
    ASSERT_TRUE(panel);
    ZYRCenterPushBatteryCommonInfoStruct info{};
    info.temperature = 3000;
    panel->updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(info);
    const ZYRCheckItem* item = panel->itemNamed("aircraft_battery_temperature");
    ASSERT_TRUE(item);
    // This row writes the unit directly after the number, unlike the battery panel, which puts a
    // space between them.
    EXPECT_EQ(item->dataContent, "26.9˚C");
    EXPECT_FALSE(item->isWarn);
    // Bit 2 of the state word carries the first-level overheating. It is set together with a
    // higher temperature, 3300 tenths of a kelvin or about 56.9 degrees.
    info.state.word = 1u << 2;
    info.temperature = 3300;
    panel->updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(info);
    // The row is looked up again and not read through the earlier pointer, since an update is free
    // to replace the item.
    EXPECT_TRUE(panel->itemNamed("aircraft_battery_temperature")->isWarn);
    EXPECT_EQ(panel->itemNamed("aircraft_battery_temperature")->dataContent, "56.9˚C");
    panel->setIMUOK(true);
    EXPECT_TRUE(panel->IMUOK());
}

// ---------------------------------------------------------------- the compass alert

class CompassButtonRecorder : public ZYRAlertViewDelegate {
public:
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView&, unsigned index) override { indexes.push_back(index); }
    std::vector<unsigned> indexes;
};

// Takes the alert through its states on one object: 1 and 2 are the two steps with their
// instructions, and 3 is the failure with its retry button. Going from 3 to 2 also checks that the
// failure layout is undone.
TEST_F(AircraftPanelTest, TheCompassAlertFollowsItsStatesAndReportsItsButtons) {
    auto alert = ZYRView::create<ZYRCompassAdjustAlertView>();
    ASSERT_TRUE(alert) << ZYRView::lastLayoutError();
    EXPECT_EQ(alert->adjustState(), 0u);
    EXPECT_EQ(alert->productType(), 1u);
    EXPECT_EQ(alert->introLabel()->text(), "");
    EXPECT_EQ(alert->cancelButton()->titleForState(ui::ControlStateNormal), ui::localizedString("compass_adjust_cancel_title"));
    EXPECT_EQ(alert->failedReTryButton()->titleForState(ui::ControlStateNormal), ui::localizedString("compass_adjust_recalibrate"));
    EXPECT_TRUE(alert->failedReTryButton()->isHidden());

    alert->setAdjustState(1);
    // The instruction is put together from a prefix, a height in the user's unit and the rest of
    // the sentence.
    EXPECT_EQ(alert->introLabel()->text(), ui::localizedString("compass_adjust_intro_first_prefix") + "1.5M" +
                                               ui::localizedString("compass_adjust_intro_first"));
    // The same state again re-applies nothing.
    alert->introLabel()->setText("kept");
    alert->setAdjustState(1);
    EXPECT_EQ(alert->introLabel()->text(), "kept");

    alert->setAdjustState(3);
    EXPECT_TRUE(alert->introLabel()->isHidden());
    EXPECT_TRUE(alert->cancelButton()->isHidden());
    EXPECT_FALSE(alert->failedReTryButton()->isHidden());
    EXPECT_FALSE(alert->verticalLineView()->isHidden());
    EXPECT_EQ(alert->failedTextView()->text(), ui::localizedString("compass_adjust_intro_error"));

    // The unit is changed before the state, because the text is built when a state is applied. In
    // unit 0 the 1.5 m reads as 4.9 feet. The settings object is shared, so the unit is set to 1
    // again afterwards.
    ZYRAppSettings::instance()->setUnit(0);
    alert->setAdjustState(2);
    EXPECT_FALSE(alert->cancelButton()->isHidden());
    EXPECT_EQ(alert->introLabel()->text(), ui::localizedString("compass_adjust_intro_second_prefix") + "4.9FT" +
                                               ui::localizedString("compass_adjust_intro_second"));
    ZYRAppSettings::instance()->setUnit(1);

    // The first argument is the state and the second the product. State 0 already uses the picture
    // of the first step, and the failure state has no picture, so its name is empty.
    EXPECT_EQ(ZYRCompassAdjustAlertView::pictureName(0, 1), "fpv_alert_compass_fist");
    EXPECT_EQ(ZYRCompassAdjustAlertView::pictureName(2, 1), "fpv_alert_compass_second");
    EXPECT_EQ(ZYRCompassAdjustAlertView::pictureName(1, 2), "fpv_alert_halvern3_compass_first");
    EXPECT_EQ(ZYRCompassAdjustAlertView::pictureName(3, 2), "");

    auto recorder = std::make_shared<CompassButtonRecorder>();
    // Pressing a button before a delegate is set must do no harm; the recorder below then sees
    // just the two later presses.
    alert->cancelAction();  // no delegate: nothing
    alert->setDelegate(recorder);
    alert->cancelAction();
    alert->reCalibrateButton();
    // Cancel reports index 0 and recalibrate index 1, in the order they were pressed.
    EXPECT_EQ(recorder->indexes, (std::vector<unsigned>{0, 1}));
}

}  // namespace
