// The check list's model without a window: the resource's rows and what a
// tap on each does, every live row's text, colour and warning at its
// thresholds from hand-made flight states and reports, when the rows count
// as changed (the first report always; the same one again never), and the
// module and version summary.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "aircraft/checklist/ZYRCheckListModel.h"
#include "fnd/testing/Testing.h"
#include "protocol/commands/NSString+ZYRCameraPushStatusInfo.h"
#include "protocol/commands/NSString+ZYRMCPack.h"
#include "ui/Strings.h"

namespace check_list_model_tests {
namespace {

// Expected texts are looked up at the moment of comparison, so the checks hold in whatever
// language is active instead of depending on literal wording.
std::string text(const char* key) { return ui::localizedString(key); }

// gtest builds a new fixture for each test, so the model starts with freshly loaded rows and no
// reports. That matters here because what counts as a change depends on what was applied before.
class CheckListModelTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        model.loadItems();
    }
    // A missing name is recorded as a failure, but a function that returns a value cannot stop
    // with ASSERT, so it falls back to a static empty item and the reference stays valid. The
    // tests ask again after each report rather than keeping the reference.
    const ZYRCheckItem& item(const char* name) {
        const ZYRCheckItem* i = model.itemNamed(name);
        EXPECT_TRUE(i) << name;
        static const ZYRCheckItem none;
        return i ? *i : none;
    }
    // A state after one display push (and the battery percentage, when the version gives one).
    static ZYRFlightState stateWith(const ZYROsdStruct& osd, std::optional<int> percent = std::nullopt) {
        ZYRFlightState s;
        s.records.osd = osd;
        // The percentage is written together with its mark in `known`. Without the mark a real 0 %
        // could not be told from the field's default, and the battery row would stay empty.
        if (percent) {
            s.batteryPercent = *percent;
            s.known.insert(ZYRFlightField::BatteryPercent);
        }
        return s;
    }
    ZYRCheckListModel model;
};

TEST_F(CheckListModelTest, TheResourceGivesTwoSectionsEachRowItsTapAndTheLastRowOnlyForTheSecondFamily) {
    ASSERT_EQ(model.sectionCount(), 2);
    EXPECT_EQ(model.rowCount(0, false), 1);
    EXPECT_EQ(model.rowCount(1, true), 9);
    EXPECT_EQ(model.rowCount(1, false), 8);
    EXPECT_EQ(model.rowCount(2, true), 0);
    struct Case {
        int section, row;
        ZYRCheckRowKind kind;
        ZYRCheckTap tapAsMaster;
    };
    // Rows are given by position, so the table depends on the order in the resource. The last
    // column is what a tap gives when the role argument is 0; role 1 is checked separately below
    // for the stick mode.
    const Case cases[] = {
        {0, 0, ZYRCheckRowKind::SelfTest, ZYRCheckTap::SelfTest},
        {1, 0, ZYRCheckRowKind::Compass, ZYRCheckTap::None},
        {1, 1, ZYRCheckRowKind::Simple, ZYRCheckTap::None},
        {1, 4, ZYRCheckRowKind::SDCard, ZYRCheckTap::None},
        {1, 5, ZYRCheckRowKind::Simple, ZYRCheckTap::MasterStickMode},
        {1, 7, ZYRCheckRowKind::Simple, ZYRCheckTap::ModuleStatus},
        {1, 8, ZYRCheckRowKind::Simple, ZYRCheckTap::ExitPackMode},
    };
    for (const Case& c : cases) {
        // Section and row become one number in the failure message: section 1, row 4 reads 14.
        SCOPED_TRACE(c.section * 10 + c.row);
        const auto row = model.row(c.section, c.row, true, {});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_FALSE(row->title.empty());
        EXPECT_FALSE(row->iconName.empty());
        EXPECT_EQ(model.tap(c.section, c.row, 0), c.tapAsMaster);
    }
    EXPECT_EQ(model.tap(1, 5, 1), ZYRCheckTap::SlaveStickMode);
    // The nine rows of section 1 have indexes 0 to 8, so 9 is the first one past the end and gives
    // no row. A section that does not exist likewise gives no tap instead of failing.
    EXPECT_FALSE(model.row(1, 9, true, {}));
    EXPECT_EQ(model.tap(3, 0, 0), ZYRCheckTap::None);
    // The stick mode shows its mark; the pack mode's title is its button; a plain row takes no tap.
    EXPECT_TRUE(model.row(1, 5, true, {})->showsAccessory);
    EXPECT_TRUE(model.row(1, 8, true, {})->tappable);
    EXPECT_FALSE(model.row(1, 8, true, {})->showsAccessory);
    EXPECT_FALSE(model.row(1, 0, true, {})->tappable);
    // The last row of the family's list draws no separator.
    EXPECT_TRUE(model.row(1, 8, true, {})->lastInSection);
    // The same index is last or not depending on the family: with eight rows index 7 ends the
    // section, with nine rows index 8 does.
    EXPECT_TRUE(model.row(1, 7, false, {})->lastInSection);
    EXPECT_FALSE(model.row(1, 7, true, {})->lastInSection);
}

TEST_F(CheckListModelTest, TheDisplayRecordFillsCompassModeAndBatteryOnceAndChangesOnlyWhatDiffers) {
    // This one record is changed step by step through the whole test, so each state differs from
    // the one applied before it by a single thing.
    ZYROsdStruct osd{};
    // The first record fills the rows, even mode 0 and 0 %.
    EXPECT_TRUE(model.applyFlightState(stateWith(osd, 0)));
    EXPECT_EQ(item("compass").dataContent, text("check_list_compass_normal"));
    EXPECT_TRUE(item("compass").hasDetails);
    EXPECT_EQ(item("aircraft_mode").dataContent, stringWithMCMode(osd));
    EXPECT_EQ(item("aircraft_battery").dataContent, "0%");
    EXPECT_FALSE(model.applyFlightState(stateWith(osd, 0))) << "the same state again";
    struct Case {
        const char* what;
        std::function<void(ZYROsdStruct&)> change;
    };
    const Case cases[] = {
        {"compass error", [](ZYROsdStruct& r) { r.setStateBits(16, 1, 1); }},
        {"battery warning", [](ZYROsdStruct& r) { r.setStateBits(9, 2, 1); }},
        {"mode", [](ZYROsdStruct& r) { r.setMode(6); }},
        {"IMU warmed", [](ZYROsdStruct& r) { r.setStateBits(12, 1, 1); }},
    };
    // The changes add up because the record is not reset between cases. After the loop the compass
    // error, the battery warning and mode 6 are all still set, and the checks below rely on that.
    for (const Case& c : cases) {
        c.change(osd);
        EXPECT_TRUE(model.applyFlightState(stateWith(osd, 0))) << c.what;
    }
    EXPECT_EQ(item("compass").dataContent, text("check_list_compass_error"));
    EXPECT_EQ(item("compass").detailContent, text("check_list_compass_content_error"));
    EXPECT_TRUE(item("compass").isWarn);
    EXPECT_TRUE(item("aircraft_battery").isWarn);
    EXPECT_EQ(item("aircraft_mode").dataContent, stringWithMCMode(osd));
    const auto compass = model.row(1, 0, true, {});
    EXPECT_TRUE(compass->warn);
    EXPECT_EQ(compass->valueColor, ui::Color(1, 0, 0, 1));
    EXPECT_TRUE(compass->showsCalibrate);
    // The record is the same as in the last case; the percentage going from 0 to 73 is enough to
    // count as a change.
    EXPECT_TRUE(model.applyFlightState(stateWith(osd, 73)));
    EXPECT_EQ(item("aircraft_battery").dataContent, "73%");
}

TEST_F(CheckListModelTest, RowsWaitForTheirRecordsAndAnUnknownPercentageLeavesTheBatteryEmpty) {
    // A state without a display record has nothing to show, so it reports no change and leaves the
    // compass row empty.
    EXPECT_FALSE(model.applyFlightState(ZYRFlightState{}));
    EXPECT_EQ(item("compass").dataContent, "");
    EXPECT_FALSE(model.row(1, 0, true, {})->showsCalibrate) << "no state yet";
    // The record alone counts as a change, but with no known percentage the battery row stays
    // empty instead of reading "0%".
    EXPECT_TRUE(model.applyFlightState(stateWith(ZYROsdStruct{})));
    EXPECT_EQ(item("aircraft_battery").dataContent, "");
}

TEST_F(CheckListModelTest, TheCardWarnsAtOneHundredNinetyNineMegabytesOrInAnyStateWithItsText) {
    struct Case {
        int mb;
        std::uint8_t state;
        bool warn;
        std::string status;  // the warning's text
    };
    // Each case differs from the one before, so each must report a change. 199 and 200 stand on
    // either side of the limit, and 4000 MB shows that the state alone can warn. With state 0 the
    // status text is the free space, even at 200 MB where nothing warns.
    const Case cases[] = {{0, 0, true, "0 MB"},       {199, 0, true, "199 MB"},
                          {200, 0, false, "200 MB"},  {4000, 2, true, stringWithSDState(2, true)},
                          {150, 0, true, "150 MB"},   {4000, 8, true, stringWithSDState(8, true)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb * 10 + c.state);
        EXPECT_TRUE(model.applyCameraStatus(c.mb, c.state));
        EXPECT_EQ(item("sd").dataContent, std::to_string(c.mb) + " MB");
        const auto row = model.row(1, 4, true, {});
        EXPECT_EQ(row->warn, c.warn);
        EXPECT_EQ(row->statusText, c.status);
    }
    EXPECT_FALSE(model.applyCameraStatus(4000, 8)) << "the same report";
}

TEST_F(CheckListModelTest, TheControllerRowsShowTheModeByRoleAndTheBatteryClampedWarningAtTwentyNine) {
    struct Battery {
        int raw;
        const char* shown;
        bool warn;
    };
    // The first report is 0 and still counts as a change. 30 and 29 stand on either side of the
    // warning limit, and 150 is shown as 100%.
    for (const Battery& b : {Battery{0, "0%", true}, {30, "30%", false}, {29, "29%", true}, {150, "100%", false}}) {
        EXPECT_TRUE(model.applyRCBattery(b.raw)) << b.raw;
        EXPECT_EQ(item("rc_battery").dataContent, b.shown) << b.raw;
        EXPECT_EQ(item("rc_battery").isWarn, b.warn) << b.raw;
    }
    // The loop ended with 150. Had the model kept the clamped 100, this second 150 would differ
    // from it and count as a change.
    EXPECT_FALSE(model.applyRCBattery(150)) << "kept as received";
    EXPECT_TRUE(model.applyRCMode(2, true));
    EXPECT_EQ(item("rc_mode").dataContent, text("ZYR_RCMode_Type_USA"));
    // The text follows the role even when the mode number stays.
    EXPECT_FALSE(model.applyRCMode(2, false));
    EXPECT_EQ(item("rc_mode").dataContent, text("rc_custom_mode"));
    EXPECT_EQ(ZYRCheckListModel::rcModeText(0, false), text("rc_default_mode"));
    // A number without a known mode gives an empty text.
    EXPECT_EQ(ZYRCheckListModel::rcModeText(9, true), "");
}

TEST_F(CheckListModelTest, TheTemperatureWarnsOnFirstLevelOverheatingAndAnUnchangedRecordChangesNothing) {
    ZYRCenterPushBatteryCommonInfoStruct battery{};
    battery.temperature = 2981;
    EXPECT_TRUE(model.applyBatteryTemperature(battery));
    char shown[32];
    // The expected text uses the record's own conversion to Celsius, with one decimal, so the raw
    // value's scale is not repeated here.
    std::snprintf(shown, sizeof shown, "%.1f˚C", battery.temperatureCelsius());
    EXPECT_EQ(item("aircraft_battery_temperature").dataContent, shown);
    EXPECT_FALSE(item("aircraft_battery_temperature").isWarn);
    EXPECT_FALSE(model.applyBatteryTemperature(battery));
    // The temperature stays the same and bit 2 of the state word is set, so the reported change
    // can come from the warning alone.
    battery.state.word = 1u << 2;
    EXPECT_TRUE(model.applyBatteryTemperature(battery));
    EXPECT_TRUE(item("aircraft_battery_temperature").isWarn);
}

TEST_F(CheckListModelTest, TheSummaryCollectsVersionMessagesAndTheCheckedFirmware) {
    EXPECT_FALSE(model.applyModuleStates({}).changed);
    auto summary = model.applyVersionMessages({{"Camera", "Camera needs an upgrade"}});
    EXPECT_TRUE(summary.changed);
    // The map's key names the module; the summary takes over just the message text.
    EXPECT_EQ(summary.texts, std::vector<std::string>{"Camera needs an upgrade"});
    EXPECT_TRUE(model.moduleHasError());
    EXPECT_TRUE(model.row(0, 0, true, {})->opensDetails);
    // The version check's completion changes the rows even when nothing else does.
    EXPECT_TRUE(model.applyVersionMessages({}).changed);
    EXPECT_FALSE(model.moduleHasError());
    // This checks that the optional is empty, not that it holds false. In the argument the first
    // flag says the versions were checked and the second that the firmware is expired: {true,
    // false} gives true and {true, true} gives false.
    EXPECT_FALSE(model.row(0, 0, true, {})->firmwareLatest) << "not checked yet";
    EXPECT_EQ(model.row(0, 0, true, {true, false})->firmwareLatest, std::optional<bool>(true));
    EXPECT_EQ(model.row(0, 0, true, {true, true})->firmwareLatest, std::optional<bool>(false));
}

TEST_F(CheckListModelTest, EveryTextTheModelShowsIsInTheStringTable) {
    // The second argument is an empty fallback, so a key without an entry comes back empty and
    // fails the check.
    for (const char* key : {"check_list_compass_error", "check_list_compass_normal", "check_list_compass_content_error",
                            "check_list_compass_content_normal", "ZYR_RCMode_Type_Japanese", "ZYR_RCMode_Type_USA",
                            "ZYR_RCMode_Type_Chinese", "rc_custom_mode", "rc_default_mode"})
        EXPECT_FALSE(ui::localizedString(key, "").empty()) << key;
    // The title keys are read from the loaded rows, so a row added to the resource is covered
    // without changing this test.
    for (const auto& section : model.items())
        for (const auto& i : section) EXPECT_FALSE(ui::localizedString(i.titleKey, "").empty()) << i.titleKey;
}

}  // namespace
}  // namespace check_list_model_tests
