/*
 * Maps the model's entities to SQLite tables and keeps their rows in memory as shared objects.
 * Opening judges the file's schema against the model before creating or extending tables. A fetch
 * turns rows into objects and hands back the live object already registered for a row, while
 * edits, inserts and deletions wait in memory until a save writes them in one transaction. Values
 * stay in whatever kind they were set and are converted when read by a typed getter or bound to a
 * statement. With an undo manager attached, the same edits are also recorded as steps, which undo
 * and redo play backwards through the ordinary editing calls.
 */
#include "persistence/ZYRManagedObjectContext.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "persistence/ZYRUndoManager.h"

namespace {

// Identifiers come from the model only; quoting keeps names like "index" legal.
std::string quoted(const std::string& name) {
    // A quote inside the name is doubled, as SQL asks: a"b becomes "a""b". Without that the name
    // would end early and the rest would be read as SQL.
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// The names double as SQLite affinities: openStore compares them directly with what affinityOf
// returns for an existing column, so a new name here must also be one that affinityOf can give
// back.
const char* columnType(ZYRAttributeType type) {
    switch (type) {
        case ZYRAttributeType::String: return "TEXT";
        case ZYRAttributeType::Int32:
        case ZYRAttributeType::Int64:
        case ZYRAttributeType::Boolean: return "INTEGER";
        case ZYRAttributeType::Double:
        case ZYRAttributeType::Float:
        case ZYRAttributeType::Date: return "REAL";
        case ZYRAttributeType::Binary: return "BLOB";
    }
    return "TEXT";
}

// Works byte by byte. The cast matters because tolower is undefined for negative values, which a
// plain char above 0x7F may be.
std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// SQLite's rules for the affinity of a declared column type.
std::string affinityOf(const std::string& declared) {
    // The order of the tests decides, as it does in SQLite: VARCHAR(20) gives TEXT, but a type
    // containing both "char" and "int" is INTEGER because "int" is tried first. DECIMAL falls
    // through to NUMERIC, which columnType never returns, so such a column fits no attribute.
    const std::string type = lowered(declared);
    auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
    if (has("int")) return "INTEGER";
    if (has("char") || has("clob") || has("text")) return "TEXT";
    if (type.empty() || has("blob")) return "BLOB";
    if (has("real") || has("floa") || has("doub")) return "REAL";
    return "NUMERIC";
}

// Dates and booleans count as numbers too. fetchRows uses this to leave out the cast in a numeric
// sort.
bool isNumber(ZYRAttributeType type) {
    return type != ZYRAttributeType::String && type != ZYRAttributeType::Binary;
}

// The numeric prefix of a text, as the platform's doubleValue reads it.
double numberOfText(std::string_view text) {
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first. It
    // stops at the first character that does not fit: " +12.5abc" gives 12.5, and "abc" leaves the
    // 0 that `out` started with.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double out = 0;
    std::from_chars(text.data() + i, text.data() + text.size(), out);
    return out;
}

// Truncated toward zero and held within range (a cast out of range is undefined).
std::int64_t integerOfDouble(double d) {
    // NaN fails both range comparisons below and would reach the cast, so it is taken out first.
    if (std::isnan(d)) return 0;
    // The largest int64 has no exact double: this literal rounds up to 2^63, the first value out
    // of range, so the test must be >= and not >. 3.9 passes through and becomes 3, -3.9 becomes
    // -3.
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(d);
}

// to_chars gives the shortest text that reads back as the same double, independent of the locale:
// 3.0 becomes "3" and 0.1 becomes "0.1". That text is far shorter than the buffer, so the result's
// error code is not looked at.
std::string shortestText(double d) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

// ---- "like[cd]"

// Base letters of U+00C0-U+00FF and U+0100-U+017F; '.' keeps the letter
// (lower-cased where it has a lower case, see fold).
constexpr char kLatin1[] = "aaaaaa.ceeeeiiii.nooooo.ouuuuy.."
                           "aaaaaa.ceeeeiiii.nooooo.ouuuuy.y";
constexpr char kLatinExtendedA[] = "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii..jjkk.llllllllll"
                                   "nnnnnn...oooooo..rrrrrrsssssssstttttt" "uuuuuuuuuuuuwwyyyzzzzzzs";
// The sizes include the closing NUL: 64 + 1 and 128 + 1. fold indexes the tables by code point, so
// one letter lost in an edit would shift the meaning of those after it.
static_assert(sizeof kLatin1 == 65 && sizeof kLatinExtendedA == 129, "one letter per code point");

// 0 for a character that folds away (a combining mark).
char32_t fold(char32_t c) {
    // Gives lower case without diacritics: É (U+00C9) is index 9 of the first table and becomes
    // 'e'. The result 0 tells zyrLikeMatches to drop the character, so that an e followed by a
    // combining accent equals the single character é.
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0x300 && c <= 0x36F) return 0;
    if (c >= 0xC0 && c <= 0xFF) {
        char base = kLatin1[c - 0xC0];
        if (base != '.') return char32_t(base);
        // In this range a capital lies 0x20 below its small letter, so Æ (0xC6) becomes æ (0xE6).
        // Other characters marked '.', such as the sign × at 0xD7, stay as they are.
        return (c == 0xC6 || c == 0xD0 || c == 0xDE) ? c + 0x20 : c;  // Æ Ð Þ
    }
    if (c >= 0x100 && c <= 0x17F) {
        char base = kLatinExtendedA[c - 0x100];
        if (base != '.') return char32_t(base);
        // Here the small letter directly follows its capital, hence + 1 where the range above
        // needs + 0x20: 0x152 becomes 0x153.
        return (c == 0x132 || c == 0x14A || c == 0x152) ? c + 1 : c;  // Ĳ Ŋ Œ
    }
    return c;
}

// A byte that starts no well-formed sequence stands for itself, above every
// code point, so that it matches only the same byte.
std::vector<char32_t> codePoints(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The leading bits give the sequence's length. 0 marks a byte that cannot start one, such
        // as a stray continuation byte.
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        // A sequence cut off by the end of the text is refused here, before the loop could read
        // past it.
        bool good = length > 0 && i + std::size_t(length) <= s.size();
        for (int k = 1; good && k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + std::size_t(k)]);
            good = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // The least code point each length may encode, indexed by length. It refuses overlong
        // forms: the bytes C0 AF decode to 0x2F, below the 0x80 a two-byte sequence must reach.
        // Surrogates and values above 0x10FFFF are refused as well.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        good = good && c >= kLeast[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!good) {
            out.push_back(0x110000 + b);
            ++i;
            continue;
        }
        out.push_back(c);
        i += std::size_t(length);
    }
    return out;
}

// SQL: zyr_like_cd(pattern, value). NULL reads as "", as `valueForKey` has
// it, so that a fetch and `evaluateWithObject` agree.
void likeFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The text is asked for before the byte count, since the first call may convert the value and
    // so change its length. The views point into SQLite's own values and are used only during this
    // call.
    auto text = [](sqlite3_value* v) {
        const auto* p = sqlite3_value_text(v);
        return std::string_view(p ? reinterpret_cast<const char*>(p) : "", std::size_t(sqlite3_value_bytes(v)));
    };
    const std::string_view pattern = text(argv[0]);
    sqlite3_result_int(ctx, zyrLikeMatches(pattern, text(argv[1])) ? 1 : 0);
}

// Holds a prepared statement for the length of a scope. One it prepared itself is finalized at the
// end; one from the context's cache is only reset, because the cache owns it. Parameters count
// from 1 and result columns from 0.
class Statement {
public:
    // A failed prepare leaves the handle null, which ok() reports. The caller has to ask before
    // relying on the results.
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
    // One of the context's prepared statements, reset for another use.
    explicit Statement(sqlite3_stmt* cached) : stmt_(cached), owned_(false) {}
    ~Statement() {
        // A reset ends a running statement but leaves its bindings in place; the context's
        // statement() clears those before the next use.
        if (owned_) sqlite3_finalize(stmt_);
        else if (stmt_) sqlite3_reset(stmt_);
    }
    // Two copies would both finalize or reset the same handle.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return stmt_ != nullptr; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string can be
    // bound here. The explicit length keeps NUL bytes inside the text.
    void bind(int i, const std::string& text) { sqlite3_bind_text(stmt_, i, text.data(), int(text.size()), SQLITE_TRANSIENT); }
    void bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    void bind(int i, const std::vector<std::uint8_t>& bytes) {
        // A zero-length blob, not NULL: an empty value reads back empty.
        sqlite3_bind_blob(stmt_, i, bytes.empty() ? "" : static_cast<const void*>(bytes.data()), int(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void bindNull(int i) { sqlite3_bind_null(stmt_, i); }
    int step() { return sqlite3_step(stmt_); }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    // A typed column's value as it is stored (a number column may still hold
    // a text SQLite could not convert).
    ZYRAttributeValue value(int col) const {
        switch (sqlite3_column_type(stmt_, col)) {
            case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(stmt_, col));
            case SQLITE_FLOAT: return sqlite3_column_double(stmt_, col);
            case SQLITE_TEXT: return text(col);
            case SQLITE_BLOB: {
                const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
                // For an empty blob SQLite returns a null pointer and length 0, which makes an
                // empty range and so an empty vector, distinct from the monostate of NULL.
                return std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt_, col));
            }
            default: return std::monostate{};
        }
    }
    std::string text(int col) const {
        // As in likeFunction, the text comes before its length, so that the length belongs to the
        // converted form. NULL becomes "".
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(stmt_, col))) : "";
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_ = true;
};

// A value read as each kind, as the object's typed getters read it.
std::string textOfValue(const ZYRAttributeValue& v) {
    // An unset value gives "". Bytes are taken over one for one as characters, without any check
    // that they form text.
    if (const auto* text = std::get_if<std::string>(&v)) return *text;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return shortestText(*d);
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&v)) return std::string(bytes->begin(), bytes->end());
    return {};
}

double doubleOfValue(const ZYRAttributeValue& v) {
    // Strings and bytes go through the numeric prefix of their text, so a stored "12 km" reads as
    // 12 and an unset value as 0.
    if (const auto* i = std::get_if<std::int64_t>(&v)) return double(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (std::holds_alternative<std::monostate>(v)) return 0;
    return numberOfText(textOfValue(v));
}

std::int64_t int64OfValue(const ZYRAttributeValue& v) {
    // An integer is returned directly because a detour through double loses digits above 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return integerOfDouble(doubleOfValue(v));
}

// An attribute's value in its declared kind; a string attribute binds its
// text ("" when never set) as it always has.
void bindValue(Statement& stmt, int index, ZYRAttributeType type, const ZYRAttributeValue& value) {
    // Strings come before the NULL test below, since an unset string is written as "" and an unset
    // value of another kind as NULL.
    if (type == ZYRAttributeType::String) {
        if (const auto* text = std::get_if<std::string>(&value)) return stmt.bind(index, *text);
        return stmt.bind(index, textOfValue(value));
    }
    if (std::holds_alternative<std::monostate>(value)) return stmt.bindNull(index);
    switch (type) {
        case ZYRAttributeType::Int32:
            // Keeps the low 32 bits, just as int32ForKey does, so a value reads the same before
            // and after it is saved: 4294967297 becomes 1 and 2147483648 becomes -2147483648.
            return stmt.bind(index, std::int64_t(std::int32_t(std::uint32_t(std::uint64_t(int64OfValue(value))))));
        case ZYRAttributeType::Int64: return stmt.bind(index, int64OfValue(value));
        // Compared as a double and not as an integer, so that 0.5 is stored as 1 and not truncated
        // to 0.
        case ZYRAttributeType::Boolean: return stmt.bind(index, std::int64_t(doubleOfValue(value) != 0 ? 1 : 0));
        case ZYRAttributeType::Double:
        case ZYRAttributeType::Date: return stmt.bind(index, doubleOfValue(value));
        // The round trip through float stores the precision the declared kind has: 0.1 is written
        // as about 0.100000001490116.
        case ZYRAttributeType::Float: return stmt.bind(index, double(float(doubleOfValue(value))));
        case ZYRAttributeType::Binary: {
            if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) return stmt.bind(index, *bytes);
            const std::string text = textOfValue(value);
            return stmt.bind(index, std::vector<std::uint8_t>(text.begin(), text.end()));
        }
        case ZYRAttributeType::String: break;
    }
}

}  // namespace

ZYRAttributeType ZYREntityDescription::typeOfAttribute(const std::string& attribute) const {
    // An attribute without a declared type counts as a string, and therefore gets a TEXT column.
    auto it = types.find(attribute);
    return it == types.end() ? ZYRAttributeType::String : it->second;
}

const ZYRAttributeValue& ZYRManagedObject::objectForKey(const std::string& key) const {
    // Unset keys share one static empty value, so a reference can be returned in either case. A
    // reference to a set value sees later changes to that key.
    static const ZYRAttributeValue kNothing;
    auto it = values_.find(key);
    return it == values_.end() ? kNothing : it->second;
}

void ZYRManagedObject::setObjectForKey(const std::string& key, ZYRAttributeValue value) {
    auto it = values_.find(key);
    // Setting an equal value, or clearing a key that was never set, does nothing at all: the
    // object does not become changed, and no undo entry or UPDATE follows from it.
    if (it == values_.end() ? std::holds_alternative<std::monostate>(value) : it->second == value) return;
    // Must come before the assignment: the old value is passed as a reference into values_, and
    // `value` is moved from below. An object whose context is gone still takes the value, only
    // unrecorded.
    if (auto context = context_.lock()) context->recordChange(*this, key, objectForKey(key), value);
    if (it == values_.end()) values_.emplace(key, std::move(value));
    else it->second = std::move(value);
    changed_ = true;
}

std::optional<double> ZYRManagedObject::dateForKey(const std::string& key) const {
    // Tells an unset date from the date 0, which doubleForKey alone would give for both.
    if (std::holds_alternative<std::monostate>(objectForKey(key))) return std::nullopt;
    return doubleForKey(key);
}

std::string ZYRManagedObject::valueForKey(const std::string& key) const { return textOfValue(objectForKey(key)); }

void ZYRManagedObject::setValueForKey(const std::string& key, std::string value) {
    // The text is kept as text whatever the attribute's type. "12" set on an Int64 attribute stays
    // a string in memory until bindValue writes the integer 12.
    setObjectForKey(key, std::move(value));
}

double ZYRManagedObject::doubleForKey(const std::string& key) const { return doubleOfValue(objectForKey(key)); }

std::int64_t ZYRManagedObject::int64ForKey(const std::string& key) const { return int64OfValue(objectForKey(key)); }

std::int32_t ZYRManagedObject::int32ForKey(const std::string& key) const {
    // The steps through unsigned types drop the upper 32 bits, so a large value wraps instead of
    // being held at the limit.
    return std::int32_t(std::uint32_t(std::uint64_t(int64ForKey(key))));
}

std::vector<std::uint8_t> ZYRManagedObject::dataForKey(const std::string& key) const {
    // Bytes are returned as stored; another kind gives the bytes of its text form, so the integer
    // 12 yields the two characters '1' and '2'.
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&objectForKey(key))) return *bytes;
    const std::string text = valueForKey(key);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The pattern must cover the whole text, not a part of it: "Café*" matches "cafeteria", while
// "cafe" alone does not. Both sides are decoded and folded first, then compared character by
// character.
bool zyrLikeMatches(std::string_view patternText, std::string_view text) {
    // The pattern as folded characters, wildcards apart (kOne, kAny stand
    // outside every code point and every byte stand-in).
    constexpr char32_t kOne = 0x200000, kAny = 0x200001;
    std::vector<char32_t> pattern;
    const auto raw = codePoints(patternText);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char32_t c = raw[i];
        // Wildcards are recognised before folding. A backslash makes the next character literal,
        // so \* matches a star; a backslash at the very end has nothing to escape and stands for
        // itself.
        if (c == '*') c = kAny;
        else if (c == '?') c = kOne;
        else if (c == '\\' && i + 1 < raw.size()) c = fold(raw[++i]);
        else c = fold(c);
        // A folded 0 is a combining mark. It is dropped here as it is in the subject, otherwise it
        // would take up a position that the other side lacks.
        if (c) pattern.push_back(c);
    }
    std::vector<char32_t> subject;
    for (char32_t c : codePoints(text))
        if (char32_t f = fold(c)) subject.push_back(f);

    // Greedy with one step back to the last `*`: linear in practice, never exponential.
    std::size_t p = 0, t = 0, star = std::string::npos, starAt = 0;
    // For "a*bc" against "abxbc": 'a' matches, the star is noted, 'b' matches, then 'x' fails
    // against 'c'. The star takes in 'b', then 'x', and from the second 'b' on the rest matches.
    while (t < subject.size()) {
        if (p < pattern.size() && pattern[p] != kAny && (pattern[p] == kOne || pattern[p] == subject[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == kAny) {
            // The star first stands for nothing. `starAt` holds where the text after it is being
            // tried, so that a later mismatch can return there.
            star = p++;
            starAt = t;
        } else if (star != std::string::npos) {
            // Lets the last star swallow one more character and tries the rest of the pattern
            // again. Earlier stars need no second try, since the last one can take up whatever
            // they would have.
            p = star + 1;
            t = ++starAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kAny) ++p;
    // Only stars may be left over, as they match nothing too. An empty pattern therefore matches
    // just a text that is empty after folding.
    return p == pattern.size();
}

bool ZYRPredicate::evaluateWithObject(const ZYRManagedObject& object) const {
    // Judges the object's values in memory, unsaved edits included. Equal compares the exact
    // bytes, so case and accents count there, unlike in the other operator.
    const std::string text = object.valueForKey(key);
    return op == ZYRPredicateOperator::Equal ? text == value : zyrLikeMatches(value, text);
}

// Always returns a context, even when opening fails. Failure shows in the error text and in the
// missing database handle, which later makes fetches come back empty and saves return false.
std::shared_ptr<ZYRManagedObjectContext> ZYRManagedObjectContext::open(const std::string& path,
                                                                       std::vector<ZYREntityDescription> model,
                                                                       ZYRStoreOptions options) {
    std::shared_ptr<ZYRManagedObjectContext> context(new ZYRManagedObjectContext);
    context->path_ = path;
    context->model_ = std::move(model);
    // Only a file is a store: SQLite would wait for ever on a FIFO's first read.
    struct stat info {};
    // A failing stat is let through, since a path that does not exist yet is where SQLite creates
    // a new store.
    if (path != kInMemoryPath && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        context->fail("the store is not a file");
        return context;
    }
    if (!context->openStore(options)) {
        // Statements go before the handle, because sqlite3_close refuses to close a connection
        // that still has any. The error text stays for the caller.
        for (auto& [sql, stmt] : context->statements_) sqlite3_finalize(stmt);
        context->statements_.clear();
        sqlite3_close(context->db_);
        context->db_ = nullptr;
    }
    return context;
}

std::shared_ptr<ZYRManagedObjectContext> ZYRManagedObjectContext::openInMemory(std::vector<ZYREntityDescription> model) {
    return open(kInMemoryPath, std::move(model));
}

bool ZYRManagedObjectContext::openStore(ZYRStoreOptions options) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Kept even when opening failed: SQLite usually supplies a handle then too. fail() reads its
    // message, and open() has to close it.
    db_ = db;
    if (rc != SQLITE_OK) return fail("cannot open the store");
    // Another connection's lock is waited for up to 250 milliseconds before a statement gives up.
    sqlite3_busy_timeout(db, 250);
    // A quoted name of no column would read as that text: a missing column
    // must fail a read, not give the column's name as values.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The match is ours: SQLite's LIKE knows % and _ and no diacritics.
    sqlite3_create_function_v2(db, "zyr_like_cd", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction,
                               nullptr, nullptr, nullptr);
    auto refuse = [&](const std::string& what) {
        // Unlike fail(), this adds no SQLite message: the refusal is our own judgement, and the
        // last SQLite call may well have succeeded.
        error_ = path_ + ": " + what;
        return false;
    };

    // Everything is read and judged before anything is written, so that a
    // file that is no store of the model stays as it was.
    struct Thing {
        std::string type, sql;
    };
    std::map<std::string, Thing> things;  // by lower-cased name: SQLite's names ignore case
    {
        // SQLite opens files lazily, so this is the first real read. A file that is not a database
        // is found out here and not by the open call.
        Statement schema(db, "SELECT type, name, sql FROM sqlite_master");
        if (!schema.ok()) return fail("cannot open the store");
        int step;
        while ((step = schema.step()) == SQLITE_ROW) things[lowered(schema.text(1))] = {schema.text(0), schema.text(2)};
        if (step != SQLITE_DONE) return fail("cannot open the store");
    }
    std::vector<std::string> changes;
    for (const auto& entity : model_) {
        const std::string table = quoted(entity.name);
        auto thing = things.find(lowered(entity.name));
        if (thing == things.end()) {
            // An entity Note with a string title and an Int64 count becomes CREATE TABLE "Note"
            // ("title" TEXT, "count" INTEGER). No key column is declared, because objects are tied
            // to SQLite's implicit rowid.
            std::string sql = "CREATE TABLE " + table + " (";
            for (std::size_t i = 0; i < entity.attributes.size(); ++i)
                sql += (i ? ", " : "") + quoted(entity.attributes[i]) + " " +
                       columnType(entity.typeOfAttribute(entity.attributes[i]));
            changes.push_back(sql + ")");
            continue;
        }
        const std::string notOurs = "the store is not a store of " + entity.name;
        // An index or a view may hold the name as well. A virtual table is listed with type
        // "table", so only the start of its SQL gives it away.
        if (thing->second.type != "table" || lowered(thing->second.sql).rfind("create virtual", 0) == 0)
            return refuse(notOurs + ": \"" + entity.name + "\" is a " + thing->second.type + " of another kind");
        // Compiling the query is enough, nothing is stepped. Tables made WITHOUT ROWID fail here,
        // and they could not be used, since the context finds, updates and deletes rows by rowid.
        if (!Statement(db, "SELECT rowid FROM " + table + " LIMIT 0").ok())
            return refuse(notOurs + ": its table has no rowid");
        struct Column {
            std::string name, type;
            // True for a NOT NULL column with no default, except a column of type INTEGER that
            // leads the primary key, which SQLite fills in itself.
            bool mustBeGiven;
        };
        std::vector<Column> columns;
        {
            Statement info(db, "PRAGMA table_info(" + table + ")");
            if (!info.ok()) return fail("cannot open the store");
            int step;
            while ((step = info.step()) == SQLITE_ROW)
                columns.push_back({info.text(1), info.text(2),
                                   info.integer(3) != 0 && info.value(4).index() == 0 &&
                                       !(info.integer(5) == 1 && lowered(info.text(2)) == "integer")});
            if (step != SQLITE_DONE) return fail("cannot open the store");
        }
        auto column = [&](const std::string& name) {
            return std::find_if(columns.begin(), columns.end(),
                                [&](const Column& c) { return lowered(c.name) == lowered(name); });
        };
        for (const auto& attribute : entity.attributes) {
            const char* type = columnType(entity.typeOfAttribute(attribute));
            auto found = column(attribute);
            if (found == columns.end()) {
                // Without permission to migrate, a missing column refuses the store. An added
                // column has no default, so existing rows hold NULL there, which a string
                // attribute later reads as "".
                if (!options.migratesAutomatically) return refuse(notOurs + ": no column " + attribute);
                changes.push_back("ALTER TABLE " + table + " ADD COLUMN " + quoted(attribute) + " " + type);
            } else if (affinityOf(found->type) != type) {
                // Affinities are compared and not the declared names: VARCHAR(20) serves a string
                // attribute, while DECIMAL is refused for a double because its affinity is NUMERIC
                // and not REAL.
                return refuse(notOurs + ": column " + attribute + " is " +
                              (found->type.empty() ? std::string("untyped") : found->type) + ", not " + type);
            }
        }
        // A column of no attribute is kept as it is, unless an insert could never give it a value.
        for (const auto& c : columns) {
            const bool modelled = std::any_of(entity.attributes.begin(), entity.attributes.end(),
                                              [&](const std::string& a) { return lowered(a) == lowered(c.name); });
            // The INSERT that save() builds names only the model's attributes, so a row could
            // never be added to a table with such a column.
            if (!modelled && c.mustBeGiven) return refuse(notOurs + ": column " + c.name + " needs a value");
        }
    }
    // Comes after the checks because WAL mode is recorded in the file itself, and before BEGIN
    // because the journal mode cannot change to WAL inside a transaction.
    if (options.writeAheadLog && path_ != kInMemoryPath) {
        // Where the log cannot be made (a read-only folder) the journal stays.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    if (changes.empty()) return true;
    // One transaction for the whole list, so the file gets the complete new schema or keeps the
    // old one. IMMEDIATE takes the write lock now, before any change has been made.
    if (!exec("BEGIN IMMEDIATE")) return false;
    for (const auto& sql : changes) {
        if (!exec(sql.c_str())) {
            // Calls sqlite3_exec directly, since the member exec() would replace the error text of
            // the statement that failed if the rollback failed too.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (!exec("COMMIT")) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

ZYRManagedObjectContext::~ZYRManagedObjectContext() {
    // A manager may be shared and outlive the context, so its link back is cut.
    if (undoManager_) undoManager_->context_.reset();
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

bool ZYRManagedObjectContext::fail(const std::string& what) {
    // Builds "path: what: SQLite's message". Call it before another SQLite call on this handle,
    // which would replace that message. The false it returns lets callers write `return
    // fail(...)`.
    error_ = path_ + ": " + what;
    if (db_) error_ += std::string(": ") + sqlite3_errmsg(db_);
    return false;
}

bool ZYRManagedObjectContext::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error_ = path_ + ": " + (message ? message : "error");
    // SQLite allocated the message, so SQLite must free it; a null pointer is allowed.
    sqlite3_free(message);
    return false;
}

ZYRManagedObjectContext::WritePlan& ZYRManagedObjectContext::planOf(const ZYREntityDescription& entity) {
    // Built at the first use of an entity and then reused. byName lists attribute positions sorted
    // by name: for title, age, name it holds 1, 2, 0.
    auto& plan = plans_[entity.name];
    if (plan.types.empty() && !entity.attributes.empty()) {
        for (const auto& a : entity.attributes) plan.types.push_back(entity.typeOfAttribute(a));
        for (std::size_t i = 0; i < entity.attributes.size(); ++i) plan.byName.push_back(i);
        std::sort(plan.byName.begin(), plan.byName.end(),
                  [&](std::size_t a, std::size_t b) { return entity.attributes[a] < entity.attributes[b]; });
        // Points into model_, as do the results of entityForName, so the model must not be changed
        // or moved while plans exist.
        plan.entity = &entity;
    }
    return plan;
}

// The values in attribute order, found in one walk of the object's sorted
// values: a lookup per attribute cost more than SQLite's own work.
const std::vector<const ZYRAttributeValue*>& ZYRManagedObjectContext::valuesInOrder(WritePlan& plan,
                                                                                   const ZYRManagedObject& object) {
    static const ZYRAttributeValue kNothing;
    const auto& names = plan.entity->attributes;
    // Attributes the object has no value for keep pointing at the empty value, which bindValue
    // writes as NULL or "".
    plan.values.assign(names.size(), &kNothing);
    // Both sequences ascend by name, so `it` only ever moves forward. Keys that are no attribute
    // of the entity are passed over.
    auto it = object.values_.begin();
    for (std::size_t index : plan.byName) {
        while (it != object.values_.end() && it->first < names[index]) ++it;
        if (it != object.values_.end() && it->first == names[index]) plan.values[index] = &it->second;
    }
    // The list lives in the plan and is overwritten by the next object of the same entity, so bind
    // the values before asking again.
    return plan.values;
}

sqlite3_stmt* ZYRManagedObjectContext::statement(const std::string& sql) {
    // The SQL text is the key, so equal text shares one compiled statement. Callers wrap the
    // result in a Statement, whose end resets it, and two uses of the same text must not overlap.
    auto it = statements_.find(sql);
    if (it != statements_.end()) {
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // A failed prepare is not cached, so the next call tries again.
        sqlite3_finalize(stmt);
        return nullptr;
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

// Covers the connection's whole life and not just the last save.
std::int64_t ZYRManagedObjectContext::rowsWritten() const { return db_ ? sqlite3_total_changes(db_) : 0; }

const ZYREntityDescription* ZYRManagedObjectContext::entityForName(const std::string& name) const {
    // The match is exact in case, although SQLite ignores case in table names.
    for (const auto& e : model_)
        if (e.name == name) return &e;
    return nullptr;
}

std::shared_ptr<ZYRManagedObject> ZYRManagedObjectContext::insertNewObjectForEntityForName(const std::string& entity) {
    if (!entityForName(entity)) return nullptr;
    auto object = std::make_shared<ZYRManagedObject>();
    insert(object, entity);
    return object;
}

std::vector<std::shared_ptr<ZYRManagedObject>> ZYRManagedObjectContext::fetchObjects(
    const std::string& entity, const std::optional<ZYRPredicate>& predicate, const std::vector<ZYRSortDescriptor>& sort) {
    std::vector<std::shared_ptr<ZYRManagedObject>> out;
    // The query runs on the stored rows: objects not yet saved are not found, and edits not yet
    // saved affect neither the match nor the order.
    for (auto& row : fetchRows(entity, predicate, sort)) {
        // A live object wins over the row just read, so its unsaved edits survive and callers
        // share one object per row. The row's values are used only to build a new object.
        auto object = registeredObject(row);
        if (!object) {
            object = std::make_shared<ZYRManagedObject>();
            take(object, std::move(row));
        }
        out.push_back(std::move(object));
    }
    return out;
}

void ZYRManagedObjectContext::insert(const std::shared_ptr<ZYRManagedObject>& object, const std::string& entity) {
    object->entity_ = entity;
    object->context_ = weak_from_this();
    // Nothing reaches the file yet; save() writes the row and gives the object its rowid.
    inserted_.push_back(object);
    if (auto* step = undoManager_ ? undoManager_->recordingStep() : nullptr) {
        step->changes.push_back({ZYRUndoManager::ChangeKind::Insert, object, {}, {}, {}});
        // Marks the object as born in this step, so that recordChange can leave out edits to it
        // within the same step.
        object->insertedInStep_ = step->serial;
    }
}

// Reverses deleteObject for undo and redo. What has to be done depends on whether the deletion has
// been saved in the meantime.
void ZYRManagedObjectContext::reinsert(const std::shared_ptr<ZYRManagedObject>& object) {
    if (!object->deleted_) return;
    object->deleted_ = false;
    auto pending = std::find(deleted_.begin(), deleted_.end(), object);
    if (pending != deleted_.end()) {
        deleted_.erase(pending);  // its row is still in the file
    } else {
        // The row is gone, or there never was one, so the old rowid must not be used. The object
        // waits as an insert and gets a fresh rowid at the next save.
        object->rowId_ = 0;
        object->context_ = weak_from_this();
        inserted_.push_back(object);
    }
    if (auto* step = undoManager_ ? undoManager_->recordingStep() : nullptr) {
        step->changes.push_back({ZYRUndoManager::ChangeKind::Insert, object, {}, {}, {}});
        object->insertedInStep_ = step->serial;
    }
}

void ZYRManagedObjectContext::recordChange(ZYRManagedObject& object, const std::string& key,
                                           const ZYRAttributeValue& oldValue, const ZYRAttributeValue& newValue) {
    auto* step = undoManager_ ? undoManager_->recordingStep() : nullptr;
    // An object inserted in this step leaves it whole when it is undone.
    if (!step || object.insertedInStep_ == step->serial) return;
    // The step holds a shared pointer, which keeps the object alive for a later undo. An object
    // that no shared pointer owns cannot be held and is not recorded.
    auto shared = object.weak_from_this().lock();
    if (!shared) return;
    step->changes.push_back({ZYRUndoManager::ChangeKind::Attribute, std::move(shared), key, oldValue, newValue});
}

void ZYRManagedObjectContext::take(const std::shared_ptr<ZYRManagedObject>& object, Row row) {
    // Fills the fields directly and not through setObjectForKey, so a fetched object is neither
    // changed nor in the undo history. Registering comes last, as it files the object under the
    // entity and rowid set here.
    object->entity_ = std::move(row.entity);
    object->rowId_ = row.rowId;
    object->values_ = std::move(row.values);
    object->context_ = weak_from_this();
    registerObject(object);
}

std::shared_ptr<ZYRManagedObject> ZYRManagedObjectContext::registeredObject(const Row& row) const {
    // Null means either an unknown row or one whose object has died since; fetchObjects builds a
    // new object in both cases.
    auto entity = registered_.find(row.entity);
    if (entity == registered_.end()) return nullptr;
    auto known = entity->second.find(row.rowId);
    return known == entity->second.end() ? nullptr : known->second.lock();
}

void ZYRManagedObjectContext::registerObject(const std::shared_ptr<ZYRManagedObject>& object) {
    // Swept when the entries have doubled since the last sweep: a sweep per
    // object made a fetch of n rows cost n² (200,000 rows never finished loading).
    if (registeredCount_ >= 2 * registeredAfterSweep_ + 64) {
        // The first sweep comes at 64 entries; if 60 are still alive after it, the next comes at 2
        // * 60 + 64 = 184.
        registeredCount_ = 0;
        for (auto& [entity, rows] : registered_) {
            std::erase_if(rows, [](const auto& entry) { return entry.second.expired(); });
            registeredCount_ += rows.size();
        }
        registeredAfterSweep_ = registeredCount_;
    }
    // Taken after the sweep on purpose: a fresh slot is still empty, counts as expired and would
    // be swept away under the reference.
    auto& slot = registered_[object->entity_][object->rowId_];
    if (slot.expired()) ++registeredCount_;
    slot = object;
}

std::vector<ZYRManagedObjectContext::Row> ZYRManagedObjectContext::fetchRows(
    const std::string& entityName, const std::optional<ZYRPredicate>& predicate,
    const std::vector<ZYRSortDescriptor>& sort) {
    std::vector<Row> rows;
    const auto* entity = entityForName(entityName);
    // Returns before the error is cleared, so the reason why the store did not open stays
    // readable.
    if (!db_) return rows;
    // Cleared up front, so that an empty result with an empty error means that nothing matched.
    error_.clear();
    if (!entity) {
        fail("no entity " + entityName);
        return rows;
    }
    // Keys go into the SQL as column names, which cannot be bound as parameters, so only
    // attributes of the model are let in.
    auto known = [&](const std::string& key) {
        return std::find(entity->attributes.begin(), entity->attributes.end(), key) != entity->attributes.end();
    };
    std::string sql = "SELECT rowid";
    for (const auto& a : entity->attributes) sql += ", " + quoted(a);
    sql += " FROM " + quoted(entity->name);
    if (predicate) {
        if (!known(predicate->key)) {
            fail("no attribute " + predicate->key);
            return rows;
        }
        // The predicate's value is bound as ?1 and never becomes part of the SQL text. The pattern
        // is the function's first argument and the column its second.
        sql += predicate->op == ZYRPredicateOperator::Equal ? " WHERE " + quoted(predicate->key) + " = ?1"
                                                            : " WHERE zyr_like_cd(?1, " + quoted(predicate->key) + ")";
    }
    for (std::size_t i = 0; i < sort.size(); ++i) {
        if (!known(sort[i].key)) {
            fail("no attribute " + sort[i].key);
            return rows;
        }
        // As text "10" sorts before "9"; the cast to INTEGER puts 9 first.
        std::string column = quoted(sort[i].key);
        // A number column's numbers compare as numbers already.
        if (sort[i].numeric && !isNumber(entity->typeOfAttribute(sort[i].key)))
            column = "CAST(" + column + " AS INTEGER)";
        sql += (i ? ", " : " ORDER BY ") + column + (sort[i].ascending ? " ASC" : " DESC");
    }
    // Rows with equal keys come in rowid order, so repeated fetches agree.
    if (!sort.empty()) sql += ", rowid ASC";
    Statement stmt(db_, sql);
    if (!stmt.ok()) {
        fail("cannot read " + entity->name);
        return rows;
    }
    if (predicate) stmt.bind(1, predicate->value);
    std::vector<ZYRAttributeType> types;
    for (const auto& a : entity->attributes) types.push_back(entity->typeOfAttribute(a));
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        Row row{entity->name, stmt.integer(0), {}};
        for (std::size_t i = 0; i < entity->attributes.size(); ++i) {
            // A string attribute reads as text, NULL as "", as it always has.
            auto value = types[i] == ZYRAttributeType::String ? ZYRAttributeValue(stmt.text(int(i) + 1))
                                                              : stmt.value(int(i) + 1);
            // Column 0 is the rowid, so attribute i is read from column i + 1. The hint saves a
            // search when the attributes are listed in name order; in another order the value
            // still lands in its place.
            row.values.emplace_hint(row.values.end(), entity->attributes[i], std::move(value));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        fail("cannot read " + entity->name);
        // A read that broke off half way gives no rows at all, so that a part is not taken for the
        // whole.
        rows.clear();
    }
    // Objects deleted but not yet saved are gone already.
    if (!deleted_.empty()) {
        // Rowids are unique only within a table, so the entity is compared too.
        std::erase_if(rows, [&](const Row& r) {
            return std::any_of(deleted_.begin(), deleted_.end(),
                               [&](const auto& d) { return d->rowId_ == r.rowId && d->entity_ == r.entity; });
        });
    }
    return rows;
}

void ZYRManagedObjectContext::deleteObject(const std::shared_ptr<ZYRManagedObject>& object) {
    // A second deletion is ignored, which keeps the object from being listed twice in deleted_ or
    // recorded twice.
    if (!object || object->deleted_) return;
    object->deleted_ = true;
    // Rowid 0 means never saved: there is no row to delete, and leaving the insert list is enough.
    // Otherwise the row stays in the file until the save.
    if (object->rowId_ == 0) std::erase(inserted_, object);
    else deleted_.push_back(object);
    if (auto* step = undoManager_ ? undoManager_->recordingStep() : nullptr)
        step->changes.push_back({ZYRUndoManager::ChangeKind::Delete, object, {}, {}, {}});
}

bool ZYRManagedObjectContext::hasChanges() const {
    if (!inserted_.empty() || !deleted_.empty()) return true;
    bool changed = false;
    forEachRegistered([&](const auto& o) { changed = changed || (o->changed_ && !o->deleted_); });
    return changed;
}

std::vector<std::shared_ptr<ZYRManagedObject>> ZYRManagedObjectContext::insertedObjects() const { return inserted_; }

std::vector<std::shared_ptr<ZYRManagedObject>> ZYRManagedObjectContext::updatedObjects() const {
    std::vector<std::shared_ptr<ZYRManagedObject>> out;
    forEachRegistered([&](const auto& o) {
        // Deleted objects are left out, since writing a row that is about to go would be
        // pointless. save() picks its updates by the same test.
        if (o->changed_ && !o->deleted_) out.push_back(o);
    });
    return out;
}

std::vector<std::shared_ptr<ZYRManagedObject>> ZYRManagedObjectContext::deletedObjects() const { return deleted_; }

void ZYRManagedObjectContext::processPendingChanges() {
    // Ends the open undo step, so that later edits belong to a new one.
    if (undoManager_) undoManager_->closeStep();
}

bool ZYRManagedObjectContext::save() {
    processPendingChanges();
    if (!db_) {
        // An error left from opening is more telling than "no store" and is kept.
        if (error_.empty()) fail("no store");
        return false;
    }
    if (!hasChanges()) return true;
    if (!exec("BEGIN IMMEDIATE")) return false;
    auto rollback = [&](const std::string& what) {
        // fail() comes first, because ROLLBACK would replace SQLite's message. No object or list
        // has been touched at this point, so the save can simply be tried again.
        fail(what);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // Deletions run first, so that a new row may take a unique value that a deleted one still
    // holds in the file.
    for (const auto& object : deleted_) {
        auto* cached = statement("DELETE FROM " + quoted(object->entity_) + " WHERE rowid = ?1");
        if (!cached) return rollback("cannot delete");
        Statement stmt(cached);
        stmt.bind(1, object->rowId_);
        if (stmt.step() != SQLITE_DONE) return rollback("cannot delete");
    }
    // The new rowids wait here until the commit; written into the objects at once, they would name
    // rows that a rollback takes away.
    std::vector<std::pair<ZYRManagedObject*, std::int64_t>> newRows;
    for (const auto& object : inserted_) {
        const auto* entity = entityForName(object->entity_);
        auto& plan = planOf(*entity);
        if (plan.insertSql.empty()) {
            std::string sql = "INSERT INTO " + quoted(entity->name) + " (";
            std::string marks;
            for (std::size_t i = 0; i < entity->attributes.size(); ++i) {
                sql += (i ? ", " : "") + quoted(entity->attributes[i]);
                marks += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            // For the attributes title and count this gives INSERT INTO "Note" ("title", "count")
            // VALUES (?1, ?2). The text is built once per entity.
            plan.insertSql = sql + ") VALUES (" + marks + ")";
        }
        auto* cached = statement(plan.insertSql);
        if (!cached) return rollback("cannot insert");
        Statement stmt(cached);
        const auto& values = valuesInOrder(plan, *object);
        for (std::size_t i = 0; i < values.size(); ++i) bindValue(stmt, int(i) + 1, plan.types[i], *values[i]);
        if (stmt.step() != SQLITE_DONE) return rollback("cannot insert");
        newRows.emplace_back(object.get(), sqlite3_last_insert_rowid(db_));
    }
    // The shared pointers keep these objects alive through the writes; the raw pointers in
    // `updated` rely on that.
    std::vector<std::shared_ptr<ZYRManagedObject>> changed;
    forEachRegistered([&](const auto& o) {
        if (o->changed_ && !o->deleted_) changed.push_back(o);
    });
    std::vector<ZYRManagedObject*> updated;
    for (const auto& object : changed) {
        const auto* entity = entityForName(object->entity_);
        auto& plan = planOf(*entity);
        // The rowid follows the attributes: with two of them it is ?3. An update writes each
        // attribute and not only the edited ones, so one statement serves the whole entity.
        const int last = int(entity->attributes.size()) + 1;
        if (plan.updateSql.empty()) {
            std::string sql = "UPDATE " + quoted(entity->name) + " SET ";
            for (std::size_t i = 0; i < entity->attributes.size(); ++i)
                sql += (i ? ", " : "") + quoted(entity->attributes[i]) + " = ?" + std::to_string(i + 1);
            plan.updateSql = sql + " WHERE rowid = ?" + std::to_string(last);
        }
        auto* cached = statement(plan.updateSql);
        if (!cached) return rollback("cannot update");
        Statement stmt(cached);
        const auto& values = valuesInOrder(plan, *object);
        for (std::size_t i = 0; i < values.size(); ++i) bindValue(stmt, int(i) + 1, plan.types[i], *values[i]);
        stmt.bind(last, object->rowId_);
        if (stmt.step() != SQLITE_DONE) return rollback("cannot update");
        updated.push_back(object.get());
    }
    if (!exec("COMMIT")) {
        // A commit can fail and leave the transaction open, which would make the next BEGIN fail.
        // The pending lists are still complete for another attempt.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    ++transactions_;
    // Only now is it all written: the inserted become registered objects, the
    // deleted leave (an undo inserts them again as new rows).
    for (auto [object, rowId] : newRows) object->rowId_ = rowId;
    for (const auto& object : deleted_) {
        auto entity = registered_.find(object->entity_);
        if (entity == registered_.end()) continue;
        auto known = entity->second.find(object->rowId_);
        // Removes the entry only if it is this very object's. SQLite may reuse a rowid, for
        // example when the highest row is deleted and another inserted in the same save, which is
        // also why the inserted are registered after this loop.
        if (known != entity->second.end() && known->second.lock() == object) {
            entity->second.erase(known);
            --registeredCount_;
        }
    }
    for (const auto& object : inserted_) {
        object->changed_ = false;
        registerObject(object);
    }
    for (auto* object : updated) object->changed_ = false;
    inserted_.clear();
    deleted_.clear();
    error_.clear();
    return true;
}

void ZYRManagedObjectContext::rollback() {
    // Objects never saved count as deleted from here on, while pending deletions are withdrawn.
    // The file needs no change, as save() opens and ends its own transaction.
    for (const auto& object : inserted_) object->deleted_ = true;
    for (const auto& object : deleted_) object->deleted_ = false;
    inserted_.clear();
    deleted_.clear();
    forEachRegistered([](const auto& object) { object->changed_ = false; });
}

void ZYRManagedObjectContext::setUndoManager(std::shared_ptr<ZYRUndoManager> manager) {
    if (manager == undoManager_) return;
    if (undoManager_) undoManager_->context_.reset();
    if (manager) {
        // A manager serves one context at a time, so it is taken away from the previous one. The
        // argument, held by value, keeps it alive while that context lets go. A null manager just
        // detaches the current one.
        if (auto previous = manager->context_.lock()) previous->undoManager_.reset();
        manager->context_ = weak_from_this();
    }
    undoManager_ = std::move(manager);
}

bool ZYRManagedObjectContext::undo() { return apply(true); }
bool ZYRManagedObjectContext::redo() { return apply(false); }

bool ZYRManagedObjectContext::apply(bool undoing) {
    // The local copy keeps the manager alive to the end, even if the context's own link is
    // replaced meanwhile.
    const auto manager = undoManager_;
    if (!manager || manager->applying_) return false;
    // The open step is closed before the stacks are looked at, so that the latest edits are what
    // an undo takes back first.
    manager->closeStep();
    if (undoing ? manager->undo_.empty() : manager->redo_.empty()) return false;
    ZYRUndoManager::Step step;
    if (undoing) {
        step = std::move(manager->undo_.back());
        manager->undo_.pop_back();
    } else {
        step = std::move(manager->redo_.back());
        manager->redo_.pop_back();
    }
    // What the step's changes undo is recorded as a step itself: applying it
    // again (in reverse, like any step) is the redo.
    manager->applying_ = std::make_unique<ZYRUndoManager::Step>();
    // A serial of its own keeps the recording apart from earlier steps: an object inserted in one
    // of those no longer matches, so its edits are recorded here.
    manager->applying_->serial = ZYRUndoManager::nextSerial();
    manager->applying_->name = step.name;
    (undoing ? manager->undoing_ : manager->redoing_) = true;
    // Backwards, because later changes build on earlier ones. A value set from a to b and then to
    // c was recorded as a-b, b-c; undoing sets b, then a. The recording then holds c-b, b-a, and
    // played backwards it leads to c again.
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
        switch (change->kind) {
            case ZYRUndoManager::ChangeKind::Insert: deleteObject(change->object); break;
            case ZYRUndoManager::ChangeKind::Delete: reinsert(change->object); break;
            case ZYRUndoManager::ChangeKind::Attribute:
                change->object->setObjectForKey(change->key, std::move(change->oldValue));
                break;
        }
    }
    manager->undoing_ = manager->redoing_ = false;
    // Moved out before reset() destroys the recording. With applying_ empty again, the next undo
    // or redo is accepted.
    ZYRUndoManager::Step inverse = std::move(*manager->applying_);
    manager->applying_.reset();
    // The recorded inverse goes onto the opposite stack, so undo and redo can alternate over the
    // same step.
    if (undoing) manager->redo_.push_back(std::move(inverse));
    else manager->pushUndo(std::move(inverse));
    return true;
}
