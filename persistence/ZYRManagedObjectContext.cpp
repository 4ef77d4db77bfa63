#include "persistence/ZYRManagedObjectContext.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// Identifiers come from the model only; quoting keeps names like "index" legal.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

const char* columnType(ZYRAttributeType type) {
    switch (type) {
        case ZYRAttributeType::String: return "TEXT";
        case ZYRAttributeType::Int32:
        case ZYRAttributeType::Int64:
        case ZYRAttributeType::Boolean: return "INTEGER";
        case ZYRAttributeType::Double: return "REAL";
        case ZYRAttributeType::Binary: return "BLOB";
    }
    return "TEXT";
}

bool isNumber(ZYRAttributeType type) {
    return type != ZYRAttributeType::String && type != ZYRAttributeType::Binary;
}

// The numeric prefix of a text, as the platform's doubleValue reads it.
double numberOfText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double out = 0;
    std::from_chars(text.data() + i, text.data() + text.size(), out);
    return out;
}

// Truncated toward zero and held within range (a cast out of range is undefined).
std::int64_t integerOfDouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(d);
}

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
static_assert(sizeof kLatin1 == 65 && sizeof kLatinExtendedA == 129, "one letter per code point");

// 0 for a character that folds away (a combining mark).
char32_t fold(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0x300 && c <= 0x36F) return 0;
    if (c >= 0xC0 && c <= 0xFF) {
        char base = kLatin1[c - 0xC0];
        if (base != '.') return char32_t(base);
        return (c == 0xC6 || c == 0xD0 || c == 0xDE) ? c + 0x20 : c;  // Æ Ð Þ
    }
    if (c >= 0x100 && c <= 0x17F) {
        char base = kLatinExtendedA[c - 0x100];
        if (base != '.') return char32_t(base);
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
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool good = length > 0 && i + std::size_t(length) <= s.size();
        for (int k = 1; good && k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + std::size_t(k)]);
            good = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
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
    auto text = [](sqlite3_value* v) {
        const auto* p = sqlite3_value_text(v);
        return std::string_view(p ? reinterpret_cast<const char*>(p) : "", std::size_t(sqlite3_value_bytes(v)));
    };
    const std::string_view pattern = text(argv[0]);
    sqlite3_result_int(ctx, zyrLikeMatches(pattern, text(argv[1])) ? 1 : 0);
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return stmt_ != nullptr; }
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
                return std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt_, col));
            }
            default: return std::monostate{};
        }
    }
    std::string text(int col) const {
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(stmt_, col))) : "";
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// An attribute's value in its declared kind; a string attribute binds its
// text ("" when never set) as it always has.
void bindAttribute(Statement& stmt, int index, const ZYREntityDescription& entity, const ZYRManagedObject& object,
                   std::size_t attribute) {
    const std::string& key = entity.attributes[attribute];
    const auto type = entity.typeOfAttribute(key);
    const auto& value = object.objectForKey(key);
    if (type == ZYRAttributeType::String) return stmt.bind(index, object.valueForKey(key));
    if (std::holds_alternative<std::monostate>(value)) return stmt.bindNull(index);
    switch (type) {
        case ZYRAttributeType::Int32: return stmt.bind(index, std::int64_t(object.int32ForKey(key)));
        case ZYRAttributeType::Int64: return stmt.bind(index, object.int64ForKey(key));
        case ZYRAttributeType::Boolean: return stmt.bind(index, std::int64_t(object.boolForKey(key) ? 1 : 0));
        case ZYRAttributeType::Double: return stmt.bind(index, object.doubleForKey(key));
        case ZYRAttributeType::Binary: return stmt.bind(index, object.dataForKey(key));
        case ZYRAttributeType::String: break;
    }
}

}  // namespace

ZYRAttributeType ZYREntityDescription::typeOfAttribute(const std::string& attribute) const {
    auto it = types.find(attribute);
    return it == types.end() ? ZYRAttributeType::String : it->second;
}

const ZYRAttributeValue& ZYRManagedObject::objectForKey(const std::string& key) const {
    static const ZYRAttributeValue kNothing;
    auto it = values_.find(key);
    return it == values_.end() ? kNothing : it->second;
}

void ZYRManagedObject::setObjectForKey(const std::string& key, ZYRAttributeValue value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    values_[key] = std::move(value);
    changed_ = true;
}

std::string ZYRManagedObject::valueForKey(const std::string& key) const {
    const auto& v = objectForKey(key);
    if (const auto* text = std::get_if<std::string>(&v)) return *text;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return shortestText(*d);
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&v)) return std::string(bytes->begin(), bytes->end());
    return {};
}

void ZYRManagedObject::setValueForKey(const std::string& key, std::string value) {
    setObjectForKey(key, std::move(value));
}

double ZYRManagedObject::doubleForKey(const std::string& key) const {
    const auto& v = objectForKey(key);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return double(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (std::holds_alternative<std::monostate>(v)) return 0;
    return numberOfText(valueForKey(key));
}

std::int64_t ZYRManagedObject::int64ForKey(const std::string& key) const {
    if (const auto* i = std::get_if<std::int64_t>(&objectForKey(key))) return *i;
    return integerOfDouble(doubleForKey(key));
}

std::int32_t ZYRManagedObject::int32ForKey(const std::string& key) const {
    return std::int32_t(std::uint32_t(std::uint64_t(int64ForKey(key))));
}

std::vector<std::uint8_t> ZYRManagedObject::dataForKey(const std::string& key) const {
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&objectForKey(key))) return *bytes;
    const std::string text = valueForKey(key);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool zyrLikeMatches(std::string_view patternText, std::string_view text) {
    // The pattern as folded characters, wildcards apart (kOne, kAny stand
    // outside every code point and every byte stand-in).
    constexpr char32_t kOne = 0x200000, kAny = 0x200001;
    std::vector<char32_t> pattern;
    const auto raw = codePoints(patternText);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char32_t c = raw[i];
        if (c == '*') c = kAny;
        else if (c == '?') c = kOne;
        else if (c == '\\' && i + 1 < raw.size()) c = fold(raw[++i]);
        else c = fold(c);
        if (c) pattern.push_back(c);
    }
    std::vector<char32_t> subject;
    for (char32_t c : codePoints(text))
        if (char32_t f = fold(c)) subject.push_back(f);

    // Greedy with one step back to the last `*`: linear in practice, never exponential.
    std::size_t p = 0, t = 0, star = std::string::npos, starAt = 0;
    while (t < subject.size()) {
        if (p < pattern.size() && pattern[p] != kAny && (pattern[p] == kOne || pattern[p] == subject[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == kAny) {
            star = p++;
            starAt = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++starAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == kAny) ++p;
    return p == pattern.size();
}

bool ZYRPredicate::evaluateWithObject(const ZYRManagedObject& object) const {
    const std::string text = object.valueForKey(key);
    return op == ZYRPredicateOperator::Equal ? text == value : zyrLikeMatches(value, text);
}

std::shared_ptr<ZYRManagedObjectContext> ZYRManagedObjectContext::open(const std::string& path,
                                                                       std::vector<ZYREntityDescription> model) {
    std::shared_ptr<ZYRManagedObjectContext> context(new ZYRManagedObjectContext);
    context->path_ = path;
    context->model_ = std::move(model);
    // Only a file is a store: SQLite would wait for ever on a FIFO's first read.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        context->fail("the store is not a file");
        return context;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    context->db_ = db;
    if (rc != SQLITE_OK) {
        context->fail("cannot open the store");
        sqlite3_close(db);
        context->db_ = nullptr;
        return context;
    }
    sqlite3_busy_timeout(db, 250);
    // A quoted name of no column would read as that text: a table without a
    // column must fail the probe below, not give the column's name as values.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The match is ours: SQLite's LIKE knows % and _ and no diacritics.
    sqlite3_create_function_v2(db, "zyr_like_cd", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction,
                               nullptr, nullptr, nullptr);
    for (const auto& entity : context->model_) {
        std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(entity.name) + " (";
        for (std::size_t i = 0; i < entity.attributes.size(); ++i)
            sql += (i ? ", " : "") + quoted(entity.attributes[i]) + " " +
                   columnType(entity.typeOfAttribute(entity.attributes[i]));
        sql += ")";
        // A table of the same name with other columns is not ours: the first read tells.
        std::string probe = "SELECT rowid";
        for (const auto& a : entity.attributes) probe += ", " + quoted(a);
        probe += " FROM " + quoted(entity.name) + " LIMIT 0";
        if (!context->exec(sql.c_str()) || !Statement(db, probe).ok()) {
            if (context->error_.empty() || context->error_.find(':') == std::string::npos)
                context->fail("the store is not a store of " + entity.name);
            sqlite3_close(db);
            context->db_ = nullptr;
            return context;
        }
    }
    return context;
}

ZYRManagedObjectContext::~ZYRManagedObjectContext() {
    if (db_) sqlite3_close(db_);
}

bool ZYRManagedObjectContext::fail(const std::string& what) {
    error_ = path_ + ": " + what;
    if (db_) error_ += std::string(": ") + sqlite3_errmsg(db_);
    return false;
}

bool ZYRManagedObjectContext::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error_ = path_ + ": " + (message ? message : "error");
    sqlite3_free(message);
    return false;
}

std::int64_t ZYRManagedObjectContext::rowsWritten() const { return db_ ? sqlite3_total_changes(db_) : 0; }

const ZYREntityDescription* ZYRManagedObjectContext::entityForName(const std::string& name) const {
    for (const auto& e : model_)
        if (e.name == name) return &e;
    return nullptr;
}

std::shared_ptr<ZYRManagedObject> ZYRManagedObjectContext::insertNewObjectForEntityForName(const std::string& entity) {
    if (!entityForName(entity)) return nullptr;
    auto object = std::make_shared<ZYRManagedObject>();
    adopt(*object, entity);
    inserted_.push_back(object);
    return object;
}

std::vector<std::shared_ptr<ZYRManagedObject>> ZYRManagedObjectContext::fetchObjects(
    const std::string& entity, const std::optional<ZYRPredicate>& predicate, const std::vector<ZYRSortDescriptor>& sort) {
    std::vector<std::shared_ptr<ZYRManagedObject>> out;
    for (auto& row : fetchRows(entity, predicate, sort)) {
        auto object = std::make_shared<ZYRManagedObject>();
        take(object, std::move(row));
        out.push_back(std::move(object));
    }
    return out;
}

void ZYRManagedObjectContext::adopt(ZYRManagedObject& object, const std::string& entity) {
    object.entity_ = entity;
}

void ZYRManagedObjectContext::take(const std::shared_ptr<ZYRManagedObject>& object, Row row) {
    object->entity_ = std::move(row.entity);
    object->rowId_ = row.rowId;
    object->values_ = std::move(row.values);
    // Swept when the list has doubled since the last sweep: a sweep per object
    // made a fetch of n rows cost n² (200,000 rows never finished loading).
    if (registered_.size() >= 2 * registeredAfterSweep_ + 64) {
        std::erase_if(registered_, [](const auto& w) { return w.expired(); });
        registeredAfterSweep_ = registered_.size();
    }
    registered_.push_back(object);
}

std::vector<ZYRManagedObjectContext::Row> ZYRManagedObjectContext::fetchRows(
    const std::string& entityName, const std::optional<ZYRPredicate>& predicate,
    const std::vector<ZYRSortDescriptor>& sort) {
    std::vector<Row> rows;
    const auto* entity = entityForName(entityName);
    if (!db_) return rows;
    error_.clear();
    if (!entity) {
        fail("no entity " + entityName);
        return rows;
    }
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
        sql += predicate->op == ZYRPredicateOperator::Equal ? " WHERE " + quoted(predicate->key) + " = ?1"
                                                            : " WHERE zyr_like_cd(?1, " + quoted(predicate->key) + ")";
    }
    for (std::size_t i = 0; i < sort.size(); ++i) {
        if (!known(sort[i].key)) {
            fail("no attribute " + sort[i].key);
            return rows;
        }
        std::string column = quoted(sort[i].key);
        // A number column's numbers compare as numbers already.
        if (sort[i].numeric && !isNumber(entity->typeOfAttribute(sort[i].key)))
            column = "CAST(" + column + " AS INTEGER)";
        sql += (i ? ", " : " ORDER BY ") + column + (sort[i].ascending ? " ASC" : " DESC");
    }
    if (!sort.empty()) sql += ", rowid ASC";
    Statement stmt(db_, sql);
    if (!stmt.ok()) {
        fail("cannot read " + entity->name);
        return rows;
    }
    if (predicate) stmt.bind(1, predicate->value);
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        Row row{entity->name, stmt.integer(0), {}};
        for (std::size_t i = 0; i < entity->attributes.size(); ++i) {
            const auto& a = entity->attributes[i];
            // A string attribute reads as text, NULL as "", as it always has.
            if (entity->typeOfAttribute(a) == ZYRAttributeType::String) row.values[a] = stmt.text(int(i) + 1);
            else row.values[a] = stmt.value(int(i) + 1);
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        fail("cannot read " + entity->name);
        rows.clear();
    }
    // Objects deleted but not yet saved are gone already.
    std::erase_if(rows, [&](const Row& r) {
        return std::any_of(deleted_.begin(), deleted_.end(),
                           [&](const auto& d) { return d->rowId_ == r.rowId && d->entity_ == r.entity; });
    });
    return rows;
}

void ZYRManagedObjectContext::deleteObject(const std::shared_ptr<ZYRManagedObject>& object) {
    if (!object || object->deleted_) return;
    object->deleted_ = true;
    if (object->rowId_ == 0) {
        std::erase(inserted_, object);
        return;
    }
    deleted_.push_back(object);
}

bool ZYRManagedObjectContext::hasChanges() const {
    if (!inserted_.empty() || !deleted_.empty()) return true;
    return std::any_of(registered_.begin(), registered_.end(), [](const auto& w) {
        auto o = w.lock();
        return o && o->changed_ && !o->deleted_;
    });
}

bool ZYRManagedObjectContext::save() {
    if (!db_) {
        if (error_.empty()) fail("no store");
        return false;
    }
    if (!hasChanges()) return true;
    if (!exec("BEGIN IMMEDIATE")) return false;
    auto rollback = [&](const std::string& what) {
        fail(what);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    for (const auto& object : deleted_) {
        Statement stmt(db_, "DELETE FROM " + quoted(object->entity_) + " WHERE rowid = ?1");
        if (!stmt.ok()) return rollback("cannot delete");
        stmt.bind(1, object->rowId_);
        if (stmt.step() != SQLITE_DONE) return rollback("cannot delete");
    }
    std::vector<std::pair<ZYRManagedObject*, std::int64_t>> newRows;
    for (const auto& object : inserted_) {
        const auto* entity = entityForName(object->entity_);
        std::string sql = "INSERT INTO " + quoted(entity->name) + " (";
        std::string marks;
        for (std::size_t i = 0; i < entity->attributes.size(); ++i) {
            sql += (i ? ", " : "") + quoted(entity->attributes[i]);
            marks += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        Statement stmt(db_, sql + ") VALUES (" + marks + ")");
        if (!stmt.ok()) return rollback("cannot insert");
        for (std::size_t i = 0; i < entity->attributes.size(); ++i) bindAttribute(stmt, int(i) + 1, *entity, *object, i);
        if (stmt.step() != SQLITE_DONE) return rollback("cannot insert");
        newRows.emplace_back(object.get(), sqlite3_last_insert_rowid(db_));
    }
    std::vector<ZYRManagedObject*> updated;
    for (const auto& weak : registered_) {
        auto object = weak.lock();
        if (!object || !object->changed_ || object->deleted_) continue;
        const auto* entity = entityForName(object->entity_);
        std::string sql = "UPDATE " + quoted(entity->name) + " SET ";
        for (std::size_t i = 0; i < entity->attributes.size(); ++i)
            sql += (i ? ", " : "") + quoted(entity->attributes[i]) + " = ?" + std::to_string(i + 1);
        const int last = int(entity->attributes.size()) + 1;
        Statement stmt(db_, sql + " WHERE rowid = ?" + std::to_string(last));
        if (!stmt.ok()) return rollback("cannot update");
        for (std::size_t i = 0; i < entity->attributes.size(); ++i) bindAttribute(stmt, int(i) + 1, *entity, *object, i);
        stmt.bind(last, object->rowId_);
        if (stmt.step() != SQLITE_DONE) return rollback("cannot update");
        updated.push_back(object.get());
    }
    if (!exec("COMMIT")) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    ++transactions_;
    // Only now is it all written: the inserted become registered objects.
    for (auto [object, rowId] : newRows) object->rowId_ = rowId;
    for (const auto& object : inserted_) {
        object->changed_ = false;
        registered_.push_back(object);
    }
    for (auto* object : updated) object->changed_ = false;
    inserted_.clear();
    deleted_.clear();
    error_.clear();
    return true;
}

void ZYRManagedObjectContext::rollback() {
    for (const auto& object : inserted_) object->deleted_ = true;
    for (const auto& object : deleted_) object->deleted_ = false;
    inserted_.clear();
    deleted_.clear();
    for (const auto& weak : registered_)
        if (auto object = weak.lock()) object->changed_ = false;
}
