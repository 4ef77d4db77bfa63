/*
 * Exercises inserting, fetching, saving and deleting through ZYRContextTool and
 * ZYRManagedObjectContext against a real SQLite file in a temporary folder. Changes collect in a
 * context and reach the file on a save, so the tests write through one context and then read back
 * through a second one opened on the same path. Deleting by predicate saves by itself when
 * something matched, and takes other pending changes with it. The remaining cases cover calls that
 * must have no effect: unknown entities or keys, null contexts, a file locked by another
 * connection, and a file that is no database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "persistence/ZYRContextTool.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"

namespace {

class ZYRNoteEntity : public ZYRManagedObject {
public:
    static std::string entityName() { return "ZYRNoteEntity"; }
};
// Left out of the model that open() passes, so the context has no entity of this name and inserts
// or deletes for it must fail.
class ZYRUnmodelledEntity : public ZYRManagedObject {
public:
    static std::string entityName() { return "ZYRUnmodelledEntity"; }
};

class ZYRContextToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the path, so two tests of this fixture never share a
        // folder. Removing the folder first clears what an aborted run may have left there.
        dir_ = std::filesystem::temp_directory_path() /
               ("zyrcontext-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file() const { return (dir_ / "notes.sqlite").string(); }
    // Callers use a second open() as an independent reader: what it fetches must have come from
    // the file, not from the pending changes of the first context.
    std::shared_ptr<ZYRManagedObjectContext> open() {
        return ZYRManagedObjectContext::open(file(), {{"ZYRNoteEntity", {"index", "text"}}});
    }
    // ASSERT_TRUE returns from this helper only, not from the test that called it. It keeps a null
    // note from being dereferenced, while the calling test runs on with its failure recorded.
    void add(ZYRManagedObjectContext& context, const std::string& index, const std::string& text) {
        auto note = ZYRContextTool::insertNewObjectForEntityForManagedObjectClass<ZYRNoteEntity>(&context);
        ASSERT_TRUE(note);
        note->setValueForKey("index", index);
        note->setValueForKey("text", text);
    }
    std::filesystem::path dir_;
};

TEST_F(ZYRContextToolTest, InsertedObjectsReachTheFileOnSaveAndSurviveReopening) {
    {
        // The inner scope ends the writing context before the file is opened again.
        auto context = open();
        ASSERT_TRUE(context->isUsable()) << context->lastError();
        add(*context, "2", "b");
        add(*context, "10", "c");
        add(*context, "1", "a");
        // A fetch answers from saved rows, so the three pending inserts must not show up in it.
        EXPECT_TRUE(context->fetch<ZYRNoteEntity>().empty()) << "not saved yet";
        EXPECT_TRUE(ZYRContextTool::save(context.get()));
        EXPECT_FALSE(context->hasChanges());
    }
    auto context = open();
    // The last flag of a sort entry chooses numeric order. As text the indexes run 1, 10, 2, which
    // puts "10" in the middle; as numbers they run 1, 2, 10, which gives the texts a, b, c.
    auto byText = context->fetch<ZYRNoteEntity>({}, {{"index", true, false}});
    auto byNumber = context->fetch<ZYRNoteEntity>({}, {{"index", true, true}});
    ASSERT_EQ(byText.size(), 3u);
    ASSERT_EQ(byNumber.size(), 3u);
    EXPECT_EQ(byText[1]->valueForKey("index"), "10");
    EXPECT_EQ(byNumber[0]->valueForKey("text"), "a");
    EXPECT_EQ(byNumber[1]->valueForKey("text"), "b");
    EXPECT_EQ(byNumber[2]->valueForKey("text"), "c");

    // A fetched object's change is written by the next save, that object's row alone.
    const auto rows = context->rowsWritten();
    // The counters run for the life of the context, so the checks below compare differences from
    // this point.
    const auto transactions = context->transactionsWritten();
    byNumber[0]->setValueForKey("text", "A");
    byNumber[1]->setValueForKey("text", "b");  // what it holds: no change
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(context->save());
    EXPECT_EQ(context->rowsWritten() - rows, 1);
    EXPECT_EQ(context->transactionsWritten() - transactions, 1);
    // Read through a new context, so the "A" must come from the file and not from the object
    // changed above.
    EXPECT_EQ(open()->fetch<ZYRNoteEntity>({ZYRPredicate{"index", "1"}})[0]->valueForKey("text"), "A");
    // Texts set to what they hold leave nothing to save: no transaction.
    byNumber[2]->setValueForKey("text", "c");
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(context->save());
    // Still one transaction since the baseline: the save above succeeded without opening another.
    EXPECT_EQ(context->transactionsWritten() - transactions, 1);
}

TEST_F(ZYRContextToolTest, DeleteByPredicateSavesOnlyWhenSomethingMatched) {
    auto context = open();
    add(*context, "1", "a");
    add(*context, "2", "b");
    add(*context, "2", "b2");
    ASSERT_TRUE(context->save());

    // The value is bound, never spliced into the statement.
    EXPECT_FALSE(ZYRContextTool::deleteObjectsForEntityForManagedObjectClass<ZYRNoteEntity>(
        context.get(), ZYRPredicate{"index", "1' OR '1'='1"}));
    // Had the quote been spliced in, the condition would hold for each row and all three notes
    // would be gone.
    EXPECT_EQ(context->fetch<ZYRNoteEntity>().size(), 3u);

    // Nothing matched: NO, and a pending insert stays unsaved.
    add(*context, "7", "g");
    EXPECT_FALSE(ZYRContextTool::deleteObjectsForEntityForManagedObjectClass<ZYRNoteEntity>(
        context.get(), ZYRPredicate{"index", "9"}));
    EXPECT_TRUE(context->hasChanges());

    // Two matched: both go, and the save takes the pending insert along.
    EXPECT_TRUE(ZYRContextTool::deleteObjectsForEntityForManagedObjectClass<ZYRNoteEntity>(
        context.get(), ZYRPredicate{"index", "2"}));
    // The test makes no save call after the delete, so a new context seeing "7" and missing both
    // "2" rows proves that the delete saved on its own.
    auto left = open()->fetch<ZYRNoteEntity>({}, {{"index", true, true}});
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->valueForKey("text"), "a");
    EXPECT_EQ(left[1]->valueForKey("text"), "g");

    // Without a predicate each row of the entity matches. The same call on the emptied table then
    // matches nothing and returns false.
    EXPECT_TRUE(ZYRContextTool::deleteObjectsForEntityForManagedObjectClass<ZYRNoteEntity>(context.get()));
    EXPECT_TRUE(open()->fetch<ZYRNoteEntity>().empty());
    EXPECT_FALSE(ZYRContextTool::deleteObjectsForEntityForManagedObjectClass<ZYRNoteEntity>(context.get()));
}

TEST_F(ZYRContextToolTest, UnknownEntitiesKeysAndMissingContextsDoNothing) {
    auto context = open();
    EXPECT_FALSE(ZYRContextTool::insertNewObjectForEntityForManagedObjectClass<ZYRUnmodelledEntity>(context.get()));
    EXPECT_FALSE(ZYRContextTool::deleteObjectsForEntityForManagedObjectClass<ZYRUnmodelledEntity>(context.get()));
    EXPECT_FALSE(ZYRContextTool::deleteObjectsForEntityForManagedObjectClass<ZYRNoteEntity>(
        context.get(), ZYRPredicate{"colour", "red"}));
    // The failed delete has to name the unknown key, so a caller can tell it from a delete that
    // matched nothing.
    EXPECT_NE(context->lastError().find("colour"), std::string::npos);
    EXPECT_FALSE(ZYRContextTool::insertNewObjectForEntityForManagedObjectClass<ZYRNoteEntity>(nullptr));
    EXPECT_FALSE(ZYRContextTool::save(nullptr));
}

TEST_F(ZYRContextToolTest, AFailedSaveWritesNothingAndARollbackKeepsTheNextOneSingle) {
    auto context = open();
    add(*context, "1", "a");
    ASSERT_TRUE(context->save());

    // Another writer holds the file: the save gives up, and none of it is written.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection blocks writes by the context until the
    // ROLLBACK further down.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const auto& note : context->fetch<ZYRNoteEntity>()) context->deleteObject(note);
    add(*context, "2", "b");
    EXPECT_FALSE(context->save());
    EXPECT_NE(context->lastError().find("locked"), std::string::npos) << context->lastError();
    // A failed save keeps its pending changes. It takes the explicit rollback to drop them.
    EXPECT_TRUE(context->hasChanges());
    context->rollback();
    EXPECT_FALSE(context->hasChanges());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The row saved before the lock is still there alone, so neither the delete nor the insert of
    // "b" got through.
    auto kept = open()->fetch<ZYRNoteEntity>();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->valueForKey("text"), "a");
    // If the rolled back insert of "b" were still pending, this save would write it as well and
    // the file would end with two rows instead of one.
    for (const auto& note : context->fetch<ZYRNoteEntity>()) context->deleteObject(note);
    add(*context, "3", "c");
    ASSERT_TRUE(context->save());
    auto now = open()->fetch<ZYRNoteEntity>();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->valueForKey("text"), "c");
}

TEST_F(ZYRContextToolTest, ADamagedFileGivesAClearErrorAndIsLeftAlone) {
    // Starts with no SQLite header, so SQLite itself reports the file as not a database.
    const std::string garbage(4096, 'x');
    fnd::Data bytes(garbage.data(), garbage.size());
    ASSERT_TRUE(fnd::files::writeAtomically(file(), bytes.view()));
    auto context = open();
    EXPECT_FALSE(context->isUsable());
    EXPECT_NE(context->lastError().find(file()), std::string::npos) << context->lastError();
    EXPECT_NE(context->lastError().find("not a database"), std::string::npos) << context->lastError();
    EXPECT_TRUE(context->fetch<ZYRNoteEntity>().empty());
    // Leaves open whether the insert hands out an object on an unusable context. If it does, the
    // save that follows must fail.
    EXPECT_FALSE(ZYRContextTool::insertNewObjectForEntityForManagedObjectClass<ZYRNoteEntity>(context.get()) &&
                 context->save());
    EXPECT_EQ(fnd::files::readAll(file())->toString(), garbage);
}

}  // namespace
