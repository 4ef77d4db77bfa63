#include "persistence/ZYRManagedObjectContext.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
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

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return stmt_ != nullptr; }
    void bind(int i, const std::string& text) { sqlite3_bind_text(stmt_, i, text.data(), int(text.size()), SQLITE_TRANSIENT); }
    void bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    int step() { return sqlite3_step(stmt_); }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        const auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), std::size_t(sqlite3_column_bytes(stmt_, col))) : "";
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::string ZYRManagedObject::valueForKey(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

void ZYRManagedObject::setValueForKey(const std::string& key, std::string value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    values_[key] = std::move(value);
    changed_ = true;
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
    for (const auto& entity : context->model_) {
        std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(entity.name) + " (";
        for (std::size_t i = 0; i < entity.attributes.size(); ++i)
            sql += (i ? ", " : "") + quoted(entity.attributes[i]) + " TEXT";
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
        sql += " WHERE " + quoted(predicate->key) + " = ?1";
    }
    for (std::size_t i = 0; i < sort.size(); ++i) {
        if (!known(sort[i].key)) {
            fail("no attribute " + sort[i].key);
            return rows;
        }
        std::string column = quoted(sort[i].key);
        if (sort[i].numeric) column = "CAST(" + column + " AS INTEGER)";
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
        for (std::size_t i = 0; i < entity->attributes.size(); ++i)
            row.values[entity->attributes[i]] = stmt.text(int(i) + 1);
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
        for (std::size_t i = 0; i < entity->attributes.size(); ++i)
            stmt.bind(int(i) + 1, object->valueForKey(entity->attributes[i]));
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
        for (std::size_t i = 0; i < entity->attributes.size(); ++i)
            stmt.bind(int(i) + 1, object->valueForKey(entity->attributes[i]));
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
