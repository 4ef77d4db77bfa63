#pragma once
// Date texts of file names and log lines, in the current locale and time
// zone. File names use the calendar year and the 24-hour clock, so that a
// name sorts with the moment it names.

#include <string>

#include "fnd/Date.h"

inline constexpr const char* kZYRDateFormatPattern = "yyyy-MM-dd[HH][mm][ss][SSS]";
inline constexpr const char* kZYRDateFilePattern = "yyyy-MM-dd[HH][mm][ss](SSS)";
inline constexpr const char* kZYRDateLogPattern = "yyyy-MM-dd HH:mm:ss.SSS";

// 2015-06-01[14][05][09][120]
std::string formatString(fnd::Date date);
// 2015-06-01[14][05][09](120)
std::string fileString(fnd::Date date);
// 2015-06-01 14:05:09.120
std::string logString(fnd::Date date);
// The current time in the formatString pattern.
std::string formatDate();
