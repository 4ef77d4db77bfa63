/*
 * Asks ICU for the order of day, month and year in a locale and for its month names. Both
 * functions resolve the identifier through localeFor and have a fixed fallback, so callers get
 * three distinct field letters and twelve names whatever they pass.
 */
#include "DateLocale.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "fnd/DateFormatter.h"

namespace ui::datelocale {

namespace {

icu::Locale localeFor(const std::string& identifier) {
    std::string id = identifier;
    if (id.empty()) {
        auto languages = fnd::preferredLanguages();
        id = languages.empty() ? "en" : languages.front();
    }
    UErrorCode status = U_ZERO_ERROR;
    // Tags ("zh-Hans") and identifiers ("de_DE") both.
    std::string tag = id;
    // Language tags are separated by hyphens, so "de_DE" has to become "de-DE" before ICU parses
    // it.
    for (auto& c : tag)
        if (c == '_') c = '-';
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    // A tag that can't be parsed ends up as English instead of a bogus locale.
    if (U_FAILURE(status) || locale.isBogus()) return icu::Locale("en");
    return locale;
}

}  // namespace

std::string fieldOrder(const std::string& identifier) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kShort, localeFor(identifier)));
    // Only SimpleDateFormat can give its pattern. The cast also yields null when no format was
    // created, so one check covers both.
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return "Mdy";
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    std::string order;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        char16_t c = pattern.charAt(i);
        // Letters between apostrophes are literal text, not fields. A doubled apostrophe toggles
        // twice and leaves the state as it was.
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        char field = 0;
        if (c == u'd') field = 'd';
        else if (c == u'M' || c == u'L') field = 'M';
        else if (c == u'y' || c == u'Y' || c == u'u') field = 'y';
        // Only a field's first letter counts: "dd.MM.yy" gives "dMy" and "M/d/yy" gives "Mdy".
        if (field && order.find(field) == std::string::npos) order += field;
    }
    return order.size() == 3 ? order : std::string("Mdy");
}

std::vector<std::string> monthNames(const std::string& identifier) {
    std::vector<std::string> out;
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(localeFor(identifier), status);
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* names =
            symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
        // Stops at twelve even if the calendar has a thirteenth month.
        for (int32_t i = 0; names && i < count && i < 12; ++i) {
            std::string utf8;
            names[i].toUTF8String(utf8);
            out.push_back(utf8);
        }
    }
    // A partial list is dropped whole, so names and numbers never mix.
    if (out.size() != 12) {
        out.clear();
        for (int m = 1; m <= 12; ++m) out.push_back(std::to_string(m));
    }
    return out;
}

}  // namespace ui::datelocale
