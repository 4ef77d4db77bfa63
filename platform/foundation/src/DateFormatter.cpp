/*
 * Writes dates in the local time zone from letter patterns such as "yyyy-MM-dd", and works out the
 * preferred languages from the environment. A format call first breaks the date into calendar
 * fields, then walks the pattern, replacing each run of a known letter and copying the rest. Month
 * and weekday names are fixed English. The language list is a test's override if one is set,
 * guarded by a mutex; otherwise it is built anew from the environment on each call.
 */
#include "fnd/DateFormatter.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

#include "fnd/Singleton.h"

namespace fnd {

namespace {

// The public components plus the day of the year, which 'D' and 'Y' need.
struct Broken {
    DateComponents c;
    int yearDay = 0;  // 0-based day of the year
};

Broken breakDown(Date date) {
    // Milliseconds first, so 09.120 stored as 09.11999... still reads 120.
    const double seconds = date.timeIntervalSince1970();
    // The added 5e-4 is half a microsecond on this scale: it lifts 119.99999 to 120 but leaves
    // 119.9 at 119. NaN and infinities become the epoch.
    const double ms = std::isfinite(seconds) ? std::floor(seconds * 1000.0 + 5e-4) : 0.0;
    // Rounding down keeps the milliseconds positive before 1970: -0.25 s is -250 ms, which splits
    // into second -1 and 750 ms.
    double wholeSeconds = std::floor(ms / 1000.0);
    int millis = static_cast<int>(ms - wholeSeconds * 1000.0);
    if (millis < 0) millis = 0;
    if (millis > 999) millis = 999;
    // time_t holds every date the system writes; far dates are clamped.
    if (wholeSeconds > 67767976233316800.0) wholeSeconds = 67767976233316800.0;
    if (wholeSeconds < -67768040609740800.0) wholeSeconds = -67768040609740800.0;
    const std::time_t t = static_cast<std::time_t>(wholeSeconds);
    std::tm tm{};
    Broken b;
    if (!localtime_r(&t, &tm)) {
        const std::time_t zero = 0;  // beyond the zone tables: show the epoch, never garbage
        localtime_r(&zero, &tm);
    }
    b.c.year = tm.tm_year + 1900;
    b.c.month = tm.tm_mon + 1;
    b.c.day = tm.tm_mday;
    b.c.hour = tm.tm_hour;
    b.c.minute = tm.tm_min;
    b.c.second = tm.tm_sec;
    b.c.millisecond = millis;
    // tm counts from Sunday 0, the components from Sunday 1.
    b.c.weekday = tm.tm_wday + 1;
    b.yearDay = tm.tm_yday;
    return b;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// ISO 8601 week-based year: weeks start on Monday and week 1 holds the
// year's first Thursday.
int weekBasedYear(const Broken& b) {
    const int isoWeekday = b.c.weekday == 1 ? 7 : b.c.weekday - 1;  // Monday 1 ... Sunday 7
    // The year that holds this Thursday owns the week. Friday 1 January 2021 has yearDay 0 and
    // isoWeekday 5, so its Thursday is day -1 and the week belongs to 2020. Tuesday 31 December
    // 2024 gives 365 + 2 = 367, past the 366 days, so it belongs to 2025.
    const int thursdayYearDay = b.yearDay + (4 - isoWeekday);       // Thursday of this week
    if (thursdayYearDay < 0) return b.c.year - 1;
    if (thursdayYearDay >= (isLeap(b.c.year) ? 366 : 365)) return b.c.year + 1;
    return b.c.year;
}

// The width is a minimum, so longer numbers stay whole. The sign goes on after the zeros and is
// not counted: -5 at width 2 gives "-05".
std::string padded(long long value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// Two letters write the last two digits, 2024 as "24"; other counts only set a minimum width, so a
// single letter gives "2024". Adding 100 before the second modulo keeps negative years in range:
// -1 gives 99.
std::string year(int y, int count) {
    if (count == 2) return padded(((y % 100) + 100) % 100, 2);
    return padded(y, count);
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Four letters or more give the full name, fewer the first three characters, so "E" and "EEE" both
// write "Mon".
std::string name(const char* full, int count) {
    const std::string s = full;
    return count >= 4 ? s : s.substr(0, 3);
}

bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

DateComponents localComponents(Date date) { return breakDown(date).c; }

// A quote left open makes the rest of the pattern literal. Letters without a case in the switch
// are copied as they stand.
std::string DateFormatter::format(Date date) const {
    const Broken b = breakDown(date);
    const DateComponents& c = b.c;
    const std::string& p = pattern_;
    std::string out;
    std::size_t i = 0;
    while (i < p.size()) {
        const char ch = p[i];
        if (ch == '\'') {
            // 'text' is literal; '' is one quote, inside or outside quotes.
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            // Copies up to a single closing quote, taking a doubled one as text: 'o''clock' comes
            // out as o'clock.
            ++i;
            while (i < p.size()) {
                if (p[i] == '\'') {
                    if (i + 1 < p.size() && p[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += p[i++];
            }
            continue;
        }
        // Bytes of UTF-8 characters are not ASCII letters, so they pass through here unchanged.
        if (!isPatternLetter(ch)) {
            out += ch;
            ++i;
            continue;
        }
        // A run of one letter is one field and its length picks the style: "MMMM" is one field of
        // four, "HHmm" two fields of two.
        std::size_t j = i;
        while (j < p.size() && p[j] == ch) ++j;
        const int count = static_cast<int>(j - i);
        switch (ch) {
            case 'y': out += year(c.year, count); break;
            case 'Y': out += year(weekBasedYear(b), count); break;
            case 'M':
                // August is "8", "08", "Aug" or "August" for one to four letters.
                out += count >= 3 ? name(kMonths[c.month - 1], count) : padded(c.month, count);
                break;
            case 'd': out += padded(c.day, count); break;
            case 'H': out += padded(c.hour, count); break;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            case 'h': out += padded(c.hour % 12 == 0 ? 12 : c.hour % 12, count); break;
            case 'm': out += padded(c.minute, count); break;
            case 's': out += padded(c.second, count); break;
            case 'S': {
                // Fractional seconds, cut (not rounded) to the count of digits.
                std::string frac = padded(c.millisecond, 3);
                // 120 ms gives "1" for S, "12" for SS and "120000" for SSSSSS.
                if (count <= 3) frac.resize(static_cast<std::size_t>(count));
                else frac.append(static_cast<std::size_t>(count - 3), '0');
                out += frac;
                break;
            }
            case 'a': out += c.hour < 12 ? "AM" : "PM"; break;
            case 'E': out += name(kWeekdays[c.weekday - 1], count); break;
            case 'D': out += padded(b.yearDay + 1, count); break;
            default: out.append(p, i, static_cast<std::size_t>(count)); break;
        }
        i = j;
    }
    return out;
}

// An empty name unsets TZ, which brings back the system's zone. tzset is needed because
// localtime_r may go on using the zone read earlier. The change is process-wide, so no other
// thread should be using dates or the environment meanwhile.
void setTimeZoneForTesting(const std::string& tz) {
    if (tz.empty()) ::unsetenv("TZ");
    else ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
}

namespace {

// Built on first use, so the mutex and the override below are ready even for a call made during
// static initialisation.
std::mutex& languagesMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::vector<std::string>>& languagesOverride() {
    static std::optional<std::vector<std::string>> v;
    return v;
}

// "zh_CN.UTF-8" → "zh-Hans"; "ja_JP" → "ja"; "en_GB" → "en-GB".
std::string languageFromLocale(std::string locale) {
    // Modifier and encoding go first, so that "C.UTF-8" is recognised as plain "C" and gives
    // English.
    if (auto at = locale.find('@'); at != std::string::npos) locale.resize(at);
    if (auto dot = locale.find('.'); dot != std::string::npos) locale.resize(dot);
    if (locale.empty() || locale == "C" || locale == "POSIX") return "en";
    for (char& ch : locale)
        if (ch == '_') ch = '-';
    const std::size_t dash = locale.find('-');
    std::string language = locale.substr(0, dash);
    std::string region = dash == std::string::npos ? "" : locale.substr(dash + 1);
    for (char& ch : language) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A value such as "_US" has no language part; addUnique drops the empty result.
    if (language.empty()) return "";
    if (language == "zh") {
        if (region.empty() || region == "CN" || region == "SG" || region == "Hans" ||
            region.rfind("Hans-", 0) == 0)
            return "zh-Hans";
        if (region == "TW" || region == "Hant" || region.rfind("Hant-", 0) == 0) return "zh-Hant";
        return "zh-" + region;  // zh-HK, zh-MO keep their region
    }
    // Regional variants the platform lists as languages of their own.
    static const char* const kRegional[] = {"en-GB", "en-AU", "en-IN", "pt-PT", "es-MX", "fr-CA"};
    // Without a region this is "en-", which matches no entry, so the bare language is returned, as
    // it is for unlisted regions: "de_AT" gives "de".
    const std::string full = language + "-" + region;
    for (const char* r : kRegional)
        if (full == r) return full;
    return language;
}

// The first mention keeps its place, so the order of preference survives: "en_US:en:de" gives
// "en", then "de".
void addUnique(std::vector<std::string>& list, const std::string& language) {
    if (language.empty()) return;
    for (const auto& l : list)
        if (l == language) return;
    list.push_back(language);
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    {
        // The override is copied while the lock is held, so the caller's list does not change when
        // a test sets another.
        std::lock_guard<std::mutex> lock(languagesMutex());
        if (languagesOverride()) return *languagesOverride();
    }
    std::vector<std::string> result;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string s = list;
        std::size_t start = 0;
        while (start <= s.size()) {
            const std::size_t colon = s.find(':', start);
            const std::size_t end = colon == std::string::npos ? s.size() : colon;
            // Empty entries, as in "de::fr", are skipped.
            if (end > start) addUnique(result, languageFromLocale(s.substr(start, end - start)));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    if (result.empty()) {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            if (v && *v) {
                addUnique(result, languageFromLocale(v));
                // The first variable with a value decides, even if no language could be read from
                // it; the later ones are not asked.
                break;
            }
        }
    }
    if (result.empty()) result.push_back("en");
    return result;
}

void setPreferredLanguagesForTesting(std::vector<std::string> languages) {
    static std::once_flag hook;
    // One hook serves however many overrides are set. It is registered before the mutex is taken,
    // so the lock is not held while calling into the registry.
    std::call_once(hook, [] {
        // A test's languages end with the test.
        SingletonRegistry::instance().addResetHook([] {
            std::lock_guard<std::mutex> lock(languagesMutex());
            languagesOverride().reset();
        });
    });
    std::lock_guard<std::mutex> lock(languagesMutex());
    // An empty list means no override, so the environment counts again.
    if (languages.empty()) languagesOverride().reset();
    else languagesOverride() = std::move(languages);
}

}  // namespace fnd
