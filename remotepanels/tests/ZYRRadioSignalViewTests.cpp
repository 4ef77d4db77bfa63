// The image-transmission panel against the in-process emulator (its
// parameter table, the radio's configuration and power pushes, the encoder's
// parameters) through the shared pack manager, on the manual clock: rows by
// mode, role and product, the writes each control makes, the custom-channel
// confirmation, the power pushes only while shown, the units, and the
// link's notifications from another thread. The picture
// docs/radio-panel-*.png (ZYR_RADIO_PANEL_OUT=docs ctest -R RadioPanel).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "analytics/Analytics.h"
#include "preferences/ZYRAppSettings.h"
#include "flightkit/ZYROsdTopBarPickupCell.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "flightkit/ZYROsdTopBarSliderCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "remote/ZYRRCLogic.h"
#include "remote/ZYRRadioLogic.h"
#include "remotepanels/ZYRRadioSignalView.h"
#include "remotepanels/ZYRRadioSignalViewCell.h"
#include "remotepanels/ZYRRemotePanelClasses.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorRadio.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"
#include "ui/Switch.h"
#include "ui/Window.h"
#include "remotepanels/tests/EmulatedPanelTest.h"
#include "ui/testing/ScreenTest.h"

// Named: the test sources are built together.
namespace radiopaneltest {

// Drives the radio panel through its cells and checks both ends of each action: the requests the
// emulated device logged and the values its table holds afterwards. A test usually sets device
// values first, then calls open(), which builds and shows the panel and gives its reads time to
// finish. After that, shown() fetches a row, the test calls the row's handlers or taps it, and
// run() moves the manual clock so that writes, replies and redraws take place. Product, role and
// unit live in shared singletons, so tests that change them put them back or rely on SetUp.
constexpr std::uint8_t kOFDM = 9, kPowerRequest = 9, kSetConf = 13, kGetConf = 12;

std::string text(const char* key) { return ui::localizedString(key); }

// Holds the emulated radio and the panel under test. The helpers fall into three groups: those
// that move time, those that read the panel's rows, and those that read or change the device
// behind the app's back.
class RadioPanelTest : public EmulatedPanelTest {
protected:
    // The radio is installed from the callback, when the device and its parameter table exist. The
    // product is reset here because the product manager outlives a test, and an Orivane1 left by
    // an earlier one would add a third section.
    void SetUp() override {
        setUpDevice([this] { radio = emulator::EmulatorRadio::install(*device, table); });
        ZYRRadioLogic::sharedInstance();
        useProduct(false);
    }
    // The order matters: alerts go first, then the panel while the device is still there, and the
    // emulated radio last, after the device it was installed on has been torn down.
    void TearDown() override {
        dismissAlerts();
        panel.reset();
        tearDownDevice();
        radio.reset();
    }

    // One of the manager's own products (it holds the current one weakly).
    static void useProduct(bool orivane) {
        auto manager = ZYRProductManager::sharedInstance();
        // Takes the first product whose kind matches the flag. If none matches, the current
        // product stays as it was and nothing is reported.
        for (const auto& [type, product] : manager->productDict())
            if ((std::dynamic_pointer_cast<ZYROrivane1>(product) != nullptr) == orivane) {
                manager->setCurrentProduct(product);
                return;
            }
    }
    // Sets the role directly on the shared logic, 1 for a slave and 0 otherwise. SetUp does not
    // reset it, so a test that becomes a slave has to end with beSlave(false).
    static void beSlave(bool slave) {
        auto rc = ZYRRCLogic::sharedInstance();
        rc->setIsSlaverFuncOpen(slave);
        rc->setRcType(slave ? 1 : 0);
        // What the logic posts once the linking table has taken the new role.
        fnd::NotificationCenter::defaultCenter().post(kZYRRCTypeChangeNotification);
    }
    void run(double seconds) {
        // The 1e-9 absorbs rounding in the sum: ten additions of 0.1 give slightly less than 1,
        // and without the margin run(1) would take an eleventh step. Times between tenths round
        // up, so run(0.25) takes three steps.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) step(0.1);
    }
    void open() {
        panel = ZYRView::create<ZYRRadioSignalView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        showView(panel);
        panel->setIsShow(true, false);
        // Half a second lets the first reads come back, so that the layout below already sees the
        // device's mode, channel and quality.
        run(0.5);
        layout();
    }
    ui::TableView& tableView() { return *panel->settingTableView(); }
    // Asks the panel as data source, not the table. The answer is therefore current even if the
    // table has not redrawn, which is why the role test compares the two.
    int sections() { return panel->numberOfSectionsInTableView(tableView()); }
    int rows(int section) { return panel->tableViewNumberOfRowsInSection(tableView(), section); }
    // The row on screen (the table's own cell, as the pilot sees it).
    template <class T>
    std::shared_ptr<T> shown(int section, int row) {
        // The first layout brings the table up to date before it scrolls, the second builds the
        // cell that the scroll brought into view. The cast gives null when the row holds another
        // kind of cell.
        layout();
        tableView().scrollToRowAtIndexPath({section, row}, ui::TableViewScrollPosition::None, false);
        layout();
        return std::dynamic_pointer_cast<T>(tableView().cellForRowAtIndexPath({section, row}));
    }
    std::shared_ptr<ZYRRadioSnrView> chart() {
        // The chart is the first row of section 1 in each layout that has one. An Orivane1 slave
        // has a single section and no chart.
        auto c = shown<ZYRRadioSignalViewCell>(1, 0);
        return c ? c->snrView() : nullptr;
    }
    // The bodies of the radio's configuration writes, in order (resends included).
    std::vector<fnd::Data> confWrites() const {
        std::vector<fnd::Data> out;
        for (auto& r : device->requests())
            if (r.ext.cmdSet == kOFDM && r.ext.cmdID == kSetConf) out.push_back(r.body);
        return out;
    }
    // Keeps just the first byte of each power request. The tests see 0 when the panel is shown,
    // which starts the pushes, and 1 when it is hidden, which stops them.
    std::vector<int> powerRequests() const {
        std::vector<int> out;
        for (auto& r : device->requests())
            if (r.ext.cmdSet == kOFDM && r.ext.cmdID == kPowerRequest && !r.body.empty()) out.push_back(r.body[0]);
        return out;
    }
    // Reads the emulator's table and not the app's cache, so it proves that a write arrived. A
    // missing or empty parameter gives -1, which no byte can equal.
    int deviceValue(const char* name) const {
        auto v = table->value(name);
        return v && !v->empty() ? (*v)[0] : -1;
    }
    // Changes the device only. The app may still hold the older value, so tests do this before
    // open() or drop the cache and sync again. The value is cut to one byte.
    void setDeviceValue(const char* name, int v) { ASSERT_TRUE(table->setValue(name, fnd::Data{std::uint8_t(v)})) << name; }
    // The radio tells its configuration again (what the next read brings).
    void radioReports() {
        panel->syncData();
        ZYRDataManager::fetchByName(kParam_OFDM_IsAuto);
        run(0.3);
        layout();
    }
    // Presses a button of the alert on screen: for the custom-channel question 0 declines and 1
    // agrees. The short run lets the choice take effect.
    void answer(int index) {
        auto a = ui::AlertView::visibleAlert();
        ASSERT_TRUE(a);
        a->clickButtonAtIndex(index);
        run(0.1);
    }

    std::shared_ptr<emulator::EmulatorRadio> radio;
    std::shared_ptr<ZYRRadioSignalView> panel;
};

// ---------------------------------------------------------------- automatic and custom

TEST_F(RadioPanelTest, AutomaticShowsTheModeRowAndTheLegalBandOnly) {
    // Created before open(), so that it is already recording when the panel reports that it was
    // opened.
    analytics::RecordingSink sink;
    open();
    EXPECT_EQ(panel->topBarTitle()->text(), text("radio_settings"));
    EXPECT_EQ(panel->topbarElement(), kZYRTopbarElementRadioSetting);
    EXPECT_TRUE(panel->isAuto()) << "the emulated radio chooses its channel by itself";
    ASSERT_EQ(sections(), 2);
    EXPECT_EQ(rows(0), 1);
    EXPECT_EQ(rows(1), 1);
    auto mode = shown<ZYROsdTopBarSelectCell>(0, 0);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->title()->text(), text("radio_channel"));
    EXPECT_EQ(mode->firstLabel()->text(), text("radio_channel_auto"));
    EXPECT_EQ(mode->secondLabel()->text(), text("radio_channel_custom"));
    EXPECT_EQ(mode->selectedIndex(), 0u);
    auto snr = chart();
    ASSERT_TRUE(snr);
    EXPECT_FALSE(snr->showIllegalPoints());
    const auto& labels = snr->drawView()->scaleXLabels();
    // The legal band is channels 13 to 20, eight in all, so labels 0 to 7 are used and the ninth
    // is hidden.
    EXPECT_EQ(labels[0]->text(), "13");
    EXPECT_EQ(labels[7]->text(), "20");
    EXPECT_TRUE(labels[8]->isHidden());
    EXPECT_DOUBLE_EQ(panel->tableViewHeightForRowAtIndexPath(tableView(), {1, 0}), kZYRRadioChartRowHeight);
    auto legend = shown<ZYRRadioSignalViewCell>(1, 0);
    EXPECT_EQ(legend->stableQualityLabel()->text(), text("radio_stableQualityLabel"));
    EXPECT_EQ(legend->unStableQualityLabel()->text(), text("radio_unStableQualityLabel"));
    EXPECT_EQ(legend->currentQualityLabel()->text(), text("radio_currentQualityLabel"));
    bool logged = false;
    for (const auto& e : sink.events()) logged |= e.name == "FPV_ImageTransmissionSettings";
    EXPECT_TRUE(logged);
}

TEST_F(RadioPanelTest, ConfirmingCustomWritesTheModeWithTheChannelAndMCS2ThenShowsThreeRows) {
    // Set before the panel opens because the write for custom mode carries the channel in use. The
    // 6 comes back as the second byte of the expected body.
    setDeviceValue(kParam_OFDM_Channel, 6);
    open();
    // Opening may write to the radio too, so later counts start from here.
    const std::size_t before = confWrites().size();
    // The radio answers late: the writes are resent every 0.5 s until it does.
    device->setReplyDelay(kOFDM, kSetConf, 1.2);
    shown<ZYROsdTopBarSelectCell>(0, 0)->secondButtonAction();
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), kZYRRadioCustomChannelAlertTag);
    EXPECT_EQ(alert->title(), text("radio_channel_custom_warning_title"));
    EXPECT_EQ(alert->message(), text("radio_channel_custom_warning"));
    EXPECT_EQ(confWrites().size(), before) << "nothing before the pilot agrees";
    answer(1);
    // With the 0.1 s inside answer() this covers 1.6 s. The mode write goes out at 0, 0.5 and 1.0
    // s, and the reply at 1.2 s comes before a further resend at 1.5 s, hence exactly three.
    run(1.5);
    device->setReplyDelay(kOFDM, kSetConf, 0);
    auto writes = confWrites();
    // Three sends of the mode and one of the quality. The assertion also keeps the loop below from
    // passing over too short a list.
    ASSERT_GE(writes.size(), before + 4);
    // In the mode body the second byte is the channel and the last the automatic flag, 0 for
    // custom. The quality body is 10 followed by the MCS.
    const fnd::Data mode{1, 6, 3, 0}, mcs2{10, 2};
    int modeSends = 0, mcsSends = 0;
    for (std::size_t i = before; i < writes.size(); ++i) {
        modeSends += writes[i] == mode;
        mcsSends += writes[i] == mcs2;
    }
    EXPECT_EQ(modeSends, 3) << "sent, then resent twice at 0.5 s";
    EXPECT_EQ(mcsSends, 1) << "the radio logic's write: no resends";
    EXPECT_EQ(deviceValue(kParam_OFDM_IsAuto), 0);
    EXPECT_EQ(deviceValue(kParam_OFDM_MCS), 2);

    radioReports();
    EXPECT_FALSE(panel->isAuto());
    ASSERT_EQ(rows(1), 3);
    EXPECT_TRUE(chart()->showIllegalPoints()) << "all 32 channels in custom mode";
    auto list = shown<ZYROsdTopBarPickupCell>(1, 1);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectChannelLabel()->text(), text("radio_select_channel"));
    ASSERT_EQ(list->pullDownView()->items().size(), 32u);
    // Channel numbers and list indexes both count from 0, while the item texts count from 1:
    // channel 6 is index 6 and reads as 7.
    EXPECT_EQ(list->pullDownView()->selectedIndex(), 6u);
    auto quality = shown<ZYROsdTopBarSliderCell>(1, 2);
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->titleLabel()->text(), text("radio_select_mcs"));
    // The slider has no place for MCS 0, so its index is the MCS less one: MCS 2 is index 1, the
    // 6Mbps entry.
    EXPECT_EQ(quality->selectedIndex(), 1u);
    EXPECT_EQ(quality->items()[1], "6Mbps(2km)");
    EXPECT_EQ(shown<ZYROsdTopBarSelectCell>(0, 0)->selectedIndex(), 1u);

    // Back to automatic: written at once, no question asked.
    shown<ZYROsdTopBarSelectCell>(0, 0)->firstButtonAction();
    run(0.2);
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    // Automatic mode sends channel 0 with the flag set to 1, not the channel 6 used until now.
    EXPECT_EQ(confWrites().back(), (fnd::Data{1, 0, 3, 1}));
    EXPECT_EQ(deviceValue(kParam_OFDM_IsAuto), 1);
}

TEST_F(RadioPanelTest, DecliningCustomWritesNothingAndTheModeRowReturnsToAutomatic) {
    open();
    const std::size_t before = confWrites().size();
    shown<ZYROsdTopBarSelectCell>(0, 0)->secondButtonAction();
    answer(0);
    // A full second is two resend periods, long enough for a write delayed or repeated by mistake
    // to show up.
    run(1);
    EXPECT_EQ(confWrites().size(), before);
    EXPECT_TRUE(panel->isAuto());
    EXPECT_EQ(shown<ZYROsdTopBarSelectCell>(0, 0)->selectedIndex(), 0u);
    EXPECT_EQ(rows(1), 1);
}

// ---------------------------------------------------------------- custom mode's rows

TEST_F(RadioPanelTest, TheChannelListAndTheQualitySliderWriteWhatThePilotPicks) {
    // Starting in custom mode gives the three rows at once, without going through the confirmation
    // alert.
    setDeviceValue(kParam_OFDM_IsAuto, 0);
    setDeviceValue(kParam_OFDM_MCS, 3);
    open();
    ASSERT_EQ(rows(1), 3);
    auto list = shown<ZYROsdTopBarPickupCell>(1, 1);
    ASSERT_TRUE(list);
    EXPECT_EQ(std::get<std::string>(list->pullDownView()->items()[4]), text("radio_channel") + " 5");
    // Calls the row's handler as the pull-down would on a pick. Index 4 is the item that reads 5,
    // and the radio is sent 4.
    list->didPullDownButton(*list->pullDownView(), 4);
    run(0.2);
    EXPECT_EQ(confWrites().back(), (fnd::Data{1, 4, 3, 0}));
    EXPECT_EQ(deviceValue(kParam_OFDM_Channel), 4);
    EXPECT_EQ(list->pullDownView()->selectedIndex(), 4u) << "the channel reported back";
    EXPECT_EQ(chart()->drawView()->currentPoint(), 4) << "the chart marks the channel in use";

    // A tap opens the list upward from where the stretched row holds it, its
    // row in front so that it draws over the chart; a tap on an item picks it.
    auto pull = list->pullDownView();
    // Taken before the tap, to show that opening moves the list up but not sideways.
    const ui::Rect closed = pull->frame();
    tap(*pull->pullDownButton());
    run(0.5);
    ASSERT_TRUE(pull->isDroped());
    EXPECT_DOUBLE_EQ(pull->frame().x(), closed.x());
    // A negative y puts the open list above its own row. It can be seen there only if the row does
    // not clip and is the last subview of its parent, since later subviews draw on top.
    EXPECT_LT(pull->frame().y(), 0);
    EXPECT_FALSE(list->clipsToBounds());
    ASSERT_TRUE(list->superview());
    EXPECT_EQ(list->superview()->subviews().back().get(), list.get());
    tap(*pull->itemButtons()[6]);
    run(0.5);
    EXPECT_FALSE(pull->isDroped());
    EXPECT_EQ(confWrites().back(), (fnd::Data{1, 6, 3, 0}));
    EXPECT_EQ(deviceValue(kParam_OFDM_Channel), 6);

    auto quality = shown<ZYROsdTopBarSliderCell>(1, 2);
    EXPECT_EQ(quality->selectedIndex(), 2u) << "MCS 3";
    quality->slider()->setValue(quality->slider()->maximumValue());
    // Press, move and release in the order a drag makes them. The slider stands at its maximum,
    // index 3, so the write carries MCS 4.
    quality->sliderDown();
    quality->sliderChange();
    quality->sliderUp();
    run(0.2);
    EXPECT_EQ(confWrites().back(), (fnd::Data{10, 4}));
    EXPECT_EQ(deviceValue(kParam_OFDM_MCS), 4);
}

TEST_F(RadioPanelTest, ARadioReportingMCS0IsAnsweredWithMCS1) {
    setDeviceValue(kParam_OFDM_IsAuto, 0);
    // MCS 0 would be slider index -1. The panel corrects the radio itself, so the write is
    // expected from opening alone, with no control touched.
    setDeviceValue(kParam_OFDM_MCS, 0);
    open();
    const fnd::Data mcs1{10, 1};
    bool sent = false;
    // Searches all the writes, not just the last one, because what matters is that the correction
    // was sent, not its place among the others.
    for (auto& w : confWrites()) sent |= w == mcs1;
    EXPECT_TRUE(sent);
    EXPECT_EQ(deviceValue(kParam_OFDM_MCS), 1);
    auto quality = shown<ZYROsdTopBarSliderCell>(1, 2);
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->selectedIndex(), 0u);
    EXPECT_EQ(quality->introLabel()->text(), "4Mbps(3km)");
}

TEST_F(RadioPanelTest, ImperialUnitsRelabelTheQualityWhileThePanelIsOpen) {
    setDeviceValue(kParam_OFDM_IsAuto, 0);
    // 1 is metric and 0 imperial. Starting from metric makes the later call a real change while
    // the panel is open.
    ZYRAppSettings::instance()->setUnit(1);
    open();
    EXPECT_EQ(shown<ZYROsdTopBarSliderCell>(1, 2)->items(), ZYRRadioSignalView::qualityItems(1));
    ZYRAppSettings::instance()->setUnit(0);
    run(0.1);
    auto quality = shown<ZYROsdTopBarSliderCell>(1, 2);
    // The same ranges converted: 2 km is 1.24 mi and 3 km is 1.86 mi. The data rates do not
    // change.
    EXPECT_EQ(quality->items(),
              (std::vector<std::string>{"4Mbps(1.86mi)", "6Mbps(1.24mi)", "8Mbps(0.93mi)", "10Mbps(0.43mi)"}));
    EXPECT_EQ(quality->introLabel()->text(), "6Mbps(1.24mi)") << "the emulated radio's MCS 2";
    EXPECT_EQ(panel->unit(), 0);
    // The settings are shared by the whole test program, so the unit goes back to metric for the
    // tests that follow.
    ZYRAppSettings::instance()->setUnit(1);
}

// A channel the list lacks (none yet, or one past 32) chooses nothing.
TEST_F(RadioPanelTest, AChannelOutsideTheListMeansNoSelection) {
    setDeviceValue(kParam_OFDM_IsAuto, 0);
    open();
    // The list has 32 items, so 31 is the last valid channel and 32 the first invalid one. Both
    // edges are covered, along with 0 and the no-channel value.
    const struct {
        std::uint32_t channel;
        bool chosen;
    } cases[] = {{kZYRRadioNoChannel, false}, {40, false}, {32, false}, {31, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        // On the row shown, then on a row built anew.
        for (bool rebuilt : {false, true}) {
            SCOPED_TRACE(rebuilt);
            auto list = shown<ZYROsdTopBarPickupCell>(1, 1);
            ASSERT_TRUE(list);
            auto pull = list->pullDownView();
            // A leftover selection would otherwise go unnoticed. None of the cases uses 7, so a 7
            // that survives setChannel makes the check fail.
            pull->setSelectedIndex(7);
            panel->setChannel(c.channel);
            if (rebuilt) panel->reloadData();
            list = shown<ZYROsdTopBarPickupCell>(1, 1);
            pull = list->pullDownView();
            // No selection is recognised by an index at or past the end of the list, so the test
            // does not depend on which such value is used.
            EXPECT_EQ(pull->selectedIndex() < pull->items().size(), c.chosen);
            if (c.chosen) EXPECT_EQ(pull->selectedIndex(), c.channel);
            else EXPECT_EQ(pull->pullDownButton()->titleForState(ui::ControlStateNormal).value_or(""), "");
        }
    }
}

// ---------------------------------------------------------------- roles, products, video output

TEST_F(RadioPanelTest, SectionsByRoleAndProduct) {
    using Row = ZYRRadioSignalView::Row;
    // The output switches come third for an Orivane1 master and first for a slave. A slave on
    // another product keeps the chart after them, while an Orivane1 slave has the switches alone.
    const struct {
        bool orivane, slave;
        std::vector<std::vector<Row>> rows;
    } cases[] = {
        {false, false, {{Row::ChannelMode}, {Row::Chart}}},
        {true, false, {{Row::ChannelMode}, {Row::Chart}, {Row::DualOutput, Row::HDMIDisplayOSD, Row::Metric}}},
        {true, true, {{Row::DualOutput, Row::HDMIDisplayOSD, Row::Metric}}},
        {false, true, {{Row::DualOutput, Row::HDMIDisplayOSD, Row::Metric}, {Row::Chart}}},
    };
    // Opened once, outside the loop, so that each case checks that a live panel rebuilds its
    // sections after a change of product and role.
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.orivane) + std::to_string(c.slave));
        useProduct(c.orivane);
        beSlave(c.slave);
        run(0.1);
        ASSERT_EQ(sections(), int(c.rows.size()));
        ASSERT_EQ(tableView().numberOfSections(), sections()) << "the table redrew";
        for (int s = 0; s < sections(); ++s) {
            ASSERT_EQ(rows(s), int(c.rows[std::size_t(s)].size())) << s;
            EXPECT_EQ(tableView().numberOfRowsInSection(s), rows(s));
            for (int r = 0; r < rows(s); ++r) EXPECT_EQ(panel->rowAt(s, r), c.rows[std::size_t(s)][std::size_t(r)]);
        }
    }
    beSlave(false);
}

TEST_F(RadioPanelTest, TheHDMISwitchesWriteTheEncoderAndFollowIt) {
    useProduct(true);
    // The two values differ on purpose: a row bound to the wrong parameter would show the wrong
    // state.
    setDeviceValue(kParam_DM368_IsDisplayOsd, 0);
    setDeviceValue(kParam_DM368_IsMetric, 1);
    open();
    ASSERT_EQ(sections(), 3);
    const char* titles[] = {"radio_hdmi_double", "radio_hdmi_osd", "radio_hdmi_metric"};
    for (int r = 0; r < 3; ++r) EXPECT_EQ(shown<ZYROsdTopBarSwitchCell>(2, r)->titleLabel()->text(), text(titles[r]));
    EXPECT_FALSE(shown<ZYROsdTopBarSwitchCell>(2, 1)->isSwitchOn());
    EXPECT_TRUE(shown<ZYROsdTopBarSwitchCell>(2, 2)->isSwitchOn());

    auto flip = [&](int row, bool on) {
        auto c = shown<ZYROsdTopBarSwitchCell>(2, row);
        // Sets the position first and then calls the row's handler, which finds the switch already
        // in its new state, as after a tap.
        c->switchButton()->setOn(on);
        c->switchValueChange();
        run(0.3);
    };
    flip(0, true);
    // One flip has two effects: the radio gets a configuration write with 2 for on, and the
    // encoder's own parameter becomes 1.
    EXPECT_EQ(confWrites().back(), (fnd::Data{11, 2})) << "the radio's dual output";
    EXPECT_EQ(deviceValue(kParam_DM368_DualOutput), 1);
    flip(1, true);
    EXPECT_EQ(deviceValue(kParam_DM368_IsDisplayOsd), 1);
    flip(2, false);
    EXPECT_EQ(deviceValue(kParam_DM368_IsMetric), 0);
    EXPECT_TRUE(panel->isDualOutput() && panel->isHDMIDisplayOSD() && !panel->isMetric());
    // The encoder changes a value by itself: the row follows at the next read.
    setDeviceValue(kParam_DM368_IsMetric, 1);
    // Drops the cached encoder values, so that the sync has to ask the device and cannot answer
    // with the metric value 0 written above.
    ZYRDataManager::resetCacheByDevice("DM368");
    panel->syncData();
    run(0.3);
    EXPECT_TRUE(shown<ZYROsdTopBarSwitchCell>(2, 2)->isSwitchOn());
}

// ---------------------------------------------------------------- power pushes and the link

TEST_F(RadioPanelTest, PowerPushesRunOnlyWhileShownAndFeedTheChart) {
    open();
    // Showing the panel asks for the pushes exactly once.
    EXPECT_EQ(powerRequests(), std::vector<int>{0});
    run(1.1);
    auto draw = chart()->drawView();
    EXPECT_GT(draw->averageCount(), 0);
    EXPECT_GT(draw->points()[0], 50) << "channel 0 in use, near -58 dBm";
    panel->setIsShow(false, false);
    // The second hide is deliberate. The request list at the end holds a single 1, so hiding a
    // hidden panel must send nothing.
    panel->setIsShow(false, false);
    // Lets pushes already under way arrive before the count is taken; the following 1.5 s must
    // then add none.
    run(0.5);
    const int counted = draw->averageCount();
    run(1.5);
    EXPECT_EQ(draw->averageCount(), counted) << "no pushes while hidden";
    panel->setIsShow(true, false);
    run(0.1);
    EXPECT_EQ(powerRequests(), (std::vector<int>{0, 1, 0}));
}

// The link reports from its own thread; the chart and the reads happen on the main one.
TEST_F(RadioPanelTest, TheLinksNotificationsFromAnotherThreadActOnTheMainQueue) {
    open();
    run(1.1);
    auto draw = chart()->drawView();
    ASSERT_GT(draw->averageCount(), 0);
    // join() means the post has finished before the next check. The averages still standing there
    // show that the handler was queued and not run on the posting thread.
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken); }).join();
    EXPECT_GT(draw->averageCount(), 0) << "nothing on the link's thread";
    // Runs what is queued for the main thread without moving the clock, so no new push can refill
    // the chart before it is checked.
    step(0);
    EXPECT_EQ(draw->averageCount(), 0);
    EXPECT_EQ(draw->points()[0], 0);

    const std::size_t reads = device->requestCount(kOFDM, kGetConf);
    // With the cache emptied, reading the parameters again has to reach the device, where the
    // requests can be counted.
    ZYRDataManager::resetCacheByDevice("OFDM");
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess); }).join();
    EXPECT_EQ(device->requestCount(kOFDM, kGetConf), reads);
    step(0);
    run(0.2);
    EXPECT_GT(device->requestCount(kOFDM, kGetConf), reads) << "the parameters read again";

    // Gone: later notifications reach nothing.
    auto cell = shown<ZYRRadioSignalViewCell>(1, 0);
    panel->removeFromSuperview();
    // The chart's cell is held past the panel and released after it, so each goes away separately.
    // The posts that follow have no expectation of their own: a stale observer would show as a
    // crash.
    panel.reset();
    cell.reset();
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken); }).join();
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess); }).join();
    run(0.2);
}

TEST_F(RadioPanelTest, EveryRowFitsThePanelOnEachScreenType) {
    useProduct(true);
    // Custom mode on an Orivane1 master gives the largest set of rows, so the fit is tried in its
    // hardest form.
    setDeviceValue(kParam_OFDM_IsAuto, 0);
    for (ui::ScreenType type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        setScreenType(type);
        // Sizes are cached, so each screen type has to start with empty caches or it would be laid
        // out with the previous one's numbers.
        UIDeviceZYRUIKit::resetCaches();
        open();
        const ui::Rect bounds = window().bounds();
        const ui::Rect card = frameInWindow(*panel);
        EXPECT_GE(card.x(), 0);
        EXPECT_LE(card.x() + card.width(), bounds.width());
        EXPECT_LE(card.height(), bounds.height());
        auto snr = chart();
        ASSERT_TRUE(snr);
        const ui::Rect c = frameInWindow(*snr);
        EXPECT_LE(c.x() + c.width(), card.x() + card.width()) << "the chart inside the card";
        if (type == ui::ScreenType::IPad) {
            EXPECT_DOUBLE_EQ(panel->tableViewHeightForRowAtIndexPath(tableView(), {1, 0}), kZYRRadioChartRowHeightPad);
        }
        // Hidden and taken off its parent before the next open() replaces it, so that two panels
        // are never shown together.
        panel->setIsShow(false, false);
        panel->removeFromSuperview();
    }
    // The loop ends on the iPad; its cached sizes must not reach the next test.
    UIDeviceZYRUIKit::resetCaches();
}

// The panel's faces, one picture each (docs/radio-panel-*.png with
// ZYR_RADIO_PANEL_OUT=docs): automatic with the legal band; custom scrolled
// to its channel list, quality and HDMI switches; the channel list open; a
// slave's switches only.
TEST_F(RadioPanelTest, Pictures) {
    setDeviceValue(kParam_OFDM_Channel, 4);
    radio->perform("radio-noise 9 -70");
    radio->perform("radio-noise 15 -80");
    // A dark view behind the panel stands in for the flight screen and fills the picture around
    // the card.
    auto root = std::make_shared<ui::View>(window().bounds());
    root->setBackgroundColor(ui::Color(0.12, 0.14, 0.17));
    showView(root);
    panel = ZYRView::create<ZYRRadioSignalView>();
    ASSERT_TRUE(panel);
    panel->setCenter(root->center());
    root->addSubview(panel);
    panel->setIsShow(true, false);
    const char* out = std::getenv("ZYR_RADIO_PANEL_OUT");
    auto picture = [&](const char* name) {
        // Two seconds of pushes give the chart averages to draw and let any animation finish.
        run(2);
        layout();
        auto image = render();
        ASSERT_TRUE(image);
        const std::string file = std::string("radio-panel-") + name + ".png";
        // The picture writer is given the name of a variable, not a path, so the full path is put
        // there first. The final 1 overwrites the value left by the previous picture.
        if (out) ::setenv("ZYR_RADIO_PANEL_FILE", (std::string(out) + "/" + file).c_str(), 1);
        writeGalleryPicture(*image, file, out ? "ZYR_RADIO_PANEL_FILE" : "ZYR_RADIO_PANEL_UNSET");
    };
    picture("auto");
    useProduct(true);
    setDeviceValue(kParam_OFDM_IsAuto, 0);
    setDeviceValue(kParam_OFDM_MCS, 3);
    // The mode and quality were changed on the device alone. Without this the sync could keep
    // showing automatic mode.
    ZYRDataManager::resetCacheByDevice("OFDM");
    panel->syncData();
    run(1);
    layout();
    // Row 2 of section 2 is the metric switch, the last row of all, so the table is scrolled to
    // its end.
    tableView().scrollToRowAtIndexPath({2, 2}, ui::TableViewScrollPosition::Bottom, false);
    picture("custom");
    EXPECT_EQ(rows(1), 3);
    // The channel list opened by a tap, over the rows above it.
    tableView().scrollToRowAtIndexPath({1, 1}, ui::TableViewScrollPosition::Bottom, false);
    layout();
    // Fetched directly and not through shown(), which would scroll again and might disturb the
    // position just chosen.
    auto list = std::dynamic_pointer_cast<ZYROsdTopBarPickupCell>(tableView().cellForRowAtIndexPath({1, 1}));
    ASSERT_TRUE(list);
    tap(*list->pullDownView()->pullDownButton());
    picture("channels");
    EXPECT_TRUE(list->pullDownView()->isDroped());
    // Closed before the role changes, because the row that owns the list disappears in a slave's
    // layout.
    list->pullDownView()->setIsDroped(false);
    run(0.5);
    beSlave(true);
    // The table was scrolled down for the earlier pictures, while a slave on this product has just
    // three rows, so it goes back to the top.
    tableView().setContentOffset({0, 0});
    picture("slave");
    EXPECT_EQ(sections(), 1);
    beSlave(false);
}

}  // namespace radiopaneltest
