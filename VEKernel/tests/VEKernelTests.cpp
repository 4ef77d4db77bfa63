// The kernel on a real "Model.sqlite" in the test's container, the manual
// clock, the main queue pumped.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VEKernel/Displayer/VEVideoDisplayer.h"
#include "VEKernel/Displayer/VETransitionDisplayer.h"
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VETransitionBuilder.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEMovieChanging.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/IVEWatchFilmTransition.h"
#include "VEKernel/Messenger/VETransitionMessenger.h"
#include "VEKernel/Store/VEEntityAccessor.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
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
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TestMedia.h"
#include "persistence/ZYRUndoManager.h"
#include "platform/av/tests/GreyPictures.h"
#include "ui/Image.h"

namespace vekerneltest {

// A timescale of 600 holds the fractions used here exactly, for example 1.5 s as 900/600.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }

// 60 pictures at 30 a second, picture i of luma 20 + 3 i: the poster's grey
// tells which picture it is.
bool writeCountingClip(const std::string& path) {
    // The last picture has luma 20 + 3 * 59 = 197, so the sum fits a byte and no two pictures
    // share a grey.
    return avtest::writeGreyClip(path, 60, [](int i) { return std::uint8_t(20 + 3 * i); });
}

// Made once per process, before a test's manual clock.
const std::string& countingClip() {
    // `dir` has to come before `path`, whose initialiser uses it. The object is never deleted, so
    // the clip remains for tests that reset the application.
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const std::string path = [] {
        std::string p = dir->path() + "/counting.mov";
        EXPECT_TRUE(writeCountingClip(p));
        return p;
    }();
    return path;
}

// Builds a section by hand, without opening the file, so `url` may name a movie that does not
// exist. `split` is the in-point in the source. The longest duration, 2 s, is the length of the
// counting clip (60 pictures at 30 a second), though tests may ask for longer sections. No project
// is set: a test that stores the section must call setUuid_project itself.
std::shared_ptr<VEVideoSegment> section(const std::string& url, double start, double duration, double split = 0) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(VEHelper::createUUID());
    s->setURL(url);
    s->setType(VEVideoSegment::kTypeVideo);
    s->setStartTimeInTrack(sec(start));
    s->setDurationTime(sec(duration));
    s->setSplitTime(sec(split));
    s->setMaxOfDurationTime(sec(2));
    s->setRenderSize({320, 180});
    return s;
}

// A segment with an identity and a place in time but no content, which is enough for working out
// where a track ends.
template <class T>
std::shared_ptr<T> segment(double start, double duration) {
    auto s = std::make_shared<T>();
    s->setUuid(VEHelper::createUUID());
    s->setStartTimeInTrack(sec(start));
    s->setDurationTime(sec(duration));
    return s;
}

// Notes the project's duration as it is when each event arrives, so the list shows how many
// announcements there were and what each one said.
class MovieChanges final : public IVEMovieChanging {
public:
    void movieChange(const std::shared_ptr<VEFilmProject>& project) override { durations.push_back(project->duration()); }
    std::vector<double> durations;
};

// Transition events, with whether each came on the main thread.
class TransitionEvents final : public IVEWatchFilmTransition {
public:
    // `main` is the thread on which events are expected; the tests pass the one they run on.
    explicit TransitionEvents(std::thread::id main) : main_(main) {}
    void filmTransitionDidCreate(const ItemPtr&) override { note(); }
    void filmTransitionDidUpdate(const ItemPtr&) override {
        note();
        ++updates;
    }
    void filmTransitionDidRemove(const ItemPtr&) override { note(); }
    void filmTransitionDidRefresh(const ItemPtr&) override { note(); }
    void filmTransitionDidChange() override { note(); }
    int updates = 0;
    bool allOnMain = true;

private:
    // Once an event has come on another thread the flag stays false, whatever follows.
    void note() { allOnMain = allOnMain && std::this_thread::get_id() == main_; }
    std::thread::id main_;
};

// Undo history events.
class HistoryEvents final : public IVEUndoHistoryObserver {
public:
    // Keeps each pair of can-undo and can-redo in order; the tests look at the last one.
    void didChangeHistoryForCanUndo(bool canUndo, bool canRedo) override { states.emplace_back(canUndo, canRedo); }
    void didUndoChange(const std::string& name) override { undone.push_back(name); }
    void didRedoChange(const std::string& name) override { redone.push_back(name); }
    std::vector<std::pair<bool, bool>> states;
    std::vector<std::string> undone, redone;
};

// Section updates, with whether each came on the main thread.
class SectionUpdates final : public IVEWatchFilmSection {
public:
    explicit SectionUpdates(std::thread::id main) : main_(main) {}
    void filmSectionChangeByCreate(const SegmentPtr&) override {}
    void filmSectionChangeByUpdate(const SegmentPtr& s) override {
        uuids.push_back(s->uuid());
        allOnMain = allOnMain && std::this_thread::get_id() == main_;
    }
    void filmSectionChangeByRemove(const SegmentPtr&) override {}
    void filmSectionChangeByRefresh(const SegmentPtr&) override {}
    void filmSectionChangeBySplit(const SegmentPtr&, const SegmentPtr&) override {}
    void filmSectionDidCreateAtTime(const av::Time&) override {}
    std::vector<std::string> uuids;
    bool allOnMain = true;

private:
    std::thread::id main_;
};

// Fixture for a kernel that each test starts itself through kernel(), so that a test can prepare
// stored values first or start a second kernel after resetting the application. Stored results can
// be checked in two ways: through the kernel's accessors, and through rowsInFile, which looks at
// the database file itself.
class VEKernelTest : public fnd::testing::AppTest {
protected:
    static void SetUpTestSuite() { countingClip(); }

    // Sets the compositor on each call, because the kernel made after resetApplication is a new
    // one and would otherwise lack it.
    std::shared_ptr<VEKernel> kernel() {
        auto k = VEKernel::defaultKernel();
        k->contextOfMovie()->setVideoCompositorFactory(vemovietest::plainCompositor());
        return k;
    }
    static std::string file() { return fnd::container::documentsPath() + "/Model.sqlite"; }
    // Rows of `entity` in the file whose `column` is `value`.
    static int rowsInFile(const std::string& entity, const std::string& value,
                          const std::string& column = "uuid_project") {
        // Opens a connection of its own, so it counts what has reached the file and not what the
        // accessors hold in memory. The result stays -1 when opening, preparing or stepping fails,
        // so a failure cannot pass for an expected count of 0.
        sqlite3* db = nullptr;
        int count = -1;
        if (sqlite3_open(file().c_str(), &db) == SQLITE_OK) {
            // SQLite cannot bind table or column names, so these are joined into the text; the
            // value is bound.
            const std::string sql = "SELECT COUNT(*) FROM " + entity + " WHERE " + column + " = ?";
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(statement, 1, value.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
            }
            // Finalizing comes before closing, since sqlite3_close refuses while a statement is
            // left. Both calls accept null, and a handle from a failed open has to be closed too.
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    }
    // Stops a composing run the kernel started, so nothing outlives the test.
    void TearDown() override {
        // Asks for an existing kernel, so that a test which has none does not start one during the
        // teardown.
        if (auto k = fnd::SingletonRegistry::instance().existing<VEKernel>()) k->cancelFilmExport();
        fnd::testing::pumpMain();
        fnd::testing::AppTest::TearDown();
    }
};

TEST_F(VEKernelTest, StartsOnceAndWritesTheSizesWhateverWasStored) {
    // Values unlike the ones expected later: startup has to replace both sizes but leave the scale
    // of 7 alone.
    VEHelper::setPlaybackSize({10, 20});
    VEHelper::setRenderSize({30, 40});
    VEHelper::setScale(7);
    // The counter may already include kernels started by earlier tests, so the test checks the
    // difference. Two calls to defaultKernel must add one.
    const int before = VEKernel::startupCount();

    const auto first = VEKernel::defaultKernel();
    const auto second = VEKernel::defaultKernel();
    EXPECT_EQ(first, second);
    EXPECT_EQ(VEKernel::startupCount(), before + 1);

    EXPECT_EQ(VEHelper::playbackSize(), (ui::Size{320, 180}));
    EXPECT_EQ(VEHelper::renderSize(), (ui::Size{1920, 1080}));
    EXPECT_EQ(VEHelper::scale(), 7.0f);
    EXPECT_FALSE(fnd::UserDefaults::standard().hasKey(VEKernel::kFirstLaunchKey));
    EXPECT_EQ(first->displaybegin(), 0.0f);
    EXPECT_EQ(first->displayend(), 320.0f);
    EXPECT_EQ(first->filmProject(), nullptr);
}

TEST_F(VEKernelTest, CreatesListsRenamesAndRemovesProjects) {
    auto k = kernel();
    k->createFilmProject();
    const std::string unnamed = k->filmProject()->UUID();
    EXPECT_EQ(k->filmProject()->name(), "");
    // The clock is manual, so without this step both projects would be created at the same moment
    // and the oldest-first order below would have nothing to go by.
    advance(1);
    k->createFilmProjectWithProjectName("second");
    const std::string named = k->filmProject()->UUID();
    ASSERT_NE(k->videoManager(), nullptr);
    ASSERT_NE(k->undoHistoryManager(), nullptr);

    auto projects = k->allOfProjects();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0]->UUID(), unnamed);  // oldest first
    EXPECT_EQ(projects[1]->UUID(), named);

    // Renames a project that is not the open one. The stored row must change while the open
    // project keeps its name.
    k->updateProjectWithUUDD(unnamed, "renamed");
    EXPECT_EQ(k->projectAccessor()->projectWithUUID(unnamed)->name(), "renamed");
    EXPECT_EQ(k->filmProject()->name(), "second");

    EXPECT_TRUE(k->removeFilmProjectWithUUID(unnamed));
    projects = k->allOfProjects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0]->UUID(), named);
    // A project's own row is found by its `uuid` column; the helper's default column,
    // `uuid_project`, is for rows that belong to a project.
    EXPECT_EQ(rowsInFile(VEStoreModel::kEntityFilmProject, unnamed, "uuid"), 0);
    EXPECT_EQ(rowsInFile(VEStoreModel::kEntityFilmProject, named, "uuid"), 1);
}

TEST_F(VEKernelTest, SavesTheLevelsOfTheOpenProject) {
    auto k = kernel();
    k->setVideoLevel(1, 2, 3, 4);  // nothing open: nothing happens
    EXPECT_EQ(k->videoLevel(), 0);
    k->createFilmProjectWithProjectName("levels");
    k->setVideoLevel(1, 2, 3, 4);
    // Reads the project back through the accessor, so the levels are checked there as well as on
    // the open project.
    const auto stored = k->projectAccessor()->projectWithUUID(k->filmProject()->UUID());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->videoLevel(), 1);
    EXPECT_EQ(stored->musicLevel(), 2);
    EXPECT_EQ(stored->textLevel(), 3);
    EXPECT_EQ(stored->pipLevel(), 4);
    EXPECT_EQ(k->pipLevel(), 4);
}

TEST_F(VEKernelTest, ClosingAProjectWithoutDurationDeletesIt) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("empty");
    // No section was added, so the duration is still zero. Closing then removes the project from
    // the store and drops the managers and displays.
    k->closeFilmProject();
    EXPECT_TRUE(k->allOfProjects().empty());
    EXPECT_EQ(k->filmProject(), nullptr);
    EXPECT_EQ(k->videoManager(), nullptr);
    EXPECT_EQ(k->transitionManager(), nullptr);
    EXPECT_EQ(k->videoDisplay(), nullptr);
}

TEST_F(VEKernelTest, ClosingStoresAPosterTakenAtTheInPoint) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("poster");
    const std::string uuid = k->filmProject()->UUID();
    // In-point 1 s: picture 30, luma 110 (video range): about 109 in RGB.
    k->videoManager()->addSegments({section("file://" + countingClip(), 0, 1, 1.0)});
    // Gives the project its duration before it is closed; a project without one is deleted and
    // would have no row to hold a poster.
    k->updateProjectDuration();
    k->closeFilmProject();

    const auto stored = k->projectAccessor()->projectWithUUID(uuid);
    ASSERT_NE(stored, nullptr);
    const auto poster = ui::Image::fromData(stored->imageOfTitle());
    ASSERT_NE(poster, nullptr);
    EXPECT_LE(poster->pixelWidth(), 304);
    EXPECT_LE(poster->pixelHeight(), 171);
    // The poster has to fit in 304 x 171. The section is 320 x 180, the same shape, so the width
    // is used in full: 304 * 180 / 320 = 171.
    EXPECT_EQ(poster->pixelWidth(), 304);
    const double grey = poster->pixel(poster->pixelWidth() / 2, poster->pixelHeight() / 2).r * 255;
    // Video-range luma 110 becomes (110 - 16) * 255 / 219, about 109.5. Neighbouring pictures
    // differ by about 3.5, so the tolerance of 8 allows for encoding and a picture or two of
    // drift. Picture 0, with a grey near 5, would fail, which shows that the in-point is used.
    EXPECT_NEAR(grey, (110 - 16) * 255.0 / 219, 8);
}

TEST_F(VEKernelTest, APosterThatCannotBeMadeLeavesTheRowAlone) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("no poster");
    const std::string uuid = k->filmProject()->UUID();
    // The file is missing, but the section still brings a duration of 1 s, so closing keeps the
    // project and goes on to try the poster.
    k->videoManager()->addSegments({section("file:///nowhere/missing.mov", 0, 1)});
    k->updateProjectDuration();
    ZYRLogCenter::defaultCenter()->reloadLogString();
    k->closeFilmProject();
    const std::string log = ZYRLogCenter::defaultCenter()->logContent();
    // The search text must match the logged message letter for letter, spelling included.
    EXPECT_NE(log.find("creare poster image error"), std::string::npos) << log;
    EXPECT_NE(log.find("closeFilmProject"), std::string::npos);
    const auto stored = k->projectAccessor()->projectWithUUID(uuid);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->imageOfTitle().empty());
}

TEST_F(VEKernelTest, OpeningAnUnknownUUIDLeavesNothingOpen) {
    auto k = kernel();
    // A project is open beforehand, so the null checks below show that the failed call closed it
    // and did not merely open nothing.
    k->createFilmProjectWithProjectName("open");
    const auto error = k->createFilmProjectWithUUID("00000000-0000-0000-0000-000000000000");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, "createFilmProjectWithUUID");
    EXPECT_EQ(error->message, "project not exist");
    EXPECT_EQ(k->filmProject(), nullptr);
    EXPECT_EQ(k->videoManager(), nullptr);
    EXPECT_EQ(k->musicManager(), nullptr);
    EXPECT_EQ(k->textManager(), nullptr);
    EXPECT_EQ(k->pipManager(), nullptr);
    EXPECT_EQ(k->transitionManager(), nullptr);
    EXPECT_EQ(k->videoDisplay(), nullptr);
    EXPECT_EQ(k->transitionDisplay(), nullptr);
    EXPECT_EQ(k->undoHistoryManager(), nullptr);
    // The stored project stays, and what acts on the open one finds nothing.
    EXPECT_EQ(k->allOfProjects().size(), 1u);
    // With no project open these calls must return without doing anything, and the level reads as
    // 0.
    k->saveProject();
    k->updateProjectDuration();
    EXPECT_EQ(k->videoLevel(), 0);
}

TEST_F(VEKernelTest, OpensAStoredProjectWithItsSections) {
    std::string uuid;
    {
        auto k = kernel();
        k->createFilmProjectWithProjectName("stored");
        uuid = k->filmProject()->UUID();
        auto s = section("file://" + countingClip(), 0, 1.5);
        // Ties the row to the project; opening the project later finds its sections by this value.
        s->setUuid_project(uuid);
        k->videoAccessor()->writeObjects({s});
        k->videoAccessor()->save();
    }
    fnd::testing::resetApplication();  // a later run of the application
    auto k = kernel();
    auto changes = std::make_shared<MovieChanges>();
    // Registered before the project is opened, so that the announcement made during opening is
    // seen. It must come exactly once, with the stored section's 1.5 s.
    k->registerMovieChanging(changes);
    EXPECT_FALSE(k->createFilmProjectWithUUID(uuid).has_value());
    ASSERT_NE(k->filmProject(), nullptr);
    EXPECT_EQ(k->filmProject()->name(), "stored");
    ASSERT_EQ(k->videoManager()->segments().size(), 1u);
    // The transition manager must work on the same video manager as the kernel, not on one of its
    // own.
    EXPECT_EQ(k->transitionManager()->videoMgr(), k->videoManager());
    ASSERT_EQ(changes->durations.size(), 1u);
    EXPECT_DOUBLE_EQ(changes->durations[0], 1.5);
    EXPECT_NE(k->videoDisplay(), nullptr);
    EXPECT_NE(k->undoHistoryManager(), nullptr);
}

TEST_F(VEKernelTest, TheDurationIsTheLargestTrackEndAndIsAnnounced) {
    auto k = kernel();
    auto changes = std::make_shared<MovieChanges>();
    k->registerMovieChanging(changes);
    k->createFilmProjectWithProjectName("tracks");
    k->videoManager()->addSegments({section("file://" + countingClip(), 0, 2)});
    k->updateProjectDuration();
    k->musicManager()->addSegments({segment<VEMusicSegment>(0, 5)});
    k->updateProjectDuration();
    k->textManager()->addSegments({segment<VETextSegment>(6, 1)});
    k->updateProjectDuration();
    k->pipManager()->addSegments({section("file://" + countingClip(), 1, 2)});
    k->updateProjectDuration();
    // Track ends as they are added: video 0 + 2 = 2, music 0 + 5 = 5, text 6 + 1 = 7, pip 1 + 2 =
    // 3. The last does not change the maximum, yet the duration is announced again.
    EXPECT_EQ(changes->durations, (std::vector<double>{2, 5, 7, 7}));
    EXPECT_DOUBLE_EQ(k->filmProject()->duration(), 7);

    changes.reset();  // held weakly: a gone observer is not called
    k->updateProjectDuration();
}

TEST_F(VEKernelTest, AWindowFromANegativeStartBeginsAtZero) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("window");
    k->videoManager()->addSegments({section("file://" + countingClip(), 0, 20)});
    // The arguments are start, end and points per second. The start of -50 is raised to 0 while
    // the end stays at 100, so the window covers 100 / 10 = 10 s. The section lasts 20 s and so
    // reaches past it.
    k->displayAllSegmentsFromStart(-50, 100, 10);
    EXPECT_EQ(k->displaybegin(), 0.0f);
    EXPECT_EQ(k->displayend(), 100.0f);
    const auto& range = k->videoDisplay()->displayTimeRange();
    EXPECT_EQ(range.start, av::Time::zero());
    EXPECT_EQ(range.end(), sec(10));
    EXPECT_EQ(k->videoDisplay()->scale(), 10.0f);
    EXPECT_EQ(k->pipDisplay()->scale(), 10.0f);
    EXPECT_EQ(k->videoDisplay()->displayedObjects().size(), 1u);
}

TEST_F(VEKernelTest, ABurstOfTransitionRefreshesRunsTheFirstAndTheLastOnTheMainThread) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("transitions");
    auto s = section("file://" + countingClip(), 0, 2);
    s->setUuid_project(k->filmProject()->UUID());
    k->videoManager()->addSegments({s});
    // The displayers can show transitions only once these are attached to the sections; the
    // assertion after this makes sure that the section got one.
    k->transitionManager()->attachTransitionsToVideos(k->transitionBuilder()->transitionsWithVideoSegments({s}, 0));
    ASSERT_NE(s->transition(), nullptr);

    const auto main = std::this_thread::get_id();
    auto events = std::make_shared<TransitionEvents>(main);
    k->addObserverForTransition(events);
    // Three displayers, each telling its own observer: which refreshes ran.
    std::vector<std::shared_ptr<TransitionEvents>> seen;
    std::vector<std::shared_ptr<VETransitionDisplayer>> displayers;
    for (int i = 0; i < 3; ++i) {
        auto messenger = std::make_shared<VETransitionMessenger>();
        seen.push_back(std::make_shared<TransitionEvents>(main));
        messenger->addObserver(seen.back());
        // A messenger for each displayer keeps their events apart, so the counts in `seen` tell
        // which refresh was carried out.
        displayers.push_back(std::make_shared<VETransitionDisplayer>(k->transitionManager(), messenger));
        displayers.back()->displayWithTimeRange({av::Time::zero(), sec(10)});
    }
    // Lets work queued by the setup run first; then the counters are cleared, so that what follows
    // counts the burst alone.
    fnd::testing::pumpMain();
    for (auto& e : seen) e->updates = 0;

    for (const auto& d : displayers) k->updateWithTransitionDisplay(d);
    EXPECT_EQ(events->updates, 0);  // nothing runs before the main queue does
    fnd::testing::pumpMain();

    EXPECT_GT(seen[0]->updates, 0);
    // Of three requests made before the queue runs, the first is kept and the third takes the
    // place of the second, which therefore never reaches its displayer.
    EXPECT_EQ(seen[1]->updates, 0);
    EXPECT_GT(seen[2]->updates, 0);
    // Each run: the lead-in, then the section's item.
    EXPECT_EQ(events->updates, 4);
    EXPECT_TRUE(events->allOnMain);
    EXPECT_EQ(k->displayQueue().operationCount(), 0u);

    // Additions wait behind what is queued and are not replaced by each other.
    k->updateWithTransitionDisplay(displayers[0]);
    k->createWithTransitionDisplay(displayers[1], {s});
    k->createWithTransitionDisplay(displayers[2], {s});
    // One refresh and two additions are waiting. Were additions replaced as refreshes are, the
    // count would be lower and a new section's transition could be missed.
    EXPECT_EQ(k->displayQueue().operationCount(), 3u);
    fnd::testing::pumpMain();
    EXPECT_EQ(k->displayQueue().operationCount(), 0u);
}

TEST_F(VEKernelTest, RemovingAProjectRemovesItsSectionAndTransitionRows) {
    std::string uuid, other, sectionUUID;
    {
        auto k = kernel();
        k->createFilmProjectWithProjectName("other");
        other = k->filmProject()->UUID();
        k->createFilmProjectWithProjectName("removed");
        uuid = k->filmProject()->UUID();
        // Gives each project one section row and one transition row, so the removal can be checked
        // on one project and its limits on the other.
        for (const auto& project : {uuid, other}) {
            auto s = section("file://" + countingClip(), 0, 1);
            s->setUuid_project(project);
            if (project == uuid) sectionUUID = s->uuid();
            k->videoAccessor()->writeObjects({s});
            // The transition row is inserted straight into the object context with just its two
            // identifiers, which is all that removal by project needs.
            auto row = k->environment()->objectContext()->insertNewObjectForEntityForName(
                VEStoreModel::kEntityFilmTransition);
            row->setValueForKey("uuid", VEHelper::createUUID());
            row->setValueForKey("uuid_project", project);
        }
        ASSERT_TRUE(k->videoAccessor()->save());
    }
    fnd::testing::resetApplication();  // the pools are filled from the file
    auto k = kernel();
    // Both assertions confirm that the rows exist before the removal; without them the zeros below
    // would prove nothing.
    ASSERT_NE(k->videoAccessor()->entityForUUID(sectionUUID), nullptr);
    ASSERT_EQ(rowsInFile(VEStoreModel::kEntityFilmTransition, uuid), 1);

    EXPECT_TRUE(k->removeFilmProjectWithUUID(uuid));
    EXPECT_EQ(rowsInFile(VEStoreModel::kEntityFilmVideo, uuid), 0);
    EXPECT_EQ(rowsInFile(VEStoreModel::kEntityFilmTransition, uuid), 0);
    // The accessors' own objects must go as well as the rows in the file, or a removed section
    // could still be found by its UUID.
    EXPECT_EQ(k->videoAccessor()->entityForUUID(sectionUUID), nullptr);
    EXPECT_TRUE(k->transitionAccessor()->entitiesWithProjectOfUUID(uuid).empty());
    // The other project's rows must survive, so the removal has to go by project and not clear
    // whole tables.
    EXPECT_EQ(rowsInFile(VEStoreModel::kEntityFilmVideo, other), 1);
    EXPECT_EQ(rowsInFile(VEStoreModel::kEntityFilmTransition, other), 1);
    ASSERT_EQ(k->allOfProjects().size(), 1u);
    EXPECT_EQ(k->allOfProjects()[0]->UUID(), other);
}

TEST_F(VEKernelTest, UndoAndRedoRebuildTheOpenProjectAndRefreshTheDisplayersOnTheMainQueue) {
    auto k = kernel();
    k->createFilmProjectWithProjectName("undo");
    const std::string uuid = k->filmProject()->UUID();
    // Held so that the test can check after the undo that the kernel still uses this very object;
    // callers that keep the pointer then see the restored values.
    const auto project = k->filmProject();
    auto history = std::make_shared<HistoryEvents>();
    k->addObserverForUndoHistory(history);
    auto sections = std::make_shared<SectionUpdates>(std::this_thread::get_id());
    k->addObserverForSection(sections);
    auto changes = std::make_shared<MovieChanges>();
    k->registerMovieChanging(changes);

    // A stored section in the window, then a step that changes the project row.
    auto s = section("file://" + countingClip(), 0, 2);
    s->setUuid_project(uuid);
    k->videoManager()->addSegments({s});
    const auto videoAccessor = k->videoAccessor();
    const auto projectAccessor = k->projectAccessor();
    // Capturing by reference is enough here because the locals live to the end of the test. This
    // makes the first step, storing the section; the level change further down makes the second.
    k->undoHistoryManager()->undoPreset([&] { videoAccessor->writeObjects({s}); }, [&] { projectAccessor->save(); },
                                        veundoaction::kVideoAppendFilmSections);
    // At 100 points per second the window spans 320 / 100 = 3.2 s and so takes in the 2 s section.
    // Without a displayed section the refresh after the undo would have no update to send. The
    // pump then clears what this call queued.
    k->displayAllSegmentsFromStart(0, 320, 100);
    fnd::testing::pumpMain();
    k->setVideoLevel(5, 0, 0, 0);
    ASSERT_FALSE(history->states.empty());
    // Nothing has been undone yet, so there is something to undo and nothing to redo.
    EXPECT_EQ(history->states.back(), std::make_pair(true, false));

    k->undo(uuid);
    EXPECT_FALSE(k->isUndoing());
    EXPECT_EQ(k->filmProject(), project);  // the same object, its values restored
    EXPECT_EQ(project->videoLevel(), 0);
    EXPECT_EQ(history->undone, std::vector<std::string>{veundoaction::kSaveProject});
    // One of the two steps is undone: the stored section can still be undone, and the level change
    // can be redone.
    EXPECT_EQ(history->states.back(), std::make_pair(true, true));
    ASSERT_EQ(changes->durations.size(), 1u);  // complete: the duration again
    // The undone step concerned the project row, not the section, so the duration is still 2 s.
    EXPECT_DOUBLE_EQ(changes->durations[0], 2);
    // The refresh waits for the main queue.
    EXPECT_EQ(k->displayQueue().operationCount(), 1u);
    // Drops the updates sent before this point, so that the list below holds just those of the
    // queued refresh.
    sections->uuids.clear();
    fnd::testing::pumpMain();
    EXPECT_EQ(sections->uuids, std::vector<std::string>{s->uuid()});
    EXPECT_TRUE(sections->allOnMain);
    EXPECT_EQ(k->displayQueue().operationCount(), 0u);

    k->redo(uuid);
    EXPECT_EQ(project->videoLevel(), 5);
    EXPECT_EQ(history->redone, std::vector<std::string>{veundoaction::kSaveProject});
    // Runs the refresh queued by the redo, so that it does not mix with the steps below.
    fnd::testing::pumpMain();

    // A rename and a create take no step; a create starts an empty history.
    const auto undoManager = [&] { return k->environment()->objectContext()->undoManager(); };
    // Compares the depth before and after the rename, since earlier steps are still on the stack.
    const std::size_t steps = undoManager()->undoCount();
    k->updateProjectWithUUDD(uuid, "renamed");
    EXPECT_EQ(undoManager()->undoCount(), steps);
    // The new project must not be able to undo steps of the one that was open before, so both
    // directions are empty.
    k->createFilmProject();
    EXPECT_FALSE(undoManager()->canUndo());
    EXPECT_FALSE(undoManager()->canRedo());
}

}  // namespace vekerneltest
