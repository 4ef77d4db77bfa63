#pragma once
// ISO country codes and their names in a language, from ICU's locale data.

#include <string>
#include <vector>

namespace fnd::locale {

// The two-letter ISO 3166 codes ICU knows, in ICU's order (read once).
const std::vector<std::string>& isoCountryCodes();

// The name of `code` ("DE") in the first preferred language (the first entry
// of the user default "AppleLanguages", "en" without one); empty for a code
// that is not one of isoCountryCodes() (upper case, as they are).
std::string countryName(const std::string& code);
// The same in a language given as a tag ("de", "zh-Hans", "pt-BR").
std::string countryName(const std::string& code, const std::string& language);

}  // namespace fnd::locale
