#pragma once
// The least object store on SQLite: entities of typed attributes (strings
// unless declared otherwise), one table per entity. Objects inserted, changed
// or deleted in a context reach the file on `save`, all of them in one
// transaction. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

// The column an attribute is kept in: TEXT, INTEGER (the three integer
// kinds), REAL or BLOB.
enum class ZYRAttributeType { String, Int32, Int64, Double, Boolean, Binary };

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
class ZYRManagedObject {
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
    void setDataForKey(const std::string& key, std::vector<std::uint8_t> bytes) { setObjectForKey(key, std::move(bytes)); }
    // The bytes of a binary attribute (a text's bytes for any other).
    std::vector<std::uint8_t> dataForKey(const std::string& key) const;

    // The raw value; nothing for an attribute never set.
    const ZYRAttributeValue& objectForKey(const std::string& key) const;
    void setObjectForKey(const std::string& key, ZYRAttributeValue value);
    bool isDeleted() const { return deleted_; }

private:
    friend class ZYRManagedObjectContext;
    std::string entity_;
    std::map<std::string, ZYRAttributeValue> values_;
    std::int64_t rowId_ = 0;  // 0 until saved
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
    std::shared_ptr<ZYRManagedObject> insertNewObjectForEntityForName(const std::string& entity);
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
    // `fetch` of an entity named at run time, as plain objects.
    std::vector<std::shared_ptr<ZYRManagedObject>> fetchObjects(const std::string& entity,
                                                                const std::optional<ZYRPredicate>& predicate = {},
                                                                const std::vector<ZYRSortDescriptor>& sort = {});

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
        std::map<std::string, ZYRAttributeValue> values;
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
