// Typed attributes, the like[cd] match and numeric sorting, on real files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "persistence/ZYRManagedObjectContext.h"

namespace zyrobjectstoretest {

class ZYRSampleEntity : public ZYRManagedObject {
public:
    static std::string entityName() { return "ZYRSampleEntity"; }
};
class ZYRNoteEntity : public ZYRManagedObject {
public:
    static std::string entityName() { return "ZYRNoteEntity"; }
};

// "name" has no entry in the type list and is kept as text, as the typeof checks on its column
// confirm.
ZYREntityDescription sampleEntity() {
    return {"ZYRSampleEntity",
            {"name", "small", "big", "ratio", "flag", "bytes"},
            {{"small", ZYRAttributeType::Int32},
             {"big", ZYRAttributeType::Int64},
             {"ratio", ZYRAttributeType::Double},
             {"flag", ZYRAttributeType::Boolean},
             {"bytes", ZYRAttributeType::Binary}}};
}

// What SQLite itself holds: typeof() of one column of every row, by rowid.
std::vector<std::string> storedTypes(const std::string& file, const std::string& table, const std::string& column) {
    // Reads through a separate plain connection, so the answer is the storage class in the file
    // and not a value the context has already converted.
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return out;
    sqlite3_stmt* stmt = nullptr;
    // Column and table names cannot be bound as parameters, hence the quoted identifiers. Ordering
    // by rowid returns the rows in the order they were inserted, which the expected lists depend
    // on.
    const std::string sql = "SELECT typeof(\"" + column + "\") FROM \"" + table + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // After a failed prepare the statement is null, which sqlite3_finalize accepts. The result is
    // then empty and the comparison in the test fails.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

class ZYRObjectStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("zyrobjectstore-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file() const { return (dir_ / "store.sqlite").string(); }
    // Both entities share one file, each with its own table, so a test can mix typed and text-only
    // objects in a single save.
    std::shared_ptr<ZYRManagedObjectContext> open() {
        return ZYRManagedObjectContext::open(file(), {sampleEntity(), {"ZYRNoteEntity", {"index", "text"}}});
    }
    std::filesystem::path dir_;
};

TEST_F(ZYRObjectStoreTest, TypedValuesKeepTheirKindThroughTheFile) {
    {
        auto context = open();
        ASSERT_TRUE(context->isUsable()) << context->lastError();
        auto a = context->insertNewObject<ZYRSampleEntity>();
        a->setValueForKey("name", "a");
        a->setInt32ForKey("small", -7);
        // 1099511627777 needs more than 32 bits, so a value narrowed on its way to the file or
        // back would come out as 1.
        a->setInt64ForKey("big", (std::int64_t(1) << 40) + 1);
        a->setDoubleForKey("ratio", 7.25);
        a->setBoolForKey("flag", true);
        // The zeros matter: bytes handled as a C string would end at the first of them.
        a->setDataForKey("bytes", {0, 1, 0, 255});
        // Kinds differing from the attribute's: stored in the attribute's.
        auto b = context->insertNewObject<ZYRSampleEntity>();
        b->setValueForKey("name", "b");
        // 4294967296 + 5 leaves 5 once only the low 32 bits are kept.
        b->setInt64ForKey("small", (std::int64_t(1) << 32) + 5);  // cut to 32 bits
        // Truncation goes toward zero, so the value read back is -7 and not -8.
        b->setDoubleForKey("big", -7.9);                          // truncated
        b->setInt32ForKey("ratio", 3);
        b->setInt32ForKey("flag", 9);                             // any non-zero is YES
        // An empty value that was set is different from one never set: it is stored as a blob of
        // length zero, while the untouched object below gets NULL.
        b->setDataForKey("bytes", {});
        auto c = context->insertNewObject<ZYRSampleEntity>();  // nothing set
        c->setValueForKey("name", "c");
        ASSERT_TRUE(context->save()) << context->lastError();
    }
    // The entries stand for a, b and c in insertion order. The attribute that c never set is
    // stored as NULL, not as 0.
    EXPECT_EQ(storedTypes(file(), "ZYRSampleEntity", "small"), (std::vector<std::string>{"integer", "integer", "null"}));
    EXPECT_EQ(storedTypes(file(), "ZYRSampleEntity", "ratio"), (std::vector<std::string>{"real", "real", "null"}));
    EXPECT_EQ(storedTypes(file(), "ZYRSampleEntity", "bytes"), (std::vector<std::string>{"blob", "blob", "null"}));
    EXPECT_EQ(storedTypes(file(), "ZYRSampleEntity", "name"), (std::vector<std::string>{"text", "text", "text"}));

    // Naming only the key sorts ascending, so the rows come back as a, b, c.
    auto rows = open()->fetch<ZYRSampleEntity>({}, {{"name"}});
    ASSERT_EQ(rows.size(), 3u);
    const auto& a = *rows[0];
    EXPECT_EQ(a.int32ForKey("small"), -7);
    EXPECT_EQ(a.int64ForKey("big"), (std::int64_t(1) << 40) + 1);
    EXPECT_EQ(a.doubleForKey("ratio"), 7.25);
    // Reading a double as an integer drops the fraction, 7.25 to 7, and leaves the stored value
    // alone.
    EXPECT_EQ(a.int32ForKey("ratio"), 7);
    EXPECT_TRUE(a.boolForKey("flag"));
    EXPECT_EQ(a.dataForKey("bytes"), (std::vector<std::uint8_t>{0, 1, 0, 255}));
    // Every number reads as a double too, and as text.
    EXPECT_EQ(a.doubleForKey("small"), -7.0);
    EXPECT_EQ(a.doubleForKey("flag"), 1.0);
    EXPECT_EQ(a.valueForKey("ratio"), "7.25");
    EXPECT_EQ(a.valueForKey("small"), "-7");

    const auto& b = *rows[1];
    EXPECT_EQ(b.int32ForKey("small"), 5);
    EXPECT_EQ(b.int64ForKey("big"), -7);
    EXPECT_EQ(b.doubleForKey("ratio"), 3.0);
    // The 9 was reduced to 1 when it was stored as a Boolean, so the original number cannot be
    // read back.
    EXPECT_EQ(b.int64ForKey("flag"), 1);
    // An empty vector alone does not tell an empty blob from NULL; the storage class check above
    // does that.
    EXPECT_TRUE(b.dataForKey("bytes").empty());

    const auto& c = *rows[2];
    // NULL reads as the zero of the kind asked for: 0.0, 0, false, or "" as text.
    EXPECT_EQ(c.doubleForKey("ratio"), 0.0);
    EXPECT_EQ(c.int32ForKey("small"), 0);
    EXPECT_FALSE(c.boolForKey("flag"));
    EXPECT_EQ(c.valueForKey("big"), "");
}

TEST_F(ZYRObjectStoreTest, UnchangedNumbersWriteNothingAndEqualityFindsNumbersByText) {
    auto context = open();
    auto a = context->insertNewObjectForEntityForName("ZYRSampleEntity");
    ASSERT_TRUE(a);
    // A name outside the model gives a null pointer, so callers have to test the result before
    // using it.
    EXPECT_FALSE(context->insertNewObjectForEntityForName("ZYRNoSuchEntity"));
    a->setInt32ForKey("small", 12);
    ASSERT_TRUE(context->save());
    // The predicate carries its value as text, yet it has to find the row whose integer column
    // holds 12.
    auto found = context->fetchObjects("ZYRSampleEntity", ZYRPredicate{"small", "12"});
    ASSERT_EQ(found.size(), 1u);
    found[0]->setInt32ForKey("small", 12);
    // Setting the number already held must not mark the object as changed, otherwise the next save
    // would write for nothing.
    EXPECT_FALSE(context->hasChanges());
    found[0]->setInt32ForKey("small", 13);
    EXPECT_TRUE(context->hasChanges());
    ASSERT_TRUE(context->save());
    // Fetched by name, the rows come back without the entity's own class, and the typed getters
    // still work on them.
    EXPECT_EQ(open()->fetchObjects("ZYRSampleEntity")[0]->int32ForKey("small"), 13);
}

TEST_F(ZYRObjectStoreTest, NumberAttributesSortByTheirNumbers) {
    auto context = open();
    // Chosen so that text order would differ: as text 10 and 100 come before 2, while as numbers
    // the order is -1, 2, 2.5, 10, 100.
    const std::vector<double> ratios = {10, 2, -1, 2.5, 100};
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        auto o = context->insertNewObject<ZYRSampleEntity>();
        o->setValueForKey("name", std::to_string(i));
        o->setDoubleForKey("ratio", ratios[i]);
        // Scaling by ten keeps 2 and 2.5 apart as integers, 20 and 25. Unscaled, both would become
        // 2 and their order would be undefined.
        o->setInt32ForKey("small", std::int32_t(ratios[i] * 10));
    }
    ASSERT_TRUE(context->save());
    // Each name is the position in ratios, so the joined string shows the sort order. Ascending,
    // -1 is at 2, 2 at 1, 2.5 at 3, 10 at 0 and 100 at 4, which gives "21304".
    auto names = [](const std::vector<std::shared_ptr<ZYRSampleEntity>>& rows) {
        std::string out;
        for (const auto& r : rows) out += r->valueForKey("name");
        return out;
    };
    // With and without `numeric`: a number column never sorts as text ("10" before "2").
    EXPECT_EQ(names(context->fetch<ZYRSampleEntity>({}, {{"ratio", true, false}})), "21304");
    EXPECT_EQ(names(context->fetch<ZYRSampleEntity>({}, {{"ratio", true, true}})), "21304");
    // Descending by the integer column is the exact reverse, from 1000 at position 4 down to -10
    // at position 2.
    EXPECT_EQ(names(context->fetch<ZYRSampleEntity>({}, {{"small", false}})), "40312");
}

// One pattern, one text and the answer expected. Each case is put to the matching function, to a
// fetch and to a predicate on a single object, which must agree.
struct LikeCase {
    const char* pattern;
    const char* text;
    bool matches;
};

// Case, diacritics, both wildcards, and SQL's own characters taken literally.
const LikeCase kLikeCases[] = {
    {"abc", "ABC", true},
    {"6f1c*", "6F1C2D3E-AAAA", true},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"a?c", "abbc", false},
    {"a*c", "ac", true},
    {"*", "", true},
    {"?", "", false},
    {"*b*b", "abxbyb", true},
    {"cafe", "Café", true},
    {"CAFÉ", "cafe", true},
    {"cafe", "cafe\xCC\x81", true},  // e + combining acute
    {"?", "\xC3\xA9", true},         // é is one character
    {"lodz", "Łódź", true},
    {"zurich", "ZÜRICH", true},
    {"aeiou", "ÀÉÎÕÜ", true},
    {"ÆON", "æon", true},
    {"aeon", "Æon", false},
    {"ÿ", "Ÿ", true},
    {"straße", "STRASSE", false},
    {"100%", "100x", false},
    {"100%", "100%", true},
    {"a_c", "abc", false},
    {"a_c", "A_C", true},
    {"it's*", "IT'S here", true},
    {"' OR '1'='1", "anything", false},
    {"a\\*c", "a*c", true},
    {"a\\*c", "abc", false},
    {"x", "\xFF", false},  // a broken byte matches only itself
    {"\xFF", "\xFF", true},
};

TEST_F(ZYRObjectStoreTest, LikeIsCaseAndDiacriticBlindWithItsOwnWildcards) {
    auto context = open();
    // All texts go into one table before anything is matched, and the index records which case a
    // row belongs to.
    for (std::size_t i = 0; i < std::size(kLikeCases); ++i) {
        auto o = context->insertNewObject<ZYRNoteEntity>();
        o->setValueForKey("index", std::to_string(i));
        o->setValueForKey("text", kLikeCases[i].text);
    }
    ASSERT_TRUE(context->save());
    for (std::size_t i = 0; i < std::size(kLikeCases); ++i) {
        const auto& c = kLikeCases[i];
        EXPECT_EQ(zyrLikeMatches(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
        // The store's fetch answers the same, the pattern bound, not spliced.
        bool found = false;
        // A pattern may match rows of other cases too, as "*" matches each of them, so only the
        // presence of this case's own row is compared.
        for (const auto& row : context->fetch<ZYRNoteEntity>(ZYRPredicate::like("text", c.pattern)))
            found = found || row->valueForKey("index") == std::to_string(i);
        // A fetch that failed also returns no rows and would pass for a correct "no match" in the
        // negative cases, so the error text is checked separately.
        EXPECT_TRUE(context->lastError().empty()) << context->lastError();
        EXPECT_EQ(found, c.matches) << "fetch: " << c.pattern << " / " << c.text;
        // This object belongs to no context, so the predicate is evaluated in memory without the
        // store.
        ZYRNoteEntity object;
        object.setValueForKey("text", c.text);
        EXPECT_EQ(ZYRPredicate::like("text", c.pattern).evaluateWithObject(object), c.matches) << c.pattern;
    }
    // Some patterns contain quotes and SQL fragments. The unchanged row count shows that none of
    // them altered the table.
    EXPECT_EQ(context->fetch<ZYRNoteEntity>().size(), std::size(kLikeCases)) << "nothing went";
}

TEST_F(ZYRObjectStoreTest, AnOldStringOnlyFileOpensAndStaysAsItWas) {
    // A store written before attributes had kinds.
    const char* kOldSchema = "CREATE TABLE \"ZYRNoteEntity\" (\"index\" TEXT, \"text\" TEXT)";
    {
        // The table is built with plain SQLite calls, so nothing the context does when creating a
        // store can shape it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kOldSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        // The row of NULLs covers values that a text-only store may hold without any attribute
        // having been set.
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO \"ZYRNoteEntity\" VALUES ('10', 'ten'), ('2', 'two'), (NULL, NULL)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto context = open();
    ASSERT_TRUE(context->isUsable()) << context->lastError();
    // In numeric order the NULL index comes first, then 2, then 10, so the texts are "", "two" and
    // "ten".
    auto notes = context->fetch<ZYRNoteEntity>({}, {{"index", true, true}});
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->valueForKey("text"), "");  // NULL reads as "", as before
    // and so matches like a "" (the fetch and evaluateWithObject agree).
    EXPECT_EQ(context->fetch<ZYRNoteEntity>(ZYRPredicate::like("text", "*")).size(), 3u);
    EXPECT_EQ(notes[1]->valueForKey("text"), "two");
    EXPECT_EQ(notes[2]->valueForKey("text"), "ten");
    notes[1]->setValueForKey("text", "TWO");
    auto added = context->insertNewObject<ZYRNoteEntity>();
    // The text is deliberately left unset, to see what the store writes for it.
    added->setValueForKey("index", "3");
    auto sample = context->insertNewObject<ZYRSampleEntity>();  // the new entity's table joins the file
    sample->setDoubleForKey("ratio", 0.5);
    ASSERT_TRUE(context->save()) << context->lastError();

    // In rowid order these are 10, 2, the NULL row and the added 3. The third stays null because
    // the save writes changed objects only, and that row was read but not changed.
    EXPECT_EQ(storedTypes(file(), "ZYRNoteEntity", "index"),
              (std::vector<std::string>{"text", "text", "null", "text"}));
    EXPECT_EQ(storedTypes(file(), "ZYRNoteEntity", "text"),
              (std::vector<std::string>{"text", "text", "null", "text"}));  // never set: "" as before
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // sqlite_master keeps the CREATE statement of the table. Finding it unaltered shows that the
    // old table was neither rebuilt nor extended while the sample entity's table was added.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'ZYRNoteEntity'", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))), kOldSchema);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The update has to land on the row it was read from, so the new text is looked up by its
    // index.
    EXPECT_EQ(open()->fetch<ZYRNoteEntity>({ZYRPredicate{"index", "2"}})[0]->valueForKey("text"), "TWO");
}

}  // namespace zyrobjectstoretest
