// The date picker in date mode: the wheels in the locale's order, value
// changes from the wheels only, the day held within the month, the limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fnd/DateFormatter.h"
#include "ui/DatePicker.h"
#include "ui/PickerView.h"
#include "ui/ScrollView.h"
#include "ui/testing/ScreenTest.h"

using namespace ui;

namespace datepickertest {

// Holds the time zone fixed and counts the value changes a picker reports, so that tests can
// compare local date parts and the number of events.
class DatePickers : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Dates are built from and split into local parts, so a fixed zone keeps the results the
        // same on every machine.
        fnd::setTimeZoneForTesting("Europe/Berlin");
    }
    void TearDown() override {
        fnd::setTimeZoneForTesting("");
        ScreenTest::TearDown();
    }
    std::shared_ptr<DatePicker> make(const std::string& locale, fnd::Date date) {
        auto p = std::make_shared<DatePicker>(Rect{0, 0, 320, 216});
        p->setLocale(locale);
        p->setDate(date);
        // Added after the locale and the date are set, so the count covers only what happens from
        // here on. The action captures the fixture, so the picker must not send events after the
        // test has ended.
        p->addAction([this](Control&, const Event*) { ++changes; }, ControlEventValueChanged);
        showView(p);
        layout();
        return p;
    }
    // Turns a wheel one row on by a tap on the row under the marker's.
    void turn(DatePicker& p, char field) {
        auto column = p.pickerView()->componentView(p.componentForField(field));
        // A failed assertion here returns from turn() only; the calling test goes on with the
        // wheel unturned.
        ASSERT_TRUE(column);
        Rect f = frameInWindow(*column);
        // The selected row sits at the middle of the wheel, so one row height below it lies the
        // next row. The height of component 0 serves for all the wheels.
        tap(Point{f.midX(), f.midY() + p.pickerView()->rowHeightForComponent(0)});
        // The wheel turns as a scroll animation, then settles.
        for (int i = 0; i < 600 && (column->isDecelerating() || column->isScrollAnimating()); ++i) step(1.0 / 60);
        // The loop above gives up after 600 steps of 1/60 second, that is ten seconds, so a wheel
        // that never settles cannot hang the run.
        layout();
    }
    static fnd::DateComponents parts(const DatePicker& p) { return fnd::localComponents(p.date()); }
    int changes = 0;
};

TEST_F(DatePickers, TheWheelsFollowTheLocalesOrder) {
    struct Case {
        const char* locale;
        const char* order;
        const char* march;
    } cases[] = {{"en_US", "Mdy", "March"}, {"de_DE", "dMy", "März"}, {"ja_JP", "yMd", "3月"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        auto p = make(c.locale, fnd::Date::fromLocal(2015, 3, 5, 14, 30));
        // The string has one letter for each wheel, the same letters that componentForField takes.
        EXPECT_EQ(p->componentOrder(), c.order);
        EXPECT_EQ(p->monthName(3), c.march);
        auto* delegate = p->pickerView()->delegate().get();
        ASSERT_TRUE(delegate);
        int d = p->componentForField('d'), m = p->componentForField('M'), y = p->componentForField('y');
        // Titles are asked from the delegate for the row now selected, which checks the text and
        // the selection together.
        EXPECT_EQ(delegate->titleForRow(*p->pickerView(), p->pickerView()->selectedRowInComponent(d), d), "5");
        EXPECT_EQ(delegate->titleForRow(*p->pickerView(), p->pickerView()->selectedRowInComponent(m), m), c.march);
        EXPECT_EQ(delegate->titleForRow(*p->pickerView(), p->pickerView()->selectedRowInComponent(y), y), "2015");
        // Left to right on screen.
        Rect first = frameInWindow(*p->pickerView()->componentView(0));
        Rect last = frameInWindow(*p->pickerView()->componentView(2));
        // The added point allows for rounding at the edges. Only the outer two wheels are
        // compared.
        EXPECT_LT(first.maxX(), last.minX() + 1);
    }
}

TEST_F(DatePickers, TurningAWheelChangesTheDateAndSendsOneValueChange) {
    auto p = make("en_US", fnd::Date::fromLocal(2015, 3, 5, 14, 30));
    EXPECT_EQ(changes, 0);  // setDate sends nothing
    turn(*p, 'd');
    auto c = parts(*p);
    EXPECT_EQ(c.day, 6);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.year, 2015);
    EXPECT_EQ(c.hour, 14);  // the time of day stays
    EXPECT_EQ(c.minute, 30);
    // One turn must count once, although it passes through a scroll animation before it settles.
    EXPECT_EQ(changes, 1);
    turn(*p, 'y');
    EXPECT_EQ(parts(*p).year, 2016);
    EXPECT_EQ(changes, 2);
}

TEST_F(DatePickers, AMonthWithoutTheDayHoldsItsLastDay) {
    auto p = make("de_DE", fnd::Date::fromLocal(2015, 3, 31));
    turn(*p, 'M');
    auto c = parts(*p);
    // April has no 31st, so the day drops to 30. The day wheel shrinks to 30 rows, and as rows
    // count from 0, day 30 is row 29.
    EXPECT_EQ(c.month, 4);
    EXPECT_EQ(c.day, 30);
    EXPECT_EQ(p->pickerView()->numberOfRowsInComponent(p->componentForField('d')), 30);
    EXPECT_EQ(p->pickerView()->selectedRowInComponent(p->componentForField('d')), 29);
    // The new month and the corrected day are reported as one change, not two.
    EXPECT_EQ(changes, 1);
    // The three years cover the leap rule: 2016 divides by 4, 1900 divides by 100 but not by 400,
    // and 2000 divides by 400.
    EXPECT_EQ(DatePicker::daysInMonth(2016, 2), 29);
    EXPECT_EQ(DatePicker::daysInMonth(1900, 2), 28);
    EXPECT_EQ(DatePicker::daysInMonth(2000, 2), 29);
}

TEST_F(DatePickers, ADatePastTheLimitTurnsBack) {
    auto p = make("en_US", fnd::Date::fromLocal(2015, 3, 5));
    p->setMaximumDate(fnd::Date::fromLocal(2015, 3, 5, 23, 59));
    turn(*p, 'y');
    // The turn asks for 5 March 2016, which is past the maximum, so the date becomes the maximum
    // and the wheel goes back to the row of 2015.
    EXPECT_EQ(parts(*p).year, 2015);
    EXPECT_EQ(p->pickerView()->selectedRowInComponent(p->componentForField('y')), 2015 - DatePicker::kFirstYear);
    EXPECT_EQ(changes, 1);  // the date moved to the maximum's time of day
    EXPECT_EQ(p->date(), *p->maximumDate());
    p->setMinimumDate(fnd::Date::fromLocal(2016, 1, 1));
    EXPECT_EQ(p->date(), fnd::Date::fromLocal(2016, 1, 1));  // both limits: the maximum moves up
    // 1990 lies below the minimum, so a date set from code is held to the limits just like one
    // from the wheels.
    p->setDate(fnd::Date::fromLocal(1990, 1, 1));
    EXPECT_EQ(p->date(), fnd::Date::fromLocal(2016, 1, 1));
}

}  // namespace datepickertest
