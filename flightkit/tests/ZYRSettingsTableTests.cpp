// The settings-table base against a real table on the manual clock: rows
// and sections shown by their predicates at each reload, a list's rows made
// fresh, each kind's cell showing its row and handing the pilot's change to
// the row (never after the owner is gone), a refresh touching only the
// value, taps and the deselection rule, the edited field the keyboard rule
// sees, and the fallback row.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRViewController.h"
#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarCells.h"
#include "flightkit/ZYROsdTopBarInfoCell.h"
#include "flightkit/ZYROsdTopBarInputCell.h"
#include "flightkit/ZYROsdTopBarPickupCell.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "flightkit/ZYROsdTopBarSliderCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "flightkit/ZYRSettingsTable.h"
#include "ui/TableView.h"
#include "ui/testing/ScreenTest.h"

namespace settings_table_tests {
namespace {

// A table's owner as a panel is one: its rows read and change its members.
class Owner : public ZYRSettingsTable {
public:
    // `self` is passed as a shared pointer although the call is made on the same object. The base
    // must not hold on to it strongly: a later test resets `owner` and asserts that it expires
    // while a cell is still alive.
    void attach(const std::shared_ptr<ui::TableView>& table, const std::shared_ptr<Owner>& self,
                std::vector<ZYRSettingsSection> sections, ZYRSettingsTableStyle style = {}) {
        attachSettingsTable(table, self, std::move(sections), std::move(style));
    }
    void reload() { reloadSettingsTable(); }

    bool on = false, extra = false;
    std::int64_t choice = 0;
    std::optional<std::int64_t> listed = 1;
    std::vector<std::string> entries = {"A", "B"};
};

// Ids for finding a row wherever it currently stands. The rows made from `entries` get no id, so
// the tests reach them by index path.
enum RowName { RowSwitch = 1, RowExtra, RowChoice, RowList, RowInput, RowInfo };

class SettingsTableTest : public ui::testing::ScreenTest {
protected:
    // The base fixture comes first because show() belongs to it. The cell classes are registered
    // before a table is attached, so that the named cells can be made. The owner must exist before
    // sections() runs, since that captures its address.
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterOsdTopBarCellClasses();
        host = std::make_shared<ZYRViewController>();
        show(host);
        table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 320, 600), ui::TableViewStyle::Grouped);
        host->view()->addSubview(table);
        owner = std::make_shared<Owner>();
    }
    // The rows read the owner and write what the pilot did into `events`.
    std::vector<ZYRSettingsSection> sections() {
        // A raw pointer, because a shared one captured in these closures would keep the owner
        // alive through its own rows, and the test that drops the owner could not pass. `events`
        // is shared by value instead, so the record outlives the owner.
        Owner* o = owner.get();
        auto ev = events;
        // Four rows are declared but three show while `extra` is false. The button stands before
        // the choice row, so showing it moves RowChoice from row 1 to row 2.
        auto rows = ZYRSettingsSection::of({
            ZYRSettingsRow::toggle("Tutorial", [o] { return o->on; }, [ev](bool v) { ev->push_back(v ? "on" : "off"); })
                .named(RowSwitch),
            ZYRSettingsRow::button("FormatSDCard", [ev] { ev->push_back("tap"); }).named(RowExtra).shownWhen([o] {
                return o->extra;
            }),
            ZYRSettingsRow::select("VideoStandard", {"PAL", "NTSC"}, [o] { return o->choice; },
                                   [ev](std::uint32_t i) { ev->push_back("choice " + std::to_string(i)); })
                .named(RowChoice),
            ZYRSettingsRow::pickup("ShowGrid", [] { return std::vector<std::string>{"x", "y", "z"}; }, [o] { return o->listed; },
                                   [ev](std::uint32_t i) { ev->push_back("list " + std::to_string(i)); })
                .named(RowList),
        });
        ZYRSettingsField field;
        field.range = [] { return std::pair<double, double>(1, 9); };
        field.intro = [] { return std::string("(1-9)"); };
        auto more = ZYRSettingsSection::of({
                        ZYRSettingsRow::input("QuickReview", field, [] { return std::string("5"); },
                                              [ev](const std::string& t) { ev->push_back("typed " + t); })
                            .named(RowInput)
                            .onEditingBegan([ev] { ev->push_back("began"); }),
                        ZYRSettingsRow::info(ZYRSettingsText::fixed("Fixed"), [ev] { return ev->empty() ? std::string("-") : ev->back(); })
                            .named(RowInfo),
                    })
                        .withHeader(ZYRSettingsSectionEdge::titled("Units"));
        ZYRSettingsSection list;
        // Builds the rows from the entries as they stand at the call, so a changed list shows
        // after a reload. The tap block copies `e`, because a reference into `entries` would
        // dangle once the list is replaced.
        list.list = [o, ev] {
            std::vector<ZYRSettingsRow> r;
            for (const auto& e : o->entries) r.push_back(ZYRSettingsRow::enter(ZYRSettingsText::fixed(e), [ev, e] { ev->push_back(e); }));
            return r;
        };
        // Without this predicate an empty list could leave a section of zero rows, and the counts
        // would read {4, 2, 0} rather than {4, 2}.
        list.shown = [o] { return !o->entries.empty(); };
        return {std::move(rows), std::move(more), std::move(list)};
    }
    void attach(ZYRSettingsTableStyle style = {}) {
        // Calls sections() afresh, so a second attach in the same test replaces the rows with new
        // closures over the same owner and the same event record.
        owner->attach(table, owner, sections(), std::move(style));
        layout();
    }
    template <class Cell>
    std::shared_ptr<Cell> cellOf(int rowId) {
        return std::dynamic_pointer_cast<Cell>(owner->settingsCellOf(rowId));
    }
    // Asks the table rather than the owner, so the counts are those of the last reload, not of the
    // predicates at this moment.
    std::vector<int> rows() {
        std::vector<int> out;
        for (int s = 0; s < table->numberOfSections(); ++s) out.push_back(table->numberOfRowsInSection(s));
        return out;
    }

    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<Owner> owner;
    std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
};

TEST_F(SettingsTableTest, RowsAndSectionsShowByTheirPredicatesAtEachReload) {
    attach();
    // Section 0 has four rows less the hidden button, section 1 the input and info rows, section 2
    // the entries A and B.
    EXPECT_EQ(rows(), (std::vector<int>{3, 2, 2}));
    EXPECT_EQ(owner->settingsIndexPathOf(RowChoice), ui::IndexPath(0, 1));
    EXPECT_FALSE(owner->settingsIndexPathOf(RowExtra));
    owner->extra = true;
    owner->entries = {"A", "B", "C"};
    EXPECT_EQ(rows(), (std::vector<int>{3, 2, 2})) << "the table asks again only when reloaded";
    owner->reload();
    EXPECT_EQ(rows(), (std::vector<int>{4, 2, 3}));
    EXPECT_EQ(owner->settingsIndexPathOf(RowChoice), ui::IndexPath(0, 2));
    owner->entries.clear();
    owner->reload();
    EXPECT_EQ(rows(), (std::vector<int>{4, 2})) << "an empty list's section goes";
    EXPECT_EQ(owner->tableViewNumberOfRowsInSection(*table, 5), 0);
    EXPECT_FALSE(owner->settingsRowAt({0, 9}));
}

TEST_F(SettingsTableTest, EachCellShowsItsRowAndHandsOnThePilotsChange) {
    // Both values differ from the defaults and are set before attaching, so a cell that ignored
    // its row's getter would show false and 0 and fail.
    owner->on = true;
    owner->choice = 1;
    attach();
    auto toggle = cellOf<ZYROsdTopBarSwitchCell>(RowSwitch);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->titleLabel()->text(), ui::localizedString("Tutorial"));
    EXPECT_TRUE(toggle->isSwitchOn());
    auto select = cellOf<ZYROsdTopBarSelectCell>(RowChoice);
    ASSERT_TRUE(select);
    EXPECT_EQ(select->firstLabel()->text(), ui::localizedString("PAL"));
    EXPECT_EQ(select->selectedIndex(), 1u);
    auto pickup = cellOf<ZYROsdTopBarPickupCell>(RowList);
    ASSERT_TRUE(pickup);
    EXPECT_EQ(pickup->pullDownView()->items().size(), 3u);
    EXPECT_EQ(pickup->pullDownView()->selectedIndex(), 1u);
    auto input = cellOf<ZYROsdTopBarInputCell>(RowInput);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->inputField()->text(), "5");
    EXPECT_EQ(input->inputIntroLabel()->text(), "(1-9)");
    EXPECT_EQ(input->inputField()->maxInputNum().value_or(0), 9);
    EXPECT_EQ(cellOf<ZYROsdTopBarInfoCell>(RowInfo)->titleLabel()->text(), "Fixed");
    // The pilot's changes, as the controls report them.
    toggle->switchButton()->setOn(false);
    // The switch is set first because the handler reports the switch's present state: it is off
    // here, hence "off".
    toggle->switchValueChange();
    select->firstButtonAction();
    pickup->didPullDownButton(*pickup->pullDownView(), 2);
    EXPECT_EQ(*events, (std::vector<std::string>{"off", "choice 0", "list 2"}));
    // A cell that outlives its owner calls nobody.
    events->clear();
    // The weak pointer proves that the owner really went; if something still held it, the silence
    // checked afterwards would show nothing. `toggle` keeps the cell itself alive.
    std::weak_ptr<Owner> gone = owner;
    owner.reset();
    ASSERT_TRUE(gone.expired());
    // Without a check for the owner this would record "on", since the row's block holds its own
    // share of `events`.
    toggle->switchButton()->setOn(true);
    toggle->switchValueChange();
    EXPECT_TRUE(events->empty());
}

TEST_F(SettingsTableTest, ARefreshShowsTheValueAgainAndNothingElse) {
    attach();
    auto pickup = cellOf<ZYROsdTopBarPickupCell>(RowList);
    ASSERT_TRUE(pickup);
    // Opened by hand, so that a refresh which set up the whole cell again would be noticed by the
    // list closing.
    pickup->pullDownView()->setIsDroped(true);
    owner->listed = 2;
    owner->refreshSettingsRow(RowList);
    EXPECT_EQ(pickup->pullDownView()->selectedIndex(), 2u);
    EXPECT_TRUE(pickup->pullDownView()->isDroped()) << "the open list stays open";
    // No choice known: the list keeps its own; one past the list: nothing chosen.
    owner->listed = std::nullopt;
    owner->refreshSettingsRow(RowList);
    EXPECT_EQ(pickup->pullDownView()->selectedIndex(), 2u);
    owner->listed = 7;
    owner->refreshSettingsRow(RowList);
    EXPECT_EQ(pickup->pullDownView()->selectedIndex(), 3u) << "the list's size: no selection";
    owner->on = true;
    owner->refreshSettingsRow(RowSwitch);
    EXPECT_TRUE(cellOf<ZYROsdTopBarSwitchCell>(RowSwitch)->isSwitchOn());
    owner->refreshSettingsRow(RowExtra);  // a hidden row: nothing to show
}

TEST_F(SettingsTableTest, ATapRunsTheRowsBlockAndDeselectsByTheStylesRule) {
    attach();
    // The handler is called directly, so the row has to be selected first; otherwise the
    // deselection check would pass on a table with nothing selected.
    table->selectRowAtIndexPath(ui::IndexPath(2, 1), false, ui::TableViewScrollPosition::None);
    owner->tableViewDidSelectRowAtIndexPath(*table, {2, 1});
    EXPECT_EQ(*events, std::vector<std::string>{"B"});
    EXPECT_FALSE(table->indexPathForSelectedRow());
    table->selectRowAtIndexPath(ui::IndexPath(0, 0), false, ui::TableViewScrollPosition::None);
    owner->tableViewDidSelectRowAtIndexPath(*table, {0, 0});
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "every row by default";
    ZYRSettingsTableStyle onlyActing;
    // With the rule off, a row without a tap block keeps its selection. Attaching again to the
    // same table puts the new style in force.
    onlyActing.deselectsEveryRow = false;
    attach(onlyActing);
    table->selectRowAtIndexPath(ui::IndexPath(0, 0), false, ui::TableViewScrollPosition::None);
    owner->tableViewDidSelectRowAtIndexPath(*table, {0, 0});
    EXPECT_TRUE(table->indexPathForSelectedRow()) << "a switch row takes no tap";
}

TEST_F(SettingsTableTest, TheFieldBeingEditedIsTheOneTheKeyboardRuleSees) {
    attach();
    auto input = cellOf<ZYROsdTopBarInputCell>(RowInput);
    ASSERT_TRUE(input);
    tap(*input->inputField());
    step(0.3);
    EXPECT_EQ(owner->editedSettingsField(), std::static_pointer_cast<ui::View>(input->inputField()));
    EXPECT_EQ(*events, std::vector<std::string>{"began"});
    ZYRTextField::resignAllFirstResponder();
    step(0.3);
    EXPECT_FALSE(owner->editedSettingsField());
}

TEST_F(SettingsTableTest, ARowWithoutACellGetsTheFallbackRowNeverANullOne) {
    ZYRSettingsTableStyle style;
    style.fallbackCell = kZYROsdTopBarButtonCell;
    // Attaches through the owner, not through the fixture's helper, so the helper's layout does
    // not run and the cell is asked for by a direct call.
    owner->attach(table, owner, {ZYRSettingsSection::of({ZYRSettingsRow::custom("NoSuchCell", {})})}, style);
    auto cell = owner->tableViewCellForRowAtIndexPath(*table, {0, 0});
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYROsdTopBarButtonCell>(cell));
    // A path outside the sections still has to give a cell, as a table cannot take a null one for
    // a row.
    EXPECT_TRUE(owner->tableViewCellForRowAtIndexPath(*table, {4, 4}));
}

}  // namespace
}  // namespace settings_table_tests
