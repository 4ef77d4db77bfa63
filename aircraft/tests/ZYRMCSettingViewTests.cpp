// The flight-controller settings panel, its advanced menu and the
// orientation-control panel against the in-process emulator (its parameter
// table and settings commands) through the shared pack manager, on the
// manual clock: rows by switch, product and capability level, the writes
// and reads they make, each alert's outcomes, keyboard avoidance, the SD-mode
// switch's states and the reloads after writes the aircraft never took.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/flightcontroller/ZYRIOCSettingView.h"
#include "aircraft/flightcontroller/ZYRMCAdvanceSettingView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "aircraft/flightcontroller/ZYRMCSettingView.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarCustomButtonCell.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYROsdTopBarInputCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRTipsManager.h"
#include "flightkit/ZYRTopbarWarningState.h"
#include "fnd/NotificationCenter.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/params/MCParamHashList.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorMCSettings.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "ui/AlertView.h"
#include "ui/ClassRegistry.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Switch.h"
#include "ui/testing/ScreenTest.h"

// Named: the test sources are built together.
namespace mcpaneltest {

// kMC is the command set, and the others are command ids inside it. requests() compares the pair
// with cmdSet and cmdID, and the emulator's rules (setResult, dropReplies, clearRule) take the
// same pair, so one constant both provokes a failure and finds the traffic it caused.
constexpr std::uint8_t kMC = 3, kReadHash = 248, kWriteHash = 249, kFunction = 42, kReset = 243, kSDMode = 57;

// Expectations go through the same localized strings as the panel, so they compare by key and hold
// whichever language the strings are loaded in.
std::string text(const char* key) { return ui::localizedString(key); }

// A page standing in for the advanced menu's pages when their classes are not registered.
class StandInPage : public ui::View {};

// Fixture for the settings panel. The emulated device, its parameter table and the settings
// commands play the aircraft, while the panel talks to them through process-wide singletons.
// Whatever a test changes in those singletons outlasts the fixture object, so it has to be put
// back here or in the test itself.
class MCPanelTest : public ui::testing::ScreenTest {
protected:
    // The order matters. View classes are registered before a panel is created, and the parameter
    // table is installed on the device before the device is linked to the shared pack manager. The
    // connected states and the level come last. They are set on device objects looked up by name
    // in the product manager, and those lookups must succeed.
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ZYRRegisterAircraftClasses();
        // A static override that stays in force after the test, so TearDown clears it with
        // nullopt.
        ZYRLinkState::setConnectedOverride(true);
        device = std::make_shared<emulator::EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        emulatortest::linkToSharedPackManager(*device);
        settings = emulator::EmulatorMCSettings::install(*device, table);
        ZYRDataManager::sharedInstance();
        ZYRMCLogic::sharedInstance();
        setConnected("MC", true);
        setConnected("Battery", true);
        // Level 4 is the fullest menu: from level 3 the panel also reads the multiple-mode
        // parameter, and above level 3 the advanced menu has its SD-mode row. Tests of lower
        // levels set their own before opening or counting rows.
        setHideVersion(4);
        // The callback captures this, so the observation is kept in a member and reset in TearDown
        // before the fixture goes. A notification whose object is not a std::string is ignored and
        // leaves no entry.
        tips = fnd::NotificationCenter::defaultCenter().addObserver(kShowWarningNotification, [this](const fnd::Notification& n) {
            if (auto t = n.objectAs<std::string>()) warnings.push_back(*t);
        });
        notices = fnd::NotificationCenter::defaultCenter().addObserver(kShowTipsNotification, [this](const fnd::Notification& n) {
            if (auto t = n.objectAs<std::string>()) shownNotices.push_back(*t);
        });
    }
    // Takes things down from the screen inwards: alerts first, then the panel and the observers,
    // while the device they talk to still exists. Pushes and subscriptions are stopped next, so
    // that nothing is sent during the base class's teardown. The settings and the device are
    // released after it.
    void TearDown() override {
        while (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        panel.reset();
        tips.reset();
        notices.reset();
        device->stopPushing();
        table->stopSubscriptions();
        table->setPushSink(nullptr);
        ZYRLinkState::setConnectedOverride(std::nullopt);
        ScreenTest::TearDown();
        settings.reset();
        device.reset();
    }

    // ---- the aircraft
    static void setHideVersion(int level) {
        // The ASSERT here leaves only this helper, not the calling test. A caller goes on with the
        // level unchanged, though the test is already marked as failed.
        auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
        ASSERT_TRUE(mc);
        mc->setHideVersion(level);
    }
    // The device's state, with the notification the product manager posts.
    static void setConnected(const std::string& name, bool connected, bool post = false) {
        auto d = ZYRProductManager::deviceByName(name);
        ASSERT_TRUE(d) << name;
        d->setIsConnected(connected);
        d->setRemainBrokenTime(1 << 20);  // no status pushes needed to stay
        // By default the state changes silently, which suits setting up a scene. With post set,
        // the notice goes out after the state is stored, so an observer that asks the product
        // manager about this device finds the new state. The notice's object is the device name,
        // and the flag travels in the info dictionary.
        if (!post) return;
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(name), info);
    }
    // Delivers one flight display to the panel. The struct is zeroed, three fields are set, and
    // its memory is sent as the frame body, so its layout in memory must be the layout on the
    // wire. The tests use groundOrSky 1 for standing on the ground and 2 for flying. The closing
    // step lets the frame arrive.
    void pushOsd(bool motorUp, std::uint8_t groundOrSky) {
        ZYROsdStruct osd{};
        osd.setIsMotorUp(motorUp);
        osd.setGroundOrSky(groundOrSky);
        osd.versionC = 4;
        device->sendFrame(kMC, kMC, 67, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(&osd), sizeof osd));
        run(0.1);
    }
    // Reads the parameter's raw bytes as an unsigned little-endian number, starting from the last
    // byte. The bytes 0x2C 0x01 give 1, then 1 * 256 + 44 = 300. An unknown name or an empty value
    // gives -1, which none of the expectations accept.
    int aircraftValue(const char* name) const {
        auto v = table->value(name);
        if (!v || v->empty()) return -1;
        int out = 0;
        for (std::size_t i = v->size(); i-- > 0;) out = (out << 8) | (*v)[i];
        return out;
    }
    // Writes the value low byte first in exactly length bytes, so the length must match the
    // parameter's width. The maximum height needs 2: 300 becomes 0x2C 0x01, while with the default
    // single byte only 44 would be left.
    void setAircraftValue(const char* name, int value, int length = 1) {
        fnd::Data bytes(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        ASSERT_TRUE(table->setValue(name, bytes)) << name;
    }
    // Copies the matching requests out of the device's log in the order they arrived. The log
    // grows until clearRequests, so tests clear it just before the action they want to count.
    std::vector<emulator::EmulatorProtocolDevice::Request> requests(std::uint8_t set, std::uint8_t id) const {
        std::vector<emulator::EmulatorProtocolDevice::Request> out;
        for (auto& r : device->requests())
            if (r.ext.cmdSet == set && r.ext.cmdID == id) out.push_back(r);
        return out;
    }
    // The function numbers asked for, in order (resends included).
    std::vector<int> functions() const {
        std::vector<int> out;
        // The function number is the first byte of the body. A request with an empty body has none
        // and is skipped.
        for (auto& r : requests(kMC, kFunction))
            if (!r.body.empty()) out.push_back(r.body[0]);
        return out;
    }
    // Short names of the hash writes, in order.
    std::vector<std::uint32_t> hashWrites() const {
        std::vector<std::uint32_t> out;
        for (auto& r : requests(kMC, kWriteHash)) {
            // The first four bytes of a write name its parameter by hash. A shorter body is
            // recorded as 0 instead of being dropped, so it still counts in the size and empty
            // checks and cannot pass for a proper write.
            std::uint32_t h = 0;
            if (r.body.size() >= 4) std::memcpy(&h, r.body.bytes(), 4);
            out.push_back(h);
        }
        return out;
    }
    // The lookup result is dereferenced without a check, so the name must be one the data manager
    // has a hash for.
    static std::uint32_t hashOf(const char* fullName) { return *ZYRDataManager::hashByName(fullName); }

    // ---- the panel
    void run(double seconds) {
        // Moves the manual clock in steps of 0.1 s, so a duration is rounded up to whole steps.
        // The small margin absorbs floating-point error: ten additions of 0.1 give
        // 0.9999999999999999, and without the margin run(1.0) would take an eleventh step.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) step(0.1);
    }
    // Each opening starts from what the aircraft holds now.
    void open() {
        // Values the data manager already knows are not asked for again, so without this reset a
        // second opening would show what an earlier one had read, not what the test has just put
        // into the table.
        ZYRDataManager::resetCacheByDevice("MC");
        panel = ZYRView::create<ZYRMCSettingView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        showView(panel);
        // Showing the panel starts its reads. The second that follows lets the replies come in
        // before the layout, so the rows are laid out with the aircraft's values.
        panel->setIsShow(true, false);
        run(1.0);
        layout();
    }
    // Needs open() first; the panel pointer is dereferenced unchecked.
    ui::TableView& home() { return *panel->homeView(); }
    // Asks the panel, as the table's data source, for a cell built from its present state. That
    // differs from home().cellForRowAtIndexPath, which gives the row the table has on screen.
    // Tests that check whether the visible row was redrawn, or that tap and type, need the latter.
    std::shared_ptr<ui::TableViewCell> cell(int section, int row) {
        return panel->tableViewCellForRowAtIndexPath(home(), ui::IndexPath{section, row});
    }
    // The row kinds have no shared title accessor here, so the cell is tried as one class after
    // another. A cell of some other class gives "?", which shows up as a plain mismatch in a list
    // of titles.
    std::string title(int section, int row) {
        auto c = cell(section, row);
        if (auto s = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(c)) return s->titleLabel()->text();
        if (auto i = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(c)) return i->titleLabel()->text();
        if (auto b = std::dynamic_pointer_cast<ZYROsdTopBarButtonCell>(c)) return b->titleLabel()->text();
        if (auto e = std::dynamic_pointer_cast<ZYROsdTopBarEnterCell>(c)) return e->titleLabel()->text();
        return "?";
    }
    // Both the count and the titles come from the panel, not from the table, so this shows what
    // the panel would draw now even if the table has not reloaded yet.
    std::vector<std::string> titles(int section) {
        std::vector<std::string> out;
        for (int r = 0; r < panel->tableViewNumberOfRowsInSection(home(), section); ++r) out.push_back(title(section, r));
        return out;
    }
    // Flips a row's switch as the pilot does.
    void flip(int section, int row, bool on) {
        // The switch is moved first and the cell's change handler called afterwards, so the
        // handler finds the new position. The half second then covers an ordinary write and its
        // reply. A write that goes unanswered needs a longer run in the test.
        auto c = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(cell(section, row));
        ASSERT_TRUE(c) << section << "," << row;
        c->switchButton()->setOn(on);
        c->switchValueChange();
        run(0.5);
    }
    void select(int section, int row) {
        // Calls the selection handler directly, so the row need not be visible or take a touch.
        panel->tableViewDidSelectRowAtIndexPath(home(), ui::IndexPath{section, row});
        run(0.1);
    }
    // The alert on screen: its tag, title and message, then a tap on a button.
    struct Shown {
        // The values for no alert at all: tag -1, empty texts, no buttons. Tests compare the tag
        // with -1 to show that nothing came up.
        int tag = -1;
        std::string title, message;
        int buttons = 0;
    };
    Shown alert() {
        auto a = ui::AlertView::visibleAlert();
        if (!a) return {};
        return {a->tag(), a->title(), a->message(), a->numberOfButtons()};
    }
    // Presses a button by index: 0 is the first one, which cancels a confirmation, and 1 the
    // second, which carries it out. With no alert on screen the test is marked as failed and
    // nothing is pressed.
    void answer(int index) {
        auto a = ui::AlertView::visibleAlert();
        ASSERT_TRUE(a);
        a->clickButtonAtIndex(index);
        run(0.1);
    }
    // Clears the screen without pressing a button, so no confirmation is carried out. Table-driven
    // tests use it between rows to keep one row's alert from being read as the next one's.
    void dismissAlerts() {
        while (auto a = ui::AlertView::visibleAlert()) a->dismiss();
    }

    std::shared_ptr<emulator::EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<emulator::EmulatorMCSettings> settings;
    std::shared_ptr<ZYRMCSettingView> panel;
    // These hold the two subscriptions made in SetUp. The texts they catch are kept apart:
    // warnings from kShowWarningNotification, shownNotices from kShowTipsNotification.
    fnd::Observation tips, notices;
    std::vector<std::string> warnings, shownNotices;
};

// ---------------------------------------------------------------- rows and reads

TEST_F(MCPanelTest, OpensWithTheAircraftsValuesAndTheDistanceRowComesWithItsSwitch) {
    setAircraftValue(kParam_MC_g_config_flying_limit_max_height_0, 150, 2);
    open();
    EXPECT_EQ(panel->topBarTitle()->text(), text("mc_setting"));
    EXPECT_FLOAT_EQ(panel->limitMaximumHeight(), 150);
    EXPECT_FLOAT_EQ(panel->limitDistance(), 500);
    EXPECT_FLOAT_EQ(panel->limitMinimumHeight(), 2.0f) << "decimetres shown as metres";
    EXPECT_TRUE(panel->isLimitMaximumHeightSwitchOn());
    auto height = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(cell(0, 0));
    ASSERT_TRUE(height);
    EXPECT_EQ(height->inputField()->text(), "150");
    EXPECT_EQ(height->inputIntroLabel()->text(), "(20~500M)") << "the parameter list's bounds";
    EXPECT_EQ(titles(0), (std::vector<std::string>{text("mc_limit_height_flight"), text("mc_limit_distance_flight_switch"),
                                                    text("mc_beginner_mode")}));

    // Turning the limit on inserts the distance field at row 2 and moves beginner mode from row 2
    // to row 3. Tests that flip row 2 as beginner mode therefore rely on the limit being off, and
    // those that edit a distance there switch it on before opening.
    flip(0, 1, true);
    EXPECT_EQ(aircraftValue(kParam_MC_g_config_advanced_function_radius_limit_enabled_0), 1);
    EXPECT_EQ(titles(0), (std::vector<std::string>{text("mc_limit_height_flight"), text("mc_limit_distance_flight_switch"),
                                                    text("mc_limit_distance_flight"), text("mc_beginner_mode")}));
    auto distance = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(cell(0, 2));
    ASSERT_TRUE(distance);
    EXPECT_EQ(distance->inputField()->text(), "500");
    EXPECT_EQ(distance->inputIntroLabel()->text(), "(15~5000M)");
    EXPECT_EQ(distance->inputField()->inputType(), ZYRTextFieldInputUnsignedInt);
    EXPECT_EQ(height->inputField()->inputType(), ZYRTextFieldInputInt);

    EXPECT_EQ(titles(2), (std::vector<std::string>{text("mc_multi_mode"), text("mc_ioc_mode"), text("mc_reset_courselock")}));
    EXPECT_EQ(titles(3), std::vector<std::string>{text("mc_advanced_setting")});
}

TEST_F(MCPanelTest, SectionOneShowsPackModeOnlyForTheOrivaneOneAndAProductChangeRedraws) {
    open();
    const std::vector<std::string> three = {text("mc_compass_calibration"), text("mc_param_reset"), text("mc_param_unlock_motor")};
    auto manager = ZYRProductManager::sharedInstance();
    auto first = ZYRProductManager::currentProduct();
    std::shared_ptr<ZYRProduct> orivane, other;
    // Sorts the known products into the two kinds the test needs. With several of one kind the
    // last one met is kept, and any of them will do, since only the kind decides the rows.
    for (const auto& [type, product] : manager->productDict())
        (std::dynamic_pointer_cast<ZYROrivane1>(product) ? orivane : other) = product;
    ASSERT_TRUE(orivane && other);
    auto five = three;
    five.push_back(text("mc_param_pack_mode"));
    five.push_back(text("mc_param_exit_pack_mode"));
    // The plain product comes both before and after the Orivane one, so the run shows the two
    // pack-mode rows appearing and also going away again.
    for (const auto& [product, rows] : {std::pair{other, three}, std::pair{orivane, five}, std::pair{other, three}}) {
        manager->setCurrentProduct(product);
        fnd::NotificationCenter::defaultCenter().post(kZYRProductChangeNotification);
        run(0.1);
        EXPECT_EQ(titles(1), rows);
        // titles() asks the panel, which would be right even without a redraw. The table's own row
        // count follows only once it has reloaded, so this is the check that the product notice
        // caused a reload.
        EXPECT_EQ(home().numberOfRowsInSection(1), static_cast<int>(rows.size())) << "the table redrew";
    }
    // The current product belongs to the shared manager, so the one found at the start is put back
    // for later tests.
    manager->setCurrentProduct(first);
}

TEST_F(MCPanelTest, TheFooterOfSectionZeroComesWithBeginnerModeAndSectionThreeAlwaysHasOne) {
    open();
    // Keeps the cases apart: an empty string means no footer or a footer with nothing in it, and
    // "?" means the first subview is something other than a label.
    auto footerText = [&](int section) -> std::string {
        auto footer = panel->tableViewViewForFooterInSection(home(), section);
        if (!footer || footer->subviews().empty()) return "";
        auto label = std::dynamic_pointer_cast<ui::Label>(footer->subviews()[0]);
        return label ? label->text() : "?";
    };
    EXPECT_EQ(footerText(0), "");
    EXPECT_EQ(footerText(3), text("mc_advanced_setting_intro"));
    EXPECT_DOUBLE_EQ(panel->tableViewHeightForFooterInSection(home(), 3), 1.5 * ZYRTableView::defaultTableFooterHeight());
    EXPECT_DOUBLE_EQ(panel->tableViewHeightForHeaderInSection(home(), 3), 1.5 * ZYRTableView::defaultTableHeaderHeight());
    flip(0, 2, true);
    EXPECT_EQ(aircraftValue(kParam_MC_g_config_novice_cfg_novice_func_enabled_0), 1);
    EXPECT_TRUE(panel->isBeginnerSwitchOn());
    EXPECT_EQ(footerText(0), text("mc_advanced_beginnerMode_info"));
}

// The one name that makes the difference is the multiple-mode switch, read from level 3 upwards.
// The list is checked first by itself and then against the requests the aircraft really receives
// at level 2.
TEST_F(MCPanelTest, FetchAsksSevenNamesBelowLevelThreeAndEightFromIt) {
    struct Row {
        int level;
        std::size_t names;
    };
    for (const Row& row : {Row{2, 7}, Row{3, 8}, Row{4, 8}}) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(ZYRMCSettingView::fetchedNames(row.level).size(), row.names);
        const auto names = ZYRMCSettingView::fetchedNames(row.level);
        EXPECT_EQ(std::count(names.begin(), names.end(), kParam_MC_IsIOCOpen), 0) << "never read here";
        EXPECT_EQ(std::count(names.begin(), names.end(), kParam_MC_g_config_control_multi_control_mode_enable_0),
                  row.level >= 3 ? 1 : 0);
    }
    // Against the aircraft: one batch of the names not yet known.
    setHideVersion(2);
    open();
    auto reads = requests(kMC, kReadHash);
    // A read request carries four bytes of hash for each name, so the panel's seven names make a
    // body of 28 bytes. The size is what tells this batch from those of the advanced pages, and
    // exactly one such batch may be sent.
    ASSERT_FALSE(reads.empty());
    // The advanced pages made with the panel read their own values in batches of their own.
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const auto& r) { return r.body.size() == 7u * 4u; }), 1);
    device->clearRequests();
    // Hides and shows the same panel without going through open(), which would empty the cache and
    // make it read everything again.
    panel->setIsShow(false, false);
    panel->setIsShow(true, false);
    run(0.5);
    EXPECT_TRUE(requests(kMC, kReadHash).empty()) << "every name is known now";
}

// ---------------------------------------------------------------- switches

TEST_F(MCPanelTest, BeginnerModeIsRefusedWhileFlyingAndAllowedBeforeAnyDisplay) {
    open();
    // The display is kept by a singleton, so the state before any display is checked rather than
    // assumed. With one already received, the next step would be testing another case.
    ASSERT_EQ(ZYRMCLogic::sharedInstance()->osdInfo(), nullptr);
    flip(0, 2, true);
    EXPECT_EQ(aircraftValue(kParam_MC_g_config_novice_cfg_novice_func_enabled_0), 1) << "no display yet: allowed";
    flip(0, 2, false);
    EXPECT_EQ(aircraftValue(kParam_MC_g_config_novice_cfg_novice_func_enabled_0), 0);

    pushOsd(true, 1);  // motors on the ground
    flip(0, 2, true);
    EXPECT_EQ(aircraftValue(kParam_MC_g_config_novice_cfg_novice_func_enabled_0), 1);
    flip(0, 2, false);

    pushOsd(true, 2);  // flying
    device->clearRequests();
    // Taken from the table and not through flip(), because the refusal must turn back the very
    // switch the pilot touched. The empty list of writes below shows that the panel refuses by
    // itself, before anything reaches the aircraft.
    auto row = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(home().cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(row);
    row->switchButton()->setOn(true);
    row->switchValueChange();
    run(0.5);
    EXPECT_FALSE(row->isSwitchOn()) << "turned back off";
    EXPECT_TRUE(hashWrites().empty());
    const Shown shown = alert();
    EXPECT_EQ(shown.title, text("warning"));
    EXPECT_EQ(shown.message, text("mc_beginner_mode_warning"));
    EXPECT_EQ(shown.buttons, 1);
}

TEST_F(MCPanelTest, OrientationControlWritesMultipleModesFirstFromLevelThree) {
    struct Row {
        int level;
        bool multiple;
    };
    for (const Row& row : {Row{2, false}, Row{3, true}}) {
        SCOPED_TRACE(row.level);
        // Put back to 0 before each opening, so that the 1 expected at level 3 can only come from
        // the write made in this round.
        setAircraftValue(kParam_MC_g_config_control_multi_control_mode_enable_0, 0);
        setHideVersion(row.level);
        open();
        device->clearRequests();
        flip(2, 1, true);
        const auto writes = hashWrites();
        if (row.multiple) {
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0], hashOf(kParam_MC_g_config_control_multi_control_mode_enable_0));
            EXPECT_EQ(aircraftValue(kParam_MC_g_config_control_multi_control_mode_enable_0), 1);
        } else {
            EXPECT_TRUE(writes.empty());
        }
        // An exact list: the function is asked for once, with no resend after an answered request.
        EXPECT_EQ(functions(), std::vector<int>{FunctionControlIOCOn});
        const auto all = device->requests();
        if (row.multiple) {
            // Both positions are looked up in the one log of all requests, because the filtered
            // lists would lose the order between a parameter write and a function command.
            auto firstWrite = std::find_if(all.begin(), all.end(), [](auto& r) { return r.ext.cmdID == kWriteHash; });
            auto firstFunction = std::find_if(all.begin(), all.end(), [](auto& r) { return r.ext.cmdID == kFunction; });
            EXPECT_LT(firstWrite - all.begin(), firstFunction - all.begin()) << "multiple modes go first";
        }
        EXPECT_EQ(aircraftValue(kParam_MC_IsIOCOpen), 1);
        device->clearRequests();
        // Switching off is not the mirror image of switching on: only the function command goes
        // out, and multiple modes are left as they are.
        flip(2, 1, false);
        EXPECT_EQ(functions(), std::vector<int>{FunctionControlIOCOff});
        EXPECT_TRUE(hashWrites().empty());
        // The orientation row selected outside its switch sends nothing; the course-lock row sends 5.
        device->clearRequests();
        select(2, 1);
        EXPECT_TRUE(functions().empty());
        select(2, 2);
        EXPECT_EQ(functions(), std::vector<int>{FunctionControlResetCourseLockAngle});
        panel.reset();
    }
}

// A write the aircraft never answers leaves the row at the aircraft's value.
TEST_F(MCPanelTest, ASwitchOrFieldWriteThatTimesOutOrIsRefusedShowsTheAircraftsValueAgain) {
    open();
    device->dropReplies(kMC, kWriteHash);
    flip(0, 1, true);
    // Long enough for the unanswered write to be given up. Until then the switch may still show
    // what the pilot chose.
    run(5.0);
    auto row = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(cell(0, 1));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isSwitchOn());
    EXPECT_FALSE(panel->isLimitDistanceSwitchOn());
    auto shown = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(home().cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isSwitchOn()) << "the row on screen went back";

    // The second way to fail: the aircraft does answer, but with result 1. The earlier rule has to
    // go first, or this write would time out as well and the refusal would never be seen.
    device->clearRule(kMC, kWriteHash);
    table->setWriteResult(kParam_MC_g_config_flying_limit_max_height_0, 1);
    auto height = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(home().cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(height);
    // The typed text is put into the field by hand and the entry method called directly. The field
    // would go on showing 200 unless the panel reloads the row, which is what the 120 below
    // proves.
    height->inputField()->setText("200");
    panel->enterMaximumHeight("200");
    run(3.0);
    auto again = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(home().cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->inputField()->text(), "120");
    EXPECT_EQ(aircraftValue(kParam_MC_g_config_flying_limit_max_height_0), 120);
}

// ---------------------------------------------------------------- input rows

TEST_F(MCPanelTest, AHeightOrDistanceConfirmedWithReturnInsideTheBoundsIsWrittenAndNothingElseIs) {
    setAircraftValue(kParam_MC_g_config_advanced_function_radius_limit_enabled_0, 1);
    open();
    // Goes through touch and keyboard as a pilot would. Six backspaces are more than the longest
    // value here has digits, so the old text is gone before typing. An entry ends either with
    // return or by the field losing focus, and only the first may write.
    auto enter = [&](int row, const std::string& typed, bool confirm) {
        auto c = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(home().cellForRowAtIndexPath({0, row}));
        ASSERT_TRUE(c);
        tap(*c->inputField());
        run(0.3);
        for (int i = 0; i < 6; ++i) backspace();
        type(typed);
        if (confirm) pressReturn();
        else ZYRTextField::resignAllFirstResponder();
        run(1.0);
    };
    struct Row {
        int row;
        const char* typed;
        bool confirm;
        const char* name;
        int value;  // the aircraft's afterwards
        const char* shown;
    };
    // The rows build on one another: the first writes 200, and the next three must leave it there.
    // 600 lies above 500 and 10 below 20, while 300 is within the bounds and fails only for want
    // of return. The distance rows do the same with 800 and then 9000, above 5000.
    const Row rows[] = {
        {0, "200", true, kParam_MC_g_config_flying_limit_max_height_0, 200, "200"},
        {0, "600", true, kParam_MC_g_config_flying_limit_max_height_0, 200, "200"},   // above the bounds
        {0, "10", true, kParam_MC_g_config_flying_limit_max_height_0, 200, "200"},    // below them
        {0, "300", false, kParam_MC_g_config_flying_limit_max_height_0, 200, "200"},  // left without return
        {2, "800", true, kParam_MC_g_config_flying_limit_max_radius_0, 800, "800"},
        {2, "9000", true, kParam_MC_g_config_flying_limit_max_radius_0, 800, "800"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.typed) + (row.confirm ? " + return" : " left"));
        enter(row.row, row.typed, row.confirm);
        EXPECT_EQ(aircraftValue(row.name), row.value);
        // Looked up again after the entry, since a reload may have put another cell in the row.
        auto c = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(home().cellForRowAtIndexPath({0, row.row}));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->inputField()->text(), row.shown);
    }
}

TEST_F(MCPanelTest, TheKeyboardPushesTheEditedFieldUpByItsOverlapAndBackOnHiding) {
    setAircraftValue(kParam_MC_g_config_advanced_function_radius_limit_enabled_0, 1);
    open();
    auto c = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(home().cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(c);
    auto field = c->inputField();
    tap(*field);
    run(0.3);
    ASSERT_EQ(panel->activityTextField(), field);
    // Posts a keyboard notice with a frame of the test's choosing, as x, y, width and height on a
    // screen 667 wide and 375 high. The height follows from the top edge, so a top of 375 means a
    // keyboard wholly off the screen.
    auto post = [&](const char* name, double keyboardTop) {
        fnd::Dictionary info;
        info.set(ui::kKeyboardFrameEndUserInfoKey,
                 fnd::Array{fnd::Value(0.0), fnd::Value(keyboardTop), fnd::Value(667.0), fnd::Value(375 - keyboardTop)});
        fnd::NotificationCenter::defaultCenter().post(name, std::any(), info);
    };
    // The real keyboard's own notice came with the tap (and may have moved the
    // table); from a clean start:
    post(ui::kKeyboardWillHideNotification, 375);
    run(1.0);
    // Measured only after the table has settled, because the keyboard tops below are given
    // relative to the field's bottom edge in the window.
    const ui::Rect box = frameInWindow(*field);
    const double fieldBottom = box.origin.y + box.height();
    // Room enough: nothing moves. (The rule looks a main-queue turn after the
    // notice, when the field that takes the keyboard has begun editing.)
    post(ui::kKeyboardWillShowNotification, fieldBottom + 50);
    // A step of no length runs what is waiting on the main queue without moving the clock, so the
    // inset can be seen before the delayed scroll.
    step(0);
    EXPECT_DOUBLE_EQ(home().contentInset().bottom, 0);
    // 20 points short of the 45 kept: the inset, then the scroll a tenth of a second later.
    const ui::Point before = home().contentOffset();
    // The keyboard's top is 25 points below the field and the panel keeps 45 free, so 45 - 25 = 20
    // points are lacking. The same 20 is expected as the inset and later as the scroll.
    post(ui::kKeyboardWillShowNotification, fieldBottom + 25);
    step(0);
    EXPECT_NEAR(home().contentInset().bottom, 20, 1e-6);
    // step() and not run(), which moves in tenths of a second and would already reach the scroll.
    step(0.05);
    EXPECT_DOUBLE_EQ(home().contentOffset().y, before.y);
    run(1.0);
    EXPECT_NEAR(home().contentOffset().y, before.y + 20, 1e-6);
    post(ui::kKeyboardWillHideNotification, 375);
    // Checked without a step in between: on hiding, the inset goes at once, while on showing it
    // waits for the next turn of the main queue.
    EXPECT_DOUBLE_EQ(home().contentInset().bottom, 0);
    ZYRTextField::resignAllFirstResponder();
    run(0.3);
    EXPECT_EQ(panel->activityTextField(), nullptr) << "forgotten when editing ends";
}

// ---------------------------------------------------------------- commands and alerts

TEST_F(MCPanelTest, TheConfirmationAlertsActOnTheirSecondButtonOnly) {
    open();
    struct Row {
        int row;
        int tag;
        const char *title, *message, *second;
        std::function<bool()> sent;
    };
    // Each sent check asks for exactly one command, so an alert that sent its command twice would
    // fail too.
    const Row rows[] = {
        {0, ZYRMCSettingAlertCompass, "Information", "mc_compass_calibration_intro", "start",
         [&] { return functions() == std::vector<int>{FunctionControlCompassCalibration}; }},
        {1, ZYRMCSettingAlertReset, "mc_param_reset", "mc_param_reset_intro", "ok",
         [&] { return requests(kMC, kReset).size() == 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        device->clearRequests();
        select(1, row.row);
        Shown shown = alert();
        EXPECT_EQ(shown.tag, row.tag);
        EXPECT_EQ(shown.title, text(row.title));
        EXPECT_EQ(shown.message, text(row.message));
        ASSERT_EQ(shown.buttons, 2);
        EXPECT_EQ(ui::AlertView::visibleAlert()->buttonTitleAtIndex(1), text(row.second));
        answer(0);
        EXPECT_TRUE(functions().empty() && requests(kMC, kReset).empty()) << "cancel sends nothing";
        // The alert went away with the cancel, so the row is selected again before its second
        // button is tried.
        select(1, row.row);
        answer(1);
        run(0.5);
        EXPECT_TRUE(row.sent());
        dismissAlerts();
    }
    // A result alert's only button does nothing.
    device->clearRequests();
    select(1, 1);
    answer(1);
    run(0.5);
    // The tap that follows presses button 0 of the result alert. The reset count must stay at 1
    // afterwards, which shows that a result is not handled like a confirmation.
    ASSERT_EQ(alert().title, text("tips"));
    answer(0);
    EXPECT_EQ(requests(kMC, kReset).size(), 1u);
}

TEST_F(MCPanelTest, TheResetReportsEachOutcomeAndReadsTheSettingsAgainAfterAnyReply) {
    struct Row {
        const char* what;
        std::function<void()> rule;
        const char *title, *message;
        bool reread;
    };
    // Any reply, even a refusal, makes the panel read the settings again, since the reply alone
    // doesn't tell what the aircraft now holds. Without a reply nothing is read and the old values
    // stay.
    const Row rows[] = {
        {"accepted", [] {}, "tips", "mc_param_reset_success", true},
        {"refused", [&] { device->setResult(kMC, kReset, 1); }, "warning", "mc_param_failed", true},
        {"no answer", [&] { device->dropReplies(kMC, kReset); }, "warning", "mc_param_reset_timeout", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // 300 differs from the 120 the aircraft returns to after an accepted reset, so the height
        // shown tells whether the reset was carried out and read back. It is set again for each
        // row because the accepted case changes it.
        setAircraftValue(kParam_MC_g_config_flying_limit_max_height_0, 300, 2);
        open();
        ASSERT_FLOAT_EQ(panel->limitMaximumHeight(), 300);
        row.rule();
        device->clearRequests();
        select(1, 1);
        answer(1);
        run(3.0);
        EXPECT_EQ(requests(kMC, kReset).size(), 1u) << "one send, no resend";
        const Shown shown = alert();
        EXPECT_EQ(shown.title, text(row.title));
        EXPECT_EQ(shown.message, text(row.message));
        EXPECT_EQ(!requests(kMC, kReadHash).empty(), row.reread);
        // The aircraft's own answer decides what is shown.
        EXPECT_FLOAT_EQ(panel->limitMaximumHeight(), row.reread && std::string(row.what) == "accepted" ? 120 : 300);
        dismissAlerts();
        // The rule would otherwise outlive its row and spoil the next one.
        device->clearRule(kMC, kReset);
        panel.reset();
    }
}

TEST_F(MCPanelTest, UnlockAndPackModeShowTheirOutcomes) {
    struct Row {
        const char* what;
        int selectRow;
        std::function<void()> rule;
        const char *title, *message;
    };
    const char* lock = kParam_MC_g_config_device_is_locked_0;
    // The order matters: the unlock rows run under the product found at the start, and the first
    // pack row switches to the Orivane one, which stays current until the end. The part after the
    // loop needs it too, as row 4 of the section exists only there.
    const Row rows[] = {
        {"unlock accepted", 2, [] {}, "tips", "mc_param_success"},
        {"unlock refused", 2, [&] { table->setWriteResult(lock, 1); }, "warning", "mc_param_failed"},
        {"unlock unanswered", 2, [&] { device->dropReplies(kMC, kWriteHash); }, "warning", "mc_param_timeout"},
        {"pack accepted", 3, [] {}, "tips", "mc_param_pack_mode_success"},
        {"pack refused", 3, [&] { device->setResult(kMC, kFunction, 1); }, "warning", "mc_param_pack_mode_failed"},
        {"pack unanswered", 3, [&] { device->dropReplies(kMC, kFunction); }, "warning", "tips_cmd_timeout"},
    };
    auto manager = ZYRProductManager::sharedInstance();
    auto first = ZYRProductManager::currentProduct();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.selectRow == 3 && !std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct())) {
            for (const auto& [type, product] : manager->productDict())
                if (std::dynamic_pointer_cast<ZYROrivane1>(product)) manager->setCurrentProduct(product);
            // The flight controller is looked up again after the product change, so the connected
            // state and the level are set on whichever device object that name now gives.
            setConnected("MC", true);
            setHideVersion(4);
        }
        // Locked beforehand, so that the unlock has something to change, whatever the previous row
        // left in the table.
        setAircraftValue(lock, 1);
        open();
        row.rule();
        device->clearRequests();
        select(1, row.selectRow);
        // Pack mode asks for confirmation before it sends. The unlock row sends as soon as it is
        // selected, so its first alert is already the result.
        if (row.selectRow == 3) {
            ASSERT_EQ(alert().tag, ZYRMCSettingAlertPackMode);
            EXPECT_EQ(alert().message, text("mc_param_pack_mode_tips"));
            answer(1);
        }
        // Ten seconds let the unanswered cases run through their resends to the time-out, which is
        // when their alert appears.
        run(10.0);
        const Shown shown = alert();
        EXPECT_EQ(shown.title, text(row.title));
        EXPECT_EQ(shown.message, text(row.message));
        if (row.selectRow == 3) {
            const auto f = functions();
            EXPECT_FALSE(f.empty());
            // The count is left open because an unanswered command may be sent again. What must
            // hold is that nothing but the pack-mode function was asked for.
            EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](int n) { return n == FunctionControlEnterTravelMode; }));
        }
        dismissAlerts();
        // Rule by rule: clearing them all would take the parameter table's answers away too.
        device->clearRule(kMC, kWriteHash);
        device->clearRule(kMC, kFunction);
        table->setWriteResult(lock, 0);
        panel.reset();
    }
    // Leaving pack mode: function 23, no alert.
    open();
    device->clearRequests();
    select(1, 4);
    run(2.0);
    EXPECT_EQ(functions(), std::vector<int>{FunctionControlLeaveTravelMode});
    EXPECT_EQ(alert().tag, -1);
    manager->setCurrentProduct(first);
}

// ---------------------------------------------------------------- the advanced menu and its pages

TEST_F(MCPanelTest, TheAdvancedMenuPushesItsPagesIntoThePanel) {
    // The pages are made by class name together with the panel, so the names must be registered
    // before open(). Names already registered are left alone, and the real pages are then used.
    auto& registry = ui::ClassRegistry::shared();
    for (const char* name : {kZYRMCGainSettingViewClass, kZYRMCFailsafeSettingViewClass, kZYRMCSensorSettingViewClass})
        if (!registry.contains(name))
            registry.registerClass(name, [] { return std::static_pointer_cast<ui::View>(std::make_shared<StandInPage>()); });
    open();
    select(3, 0);
    auto menu = panel->advanceView();
    ASSERT_TRUE(menu);
    EXPECT_EQ(panel->currentView(), menu);
    EXPECT_EQ(panel->topBarTitle()->text(), text("mc_advanced_setting"));
    struct Row {
        unsigned index;
        std::shared_ptr<ui::View> page;
        const char* title;
    };
    const Row rows[] = {{0, panel->gainView(), "mc_gain_setting"},
                        {1, panel->failsafeView(), "mc_failsafe_setting"},
                        {2, panel->sensorView(), "mc_sensor_setting"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        ASSERT_TRUE(row.page);
        menu->tableViewDidSelectRowAtIndexPath(*menu, ui::IndexPath{0, static_cast<int>(row.index)});
        run(0.5);
        EXPECT_EQ(panel->currentView(), row.page);
        EXPECT_EQ(panel->topBarTitle()->text(), text(row.title));
        // Goes back to the menu, so that each page is pushed from the same place.
        panel->popView();
        run(0.5);
    }
    const auto depth = panel->viewStack().size();
    // Index 3 is the SD-mode row, which the menu deals with itself. The delegate is called
    // directly to show that the panel pushes nothing for it and the stack keeps its depth.
    panel->advanceSettingViewDidSelectedIndex(*menu, 3);
    EXPECT_EQ(panel->viewStack().size(), depth) << "no page behind index 3";
}

// Starts every test with the advanced menu open at level 4, where the SD-mode row exists. The
// switch is judged by two things: whether the flight controller drops off the link while the
// battery stays, and a ten-second check that reports an error if that does not happen.
class SDModeTest : public MCPanelTest {
protected:
    void SetUp() override {
        MCPanelTest::SetUp();
        open();
        select(3, 0);
        menu = panel->advanceView();
        ASSERT_TRUE(menu);
    }
    void TearDown() override {
        // The menu belongs to the panel's view tree, so this extra reference is given up before
        // the base class lets the panel go.
        menu.reset();
        MCPanelTest::TearDown();
    }
    // Selects the SD-mode row and accepts the question. It takes 0.1 s of clock time in answer(),
    // which counts towards the waits that follow.
    void confirm() {
        menu->tableViewDidSelectRowAtIndexPath(*menu, ui::IndexPath{0, 3});
        ASSERT_EQ(alert().title, text("mc_switch_sd_mode"));
        EXPECT_EQ(alert().message, text("mc_switch_sd_mode_confirm_msg"));
        answer(1);
    }
    // The row as drawn (the look changes only with a reload).
    std::string rowTitle() {
        // Lays the table out first so that a pending reload is drawn. The result is empty when row
        // 3 is not on screen or is not a custom button cell.
        layout();
        auto c = std::dynamic_pointer_cast<ZYROsdTopBarCustomButtonCell>(menu->cellForRowAtIndexPath(ui::IndexPath{0, 3}));
        return c ? c->titleLabel()->text() : "";
    }
    // Results shown so far, by title, dismissing each.
    std::vector<std::string> results() {
        std::vector<std::string> out;
        // Alerts may be queued behind one another. The short run after each dismissal gives the
        // next one time to come up, so a success reported twice would show as two entries.
        while (auto a = ui::AlertView::visibleAlert()) {
            out.push_back(a->title());
            a->dismiss();
            run(0.1);
        }
        return out;
    }
    std::shared_ptr<ZYRMCAdvanceSettingView> menu;
};

TEST_F(SDModeTest, TheMenuHasItsSwitchRowOnlyAboveLevelThree) {
    setHideVersion(3);
    // The row count follows the level at the moment of asking, so no reload is needed between the
    // two counts.
    EXPECT_EQ(menu->tableViewNumberOfRowsInSection(*menu, 0), 3);
    setHideVersion(4);
    EXPECT_EQ(menu->tableViewNumberOfRowsInSection(*menu, 0), 4);
    EXPECT_EQ(rowTitle(), text("mc_switch_sd_mode"));
}

TEST_F(SDModeTest, ARefusalEndsTheSwitchWithItsMessage) {
    struct Row {
        std::uint8_t result;
        const char* title;
    };
    // Result 2 has a message of its own about running motors, and 1 and 5 share the general one.
    // In these cases the switch ends at once: the flag is cleared and no check timer is left to
    // report a second error later.
    for (const Row& row : {Row{2, "mc_switch_sd_mode_error_motor_up"}, Row{1, "mc_switch_sd_mode_error"},
                           Row{5, "mc_switch_sd_mode_error"}}) {
        SCOPED_TRACE(static_cast<int>(row.result));
        device->setResult(kMC, kSDMode, row.result);
        device->clearRequests();
        confirm();
        run(0.5);
        EXPECT_EQ(requests(kMC, kSDMode).size(), 1u);
        EXPECT_FALSE(menu->isSwitchingSDMode());
        EXPECT_FALSE(menu->checkOSDTimer());
        EXPECT_EQ(results(), std::vector<std::string>{text(row.title)});
        EXPECT_TRUE(ZYRProductManager::isConnectedDevice("MC")) << "a refused switch leaves the aircraft on the link";
    }
}

TEST_F(SDModeTest, ATimeOutThenTheFlightControllersLossWithTheBatteryReportsSuccessOnce) {
    // Silence leaves the outcome open, as the aircraft may have switched without its answer
    // getting through. So a time-out does not end the switch but starts the check, and the link
    // decides.
    device->dropReplies(kMC, kSDMode);
    confirm();
    EXPECT_TRUE(menu->isSwitchingSDMode());
    run(2.5);
    EXPECT_EQ(requests(kMC, kSDMode).size(), 1u) << "one send";
    ASSERT_TRUE(menu->checkOSDTimer());
    EXPECT_EQ(rowTitle(), text("mc_switch_sd_mode")) << "after a time-out the row keeps its look";
    // A second tap while switching does nothing.
    menu->tableViewDidSelectRowAtIndexPath(*menu, ui::IndexPath{0, 3});
    EXPECT_EQ(alert().tag, -1);
    EXPECT_FALSE(ui::AlertView::visibleAlert());

    // About 6.6 s after the tap, still inside the ten seconds of the check, so the success can
    // only come from the connection notice. The battery stays connected, which tells a switched
    // flight controller from a lost link.
    run(4.0);
    setConnected("MC", false, true);
    run(0.1);
    EXPECT_FALSE(menu->isSwitchingSDMode());
    EXPECT_FALSE(menu->checkOSDTimer());
    EXPECT_EQ(results(), std::vector<std::string>{text("mc_switch_sd_mode_success")});
    EXPECT_NE(ZYRTipsManager::currentState() & TopbarWarningMCReadSDMode, 0u);
    // Runs past the moment the check would have fired, so a timer left running would show its
    // error here.
    run(12.0);
    EXPECT_TRUE(results().empty()) << "the check was cancelled";
}

TEST_F(SDModeTest, ATimeOutWithTheFlightControllerStillThereIsAnErrorTenSecondsLaterAndASecondTryChecksAgain) {
    device->dropReplies(kMC, kSDMode);
    confirm();
    run(2.5);
    const auto timer = menu->checkOSDTimer();
    ASSERT_TRUE(timer);
    // The ten seconds count from the time-out, not from the tap. 0.1 + 2.5 + 9.0 = 11.6 s after
    // the tap nothing has been shown yet, and one second later the error is there.
    run(9.0);
    EXPECT_TRUE(results().empty());
    run(1.0);
    EXPECT_EQ(results(), std::vector<std::string>{text("mc_switch_sd_mode_error")});
    EXPECT_FALSE(menu->isSwitchingSDMode());
    EXPECT_FALSE(menu->checkOSDTimer());
    // The replies are still being dropped, so the second try takes the same path. It would be
    // ignored as a tap during a switch if the first had left its flag set, and would have no timer
    // if the old one had not been cleared.
    confirm();
    run(2.5);
    EXPECT_TRUE(menu->checkOSDTimer());
    run(10.0);
    EXPECT_EQ(results(), std::vector<std::string>{text("mc_switch_sd_mode_error")});
}

TEST_F(SDModeTest, AnAcceptedSwitchWaitsForTheLinkAndIsJudgedByTheSameCheckWhenNothingChanges) {
    // The emulator accepts the command but its flight controller stays on the link, so neither a
    // refusal nor a loss ends the switch and only the check is left to judge it.
    settings->perform("sd-mode stay");
    confirm();
    run(0.5);
    EXPECT_TRUE(menu->isSwitchingSDMode());
    // An accepted command reloads the row into its busy look. After a time-out the row keeps its
    // usual title, although a switch is under way then as well.
    EXPECT_EQ(rowTitle(), text("mc_switching_sd_mode"));
    auto c = std::dynamic_pointer_cast<ZYROsdTopBarCustomButtonCell>(menu->cellForRowAtIndexPath({0, 3}));
    ASSERT_TRUE(c && c->indicatorView());
    EXPECT_FALSE(c->indicatorView()->isHidden());
    EXPECT_TRUE(c->indicatorView()->isAnimating());
    ASSERT_TRUE(menu->checkOSDTimer()) << "the check starts after an accepted switch too";
    run(10.0);
    EXPECT_EQ(results(), std::vector<std::string>{text("mc_switch_sd_mode_error")});
    EXPECT_FALSE(menu->isSwitchingSDMode());
    EXPECT_EQ(rowTitle(), text("mc_switch_sd_mode"));
}

TEST_F(SDModeTest, LosingTheBatteryTooEndsTheSwitchWithoutAMessage) {
    settings->perform("sd-mode stay");
    confirm();
    run(0.5);
    // The battery is marked as lost first and silently, because the panel acts on the flight
    // controller's notice and looks at the battery at that moment. The other way round, the
    // battery would still count as connected and the loss would be taken for a success.
    setConnected("Battery", false);
    setConnected("MC", false, true);
    run(0.1);
    EXPECT_FALSE(menu->isSwitchingSDMode());
    EXPECT_FALSE(menu->checkOSDTimer());
    run(12.0);
    EXPECT_TRUE(results().empty());
}

// The emulator's flight controller goes silent; the product manager's own time-out reports it.
TEST_F(SDModeTest, TheEmulatorsSilentFlightControllerIsASuccess) {
    // Here nothing is set by hand: the emulator's own pushes keep the devices connected, and the
    // loss comes about when the flight controller stops sending.
    device->startPushing();
    run(2.0);
    ASSERT_TRUE(ZYRProductManager::isConnectedDevice("MC"));
    ASSERT_TRUE(ZYRProductManager::isConnectedDevice("Battery"));
    confirm();
    // Long enough for the product manager to notice the silence, but short of the ten-second
    // check, so the success comes from the loss.
    run(8.0);
    EXPECT_FALSE(device->isModuleOn(3));
    EXPECT_FALSE(ZYRProductManager::isConnectedDevice("MC"));
    EXPECT_TRUE(ZYRProductManager::isConnectedDevice("Battery"));
    EXPECT_EQ(results(), std::vector<std::string>{text("mc_switch_sd_mode_success")});
    EXPECT_NE(ZYRTipsManager::currentState() & TopbarWarningMCReadSDMode, 0u);
    // 8 + 25 = 33 s after the command, past the 30 s for which the emulated flight controller
    // stays away.
    run(25.0);
    EXPECT_TRUE(device->isModuleOn(3)) << "back after 30 s";
}

// ---------------------------------------------------------------- the orientation-control panel

class IOCPanelTest : public MCPanelTest {
protected:
    // Uses EXPECT and returns null on failure, because a gtest ASSERT cannot leave a function that
    // returns a value. Callers assert the pointer themselves. The three seconds leave time for the
    // mode to be read.
    std::shared_ptr<ZYRIOCSettingView> openIOC() {
        auto ioc = ZYRView::create<ZYRIOCSettingView>();
        EXPECT_TRUE(ioc) << ZYRView::lastLayoutError();
        if (!ioc) return nullptr;
        showView(ioc);
        ioc->setIsShow(true, false);
        run(3.0);
        return ioc;
    }
};

TEST_F(IOCPanelTest, ShowsCourseLockAloneSelectedExactlyWhileTheAircraftReportsItsMode) {
    struct Row {
        int mode;
        bool selected;
    };
    for (const Row& row : {Row{1, true}, Row{2, false}, Row{3, false}}) {
        SCOPED_TRACE(row.mode);
        setAircraftValue(kParam_MC_IOCMode, row.mode);
        // openIOC() does not empty the cache as open() does, so without this the later rounds
        // would show the mode read in the first.
        ZYRDataManager::resetCacheByDevice("MC");
        auto ioc = openIOC();
        ASSERT_TRUE(ioc);
        EXPECT_EQ(ioc->mcIOCModeType(), row.mode);
        EXPECT_EQ(ioc->courseLockButton()->selected(), row.selected);
        EXPECT_FALSE(ioc->courseLockButton()->isHidden());
        for (const auto& hidden : {ioc->homeLockButton(), ioc->hotPointLockButton(), ioc->followMeButton()})
            EXPECT_TRUE(hidden && hidden->isHidden());
        EXPECT_EQ(ioc->courseLockIntroLabel()->text(), text("ioc_orientation_lock_intro"));
        EXPECT_TRUE(warnings.empty());
    }
}

TEST_F(IOCPanelTest, AFailedReadWarnsAndKeepsCourseLockSelected) {
    // Command 44 reads the mode and 43, used in the next test, writes it. Without an answer the
    // panel warns once and stays at mode 1, course lock.
    device->dropReplies(kMC, 44);
    auto ioc = openIOC();
    ASSERT_TRUE(ioc);
    run(5.0);
    ASSERT_EQ(warnings.size(), 1u);
    // Searched for as a part, since the warning may carry more than this one text.
    EXPECT_NE(warnings[0].find(text("getIOC_mode_failed")), std::string::npos);
    EXPECT_EQ(ioc->mcIOCModeType(), 1);
    EXPECT_TRUE(ioc->courseLockButton()->selected());
}

TEST_F(IOCPanelTest, ModeButtonsWriteTheModeFollowMeNothingAndTwoQuickResetsLeaveOne) {
    // Starts in another mode, so that tapping course lock is a real change and its button begins
    // unselected.
    setAircraftValue(kParam_MC_IOCMode, 2);
    auto ioc = openIOC();
    ASSERT_TRUE(ioc);
    ASSERT_FALSE(ioc->courseLockButton()->selected());
    device->clearRequests();
    tap(*ioc->courseLockButton()->buttonView());
    run(1.0);
    EXPECT_EQ(aircraftValue(kParam_MC_IOCMode), 1);
    EXPECT_EQ(ioc->mcIOCModeType(), 1);
    EXPECT_TRUE(ioc->courseLockButton()->selected());

    // Unanswered (the aircraft keeps its mode): the aircraft's value, read back.
    device->dropReplies(kMC, 43);
    // Called directly because this button is hidden and cannot be tapped. The write goes
    // unanswered, and the long run covers both the time-out and the reading back that restores
    // course lock.
    ioc->homeLockButtonAction();
    run(8.0);
    EXPECT_EQ(aircraftValue(kParam_MC_IOCMode), 1);
    EXPECT_EQ(ioc->mcIOCModeType(), 1);
    EXPECT_TRUE(ioc->courseLockButton()->selected());
    device->clearRule(kMC, 43);

    device->clearRequests();
    ioc->followLockButtonAction();
    run(1.0);
    EXPECT_TRUE(device->requests().empty());

    // Only one reply is dropped, so the first reset is still waiting when the second is sent. The
    // second replaces it and gets its answer, hence a single notice, and no warning for the
    // cancelled one.
    device->dropReplies(kMC, kFunction, 1);
    ioc->resetCourseLockButton();
    ioc->resetCourseLockButton();
    run(3.0);
    const auto f = functions();
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](int n) { return n == FunctionControlResetCourseLockAngle; }));
    EXPECT_EQ(shownNotices.size(), 1u) << "the first was cancelled and shows nothing";
    EXPECT_TRUE(warnings.empty());
}

}  // namespace mcpaneltest
