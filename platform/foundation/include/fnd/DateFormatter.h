#pragma once
// Date patterns in the current locale and time zone. Letters: yyyy (calendar
// year), YYYY (week-based year), MM, dd, HH (00-23), hh (01-12, no day half),
// mm, ss, SSS; other characters are literal, text in single quotes too.

#include <string>
#include <vector>

#include "fnd/Date.h"

namespace fnd {

struct DateComponents {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    int weekday = 0;  // 1 Sunday ... 7 Saturday
};

// Local-time components of a date.
DateComponents localComponents(Date date);

class DateFormatter {
public:
    explicit DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}
    std::string format(Date date) const;
    const std::string& pattern() const { return pattern_; }

private:
    std::string pattern_;
};

// Sets the process time zone (TZ) for tests; "" restores the system's.
void setTimeZoneForTesting(const std::string& tz);

// Preferred languages, first first ("en", "zh-Hans", ...), from LANGUAGE,
// LC_ALL, LC_MESSAGES or LANG; a test may override them.
std::vector<std::string> preferredLanguages();
void setPreferredLanguagesForTesting(std::vector<std::string> languages);

}  // namespace fnd
