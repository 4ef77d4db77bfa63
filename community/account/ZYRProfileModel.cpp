/*
 * Keeps a profile as one dictionary and computes the typed values from it on request. Replies
 * enter through updateWithData, which renames service fields to profile keys; getApiParam takes
 * the reverse path for a write. Both depend on class tables shared by the models and built by the
 * first call that needs them, so no set-up call is required. Index-based access checks the range
 * first and then turns the index into a key through a fixed array.
 */
#include "community/account/ZYRProfileModel.h"

#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "fnd/Container.h"
#include "fnd/DateFormatter.h"
#include "fnd/KeyedArchive.h"
#include "fnd/Locale.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "ui/Strings.h"

namespace {

// The position is the index: the order has to match ZYRProfileKeyIndex, where 4 is the e-mail.
// Moving an entry in one place alone makes getters read another field.
constexpr const char* kProfileKeyNames[] = {"username", "region",    "gender", "birthday", "email",
                                            "firstname", "lastname", "state",  "city",     "countrycode"};
// Taken from the array, so the range check follows when a name is added.
constexpr int kProfileKeyCount = static_cast<int>(std::size(kProfileKeyNames));
constexpr const char* kProfileKeyPrefix = "profile_";
constexpr const char* kProfileArchiveKey = "profile_dic";
constexpr const char* kProfileApiMapName = "ProfileApiMap";
constexpr const char* kApiCountryCodeField = "country_code";
constexpr const char* kApiCountryField = "country";
constexpr const char* kBirthdayFormat = "yyyy-MM-dd";
// Indexed by ZYRProfileGender and also the texts stored in the dictionary; changing one makes
// profiles saved with the old text read as not specific.
constexpr const char* kGenderTexts[] = {"male", "female", "not_specific"};
constexpr const char* kGenderStringKeys[] = {"profile_gender_male", "profile_gender_female",
                                             "profile_gender_not_specific"};

// Kept in one object so that a reset drops the tables together and no mix of old and new can
// remain.
struct ClassTables {
    fnd::Dictionary apiMap;                         // service field -> profile key
    std::map<std::string, std::string> reverseMap;  // profile key -> service field
    std::vector<std::string> countryCodes;
    std::map<std::string, std::string> countryNames;
};

// An empty slot means "not built". The function-local static is created on first use, so it does
// not depend on initialization order between sources.
std::unique_ptr<ClassTables>& tablesSlot() {
    static std::unique_ptr<ClassTables> slot;
    return slot;
}

const ClassTables& tables() {
    // Built on the main thread; the hook lets a reset application build them anew.
    static std::once_flag hook;
    // Registered once although the tables may be built several times. After the hook empties the
    // slot, the next call builds again, so a reference from tables() must not be kept across a
    // reset.
    std::call_once(hook, [] { fnd::SingletonRegistry::instance().addResetHook([] { tablesSlot().reset(); }); });
    auto& slot = tablesSlot();
    // The slot itself has no lock; call_once covers just the hook, so the main-thread rule has to
    // hold here.
    if (slot) return *slot;
    // Filled aside and moved into the slot last: an exception midway leaves the slot empty and the
    // next call starts afresh.
    auto built = std::make_unique<ClassTables>();
    const std::string path = fnd::bundle::pathForResource(kProfileApiMapName, "plist");
    // Without a readable list both maps stay empty until the next reset: updateWithData then
    // stores nothing and getApiParam returns an empty dictionary.
    if (auto list = path.empty() ? std::nullopt : fnd::plist::readFile(path); list && list->isDictionary()) {
        for (const auto& [field, key] : list->dictionary()) {
            // updateWithData calls string() on map entries without a check, so other types must be
            // kept out here.
            if (!key.isString()) continue;
            built->apiMap.set(field, key);
            // If two service fields share a profile key, both are accepted in replies, but the one
            // visited last is used for writes.
            built->reverseMap[key.string()] = field;
        }
    }
    built->countryCodes = fnd::locale::isoCountryCodes();
    for (const auto& code : built->countryCodes) built->countryNames[code] = fnd::locale::countryName(code);
    slot = std::move(built);
    return *slot;
}

bool inTable(int index) { return index >= 0 && index < kProfileKeyCount; }

// Without "@", find gives npos and substr returns the whole text: "ann@home" becomes "ann", "ann"
// stays as it is.
std::string upToAt(const std::string& s) { return s.substr(0, s.find('@')); }

// Compares byte by byte after checking the lengths, which keeps other[i] in range. The casts
// matter because tolower is undefined for negative char values.
bool sameIgnoringCase(const std::string& a, const char* b) {
    const std::string_view other(b);
    if (a.size() != other.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// At most `most` digits from `at`; false for none, or when a further digit follows.
bool readNumber(const std::string& s, std::size_t& at, std::size_t most, int& out) {
    // Remembered to tell "no digit" from "some digits"; `at` itself moves on even when the result
    // is false.
    std::size_t start = at;
    out = 0;
    while (at < s.size() && at - start < most && std::isdigit(static_cast<unsigned char>(s[at])))
        out = out * 10 + (s[at++] - '0');
    // With most = 2, "071" stops after "07", sees another digit and fails, while "7" passes as 7.
    return at > start && (at == s.size() || !std::isdigit(static_cast<unsigned char>(s[at])));
}

// The month has to be 1 to 12, or the array is read out of bounds; the caller checks that first.
// Century years need division by 400: 2000 is a leap year, 1900 is not.
int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "yyyy-MM-dd" as a local date (midnight); none for anything else.
std::optional<fnd::Date> parseBirthday(const std::string& s) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0;
    // The size test comes before s[at++], which both reads the dash and steps over it. Shorter
    // numbers pass too: "1990-2-3" reads as 3 February 1990.
    if (!readNumber(s, at, 4, year) || at >= s.size() || s[at++] != '-') return std::nullopt;
    if (!readNumber(s, at, 2, month) || at >= s.size() || s[at++] != '-') return std::nullopt;
    // The position has to be at the end, so trailing text such as a time is refused.
    if (!readNumber(s, at, 2, day) || at != s.size()) return std::nullopt;
    // The order matters: the month is checked before daysInMonth uses it. 2023-02-29 fails because
    // 29 exceeds 28.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    return fnd::Date::fromLocal(year, month, day);
}

}  // namespace

ZYRProfileModel::ZYRProfileModel() { initKeyNames(); }

// Takes the dictionary as given, without checking keys or value types; the getters do that when
// they read.
ZYRProfileModel::ZYRProfileModel(fnd::Dictionary profileDic) : profileDic_(std::move(profileDic)) { initKeyNames(); }

// Unreadable bytes, a missing entry and an entry of another type end alike in none. `dic` points
// into `root`, so the dictionary is copied out before `root` goes away.
std::optional<ZYRProfileModel> ZYRProfileModel::unarchive(fnd::ByteView bytes) {
    auto root = fnd::archive::unarchive(bytes);
    const fnd::Value* dic = root ? root->find(kProfileArchiveKey) : nullptr;
    if (!dic || !dic->isDictionary()) return std::nullopt;
    return ZYRProfileModel(dic->dictionary());
}

// Wraps the dictionary under the key unarchive looks for; changing that key makes existing
// archives unreadable.
fnd::Data ZYRProfileModel::archive() const {
    fnd::Dictionary root;
    root.set(kProfileArchiveKey, fnd::Value(profileDic_));
    return fnd::archive::archive(root);
}

void ZYRProfileModel::initKeyNames() { tables(); }

std::optional<std::string> ZYRProfileModel::getName(int index) {
    if (!inTable(index)) return std::nullopt;
    return std::string(kProfileKeyNames[index]);
}

std::optional<std::string> ZYRProfileModel::getKey(int index) {
    if (!inTable(index)) return std::nullopt;
    return kProfileKeyPrefix + std::string(kProfileKeyNames[index]);
}

// Callers that read or write the dictionary check the index or pass a constant, so the empty key
// is not used for a lookup.
std::string ZYRProfileModel::profileKey(int index) { return getKey(index).value_or(std::string()); }

std::string ZYRProfileModel::getLocalizedName(int index) {
    const auto key = getKey(index);
    return key ? ui::localizedString(*key) : std::string();
}

// The match is exact, including case.
std::optional<std::string> ZYRProfileModel::getLocalizedCountryName(const std::string& code) {
    const auto& names = tables().countryNames;
    const auto it = names.find(code);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> ZYRProfileModel::getCountryCodeArray() { return tables().countryCodes; }

// Missing and non-text values both become none, but an empty text is returned as such, so callers
// that care test for it.
std::optional<std::string> ZYRProfileModel::text(const std::string& key) const {
    const fnd::Value* v = profileDic_.find(key);
    if (!v || !v->isString()) return std::nullopt;
    return v->string();
}

std::optional<std::string> ZYRProfileModel::getStringValueByIndex(int index) const {
    if (!inTable(index)) return std::nullopt;
    // The first three are computed: the username and region entries in the dictionary are not read
    // here, and the gender gives its localized label instead of the stored text.
    switch (index) {
        case ZYRProfileKeyUsername: return getUserDisplayName();
        case ZYRProfileKeyRegion: return getCountryName();
        case ZYRProfileKeyGender: return getGender();
        default: return text(profileKey(index));
    }
}

std::optional<fnd::Value> ZYRProfileModel::getObjectValueByIndex(int index) const {
    if (!inTable(index)) return std::nullopt;
    // Relies on the computed fields having the lowest indexes, 0 to 2; a computed field added
    // later with a higher index would need its own case.
    if (index <= ZYRProfileKeyGender) {
        auto s = getStringValueByIndex(index);
        if (!s) return std::nullopt;
        return fnd::Value(std::move(*s));
    }
    const fnd::Value* v = profileDic_.find(profileKey(index));
    if (!v || !(v->isString() || v->isArray() || v->isDictionary())) return std::nullopt;
    return *v;
}

void ZYRProfileModel::setObject(const fnd::Value& value, int index) {
    // The region is derived from the country code, so a stored one would not be read by the
    // getters; the gender goes through setGenderEnum, which limits it to the known texts.
    if (!inTable(index) || index == ZYRProfileKeyRegion || index == ZYRProfileKeyGender || value.isNull()) return;
    profileDic_.set(profileKey(index), value);
}

void ZYRProfileModel::updateWithData(const fnd::Dictionary& data) {
    const auto& map = tables().apiMap;
    for (const auto& [field, value] : data) {
        const fnd::Value* key = map.find(field);
        // A null or a number in a reply is skipped, so it does not erase the value already held.
        if (!key || !(value.isString() || value.isArray() || value.isDictionary())) continue;
        profileDic_.set(key->string(), value);
    }
}

fnd::Dictionary ZYRProfileModel::getApiParam() const {
    const auto& reverse = tables().reverseMap;
    const std::string regionKey = profileKey(ZYRProfileKeyRegion);
    fnd::Dictionary out;
    for (const auto& [key, value] : profileDic_) {
        if (key == regionKey) continue;
        // Keys without a service field, such as those added locally, are left out of the write.
        const auto it = reverse.find(key);
        if (it == reverse.end()) continue;
        // The service name differs between reading and writing: a value received as "country_code"
        // goes out as "country".
        out.set(it->second == kApiCountryCodeField ? std::string(kApiCountryField) : it->second, value);
    }
    return out;
}

std::optional<std::string> ZYRProfileModel::getUserDisplayName() const {
    // An empty show name counts as missing and falls through to the first and last name.
    if (auto show = text(kZYRProfileShowNameKey); show && !show->empty()) return upToAt(*show);
    auto first = text(profileKey(ZYRProfileKeyFirstname)), last = text(profileKey(ZYRProfileKeyLastname));
    const bool hasFirst = first && !first->empty(), hasLast = last && !last->empty();
    if (hasFirst && hasLast) return *first + " " + *last;
    if (hasFirst) return *first;
    if (hasLast) return *last;
    if (auto email = text(profileKey(ZYRProfileKeyEmail))) return upToAt(*email);
    return std::nullopt;
}

ZYRProfileGender ZYRProfileModel::getGenderEnum() const {
    const auto gender = text(profileKey(ZYRProfileKeyGender));
    if (gender && sameIgnoringCase(*gender, kGenderTexts[ZYRProfileGenderMale])) return ZYRProfileGenderMale;
    if (gender && sameIgnoringCase(*gender, kGenderTexts[ZYRProfileGenderFemale])) return ZYRProfileGenderFemale;
    return ZYRProfileGenderNotSpecific;
}

// Folds unknown numbers before the array is indexed: 5 becomes 2 and stores "not_specific".
void ZYRProfileModel::setGenderEnum(int gender) {
    const bool known = gender == ZYRProfileGenderMale || gender == ZYRProfileGenderFemale;
    const int which = known ? gender : ZYRProfileGenderNotSpecific;
    profileDic_.set(profileKey(ZYRProfileKeyGender), fnd::Value(kGenderTexts[which]));
}

// getGenderEnum returns 0, 1 or 2, so the index stays inside the array.
std::string ZYRProfileModel::getGender() const { return ui::localizedString(kGenderStringKeys[getGenderEnum()]); }

std::optional<fnd::Date> ZYRProfileModel::getBirthday() const {
    const auto value = text(profileKey(ZYRProfileKeyBirthday));
    if (!value || value->empty()) return std::nullopt;
    return parseBirthday(*value);
}

// Clearing stores an empty text and keeps the key, so getApiParam can still send the cleared
// field; getBirthday reads it back as none.
void ZYRProfileModel::setBirthday(std::optional<fnd::Date> birthday) {
    profileDic_.set(profileKey(ZYRProfileKeyBirthday),
                    fnd::Value(birthday ? fnd::DateFormatter(kBirthdayFormat).format(*birthday) : std::string()));
}

std::optional<std::string> ZYRProfileModel::getCountryName() const {
    const auto code = text(profileKey(ZYRProfileKeyCountrycode));
    if (!code) return std::nullopt;
    return getLocalizedCountryName(*code);
}
