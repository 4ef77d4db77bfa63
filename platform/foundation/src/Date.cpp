/*
 * Makes dates from the wall clock or from local calendar fields, which mktime turns into seconds
 * since 1970.
 */
#include "fnd/Date.h"

#include <ctime>

#include "fnd/Clock.h"

namespace fnd {

Date Date::now() { return Date(Clock::current().wallNow()); }

Date Date::fromLocal(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 leaves it to mktime whether daylight saving applies at that time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    return Date(static_cast<double>(t) + millisecond / 1000.0);
}

}  // namespace fnd
