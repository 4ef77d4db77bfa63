// The kernel's video-section operations on a real "Model.sqlite" in the
// test's container: placement, trims, splits, the rows and undo step of each
// commit, the events observers hear and one recomposition per commit; live
// edits write, record and recompose nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Messenger/IVEMovieChanging.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/IVEWatchFilmTransition.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Undo/IVEUndoHistoryObserver.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEKernelTrackFixture.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "av/Asset.h"
#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "persistence/ZYRUndoManager.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/TestMedia.h"
#include "platform/photos/tests/PhotoTestFiles.h"

namespace vevideosectiontest {

// A fixed timescale lets trims such as 1.5 s be compared exactly. Values that went through a
// clip's own length are compared with a tolerance.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }

// Clips of 2, 4, 6 and 10 s at 320 × 180, and two-picture clips of the sizes
// the render size is worked out from; made once per process.
struct SectionClips {
    // The digit is the clip's length in seconds, which clipOf() relies on.
    std::string s2, s4, s6, s10;
    std::string hd720, portrait, wide4x3;
};

const SectionClips& sectionClips() {
    // Held through a pointer that is never deleted, so the directory is not cleaned up while a
    // later test still reads a clip.
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const SectionClips made = [] {
        const std::string d = dir->path();
        // The paths fill the struct by position, so their order must follow the order of its
        // members.
        SectionClips c{d + "/2.mov",    d + "/4.mov",     d + "/6.mov",     d + "/10.mov",
                       d + "/720.mov", d + "/port.mov", d + "/1440.mov"};
        // 60 pictures make 2 s, so the clips run at 30 pictures a second. The clips used for their
        // size need no length and have just two.
        EXPECT_TRUE(avtest::writeGreyClip(c.s2, 60, 100));
        EXPECT_TRUE(avtest::writeGreyClip(c.s4, 120, 100));
        EXPECT_TRUE(avtest::writeGreyClip(c.s6, 180, 100));
        EXPECT_TRUE(avtest::writeGreyClip(c.s10, 300, 100));
        EXPECT_TRUE(avtest::writeGreyClip(c.hd720, 2, 100, 1280, 720));
        EXPECT_TRUE(avtest::writeGreyClip(c.portrait, 2, 100, 720, 1280));
        EXPECT_TRUE(avtest::writeGreyClip(c.wide4x3, 2, 100, 1440, 1080));
        return c;
    }();
    return made;
}

// Lengths other than 2, 4 and 6 fall through to the 10 s clip, so a caller with a new length must
// add a clip first.
const std::string& clipOf(double seconds) {
    const auto& c = sectionClips();
    return seconds == 2 ? c.s2 : seconds == 4 ? c.s4 : seconds == 6 ? c.s6 : c.s10;
}

class MovieChanges final : public IVEMovieChanging {
public:
    // The duration is read at the moment of the call, because the project object goes on changing
    // afterwards.
    void movieChange(const std::shared_ptr<VEFilmProject>& project) override { durations.push_back(project->duration()); }
    std::vector<double> durations;
};

class Composing final : public IVEMovieComposing {
public:
    // Starts and finished items are counted apart. A run that was cancelled, or that a second run
    // overtook, shows up as more starts than items.
    void willCompose() override { ++starts; }
    void didCompose(const std::shared_ptr<av::PlayerItem>&, const std::vector<std::shared_ptr<ui::Layer>>&,
                    const std::string&) override {
        ++items;
    }
    int starts = 0;
    int items = 0;
};

// Every section and transition event, as "kind:uuid".
class Events final : public IVEWatchFilmSection, public IVEWatchFilmTransition {
public:
    void filmSectionChangeByCreate(const IVEWatchFilmSection::SegmentPtr& s) override {
        sections.push_back("create:" + s->uuid());
        // The pointer is kept besides the text, so a test can tell whether the observer was given
        // the track's own section or a copy.
        created.push_back(s);
    }
    void filmSectionChangeByUpdate(const IVEWatchFilmSection::SegmentPtr& s) override {
        sections.push_back("update:" + s->uuid());
    }
    void filmSectionChangeByRemove(const IVEWatchFilmSection::SegmentPtr& s) override {
        sections.push_back("remove:" + s->uuid());
    }
    void filmSectionChangeByRefresh(const IVEWatchFilmSection::SegmentPtr& s) override {
        sections.push_back("refresh:" + s->uuid());
    }
    void filmSectionChangeBySplit(const IVEWatchFilmSection::SegmentPtr& s,
                                  const IVEWatchFilmSection::SegmentPtr& n) override {
        sections.push_back("split:" + s->uuid() + ":" + n->uuid());
    }
    void filmSectionDidCreateAtTime(const av::Time&) override { sections.push_back("createAtTime"); }
    void filmTransitionDidCreate(const ItemPtr& i) override { transitions.push_back("create:" + i->uuid()); }
    void filmTransitionDidUpdate(const ItemPtr& i) override { transitions.push_back("update:" + i->uuid()); }
    void filmTransitionDidRemove(const ItemPtr& i) override { transitions.push_back("remove:" + i->uuid()); }
    void filmTransitionDidRefresh(const ItemPtr& i) override { transitions.push_back("refresh:" + i->uuid()); }
    void filmTransitionDidChange() override { transitions.push_back("change"); }
    void clear() {
        sections.clear();
        transitions.clear();
        created.clear();
    }
    std::vector<std::string> sections, transitions;
    std::vector<IVEWatchFilmSection::SegmentPtr> created;
};

class VEVideoSectionTest : public vetracktest::KernelTrackTest {
protected:
    VEVideoSectionTest() : KernelTrackTest("sections") {}
    // Makes the clips before the first test of the suite, so the time spent writing them does not
    // fall into a test's waits.
    static void SetUpTestSuite() { sectionClips(); }

    // Adds the same recorders for composing, film changes, sections and transitions to the kernel.
    // The counts and logs below depend on these registrations.
    void watch() override {
        k->registerMovieComposing(composing);
        k->registerMovieChanging(changes);
        k->addObserverForSection(events);
        k->addObserverForTransition(events);
    }

    // Appended one by one at the track's end; their UUIDs.
    std::vector<std::string> appendClips(const std::vector<double>& durations) {
        std::vector<std::string> uuids;
        for (double d : durations) {
            // The project's present duration is the end of the track, so each clip lands behind
            // the one before. The trim runs from 0 to d and takes the whole clip.
            const auto uuid = k->appendFilmSectionWithAsset(av::Asset::open(clipOf(d)), k->filmProject()->duration(),
                                                            d, 40, 0, d);
            EXPECT_TRUE(uuid.has_value());
            // A failed append leaves an empty string, so the later UUIDs keep their positions in
            // the list.
            uuids.push_back(uuid.value_or(""));
        }
        settle();
        return uuids;
    }
    photos::Asset libraryClip(double seconds) {
        fnd::OptionalError error;
        // Goes through the photo library because the appends of several sections take library
        // assets and not files.
        const auto asset = photos::Library::shared()->writeVideoAtPath(clipOf(seconds), &error);
        EXPECT_TRUE(asset.has_value());
        return asset.value_or(photos::Asset{});
    }
    // Waits for every composing run started so far, then forgets what was heard.
    void settle() {
        // A later run cancels an earlier one: wait for the chain to go idle.
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 30));
        // Pumped once more after the chain is idle, so events that were still queued arrive before
        // the logs are emptied and do not count towards the next action.
        fnd::testing::pumpMain();
        events->clear();
        changes->durations.clear();
        composing->starts = composing->items = 0;
    }
    // Exactly one run, which hands out its player item.
    void expectOneRecomposition() {
        // The item is awaited before the idle state. Asked too early, the movie context could be
        // idle because the run has not begun yet.
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return composing->items >= 1; }, 30));
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 10));
        // A second run queued behind the first would be delivered by now, so the exact counts that
        // follow catch it.
        fnd::testing::pumpMain();
        EXPECT_EQ(composing->starts, 1);
        EXPECT_EQ(composing->items, 1);
    }
    // A run is counted when it starts, so one pump is enough and there is no need to wait for an
    // item that should never come.
    void expectNoRecomposition() {
        fnd::testing::pumpMain();
        EXPECT_EQ(composing->starts, 0);
        EXPECT_EQ(composing->items, 0);
    }
    std::vector<double> starts() const {
        std::vector<double> out;
        for (const auto& s : k->getAllVideoSegments()) out.push_back(s->startTimeInTrack().seconds());
        return out;
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const auto& s : k->getAllVideoSegments()) out.push_back(s->uuid());
        return out;
    }

    int rows(const char* entity) const {
        // The table name cannot be a bound parameter and is joined into the text, while the
        // project's UUID is bound. A missing value gives -1, which no real count equals.
        return std::stoi(
            vetracktest::storedValue(std::string("SELECT COUNT(*) FROM ") + entity + " WHERE uuid_project = ?", project).value_or("-1"));
    }
    // A section row's start on the track, in seconds; -1 without the row.
    static double storedStart(const std::string& uuid) {
        // The time is stored as a whole number over a timescale. Without the cast SQLite would
        // divide integers, and 900 / 600 would give 1 instead of 1.5.
        const auto value = vetracktest::storedValue(
            "SELECT CAST(startInTrack_value AS REAL) / startInTrack_timescale FROM EntityFilmVideo WHERE uuid = ?", uuid);
        return value ? std::stod(*value) : -1;
    }
    double storedDuration() const {
        return std::stod(vetracktest::storedValue("SELECT duration FROM EntityFilmProject WHERE uuid = ?", project).value_or("-1"));
    }

    std::shared_ptr<Composing> composing = std::make_shared<Composing>();
    std::shared_ptr<MovieChanges> changes = std::make_shared<MovieChanges>();
    std::shared_ptr<Events> events = std::make_shared<Events>();
};

// Each case starts from an empty track, makes its appends, and compares the starts, the place of
// the new sections and the film's end.
TEST_F(VEVideoSectionTest, AppendsPlaceTheirSectionsByTheTracksRules) {
    struct Append {
        double time;
        std::vector<double> durations;
    };
    struct Case {
        const char* name;
        std::vector<Append> appends;
        std::vector<double> starts;  // the track's starts after the last append
        std::size_t firstNew;        // where the last append's sections are in the track
        double end;
    };
    // An append at 3 s falls into the second section, [2, 4), and goes behind it: the new one
    // starts at 4 and the third moves to 8. In the last case the new section takes over the start
    // at 5 and pushes the old one to 5 + 4 = 9.
    const Case cases[] = {
        {"two clips at 0", {{0, {4, 6}}}, {0, 4}, 0, 10},
        {"inside the second of three", {{0, {2, 2, 2}}, {3, {4}}}, {0, 2, 4, 8}, 2, 10},
        {"into an empty track at 5", {{5, {2}}}, {5}, 0, 7},
        {"before the first", {{5, {2}}, {1, {4}}}, {5, 9}, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k->removeAllFilmSections();
        settle();
        for (const Append& a : c.appends) {
            std::vector<photos::Asset> assets;
            for (double d : a.durations) assets.push_back(libraryClip(d));
            // Emptied before each append, so what is left after the loop belongs to the last one.
            events->clear();
            k->appendFilmSectionsWithAsset(assets, a.time, 40);
        }
        ASSERT_EQ(starts().size(), c.starts.size());
        for (std::size_t i = 0; i < c.starts.size(); ++i) EXPECT_NEAR(starts()[i], c.starts[i], 0.01) << i;
        ASSERT_EQ(events->created.size(), c.appends.back().durations.size());
        EXPECT_EQ(events->created.front()->uuid(), k->getAllVideoSegments()[c.firstNew]->uuid());
        // The duration is the end of the last section and includes an empty stretch in front: one
        // 2 s clip placed at 5 s gives 7.
        EXPECT_NEAR(k->filmProject()->duration(), c.end, 0.01);
        settle();
    }
}

TEST_F(VEVideoSectionTest, AnAppendIsOneStepWithItsRowsEventsAndOneRecomposition) {
    // The project row gone: the append names the project.
    ASSERT_TRUE(k->removeFilmProjectWithUUID(project));
    const std::size_t before = steps();
    k->appendFilmSectionsWithAsset({libraryClip(2), libraryClip(4), photos::Asset{}}, 0, 40);

    const auto sections = k->getAllVideoSegments();
    ASSERT_EQ(sections.size(), 2u);  // the asset without a URL is skipped
    EXPECT_FLOAT_EQ(sections[0]->thumbH(), 40);
    // A copy of each new section, in order.
    ASSERT_EQ(events->created.size(), 2u);
    EXPECT_EQ(events->sections, (std::vector<std::string>{"create:" + sections[0]->uuid(),
                                                          "create:" + sections[1]->uuid()}));
    // Observers get a copy, so they cannot change the section on the track through it.
    EXPECT_NE(events->created[0], sections[0]);
    EXPECT_TRUE(events->transitions.empty());
    // Two sections were added, yet the film change is told once, with the total of 2 + 4 = 6 s.
    EXPECT_EQ(changes->durations, std::vector<double>{6});
    expectOneRecomposition();

    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmVideo), 2);
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmTransition), 3);  // the lead-in and one per section
    EXPECT_NEAR(storedStart(sections[1]->uuid()), 2, 0.01);
    EXPECT_NEAR(storedDuration(), 6, 0.01);
    EXPECT_FALSE(k->filmProject()->name().empty());
    // The name the append gave must be the same in the open project and in the file.
    EXPECT_EQ(vetracktest::storedValue("SELECT name FROM EntityFilmProject WHERE uuid = ?", project), k->filmProject()->name());
    ASSERT_EQ(k->getAllTransitionSegments().size(), 3u);
    EXPECT_EQ(k->getAllTransitionSegments().front(), k->transitionManager()->firstObject());
    EXPECT_EQ(undoLatest(), veundoaction::kVideoAppendFilmSections);
}

TEST_F(VEVideoSectionTest, TheOneSectionAppendKeepsItsTrimAndRefusesWhatCannotBeASection) {
    // The file has a movie's extension but no movie inside, so the refusal has to come from
    // reading it and not from its name.
    const std::string notes = fnd::container::tmpPath() + "/notes.mov";
    fnd::files::writeAtomically(notes, fnd::Data::fromString("not a movie").view());
    const std::size_t before = steps();
    EXPECT_FALSE(k->appendFilmSectionWithAsset(av::Asset::open(notes), 0, 1, 40, 0, 1).has_value());
    EXPECT_FALSE(k->appendFilmSectionWithAsset(photos::Asset{}, 0, 1, 40, 0, 1).has_value());
    EXPECT_TRUE(k->VideoTrackIsEmpty());
    // A refused append leaves no empty step behind, which the user would otherwise have to undo
    // for no visible effect.
    EXPECT_EQ(steps(), before);
    expectNoRecomposition();

    // Takes 3 s out of a 6 s clip, from 1.5 s to 4.5 s, with a thumbnail height of 50.
    const auto uuid = k->appendFilmSectionWithAsset(libraryClip(6), 0, 3, 50, 1.5, 4.5);
    ASSERT_TRUE(uuid.has_value());
    const auto s = k->videoSegmentWithUUID(*uuid);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->durationTime(), sec(3));
    EXPECT_EQ(s->splitTime(), sec(1.5));
    // The end in the source is the in-point plus the duration, 1.5 + 3 = 4.5.
    EXPECT_EQ(s->splitEndTime(), sec(4.5));
    // The maximum stays the length of the whole source, so the trim can be taken back later.
    EXPECT_NEAR(s->maxOfDurationTime().seconds(), 6, 0.01);
    EXPECT_EQ(k->getFilmSectionAssetURL(*uuid), s->URL());
    EXPECT_FALSE(k->getFilmSectionAssetURL("unknown").has_value());
    EXPECT_FALSE(k->videoSegmentWithUUID("unknown"));
    expectOneRecomposition();
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(VEVideoSectionTest, TheRenderSizeIsTheWidestFrameOfTheClips) {
    const auto& c = sectionClips();
    struct Case {
        std::string clip;  // empty: a photo
        ui::Size size;
    };
    // A portrait clip of 720 × 1280 counts with its long side as the width and gives 1280 × 720. A
    // clip of 1440 × 1080 keeps its height and is widened to 1920. A photo alone leaves the
    // default.
    const Case cases[] = {
        {"", {1920, 1080}}, {c.hd720, {1280, 720}}, {c.portrait, {1280, 720}}, {c.wide4x3, {1920, 1080}}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.clip);
        k->removeAllFilmSections();
        fnd::OptionalError error;
        const auto asset = cs.clip.empty()
                               ? photos::Library::shared()->writeImageData(photostest::jpeg(40, 30, 1), "JPG", &error)
                               : photos::Library::shared()->writeVideoAtPath(cs.clip, &error);
        ASSERT_TRUE(asset);
        k->appendFilmSectionsWithAsset({*asset}, 0, 40);
        ASSERT_EQ(k->getAllVideoSegments().size(), 1u);
        if (cs.clip.empty()) {
            EXPECT_EQ(k->getAllVideoSegments()[0]->type(), VEVideoSegment::kTypePhoto);
            // A photo has no length of its own and gets 3 s.
            EXPECT_EQ(k->getAllVideoSegments()[0]->durationTime(), sec(3));
        }
        EXPECT_EQ(k->filmProject()->renderSize(), cs.size);
        settle();
    }
    // A photo beside a clip does not count; the list emptied gives the default again.
    fnd::OptionalError error;
    // The loop's last clip is still on the track. The new photo is 4000 wide, so the size would
    // change if photos counted.
    k->appendFilmSectionsWithAsset({*photos::Library::shared()->writeImageData(photostest::jpeg(4000, 30, 1), "JPG",
                                                                               &error)},
                                   10, 40);
    EXPECT_EQ(k->filmProject()->renderSize(), (ui::Size{1920, 1080}));  // the 1440 × 1080 clip still
    // The first section is the clip. After its removal just the photo is left, so no clip decides
    // the size any more.
    k->removeFilmSectionWithUUID(k->getAllVideoSegments()[0]->uuid());
    EXPECT_EQ(k->filmProject()->renderSize(), (ui::Size{1920, 1080}));
    settle();
}

// Removes the middle one of three sections and checks the track, the events, the step and the
// rows, since one commit has to keep them in agreement.
TEST_F(VEVideoSectionTest, TheCommittedRemovalDeletesItsRowsFirstAndTellsOfTheItem) {
    const auto uuids = appendClips({2, 2, 2});
    // Brings the sections on display before the log is emptied, so the events of showing them are
    // not taken for those of the removal.
    k->displayAllSegmentsFromStart(0, 1000, 10);
    fnd::testing::pumpMain();
    events->clear();
    // Fetched before the removal, because afterwards the section can no longer be found by its
    // UUID.
    const auto removedItem = k->videoSegmentWithUUID(uuids[1])->transition();
    ASSERT_TRUE(removedItem);
    const std::size_t before = steps();

    k->removeFilmSectionWithUUID(uuids[1]);
    fnd::testing::pumpMain();
    EXPECT_EQ(order(), (std::vector<std::string>{uuids[0], uuids[2]}));
    EXPECT_NEAR(starts()[1], 2, 0.01);
    EXPECT_EQ(events->transitions, std::vector<std::string>{"remove:" + removedItem->uuid()});
    std::vector<std::string> expected{"remove:" + uuids[1], "update:" + uuids[0], "update:" + uuids[2]};
    // Both lists are sorted, so the test asks for the right events and leaves their order open.
    std::sort(expected.begin(), expected.end());
    std::sort(events->sections.begin(), events->sections.end());
    EXPECT_EQ(events->sections, expected);
    EXPECT_EQ(changes->durations, std::vector<double>{4});
    expectOneRecomposition();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmVideo), 2);
    // Three sections had four transitions with the lead-in. The removed section takes its own
    // along and leaves three.
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmTransition), 3);
    EXPECT_EQ(vetracktest::storedValue("SELECT COUNT(*) FROM EntityFilmTransition WHERE uuid = ?", removedItem->uuid()), "0");
    EXPECT_NEAR(storedStart(uuids[2]), 2, 0.01);
    EXPECT_NEAR(storedDuration(), 4, 0.01);
    EXPECT_EQ(undoLatest(), veundoaction::kVideoRemoveFilmSections);
}

TEST_F(VEVideoSectionTest, TheOnlySectionGoesOnlyByTheCommittedRemoval) {
    const auto uuids = appendClips({2});
    ASSERT_TRUE(k->transitionManager()->firstObject());
    const std::size_t before = steps();
    // The live removal refuses to empty the track and returns nothing, so the section is still
    // there for the committed removal below.
    EXPECT_FALSE(k->removeFilmSectionNoCoreDataWithUUID(uuids[0]));
    EXPECT_EQ(order(), uuids);

    k->removeFilmSectionWithUUID(uuids[0]);
    EXPECT_TRUE(k->VideoTrackIsEmpty());
    // The lead-in transition goes with the last section, although it belongs to none of them.
    EXPECT_FALSE(k->transitionManager()->firstObject());
    EXPECT_TRUE(k->getAllTransitionSegments().empty());
    EXPECT_EQ(k->filmProject()->renderSize(), (ui::Size{1920, 1080}));
    expectOneRecomposition();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmVideo), 0);

    // Unknown: nothing.
    settle();
    // An unknown UUID must not record an empty step or start a run. The logs were settled just
    // before, so a run started here would show.
    k->removeFilmSectionWithUUID("unknown");
    EXPECT_EQ(steps(), before + 1);
    expectNoRecomposition();
}

TEST_F(VEVideoSectionTest, TheLiveRemovalTakesASectionOutInMemoryOnly) {
    const auto uuids = appendClips({2, 4});
    const std::size_t before = steps();
    // Hands back the section it took out, so the caller still has the object after the track has
    // let go of it.
    const auto removed = k->removeFilmSectionNoCoreDataWithUUID(uuids[0]);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->uuid(), uuids[0]);
    EXPECT_EQ(order(), std::vector<std::string>{uuids[1]});
    EXPECT_NEAR(starts()[0], 0, 0.01);
    EXPECT_EQ(changes->durations, std::vector<double>{4});
    EXPECT_FALSE(k->removeFilmSectionNoCoreDataWithUUID("unknown"));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmVideo), 2);
    // In memory the second section has closed up to 0 s, while its row still says 2 s. The two
    // differ until something is committed.
    EXPECT_NEAR(storedStart(uuids[1]), 2, 0.01);
    expectNoRecomposition();
    EXPECT_TRUE(events->sections.empty());
}

TEST_F(VEVideoSectionTest, CommittedMovesAreOneStepAndQueueATransitionRefresh) {
    const auto u = appendClips({2, 4, 6});
    k->displayAllSegmentsFromStart(0, 1000, 10);
    fnd::testing::pumpMain();
    struct Case {
        const char* name;
        std::function<void()> move;
        std::vector<std::string> order;
        double lastStart;
        const char* step;
    };
    // The cases build on each other. The first gives lengths of 6, 2 and 4 s, so the last section
    // starts at 8. The second brings back 2, 4 and 6 s, with the last at 6.
    const Case cases[] = {
        {"before the first", [&] { k->moveSegmentWithUUID(u[2], u[0]); }, {u[2], u[0], u[1]}, 8,
         veundoaction::kVideoMoveSegment},
        {"to the end", [&] { k->moveSegmentToLatestWithUUID(u[2]); }, {u[0], u[1], u[2]}, 6,
         veundoaction::kVideoSegmentToLatest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        const std::size_t before = steps();
        c.move();
        EXPECT_EQ(order(), c.order);
        // Read before the main thread is pumped, while the transition refresh is still waiting in
        // the display queue.
        EXPECT_EQ(k->displayQueue().operationCount(), 1u);
        expectOneRecomposition();
        EXPECT_EQ(steps(), before + 1);
        EXPECT_NEAR(storedStart(c.order[0]), 0, 0.01);
        EXPECT_NEAR(storedStart(c.order[2]), c.lastStart, 0.01);
        // In both cases the three starts change, for example from 0, 2 and 6 to 6, 8 and 0, so
        // each section has something to tell.
        EXPECT_EQ(events->sections.size(), 3u);  // each section updated
        EXPECT_FALSE(events->transitions.empty());
        EXPECT_EQ(undoLatest(), c.step);
        // Puts the step back that undoLatest() took off, because the next case starts from the
        // moved order.
        k->redo(project);
        EXPECT_EQ(order(), c.order);
        fnd::testing::pumpMain();
    }
}

TEST_F(VEVideoSectionTest, AMoveNamingNoSectionChangesNothing) {
    const auto u = appendClips({2, 4});
    const std::size_t before = steps();
    k->moveSegmentWithUUID("unknown", u[0]);
    // A committed move with an unknown target does nothing. The live move in the next test treats
    // the same input differently and goes to the end.
    k->moveSegmentWithUUID(u[1], "unknown");
    k->moveSegmentToLatestWithUUID("unknown");
    k->moveSegmentNoCoreDataWithUUID("unknown", u[0]);
    EXPECT_EQ(order(), u);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(k->displayQueue().operationCount(), 0u);
    expectNoRecomposition();
    EXPECT_TRUE(events->sections.empty());
    EXPECT_TRUE(events->transitions.empty());
}

TEST_F(VEVideoSectionTest, LiveMovesWaitForTheirCommit) {
    const auto u = appendClips({2, 4, 6});
    const std::size_t before = steps();
    k->moveSegmentNoCoreDataWithUUID(u[0], "");  // no target: to the end
    EXPECT_EQ(order(), (std::vector<std::string>{u[1], u[2], u[0]}));
    // The target is the section to go in front of: u[2] is placed before u[1], which gives 2, 1,
    // 0.
    k->moveSegmentNoCoreDataWithUUID(u[2], u[1]);
    EXPECT_EQ(order(), (std::vector<std::string>{u[2], u[1], u[0]}));
    k->moveSegmentNoCoreDataWithUUID(u[1], "unknown");  // an unknown target: to the end
    EXPECT_EQ(order(), (std::vector<std::string>{u[2], u[0], u[1]}));
    EXPECT_EQ(steps(), before);
    // The row still has the start from before the moves, 2 + 4 = 6 s, although the section now
    // leads the track.
    EXPECT_NEAR(storedStart(u[2]), 6, 0.01);
    expectNoRecomposition();
    EXPECT_TRUE(events->sections.empty());

    // Three live moves end in one step, because the commit writes the track as it stands and not
    // the way it got there.
    k->moveFilmSectionStoreToCoreData();
    expectOneRecomposition();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_NEAR(storedStart(u[2]), 0, 0.01);
    // The order is now 6, 2 and 4 s long, so u[1] starts at 6 + 2 = 8.
    EXPECT_NEAR(storedStart(u[1]), 8, 0.01);
    EXPECT_EQ(undoLatest(), veundoaction::kVideoMoveSegment);
}

TEST_F(VEVideoSectionTest, LiveTrimsKeepTheInPointInTheSourceAndCloseUpTheFollowers) {
    struct Case {
        const char* name;
        double source, in, duration;  // the section appended
        std::function<void(VEKernel&, const std::string&)> trim;
        double wantIn, wantDuration;
    };
    // A start trim keeps the end in the source: 0.5 + 3 = 3.5, and a new length of 2 puts the
    // in-point at 1.5. A length of 4 would put it at -0.5, so it is held at 0. An in-point of 12
    // in a 10 s source is held at 10 and leaves no length; 5 s from 3 in a 6 s source is cut to 3.
    const Case cases[] = {
        {"1 s off the start", 4, 0.5, 3,
         [](VEKernel& kk, const std::string& id) { kk.changeFilmSectionNoCoreDataIsChangeStart(true, 2, id); }, 1.5, 2},
        {"the start beyond the source's", 4, 0.5, 3,
         [](VEKernel& kk, const std::string& id) { kk.changeFilmSectionNoCoreDataIsChangeStart(true, 4, id); }, 0, 4},
        {"the end", 4, 0.5, 3,
         [](VEKernel& kk, const std::string& id) { kk.changeFilmSectionNoCoreDataIsChangeStart(false, 1, id); }, 0.5, 1},
        {"an in-point past the source", 10, 0, 10,
         [](VEKernel& kk, const std::string& id) { kk.changeFilmSectionNoCoreDataIsChangeStartTime(12, 3, id); }, 10,
         0},
        {"a negative in-point", 6, 1, 2,
         [](VEKernel& kk, const std::string& id) { kk.changeFilmSectionNoCoreDataIsChangeStartTime(-1, 2.5, id); }, 0,
         2.5},
        {"a duration past the source", 6, 0, 2,
         [](VEKernel& kk, const std::string& id) { kk.changeFilmSectionNoCoreDataIsChangeStartTime(3, 5, id); }, 3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k->removeAllFilmSections();
        const auto id = k->appendFilmSectionWithAsset(av::Asset::open(clipOf(c.source)), 0, c.duration, 40, c.in,
                                                      c.in + c.duration);
        // The follower is asked for at 100 s but joins the end of the first section, as its stored
        // start below shows. That makes it a witness for closing up after a trim.
        const auto follower = k->appendFilmSectionWithAsset(av::Asset::open(clipOf(2)), 100, 2, 40, 0, 2);
        ASSERT_TRUE(id && follower);
        settle();
        const std::size_t before = steps();
        c.trim(*k, *id);
        const auto s = k->videoSegmentWithUUID(*id);
        EXPECT_NEAR(s->splitTime().seconds(), c.wantIn, 0.01);
        EXPECT_NEAR(s->durationTime().seconds(), c.wantDuration, 0.01);
        // Compared exactly, since the follower's start has to be the trimmed length itself. Even a
        // length of 0 leaves no gap in front of it.
        EXPECT_EQ(k->videoSegmentWithUUID(*follower)->startTimeInTrack(), s->durationTime());
        ASSERT_EQ(changes->durations.size(), 1u);
        EXPECT_NEAR(changes->durations[0], c.wantDuration + 2, 0.01);
        EXPECT_EQ(steps(), before);
        // The row keeps the follower's start from before the trim, which is the length the first
        // section was appended with.
        EXPECT_NEAR(storedStart(*follower), c.duration, 0.01);
        // A live trim leaves no section marked as updated, so nothing waits to be written by an
        // unrelated commit.
        EXPECT_TRUE(k->videoManager()->updatedObjects().empty());
        expectNoRecomposition();
        EXPECT_TRUE(events->sections.empty());
    }
}

TEST_F(VEVideoSectionTest, ADragOfManyLiveTrimsIsOneStep) {
    const auto u = appendClips({4, 2});
    const std::size_t before = steps();
    // Runs through 3.9, 3.8 and so on down to 3.0, ten trims in all. The bound is 2.95 and not 3,
    // because repeated subtraction does not land exactly on 3.
    for (double d = 3.9; d > 2.95; d -= 0.1) k->changeFilmSectionNoCoreDataIsChangeStart(false, d, u[0]);
    k->changeFilmSectionNoCoreDataIsChangeStart(true, 3, "unknown");  // no such section: nothing
    // One change for each of the ten trims and none for the unknown section.
    EXPECT_EQ(changes->durations.size(), 10u);
    expectNoRecomposition();

    k->changeFilmSectionStoreToCoreData();
    expectOneRecomposition();
    EXPECT_EQ(steps(), before + 1);
    // The stored values are those of the last trim: the first section is 3 s long, the second
    // starts there, and the film lasts 3 + 2 = 5 s.
    EXPECT_NEAR(storedStart(u[1]), 3, 0.01);
    EXPECT_NEAR(storedDuration(), 5, 0.01);
    EXPECT_TRUE(events->sections.empty());
    EXPECT_EQ(undoLatest(), veundoaction::kVideoChangeFilmSection);
}

TEST_F(VEVideoSectionTest, ASplitGivesTwoPartsThatCoverTheSection) {
    const auto u = appendClips({2, 4});
    // Shortens the first section to 1.5 s and commits, so that it is too short to split and the
    // second one starts at 1.5 s.
    k->changeFilmSectionNoCoreDataIsChangeStart(false, 1.5, u[0]);
    k->changeFilmSectionStoreToCoreData();
    settle();
    const std::size_t before = steps();
    k->splitSegmentWithSpecifiedUUIDOfSegment(u[0], 0.7);  // 1.5 s: too short
    EXPECT_EQ(order(), u);
    EXPECT_EQ(steps(), before);
    expectNoRecomposition();

    // The time counts from the start of the section and not of the track. The 4 s section is cut
    // after 1.5 s into parts of 1.5 s and 2.5 s.
    k->splitSegmentWithSpecifiedUUIDOfSegment(u[1], 1.5);
    const auto all = k->getAllVideoSegments();
    ASSERT_EQ(all.size(), 3u);
    // The front part keeps the UUID, so what refers to the section by it still finds it. The new
    // UUID goes to the rest.
    EXPECT_EQ(all[1]->uuid(), u[1]);
    EXPECT_EQ(all[1]->durationTime(), sec(1.5));
    EXPECT_EQ(all[2]->startTimeInTrack(), all[1]->startTimeInTrack().add(all[1]->durationTime()));
    EXPECT_EQ(all[2]->durationTime(), sec(2.5));
    // The second part goes on in the source where the first one stops, so no picture is lost or
    // shown twice.
    EXPECT_EQ(all[2]->splitTime(), sec(1.5));
    // The split is told as one event with both UUIDs, and not as an update and a create.
    EXPECT_EQ(events->sections, std::vector<std::string>{"split:" + u[1] + ":" + all[2]->uuid()});
    EXPECT_TRUE(k->videoManager()->addedObjects().empty());
    ASSERT_TRUE(all[2]->transition());
    // The new part brings a transition of its own: the lead-in and one for each of the three
    // sections.
    EXPECT_EQ(k->getAllTransitionSegments().size(), 4u);
    expectOneRecomposition();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmVideo), 3);
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmTransition), 4);
    // The first section's 1.5 s and the front part's 1.5 s put the new part at 3 s.
    EXPECT_NEAR(storedStart(all[2]->uuid()), 3, 0.01);
    EXPECT_EQ(undoLatest(), veundoaction::kVideoSplitSegment);
}

TEST_F(VEVideoSectionTest, VolumeAndSilenceWriteTheirOwnAttributes) {
    const auto u = appendClips({2});
    const auto s = k->videoSegmentWithUUID(u[0]);
    // Reads a column of the section's row from the file, so that live changes in memory can be
    // told from committed ones. The column name is joined in and the UUID is bound.
    const auto stored = [&](const char* column) {
        return std::stod(
            vetracktest::storedValue(std::string("SELECT ") + column + " FROM EntityFilmVideo WHERE uuid = ?", u[0]).value_or("-1"));
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* step;  // none: live
        double volume;
        bool silent;
        double storedVolume, storedSilent;
    };
    // The order matters, as each case starts from the state the one before left. The live volume
    // ends the silence in memory while the row still says silent at 1.0. The committed one then
    // writes both values.
    const Case cases[] = {
        {"silence", [&] { k->setVideoSilentValue(true, u[0]); }, veundoaction::kVideoChangeSilentProperty, 1.0, true,
         1.0, 1},
        {"live volume", [&] { k->updateVideoVolumeForCache(0.3, u[0]); }, nullptr, 0.3, false, 1.0, 1},
        {"committed volume", [&] { k->updateVideoVolumeForCoreData(0.6, u[0]); }, veundoaction::kVideoChangeVolume,
         0.6, false, 0.6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = steps();
        c.change();
        EXPECT_DOUBLE_EQ(s->volume(), c.volume);
        EXPECT_EQ(s->isSilent(), c.silent);
        EXPECT_DOUBLE_EQ(stored("volume"), c.storedVolume);
        EXPECT_DOUBLE_EQ(stored("isSilent"), c.storedSilent);
        // A case without a step name is a live change, which must neither record a step nor start
        // a run.
        if (c.step) {
            expectOneRecomposition();
            EXPECT_EQ(steps(), before + 1);
        } else {
            expectNoRecomposition();
            EXPECT_EQ(steps(), before);
        }
        EXPECT_TRUE(events->sections.empty());
        settle();
    }
    EXPECT_EQ(undoLatest(), veundoaction::kVideoChangeVolume);
    settle();
    const std::size_t before = steps();
    // With an unknown UUID the committed calls behave like the live one: no step and no run.
    k->updateVideoVolumeForCoreData(0.1, "unknown");
    k->setVideoSilentValue(true, "unknown");
    k->updateVideoVolumeForCache(0.1, "unknown");
    EXPECT_EQ(steps(), before);
    expectNoRecomposition();
}

// Empties the track in memory and recomposes once, but records no step and leaves both rows in the
// file. It clears the editor and is not an edit that could be undone.
TEST_F(VEVideoSectionTest, RemovingEverySectionRecomposesAndWritesNothing) {
    const auto u = appendClips({2, 4});
    const std::size_t before = steps();
    k->removeAllFilmSections();
    EXPECT_TRUE(k->VideoTrackIsEmpty());
    EXPECT_TRUE(k->getAllVideoSegments().empty());
    EXPECT_TRUE(k->getAllTransitionSegments().empty());
    EXPECT_FALSE(k->transitionManager()->firstObject());
    // The change is told once with a duration of 0, and not once for each section.
    EXPECT_EQ(changes->durations, std::vector<double>{0});
    expectOneRecomposition();
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(rows(VEStoreModel::kEntityFilmVideo), 2);
}

TEST_F(VEVideoSectionTest, WithoutAnOpenProjectNothingHappens) {
    appendClips({2});
    // Closes the project while a section is still on the track. The calls that follow must neither
    // fail nor bring anything back.
    k->closeFilmProject();
    k->appendFilmSectionsWithAsset({libraryClip(2)}, 0, 40);
    // The clip itself could be appended, as other tests do with it, so the empty result comes from
    // the closed project.
    EXPECT_FALSE(k->appendFilmSectionWithAsset(av::Asset::open(clipOf(2)), 0, 2, 40, 0, 2));
    k->removeAllFilmSections();
    k->moveFilmSectionStoreToCoreData();
    k->changeFilmSectionStoreToCoreData();
    k->splitSegmentWithSpecifiedUUIDOfSegment("x", 1);
    EXPECT_TRUE(k->VideoTrackIsEmpty());
    EXPECT_TRUE(k->getAllTransitionSegments().empty());
    // appendClips() has settled its own run, so a start counted here would come from the calls
    // after the close.
    expectNoRecomposition();
}

}  // namespace vevideosectiontest
