// Transition items: their time ranges, their rows in a real "Model.sqlite"
// in the test's container, and the kernel's style change with its undo step.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETransitionBuilder.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VETransitionNode.h"
#include "VEKernel/Film/VEVideoBuilder.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEWatchFilmTransition.h"
#include "VEKernel/Store/VEEntityAccessor.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Store/VETransitionEntityAccessor.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "VEKernel/Undo/IVEUndoHistoryObserver.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/Undo/VEUndoHistoryManager.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TestMedia.h"
#include "persistence/ZYRUndoManager.h"
#include "platform/av/tests/GreyPictures.h"

namespace vetransitionaccessortest {

// With a timescale of 600 the half-second edges used below are whole numbers, so 0.5 s is exactly
// 300/600 and 13.5 s is 8100/600, and times can be compared for equality without a tolerance.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }

// One second of 320 × 180 grey pictures: something the composing run opens.
bool writeClip(const std::string& path) { return avtest::writeGreyClip(path, 30, 100); }

// The clip is written once, on the first call, and later calls return the same URL. The directory
// object is allocated and never deleted, so the file outlives any single test. A failed write is
// reported against whatever is running when that first call comes.
const std::string& clipURL() {
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const std::string url = [] {
        const std::string p = dir->path() + "/grey.mov";
        EXPECT_TRUE(writeClip(p));
        return "file://" + p;
    }();
    return url;
}

// Builds a section that is ready to be composed but is neither on a track nor in the store. The
// longest duration is 1 s because that is the length of the clip. A test that only calculates
// ranges may ask for more, as the one with 10 s and 4 s does, since it never opens the media.
std::shared_ptr<VEVideoSegment> section(const std::string& project, double start, double duration) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(VEHelper::createUUID());
    s->setUuid_project(project);
    s->setURL(clipURL());
    s->setType(VEVideoSegment::kTypeVideo);
    s->setStartTimeInTrack(sec(start));
    s->setDurationTime(sec(duration));
    s->setSplitTime(sec(0));
    s->setMaxOfDurationTime(sec(1));
    s->setRenderSize({320, 180});
    return s;
}

// Adds the five callbacks up in one number, so a test can show with a single comparison to zero
// that none of them was called.
class TransitionCounts final : public IVEWatchFilmTransition {
public:
    void filmTransitionDidCreate(const ItemPtr&) override { ++events; }
    void filmTransitionDidUpdate(const ItemPtr&) override { ++events; }
    void filmTransitionDidRemove(const ItemPtr&) override { ++events; }
    void filmTransitionDidRefresh(const ItemPtr&) override { ++events; }
    void filmTransitionDidChange() override { ++events; }
    int events = 0;
};

// Keeps the names of undone steps in the order they are reported. Redo and the can-undo state are
// ignored.
class StepNames final : public IVEUndoHistoryObserver {
public:
    void didChangeHistoryForCanUndo(bool, bool) override {}
    void didUndoChange(const std::string& name) override { undone.push_back(name); }
    void didRedoChange(const std::string&) override {}
    std::vector<std::string> undone;
};

class TransitionKernelTest : public fnd::testing::AppTest {
protected:
    // Writes the clip before the first test of the suite, so its cost falls outside the waits with
    // a time limit.
    static void SetUpTestSuite() { clipURL(); }

    // The compositor factory is set on every call, so the kernel fetched after an application
    // reset gets it as well as the first one.
    std::shared_ptr<VEKernel> kernel() {
        auto k = VEKernel::defaultKernel();
        k->contextOfMovie()->setVideoCompositorFactory(vemovietest::plainCompositor());
        return k;
    }
    // A project of two stored sections (0–1 s, 1–2 s) with their three stored items.
    std::vector<std::shared_ptr<VEVideoSegment>> placeTwoSections(VEKernel& k) {
        // The order matters: the sections must be on the track before the items are attached to
        // them, and arranging comes before writing because the list that is stored is read back
        // from the manager. The 0 passed to the builder says that no section was there before,
        // which yields a lead-in plus one item for each of the two sections.
        const std::string project = k.filmProject()->UUID();
        std::vector<std::shared_ptr<VEVideoSegment>> sections{section(project, 0, 1), section(project, 1, 1)};
        k.videoManager()->addSegments({sections[0], sections[1]});
        const auto items = k.transitionBuilder()->transitionsWithVideoSegments(sections, 0);
        k.transitionManager()->attachTransitionsToVideos(items);
        k.transitionManager()->arrangeObjects();
        k.videoAccessor()->writeObjects({sections[0], sections[1]});
        k.transitionAccessor()->writeObjects(k.transitionManager()->transitions());
        EXPECT_TRUE(k.transitionAccessor()->save());
        k.updateProjectDuration();
        return sections;
    }
    static std::string file() { return fnd::container::documentsPath() + "/Model.sqlite"; }
    // One integer of the transition row `uuid` in the file; -1 without it.
    static long long columnInFile(const std::string& uuid, const std::string& column) {
        // Reads through a connection of its own, so it sees what has reached the file and not what
        // the kernel still holds in memory. The result is also -1 if the file can't be opened or
        // the statement can't be prepared, for example for an unknown column. A NULL in the column
        // reads as 0.
        sqlite3* db = nullptr;
        long long value = -1;
        if (sqlite3_open(file().c_str(), &db) == SQLITE_OK) {
            // Table and column names can't be bound as parameters in SQLite, so they are joined
            // into the text; the uuid is bound.
            const std::string sql =
                "SELECT " + column + " FROM " + VEStoreModel::kEntityFilmTransition + " WHERE uuid = ?";
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(statement, 1, uuid.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
            }
            // Finalizing a null statement does nothing, so this also holds after a failed prepare.
            // The connection is closed even when opening failed, because SQLite may hand out a
            // handle in that case too.
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return value;
    }
    void TearDown() override {
        // Cancelling comes first and the main queue is pumped after it, so work that is already
        // queued runs while the application still stands, before the base class takes it down. A
        // test that made no kernel has nothing to cancel.
        if (auto k = fnd::SingletonRegistry::instance().existing<VEKernel>()) k->cancelFilmExport();
        fnd::testing::pumpMain();
        fnd::testing::AppTest::TearDown();
    }
};

}  // namespace vetransitionaccessortest

using namespace vetransitionaccessortest;

// The sections cover 0–10 s and 10–14 s, and a node lasts half a second. An open node ends where
// its section ends, 14 - 0.5 = 13.5 s. A close node begins where its section begins, so the one on
// the second section covers 10–10.5 s.
TEST(VETransitionItemRanges, NodeRangesLieAtTheSectionEndsAndTheLeadInOpensOnNothing) {
    auto video = std::make_shared<VEVideoManager>();
    auto first = section("P", 0, 10), second = section("P", 10, 4);
    video->addSegments({first, second});
    VETransitionManager manager;
    manager.setVideoMgr(video);
    VETransitionBuilder builder;
    manager.attachTransitionsToVideos(builder.transitionsWithVideoSegments({first, second}, 0));
    manager.arrangeObjects();

    const auto after = second->transition();  // opens on the section at 10 s
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->openNodeTimeRange().start, sec(13.5));
    EXPECT_EQ(after->openNodeTimeRange().end(), sec(14));
    EXPECT_EQ(after->closeNodeTimeRange().duration, av::Time::zero());  // nothing after it

    const auto before = first->transition();  // closes on it
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->closeNodeTimeRange().start, sec(10));
    EXPECT_EQ(before->closeNodeTimeRange().end(), sec(10.5));

    // The lead-in has nothing to open on, so its open range is empty and sits at zero, while its
    // close range starts with the first section.
    const auto lead = manager.firstObject();
    ASSERT_NE(lead, nullptr);
    EXPECT_EQ(lead->openNodeTimeRange().start, av::Time::zero());
    EXPECT_EQ(lead->openNodeTimeRange().duration, av::Time::zero());
    EXPECT_EQ(lead->closeNodeTimeRange().start, sec(0));
}

TEST_F(TransitionKernelTest, ItemsWrittenAndReadBackKeepTheirDurationsLinksAndStyle) {
    // Only these strings pass from the first run to the second. The kernel handle and the sections
    // live in the inner block and are let go before the reset, so what is checked afterwards can't
    // come from the old objects.
    std::string project, lead, middle, orphan, firstUUID, secondUUID;
    {
        auto k = kernel();
        k->createFilmProjectWithProjectName("rows");
        project = k->filmProject()->UUID();
        const auto sections = placeTwoSections(*k);
        firstUUID = sections[0]->uuid();
        secondUUID = sections[1]->uuid();
        lead = k->firstTransitionItem()->uuid();
        middle = sections[0]->transition()->uuid();
        // The item already has a row from placeTwoSections, written with its earlier style.
        // Writing it again must update that row: the later count of four is the three items placed
        // there plus the stray one.
        sections[0]->transition()->setStyle(1);
        // A row whose open node names a section that was never stored.
        auto stray = VEVideoBuilder::defaultTransitionItem(project);
        // Only the transition is written, not this section, so its uuid in the row leads to no
        // stored section when the item is read back.
        const auto ghost = section(project, 5, 1);
        stray->openNode()->setVideoSegment(ghost);
        orphan = stray->uuid();
        k->transitionAccessor()->writeObjects({sections[0]->transition(), stray});
        ASSERT_TRUE(k->transitionAccessor()->save());
        // A time is stored as two integers, value and scale, so half a second appears as 300 and
        // 600 and returns without rounding.
        EXPECT_EQ(columnInFile(middle, "duration_open_value"), 300);
        EXPECT_EQ(columnInFile(middle, "duration_open_scale"), 600);
        EXPECT_EQ(columnInFile(middle, "duration_close_scale"), 600);
        EXPECT_EQ(columnInFile(middle, "style"), 1);
    }
    fnd::testing::resetApplication();  // a later run: the pools come from the file
    auto k = kernel();
    const auto items = k->transitionAccessor()->itemsFromEntitiesWithUUIDOfProject(project);
    ASSERT_EQ(items.size(), 4u);
    for (std::size_t i = 1; i < items.size(); ++i) EXPECT_LT(items[i - 1]->uuid(), items[i]->uuid());  // by "uuid"
    // The fallback is a typed empty pointer because both returns of the lambda must deduce the
    // same type; a plain nullptr would not compile.
    auto find = [&](const std::string& uuid) {
        for (const auto& item : items)
            if (item->uuid() == uuid) return item;
        return std::shared_ptr<VETransitionItem>();
    };
    const auto read = find(middle);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->style(), 1);
    EXPECT_EQ(read->uuidOfProject(), project);
    EXPECT_EQ(read->openNode()->duration(), av::Time::make(300, 600));
    EXPECT_EQ(read->closeNode()->duration().timescale, 600);
    ASSERT_NE(read->openNode()->videoSegment(), nullptr);
    EXPECT_EQ(read->openNode()->videoSegment()->uuid(), firstUUID);
    ASSERT_NE(read->closeNode()->videoSegment(), nullptr);
    EXPECT_EQ(read->closeNode()->videoSegment()->uuid(), secondUUID);
    // The range is worked out from the linked section, so this also shows that its times came
    // back: it ends at 1 s, and 1 - 0.5 = 0.5 s.
    EXPECT_EQ(read->openNodeTimeRange().start, sec(0.5));

    // The open node is used without a null check: an item read from a row has one even when it is
    // the lead-in, which the builder makes without an open node. What marks the lead-in here is
    // the missing section.
    const auto leadRead = find(lead);
    ASSERT_NE(leadRead, nullptr);
    EXPECT_EQ(leadRead->openNode()->videoSegment(), nullptr);

    const auto stray = find(orphan);
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->openNode()->videoSegment(), nullptr);
    EXPECT_EQ(stray->openNodeTimeRange().duration, av::Time::zero());

    // Opening the project links the items to the track's own sections.
    ASSERT_FALSE(k->createFilmProjectWithUUID(project).has_value());
    // From here on sections are compared by pointer and not by uuid, because the items must refer
    // to the very objects on the track and not to equal ones read separately.
    const auto first = std::dynamic_pointer_cast<VEVideoSegment>(k->videoManager()->segments().front());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(k->firstTransitionItem(), nullptr);
    EXPECT_EQ(k->firstTransitionItem()->uuid(), lead);
    EXPECT_EQ(k->firstTransitionItem()->closeNode()->videoSegment(), first);
    ASSERT_NE(first->transition(), nullptr);
    EXPECT_EQ(first->transition()->style(), 1);
    EXPECT_EQ(first->transition()->openNode()->videoSegment(), first);
}

TEST_F(TransitionKernelTest, WritingIntoNoRowIsLoggedAndRefused) {
    auto k = kernel();
    auto item = VEVideoBuilder::defaultTransitionItem("P");
    // The log is restarted first, so a line from earlier work can't satisfy the searches below.
    ZYRLogCenter::defaultCenter()->reloadLogString();
    EXPECT_FALSE(k->transitionAccessor()->updateEntity(VEEntityAccessor::Entity(), item));
    const std::string log = ZYRLogCenter::defaultCenter()->logContent();
    EXPECT_NE(log.find("writeObject - entity == nil | "), std::string::npos) << log;
    EXPECT_NE(log.find(item->uuid()), std::string::npos) << log;
    EXPECT_EQ(k->firstTransitionItem(), nullptr);  // nothing open
}

TEST_F(TransitionKernelTest, AStyleChangeIsOneStepOneRecompositionAndNoEventAndUndoesFromTheStore) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("style");
    const std::string project = k->filmProject()->UUID();
    const auto sections = placeTwoSections(*k);
    // The observers are registered after the sections are placed, so the setup doesn't add to
    // their counts. The undo count is taken as a baseline for the same reason.
    auto composing = std::make_shared<vemovietest::ComposingObserver>();
    k->registerMovieComposing(composing);
    auto events = std::make_shared<TransitionCounts>();
    k->addObserverForTransition(events);
    auto steps = std::make_shared<StepNames>();
    k->addObserverForUndoHistory(steps);
    const auto undoManager = k->environment()->objectContext()->undoManager();
    const std::size_t stepsBefore = undoManager->undoCount();

    // A copy as the displayers hand them out: the manager's own item is restyled and written.
    const auto own = sections[0]->transition();
    // The copy is a different object with the same uuid, so the kernel has to find its own item by
    // that uuid. Both must carry the new style afterwards.
    const auto handed = own->copy();
    k->changeTransitionStyle(1, handed);
    EXPECT_EQ(handed->style(), 1);
    EXPECT_EQ(own->style(), 1);
    EXPECT_EQ(undoManager->undoCount(), stepsBefore + 1);
    EXPECT_EQ(undoManager->undoActionName(), veundoaction::kTextUpdateSegment);
    EXPECT_EQ(columnInFile(own->uuid(), "style"), 1);
    // The composition arrives through the main queue, so the test pumps until it does. It then
    // waits for the context to go idle and pumps once more, which gives a surplus second
    // composition the chance to show up before the counts are compared.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return composing->items.size() == 1; }, 30));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 10));
    fnd::testing::pumpMain();
    EXPECT_EQ(composing->willComposeCount, 1);
    EXPECT_EQ(composing->items.size(), 1u);
    EXPECT_TRUE(composing->willComposeBeforeDid);
    EXPECT_EQ(events->events, 0);
    EXPECT_EQ(k->displayQueue().operationCount(), 0u);

    // The lead-in is the manager's first object: restyled the same way.
    k->changeTransitionStyle(1, k->firstTransitionItem());
    EXPECT_EQ(columnInFile(k->firstTransitionItem()->uuid(), "style"), 1);
    // The second composition is awaited before undoing, so that it doesn't overlap with the
    // rebuild of the track.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return composing->items.size() == 2; }, 30));

    // Steps come off last first: this one takes back the lead-in's style, the next one that of the
    // item between the sections. Both carry the same action name.
    k->undo(project);
    k->undo(project);
    ASSERT_EQ(steps->undone.size(), 2u);
    EXPECT_EQ(steps->undone[0], veundoaction::kTextUpdateSegment);
    EXPECT_EQ(steps->undone[1], veundoaction::kTextUpdateSegment);
    EXPECT_EQ(columnInFile(own->uuid(), "style"), 0);
    // Read back from the store, relinked to the rebuilt track.
    const auto rebuilt = std::dynamic_pointer_cast<VEVideoSegment>(k->videoManager()->segments().front());
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt->transition(), nullptr);
    // Undoing replaces the track's objects, so the item is matched to the earlier one by uuid. The
    // links are compared by pointer, since they must lead to the rebuilt section.
    EXPECT_EQ(rebuilt->transition()->uuid(), own->uuid());
    EXPECT_EQ(rebuilt->transition()->style(), 0);
    EXPECT_EQ(rebuilt->transition()->openNode()->videoSegment(), rebuilt);
    ASSERT_NE(k->firstTransitionItem(), nullptr);
    EXPECT_EQ(k->firstTransitionItem()->style(), 0);
    EXPECT_EQ(k->firstTransitionItem()->closeNode()->videoSegment(), rebuilt);
    fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 10);

    // An item of no project's track changes nothing and records nothing.
    const std::size_t stepsAfter = undoManager->undoCount();
    // The item names the open project, but its uuid is new and no section or lead-in holds it, so
    // the lookup finds nothing to restyle and no undo step may be added.
    k->changeTransitionStyle(1, VEVideoBuilder::defaultTransitionItem(project));
    EXPECT_EQ(undoManager->undoCount(), stepsAfter);
}
