// The file's format: the automatic migration, files that are no store of the
// model, the in-memory store, dates and floats. Real files in the test's container.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "persistence/ZYRManagedObjectContext.h"

namespace zyrstoreformattest {

class ZYRFormatEntity : public ZYRManagedObject {
public:
    static std::string entityName() { return "ZYRFormatEntity"; }
};

// "when" is an SQL keyword, so the raw statements in these tests have to quote it. "uuid" has no
// declared kind and is kept as text.
ZYREntityDescription formatEntity() {
    return {"ZYRFormatEntity",
            {"uuid", "count", "when", "ratio", "poster"},
            {{"count", ZYRAttributeType::Int64},
             {"when", ZYRAttributeType::Date},
             {"ratio", ZYRAttributeType::Float},
             {"poster", ZYRAttributeType::Binary}}};
}

// Prepares files behind the context's back. sqlite3_exec takes several statements separated by
// semicolons, so one call can create a table and fill it.
bool run(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    const bool ran = opened && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed even after a failed open, since SQLite usually hands back a handle in that case too;
    // closing a null handle does nothing.
    sqlite3_close(db);
    return ran;
}

// One text column of every row of a query, "NULL" for NULL.
std::vector<std::string> column(const std::string& file, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // If the open or the prepare fails the loop is skipped and the result is empty, which a caller
    // sees as a mismatch with its expected rows.
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK && sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// A file that cannot be read gives an empty string, the same as an empty file. The byte
// comparisons therefore mean something only for files the test has just written.
std::string bytesOf(const std::string& file) {
    auto data = fnd::files::readAll(file);
    return data ? data->toString() : std::string();
}

class ZYRStoreFormatTest : public fnd::testing::AppTest {
protected:
    std::string folder() const { return home() + "/Documents"; }
    std::string file() const { return folder() + "/Model.sqlite"; }
    // Migration is on unless a test passes false, which lets the first test look at the same file
    // under both settings.
    std::shared_ptr<ZYRManagedObjectContext> open(bool migrates = true) {
        return ZYRManagedObjectContext::open(file(), {formatEntity()}, ZYRStoreOptions{.migratesAutomatically = migrates});
    }
};

TEST_F(ZYRStoreFormatTest, AnOlderFileGainsTheNewAttributesAndKeepsItsRows) {
    // The file of a model before "when" and "poster".
    ASSERT_TRUE(run(file(), "CREATE TABLE \"ZYRFormatEntity\" (\"uuid\" TEXT, \"count\" INTEGER, \"ratio\" REAL);"
                            "INSERT INTO \"ZYRFormatEntity\" VALUES ('A', 1, 0.5), ('B', 2, NULL)"));
    // Baseline for the strict open: refusing the file must not change a single byte of it.
    const std::string before = bytesOf(file());
    // Without the migration the table is no store of the model and stays as it was.
    auto strict = open(false);
    EXPECT_FALSE(strict->isUsable());
    // Both "when" and "poster" are missing from the table, and the message names the one that
    // comes first in the model.
    EXPECT_NE(strict->lastError().find("no column when"), std::string::npos) << strict->lastError();
    // The context is released before the bytes are compared, so its connection can no longer write
    // to the file.
    strict.reset();
    EXPECT_EQ(bytesOf(file()), before);

    auto context = open();
    ASSERT_TRUE(context->isUsable()) << context->lastError();
    // Added columns go to the end of the table. The file therefore has "ratio" before "when"
    // although the model lists them the other way round, and code must not rely on column
    // positions matching the model.
    EXPECT_EQ(column(file(), "SELECT name || ' ' || type FROM pragma_table_info('ZYRFormatEntity')"),
              (std::vector<std::string>{"uuid TEXT", "count INTEGER", "ratio REAL", "when REAL", "poster BLOB"}));
    auto rows = context->fetch<ZYRFormatEntity>({}, {{"uuid"}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->valueForKey("uuid"), "A");
    EXPECT_EQ(rows[0]->int64ForKey("count"), 1);
    EXPECT_EQ(rows[0]->floatForKey("ratio"), 0.5f);
    // A row from before the migration holds NULL in the new column. As a date that is no value at
    // all rather than the start of 1970.
    EXPECT_FALSE(rows[0]->dateForKey("when"));
    EXPECT_TRUE(rows[1]->dataForKey("poster").empty());
    // 86400 seconds is one day after the start of 1970, a value that cannot be confused with an
    // unset date or zero.
    rows[1]->setDateForKey("when", 86400);
    ASSERT_TRUE(context->save()) << context->lastError();
    context.reset();

    // A file of the model is not written by opening it.
    const std::string migrated = bytesOf(file());
    // The table now has all the model's columns, so this open has nothing to migrate and must
    // leave the bytes as they are, even with a fetch in between.
    context = open();
    ASSERT_TRUE(context->isUsable()) << context->lastError();
    EXPECT_EQ(context->fetch<ZYRFormatEntity>({ZYRPredicate{"uuid", "B"}})[0]->dateForKey("when"), 86400.0);
    context.reset();
    EXPECT_EQ(bytesOf(file()), migrated);
}

// A non-empty sql builds a real database; otherwise the bytes become the file's whole content. The
// name only labels a failure.
struct DamagedCase {
    const char* name;
    std::string sql;  // empty: the file holds `bytes` instead
    std::string bytes;
    bool accepted;
};

TEST_F(ZYRStoreFormatTest, AFileThatIsNoStoreOfTheModelIsRefusedAndLeftByteForByte) {
    const std::string good = "\"uuid\" TEXT, \"count\" INTEGER, \"when\" REAL, \"ratio\" REAL, \"poster\" BLOB";
    // The zero byte after "SQLite format 3" is appended separately, because a string built from a
    // literal would stop at it and the header would be incomplete.
    const DamagedCase cases[] = {
        {"not SQLite", "", std::string(8192, 'x'), false},
        {"an SQLite header and garbage", "", std::string("SQLite format 3") + std::string(1, '\0') + std::string(4000, '\x7f'),
         false},
        {"a date column of text",
         "CREATE TABLE ZYRFormatEntity (uuid TEXT, count INTEGER, \"when\" TEXT, ratio REAL, poster BLOB)", "", false},
        {"an untyped column", "CREATE TABLE ZYRFormatEntity (uuid, count INTEGER, \"when\" REAL, ratio REAL, poster BLOB)",
         "", false},
        {"a view of the name", "CREATE TABLE t (a); CREATE VIEW ZYRFormatEntity AS SELECT a AS uuid FROM t", "", false},
        {"no rowid", "CREATE TABLE ZYRFormatEntity (" + good + ", PRIMARY KEY (uuid)) WITHOUT ROWID", "", false},
        {"a column that needs a value", "CREATE TABLE ZYRFormatEntity (" + good + ", owner TEXT NOT NULL)", "", false},
        {"the name in another case, of another type", "CREATE TABLE zyrformatentity (uuid BLOB)", "", false},
        // Declared types of the same kind and columns of no attribute are ours to use.
        {"other spellings of the kinds",
         "CREATE TABLE ZYRFormatEntity (uuid VARCHAR(36), count BIGINT, \"when\" DOUBLE PRECISION, ratio FLOAT, "
         "poster BLOB, note TEXT, owner TEXT NOT NULL DEFAULT 'x')",
         "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the file of the previous case has to go first. Otherwise
        // the SQL would run against the old database.
        fnd::files::remove(file());
        if (c.sql.empty()) {
            ASSERT_TRUE(fnd::files::writeAtomically(file(), fnd::Data(c.bytes.data(), c.bytes.size()).view()));
        } else {
            // The extra table and its row give the file content unrelated to the model, which the
            // byte comparison covers as well.
            ASSERT_TRUE(run(file(), c.sql + "; CREATE TABLE other (x); INSERT INTO other VALUES (1)"));
        }
        const std::string before = bytesOf(file());
        auto context = open();
        EXPECT_EQ(context->isUsable(), c.accepted) << context->lastError();
        if (c.accepted) {
            auto row = context->insertNewObject<ZYRFormatEntity>();
            row->setValueForKey("uuid", "U");
            // The inserted row leaves "owner" unset. That passes only because the column has a
            // default, whereas the refused case declares the same column NOT NULL without one.
            EXPECT_TRUE(context->save()) << context->lastError();
            EXPECT_EQ(context->fetch<ZYRFormatEntity>().size(), 1u);
            // An accepted file has just been written to, so the byte comparison and the refusal
            // checks below do not apply to it.
            continue;
        }
        EXPECT_NE(context->lastError().find(file()), std::string::npos) << context->lastError();
        EXPECT_TRUE(context->fetch<ZYRFormatEntity>().empty());
        // An unusable context still hands out an object here, and the line relies on that by using
        // the pointer directly. The refusal only shows when save returns false.
        context->insertNewObject<ZYRFormatEntity>()->setValueForKey("uuid", "U");
        EXPECT_FALSE(context->save());
        context.reset();
        EXPECT_EQ(bytesOf(file()), before);
        // A journal left beside the file would appear in this listing, so the comparison also
        // shows that no transaction was left half done.
        EXPECT_EQ(fnd::files::list(folder()), std::vector<std::string>{"Model.sqlite"}) << "no journal left";
    }
}

TEST_F(ZYRStoreFormatTest, AnInMemoryStoreHoldsTheModelForItsLifeAndWritesNoFile) {
    // The listing covers the home folder before the store exists and is compared again at the end,
    // so a file created there along the way would show.
    const auto filesBefore = fnd::files::list(home());
    auto memory = ZYRManagedObjectContext::openInMemory({formatEntity()});
    ASSERT_TRUE(memory->isUsable()) << memory->lastError();
    EXPECT_TRUE(memory->isInMemory());
    auto row = memory->insertNewObject<ZYRFormatEntity>();
    row->setValueForKey("uuid", "M");
    row->setDataForKey("poster", {1, 2, 3});
    ASSERT_TRUE(memory->save()) << memory->lastError();
    // Read back through the same context, because the content of an in-memory store cannot be
    // reached by opening a path.
    auto read = memory->fetch<ZYRFormatEntity>();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->dataForKey("poster"), (std::vector<std::uint8_t>{1, 2, 3}));
    // Another in-memory store is another store.
    EXPECT_TRUE(ZYRManagedObjectContext::openInMemory({formatEntity()})->fetch<ZYRFormatEntity>().empty());
    EXPECT_EQ(fnd::files::list(home()), filesBefore);
}

TEST_F(ZYRStoreFormatTest, DatesAreRealSecondsSince1970AndFloatsSinglePrecision) {
    // A quarter of a second has an exact binary form, so the test can compare for equality and
    // still notice a date cut to whole seconds.
    const double when = 1700000000.25;
    {
        auto context = open();
        auto row = context->insertNewObject<ZYRFormatEntity>();
        row->setValueForKey("uuid", "D");
        row->setDateForKey("when", when);
        // Set as a double but declared Float: 0.1 is rounded to single precision, so what comes
        // back is double(0.1f), slightly more than 0.1.
        row->setDoubleForKey("ratio", 0.1);
        // The date can already be read from the object before any save.
        EXPECT_EQ(row->dateForKey("when"), when);
        context->insertNewObject<ZYRFormatEntity>()->setValueForKey("uuid", "E");
        ASSERT_TRUE(context->save()) << context->lastError();
    }
    // D holds a real in both columns, so the date is stored as a number and not as text. E set
    // neither and holds NULL in both.
    EXPECT_EQ(column(file(), "SELECT typeof(\"when\") || ' ' || typeof(ratio) FROM ZYRFormatEntity ORDER BY uuid"),
              (std::vector<std::string>{"real real", "null null"}));
    auto rows = open()->fetch<ZYRFormatEntity>({}, {{"uuid"}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->dateForKey("when"), when);
    EXPECT_EQ(rows[0]->doubleForKey("ratio"), double(0.1f));
    // The missing date survives the trip through the file as nullopt, so callers have to check
    // before using the value.
    EXPECT_EQ(rows[1]->dateForKey("when"), std::nullopt);
}

}  // namespace zyrstoreformattest
