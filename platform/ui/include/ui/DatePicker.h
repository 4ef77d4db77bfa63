#pragma once
// The date picker in date mode: day, month and year wheels on a picker view,
// side by side in the order of the locale's short date pattern (en: month,
// day, year; de: day, month, year; zh, ja: year, month, day), months by their
// names in the locale's language. The Gregorian calendar in the current time
// zone; the time of day of the date set is kept. Turning a wheel to a day the
// month lacks moves it to the month's last day (31 -> 30); a date outside
// the minimum or maximum turns back to it. Each change of the date by the
// wheels sends value-changed actions (0x1000); setDate sends none. Other
// modes are drawn as the date mode.

#include <memory>
#include <optional>
#include <string>

#include "fnd/Date.h"
#include "ui/Control.h"

namespace ui {

class PickerView;

// The platform's values.
enum class DatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

class DatePicker : public Control {
public:
    // The years offered besides those of the date and the limits.
    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 2100;

    DatePicker();
    explicit DatePicker(const Rect& frame);
    ~DatePicker() override;
    std::string className() const override { return "DatePicker"; }

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode) { mode_ = mode; }

    // Now when the picker is made.
    fnd::Date date() const { return date_; }
    // Turns the wheels to the date (held within the limits).
    void setDate(fnd::Date date, bool animated = false);
    const std::optional<fnd::Date>& minimumDate() const { return minimumDate_; }
    const std::optional<fnd::Date>& maximumDate() const { return maximumDate_; }
    void setMinimumDate(std::optional<fnd::Date> date);
    void setMaximumDate(std::optional<fnd::Date> date);

    // A locale identifier or language tag ("en_US", "de", "zh-Hans"); empty
    // (the default) is the first preferred language.
    const std::string& locale() const { return locale_; }
    void setLocale(std::string identifier);
    // The wheels' fields, left to right: 'd', 'M' and 'y' in the locale's order.
    const std::string& componentOrder() const { return order_; }
    // The component of a field ('d', 'M', 'y'); -1 for another letter.
    int componentForField(char field) const;
    // The month's name in the locale's language (1-12).
    std::string monthName(int month) const;

    const std::shared_ptr<PickerView>& pickerView() const { return picker_; }
    void layoutSubviews() override;

    // Days of a month of the Gregorian calendar.
    static int daysInMonth(int year, int month);

private:
    class Wheels;
    friend class Wheels;
    void build();
    void reloadLocale();
    void showDate(bool animated);
    void wheelTurned();
    int firstYear() const;
    int lastYear() const;
    fnd::Date clamped(fnd::Date date) const;

    DatePickerMode mode_ = DatePickerMode::Date;
    fnd::Date date_;
    std::optional<fnd::Date> minimumDate_, maximumDate_;
    std::string locale_;
    std::string order_ = "Mdy";
    std::vector<std::string> months_;
    int shownYear_ = 0, shownMonth_ = 0;
    std::shared_ptr<Wheels> wheels_;
    std::shared_ptr<PickerView> picker_;
};

using DatePickerPtr = std::shared_ptr<DatePicker>;

}  // namespace ui
