// The picker popover: its four pickers, the values they report and the
// popover's place beside a rectangle.
#include <gtest/gtest.h>

#include "community/usercenter/ZYRPopoverController.h"
#include "fnd/Date.h"
#include "ui/Control.h"
#include "ui/DatePicker.h"
#include "ui/Label.h"
#include "ui/ShareSheet.h"
#include "ui/TableViewCell.h"
#include "ui/ViewController.h"
#include "ui/testing/ScreenTest.h"

namespace popover_tests {

// What the delegate heard, as "operation:value".
struct Heard : ZYRPopoverControllerDelegate {
    // Calls are kept in the order they arrive, so comparing the whole vector checks order, values
    // and the absence of extra calls together.
    std::vector<std::string> lines;
    void zyrPopoverControllerUpdateDateString(ZYRPopoverController&, const std::string& s) override {
        lines.push_back("date:" + s);
    }
    void zyrPopoverControllerUpdateSexString(ZYRPopoverController&, const std::string& s) override {
        lines.push_back("sex:" + s);
    }
    void zyrPopoverControllerUpdateCountryString(ZYRPopoverController&, const std::string& s) override {
        lines.push_back("country:" + s);
    }
    void zyrPopoverControllerUpdateCityString(ZYRPopoverController&, const std::string& s) override {
        lines.push_back("city:" + s);
    }
};

// A delegate that answers the city operation only.
struct CityOnly : ZYRPopoverControllerDelegate {
    // The other three operations keep the base's versions, so this class stands for an owner that
    // cares about cities only and records nothing for the rest.
    std::vector<std::string> cities;
    void zyrPopoverControllerUpdateCityString(ZYRPopoverController&, const std::string& s) override { cities.push_back(s); }
};

// Each test starts with a fresh popover and no picker on show. A test calls showPicker() first,
// then reads or taps rows through the popover's current table; showing another picker on the same
// popover_ is how the tests check that one picker leaves nothing behind for the next.
class PopoverTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The plain controller given here only fills the content's place. Showing a picker puts
        // the caller's controller there, which the first test checks through
        // contentViewController().
        popover_ = std::make_shared<ZYRPopoverController>(std::make_shared<ui::ViewController>());
    }
    // The list picker shown on a fresh content controller in the window.
    std::shared_ptr<ui::ViewController> showPicker(void (ZYRPopoverController::*operation)(
        const std::shared_ptr<ui::ViewController>&)) {
        // The content is new for each call while popover_ stays the same, so whatever the popover
        // remembers between pickers is exercised.
        auto content = std::make_shared<ui::ViewController>();
        ((*popover_).*operation)(content);
        showView(content->view());  // at its own size, as in a popover
        // The layout pass comes before the content is returned, because callers ask for cells and
        // frames straight away.
        layout();
        return content;
    }
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        auto table = popover_->tableView();
        // Without a table, as before any picker or with the date picker, the result is empty.
        if (!table) return out;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
            // A row without a cell still adds an entry, so index i of the result remains row i of
            // the table.
            out.push_back(cell ? cell->textLabel()->text() : std::string("<none>"));
        }
        return out;
    }
    void tapRow(int row) {
        auto cell = popover_->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
        // A failed ASSERT leaves only this helper, not the test that called it. The test is marked
        // failed and goes on, but the null cell is never tapped.
        ASSERT_TRUE(cell);
        tap(*cell);
    }

    std::shared_ptr<ZYRPopoverController> popover_;
};

TEST_F(PopoverTest, EachListPickerShowsItsListUnderItsIdentifierAtItsSize) {
    // Nothing has been shown yet, so the list and the identifier must both be empty; the show
    // operations are what fill them.
    EXPECT_TRUE(popover_->currentDataSourceArray().empty());
    EXPECT_TRUE(popover_->currentCellIdentifier().empty());
    // Pointers to the show operations let one loop run all three pickers on a single popover. The
    // second and third cases therefore start from the previous picker's list, identifier and size,
    // and anything left over would fail them.
    const struct {
        void (ZYRPopoverController::*operation)(const std::shared_ptr<ui::ViewController>&);
        const char* identifier;
        ui::Size size;
        std::vector<std::string> rows;
    } cases[] = {
        {&ZYRPopoverController::showSexWithContentViewController, "sexPickerCell", {100, 80}, {"Male", "Female"}},
        {&ZYRPopoverController::showCountryWithContentViewController, "countryPickerCell", {200, 200},
         {"USA", "UK", "China", "Australia", "Canada", "Korea", "India"}},
        {&ZYRPopoverController::showCityWithContentViewController, "cityPickerCell", {200, 200},
         {"New York", "Beijing", "San Francisco", "London", "Seattle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        auto content = showPicker(c.operation);
        EXPECT_EQ(popover_->contentViewController(), content);
        EXPECT_EQ(content->preferredContentSize(), c.size);
        EXPECT_EQ(popover_->popoverContentSize(), c.size);
        EXPECT_EQ(popover_->currentCellIdentifier(), c.identifier);
        EXPECT_EQ(popover_->currentDataSourceArray(), c.rows);
        // The one size from the case must reach the content's preferred size, the popover, the
        // view's bounds and the table's frame; a picker that set only some of them would be
        // clipped or leave a gap.
        EXPECT_EQ(content->view()->bounds().size, c.size);
        EXPECT_EQ(content->view()->backgroundColor(), ui::Color::black());
        auto table = popover_->tableView();
        ASSERT_TRUE(table);
        EXPECT_EQ(table->superview(), content->view());
        EXPECT_EQ(table->frame(), (ui::Rect{0, 0, c.size.width, c.size.height}));
        EXPECT_EQ(table->backgroundColor(), ui::Color::white());
        const auto shown = rowTexts();
        // The sex list fits in its 80 points; the longer ones show their first rows.
        ASSERT_FALSE(shown.empty());
        // The index stays below both sizes, so neither vector is read past its end. The complete
        // list has already been compared through currentDataSourceArray().
        for (std::size_t i = 0; i < shown.size() && i < c.rows.size(); ++i) {
            if (shown[i] == "<none>") continue;  // scrolled out of sight
            EXPECT_EQ(shown[i], c.rows[i]);
        }
        auto first = table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
        ASSERT_TRUE(first);
        // The cell itself carries the identifier of the list on show, so a cell made for the
        // previous picker would be noticed here.
        EXPECT_EQ(first->reuseIdentifier(), c.identifier);
        EXPECT_EQ(first->textLabel()->textColor(), ui::Color::black());
    }
}

TEST_F(PopoverTest, ARowReportsThroughTheOperationOfTheListOnShow) {
    auto heard = std::make_shared<Heard>();
    popover_->setCustomDelegate(heard);
    showPicker(&ZYRPopoverController::showSexWithContentViewController);
    // Row 1 of {"Male", "Female"} is expected to arrive as "sex:Female".
    tapRow(1);
    // The country picker after the sex picker: its list, its identifier, its operation.
    showPicker(&ZYRPopoverController::showCountryWithContentViewController);
    tapRow(2);
    showPicker(&ZYRPopoverController::showCityWithContentViewController);
    tapRow(0);
    // One comparison covers all three taps: each is reported once, through its own operation, in
    // the order tapped.
    EXPECT_EQ(heard->lines, (std::vector<std::string>{"sex:Female", "country:China", "city:New York"}));
    // It does not dismiss itself: the content is still the city picker.
    EXPECT_EQ(popover_->currentCellIdentifier(), "cityPickerCell");

    // A delegate without the operation, and none at all, hear nothing.
    auto cityOnly = std::make_shared<CityOnly>();
    popover_->setCustomDelegate(cityOnly);
    showPicker(&ZYRPopoverController::showSexWithContentViewController);
    // This tap ends in an operation CityOnly does not override, so it must pass without a trace.
    // Row 3 of the cities, tapped next, is "London" and is the only entry.
    tapRow(0);
    showPicker(&ZYRPopoverController::showCityWithContentViewController);
    tapRow(3);
    EXPECT_EQ(cityOnly->cities, (std::vector<std::string>{"London"}));
    popover_->setCustomDelegate({});
    tapRow(4);
    // The selection proves that the tap on row 4 reached the table, so the silence comes from
    // having no delegate and not from a missed tap.
    EXPECT_EQ(popover_->tableView()->indexPathForSelectedRow(), ui::IndexPath::forRow(4, 0));
    EXPECT_EQ(heard->lines.size(), 3u);
}

TEST_F(PopoverTest, TheDatePickerReportsDayMonthYear) {
    // Day, month and year come in that order and without leading zeros: 5, 3, 2015 gives
    // "5/3/2015" and not "05/03/2015".
    EXPECT_EQ(ZYRPopoverController::dateString(5, 3, 2015), "5/3/2015");
    auto heard = std::make_shared<Heard>();
    popover_->setCustomDelegate(heard);
    auto content = std::make_shared<ui::ViewController>();
    popover_->showDatePickerWithContentViewController(content);
    showView(content->view());
    auto picker = popover_->datePicker();
    ASSERT_TRUE(picker);
    // The date picker is itself the content's view, whereas a list picker puts its table inside
    // one. That is why tableView() must be empty below.
    EXPECT_EQ(content->view(), picker);
    EXPECT_EQ(picker->frame(), (ui::Rect{0, 0, 100, 100}));
    EXPECT_EQ(content->preferredContentSize(), (ui::Size{100, 100}));
    EXPECT_EQ(picker->datePickerMode(), ui::DatePickerMode::Date);
    // The equality is exact, so it holds only while Date::now() gives the same value here as the
    // date the picker was given.
    EXPECT_EQ(picker->date(), fnd::Date::now());
    EXPECT_FALSE(popover_->tableView());

    picker->setDate(fnd::Date::fromLocal(2015, 3, 5, 12));
    EXPECT_TRUE(heard->lines.empty());  // setting the date is no change by the pilot
    // Sending the event by hand plays the part of the user's change. fromLocal() takes year,
    // month, day, so 2015, 3, 5 is reported as "date:5/3/2015".
    picker->sendActionsForControlEvents(ui::ControlEventValueChanged);
    picker->setDate(fnd::Date::fromLocal(1999, 12, 31));
    picker->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(heard->lines, (std::vector<std::string>{"date:5/3/2015", "date:31/12/1999"}));

    popover_->setCustomDelegate({});
    // With no delegate the event must still be harmless, and the former delegate's count stays at
    // 2.
    picker->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(heard->lines.size(), 2u);
}

TEST_F(PopoverTest, ThePopoverGoesBesideTheRectangleAtItsContentSize) {
    showPicker(&ZYRPopoverController::showCountryWithContentViewController);
    unsigned direction = 0;
    const ui::Rect frame = popover_->popoverFrameFromRect({55, 50, 100, 50}, {0, 0, 1024, 768},
                                                          ui::PopoverArrowDirectionLeft, &direction);
    EXPECT_EQ(direction, ui::PopoverArrowDirectionLeft);
    EXPECT_EQ(frame.size, (ui::Size{200, 200}));
    // The rectangle starts at 55 and is 100 wide, so its right edge is 155. An arrow on the
    // popover's left side puts the popover to the right of that edge; the check is "at least",
    // which leaves room for the arrow.
    EXPECT_GE(frame.origin.x, 155);
}

}  // namespace popover_tests
