#include "ZYRMidware/ZYRTool/ZYRDateTool.h"

#include "fnd/DateFormatter.h"

std::string formatString(fnd::Date date) {
    static const fnd::DateFormatter formatter(kZYRDateFormatPattern);
    return formatter.format(date);
}

std::string fileString(fnd::Date date) {
    static const fnd::DateFormatter formatter(kZYRDateFilePattern);
    return formatter.format(date);
}

std::string logString(fnd::Date date) {
    static const fnd::DateFormatter formatter(kZYRDateLogPattern);
    return formatter.format(date);
}

std::string formatDate() { return formatString(fnd::Date::now()); }
