#pragma once
// The least object store on SQLite: entities of typed attributes (strings
// unless declared otherwise), one table per entity named as the entity, one
// column per attribute under its name, a rowid of SQLite's own. Objects
// inserted, changed or deleted in a context reach the file on `save`, all of
// them in one transaction; values are always bound. An undo manager on the
// context (ZYRUndoManager.h) records the changes as named steps. Main thread
// only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class ZYRUndoManager;

// The column an attribute is kept in: TEXT, INTEGER (the three integer
// kinds), REAL (Double, Float, and Date as seconds since 1970) or BLOB.
enum class ZYRAttributeType { String, Int32, Int64, Double, Boolean, Binary, Float, Date };

struct ZYREntityDescription {
    std::string name;
    std::vector<std::string> attributes;
    // Attributes not named here are strings, so that a string-only model
    // keeps the tables (and files) it always had.
    std::map<std::string, ZYRAttributeType> types{};

    ZYRAttributeType typeOfAttribute(const std::string& attribute) const;
};

class ZYRManagedObjectContext;

// What an object holds for one attribute: nothing (NULL), a text, an
// integer (the integer and boolean kinds), a double or bytes.
using ZYRAttributeValue = std::variant<std::monostate, std::string, std::int64_t, double, std::vector<std::uint8_t>>;

// One stored (or to-be-stored) object. Subclasses add typed accessors and
// name their entity with a static `entityName()`.
class ZYRManagedObject : public std::enable_shared_from_this<ZYRManagedObject> {
public:
    virtual ~ZYRManagedObject() = default;
    const std::string& entityName() const { return entity_; }
    // Empty for an attribute never set (or not in the entity); a number as
    // its shortest decimal text.
    std::string valueForKey(const std::string& key) const;
    // A value the attribute already holds changes nothing, so that a save
    // writes only the objects whose values differ.
    void setValueForKey(const std::string& key, std::string value);

    // Numbers. Any value reads as any kind: an integer exactly, a double
    // truncated toward zero, a text by its numeric prefix, nothing as 0; an
    // int32 is the low 32 bits. The save stores each value in its
    // attribute's declared kind (an Int32 attribute cut to 32 bits, a
    // Boolean one as 0 or 1).
    void setInt32ForKey(const std::string& key, std::int32_t value) { setObjectForKey(key, std::int64_t(value)); }
    void setInt64ForKey(const std::string& key, std::int64_t value) { setObjectForKey(key, value); }
    void setDoubleForKey(const std::string& key, double value) { setObjectForKey(key, value); }
    void setBoolForKey(const std::string& key, bool value) { setObjectForKey(key, std::int64_t(value ? 1 : 0)); }
    double doubleForKey(const std::string& key) const;
    std::int64_t int64ForKey(const std::string& key) const;
    std::int32_t int32ForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const { return doubleForKey(key) != 0; }
    // A Float attribute is saved rounded to single precision.
    float floatForKey(const std::string& key) const { return float(doubleForKey(key)); }
    void setFloatForKey(const std::string& key, float value) { setObjectForKey(key, double(value)); }
    // A moment as seconds since 1970 (UTC); none for an attribute never set.
    std::optional<double> dateForKey(const std::string& key) const;
    void setDateForKey(const std::string& key, double secondsSince1970) { setObjectForKey(key, secondsSince1970); }
    void setDataForKey(const std::string& key, std::vector<std::uint8_t> bytes) { setObjectForKey(key, std::move(bytes)); }
    // The bytes of a binary attribute (a text's bytes for any other).
    std::vector<std::uint8_t> dataForKey(const std::string& key) const;

    // The raw value; nothing for an attribute never set. A change of an
    // object of a context goes into the open step of the context's undo
    // manager (old and new value) while its registration is on.
    const ZYRAttributeValue& objectForKey(const std::string& key) const;
    void setObjectForKey(const std::string& key, ZYRAttributeValue value);
    bool isDeleted() const { return deleted_; }

private:
    friend class ZYRManagedObjectContext;
    friend class ZYRUndoManager;
    std::string entity_;
    std::map<std::string, ZYRAttributeValue> values_;
    std::weak_ptr<ZYRManagedObjectContext> context_;  // set on insertion and fetch
    std::int64_t rowId_ = 0;  // 0 until saved
    // The undo step that recorded the insertion: changes within it need no record of their own.
    std::uint64_t insertedInStep_ = 0;
    bool changed_ = false, deleted_ = false;
};

enum class ZYRPredicateOperator {
    Equal,  // "key == value": the attribute's value equals the bound value
    // "key like[cd] value": the value is a pattern, `*` any run of
    // characters, `?` one, `\` taking the next literally; blind to case and
    // to the diacritics of Latin letters (zyrLikeMatches).
    LikeCaseDiacriticInsensitive,
};

// One attribute compared with a bound value (never spliced into SQL).
struct ZYRPredicate {
    std::string key;
    std::string value;
    ZYRPredicateOperator op = ZYRPredicateOperator::Equal;

    static ZYRPredicate like(std::string key, std::string pattern) {
        return {std::move(key), std::move(pattern), ZYRPredicateOperator::LikeCaseDiacriticInsensitive};
    }
    // The same test on an object in memory (its `valueForKey` text).
    bool evaluateWithObject(const ZYRManagedObject& object) const;
};

// The "like[cd]" match of a whole text with a pattern (both UTF-8).
// Folded alike: ASCII letters to lower case; the letters of Latin-1 and
// Latin Extended-A (U+00C0-U+017F) to their base letter (é, Ê, ł, Ő, ſ …;
// Æ, Œ, Ĳ, Ŋ, Ð, Þ only to lower case; ß, ĸ, ŉ as they are); combining
// marks (U+0300-U+036F) are dropped. Other characters compare as they are.
bool zyrLikeMatches(std::string_view pattern, std::string_view text);

struct ZYRSortDescriptor {
    std::string key;
    bool ascending = true;
    // Compare a string attribute's texts by their integer values ("10" after
    // "2"). Number attributes always sort by their numbers.
    bool numeric = false;
};

struct ZYRStoreOptions {
    // Attributes the model has and an entity's table lacks are added to the
    // table (its rows keep their values, the new columns NULL). Without it
    // such a table is not a store of the model.
    bool migratesAutomatically = false;
    // Commits append to a write-ahead log beside the file, synced at its
    // checkpoints: an edit costs one write instead of a journal's create,
    // two syncs and delete, and a crash of the application loses no
    // committed edit (a power cut may lose the last ones, never the file).
    // For stores written at every edit; only once the file is judged a
    // store of the model.
    bool writeAheadLog = false;
};

class ZYRManagedObjectContext : public std::enable_shared_from_this<ZYRManagedObjectContext> {
public:
    // The path of a store that lives in memory only (`openInMemory`).
    static constexpr const char* kInMemoryPath = ":memory:";

    // Opens (creating) the file and its tables. A file that cannot be opened,
    // or is not a store of these entities (not SQLite; an entity's name taken
    // by something other than a plain table; a column of another type than
    // its attribute's; a column of no attribute that must be given a value;
    // a missing column unless migrating), gives a context that holds nothing
    // and saves nothing, with `lastError()` saying why; the file is left byte
    // for byte. A file that is a store of the model is not written by opening.
    static std::shared_ptr<ZYRManagedObjectContext> open(const std::string& path,
                                                         std::vector<ZYREntityDescription> model,
                                                         ZYRStoreOptions options = {});
    // A store of the same model that lives as long as the context.
    static std::shared_ptr<ZYRManagedObjectContext> openInMemory(std::vector<ZYREntityDescription> model);
    ~ZYRManagedObjectContext();
    ZYRManagedObjectContext(const ZYRManagedObjectContext&) = delete;
    ZYRManagedObjectContext& operator=(const ZYRManagedObjectContext&) = delete;

    bool isUsable() const { return db_ != nullptr; }
    bool isInMemory() const { return path_ == kInMemoryPath; }
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return error_; }
    const ZYREntityDescription* entityForName(const std::string& name) const;

    // Null for an entity the model lacks.
    std::shared_ptr<ZYRManagedObject> insertNewObjectForEntityForName(const std::string& entity);
    template <class T>
    std::shared_ptr<T> insertNewObject() {
        if (!entityForName(T::entityName())) return nullptr;
        auto object = std::make_shared<T>();
        insert(object, T::entityName());
        return object;
    }

    // The saved objects of an entity (changes not yet saved included, objects
    // inserted since the last save not). A row whose object is alive gives
    // that object, its values as they are in memory (the in-memory value
    // wins); one fetched before as another class gives a new object. Empty,
    // with `lastError()` set, for an unknown entity or a key, or on a read
    // error; a good read clears it.
    template <class T>
    std::vector<std::shared_ptr<T>> fetch(const std::optional<ZYRPredicate>& predicate = {},
                                          const std::vector<ZYRSortDescriptor>& sort = {}) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& row : fetchRows(T::entityName(), predicate, sort)) {
            auto object = std::dynamic_pointer_cast<T>(registeredObject(row));
            if (!object) {
                object = std::make_shared<T>();
                take(object, std::move(row));
            }
            out.push_back(std::move(object));
        }
        return out;
    }
    // `fetch` of an entity named at run time, as plain objects.
    std::vector<std::shared_ptr<ZYRManagedObject>> fetchObjects(const std::string& entity,
                                                                const std::optional<ZYRPredicate>& predicate = {},
                                                                const std::vector<ZYRSortDescriptor>& sort = {});

    void deleteObject(const std::shared_ptr<ZYRManagedObject>& object);
    bool hasChanges() const;
    // What the next save writes: the objects inserted, the saved objects
    // changed, the saved objects deleted (an object inserted and deleted
    // before a save is in none).
    std::vector<std::shared_ptr<ZYRManagedObject>> insertedObjects() const;
    std::vector<std::shared_ptr<ZYRManagedObject>> updatedObjects() const;
    std::vector<std::shared_ptr<ZYRManagedObject>> deletedObjects() const;
    // Closes the undo manager's open step (`save` does too).
    void processPendingChanges();
    // Writes every pending insert, change and deletion in one transaction;
    // on failure nothing of it is written and the changes stay pending.
    bool save();
    // The context runs on the main thread: the block runs now.
    void performBlockAndWait(const std::function<void()>& block) {
        if (block) block();
    }

    // None until one is set. One manager per context: setting one takes it
    // off the context it was on; null removes it. Its steps hold their
    // objects, so a deleted object the history may bring back stays alive.
    const std::shared_ptr<ZYRUndoManager>& undoManager() const { return undoManager_; }
    void setUndoManager(std::shared_ptr<ZYRUndoManager> manager);
    // The undo manager's `undo` / `redo`: the step's changes are applied in
    // reverse (forward) order to the same objects (an inserted object is
    // deleted, a deleted one inserted again as itself, an attribute given
    // its old / new value) and left unsaved. NO without a step to apply.
    bool undo();
    bool redo();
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
        std::map<std::string, ZYRAttributeValue> values;
    };
    friend class ZYRManagedObject;
    friend class ZYRUndoManager;
    ZYRManagedObjectContext() = default;
    void insert(const std::shared_ptr<ZYRManagedObject>& object, const std::string& entity);
    void take(const std::shared_ptr<ZYRManagedObject>& object, Row row);
    std::shared_ptr<ZYRManagedObject> registeredObject(const Row& row) const;
    void registerObject(const std::shared_ptr<ZYRManagedObject>& object);
    template <class F>
    void forEachRegistered(F&& f) const {
        for (const auto& [entity, rows] : registered_)
            for (const auto& [rowId, weak] : rows)
                if (auto object = weak.lock()) f(object);
    }
    // The deleted object back in the context as itself (its deletion
    // dropped when unsaved, else inserted anew).
    void reinsert(const std::shared_ptr<ZYRManagedObject>& object);
    void recordChange(ZYRManagedObject& object, const std::string& key, const ZYRAttributeValue& oldValue,
                      const ZYRAttributeValue& newValue);
    bool apply(bool undoing);
    bool openStore(ZYRStoreOptions options);
    sqlite3_stmt* statement(const std::string& sql);
    // How a save writes an entity's rows, made on its first save.
    struct WritePlan {
        const ZYREntityDescription* entity = nullptr;
        std::vector<ZYRAttributeType> types;
        std::vector<std::size_t> byName;  // attribute indices in name order
        std::string insertSql, updateSql;
        std::vector<const ZYRAttributeValue*> values;
    };
    WritePlan& planOf(const ZYREntityDescription& entity);
    static const std::vector<const ZYRAttributeValue*>& valuesInOrder(WritePlan& plan, const ZYRManagedObject& object);
    std::vector<Row> fetchRows(const std::string& entity, const std::optional<ZYRPredicate>& predicate,
                               const std::vector<ZYRSortDescriptor>& sort);
    bool fail(const std::string& what);
    bool exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::int64_t transactions_ = 0;
    std::string path_, error_;
    std::vector<ZYREntityDescription> model_;
    std::vector<std::shared_ptr<ZYRManagedObject>> inserted_;
    // Saved objects by entity and rowid, held weakly: a change reaches the
    // file only while someone holds the object, and a fetch finds it again.
    std::unordered_map<std::string, std::unordered_map<std::int64_t, std::weak_ptr<ZYRManagedObject>>> registered_;
    std::size_t registeredCount_ = 0, registeredAfterSweep_ = 0;
    std::vector<std::shared_ptr<ZYRManagedObject>> deleted_;
    std::shared_ptr<ZYRUndoManager> undoManager_;
    // Prepared once per text: a save of hundreds of rows must not parse its SQL per row.
    std::map<std::string, sqlite3_stmt*> statements_;
    std::map<std::string, WritePlan> plans_;
};
