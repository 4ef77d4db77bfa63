// The undo history on a real store file: steps recorded through write parts
// on the real accessors, undone and redone, the open project rebuilt.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEMusicEntityAccessor.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Store/VETextEntityAccessor.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/Undo/VEUndoHistoryManager.h"
#include "VEKernel/Undo/VEUndoHistoryMessenger.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/testing/Testing.h"
#include "persistence/ZYRUndoManager.h"

namespace veundohistorytest {

// The fixture's project, the sections and titles from the helpers and the undo and redo calls
// carry this one UUID, so they refer to the same project.
const std::string kProject = "6F1C2D3E-4B5A-4C6D-8E7F-0123456789AB";

// Writes down what it is told, as "undo:NAME", "redo:NAME", "history:U/R".
class Recorder : public IVEUndoHistoryObserver {
public:
    // An empty list means that the observer takes every call; a list with entries limits it to
    // those.
    explicit Recorder(std::vector<VEUndoHistoryCall> takes = {}) : takes_(std::move(takes)) {}
    std::vector<std::string> events;

    // The filter sits here and not in the event methods, which write down whatever reaches them. A
    // test of what an observer hears therefore rests on the messenger asking first.
    bool respondsToCall(VEUndoHistoryCall call) const override {
        if (takes_.empty()) return true;
        for (auto t : takes_)
            if (t == call) return true;
        return false;
    }
    void didChangeHistoryForCanUndo(bool canUndo, bool canRedo) override {
        // std::to_string turns a bool into 0 or 1, so "history:1/0" reads as undo possible, redo
        // not.
        events.push_back("history:" + std::to_string(canUndo) + "/" + std::to_string(canRedo));
    }
    void didUndoChange(const std::string& name) override { events.push_back("undo:" + name); }
    void didRedoChange(const std::string& name) override { events.push_back("redo:" + name); }

private:
    std::vector<VEUndoHistoryCall> takes_;
};

// Uses 2 s of a 5 s source from its very start, so the section could still be lengthened. It is a
// bare object: nothing reaches the store until an accessor writes it.
std::shared_ptr<VEVideoSegment> section(const std::string& uuid, double start) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(uuid);
    s->setUuid_project(kProject);
    s->setStartTimeInTrack(av::Time::makeWithSeconds(start));
    s->setDurationTime(av::Time::makeWithSeconds(2));
    s->setMaxOfDurationTime(av::Time::makeWithSeconds(5));
    s->setSplitTime(av::Time::zero());
    s->setType(VEVideoSegment::kTypeVideo);
    return s;
}

std::shared_ptr<VETextSegment> title(const std::string& uuid, double start) {
    auto t = std::make_shared<VETextSegment>();
    t->setUuid(uuid);
    t->setUuid_project(kProject);
    t->setText("Hello");
    t->setStartTimeInTrack(av::Time::makeWithSeconds(start));
    t->setDurationTime(av::Time::makeWithSeconds(3));
    t->setMaxOfDurationTime(av::Time::makeWithSeconds(3));
    t->setSplitTime(av::Time::zero());
    return t;
}

// Holds one store context with its accessors, the open project and the track managers. A test
// writes a step through commit(), runs it back or forth with undo(), then compares the file, the
// tracks, the callbacks and the recorded events.
class VEUndoHistoryTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        context = ZYRManagedObjectContext::open(VEEnvironment::storePath(), VEStoreModel::entities());
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // a store that did not open.
        ASSERT_TRUE(context->isUsable()) << context->lastError();
        // The four accessors share one context. That is why commit() can save through the project
        // accessor alone and still get title and section rows into the file.
        projects = std::make_shared<VEProjectEntityAccessor>(context);
        videos = std::make_shared<VEVideoEntityAccessor>(context);
        musics = std::make_shared<VEMusicEntityAccessor>(context);
        texts = std::make_shared<VETextEntityAccessor>(context);
        project = std::make_shared<VEFilmProject>();
        project->setUUID(kProject);
        project->setName("item 1");
        project->setCreationDate(fnd::Date(1000));
        // The project row is written and saved before start(), so the tests begin with a row to
        // update and with no step to undo.
        projects->writeObject(project);
        ASSERT_TRUE(projects->save());
        start();
    }

    // What the kernel does at every create and open.
    void start() {
        // Builds a new manager and messenger but keeps the context, accessors, tracks and
        // recorder. A second call stands for opening the project again in the same process.
        history = std::make_shared<VEUndoHistoryManager>(context);
        messenger = std::make_shared<VEUndoHistoryMessenger>(context);
        // A new messenger knows no observers, so the recorder has to be added at each start. An
        // observer that a test added itself would be lost by calling start() again.
        messenger->addObserver(recorder);
        history->setUndoHistoryMessenger(messenger);
        // The history gets the very object the fixture holds, so a test can read undone values
        // straight from `project`.
        history->setFilmProject(project);
        history->setProjectAccessor(projects);
        history->setVideoAccessor(videos);
        history->setMusicAccessor(musics);
        history->setTextAccessor(texts);
        history->setVideoManager(videoManager);
        history->setMusicManager(musicManager);
        history->setTextManager(textManager);
        history->setPipManager(pipManager);
        history->setTransitionManager(transitionManager);
    }

    void commit(const std::string& name, const std::function<void()>& write) {
        // The first function is the step that is recorded, the second the store part that saves
        // it, and the name is what observers later hear on undo and redo.
        history->undoPreset(write, [this] { projects->save(); }, name);
    }

    // Undo / redo with callbacks that write down their names.
    void undo(bool redo = false) {
        // Emptied first, so `calls` holds the callbacks of the latest undo or redo and not those
        // of earlier runs.
        calls.clear();
        // Makes a callback that appends its own name. The pointer is captured by value, which is
        // sound because the names passed in are string literals that live as long as the program.
        auto note = [this](const char* what) { return [this, what] { calls.push_back(what); }; };
        if (redo)
            history->redoWithProjectUUID(kProject, note("inserted"), note("updated"), note("deleted"),
                                         note("complete"));
        else
            history->undoWithProjectUUID(kProject, note("inserted"), note("updated"), note("deleted"),
                                         note("complete"));
    }

    std::size_t storedRows(const char* entity) {
        // A second context on the same path reads what was saved to the file. Counting through
        // `context` would also take in changes that are still pending there.
        return ZYRManagedObjectContext::open(VEEnvironment::storePath(), VEStoreModel::entities())
            ->fetchObjects(entity)
            .size();
    }

    std::shared_ptr<ZYRManagedObjectContext> context;
    std::shared_ptr<VEProjectEntityAccessor> projects;
    std::shared_ptr<VEVideoEntityAccessor> videos;
    std::shared_ptr<VEMusicEntityAccessor> musics;
    std::shared_ptr<VETextEntityAccessor> texts;
    std::shared_ptr<VEFilmProject> project;
    // The tracks are made with the fixture and not in start(), so a restarted history works on the
    // same objects the tests look at.
    std::shared_ptr<VEVideoManager> videoManager = std::make_shared<VEVideoManager>();
    std::shared_ptr<VEFilmSegmentManager> musicManager = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEFilmSegmentManager> textManager = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEFilmSegmentManager> pipManager = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VETransitionManager> transitionManager = std::make_shared<VETransitionManager>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<VEUndoHistoryManager> history;
    std::shared_ptr<VEUndoHistoryMessenger> messenger;
    std::vector<std::string> calls;
};

// Follows one appended title through commit, undo and redo. After each move the test compares the
// saved rows, the text track, the callbacks and the events, because each of them could go wrong
// alone.
TEST_F(VEUndoHistoryTest, AStepIsUndoneAndRedoneOnTheStoreAndTheTracksAreRebuilt) {
    const auto onlyUndo = std::make_shared<Recorder>(std::vector{VEUndoHistoryCall::didUndoChange});
    messenger->addObserver(onlyUndo);
    const auto t = title("T-1", 1);
    commit(veundoaction::kTextAppendWithStyle, [&] { texts->writeObjects({t}); });
    // The accessor writes the row and leaves the track alone, so the title is put there by hand.
    // Otherwise the empty track after the undo would prove nothing.
    textManager->addSegments({t});
    EXPECT_EQ(storedRows("EntityFilmText"), 1u);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"history:1/0"}));
    EXPECT_EQ(history->context()->undoManager()->undoActionName(), "TEXT_APPENT_WITH_STYLE");
    EXPECT_FALSE(context->hasChanges()) << "the store part saved";

    ZYRLogCenter::defaultCenter()->reloadLogString();
    undo();
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("inserted= 0, deleted= 1, updated= 0"),
              std::string::npos);
    EXPECT_EQ(storedRows("EntityFilmText"), 0u);
    EXPECT_TRUE(textManager->segments().empty());
    // Undoing an append deletes one row, so the deleted callback runs, the two with a count of 0
    // stay silent, and complete comes last.
    EXPECT_EQ(calls, (std::vector<std::string>{"deleted", "complete"}));
    // The undone step's name is told before the new state. After the single step is undone there
    // is nothing left to undo and one step to redo, hence 0/1.
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"history:1/0", "undo:TEXT_APPENT_WITH_STYLE", "history:0/1"}));

    ZYRLogCenter::defaultCenter()->reloadLogString();
    undo(/*redo=*/true);
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("inserted= 1, deleted= 0, updated= 0"),
              std::string::npos);
    EXPECT_EQ(storedRows("EntityFilmText"), 1u);
    ASSERT_EQ(textManager->segments().size(), 1u);
    EXPECT_EQ(textManager->segments()[0]->uuid(), "T-1");
    EXPECT_EQ(calls, (std::vector<std::string>{"inserted", "complete"}));
    EXPECT_EQ(recorder->events.back(), "history:1/0");
    // The redo is told in the same order as the undo, name first and state second, so its name is
    // the last event but one.
    EXPECT_EQ(recorder->events[recorder->events.size() - 2], "redo:TEXT_APPENT_WITH_STYLE");
    EXPECT_EQ(onlyUndo->events, (std::vector<std::string>{"undo:TEXT_APPENT_WITH_STYLE"}))
        << "an observer hears only the calls it takes";
}

// One step both deletes a section row and renames the project, so its undo has to put a row back
// and change another in the same run.
TEST_F(VEUndoHistoryTest, ADeletedSectionComesBackUnderItsPoolUUIDAndTheProjectObjectIsKept) {
    commit(veundoaction::kVideoAppendFilmSections, [&] { videos->writeObjects({section("S-1", 0), section("S-2", 2)}); });
    // Taken before the removal, so that the test can tell whether the undo revives this very row
    // object or makes a new one with the same UUID.
    const auto row = videos->entityForUUID("S-1");
    commit(veundoaction::kVideoRemoveFilmSections, [&] {
        videos->removeObjectWithUUID("S-1");
        // The rename goes to a copy, so just the row says "renamed". If the undo copied a row that
        // had not been reverted, the open project would show that name.
        auto renamed = project->copy();
        renamed->setName("renamed");
        projects->writeObject(renamed);
    });
    EXPECT_EQ(storedRows("EntityFilmVideo"), 1u);
    const auto* const before = project.get();
    undo();
    EXPECT_EQ(storedRows("EntityFilmVideo"), 2u);
    EXPECT_EQ(videos->entityForUUID("S-1"), row);
    EXPECT_FALSE(row->isDeleted());
    ASSERT_EQ(videoManager->segments().size(), 2u);
    EXPECT_EQ(videoManager->segments()[0]->uuid(), "S-1");
    // S-1 coming back counts as inserted and the project's old name as updated. No row goes away,
    // so the deleted callback is not called.
    EXPECT_EQ(calls, (std::vector<std::string>{"inserted", "updated", "complete"}));
    EXPECT_EQ(project.get(), before);
    EXPECT_EQ(project->name(), "item 1") << "the project row's values copied into the open project";
    EXPECT_EQ(recorder->events[recorder->events.size() - 2], "undo:VIDEO_REMOVE_FILM_SECTIONS");
}

// With a limit of 999 the 1000th step pushes out the first. Undoing the rest ends at the state
// after step 1, which is "name 1" and not "item 1".
TEST_F(VEUndoHistoryTest, AThousandStepsLeaveTheLatest999) {
    for (int i = 1; i <= 1000; ++i)
        commit(veundoaction::kSaveProject, [&] {
            auto copy = project->copy();
            copy->setName("name " + std::to_string(i));
            projects->writeObject(copy);
        });
    const auto& undoManager = context->undoManager();
    EXPECT_EQ(undoManager->undoCount(), 999u);
    while (undoManager->canUndo()) undo();
    EXPECT_EQ(project->name(), "name 1") << "the first step was dropped";
    // Reads the row through a new accessor, so the check covers the stored object as well as the
    // open project.
    EXPECT_EQ(VEProjectEntityAccessor(context).projectWithUUID(kProject)->name(), "name 1");
}

TEST_F(VEUndoHistoryTest, AnUndoWithNothingToUndoStillSavesRebuildsCompletesAndTells) {
    // A live edit: in the track, never in the store.
    textManager->addSegments({title("T-LIVE", 0)});
    // A change kept out of the history still reaches the file with the undo's save.
    context->undoManager()->disableUndoRegistration();
    // With registration off the change leaves a pending row but no step, so there is still nothing
    // to undo when undo() runs.
    projects->entityForUUID(kProject)->setValueForKey("name", "quiet");
    context->undoManager()->enableUndoRegistration();
    undo();
    EXPECT_TRUE(textManager->segments().empty()) << "the live edit is lost";
    // The pending change is among the context's updated rows the undo reads.
    EXPECT_EQ(calls, (std::vector<std::string>{"updated", "complete"}));
    // No step was undone, so no name follows "undo:", and with nothing to undo or redo both flags
    // are 0.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"undo:", "history:0/0"}));
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(project->name(), "quiet");
}

TEST_F(VEUndoHistoryTest, AStepIsExactlyItsWritePart) {
    // A change made outside any step is not folded into the next one.
    projects->entityForUUID(kProject)->setValueForKey("name", "stray");
    // The step starts with its write part, so the undo takes the title away and leaves the earlier
    // name change in place.
    commit(veundoaction::kTextAppendWithStyle, [&] { texts->writeObjects({title("T-1", 0)}); });
    undo();
    EXPECT_EQ(storedRows("EntityFilmText"), 0u);
    EXPECT_EQ(project->name(), "stray");
}

TEST_F(VEUndoHistoryTest, AStepWithoutAPartIsNotRecordedAndAMissingCallbackIsSkipped) {
    bool wrote = false;
    // The first call lacks the store part and the second the write part. The part that is present
    // must not run either, since `wrote` stays false after both.
    history->undoPreset([&] { wrote = true; }, nullptr, veundoaction::kTextMove);
    history->undoPreset(nullptr, [&] { wrote = true; }, veundoaction::kTextMove);
    EXPECT_FALSE(wrote);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(context->undoManager()->canUndo());

    commit(veundoaction::kVideoAppendFilmSections, [&] { videos->writeObjects({section("S-1", 0)}); });
    bool completed = false;
    history->undoWithProjectUUID(kProject, nullptr, nullptr, nullptr, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(videoManager->segments().empty());
    // With no callbacks at all the redo still rebuilds the track, which goes from no section back
    // to one.
    history->redoWithProjectUUID(kProject, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(videoManager->segments().size(), 1u);
    EXPECT_EQ(recorder->events.back(), "history:1/0");
}

TEST_F(VEUndoHistoryTest, AFreshHistoryStartsEmpty) {
    commit(veundoaction::kSaveProject, [&] { projects->writeObject(project); });
    commit(veundoaction::kMusicAdd, [&] { texts->writeObjects({title("T-1", 0)}); });
    EXPECT_TRUE(context->undoManager()->canUndo());
    // The undo manager belongs to the context, which outlives the restart. The steps are gone
    // afterwards because starting a history empties it, not because the context is new.
    start();
    EXPECT_FALSE(context->undoManager()->canUndo());
    EXPECT_EQ(context->undoManager()->levelsOfUndo(), 999u);
    EXPECT_FALSE(history->isContextUndoing());
}

}  // namespace veundohistorytest
