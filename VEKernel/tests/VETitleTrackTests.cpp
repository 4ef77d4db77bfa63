// The kernel's title operations on a real store in the test's container:
// where a title lands, what each commit leaves in the rows and the history,
// what title observers hear, and that the film still hands on no title layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Messenger/IVEMovieChanging.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/IVEWatchFilmText.h"
#include "VEKernel/Messenger/VETextMessenger.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VETextEntityAccessor.h"
#include "VEKernel/Undo/IVEUndoHistoryObserver.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/VEKernel.h"
#include "av/PlayerItem.h"
#include "VEKernel/tests/VEKernelTrackFixture.h"
#include "VEKernel/tests/VEAccessorTestSupport.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "av/Asset.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "persistence/ZYRUndoManager.h"
#include "platform/av/tests/TestMedia.h"

namespace vetitletracktest {

using vemovietest::sec;

// Title events as "kind:uuid"; the shared append time as "at:<seconds>".
class TitleEvents final : public IVEWatchFilmText, public IVEWatchFilmSection {
public:
    // Keeps the pointer as well as the text entry, so that a test can check whether observers were
    // handed the track's own object or a copy.
    void filmTextDidCreate(const IVEWatchFilmText::SegmentPtr& s) override {
        heard.push_back("create:" + s->uuid());
        created.push_back(s);
    }
    void filmTextDidUpdate(const IVEWatchFilmText::SegmentPtr& s) override { heard.push_back("update:" + s->uuid()); }
    void filmTextDidRemove(const IVEWatchFilmText::SegmentPtr& s) override { heard.push_back("remove:" + s->uuid()); }
    void filmTextDidRefresh(const IVEWatchFilmText::SegmentPtr& s) override { heard.push_back("refresh:" + s->uuid()); }
    // std::to_string writes six decimals, as in "at:5.000000", so the tests build their expected
    // strings with the same call.
    void filmSectionDidCreateAtTime(const av::Time& t) override { heard.push_back("at:" + std::to_string(t.seconds())); }
    // The section events never come through the title messenger.
    void filmSectionChangeByCreate(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
    void filmSectionChangeByUpdate(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
    void filmSectionChangeByRemove(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
    void filmSectionChangeByRefresh(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
    void filmSectionChangeBySplit(const IVEWatchFilmSection::SegmentPtr&,
                                  const IVEWatchFilmSection::SegmentPtr&) override {
        heard.push_back("section");
    }
    void clear() {
        heard.clear();
        created.clear();
    }
    std::vector<std::string> heard;
    std::vector<IVEWatchFilmText::SegmentPtr> created;
};

// On a messenger's list, but of no protocol it relays.
class Bystander final : public IVEObserver {};

// Notes the duration at the moment of each call. The project object lives on and changes, so
// reading it later would lose the earlier values.
class Durations final : public IVEMovieChanging {
public:
    void movieChange(const std::shared_ptr<VEFilmProject>& project) override { seen.push_back(project->duration()); }
    std::vector<double> seen;
};

class VETitleTrackTest : public vetracktest::KernelTrackTest {
protected:
    VETitleTrackTest() : KernelTrackTest("titles") {}
    void watch() override {
        k->registerMovieComposing(composing);
        k->registerMovieChanging(durations);
        k->addObserverForText(events);
    }

    // Waits for every composing run started so far, then forgets what was heard.
    void settle() {
        // A context without an active state has no composing run in progress. The main queue has
        // to be pumped meanwhile, since the runs need it to get on.
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 30));
        // Delivers whatever is still queued before the lists are cleared; a late delivery would
        // otherwise be counted against the next action of the test. The undo history is left as it
        // is.
        fnd::testing::pumpMain();
        events->clear();
        durations->seen.clear();
        composing->items.clear();
        composing->layerCounts.clear();
    }
    // The new title's UUID (the track's last-added one).
    std::string append(double time, std::int32_t style = 1) {
        // The append call returns nothing but an optional error, so the new title is found by
        // comparing the track before and after. Position would not do, because a title may land
        // between others. A failed append gives an empty string, which the caller can check.
        const auto before = k->getAllTextSegments();
        EXPECT_FALSE(k->appendTextWithStyle(style, time).has_value());
        for (const auto& t : k->getAllTextSegments())
            if (std::none_of(before.begin(), before.end(), [&](const auto& b) { return b->uuid() == t->uuid(); }))
                return t->uuid();
        ADD_FAILURE() << "no title appended at " << time;
        return {};
    }
    // A grey clip of 2 s at the track's start; its UUID.
    std::optional<std::string> appendTwoSecondSection() {
        const std::string clip = clipDir.path() + "/grey.mov";
        EXPECT_TRUE(avtest::writeGreyClip(clip, 60, 100));
        return k->appendFilmSectionWithAsset(av::Asset::open(clip), 0, 2, 40, 0, 2);
    }
    // -1 for a title not in the track.
    double start(const std::string& uuid) const {
        // A title starts at 0 or later, as negative times are raised to 0, so -1 cannot be
        // mistaken for a real start.
        const auto t = k->textSegmentWithUUID(uuid);
        return t ? t->startTimeInTrack().seconds() : -1;
    }
    double length(const std::string& uuid) const {
        const auto t = k->textSegmentWithUUID(uuid);
        return t ? t->durationTime().seconds() : -1;
    }
    // The project's title rows, read back from the store.
    std::vector<std::shared_ptr<VETextSegment>> stored() const {
        std::vector<std::shared_ptr<VETextSegment>> out;
        // The accessor hands out pointers to a base type. The unchecked cast relies on the title
        // accessor returning titles and nothing else.
        for (const auto& s : k->textAccessor()->objectsFromEntitiesWithUUIDOfProject(project))
            out.push_back(std::static_pointer_cast<VETextSegment>(s));
        return out;
    }
    // Reads the rows anew on each call and returns null when there is none, so a check before and
    // after a commit sees the store and not the track in memory.
    std::shared_ptr<VETextSegment> storedTitle(const std::string& uuid) const {
        for (const auto& t : stored())
            if (t->uuid() == uuid) return t;
        return nullptr;
    }

    fnd::testing::TempDir clipDir;
    std::shared_ptr<vemovietest::ComposingObserver> composing = std::make_shared<vemovietest::ComposingObserver>();
    std::shared_ptr<Durations> durations = std::make_shared<Durations>();
    std::shared_ptr<TitleEvents> events = std::make_shared<TitleEvents>();
};

TEST_F(VETitleTrackTest, ANewTitleLastsThreeSecondsAtTheTimeOrBehindTheTitleCoveringIt) {
    struct Case {
        const char* name;
        std::vector<double> earlier;  // appended first, at these times
        double time;
        double start;  // where the new title lands
        std::vector<double> earlierStarts;
        double duration;  // the project's afterwards
    };
    // A title from 1 covers 1 to 4, so a time of 2.5 is moved to 4 and the film ends at 7; at
    // exactly 4 nothing is covered and the time stands. A new title at 2 runs to 5 and meets the
    // one at 4, which is pushed to 5 and ends at 8. A time of -1 becomes 0.
    const Case cases[] = {
        {"into an empty track", {}, 2, 2, {}, 5},
        {"inside a title", {1}, 2.5, 4, {1}, 7},
        {"at a title's end", {1}, 4, 4, {1}, 7},
        {"before a title in its way", {4}, 2, 2, {5}, 8},
        {"a negative time", {}, -1, 0, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one kernel and project, so each begins by emptying the track the
        // previous one filled.
        for (const auto& t : k->getAllTextSegments()) k->removeTextSegmentWithUUID(t->uuid());
        std::vector<std::string> earlier;
        for (double t : c.earlier) earlier.push_back(append(t));
        // Forgets the events of the earlier titles, so that the exact lists compared below hold
        // those of the one append under test.
        settle();
        const std::string uuid = append(c.time);
        ASSERT_FALSE(uuid.empty());
        EXPECT_DOUBLE_EQ(start(uuid), c.start);
        EXPECT_DOUBLE_EQ(length(uuid), 3);
        for (std::size_t i = 0; i < earlier.size(); ++i) EXPECT_DOUBLE_EQ(start(earlier[i]), c.earlierStarts[i]);
        EXPECT_DOUBLE_EQ(k->filmProject()->duration(), c.duration);
        // One entry: the project's duration is reported once for the append, even when a neighbour
        // had to be pushed along.
        EXPECT_EQ(durations->seen, std::vector<double>{c.duration});
        // Published once, as a copy, and its end told to the observers.
        ASSERT_EQ(events->created.size(), 1u);
        // Pointers are compared here, not contents: an observer that changes the title it was
        // given does not touch the track's own.
        EXPECT_NE(events->created[0], k->textSegmentWithUUID(uuid));
        EXPECT_EQ(events->heard, (std::vector<std::string>{"create:" + uuid, "at:" + std::to_string(c.start + 3)}));
        const auto row = storedTitle(uuid);
        ASSERT_TRUE(row);
        // The row holds the place where the title landed, not the time that was asked for.
        EXPECT_DOUBLE_EQ(row->startTimeInTrack().seconds(), c.start);
        settle();
    }
}

TEST_F(VETitleTrackTest, OnlyTheStyleOnlyAppendTellsTheTimeAndEachIsOneNamedStep) {
    const std::size_t before = steps();
    // The overload taking a text sends the create event alone; the one without a text, used below,
    // also tells the observers the end time.
    EXPECT_FALSE(k->appendTextWithStyle(4, "HELLO", 1).has_value());
    ASSERT_EQ(k->getAllTextSegments().size(), 1u);
    const auto titled = k->getAllTextSegments()[0];
    EXPECT_EQ(titled->text(), "HELLO");
    EXPECT_EQ(titled->style(), 4);
    EXPECT_EQ(events->heard, std::vector<std::string>{"create:" + titled->uuid()});
    EXPECT_EQ(steps(), before + 1);
    const auto row = storedTitle(titled->uuid());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(), "HELLO");
    EXPECT_EQ(row->style(), 4);
    EXPECT_EQ(row->durationTime(), sec(3));

    events->clear();
    const std::string plain = append(10, 2);
    // The end of the new title, 10 + 3 = 13. The gap after the first title stays, as an append
    // does not pull titles together.
    EXPECT_EQ(events->heard, (std::vector<std::string>{"create:" + plain, "at:" + std::to_string(13.0)}));
    EXPECT_TRUE(k->textSegmentWithUUID(plain)->text().empty());
    EXPECT_EQ(steps(), before + 2);
    settle();

    // The undo returns the name of the step it took back. The two overloads register different
    // names, and they come back newest first.
    EXPECT_EQ(undoLatest(), veundoaction::kTextAppendWithStyle);
    EXPECT_FALSE(k->textSegmentWithUUID(plain));
    EXPECT_EQ(undoLatest(), veundoaction::kTextAppendWithStyleAndText);
    EXPECT_TRUE(k->textTrackIsEmpty());
    EXPECT_TRUE(stored().empty());
    settle();
}

TEST_F(VETitleTrackTest, AnAppendNamesAProjectTheStoreDoesNotHold) {
    ASSERT_TRUE(k->removeFilmProjectWithUUID(project));
    // Clears the name in memory too, so that any name found after the append must have been given
    // by it.
    k->filmProject()->setName("");
    append(0);
    EXPECT_FALSE(k->filmProject()->name().empty());
    const auto row = k->projectAccessor()->projectWithUUID(project);
    // The row was deleted above, so finding one shows that the append wrote the project again,
    // together with its new name and its duration of 0 + 3.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name(), k->filmProject()->name());
    EXPECT_DOUBLE_EQ(row->duration(), 3);
    settle();
}

TEST_F(VETitleTrackTest, AnAppendWithoutAProjectFailsByNameAndChangesNothing) {
    // Stored before the project is closed, so the end of the test can tell whether the failed
    // appends left anything beside it.
    const std::string uuid = append(0);
    settle();
    k->closeFilmProject();
    // Counted after the close, so that the comparison covers the two failing appends and nothing
    // before them.
    const std::size_t before = steps();
    for (const bool withText : {false, true}) {
        SCOPED_TRACE(withText);
        fnd::OptionalError error;
        const std::string log = veaccessortest::logOf(
            [&] { error = withText ? k->appendTextWithStyle(1, "TEXT", 0) : k->appendTextWithStyle(1, 0); });
        ASSERT_TRUE(error.has_value());
        // Both overloads report the same domain and message, and the log carries the two joined by
        // a colon.
        EXPECT_EQ(error->domain, "appendTextWithStyle");
        EXPECT_EQ(error->message, "textSegment == nil");
        EXPECT_NE(log.find("appendTextWithStyle: textSegment == nil"), std::string::npos) << log;
    }
    EXPECT_TRUE(k->textTrackIsEmpty());
    EXPECT_TRUE(k->getAllTextSegments().empty());
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(events->heard.empty());
    // A composition would arrive by way of the main queue, so the queue is run before the list is
    // taken to be empty.
    fnd::testing::pumpMain();
    EXPECT_TRUE(composing->items.empty());
    // The stored title is still the only one.
    ASSERT_FALSE(k->createFilmProjectWithUUID(project).has_value());
    // Opening the project again under its UUID loads its titles from the store, which makes this a
    // check of the rows and not of memory.
    ASSERT_EQ(k->getAllTextSegments().size(), 1u);
    EXPECT_EQ(k->getAllTextSegments()[0]->uuid(), uuid);
    settle();
}

TEST_F(VETitleTrackTest, AMoveStartsAtZeroAtTheLeastAndReLaysTheTrack) {
    // The titles cover 0 to 3, 4 to 7 and 10 to 13, with gaps that the move below partly uses up.
    const std::string first = append(0), second = append(4), moved = append(10);
    settle();
    const std::size_t before = steps();

    k->moveTextWithUUID(moved, -1);
    // At 0 beside the title there: the one first in the track keeps its place, the other goes behind it.
    EXPECT_DOUBLE_EQ(start(first), 0);
    EXPECT_DOUBLE_EQ(start(moved), 3);
    // The moved title now takes 3 to 6 and so runs into the one at 4, which is pushed to 6 and
    // ends at 9.
    EXPECT_DOUBLE_EQ(start(second), 6);
    EXPECT_DOUBLE_EQ(k->filmProject()->duration(), 9);
    EXPECT_DOUBLE_EQ(durations->seen.at(0), 9);
    // The title pushed aside has its row rewritten as well as the moved one; otherwise loading the
    // project again would bring back an overlap.
    EXPECT_DOUBLE_EQ(storedTitle(moved)->startTimeInTrack().seconds(), 3);
    EXPECT_DOUBLE_EQ(storedTitle(second)->startTimeInTrack().seconds(), 6);
    EXPECT_DOUBLE_EQ(k->projectAccessor()->projectWithUUID(project)->duration(), 9);
    // The video track held nothing new: its commit is an empty step, which the store keeps as none.
    EXPECT_EQ(steps(), before + 1);
    settle();

    // -1 is raised to 0, where this title already is. Nothing changes, so no step is added, and
    // the unknown and the empty UUID below are likewise passed over.
    k->moveTextWithUUID(first, -1);
    EXPECT_DOUBLE_EQ(start(first), 0);
    k->moveTextWithUUID("unknown", 2);
    k->moveTextWithUUID("", 2);
    EXPECT_EQ(steps(), before + 1);
    fnd::testing::pumpMain();
    EXPECT_TRUE(events->heard.empty());

    // The move and the shift it caused form one step, so a single undo puts both titles back.
    EXPECT_EQ(undoLatest(), veundoaction::kTextMove);
    EXPECT_DOUBLE_EQ(start(moved), 10);
    EXPECT_DOUBLE_EQ(start(second), 4);
    settle();
}

TEST_F(VETitleTrackTest, AMoveCommitsTheVideoTrackTooAndThenNeedsTwoUndos) {
    const auto section = appendTwoSecondSection();
    ASSERT_TRUE(section.has_value());
    const std::string title = append(1);
    settle();
    // A live trim of the section waits for the next video commit.
    k->changeFilmSectionNoCoreDataIsChangeStart(false, 1, *section);
    const std::size_t before = steps();

    k->moveTextWithUUID(title, 5);
    EXPECT_DOUBLE_EQ(start(title), 5);
    // The title track's commit is one step and the waiting trim of the section, written by the
    // video track's commit, is the other.
    EXPECT_EQ(steps(), before + 2);
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !composing->items.empty(); }, 30));

    // The video commit came last and is therefore undone first: the section is back at 2 s while
    // the title still stands at 5. It takes the second undo to return the title to 1.
    EXPECT_EQ(undoLatest(), veundoaction::kVideoChangeFilmSection);
    EXPECT_DOUBLE_EQ(k->videoSegmentWithUUID(*section)->durationTime().seconds(), 2);
    EXPECT_DOUBLE_EQ(start(title), 5);
    EXPECT_EQ(undoLatest(), veundoaction::kTextMove);
    EXPECT_DOUBLE_EQ(start(title), 1);
    settle();
}

TEST_F(VETitleTrackTest, ALiveTrimKeepsTheEndWithTheFlagAndTheStartWithout) {
    struct Case {
        const char* name;
        bool flag;
        double duration;
        double start, length;  // of the title that began at 4 and lasted 3
    };
    // The title covers 4 to 7. With the flag the end at 7 stays and the start is 7 less the new
    // length: 6 for 1 and 2 for 5. A length of 9 would start at -2, so the start stops at 0 and
    // the length at 7. Without the flag the start stays at 4, and a length below 0 is ignored,
    // leaving 3.
    const Case cases[] = {
        {"the end kept", true, 1, 6, 1},
        {"lengthened from the start", true, 5, 2, 5},
        {"from the start past 0", true, 9, 0, 7},
        {"the start kept", false, 1, 4, 1},
        {"lengthened at the end", false, 5, 4, 5},
        {"a length below 0", false, -1, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uuid = append(4);
        settle();
        const std::size_t before = steps();
        k->changeTextSegmentNoCoreDataIsChangeStartInTrack(c.flag, c.duration, uuid);
        EXPECT_DOUBLE_EQ(start(uuid), c.start);
        EXPECT_DOUBLE_EQ(length(uuid), c.length);
        // The film's duration follows the trim at once, before anything is stored.
        EXPECT_DOUBLE_EQ(k->filmProject()->duration(), c.start + c.length);
        // Memory only: no step, no row, no recomposition.
        EXPECT_EQ(steps(), before);
        EXPECT_DOUBLE_EQ(storedTitle(uuid)->startTimeInTrack().seconds(), 4);
        EXPECT_DOUBLE_EQ(storedTitle(uuid)->durationTime().seconds(), 3);
        fnd::testing::pumpMain();
        EXPECT_TRUE(composing->items.empty());

        // Writes the trimmed values from memory to the row as one step, however the trim came
        // about.
        k->changeTextSegmentStoreToCoreData();
        EXPECT_DOUBLE_EQ(storedTitle(uuid)->startTimeInTrack().seconds(), c.start);
        EXPECT_DOUBLE_EQ(storedTitle(uuid)->durationTime().seconds(), c.length);
        // The ignored negative length leaves start and length as they were, so storing it adds no
        // step. An undo in that case would take back the append instead, which is why it is run
        // under this condition.
        const bool changed = c.start != 4 || c.length != 3;
        EXPECT_EQ(steps(), before + (changed ? 1 : 0));
        if (changed) {
            EXPECT_EQ(undoLatest(), veundoaction::kTextChange);
            EXPECT_DOUBLE_EQ(length(uuid), 3);
        }
        k->removeTextSegmentWithUUID(uuid);
        settle();
    }
}

TEST_F(VETitleTrackTest, RemovalDeletesTheRowAndAnUnknownTitleRewritesTheUnchangedTrack) {
    k->displayAllSegmentsFromStart(0, 100, 10);
    // The second title begins where the first ends, so removing it shortens the film from 6 to 3.
    const std::string kept = append(0), removed = append(3);
    settle();
    const std::size_t before = steps();

    k->removeTextSegmentWithUUID(removed);
    EXPECT_FALSE(k->textSegmentWithUUID(removed));
    EXPECT_FALSE(storedTitle(removed));
    EXPECT_TRUE(storedTitle(kept));
    EXPECT_DOUBLE_EQ(k->filmProject()->duration(), 3);
    EXPECT_EQ(steps(), before + 1);
    // Looks for the one event instead of comparing the whole list, so other events may come with
    // it.
    EXPECT_NE(std::find(events->heard.begin(), events->heard.end(), "remove:" + removed), events->heard.end());
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !composing->items.empty(); }, 30));
    settle();

    // The unchanged track and project rewritten and recomposed: a step
    // without a change, which the store keeps as none.
    k->removeTextSegmentWithUUID("unknown");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(k->getAllTextSegments().size(), 1u);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !composing->items.empty(); }, 30));
    // The call with the unknown UUID left no step behind, so the latest one is still the real
    // removal, and undoing it brings the title back at its old start.
    EXPECT_EQ(undoLatest(), veundoaction::kTextRemoveSegment);
    ASSERT_TRUE(k->textSegmentWithUUID(removed));
    EXPECT_DOUBLE_EQ(start(removed), 3);
    settle();
}

TEST_F(VETitleTrackTest, TextAndStyleUpdatesWriteTheOneTitleAndIgnoreTitlesNotInTheTrack) {
    const std::string uuid = append(0), other = append(3);
    settle();
    const std::size_t before = steps();
    // A copy, as an observer holds it: both it and the track's title change.
    const auto copy = std::static_pointer_cast<VETextSegment>(k->textSegmentWithUUID(uuid)->copy());
    // The type of the second argument picks the overload: a string replaces the text, a 32-bit
    // integer the style. That is why both arguments are spelled out with their types.
    k->updateTextSegment(copy, std::string("NEW"));
    k->updateTextSegment(copy, std::int32_t(7));
    EXPECT_EQ(copy->text(), "NEW");
    EXPECT_EQ(copy->style(), 7);
    EXPECT_EQ(k->textSegmentWithUUID(uuid)->text(), "NEW");
    EXPECT_EQ(k->textSegmentWithUUID(uuid)->style(), 7);
    // Text and style are committed apart, one step each, which lets the undo at the end take back
    // the style alone.
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(storedTitle(uuid)->text(), "NEW");
    EXPECT_EQ(storedTitle(uuid)->style(), 7);
    EXPECT_TRUE(storedTitle(other)->text().empty());
    settle();

    // A title that was never added to the track. The call must leave the object itself alone too,
    // so its text and style are checked as well as the step count. A null title is passed over in
    // the same way.
    const auto stranger = vemovietest::title(0, 3);
    k->updateTextSegment(stranger, std::string("NONE"));
    k->updateTextSegment(stranger, std::int32_t(2));
    k->updateTextSegment(nullptr, std::string("NONE"));
    EXPECT_EQ(stranger->text(), "Title");
    EXPECT_EQ(stranger->style(), 1);
    EXPECT_EQ(steps(), before + 2);
    fnd::testing::pumpMain();
    EXPECT_TRUE(composing->items.empty());

    EXPECT_EQ(undoLatest(), veundoaction::kTextUpdateSegment);
    // Just the style returns to the 1 it was appended with; the new text belongs to the step
    // before and stays.
    EXPECT_EQ(k->textSegmentWithUUID(uuid)->style(), 1);
    EXPECT_EQ(k->textSegmentWithUUID(uuid)->text(), "NEW");
    settle();
}

TEST_F(VETitleTrackTest, TheTitlesAreComposedButTheFilmHandsOnNoTitleLayer) {
    ASSERT_TRUE(appendTwoSecondSection().has_value());
    append(0);
    // The first title covers 0 to 3, so the time 1 is moved to 3 and this title ends at 6, the
    // length expected of the film below.
    k->appendTextWithStyle(2, "HELLO", 1);
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !composing->items.empty(); }, 30));
    // The first item may come from a run started before the last title was added. Waiting until no
    // state is active makes the last item the one that covers both titles.
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 30));
    ASSERT_FALSE(composing->items.empty());
    // The 2 s section's film lasts to the last title's end, without a layer of it.
    ASSERT_TRUE(composing->items.back());
    EXPECT_NEAR(composing->items.back()->asset->duration().seconds(), 6, 0.05);
    // Checks each composition that was delivered, the early ones included, and not just the last.
    for (const std::size_t layers : composing->layerCounts) EXPECT_EQ(layers, 0u);
    settle();
}

TEST(VETextMessengerTest, TheFourCallsReachOnlyTitleObserversInOrderAndTheTimeStaysTheSections) {
    VETextMessenger messenger;
    auto first = std::make_shared<TitleEvents>(), second = std::make_shared<TitleEvents>();
    messenger.addObserver(first);
    // Put between the two title observers, so that a relay which stopped at an observer of another
    // kind would leave the second list empty.
    messenger.addObserver(std::make_shared<Bystander>());
    messenger.addObserver(second);
    const auto t = vemovietest::title(0, 3);
    messenger.didCreateWithObject(t);
    messenger.didUpdateWithObject(t);
    messenger.didRemoveWithObject(t);
    messenger.didLoadWithObject(t);
    // The time goes out through the section interface, which TitleEvents also implements. It
    // arrives as an "at" entry, while a call to any other section method would show up as
    // "section" and break the comparison.
    messenger.didCreateByTime(sec(2));
    const std::vector<std::string> expected{"create:" + t->uuid(), "update:" + t->uuid(), "remove:" + t->uuid(),
                                            "refresh:" + t->uuid(), "at:" + std::to_string(2.0)};
    // Comparing the whole list checks the order and that each call arrived once, the load being
    // heard as a refresh.
    EXPECT_EQ(first->heard, expected);
    EXPECT_EQ(second->heard, expected);
}

}  // namespace vetitletracktest
