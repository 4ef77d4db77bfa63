#pragma once
// What the date picker takes from the locale data (ICU's headers stay in
// DateLocale.cpp, compiled alone).

#include <string>
#include <vector>

namespace ui::datelocale {

// 'd', 'M' and 'y' in the order of the locale's short date pattern; "Mdy"
// when the locale has none. An empty identifier is the first preferred language.
std::string fieldOrder(const std::string& locale);
// The twelve stand-alone month names in the locale's language; "1" to "12"
// when it has none.
std::vector<std::string> monthNames(const std::string& locale);

}  // namespace ui::datelocale
