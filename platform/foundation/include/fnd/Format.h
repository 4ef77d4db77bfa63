#pragma once
// printf-style formatting with "%@" for any value, as the system's texts use
// ("%@_dispatch_queue", "%@-%@", "%@.cah", "%04u", "%%%02X").

#include <string>
#include <string_view>
#include <vector>

#include "fnd/Value.h"

namespace fnd {

// Each argument is a Value; "%@" prints its description(), the numeric
// conversions (d i u x X o c f e g, with flags, width, precision and the
// length modifiers h hh l ll z) print numbers, "%s" strings, "%%" a percent.
// A missing argument prints nothing; a bad conversion is copied as is.
std::string formatv(std::string_view format, const std::vector<Value>& args);

template <class... Args>
std::string format(std::string_view fmt, Args&&... args) {
    return formatv(fmt, std::vector<Value>{Value(std::forward<Args>(args))...});
}

// Number reading in the manner of the platform's intValue/floatValue:
// leading blanks, an optional sign, digits up to the first other character;
// no digits gives 0.
int intValue(std::string_view text);
long long longLongValue(std::string_view text);
double doubleValue(std::string_view text);
float floatValue(std::string_view text);

// A text from outside (a file or folder name, a peer's bytes) made safe for
// one log line: control characters (C0, DEL, C1) and bytes that are not
// UTF-8 become "\xNN", a backslash "\\"; other UTF-8 passes as is.
std::string printable(std::string_view text);

}  // namespace fnd
