#include "ZYRMidware/ZYRTool/ZYRDateTool.h"

#include "fnd/DateFormatter.h"

// The formatters are never destroyed: link threads may still log while the
// process exits.

std::string formatString(fnd::Date date) {
    static const auto* formatter = new fnd::DateFormatter(kZYRDateFormatPattern);
    return formatter->format(date);
}

std::string fileString(fnd::Date date) {
    static const auto* formatter = new fnd::DateFormatter(kZYRDateFilePattern);
    return formatter->format(date);
}

std::string logString(fnd::Date date) {
    static const auto* formatter = new fnd::DateFormatter(kZYRDateLogPattern);
    return formatter->format(date);
}

std::string formatDate() { return formatString(fnd::Date::now()); }
