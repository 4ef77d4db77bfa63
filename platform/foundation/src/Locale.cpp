/*
 * Turns ISO country codes into display names through ICU. The name is looked up in the given
 * language, or in the user's first preferred one, and then in English when that gives nothing.
 * Language tags are first converted to ICU locale IDs, and ICU's UTF-16 answers to UTF-8.
 */
#include "fnd/Locale.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>

#include "fnd/UserDefaults.h"

namespace fnd::locale {

namespace {

constexpr const char* kFallbackLanguage = "en";

// ICU's locale ID ("zh_Hans") of a language tag ("zh-Hans"); empty when it does not parse.
std::string localeID(const std::string& tag) {
    std::array<char, ULOC_FULLNAME_CAPACITY> id{};
    UErrorCode status = U_ZERO_ERROR;
    int32_t parsed = 0;
    const int32_t n = uloc_forLanguageTag(tag.c_str(), id.data(), static_cast<int32_t>(id.size()), &parsed, &status);
    // ICU reports a result that exactly fills the buffer, with no room for the terminator, as a
    // warning only, so the length is checked as well.
    if (U_FAILURE(status) || n <= 0 || n >= static_cast<int32_t>(id.size())) return {};
    return std::string(id.data(), static_cast<std::size_t>(n));
}

// The region's name in `displayLocale`; empty when ICU has no name in that
// language (it would answer in the process's default locale, or the code itself).
std::string displayCountry(const std::string& code, const std::string& displayLocale) {
    std::array<UChar, 256> name{};
    UErrorCode status = U_ZERO_ERROR;
    // The leading underscore leaves the language part empty: "DE" becomes "_DE", a region, where
    // "DE" alone would be read as a language.
    const std::string region = "_" + code;
    const int32_t length = uloc_getDisplayCountry(region.c_str(), displayLocale.c_str(), name.data(),
                                                  static_cast<int32_t>(name.size()), &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0 ||
        length >= static_cast<int32_t>(name.size()))
        return {};
    std::array<char, 1024> utf8{};
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &written, name.data(), length, &status);
    if (U_FAILURE(status) || written <= 0 || written >= static_cast<int32_t>(utf8.size())) return {};
    std::string out(utf8.data(), static_cast<std::size_t>(written));
    return out == code ? std::string() : out;
}

std::string firstPreferredLanguage() {
    // Only the first entry counts: if it is empty or not a string, the answer is "en" even when
    // later entries are usable.
    const Array languages = UserDefaults::standard().arrayForKey("AppleLanguages");
    if (!languages.empty() && languages.front().isString() && !languages.front().string().empty())
        return languages.front().string();
    return kFallbackLanguage;
}

}  // namespace

const std::vector<std::string>& isoCountryCodes() {
    // Built once, on the first call; the initialization is thread-safe.
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> out;
        for (const char* const* c = uloc_getISOCountries(); c && *c; ++c) out.emplace_back(*c);
        return out;
    }();
    return codes;
}

std::string countryName(const std::string& code) { return countryName(code, firstPreferredLanguage()); }

std::string countryName(const std::string& code, const std::string& language) {
    const auto& codes = isoCountryCodes();
    // The comparison is exact, so "de" gives an empty name where "DE" gives one.
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) return {};
    std::string name = displayCountry(code, localeID(language));
    if (name.empty()) name = displayCountry(code, kFallbackLanguage);
    return name;
}

}  // namespace fnd::locale
