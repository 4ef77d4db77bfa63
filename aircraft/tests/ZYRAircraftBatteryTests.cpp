// The aircraft battery panel against real frames on the manual clock: its
// value texts and cells, the self-discharge delay's read, write and roll-back,
// the history request and page, the reset on the flight controller's loss,
// the cell count by product; the history page's rows and the cell gauges.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/battery/ZYRAircraftBatteryHistoryView.h"
#include "aircraft/battery/ZYRAircraftBatteryNewView.h"
#include "aircraft/battery/ZYRBatteryVoltageGroupView.h"
#include "aircraft/battery/ZYRSingleBatteryVoltageView.h"
#include "fnd/NotificationCenter.h"
#include "protocol/commands/NSString+ZYRCenterPack.h"
#include "protocol/commands/ZYRCommandsText.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

using paramtest::Device;

// These ids belong to one command set, 5. The panel sends 9 and 8 as requests whose frames the
// tests look up, while 6 is the record the device pushes without being asked.
constexpr std::uint8_t kCenterSet = 5, kDischargeID = 9, kHistoryID = 8, kBatteryPushID = 6;

// The struct's memory goes out as the frame body byte for byte, so the tests depend on its layout
// in memory being the one the panel reads back from a frame.
fnd::Data batteryRecordBytes(const ZYRCenterPushBatteryCommonInfoStruct& info) {
    return fnd::Data(reinterpret_cast<const std::uint8_t*>(&info), sizeof info);
}

// Each pair puts one state word into the given row and leaves the other rows at zero. The default
// 124 bytes hold 31 rows of 4 bytes, so the last valid row is 30; a smaller size cuts the tail off
// to imitate a short record. Rows are not range-checked here.
fnd::Data historyBytes(std::initializer_list<std::pair<int, std::uint32_t>> states, std::size_t size = 124) {
    BatteryHistoryInfo h{};
    for (auto [row, word] : states) h.states[row].word = word;
    return fnd::Data(reinterpret_cast<const std::uint8_t*>(&h), sizeof h).subdata(0, size);
}

// Keeps one simulated device and one panel for each test. Tests read the frames the panel sent
// from the device, answer them by hand, and then look at the labels, the list and the history
// page.
class BatteryPanel : public ui::testing::ScreenTest {
protected:
    // The view classes are registered before the panel is created from its layout, and the device
    // exists before the panel so that frames sent from the start are recorded. A failed layout
    // stops here, and gtest then skips the test body but still runs TearDown.
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ZYRRegisterAircraftClasses();
        // The fault lists' texts, as the application installs them.
        ZYRCommandsText::setLocalizedStringProvider([](const std::string& key) { return ui::localizedString(key); });
        device = std::make_unique<Device>();
        panel = ZYRView::create<ZYRAircraftBatteryNewView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        showView(panel);
    }
    void TearDown() override {
        // The connection override is static and outlives the fixture, so it is cleared here;
        // otherwise a test that forced the link up would change the next one. The panel is then
        // released while the device still exists.
        ZYRLinkState::setConnectedOverride(std::nullopt);
        panel.reset();
        device.reset();
        ZYRCommandsText::setLocalizedStringProvider(nullptr);
        ScreenTest::TearDown();
    }
    // Plays the connection notice for the flight controller module. The module name travels as a
    // std::string inside std::any, which an observer can only take out as exactly that type. The
    // short step gives the panel time to react before the caller checks it.
    void mcConnection(bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string("MC")), info);
        step(0.01);
    }
    // Frames are never cleared in this fixture, so the counts in a test add up from its start, and
    // back() gives the latest request.
    std::vector<paramtest::SentFrame> sent(std::uint8_t id) const { return device->sent(kCenterSet, id); }
    // The index counts from zero while the delay counts from one day, so index 4 stands for 5
    // days.
    unsigned listIndex() const { return panel->selfDischargePullDownButton()->selectedIndex(); }
    ZYRAircraftBatteryHistoryView::Row row(int section, int r) const {
        return panel->batteryHistoryView()->rowAt(ui::IndexPath(section, r));
    }
    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRAircraftBatteryNewView> panel;
};

TEST_F(BatteryPanel, TheValueIsWhiteBeforeItsUnitAndTheCellsAndDateAreShown) {
    ASSERT_TRUE(panel->batteryGroupView());
    EXPECT_EQ(panel->productDateLabel()->text(), "N/A");
    ZYRCenterPushBatteryCommonInfoStruct info{};
    info.currentVoltage = 12345;
    // The date is packed as year minus 1980 from bit 9 up, month from bit 5 and day in the low
    // five bits: 36 gives 2016, 7 gives July and 14 the day.
    info.productDate = static_cast<std::uint16_t>((36u << 9) | (7u << 5) | 14u);
    // Cell voltages are in millivolts and chosen around the gauge's limits: 4500 lies above the
    // top of the scale, 2900 below its bottom, and 3500 exactly on the colour threshold.
    const std::uint16_t cells[6] = {4200, 3500, 2900, 4500, 3980, 4010};
    std::memcpy(info.singleBatterys, cells, sizeof cells);
    panel->updateDataWithZYRCenterPushBatteryCommonInfoStruct(info);

    // 12345 mV is 12.345 V, shown with one decimal. The full text includes the unit, while the
    // first attributed run must hold just the number, since that run alone is checked for white.
    EXPECT_EQ(panel->batteryVoltageLabel()->text(), "12.3 V");
    ASSERT_TRUE(panel->batteryVoltageLabel()->attributedText());
    const auto& runs = panel->batteryVoltageLabel()->attributedText()->runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().text, "12.3");
    EXPECT_EQ(runs.front().attributes.color, ui::Color::white());
    EXPECT_EQ(panel->productDateLabel()->text(), "2016-07-14");

    const auto& labels = panel->batteryGroupView()->singleVoltageLabels();
    const auto& gauges = panel->batteryGroupView()->singleBatteryViews();
    ASSERT_EQ(labels.size(), 6u) << "the first family's six cells";
    EXPECT_EQ(labels[0]->text(), "4.20V");
    EXPECT_EQ(labels[2]->text(), "2.90V");
    EXPECT_FLOAT_EQ(gauges[3]->currentVoltage(), 4.35f) << "limited to the scale's top";
    // 3.5 V is still red, so green needs a voltage above the threshold; the cell at 3.98 V is
    // green.
    EXPECT_EQ(gauges[1]->voltageColor(), ui::Color::red());
    EXPECT_EQ(gauges[4]->voltageColor(), ui::Color::green());
    // The same record also feeds the history page, which from now on counts its current row as
    // filled.
    EXPECT_TRUE(panel->batteryHistoryView()->isInitCurrentInfo());
}

TEST_F(BatteryPanel, TheSelfDischargeDelayIsReadOnceWrittenAndRolledBack) {
    EXPECT_EQ(listIndex(), ZYRAircraftBatteryNewView::kSelfDischargeResetIndex);
    ASSERT_EQ(panel->selfDischargePullDownButton()->items().size(), 10u);
    // Opening the panel is what triggers the read; nothing is requested by hand here.
    panel->setIsShow(true, false);
    auto reads = sent(kDischargeID);
    ASSERT_EQ(reads.size(), 1u);
    // The first byte tells a read (0) from a write (1), and the second carries the days, which a
    // read leaves at 0.
    EXPECT_EQ(reads[0].body, paramtest::bytesOf({0, 0}));
    device->reply(reads[0], 0, paramtest::bytesOf({5}));
    EXPECT_EQ(listIndex(), 4u);
    EXPECT_EQ(panel->currentSelfDischargeDay(), 5);
    EXPECT_TRUE(panel->getSelfDischargeDay());

    // Read once while the flight controller stays connected.
    panel->setIsShow(false, false);
    panel->setIsShow(true, false);
    EXPECT_EQ(sent(kDischargeID).size(), 1u);

    auto& list = *panel->selfDischargePullDownButton();
    // A user's choice has two halves, both played here: the list moves its own selection first,
    // then reports it to the panel. Index 2 becomes 3 days, hence the body 1, 3 below.
    list.setSelectedIndex(2);
    panel->didPullDownButton(list, 2);
    auto writes = sent(kDischargeID);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].body, paramtest::bytesOf({1, 3}));
    device->reply(writes[1], 0, paramtest::bytesOf({3}));
    EXPECT_EQ(panel->currentSelfDischargeDay(), 3);

    // A write that times out (after its three retries) goes back to the confirmed delay.
    list.setSelectedIndex(8);
    panel->didPullDownButton(list, 8);
    // Ten seconds on the manual clock cover the first attempt and the retries, so the write has
    // finally failed when the checks run. The 2 frames before it are the read and the accepted
    // write.
    step(10);
    EXPECT_EQ(sent(kDischargeID).size(), 2u + 4u) << "the request and three retries";
    // Index 2 is the 3 days confirmed earlier, not the 9 days just chosen at index 8.
    EXPECT_EQ(listIndex(), 2u);

    // The battery's own answer wins; above 10 days the last item; 0 keeps the list.
    list.setSelectedIndex(1);
    panel->didPullDownButton(list, 1);
    // The request asked for 2 days but the answer says 12, so the list must follow the answer.
    // With ten items, 12 is held at index 9.
    device->reply(sent(kDischargeID).back(), 0, paramtest::bytesOf({12}));
    EXPECT_EQ(listIndex(), 9u);
    // Zero is not a delay that the list can show: subtracting one would give an index below its
    // first item.
    panel->updateSelfDischargeDay(0);
    EXPECT_EQ(listIndex(), 9u);
}

TEST_F(BatteryPanel, ARefusedOrEmptyReplyIsNotTakenAsTheDelay) {
    panel->setIsShow(true, false);
    // The status is 0, meaning accepted, but there is no byte to read a delay from. The delay
    // therefore stays unread and the list keeps its starting item.
    device->reply(sent(kDischargeID).at(0), 0, fnd::Data());
    EXPECT_FALSE(panel->getSelfDischargeDay());
    EXPECT_EQ(listIndex(), ZYRAircraftBatteryNewView::kSelfDischargeResetIndex);

    // Before any confirmed delay a failed write returns to what was shown.
    auto& list = *panel->selfDischargePullDownButton();
    list.setSelectedIndex(0);
    panel->didPullDownButton(list, 0);
    // Status 1 is a refusal. The body repeats the 1 day that was requested, so the test would fail
    // if the panel took the value without looking at the status.
    device->reply(sent(kDischargeID).back(), 1, paramtest::bytesOf({1}));
    EXPECT_EQ(listIndex(), ZYRAircraftBatteryNewView::kSelfDischargeResetIndex);
}

TEST_F(BatteryPanel, TheHistoryIsAskedForUntilItArrivesAndThePushFeedsTheCurrentRow) {
    auto page = panel->batteryHistoryView();
    ASSERT_TRUE(page && page->tableView());
    panel->setIsShow(true, false);
    ASSERT_EQ(sent(kHistoryID).size(), 1u);
    // A short record is no history: the next opening asks again.
    device->reply(sent(kHistoryID)[0], 0, historyBytes({}, 60));
    EXPECT_FALSE(page->isInitHistoryInfo());
    panel->setIsShow(false, false);
    panel->setIsShow(true, false);
    ASSERT_EQ(sent(kHistoryID).size(), 2u);
    // Word 0x40 in row 0 is the short-circuit fault, and 0x20000 in row 30 is the self-discharge
    // mark. Using the first and the last row also checks that the whole record is read.
    device->reply(sent(kHistoryID)[1], 0, historyBytes({{0, 0x40}, {30, 0x20000}}));
    ASSERT_TRUE(page->isInitHistoryInfo());
    // A fault's text ends with a line break, so the expected string needs one even when there is a
    // single fault.
    EXPECT_EQ(row(1, 0).text, ui::localizedString("ZYRAircraftBatteryView_Shortcut") + "\n");
    EXPECT_FALSE(row(1, 0).normal);
    EXPECT_EQ(row(1, 30).title, ui::localizedString("ZYRAircraftBatteryView_Record") + " 31");
    EXPECT_TRUE(row(1, 30).normal) << "self-discharge alone counts as normal";
    panel->setIsShow(false, false);
    panel->setIsShow(true, false);
    // Once a full history has arrived, closing and opening again sends no further request, so the
    // count stays at 2.
    EXPECT_EQ(sent(kHistoryID).size(), 2u);

    // The battery push keeps the current row, with its connection state.
    ZYRCenterPushBatteryCommonInfoStruct info{};
    info.connectState = 2;
    device->push(11, kCenterSet, kBatteryPushID, batteryRecordBytes(info));
    EXPECT_EQ(row(0, 0).text, ui::localizedString("ZYRAircraftBatteryView_connectException") + "\n");
    EXPECT_FALSE(row(0, 0).normal);
    // The count is taken after the first push, so a second push with the same content must leave
    // it unchanged. The battery pushes often repeat one state, and reloading the table for each
    // would be wasted work.
    const unsigned reloads = page->reloadCount();
    device->push(11, kCenterSet, kBatteryPushID, batteryRecordBytes(info));
    EXPECT_EQ(page->reloadCount(), reloads) << "an unchanged state reloads nothing";

    // Hidden, the panel stops listening.
    panel->setIsShow(false, false);
    info.state.word = 0x40;
    info.connectState = 0;
    device->push(11, kCenterSet, kBatteryPushID, batteryRecordBytes(info));
    // The push carried 0x40 while the earlier ones carried 0, so a value still at 0 shows that the
    // hidden panel did not take it in.
    EXPECT_EQ(page->currentInfo(), 0u);

    // Opening the history swaps both the panel's current view and its title.
    panel->historyInfoAction();
    EXPECT_EQ(panel->currentView(), page);
    EXPECT_EQ(panel->topBarTitle()->text(), ui::localizedString("ZYRAircraftBatteryView_HistoryInfoTitle"));
}

// Fills the levels, the delay, the history and the record first, so that each reset checked
// afterwards is a real change and not a starting value.
TEST_F(BatteryPanel, LosingTheFlightControllerResetsAndTheNextConnectionReadsAgain) {
    // Warning levels are taken in just while the link counts as connected, so the override has to
    // come before the two updates.
    ZYRLinkState::setConnectedOverride(true);
    panel->updateSeriousVoltageWarningValue(20);
    panel->updateVoltageWarningValue(30);
    panel->setIsShow(true, false);
    device->reply(sent(kDischargeID)[0], 0, paramtest::bytesOf({3}));
    device->reply(sent(kHistoryID)[0], 0, historyBytes({}));
    panel->updateDataWithZYRCenterPushBatteryCommonInfoStruct(ZYRCenterPushBatteryCommonInfoStruct{});

    mcConnection(false);
    for (const auto& label : {panel->batteryVoltageLabel(), panel->productDateLabel(), panel->lowBatteryWarningLabel(),
                              panel->flightTimeLabel()})
        EXPECT_EQ(label->text(), "N/A");
    EXPECT_EQ(panel->batteryGroupView()->singleVoltageLabels()[0]->text(), "N/A");
    EXPECT_EQ(panel->lowBatteryVoltagePercent(), -1);
    // The list goes back to its starting item, not to the 3 days the battery confirmed, because
    // that value belonged to the lost connection.
    EXPECT_EQ(listIndex(), 6u) << "7 days";
    EXPECT_FALSE(panel->getSelfDischargeDay());
    EXPECT_FALSE(panel->batteryHistoryView()->isInitHistoryInfo());
    EXPECT_EQ(row(1, 0).text, ui::localizedString("ZYRAircraftBatteryView_Info") + ": N/A");

    // The panel is still shown, so the new connection alone makes it read both values again. Each
    // count rises from 1 to 2 without the panel being reopened.
    mcConnection(true);
    EXPECT_EQ(sent(kDischargeID).size(), 2u);
    EXPECT_EQ(sent(kHistoryID).size(), 2u);
}

TEST_F(BatteryPanel, TheCellCountFollowsTheProduct) {
    // Changing to product 2 first makes both checks meaningful, since the panel starts with six
    // cells. The product manager is shared, and ending on product 1 leaves it on the six-cell
    // family that other tests count on.
    ZYRProductManager::sharedInstance()->changeToProduct(2);
    step(0.01);
    EXPECT_EQ(panel->batteryGroupView()->singleBatteryNum(), 4u);
    ZYRProductManager::sharedInstance()->changeToProduct(1);
    step(0.01);
    EXPECT_EQ(panel->batteryGroupView()->singleBatteryNum(), 6u);
}

TEST_F(BatteryPanel, TheWarningBoxTurnsRedWithItsIcon) {
    EXPECT_TRUE(panel->warningIcon()->isHidden());
    EXPECT_EQ(panel->warningTitleLabel()->text(), ui::localizedString("ZYRAircraftBatteryView_WarningButton"));
    panel->updateWarningViewWithData(true);
    // The clock moves on before the checks so that a change spread over time has finished.
    step(0.4);
    EXPECT_FALSE(panel->warningIcon()->isHidden());
    EXPECT_EQ(panel->warningTitleLabel()->text(), ui::localizedString("ZYRAircraftBatteryView_DischargeWarning"));
    EXPECT_EQ(panel->warningBgView()->backgroundColor(), ui::Color::rgb(128, 0, 0, 0.3));
}

// The critical slider runs from 10 % up to the low level. With both at 10 % that range has no
// width, and a plain division would be 0 by 0, which gives no number.
TEST_F(BatteryPanel, EqualLevelsAtTenPercentPutTheCriticalSliderAtItsStart) {
    ZYRLinkState::setConnectedOverride(true);
    panel->updateSeriousVoltageWarningValue(10);
    panel->updateVoltageWarningValue(10);
    EXPECT_EQ(panel->seriousBatteryWarningSlider()->value(), 0.0);
    EXPECT_EQ(panel->seriousLowBatteryWarningLabel()->text(), "10%");
    // Dragging the low slider to its start (15 %) keeps the critical value a number.
    panel->lowBatteryWarningSlider()->setValue(0);
    panel->handleLowBatteryWarningSlider();
    EXPECT_NEAR(panel->seriousBatteryWarningSlider()->value(), 0.0, 1e-9);
}

TEST_F(BatteryPanel, EveryTextHasAString) {
    for (const char* key : {"ZYRAircraftBatteryView_Day", "ZYRAircraftBatteryView_HistoryInfoTitle",
                            "ZYRAircraftBatteryView_ProductDate", "ZYRAircraftBatteryView_SelfDischarge",
                            "ZYRAircraftBatteryView_DischargeWarning", "ZYRAircraftBatteryView_WarningButton",
                            "ZYRAircraftBatteryView_CurrentInfo", "ZYRAircraftBatteryView_HistoryInfo",
                            "ZYRAircraftBatteryView_CurrentRecord", "ZYRAircraftBatteryView_Record",
                            "ZYRAircraftBatteryView_Info", "ZYRAircraftBatteryView_Normal",
                            "ZYRAircraftBatteryView_Shortcut", "ZYRAircraftBatteryView_connectException"})
        EXPECT_FALSE(ui::localizedString(key, "").empty()) << key;
    // Title labels are found by their outlet names. The assertion comes before the text is read
    // because a name that is not found gives a null pointer.
    for (const char* outlet : {"productDateTitleLabel", "seriousLowBatteryTitleWarningLabel", "flightTimeTitleLabel"}) {
        auto label = panel->titleLabelNamed(outlet);
        ASSERT_TRUE(label) << outlet;
        EXPECT_FALSE(label->text().empty()) << outlet;
    }
}

// ---------------------------------------------------------------- the history page alone

class BatteryHistoryPage : public BatteryPanel {};

// Covers the page in three stages: before data arrives, with changing current states, and its
// table measures. Record titles use two digits, so row 0 is 01.
TEST_F(BatteryHistoryPage, RowsBeforeAndAfterData) {
    auto page = panel->batteryHistoryView();
    EXPECT_EQ(row(0, 0).text, "");
    EXPECT_EQ(row(0, 0).title, ui::localizedString("ZYRAircraftBatteryView_CurrentRecord"));
    EXPECT_EQ(row(1, 0).title, ui::localizedString("ZYRAircraftBatteryView_Record") + " 01");
    EXPECT_TRUE(row(1, 5).normal);
    auto& table = *page->tableView();
    EXPECT_EQ(page->numberOfSectionsInTableView(table), 2);
    EXPECT_EQ(page->tableViewNumberOfRowsInSection(table, 1), 31);

    struct Case {
        std::uint32_t state;
        std::uint8_t connect;
        bool normal;
    } cases[] = {{0x40, 0, false}, {0, 2, false}, {0, 0, true}};
    // Either a fault bit or a bad connection state makes the row abnormal, and both must be zero
    // for a normal one. The clean case comes last, so it also shows that an earlier fault does not
    // stick.
    for (const auto& c : cases) {
        page->updateBatteryCurrentInfo(c.state, c.connect);
        // The expected text comes from the shared formatting function, so this checks that the
        // page uses it and not the wording itself.
        EXPECT_EQ(row(0, 0).text, stringWithBatteryDetailInfo(c.state, c.connect));
        EXPECT_EQ(row(0, 0).normal, c.normal) << c.state << " " << int(c.connect);
    }
    // The row's height is its measured text plus 80.
    const double h = page->tableViewHeightForRowAtIndexPath(table, ui::IndexPath(1, 0));
    EXPECT_GT(h, 80);
    // The upper bound leaves less than 40 points for the text, which is enough for a short one.
    EXPECT_LT(h, 80 + 40);
    EXPECT_EQ(page->tableViewHeightForHeaderInSection(table, 0), 23);
}

// ---------------------------------------------------------------- gauges

TEST(ZYRSingleBatteryVoltageView, FillsFromThreeVoltsAndColoursAtThreeAndAHalf) {
    ZYRSingleBatteryVoltageView gauge(ui::Rect(0, 0, 20, 100));
    struct Case {
        float volts;
        double height;
        bool green;
    } cases[] = {{4.2f, 83.555, true}, {3.5f, 34.815, false}, {4.5f, 94, true}, {3.0f, 0, false}, {2.9f, 0, false}};
    for (const auto& c : cases) {
        gauge.setCurrentVoltage(c.volts);
        const ui::Rect r = gauge.fillRect({20, 100});
        EXPECT_NEAR(r.height(), c.height, 0.01) << c.volts;
        // An empty fill has no meaningful edges, so its position and width are checked just for
        // voltages above 3 V.
        if (c.height > 0) {
            EXPECT_NEAR(r.maxY(), 97, 1e-6) << "the bottom edge 3 above the base";
            EXPECT_NEAR(r.width(), 14, 1e-6);
        }
        EXPECT_EQ(gauge.voltageColor(), c.green ? ui::Color::green() : ui::Color::red()) << c.volts;
    }
}

TEST_F(BatteryPanel, TheGroupLaysOutItsGaugesAndMarksCells) {
    auto group = std::make_shared<ZYRBatteryVoltageGroupView>(ui::Rect(0, 0, 300, 80));
    group->setSingleBatteryNum(4);
    const auto& gauges = group->singleBatteryViews();
    ASSERT_EQ(gauges.size(), 4u);
    // Four cells share 300 points, so a column is 75 wide. A gauge is inset by 6 on each side,
    // giving a width of 63 and a second gauge at 75 + 6 = 81, while the labels start at the column
    // edge, so the third is at 150.
    EXPECT_NEAR(gauges[0]->frame().width(), 63, 1e-6);
    EXPECT_NEAR(gauges[1]->frame().x(), 81, 1e-6);
    EXPECT_NEAR(gauges[1]->frame().height(), 64, 1e-6);
    EXPECT_NEAR(group->singleVoltageLabels()[2]->frame().x(), 150, 1e-6);
    EXPECT_EQ(group->singleVoltageLabels()[0]->text(), "N/A");

    // The 4.0 V serves as a marker: gauges built anew for the same count would have lost it.
    gauges[0]->setCurrentVoltage(4.0f);
    group->setSingleBatteryNum(4);
    EXPECT_EQ(group->singleBatteryViews()[0], gauges[0]) << "the same count keeps the gauges";
    EXPECT_FLOAT_EQ(group->singleBatteryViews()[0]->currentVoltage(), 4.0f);

    // Cells are numbered from 1, so with four of them both 0 and 5 name no cell and must turn none
    // red.
    for (std::uint32_t cell : {0u, 5u}) {
        group->setUnderVoltageCell(cell);
        for (const auto& g : group->singleBatteryViews()) EXPECT_NE(g->voltageColor(), ui::Color::red()) << cell;
    }
    // Cell 4 is the gauge at index 3.
    group->setUnderVoltageCell(4);
    EXPECT_EQ(group->singleBatteryViews()[3]->voltageColor(), ui::Color::red());

    // The label row sits 5 points lower except on the iPhone 5 class.
    for (auto [type, y] : {std::pair{ui::ScreenType::IPhone5, 64.0}, {ui::ScreenType::IPhone6, 69.0}, {ui::ScreenType::IPad, 69.0}}) {
        setScreenType(type, true);
        // The device class is cached, so a new screen type takes effect after the caches are
        // dropped. They are dropped once more after the loop, so that later code does not keep the
        // last type tried here.
        UIDeviceZYRUIKit::resetCaches();
        group->refreshView();
        EXPECT_NEAR(group->singleVoltageLabels()[0]->frame().y(), y, 1e-6) << int(type);
    }
    UIDeviceZYRUIKit::resetCaches();
}

}  // namespace
