// The pre-flight check list against real frames: its rows per product, each
// live row's text and warning at its thresholds (and the first push that
// equals nothing shown yet), the battery source by version, the stick-mode
// texts, every tap by title, the card format's outcomes, the custom-mapping
// check, the module and version summary; its cells and pages: the card
// cell's pad layout in both languages, the IMU cell's animations, the
// self-test page's upgrade rows. On the manual clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/checklist/ZYRCheckListCompassCell.h"
#include "aircraft/checklist/ZYRCheckListSDCardCell.h"
#include "aircraft/checklist/ZYRCheckListSelfCheckingCell.h"
#include "aircraft/checklist/ZYRCheckListSimpleCell.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "aircraft/checklist/ZYRCheckStatusListView.h"
#include "aircraft/checklist/ZYRCompassAdjustAlertView.h"
#include "aircraft/checklist/ZYRIMUCheckCell.h"
#include "aircraft/checklist/ZYRSelfTestView.h"
#include "fnd/DateFormatter.h"
#include "protocol/commands/NSString+ZYRCameraPushStatusInfo.h"
#include "protocol/commands/NSString+ZYRMCPack.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCSignalMasterChannelView.h"
#include "remotepanels/ZYRRCSignalSlaverChannelView.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

using paramtest::Device;

std::string text(const char* key) { return ui::localizedString(key); }

// Copies the record exactly as it lies in memory, `sizeof record` bytes long. This works for plain
// structs whose layout is the frame body's layout, so a type with pointers or containers must not
// be passed.
template <class T>
fnd::Data bytesOfRecord(const T& record) {
    return fnd::Data(&record, sizeof record);
}

// Replaces the shared version check with plain fields the test sets itself. Changing a field tells
// nobody; a test that wants the list to take the new values must call the completion on it.
class FakeVersions : public ZYRVersionCheckSource {
public:
    bool isAllVersionChecked() const override { return checked; }
    bool firmwareVersionExpired() const override { return expired; }
    const std::map<std::string, std::string>& versionCompareResult() const override { return messages; }
    // Reports completion as soon as a delegate is set, even while `checked` is still false, so the
    // list goes through its completion path on registering. The delegate is held weakly: the fake
    // does not keep a closed list alive, and an empty pointer is skipped.
    void setDelegate(std::weak_ptr<ZYRVersionLogicDelegate> d) override {
        delegate = std::move(d);
        if (auto l = delegate.lock()) l->versionLogicDidCheckVersionCompleted();
    }
    bool checked = false, expired = false;
    std::map<std::string, std::string> messages;
    std::weak_ptr<ZYRVersionLogicDelegate> delegate;
};

// Runs the real list in a window against a fake device that records sent frames and answers them,
// with time moving through step(). SetUp does not create the list: a test chooses product, version
// level and language first and then calls open().
class CheckListTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Both sets of view classes are registered before open() creates the first view from its
        // layout.
        registerZYRWidgetClasses();
        ZYRRegisterAircraftClasses();
        device = std::make_unique<Device>();
        versions = std::make_shared<FakeVersions>();
        // The fake must be in place before a list opens. The fixture keeps its own pointer so that
        // tests can change the results later.
        ZYRVersionCheckSource::setShared(versions);
    }
    void TearDown() override {
        // The list goes first, so whatever it ends on destruction still finds the device in place;
        // the device in turn goes before the base class tears down the screen.
        panel.reset();
        device.reset();
        ScreenTest::TearDown();
    }
    // The product (1 the second family) and the flight controller's version level.
    void useProduct(std::uint32_t type, int hideVersion = -1) {
        auto pm = ZYRProductManager::sharedInstance();
        // The product is changed before the flight controller is looked up, so that the level is
        // set on the device belonging to the new product. The default of -1 means that no level is
        // known yet.
        pm->changeToProduct(type);
        auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
        ASSERT_TRUE(mc);
        mc->setHideVersion(hideVersion);
    }
    void open() {
        panel = ZYRView::create<ZYRCheckListView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        // The list is put into a host view already in the window and then shown without animation.
        // The short step lets work queued by showing run before the test looks at the rows.
        host = std::make_shared<ui::View>(ui::Rect(0, 0, 667, 375));
        showView(host);
        host->addSubview(panel);
        panel->setIsShow(true, false);
        step(0.01);
    }
    template <class Pack>
    void push(const fnd::Data& body, std::uint8_t sender) {
        // The command set and id come from the pack type, and the sender says which device the
        // frame claims to be from. step(0) delivers it without moving the clock, so no timer falls
        // due because of a push.
        device->push(sender, Pack::kCmdSet, Pack::kCmdID, body);
        step(0);
    }
    void osd(const ZYROsdStruct& r) { push<ZYROFDMPushOsdPack>(bytesOfRecord(r), DeviceTypeGroundOFDM); }
    void energy(std::uint8_t percent) {
        PushedBatteryData d{};
        d.powerPercent = percent;
        push<ZYRMCPushElectricityDataPack>(bytesOfRecord(d), DeviceTypeMC);
    }
    void card(std::uint32_t freeMB, std::uint8_t state = 0) {
        ZYRCameraPushStatusInfoStruct s{};
        s.sdCardRemainCapacity = freeMB;
        // The card is reported as inserted in each push, so free space and state are the only
        // things that vary between cases.
        s.setHasSDCard(true);
        s.setSDCardState(state);
        push<ZYRCameraPushStatusInfoPack>(bytesOfRecord(s), DeviceTypeCamera);
    }
    void rcBattery(std::uint8_t percent) {
        RCBatteryPush b{};
        b.percent = percent;
        push<ZYRRCPushBatteryPack>(bytesOfRecord(b), DeviceTypeRC);
    }
    // The device answers the next read of a parameter with `bytes`.
    void answerParam(const std::string& name, const fnd::Data& bytes) {
        auto value = ZYRDataManager::paramValueByName(name);
        ASSERT_TRUE(value) << name;
        // The stored value and the recorded frames are cleared before the fetch, so that a new
        // read goes out and the last request recorded is the one to answer. The reply carries
        // result 0 and the parameter's bytes.
        value->reset();
        device->clear();
        ZYRDataManager::fetchByName(name);
        fnd::testing::pumpMain();
        auto requests = device->sent();
        ASSERT_FALSE(requests.empty()) << "no read of " << name;
        device->reply(requests.back(), 0, bytes);
        step(0);
    }
    const ZYRCheckItem& item(const std::string& name) {
        const ZYRCheckItem* i = panel->itemNamed(name);
        EXPECT_TRUE(i) << name;
        static ZYRCheckItem none;
        return i ? *i : none;
    }
    // The visible row whose item has this title.
    std::optional<ui::IndexPath> rowTitled(const char* key) {
        // Titles are compared in the active language, so the key is translated on each comparison.
        // The first match wins, and a title that no row has gives no path.
        const auto& sections = panel->checkItems();
        for (std::size_t s = 0; s < sections.size(); ++s)
            for (std::size_t r = 0; r < sections[s].size(); ++r)
                if (sections[s][r].title == text(key)) return ui::IndexPath{static_cast<int>(s), static_cast<int>(r)};
        return std::nullopt;
    }
    void tapRow(const char* key) {
        auto ip = rowTitled(key);
        ASSERT_TRUE(ip) << key;
        // Selects the row through the table's delegate method, without touches or hit testing. The
        // half second lets a page that slides in or out come to rest before the caller checks it.
        panel->tableViewDidSelectRowAtIndexPath(*panel->checkListTableView(), *ip);
        step(0.5);
    }
    // The cell the list makes for a row (visible or not).
    template <class Cell>
    std::shared_ptr<Cell> cellAt(const ui::IndexPath& ip) {
        // The cast gives null when the row uses another cell class, so a non-null result also
        // proves the kind of the cell.
        return std::dynamic_pointer_cast<Cell>(panel->tableViewCellForRowAtIndexPath(*panel->checkListTableView(), ip));
    }
    template <class Cell>
    std::shared_ptr<Cell> cellTitled(const char* key) {
        // The cell is requested again on each call and filled from the item as it is now. The
        // tests therefore fetch it anew after a push instead of trusting one they already hold.
        auto ip = rowTitled(key);
        EXPECT_TRUE(ip) << key;
        return ip ? cellAt<Cell>(*ip) : nullptr;
    }
    // Filters the frames recorded since the last device->clear() by command, so unrelated traffic
    // does not disturb the counts.
    std::vector<paramtest::SentFrame> sent(std::uint8_t set, std::uint8_t id) const { return device->sent(set, id); }

    std::unique_ptr<Device> device;
    std::shared_ptr<FakeVersions> versions;
    std::shared_ptr<ui::View> host;
    std::shared_ptr<ZYRCheckListView> panel;
};

// ---------------------------------------------------------------- rows

TEST_F(CheckListTest, TheResourceGivesTwoSectionsAndTheLastRowOnlyForTheSecondFamily) {
    useProduct(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()));
    open();
    auto table = panel->checkListTableView();
    ASSERT_EQ(panel->checkItems().size(), 2u);
    ASSERT_EQ(panel->checkItems()[0].size(), 1u);
    EXPECT_EQ(panel->checkItems()[0][0].title, text("check_list_self_test_title"));
    const auto& rows = panel->checkItems()[1];
    std::vector<std::string> names;
    for (const auto& i : rows) {
        names.push_back(i.name);
        EXPECT_NE(i.title, "") << i.name;
        EXPECT_TRUE(ui::Image::named(i.iconName)) << i.name;
    }
    // The order is checked as well as the names, because rows are also addressed by position:
    // index 4 must be the card and index 5 the stick mode.
    EXPECT_EQ(names, (std::vector<std::string>{"compass", "aircraft_mode", "aircraft_battery", "aircraft_battery_temperature",
                                               "sd", "rc_mode", "rc_battery", "module_check", "exit_pack_mode"}));
    EXPECT_EQ(table->numberOfRowsInSection(1), 9);
    // A clickable row without "needAccessory" takes its click for it; the last one says NO.
    EXPECT_TRUE(item("rc_mode").needAccessory);
    EXPECT_TRUE(item("exit_pack_mode").canClick);
    EXPECT_FALSE(item("exit_pack_mode").needAccessory);
    EXPECT_FALSE(item("compass").canClick);

    // The product changes under a list that is already open. The table is reloaded by hand before
    // its rows are counted again, and the row for leaving pack mode is then gone.
    useProduct(2);
    ASSERT_FALSE(std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()));
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(1), 8);
    // Rows, headers and cells as the list draws them.
    EXPECT_EQ(panel->tableViewHeightForHeaderInSection(*table, 0), 22);
    EXPECT_EQ(panel->tableViewHeightForHeaderInSection(*table, 1), 12);
    EXPECT_TRUE(cellAt<ZYRCheckListSelfCheckingCell>({0, 0}));
    EXPECT_TRUE(cellAt<ZYRCheckListCompassCell>({1, 0}));
    EXPECT_TRUE(cellAt<ZYRCheckListSDCardCell>({1, 4}));
    auto plain = cellAt<ZYRCheckListSimpleCell>({1, 5});  // the stick mode: clickable with its mark
    ASSERT_TRUE(plain);
    // The mark and the button label are two ways to show that a row can be tapped; the stick mode
    // uses the mark, so its label is hidden.
    EXPECT_FALSE(plain->indicatorImageView()->isHidden());
    EXPECT_TRUE(plain->buttonLabel()->isHidden());
}

// ---------------------------------------------------------------- live rows

TEST_F(CheckListTest, TheCardRowWarnsAtOneHundredNinetyNineMegabytesOrAnyStateAndTheFirstPushAlwaysShows) {
    useProduct(1);
    open();
    struct Case {
        std::uint32_t mb;
        std::uint8_t state;
        bool warn;
    };
    // 0 MB on the first push equals nothing shown before: it still fills the row.
    const Case cases[] = {{0, 0, true}, {199, 0, true}, {200, 0, false}, {4000, 0, false}, {4000, 2, true}, {150, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        card(c.mb, c.state);
        EXPECT_EQ(item("sd").dataContent, std::to_string(c.mb) + " MB");
        EXPECT_EQ(item("sd").isWarn, c.warn);
    }
    // The warning cell shows in red the free space of a card short of it
    // (state 0 reads "normal"), and the state of a card in any other.
    auto cell = cellTitled<ZYRCheckListSDCardCell>("check_list_sd_title");
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->sdStatusLabel()->isHidden());
    EXPECT_EQ(cell->sdStatusLabel()->text(), "150 MB");
    EXPECT_TRUE(cell->normalStatusView()->isHidden());
    // There is plenty of space here, so the warning comes from state 8 and the label must carry
    // the state's text instead of "4000 MB".
    card(4000, 8);
    cell = cellTitled<ZYRCheckListSDCardCell>("check_list_sd_title");
    EXPECT_EQ(cell->sdStatusLabel()->text(), stringWithSDState(8, true));
    // With state 0 and enough space the warning goes away again: the normal view returns with the
    // free space and the format button.
    card(1000);
    cell = cellTitled<ZYRCheckListSDCardCell>("check_list_sd_title");
    EXPECT_EQ(cell->sdCardCapacity()->text(), "1000 MB");
    EXPECT_FALSE(cell->formatButton()->isHidden());
}

TEST_F(CheckListTest, TheControllerBatteryWarnsAtTwentyNineAndShowsAtMostAHundred) {
    useProduct(1);
    open();
    struct Case {
        std::uint8_t raw;
        const char* shown;
        bool warn;
    };
    // 30 and 29 stand on either side of the warning limit. 150 is above the range and is shown as
    // 100% without a warning.
    const Case cases[] = {{0, "0%", true}, {30, "30%", false}, {29, "29%", true}, {150, "100%", false}};
    for (const Case& c : cases) {
        rcBattery(c.raw);
        EXPECT_EQ(item("rc_battery").dataContent, c.shown) << int(c.raw);
        EXPECT_EQ(item("rc_battery").isWarn, c.warn) << int(c.raw);
    }
    // Stored unclamped: the same raw value changes nothing, even a text set meanwhile.
    const_cast<ZYRCheckItem*>(panel->itemNamed("rc_battery"))->dataContent = "kept";
    rcBattery(150);
    EXPECT_EQ(item("rc_battery").dataContent, "kept");
}

// The display record carries the flight controller's level itself. Each case
// is an application of its own: the flight state outlives a closed list.
struct BatteryCase {
    int version;
    // The row's text after each of the two pushes, in the order they are sent. An empty text means
    // that the push must not fill the row.
    const char* afterOsd;
    const char* afterEnergy;
};

// As a parameterised test each case gets its own SetUp and TearDown, so no case sees the flight
// state left by another.
class CheckListBatteryTest : public CheckListTest, public ::testing::WithParamInterface<BatteryCase> {};

TEST_P(CheckListBatteryTest, ThePercentageComesFromTheDisplayPushOnLevelZeroAndFromTheEnergyPushAbove) {
    const BatteryCase& c = GetParam();
    useProduct(1, c.version);
    open();
    ZYROsdStruct r{};
    // The display push carries 40 and the energy push 55, so the number in the row tells which of
    // the two filled it.
    r.powerPercentReserve = 40;
    r.versionC = static_cast<std::uint8_t>(c.version);
    // Level -1 would become 255 in the record's unsigned byte and look like a very high level, so
    // no display push is sent in that case.
    if (c.version >= 0) osd(r);
    EXPECT_EQ(item("aircraft_battery").dataContent, c.afterOsd);
    energy(55);
    // On level 0 the row stays at 40% although 55 has just arrived. On levels 1 and 4 it goes from
    // empty to 55%, and without a level it stays empty.
    EXPECT_EQ(item("aircraft_battery").dataContent, c.afterEnergy);
}

// Level -1: no level yet, and neither push fills the row.
INSTANTIATE_TEST_SUITE_P(Levels, CheckListBatteryTest,
                         ::testing::Values(BatteryCase{0, "40%", "40%"}, BatteryCase{1, "", "55%"}, BatteryCase{4, "", "55%"},
                                           BatteryCase{-1, "", ""}));

TEST_F(CheckListTest, AListOpenedLaterShowsTheFlightStateAtOnce) {
    useProduct(1, 1);
    open();
    ZYROsdStruct r{};
    r.versionC = 1;
    osd(r);
    energy(55);
    // The first list is hidden and destroyed before the second opens. No push follows, so the
    // texts checked at the end can come from nothing but the flight state that was kept.
    panel->setIsShow(false, false);
    panel.reset();
    open();
    EXPECT_EQ(item("aircraft_battery").dataContent, "55%");
    EXPECT_EQ(item("compass").dataContent, text("check_list_compass_normal"));
}

TEST_F(CheckListTest, TheDisplayPushFillsCompassModeAndBatteryWarning) {
    // Level 0 makes the display push the source of the percentage, so this single record can fill
    // the compass, the mode and the battery.
    useProduct(1, 0);
    open();
    ZYROsdStruct r{};
    // Mode 0 and 0 % on the first push still fill their rows.
    osd(r);
    EXPECT_EQ(item("compass").dataContent, text("check_list_compass_normal"));
    EXPECT_FALSE(item("compass").isWarn);
    EXPECT_TRUE(item("compass").hasDetails);
    EXPECT_EQ(item("aircraft_mode").dataContent, stringWithMCMode(r));
    EXPECT_EQ(item("aircraft_battery").dataContent, "0%");
    r.setStateBits(16, 1, 1);  // compass error
    r.setStateBits(9, 2, 1);   // battery warning
    r.setMode(6);
    osd(r);
    EXPECT_EQ(item("compass").dataContent, text("check_list_compass_error"));
    EXPECT_EQ(item("compass").detailContent, text("check_list_compass_content_error"));
    EXPECT_TRUE(item("compass").isWarn);
    EXPECT_TRUE(item("aircraft_battery").isWarn);
    EXPECT_EQ(item("aircraft_mode").dataContent, stringWithMCMode(r));
    // The cell swaps its two views on an error: the error view appears in place of the status
    // label, and the calibrate button stays available.
    auto cell = cellTitled<ZYRCheckListCompassCell>("check_list_compass_title");
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->errorView()->isHidden());
    EXPECT_TRUE(cell->statusLabel()->isHidden());
    EXPECT_FALSE(cell->calibrateButton()->isHidden());
}

TEST_F(CheckListTest, TheStickModeRowReadsTheMastersOrTheSlavesMode) {
    useProduct(1);
    open();
    auto rc = ZYRRCLogic::sharedInstance();
    // The master's mode numbers with the text each one must give. The slave reads the same numbers
    // differently, as the second half of the test shows.
    const std::pair<std::uint8_t, const char*> master[] = {
        {1, "ZYR_RCMode_Type_Japanese"}, {2, "ZYR_RCMode_Type_USA"}, {3, "ZYR_RCMode_Type_Chinese"}, {4, "rc_custom_mode"}};
    for (const auto& [mode, key] : master) {
        // The first byte is the mode; the four after it are the channel settings, left at zero
        // because the row's text does not depend on them.
        answerParam(kParam_RC_ControlMode, paramtest::bytesOf({mode, 0, 0, 0, 0}));
        EXPECT_EQ(item("rc_mode").dataContent, text(key)) << int(mode);
        EXPECT_EQ(panel->channelView()->controlMode(), mode);
    }
    EXPECT_EQ(ZYRCheckListModel::rcModeText(9, true), "");
    // A slave's mode is heard only with the function on and the slave role.
    answerParam(kParam_RC_SlaverControlMode, paramtest::bytesOf({0, 0, 0, 0, 0}));
    // The loop ended with the master's mode 4, which reads as custom. The slave's answer of 0
    // would have given the default text, so an unchanged row shows that it was ignored.
    EXPECT_EQ(item("rc_mode").dataContent, text("rc_custom_mode"));
    rc->setIsSlaverFuncOpen(true);
    rc->setRcType(1);
    // Lets the list take in the new role before the next read, so that the answer is judged by the
    // slave's rules.
    step(0);
    answerParam(kParam_RC_SlaverControlMode, paramtest::bytesOf({0, 0, 0, 0, 0}));
    EXPECT_EQ(item("rc_mode").dataContent, text("rc_default_mode"));
    answerParam(kParam_RC_ControlMode, paramtest::bytesOf({2, 0, 0, 0, 0}));  // the master's: ignored now
    EXPECT_EQ(item("rc_mode").dataContent, text("rc_default_mode"));
    // For the slave 0 reads as the default mode and 3 as custom, whereas the master's 3 would have
    // read as the Chinese mode.
    answerParam(kParam_RC_SlaverControlMode, paramtest::bytesOf({3, 0, 0, 0, 0}));
    EXPECT_EQ(item("rc_mode").dataContent, text("rc_custom_mode"));
}

TEST_F(CheckListTest, HidingEndsTheListenersAndBothParameterSubscriptions) {
    useProduct(1);
    // Opens and closes three lists before the one under test. A subscription left behind by one of
    // them would raise the count of two checked below.
    for (int opening = 0; opening < 3; ++opening) {
        open();
        panel->setIsShow(false, false);
        panel.reset();
        step(0.01);
    }
    open();
    answerParam(kParam_RC_ControlMode, paramtest::bytesOf({2, 0, 0, 0, 0}));
    EXPECT_EQ(item("rc_mode").dataContent, text("ZYR_RCMode_Type_USA"));
    // The open list's and its stick-mode page's subscriptions are left: the closed lists' ended with them.
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_RC_ControlMode)->autoReadTargetCount(), 2u);
    // The list is hidden here but not destroyed, which separates what ends on hiding (its own
    // subscription) from what lasts as long as the page does.
    panel->setIsShow(false, false);
    answerParam(kParam_RC_ControlMode, paramtest::bytesOf({3, 0, 0, 0, 0}));
    EXPECT_EQ(item("rc_mode").dataContent, text("ZYR_RCMode_Type_USA"));  // the list no longer listens
    // The page keeps following the mode for as long as it lives.
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_RC_ControlMode)->autoReadTargetCount(), 1u);
    EXPECT_EQ(panel->channelView()->controlMode(), 3u);
    // The camera's pushes are no longer heard either. No card report reached this list while it
    // was shown, so its row is still empty.
    card(10);
    EXPECT_EQ(item("sd").dataContent, "");
    // With the list its page goes, and nobody listens.
    panel->removeFromSuperview();
    panel.reset();
    answerParam(kParam_RC_ControlMode, paramtest::bytesOf({2, 0, 0, 0, 0}));
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_RC_ControlMode)->autoReadTargetCount(), 0u);
}

// ---------------------------------------------------------------- taps, alerts, format

TEST_F(CheckListTest, EachTappedTitleDoesItsOwnThing) {
    useProduct(1);
    open();
    tapRow("check_list_rc_mode_title");
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(panel->channelView()));
    EXPECT_EQ(panel->topBarTitle()->text(), text("rc_master_stick_mode"));
    // Each page is popped and its slide allowed to finish before the next row is tapped, so the
    // next check starts from the list itself.
    panel->popView();
    step(0.5);
    EXPECT_EQ(panel->currentView(), panel->rootView());
    // The same row leads to another page once the role is 1: the tap looks at the role when it
    // happens.
    ZYRRCLogic::sharedInstance()->setRcType(1);
    tapRow("check_list_rc_mode_title");
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(panel->slaverChannelView()));
    panel->popView();
    step(0.5);
    tapRow("check_list_module_check_title");
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(panel->moduelStatusView()));
    EXPECT_EQ(panel->moduelStatusView()->listView()->numberOfRowsInSection(0), 7);
    panel->popView();
    step(0.5);
    tapRow("check_list_self_test_title");
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(panel->selfTestView()));
    panel->popView();
    step(0.5);
    // Frames sent while the pages were opened are dropped, so the tap must account for exactly one
    // function command. The command's first body byte names the function.
    device->clear();
    tapRow("mc_param_exit_pack_mode");
    auto sentFunctions = sent(ZYRMCFunctionControlPack::kCmdSet, ZYRMCFunctionControlPack::kCmdID);
    ASSERT_EQ(sentFunctions.size(), 1u);
    EXPECT_EQ(sentFunctions[0].body.bytes()[0], FunctionControlLeaveTravelMode);
    // A row without an action does nothing.
    tapRow("check_list_compass_title");
    EXPECT_EQ(panel->currentView(), panel->rootView());
}

TEST_F(CheckListTest, TheCompassConfirmationStartsTheCalibrationAndOnlyOk) {
    useProduct(1);
    open();
    osd(ZYROsdStruct{});  // the compass's state shows the calibrate button
    // The button is tapped at its place on the screen, so the table must have laid out its cells
    // and any opening movement must have ended.
    layout();
    step(0.5);
    // The cell on screen, its button tapped as a pilot taps it.
    auto cell = std::dynamic_pointer_cast<ZYRCheckListCompassCell>(
        panel->checkListTableView()->cellForRowAtIndexPath(*rowTitled("check_list_compass_title")));
    ASSERT_TRUE(cell);
    tap(*cell->calibrateButton());
    step(0.5);
    ASSERT_TRUE(panel->lastAlert());
    EXPECT_EQ(panel->lastAlert()->tag(), ZYRCheckListAlertCompassCalibration);
    // Button 0 closes the alert without acting. Each alert is closed before the next one is
    // raised, so lastAlert() belongs to the latest action.
    panel->lastAlert()->clickButtonAtIndex(0);
    cell->questionMarkButtonAction();
    ASSERT_TRUE(panel->lastAlert());
    EXPECT_EQ(panel->lastAlert()->tag(), ZYRCheckListAlertCompassHelp);
    EXPECT_EQ(panel->lastAlert()->message(), text("check_list_compass_content_error"));
    panel->lastAlert()->clickButtonAtIndex(0);
    cell->calibrateButtonAction();
    auto alert = panel->lastAlert();
    EXPECT_EQ(alert->tag(), ZYRCheckListAlertCompassCalibration);
    EXPECT_EQ(alert->title(), text("check_list_compass_calibration_title"));
    // Clearing the record first means that a function command found afterwards must come from the
    // button pressed here.
    device->clear();
    alert->clickButtonAtIndex(0);  // cancel
    step(0.1);
    EXPECT_TRUE(sent(ZYRMCFunctionControlPack::kCmdSet, ZYRMCFunctionControlPack::kCmdID).empty());
    cell->calibrateButtonAction();
    // Button 1 is the confirmation; it alone sends the calibration command.
    panel->lastAlert()->clickButtonAtIndex(1);
    step(0.1);
    auto functions = sent(ZYRMCFunctionControlPack::kCmdSet, ZYRMCFunctionControlPack::kCmdID);
    ASSERT_FALSE(functions.empty());
    EXPECT_EQ(functions[0].body.bytes()[0], FunctionControlCompassCalibration);
}

TEST_F(CheckListTest, TheFormatReportsTimeoutFailureAndSuccessAndStaysSilentWhenCancelled) {
    useProduct(1);
    open();
    // Goes through the confirmation as a pilot would and returns the format request so that the
    // caller can choose its answer. If no request went out it records a failure and returns an
    // empty frame, because ASSERT cannot leave a lambda that returns a value.
    auto confirm = [&] {
        panel->showAlert(ZYRCheckListAlertFormat);
        auto alert = panel->lastAlert();
        EXPECT_EQ(alert->title(), text("FormatSDCard_alert"));
        EXPECT_EQ(alert->message(), text("ConfirmFormat"));
        device->clear();
        alert->clickButtonAtIndex(1);
        step(0.01);
        auto requests = sent(ZYRCameraFormatSDCardPack::kCmdSet, ZYRCameraFormatSDCardPack::kCmdID);
        EXPECT_FALSE(requests.empty());
        return requests.empty() ? paramtest::SentFrame{} : requests.back();
    };
    struct Case {
        std::optional<std::uint8_t> result;  // nullopt: no answer
        const char* title;
        const char* message;
    };
    // Result 0 is a success and 1 stands for a refusal by the camera. Without a result no answer
    // is sent, and the 30 seconds stepped below carry the request past its timeout.
    const Case cases[] = {{0, "tips", "FormatSuccess"}, {1, "warning", "FormatFailed"}, {std::nullopt, "warning", "FormatTimeout"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto request = confirm();
        if (c.result) device->reply(request, *c.result, {});
        else step(30);
        step(0.01);
        ASSERT_TRUE(panel->lastAlert());
        EXPECT_EQ(panel->lastAlert()->title(), text(c.title));
        EXPECT_EQ(panel->lastAlert()->message(), text(c.message));
        panel->lastAlert()->clickButtonAtIndex(0);
    }
    // A second format cancels the first: only the second one answers.
    confirm();
    auto second = confirm();
    // After confirm() the last alert is still the confirmation. Remembering it makes sure that the
    // success text is read from a new alert raised by the answer.
    auto before = panel->lastAlert();
    device->reply(second, 0, {});
    step(0.01);
    EXPECT_NE(panel->lastAlert(), before);
    EXPECT_EQ(panel->lastAlert()->message(), text("FormatSuccess"));
}

TEST_F(CheckListTest, TheStickModePageOpensTheEditorAndOnlyAMappingWithEachFunctionOnceIsWritten) {
    useProduct(1);
    open();
    auto channel = panel->channelView();
    ASSERT_TRUE(channel);
    auto custom = channel->masterCustomChannelView();
    ASSERT_TRUE(custom);
    tapRow("check_list_rc_mode_title");
    // The real page, on the list's stack: custom from USA asks first, then opens the editor.
    channel->customBtnAction();
    // The question belongs to the stick-mode page, so it is looked for as the visible alert and
    // not through the list's lastAlert().
    ASSERT_EQ(ui::AlertView::visibleAlert(), channel->controlModeAlertView());
    channel->controlModeAlertView()->clickButtonAtIndex(1);
    step(0.5);
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(custom));
    EXPECT_EQ(panel->topBarTitle()->text(), text("rc_custom_channel"));
    // The save button belongs to the editor: it is visible while the editor is on top and hidden
    // again once saving returns to the mode page.
    EXPECT_FALSE(panel->saveButton()->isHidden());

    ControlModeData config{};
    config.type = 4;
    // Channel t gets function t + 1, so the four channels hold 1, 2, 3 and 4, each once. This is
    // the valid mapping from which the wrong ones are made.
    for (std::uint8_t t = 0; t < 4; ++t) config.channel[t].setType(static_cast<std::uint8_t>(t + 1));
    config.channel[2].setReverse(true);
    struct Wrong {
        int channel;
        std::uint8_t function;
    };
    // An empty channel, one out of range, and a function twice (the mapping then lacks yaw).
    const Wrong wrongs[] = {{3, 0}, {1, 5}, {1, 127}, {3, 1}};
    for (const Wrong& w : wrongs) {
        SCOPED_TRACE(testing::Message() << "channel " << w.channel << " function " << int(w.function));
        // Each case changes a fresh copy, so it holds a single mistake and the valid mapping stays
        // intact for the save at the end.
        ControlModeData wrong = config;
        wrong.channel[w.channel].setType(w.function);
        custom->setConfig(wrong);
        device->clear();
        panel->saveChannelView();
        step(0.1);
        EXPECT_TRUE(sent(ZYRRCSetControlModePack::kCmdSet, ZYRRCSetControlModePack::kCmdID).empty());
        ASSERT_TRUE(panel->lastAlert());
        EXPECT_EQ(panel->lastAlert()->message(), text("rc_custom_channel_warning"));
        panel->lastAlert()->clickButtonAtIndex(0);
        // A refused mapping leaves the editor open, so the pilot can correct it without entering
        // everything again.
        EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(custom));
    }
    custom->setConfig(config);
    device->clear();
    panel->saveChannelView();
    step(0.5);
    auto writes = sent(ZYRRCSetControlModePack::kCmdSet, ZYRRCSetControlModePack::kCmdID);
    ASSERT_EQ(writes.size(), 1u);
    // The type comes first and then one byte per channel. The third channel is function 3 with the
    // reverse flag 0x80, which makes 83.
    EXPECT_EQ(writes[0].body.toHex(true), "04 01 02 83 04");
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(channel));
    EXPECT_TRUE(panel->saveButton()->isHidden());
}

// The list's stick-mode row opens the remote-controller page itself, the
// controller's mode marked: the picture docs/checklist-stick-mode.png
// (ZYR_CHECKLIST_STICK_OUT=docs/checklist-stick-mode.png ctest -R TheStickModeRowOpensTheRealPage).
TEST_F(CheckListTest, TheStickModeRowOpensTheRealPageWithTheControllersMode) {
    useProduct(1);
    open();
    // Mode 1 is followed by its four channel bytes. The mode is answered before the row is tapped,
    // so the page opens with its mark already on the right picture.
    answerParam(kParam_RC_ControlMode, paramtest::bytesOf({1, 0x01, 0x03, 0x02, 0x04}));
    tapRow("check_list_rc_mode_title");
    settle();
    auto channel = panel->channelView();
    ASSERT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(channel));
    // Shows that the page was loaded from its own layout and is not a bare view of the same class.
    EXPECT_EQ(channel->loadedLayoutName(), "ZYRRCSignalMasterChannelView");
    EXPECT_EQ(channel->controlMode(), 1u);
    EXPECT_FALSE(channel->modeSelectedIcon(1)->isHidden());
    EXPECT_TRUE(channel->modeSelectedIcon(2)->isHidden());
    // Laid out inside the list's page area.
    EXPECT_EQ(channel->frame().size, panel->viewContainer()->bounds().size);
    auto picture = render();
    ASSERT_TRUE(picture);
    writeGalleryPicture(*picture, "checklist-stick-mode.png", "ZYR_CHECKLIST_STICK_OUT");
}

// ---------------------------------------------------------------- summary

TEST_F(CheckListTest, TheSummaryCollectsModuleErrorsAndUpgradeMessages) {
    useProduct(1);
    open();
    auto table = panel->checkListTableView();
    EXPECT_FALSE(panel->moduleHasError());
    // The cell is requested again for each check, because one obtained earlier may not show the
    // state after the latest push.
    auto selfCell = [&] { return cellAt<ZYRCheckListSelfCheckingCell>({0, 0}); };
    EXPECT_FALSE(selfCell()->isUserInteractionEnabled());  // nothing to look at
    // One set bit in the gimbal's status word gives exactly one text on the self-test page and
    // makes the row open for touches.
    push<ZYRCommonPushStatusPack>(paramtest::u32le(0x4), DeviceTypeGimbal);
    EXPECT_TRUE(panel->moduleHasError());
    EXPECT_EQ(panel->selfTestView()->mDataSource(), (std::vector<std::string>{text("check_gimbal_roll")}));
    EXPECT_TRUE(selfCell()->isUserInteractionEnabled());
    EXPECT_FALSE(selfCell()->errorImageView()->isHidden());
    // A pilot's tap on the row opens the self-test page.
    layout();
    step(0.5);
    auto shown = panel->checkListTableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(shown);
    // The hub hands over the battery's push every second; an unchanged one
    // between the finger's down and up leaves the tap to open the page.
    ZYRCenterPushBatteryCommonInfoStruct battery{};
    battery.temperature = 2981;
    // The first delivery changes the temperature row and may reload the table, so it is made
    // before the layout and before the touch point is worked out.
    panel->updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(battery);
    layout();
    const ui::Point at = centerOf(*shown);
    touchDown(at);
    // This is the same record as before and must not reload the table: a reload would replace the
    // cell under the finger, and lifting it would no longer select the row.
    panel->updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(battery);
    touchUp(at);
    step(0.5);
    EXPECT_EQ(panel->currentView(), std::static_pointer_cast<ui::View>(panel->selfTestView()));
    panel->popView();
    step(0.5);
    // A status word of 0 takes the gimbal's error away and empties the page again.
    push<ZYRCommonPushStatusPack>(paramtest::u32le(0x0), DeviceTypeGimbal);
    EXPECT_FALSE(panel->moduleHasError());
    EXPECT_TRUE(panel->selfTestView()->mDataSource().empty());

    // A version message counts as an error; the completion reloads even unchanged.
    versions->checked = true;
    versions->messages = {{"Camera", "Camera " + text("check_module_need_upgrade")}};
    // The fake does not announce changed fields, so the completion is called by hand once they are
    // set.
    panel->versionLogicDidCheckVersionCompleted();
    EXPECT_TRUE(panel->moduleHasError());
    EXPECT_EQ(panel->selfTestView()->mDataSource(), (std::vector<std::string>{"Camera " + text("check_module_need_upgrade")}));
    // The firmware note depends on the checked and expired flags alone, so it is added here even
    // though a version message is counted as an error at the same time.
    EXPECT_EQ(selfCell()->normalLabel()->text(), text("check_module_normal") + " " + text("check_module_firmware_latest"));
    versions->expired = true;
    versions->messages.clear();
    panel->versionLogicDidCheckVersionCompleted();
    EXPECT_FALSE(panel->moduleHasError());
    // With the firmware expired the note is dropped, and the plain normal text remains.
    EXPECT_EQ(selfCell()->normalLabel()->text(), text("check_module_normal"));
}

// ---------------------------------------------------------------- cells and pages

TEST_F(CheckListTest, TheSelfTestPageOpensTheUpgradeAlertForATextHoldingTheUpgradeTextAnywhere) {
    useProduct(1);
    open();
    auto page = panel->selfTestView();
    ASSERT_TRUE(page);
    const std::string upgrade = text("check_module_need_upgrade");
    // The upgrade text has words before and after it, so comparing the whole text, its start or
    // its end would miss it. The first entry does not contain it and serves as the counterexample.
    page->updateViewWithDatas({text("check_gimbal_roll"), "Gimbal " + upgrade + " (2)"});
    auto table = page->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    auto first = page->tableViewCellForRowAtIndexPath(*table, {0, 0});
    auto second = page->tableViewCellForRowAtIndexPath(*table, {0, 1});
    // The selection style tells the pilot which rows react: the plain error does not light up, the
    // upgrade row does.
    EXPECT_EQ(first->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    EXPECT_EQ(second->selectionStyle(), ui::TableViewCellSelectionStyle::Default);
    page->tableViewDidSelectRowAtIndexPath(*table, {0, 0});
    // Selecting the row without the upgrade text must leave the screen without an alert. It is
    // tried first, so that the alert of the other row cannot hide a mistake.
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    page->tableViewDidSelectRowAtIndexPath(*table, {0, 1});
    step(0.5);
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), text("firmware_upgrade_alert_title"));
    EXPECT_EQ(alert->message(), text("firmware_upgrade_alert_no_lock"));
}

TEST_F(CheckListTest, TheModuleCheckPageNamesEachDeviceWithItsStatus) {
    useProduct(1);
    open();
    auto page = panel->moduelStatusView();
    auto list = page->listView();
    list->reloadData();
    auto cell = std::dynamic_pointer_cast<ZYRCheckListSimpleCell>(page->tableViewCellForRowAtIndexPath(*list, {0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->titleLabel()->text(), text("check_device_mc"));
    EXPECT_EQ(cell->dataLabel()->text(), "Error");  // not connected
    // The cell reads the connection when it is filled, so the list is reloaded and the cell
    // requested again before the new status is checked.
    ZYRProductManager::deviceByDeviceType(3)->setIsConnected(true);
    list->reloadData();
    cell = std::dynamic_pointer_cast<ZYRCheckListSimpleCell>(page->tableViewCellForRowAtIndexPath(*list, {0, 1}));
    EXPECT_EQ(cell->dataLabel()->text(), text("check_status_normal"));
    EXPECT_TRUE(cell->iconImageView()->image());
}

TEST_F(CheckListTest, TheIMUCellStartsItsTurnAndBlinkOnceAndAgainAfterStop) {
    auto cell = std::make_shared<ZYRIMUCheckCell>();
    auto circle = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 40, 40));
    auto light = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 10, 10));
    cell->addSubview(circle);
    cell->addSubview(light);
    // The cell is built by hand, so its two images are connected by outlet name as loading a
    // layout would do. This must come before awakeFromNib, which starts the turning on the circle
    // and hides the light.
    ui::OutletRegistry outlets;
    cell->registerOutlets(outlets);
    ASSERT_TRUE(outlets.connect("circleImageView", circle));
    ASSERT_TRUE(outlets.connect("brightLightImageView", light));
    cell->awakeFromNib();
    EXPECT_EQ(light->alpha(), 0);
    auto turn = circle->layer()->animationForKey("view_rotate");
    ASSERT_TRUE(turn);
    auto timer = cell->timer();
    ASSERT_TRUE(timer);
    // Starting a cell that already runs must keep the same animation and the same timer. A second
    // timer would make the light blink twice, and a new animation would make the circle jump back.
    cell->start();
    EXPECT_EQ(circle->layer()->animationForKey("view_rotate"), turn);
    EXPECT_EQ(cell->timer(), timer);
    EXPECT_FALSE(light->layer()->animationForKey("view_alpha"));
    // Right after the start the light has no animation yet; the blink is added later by the timer,
    // so the clock has to move before it can be found.
    step(1.45);
    auto blink = std::dynamic_pointer_cast<ui::BasicAnimation>(light->layer()->animationForKey("view_alpha"));
    ASSERT_TRUE(blink);
    EXPECT_EQ(blink->repeatCount, 4);
    EXPECT_DOUBLE_EQ(blink->duration, 0.1);
    cell->stop();
    EXPECT_FALSE(cell->timer());
    EXPECT_TRUE(circle->layer()->animationKeys().empty());
    // After stop() both the timer and the animations are gone, so this start has to create them
    // anew.
    cell->start();
    EXPECT_TRUE(circle->layer()->animationForKey("view_rotate"));
    EXPECT_TRUE(cell->timer());
    cell->stop();
}

TEST_F(CheckListTest, CellActionsWithoutBlocksDoNothing) {
    // These cells have neither a layout nor blocks, so an action must cope with a missing block.
    // The counter below then shows that a block runs exactly once per action when it is set.
    ZYRCheckListCompassCell compass;
    compass.calibrateButtonAction();
    compass.questionMarkButtonAction();
    ZYRCheckListSDCardCell sd;
    sd.formatSDCardButtonAction();
    int runs = 0;
    sd.setFormatSDCardBlock([&] { ++runs; });
    sd.formatSDCardButtonAction();
    EXPECT_EQ(runs, 1);
}

class SDCardPadLayout : public CheckListTest {
protected:
    void check(const char* language, double buttonWidth, double capacityX) {
        // Language and screen type are set before the list is created, because the cells take
        // their sizes from them. The cached device values are dropped in between, or answers from
        // an earlier test could still be used.
        fnd::setPreferredLanguagesForTesting({language});
        setScreenType(ui::ScreenType::IPad);
        UIDeviceZYRUIKit::resetCaches();
        useProduct(1);
        open();
        card(1234);
        auto cell = cellTitled<ZYRCheckListSDCardCell>("check_list_sd_title");
        ASSERT_TRUE(cell);
        auto button = cell->formatButton();
        auto capacity = cell->sdCardCapacity();
        auto area = cell->normalStatusView();
        ASSERT_TRUE(button && capacity && area);
        EXPECT_EQ(button->superview().get(), area.get());
        EXPECT_EQ(button->frame(), ui::Rect(0, 0, buttonWidth, 25));
        EXPECT_EQ(button->titleForState(ui::ControlStateNormal), text("check_list_sdCard_format"));
        EXPECT_FALSE(button->isHidden());
        EXPECT_EQ(capacity->text(), "1234 MB");
        // The text is measured with the label's own font, so no width in points has to be written
        // down that would change with the font.
        const ui::Size size = ZYRCheckListSDCardCell::sizeOfString("1234 MB", capacity->font());
        EXPECT_EQ(capacity->frame(), ui::Rect(capacityX, 0, size.width, size.height));
        // The area ends where the right padding begins, as wide as button and text.
        EXPECT_DOUBLE_EQ(area->frame().width(), buttonWidth + size.width);
        EXPECT_DOUBLE_EQ(area->frame().x() + area->frame().width(), cell->rightPaddingView()->frame().x());
        EXPECT_EQ(area->frame().y(), 9);
        // An empty text means that there is no capacity to show, and the format button goes away
        // with it.
        cell->updateNormalStatusViewWithText("");
        EXPECT_TRUE(button->isHidden());
    }
};

// The capacity starts 10 points after the button: 80 + 10 = 90 in English, 120 + 10 = 130 in
// Japanese, where the button is wider.
TEST_F(SDCardPadLayout, InEnglish) { check("en", 80, 90); }
TEST_F(SDCardPadLayout, InJapanese) { check("ja", 120, 130); }

}  // namespace

namespace {

TEST_F(CheckListTest, TheCompassAlertTakesANewProductTypeOnlyInTheStepsAndUsesItAtTheNextStep) {
    auto alert = ZYRView::create<ZYRCompassAdjustAlertView>();
    ASSERT_TRUE(alert) << ZYRView::lastLayoutError();
    auto picture = [&] { return alert->introIcon()->image() ? alert->introIcon()->image()->name() : std::string(); };
    // State 0 was applied while the type was still 0, before it became 1.
    const auto start = picture();
    EXPECT_EQ(start, std::string("fpv_alert_halvern3_compass_first"));
    // In state 0 a new type is stored without touching the picture, so neither 2 nor 1 changes
    // what is shown.
    alert->setProductType(2);  // state 0: no new picture
    EXPECT_EQ(picture(), start);
    alert->setProductType(1);
    EXPECT_EQ(picture(), start);
    alert->setProductType(2);
    // Entering step 1 uses the type stored last, which is 2. Its first picture is the same one
    // that type 0 gave at the start.
    alert->setAdjustState(1);
    EXPECT_EQ(picture(), std::string("fpv_alert_halvern3_compass_first"));
    alert->setProductType(1);  // in a step the picture follows at once
    EXPECT_EQ(picture(), std::string("fpv_alert_compass_fist"));
    // In state 3 the picture is hidden. The type set while it is hidden is kept, and step 2 then
    // shows the second picture of type 2.
    alert->setAdjustState(3);
    alert->setProductType(2);
    EXPECT_TRUE(alert->introIcon()->isHidden());
    alert->setAdjustState(2);
    EXPECT_EQ(picture(), std::string("fpv_alert_halvern3_compass_second"));
}

}  // namespace

TEST_F(CheckListTest, TheJapaneseCompassStatusIsWidenedOnceHoweverOftenItsCellIsReused) {
    fnd::setPreferredLanguagesForTesting({"ja"});
    UIDeviceZYRUIKit::resetCaches();
    open();
    auto table = panel->checkListTableView();
    // A cell straight from its layout, as the table makes one.
    auto fresh = std::dynamic_pointer_cast<ZYRCheckListCompassCell>(table->dequeueReusableCell(kZYRCheckListCompassCell));
    ASSERT_TRUE(fresh && fresh->statusLabel());
    const double layoutWidth = fresh->statusLabel()->frame().width();
    auto ip = rowTitled("check_list_compass_title");
    ASSERT_TRUE(ip);
    // Reloading makes the table use its cells again. If the 20 points were added on each use, the
    // width would grow to 40 and then 60 above the layout's.
    for (int i = 0; i < 3; ++i) {
        table->reloadData();
        layout();
        auto cell = std::dynamic_pointer_cast<ZYRCheckListCompassCell>(table->cellForRowAtIndexPath(*ip));
        ASSERT_TRUE(cell && cell->statusLabel());
        EXPECT_DOUBLE_EQ(cell->statusLabel()->frame().width(), layoutWidth + 20) << "reload " << i;
    }
    // The language setting is shared by the whole process, so it is put back for the tests that
    // follow.
    fnd::setPreferredLanguagesForTesting({});
}
