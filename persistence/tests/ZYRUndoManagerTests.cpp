// The context's undo manager: steps closed by processPendingChanges, undo and
// redo on the same objects with the change sets until the save, the level
// limit, registration off, action names. A real file in the test's container.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fnd/testing/Testing.h"
#include "persistence/ZYRManagedObjectContext.h"
#include "persistence/ZYRUndoManager.h"

namespace zyrundomanagertest {

// The name returned here must match the entity declared in SetUp and the table that fileRows
// reads.
class ZYRUndoRow : public ZYRManagedObject {
public:
    static std::string entityName() { return "ZYRUndoRow"; }
};

using Objects = std::vector<std::shared_ptr<ZYRManagedObject>>;

// The rows of the file as "uuid=value", by uuid.
std::vector<std::string> fileRows(const std::string& file) {
    // A second connection of its own sees what has been committed to the file, not the context's
    // unsaved changes. If the open or the prepare fails the list stays empty, so a comparison with
    // expected rows fails instead of crashing.
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT uuid || '=' || value FROM ZYRUndoRow ORDER BY uuid", -1, &stmt, nullptr) ==
            SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // The statement is finalized before the close, because sqlite3_close refuses a connection that
    // still has statements. Both calls run after a failure too: finalizing null does nothing, and
    // a handle whose open failed must still be closed.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Compares without regard to order, since the change sets promise none. The elements are shared
// pointers, so equality means the same object, not equal values. Equal sizes plus each expected
// object found amounts to set equality as long as `expected` repeats nothing.
bool same(const Objects& objects, const Objects& expected) {
    return objects.size() == expected.size() &&
           std::all_of(expected.begin(), expected.end(), [&](const auto& e) {
               return std::find(objects.begin(), objects.end(), e) != objects.end();
           });
}

// Each test gets a context on a fresh store with an undo manager attached. The tests write through
// add() or the row itself and close steps with processPendingChanges; commit() adds the save that
// must stay out of the history.
class ZYRUndoManagerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        context_ = ZYRManagedObjectContext::open(file(), {{"ZYRUndoRow", {"uuid", "value"}, {{"value", ZYRAttributeType::Int64}}}});
        ASSERT_TRUE(context_->isUsable()) << context_->lastError();
        // The limit of 999 is what AThousandStepsLeaveTheLatest999 counts against.
        context_->setUndoManager(std::make_shared<ZYRUndoManager>(999));
        // A borrowed pointer: it is good while the context, or someone else, owns this manager.
        // The test that replaces the manager therefore asks the context for it instead of using
        // undo_.
        undo_ = context_->undoManager().get();
    }
    std::string file() const { return home() + "/undo.sqlite"; }
    // Neither saves nor closes a step: the insert and both values join whatever step is open, so a
    // single undo takes them back together.
    std::shared_ptr<ZYRManagedObject> add(const std::string& uuid, std::int64_t value) {
        auto row = context_->insertNewObject<ZYRUndoRow>();
        row->setValueForKey("uuid", uuid);
        row->setInt64ForKey("value", value);
        return row;
    }
    // A step as the history records it: the changes, the name, then the save unrecorded.
    void commit(const std::string& name, const std::function<void()>& write) {
        write();
        // The name goes to the step still open, so it has to be set before processPendingChanges
        // closes that step.
        undo_->setActionName(name);
        context_->processPendingChanges();
        undo_->disableUndoRegistration();
        ASSERT_TRUE(context_->save()) << context_->lastError();
        // Flushes whatever the save left pending while registration is still off; flushed after
        // the enable below, it could be recorded as a step of its own.
        context_->processPendingChanges();
        undo_->enableUndoRegistration();
    }
    std::shared_ptr<ZYRManagedObjectContext> context_;
    ZYRUndoManager* undo_ = nullptr;
};

// Follows one step through undo, save, redo, save and undo again. The file alternates between
// {G=2, K=1} and {K=10, N=3}, and the same three objects must serve throughout.
TEST_F(ZYRUndoManagerTest, AStepOfAnInsertAChangeAndADeleteUndoesAndRedoesOnTheSameObjects) {
    // A load: not in the history.
    undo_->disableUndoRegistration();
    std::shared_ptr<ZYRManagedObject> kept = add("K", 1);
    add("G", 2);
    ASSERT_TRUE(context_->save());
    undo_->enableUndoRegistration();
    // Held by nobody but the step once deleted, as a weakly registered fetched row is.
    auto gone = context_->fetchObjects("ZYRUndoRow", ZYRPredicate{"uuid", "G"}).at(0);
    EXPECT_EQ(context_->fetchObjects("ZYRUndoRow", ZYRPredicate{"uuid", "K"}).at(0), kept) << "one object per row";
    // A weak pointer watches the object's lifetime without prolonging it.
    std::weak_ptr<ZYRManagedObject> goneWeak = gone;
    std::shared_ptr<ZYRManagedObject> added;
    // One step with all three kinds of change: N is inserted with 3, K goes from 1 to 10, and G is
    // deleted.
    commit("EDIT", [&] {
        added = add("N", 3);
        kept->setInt64ForKey("value", 10);
        context_->deleteObject(gone);
    });
    // Drops the test's own reference, so that an object still alive on the next line must be owned
    // elsewhere.
    gone.reset();
    ASSERT_FALSE(goneWeak.expired()) << "the step keeps the deleted object";
    EXPECT_EQ(fileRows(file()), (std::vector<std::string>{"K=10", "N=3"}));
    // One step only: neither the load nor the save inside commit() was recorded.
    EXPECT_EQ(undo_->undoCount(), 1u);
    EXPECT_EQ(undo_->undoActionName(), "EDIT");
    EXPECT_FALSE(undo_->canRedo());

    ASSERT_TRUE(context_->undo());
    EXPECT_FALSE(undo_->isUndoing());
    EXPECT_EQ(kept->int64ForKey("value"), 1);
    EXPECT_TRUE(added->isDeleted());
    // Locking the old weak pointer shows that undo brought back the very object that was deleted,
    // not a new one with the same values.
    const auto revived = goneWeak.lock();
    ASSERT_TRUE(revived);
    EXPECT_FALSE(revived->isDeleted());
    // The sets describe what the next save must do to the file, which still holds the edited
    // state: G has no row there and counts as inserted, K differs and counts as updated, N has a
    // row and counts as deleted.
    EXPECT_TRUE(same(context_->insertedObjects(), {revived}));
    EXPECT_TRUE(same(context_->updatedObjects(), {kept}));
    EXPECT_TRUE(same(context_->deletedObjects(), {added}));
    EXPECT_EQ(fileRows(file()), (std::vector<std::string>{"K=10", "N=3"})) << "unsaved";
    EXPECT_EQ(undo_->redoActionName(), "EDIT");
    // The step moved over to the redo side with its name, which leaves no name to offer for undo.
    EXPECT_EQ(undo_->undoActionName(), "");
    EXPECT_FALSE(undo_->canUndo());
    EXPECT_TRUE(undo_->canRedo());

    // The save the history makes, unrecorded: the sets are empty after it.
    undo_->disableUndoRegistration();
    ASSERT_TRUE(context_->save()) << context_->lastError();
    undo_->enableUndoRegistration();
    EXPECT_TRUE(context_->insertedObjects().empty() && context_->updatedObjects().empty() &&
                context_->deletedObjects().empty());
    EXPECT_EQ(fileRows(file()), (std::vector<std::string>{"G=2", "K=1"}));
    EXPECT_EQ(undo_->undoCount(), 0u) << "the save added no step";
    // After its row is written anew, a fetch still resolves to the revived object, so the rule of
    // one object per row survives a delete and its undo.
    EXPECT_EQ(context_->fetchObjects("ZYRUndoRow", ZYRPredicate{"uuid", "G"}).at(0), revived);

    // Called on the manager this time, where the undo went through the context; both entry points
    // must act on the context's objects.
    ASSERT_TRUE(undo_->redo());
    EXPECT_EQ(kept->int64ForKey("value"), 10);
    EXPECT_TRUE(revived->isDeleted());
    EXPECT_FALSE(added->isDeleted());
    // The roles are swapped against the undo, because the save in between removed N's row and
    // wrote G's.
    EXPECT_TRUE(same(context_->insertedObjects(), {added}));
    EXPECT_TRUE(same(context_->updatedObjects(), {kept}));
    EXPECT_TRUE(same(context_->deletedObjects(), {revived}));
    EXPECT_EQ(undo_->undoActionName(), "EDIT");
    EXPECT_FALSE(undo_->canRedo());
    // Registration stays on here. With no new change open, the save adds no step, so the undo
    // below still meets EDIT.
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(fileRows(file()), (std::vector<std::string>{"K=10", "N=3"}));

    // And back again: the rows the redo wrote anew are the ones undone now.
    ASSERT_TRUE(context_->undo());
    EXPECT_TRUE(same(context_->deletedObjects(), {added}));
    ASSERT_TRUE(context_->save());
    EXPECT_EQ(fileRows(file()), (std::vector<std::string>{"G=2", "K=1"}));
    EXPECT_FALSE(context_->undo()) << "nothing left to undo";
    EXPECT_FALSE(context_->hasChanges());
    // The failed undo left the redo side alone: EDIT is still there to be redone.
    EXPECT_EQ(undo_->redoCount(), 1u);
}

// Builds three steps on one row, the values going 0, 2, 3, then walks back through them and
// forward again. Nothing is saved until the end, so the history works without any row in the file.
TEST_F(ZYRUndoManagerTest, AStepIsExactlyTheChangesUpToProcessPendingChanges) {
    auto row = add("R", 0);
    undo_->setActionName("ONE");
    context_->processPendingChanges();
    // Two writes in one step: undoing it must go from 2 straight to 0 and never stop at 1.
    row->setInt64ForKey("value", 1);
    row->setInt64ForKey("value", 2);
    undo_->setActionName("TWO");
    context_->processPendingChanges();
    row->setInt64ForKey("value", 3);  // the open step, taken by the next undo
    // ONE, TWO and the step still open, which counts before anything has closed it.
    EXPECT_EQ(undo_->undoCount(), 3u);
    ASSERT_TRUE(context_->undo());
    EXPECT_EQ(row->int64ForKey("value"), 2);
    ASSERT_TRUE(context_->undo());
    EXPECT_EQ(row->int64ForKey("value"), 0);
    EXPECT_EQ(undo_->redoActionName(), "TWO");
    ASSERT_TRUE(context_->undo());
    EXPECT_TRUE(row->isDeleted());
    EXPECT_TRUE(context_->insertedObjects().empty()) << "an insert never saved is simply dropped";
    EXPECT_EQ(undo_->redoActionName(), "ONE");
    ASSERT_TRUE(context_->redo());
    EXPECT_FALSE(row->isDeleted());
    EXPECT_EQ(row->int64ForKey("value"), 0);
    ASSERT_TRUE(context_->redo());
    EXPECT_EQ(row->int64ForKey("value"), 2);

    // A new step clears the redo steps; an empty step is no step, its name dropped.
    ASSERT_TRUE(undo_->canRedo());
    undo_->setActionName("EMPTY");
    context_->processPendingChanges();
    EXPECT_TRUE(undo_->canRedo());
    EXPECT_EQ(undo_->undoActionName(), "TWO");
    // A real change, unlike the empty step before it: once recorded, it makes the waiting redo
    // step invalid.
    row->setInt64ForKey("value", 7);
    undo_->setActionName("SEVEN");
    ASSERT_TRUE(context_->save());  // closes the step too
    EXPECT_FALSE(undo_->canRedo());
    EXPECT_EQ(undo_->redoActionName(), "");
    EXPECT_EQ(undo_->undoActionName(), "SEVEN");
}

// The insert and the 1000 changes make 1001 steps, two more than the limit of 999. The two oldest
// go, leaving STEP 2 to STEP 1000.
TEST_F(ZYRUndoManagerTest, AThousandStepsLeaveTheLatest999) {
    auto row = add("R", 0);
    context_->processPendingChanges();
    for (int i = 1; i <= 1000; ++i) {
        row->setInt64ForKey("value", i);
        undo_->setActionName("STEP " + std::to_string(i));
        context_->processPendingChanges();
    }
    EXPECT_EQ(undo_->undoCount(), 999u);
    int undone = 0;
    while (context_->undo()) ++undone;
    EXPECT_EQ(undone, 999);
    // Undoing STEP 2 restores the value 1 it had replaced. The insert can no longer be undone, so
    // the row stays.
    EXPECT_EQ(row->int64ForKey("value"), 1) << "the insert and step 1 dropped";
    EXPECT_FALSE(row->isDeleted());
    EXPECT_EQ(undo_->redoActionName(), "STEP 2");
    // A lower limit drops the oldest at once.
    while (context_->redo()) {
    }
    // Redoing everything first puts 999 steps back on the undo side; cutting to 3 keeps STEP 998,
    // 999 and 1000.
    undo_->setLevelsOfUndo(3);
    EXPECT_EQ(undo_->undoCount(), 3u);
    EXPECT_EQ(undo_->undoActionName(), "STEP 1000");
}

// Disabling is counted: after two disables, one enable still leaves registration off. The insert
// happens at depth two, the change and the delete at depth one, and none of them may be recorded.
TEST_F(ZYRUndoManagerTest, NothingIsRecordedWhileRegistrationIsOff) {
    undo_->disableUndoRegistration();
    undo_->disableUndoRegistration();
    auto row = add("R", 1);
    undo_->enableUndoRegistration();
    EXPECT_FALSE(undo_->isUndoRegistrationEnabled()) << "nested";
    row->setInt64ForKey("value", 2);
    context_->deleteObject(row);
    undo_->setActionName("LOAD");
    // Closes the pending changes before the last enable, so that they cannot slip into a step once
    // recording is back on.
    context_->processPendingChanges();
    undo_->enableUndoRegistration();
    EXPECT_TRUE(undo_->isUndoRegistrationEnabled());
    EXPECT_FALSE(undo_->canUndo());
    EXPECT_FALSE(context_->undo());
    // With no step to take back, the refused undo leaves the delete in place.
    EXPECT_TRUE(row->isDeleted());
}

TEST_F(ZYRUndoManagerTest, AFreshManagerStartsEmptyAndTheOldOneLetsGo) {
    add("R", 1);
    context_->processPendingChanges();
    // Holding the old manager keeps it alive past the replacement, so it can be asked to undo
    // afterwards.
    const auto old = context_->undoManager();
    ASSERT_TRUE(old->canUndo());
    context_->setUndoManager(std::make_shared<ZYRUndoManager>(999));
    EXPECT_FALSE(context_->undoManager()->canUndo());
    EXPECT_FALSE(old->undo()) << "on no context now";
    // Swapping managers drops history, not data: R is still waiting to be inserted.
    EXPECT_EQ(context_->insertedObjects().size(), 1u);
    // Without a manager nothing is recorded and nothing undone.
    context_->setUndoManager(nullptr);
    add("S", 2);
    EXPECT_FALSE(context_->undo());
    // R and S: changes are still tracked for the save when no manager is there to record them.
    EXPECT_EQ(context_->insertedObjects().size(), 2u);
}

}  // namespace zyrundomanagertest
