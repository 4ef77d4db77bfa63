/*
 * Shows a date as three wheels in the locale's field order and keeps wheels and date_ in step. The
 * date and limit setters pass date_ through clamped(), and showDate() then moves the wheels to it.
 * A turned wheel comes back through Wheels::didSelectRow to wheelTurned(), which builds a date
 * from the three rows and sends the value-changed event; the setters send none. shownYear_ and
 * shownMonth_ hold the month the day wheel is sized for, so they must be updated before that wheel
 * is reloaded.
 */
#include "ui/DatePicker.h"

#include <algorithm>

#include "DateLocale.h"
#include "fnd/DateFormatter.h"
#include "ui/PickerView.h"

namespace ui {

// The picker view's data source and delegate (held by the date picker, weakly by the picker view).
class DatePicker::Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    // Keeps a plain reference, so the owner has to detach this object from the picker view before
    // it goes.
    explicit Wheels(DatePicker& owner) : owner_(owner) {}
    int numberOfComponentsInPickerView(PickerView&) override { return 3; }
    int numberOfRowsInComponent(PickerView&, int component) override {
        switch (field(component)) {
            // Sized by the shown month, not by date_, so the answer changes only once showDate()
            // has updated it.
            case 'd': return daysInMonth(owner_.shownYear_, owner_.shownMonth_);
            case 'M': return 12;
            case 'y': return owner_.lastYear() - owner_.firstYear() + 1;
            default: return 0;
        }
    }
    double widthForComponent(PickerView& p, int component) override {
        double w = p.bounds().width();
        switch (field(component)) {
            // The three shares add up to the full width of the picker.
            case 'd': return w * 0.25;
            case 'M': return w * 0.45;
            default: return w * 0.30;
        }
    }
    std::string titleForRow(PickerView&, int row, int component) override {
        switch (field(component)) {
            case 'd': return std::to_string(row + 1);
            case 'M': return owner_.monthName(row + 1);
            case 'y': return std::to_string(owner_.firstYear() + row);
            default: return {};
        }
    }
    void didSelectRow(PickerView&, int, int) override { owner_.wheelTurned(); }

private:
    char field(int component) const {
        // A component outside the order gives 0, which sends the switches above to their default
        // case.
        return component >= 0 && component < int(owner_.order_.size()) ? owner_.order_[std::size_t(component)] : 0;
    }
    DatePicker& owner_;
};

DatePicker::DatePicker() : DatePicker(Rect{0, 0, 320, 216}) {}

DatePicker::DatePicker(const Rect& frame) : Control(frame), date_(fnd::Date::now()) {
    build();
}

// Wheels refers back to this object, so the picker view is cut off from it before that reference
// goes stale.
DatePicker::~DatePicker() {
    picker_->setDataSource({});
    picker_->setDelegate({});
}

// The order matters: the wheels answer from order_, months_, shownYear_ and shownMonth_, so all
// four are set before the picker view gets its data source.
void DatePicker::build() {
    wheels_ = std::make_shared<Wheels>(*this);
    picker_ = std::make_shared<PickerView>(bounds());
    picker_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addSubview(picker_);
    reloadLocale();
    auto c = fnd::localComponents(date_);
    shownYear_ = c.year;
    shownMonth_ = c.month;
    picker_->setDataSource(wheels_);
    picker_->setDelegate(wheels_);
    showDate(false);
}

int DatePicker::daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    // 2024 and 2000 are leap years, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The range stretches to take in the current date and the minimum, so the year of date_ has a row
// even when it lies before kFirstYear. lastYear() does the same at the other end.
int DatePicker::firstYear() const {
    int y = std::min(kFirstYear, fnd::localComponents(date_).year);
    if (minimumDate_) y = std::min(y, fnd::localComponents(*minimumDate_).year);
    return y;
}

int DatePicker::lastYear() const {
    int y = std::max(kLastYear, fnd::localComponents(date_).year);
    if (maximumDate_) y = std::max(y, fnd::localComponents(*maximumDate_).year);
    return y;
}

// The setters keep the minimum no later than the maximum, so the order of the two checks doesn't
// affect the result.
fnd::Date DatePicker::clamped(fnd::Date date) const {
    if (minimumDate_ && date < *minimumDate_) date = *minimumDate_;
    if (maximumDate_ && date > *maximumDate_) date = *maximumDate_;
    return date;
}

// A new locale can change which component shows which field, so all wheels are reloaded and their
// rows selected again.
void DatePicker::setLocale(std::string identifier) {
    locale_ = std::move(identifier);
    reloadLocale();
    picker_->reloadAllComponents();
    showDate(false);
}

void DatePicker::reloadLocale() {
    order_ = datelocale::fieldOrder(locale_);
    months_ = datelocale::monthNames(locale_);
}

int DatePicker::componentForField(char field) const {
    auto at = order_.find(field);
    return at == std::string::npos ? -1 : int(at);
}

std::string DatePicker::monthName(int month) const {
    if (month < 1 || month > int(months_.size())) return {};
    return months_[std::size_t(month - 1)];
}

void DatePicker::setDate(fnd::Date date, bool animated) {
    date_ = clamped(date);
    showDate(animated);
}

void DatePicker::setMinimumDate(std::optional<fnd::Date> date) {
    minimumDate_ = date;
    // A minimum later than the maximum pushes the maximum up to it, so the limits never cross; the
    // setter given last wins.
    if (minimumDate_ && maximumDate_ && *maximumDate_ < *minimumDate_) maximumDate_ = minimumDate_;
    date_ = clamped(date_);
    picker_->reloadAllComponents();
    showDate(false);
}

void DatePicker::setMaximumDate(std::optional<fnd::Date> date) {
    maximumDate_ = date;
    // The mirror case: a maximum before the minimum pulls the minimum down.
    if (minimumDate_ && maximumDate_ && *maximumDate_ < *minimumDate_) minimumDate_ = maximumDate_;
    date_ = clamped(date_);
    picker_->reloadAllComponents();
    showDate(false);
}

// Reloads come before selections, because the row to select may not exist until the wheel has its
// new length, such as day 31 after a shorter month.
void DatePicker::showDate(bool animated) {
    auto c = fnd::localComponents(date_);
    bool monthChanged = c.year != shownYear_ || c.month != shownMonth_;
    shownYear_ = c.year;
    shownMonth_ = c.month;
    int first = firstYear();
    // The year range depends on date_ and the limits, so the wheel is reloaded when its row count
    // no longer matches.
    if (picker_->numberOfRowsInComponent(componentForField('y')) != lastYear() - first + 1)
        picker_->reloadComponent(componentForField('y'));
    if (monthChanged) picker_->reloadComponent(componentForField('d'));
    // Rows count from 0: 1 March selects day row 0 and month row 2.
    picker_->selectRow(c.day - 1, componentForField('d'), animated);
    picker_->selectRow(c.month - 1, componentForField('M'), animated);
    picker_->selectRow(c.year - first, componentForField('y'), animated);
}

// firstYear() is worked out from date_, so the year row must be turned into a year before date_ is
// changed below.
void DatePicker::wheelTurned() {
    int year = firstYear() + picker_->selectedRowInComponent(componentForField('y'));
    int month = picker_->selectedRowInComponent(componentForField('M')) + 1;
    int day = picker_->selectedRowInComponent(componentForField('d')) + 1;
    month = std::clamp(month, 1, 12);
    // Turning from 31 January 2023 to February gives the 28th rather than a day that month doesn't
    // have.
    day = std::clamp(day, 1, daysInMonth(year, month));
    auto old = fnd::localComponents(date_);
    // The wheels show no time, so the time of day is carried over from the old date.
    fnd::Date chosen = fnd::Date::fromLocal(year, month, day, old.hour, old.minute, old.second, old.millisecond);
    // This differs from the chosen date only when a limit stepped in, and only then do the wheels
    // animate to their rows.
    fnd::Date held = clamped(chosen);
    fnd::Date before = date_;
    date_ = held;
    // The day wheel follows the month's length; a date past a limit turns back.
    showDate(held != chosen);
    // Compared with the date before the turn: a wheel that a limit sends back to the same date
    // sends no event.
    if (date_ != before) sendActionsForControlEvents(ControlEventValueChanged);
}

void DatePicker::layoutSubviews() {
    Control::layoutSubviews();
    picker_->setFrame(bounds());
}

}  // namespace ui
