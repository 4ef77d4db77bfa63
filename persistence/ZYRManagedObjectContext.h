#pragma once
// The least object store on SQLite: entities of string attributes, one table
// per entity. Objects inserted, changed or deleted in a context reach the file
// on `save`, all of them in one transaction. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

struct ZYREntityDescription {
    std::string name;
    std::vector<std::string> attributes;  // all strings
};

class ZYRManagedObjectContext;

// One stored (or to-be-stored) object. Subclasses add typed accessors and
// name their entity with a static `entityName()`.
class ZYRManagedObject {
public:
    virtual ~ZYRManagedObject() = default;
    const std::string& entityName() const { return entity_; }
    // Empty for an attribute never set (or not in the entity).
    std::string valueForKey(const std::string& key) const;
    // A text the attribute already holds changes nothing, so that a save
    // writes only the objects whose texts differ.
    void setValueForKey(const std::string& key, std::string value);
    bool isDeleted() const { return deleted_; }

private:
    friend class ZYRManagedObjectContext;
    std::string entity_;
    std::map<std::string, std::string> values_;
    std::int64_t rowId_ = 0;  // 0 until saved
    bool changed_ = false, deleted_ = false;
};

// Equality of one attribute's text with a bound value: "key == value".
struct ZYRPredicate {
    std::string key;
    std::string value;
};

struct ZYRSortDescriptor {
    std::string key;
    bool ascending = true;
    bool numeric = false;  // compare the texts' integer values ("10" after "2")
};

class ZYRManagedObjectContext {
public:
    // Opens (creating) the file and its tables. A file that cannot be opened,
    // or is not a store of these entities, gives a context that holds nothing
    // and saves nothing, with `lastError()` saying why; the file is left alone.
    static std::shared_ptr<ZYRManagedObjectContext> open(const std::string& path,
                                                         std::vector<ZYREntityDescription> model);
    ~ZYRManagedObjectContext();

    bool isUsable() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return error_; }
    const ZYREntityDescription* entityForName(const std::string& name) const;

    // Null for an entity the model lacks.
    template <class T>
    std::shared_ptr<T> insertNewObject() {
        if (!entityForName(T::entityName())) return nullptr;
        auto object = std::make_shared<T>();
        adopt(*object, T::entityName());
        inserted_.push_back(object);
        return object;
    }

    // The saved objects of an entity (changes not yet saved included, objects
    // inserted since the last save not). Empty, with `lastError()` set, for an
    // unknown entity or a key, or on a read error; a good read clears it.
    template <class T>
    std::vector<std::shared_ptr<T>> fetch(const std::optional<ZYRPredicate>& predicate = {},
                                          const std::vector<ZYRSortDescriptor>& sort = {}) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& row : fetchRows(T::entityName(), predicate, sort)) {
            auto object = std::make_shared<T>();
            take(object, std::move(row));
            out.push_back(std::move(object));
        }
        return out;
    }

    void deleteObject(const std::shared_ptr<ZYRManagedObject>& object);
    bool hasChanges() const;
    // Writes every pending insert, change and deletion in one transaction;
    // on failure nothing of it is written and the changes stay pending.
    bool save();
    // Drops the pending inserts and deletions (changed fetched objects keep
    // their texts but are no longer written): after a failed save, so that a
    // later one does not write them twice.
    void rollback();

    // What the saves have cost since the store was opened: the rows inserted,
    // changed or deleted, and the transactions committed.
    std::int64_t rowsWritten() const;
    std::int64_t transactionsWritten() const { return transactions_; }

private:
    struct Row {
        std::string entity;
        std::int64_t rowId = 0;
        std::map<std::string, std::string> values;
    };
    ZYRManagedObjectContext() = default;
    void adopt(ZYRManagedObject& object, const std::string& entity);
    void take(const std::shared_ptr<ZYRManagedObject>& object, Row row);
    std::vector<Row> fetchRows(const std::string& entity, const std::optional<ZYRPredicate>& predicate,
                               const std::vector<ZYRSortDescriptor>& sort);
    bool fail(const std::string& what);
    bool exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::int64_t transactions_ = 0;
    std::string path_, error_;
    std::vector<ZYREntityDescription> model_;
    std::vector<std::shared_ptr<ZYRManagedObject>> inserted_;
    // Fetched objects, held weakly: a change reaches the file only while someone holds it.
    std::vector<std::weak_ptr<ZYRManagedObject>> registered_;
    std::size_t registeredAfterSweep_ = 0;
    std::vector<std::shared_ptr<ZYRManagedObject>> deleted_;
};
