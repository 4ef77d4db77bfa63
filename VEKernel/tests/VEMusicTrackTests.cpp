// The music track: the builder's checks and cut, the music messenger, and
// the kernel's music operations on a real "Model.sqlite" in the test's
// container with real songs: placement, trims, moves, splits, volume, the
// rows and undo step of each commit, the events observers hear; live edits
// and the waveform peak record no step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmMusic/VEMusicBuilder.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Messenger/IVEMovieChanging.h"
#include "VEKernel/Messenger/IVEWatchFilmMusic.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/VEMusicMessenger.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Undo/IVEUndoHistoryObserver.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/VEKernel.h"
#include "VEKernel/tests/VEKernelTrackFixture.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "fnd/Data.h"
#include "fnd/Files.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "persistence/ZYRUndoManager.h"
#include "photos/MediaItem.h"
#include "platform/av/tests/TestMedia.h"

namespace vemusictracktest {

av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }

// Tones of 60 and 10 s, a clip without sound and a file that is no media;
// made once per process.
struct Songs {
    std::string s60, s10, silentClip, notes;
};

// The directory is never deleted in code, so the paths stay good for each test in the process. The
// songs are made once because writing them for every test would be slow work repeated.
const Songs& songs() {
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const Songs made = [] {
        const std::string d = dir->path();
        Songs s{d + "/60.wav", d + "/10.wav", d + "/grey.mov", d + "/notes.m4a"};
        EXPECT_TRUE(avtest::writeToneWav(s.s60, 60, 0.25));
        EXPECT_TRUE(avtest::writeToneWav(s.s10, 10, 0.25));
        // Ten pictures and no sound track: a file that opens as media but must be refused as
        // music.
        EXPECT_TRUE(avtest::writeGreyClip(s.silentClip, 10, 100, 64, 36));
        // Has the ending of a song but holds plain text, so a check that looked only at the name
        // would accept it.
        fnd::files::writeAtomically(s.notes, fnd::Data::fromString("not a song").view());
        return s;
    }();
    return made;
}

// The default type, 1, is the one that the builder accepts; the tests pass 0, 2 and 4 to be
// refused.
photos::MediaItem item(const std::string& URL, const std::string& title, std::uint64_t type = 1) {
    return photos::MediaItem{type, URL, title};
}

// Every music event as "kind:uuid"; `ends` the times of
// `filmSectionDidCreateAtTime:`. A music observer only.
class MusicEvents final : public IVEWatchFilmMusic {
public:
    void filmMusicDidCreate(const SegmentPtr& s) override {
        heard.push_back("create:" + s->uuid());
        // Keeps the pointer as well as the UUID, so that a test can tell whether it was given the
        // track's own segment or a copy.
        created.push_back(s);
    }
    void filmMusicDidUpdate(const SegmentPtr& s) override { heard.push_back("update:" + s->uuid()); }
    void filmMusicDidRemove(const SegmentPtr& s) override { heard.push_back("remove:" + s->uuid()); }
    void filmMusicDidRefresh(const SegmentPtr& s) override { heard.push_back("refresh:" + s->uuid()); }
    void filmMusicDidSplit(const SegmentPtr& s, const SegmentPtr& n) override {
        heard.push_back("split:" + s->uuid() + ":" + n->uuid());
    }
    void filmSectionDidCreateAtTime(const av::Time& t) override { ends.push_back(t.seconds()); }
    void clear() {
        heard.clear();
        created.clear();
        ends.clear();
    }
    std::vector<std::string> heard;
    std::vector<SegmentPtr> created;
    std::vector<double> ends;
};

// Counts the starts of composing and ignores the results, which is enough to show that an edit
// asked for exactly one recomposition.
class Composing final : public IVEMovieComposing {
public:
    void willCompose() override { ++starts; }
    void didCompose(const std::shared_ptr<av::PlayerItem>&, const std::vector<std::shared_ptr<ui::Layer>>&,
                    const std::string&) override {}
    int starts = 0;
};

// Most tests here follow one pattern: edit to prepare, settle, note the number of undo steps, make
// the edit under test, then compare memory, stored rows, steps, events and composing runs.
class VEMusicTrackTest : public vetracktest::KernelTrackTest {
protected:
    VEMusicTrackTest() : KernelTrackTest("music") {}
    // Makes the shared songs before the first test, so that their writing is not part of any
    // test's waits.
    static void SetUpTestSuite() { songs(); }

    void watch() override {
        k->registerMovieComposing(composing);
        k->addObserverForMusic(events);
    }

    // Waits for every composing run started so far, then forgets what was heard.
    void settle() {
        // The order matters: first the running chain ends, then the pump delivers announcements
        // still queued, and only then are the records cleared. Clearing earlier would count a late
        // start from the preparation as part of the edit under test.
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !k->contextOfMovie()->activeState(); }, 30));
        fnd::testing::pumpMain();
        events->clear();
        composing->starts = 0;
    }
    // The composing runs started since the last settle (they are told on the main queue).
    int compositions() {
        // Pumps before reading, since a start that is still queued would otherwise be missed. It
        // does not wait for the run to end.
        fnd::testing::pumpMain();
        return composing->starts;
    }

    // A music row's column as a number; -1 without the row.
    static double storedMusic(const std::string& column, const std::string& uuid) {
        // A column name cannot be bound as a parameter, so it is joined into the statement, while
        // the UUID is bound. The cast lets whole numbers and flags be read the same way as reals.
        const auto v = vetracktest::storedValue("SELECT CAST(" + column + " AS REAL) FROM EntityFilmMusic WHERE uuid = ?", uuid);
        return v ? std::stod(*v) : -1;
    }
    int musicRows() const {
        // The fallback of -1 keeps a query without an answer apart from a project that has no
        // music rows, which gives 0.
        return std::stoi(vetracktest::storedValue("SELECT COUNT(*) FROM EntityFilmMusic WHERE uuid_project = ?", project).value_or("-1"));
    }
    double storedDuration() const {
        // Reads the project's stored length, so a test can compare the row with the length held in
        // memory.
        return std::stod(vetracktest::storedValue("SELECT duration FROM EntityFilmProject WHERE uuid = ?", project).value_or("-1"));
    }

    std::shared_ptr<Composing> composing = std::make_shared<Composing>();
    std::shared_ptr<MusicEvents> events = std::make_shared<MusicEvents>();
};

// Each refused input must give no segment and name the first check that failed. The case with type
// 0 and no URL breaks two rules at once and must report the type, which proves the order.
TEST_F(VEMusicTrackTest, TheBuilderChecksTypeURLAndTrackInThatOrder) {
    const auto& builder = *k->musicBuilder();
    struct Case {
        const char* name;
        std::function<std::shared_ptr<VEMusicSegment>(fnd::OptionalError*)> build;
        // Also steers the loop: null means that a segment is expected and the error must stay
        // empty.
        const char* reason;  // null: a segment
    };
    // An empty string is judged differently by the two ways in: with a media type it fails the URL
    // check, while as a file string it gets as far as the track check. Missing files, text files
    // and clips without sound all fail on the track.
    const Case cases[] = {
        {"a podcast", [&](auto e) { return builder.musicSegmentWithMediaType(2, songs().s60, "t", e); },
         VEMusicBuilder::kTypeCheck},
        {"no URL", [&](auto e) { return builder.musicSegmentWithMediaType(1, "", "t", e); }, VEMusicBuilder::kURLCheck},
        {"a type before the URL", [&](auto e) { return builder.musicSegmentWithMediaType(0, "", "t", e); },
         VEMusicBuilder::kTypeCheck},
        {"a clip without sound", [&](auto e) { return builder.musicSegmentWithMediaType(1, songs().silentClip, "t", e); },
         VEMusicBuilder::kTrackCheck},
        {"no media", [&](auto e) { return builder.musicSegmentWithMediaType(1, songs().notes, "t", e); },
         VEMusicBuilder::kTrackCheck},
        {"a missing file", [&](auto e) { return builder.musicSegmentWithMediaType(1, songs().notes + ".x", "t", e); },
         VEMusicBuilder::kTrackCheck},
        {"an item of an audio book", [&](auto e) { return builder.musicSegmentWithMediaItem(item(songs().s60, "t", 4), e); },
         VEMusicBuilder::kTypeCheck},
        {"an item without its sound", [&](auto e) { return builder.musicSegmentWithMediaItem(item("", "t"), e); },
         VEMusicBuilder::kURLCheck},
        {"an empty file string", [&](auto e) { return builder.musicSegmentWithFile("", "t", e); },
         VEMusicBuilder::kTrackCheck},
        {"a file string of a clip without sound", [&](auto e) { return builder.musicSegmentWithFile(songs().silentClip, "t", e); },
         VEMusicBuilder::kTrackCheck},
        {"a song", [&](auto e) { return builder.musicSegmentWithMediaType(1, songs().s60, "t", e); }, nullptr},
        {"an item", [&](auto e) { return builder.musicSegmentWithMediaItem(item(songs().s60, "t"), e); }, nullptr},
        {"a file URL string", [&](auto e) { return builder.musicSegmentWithFile("file://" + songs().s60, "t", e); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so an error left by the case before cannot pass for this one's.
        fnd::OptionalError error;
        const auto segment = c.build(&error);
        if (c.reason) {
            EXPECT_FALSE(segment);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->domain, VEMusicBuilder::kFailureName);
            EXPECT_EQ(error->message, c.reason);
        } else {
            ASSERT_TRUE(segment);
            // On success the error passed in is left empty, so a caller may test either the
            // segment or the error.
            EXPECT_FALSE(error.has_value());
        }
    }
}

// A segment made from a whole song starts at zero in both the source and the track, at full
// volume, and already belongs to the open project. The builder does not place it on the track.
TEST_F(VEMusicTrackTest, AWholeSongSegmentTakesItsFieldsFromTheSourceAndTheProject) {
    const std::string URL = "file://" + songs().s60;
    const auto segment = k->musicBuilder()->musicSegmentWithFile(URL, "sixty");
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->URL(), URL);  // the string unchanged
    EXPECT_NEAR(segment->durationTime().seconds(), 60, 0.01);
    // With the in-point at zero the whole song is in use, so the longest possible length equals
    // the present one.
    EXPECT_EQ(segment->maxOfDurationTime(), segment->durationTime());
    EXPECT_EQ(segment->splitTime(), av::Time::zero());
    EXPECT_EQ(segment->startTimeInTrack(), av::Time::zero());
    // 36 characters is the usual text form of a UUID, 32 digits and four hyphens.
    EXPECT_EQ(segment->uuid().size(), 36u);
    EXPECT_EQ(segment->uuid_project(), project);
    EXPECT_DOUBLE_EQ(segment->volume(), 1.0);
    EXPECT_FALSE(segment->isSilent());
    EXPECT_EQ(segment->songName(), "sixty");
    EXPECT_EQ(segment->sampleMax(), 0);
    // Two segments from the same song get different UUIDs, so one song can lie on the track more
    // than once.
    EXPECT_NE(k->musicBuilder()->musicSegmentWithFile(URL, "sixty")->uuid(), segment->uuid());
}

// A cut shortens the given segment in place and returns the rest as a new one. Neither part may be
// under one second, so a cut too near an end is moved inwards, and a segment under two seconds is
// not cut.
TEST(VEMusicBuilderSplit, TheCutKeepsBothPartsASecondLongWithThePartsBounds) {
    struct Case {
        const char* name;
        // The cut point counts from the start of the segment, not from the start of the track or
        // the song. In the row cut at 4 s with in-point 3 and start 5, the first part is 4 s long
        // and ends at 7 in the song; the second begins at 7 in the song and at 9 in the track,
        // with 6 s left of 13.
        double in, start, duration, source, at;
        bool cut;
        // Values expected after the cut. The three for the second part are not read when no cut is
        // made, hence the zeros in the row of 1.9 s.
        double first, firstBound, secondIn, secondStart, secondBound;
    };
    // A cut of 10 s at 0.3 s moves to 1 s, and one at 9.6 s moves back to 9 s. A segment of
    // exactly 2 s has just one possible cut, at 1 s, wherever it is asked for.
    const Case cases[] = {
        {"10 s at 4 s", 0, 0, 10, 10, 4, true, 4, 4, 4, 4, 6},
        {"10 s at 0.3 s", 0, 0, 10, 10, 0.3, true, 1, 1, 1, 1, 9},
        {"10 s at 9.6 s: pulled back", 0, 0, 10, 10, 9.6, true, 9, 9, 9, 9, 1},
        {"2 s at 1.7 s", 0, 0, 2, 2, 1.7, true, 1, 1, 1, 1, 1},
        {"2 s at 0.2 s", 0, 0, 2, 2, 0.2, true, 1, 1, 1, 1, 1},
        {"1.9 s", 0, 0, 1.9, 1.9, 1, false, 1.9, 1.9, 0, 0, 0},
        {"in-point 3 s at 4 s", 3, 5, 10, 13, 4, true, 4, 7, 7, 9, 6},
        {"in-point 3 s at 9.5 s: pulled back", 3, 5, 10, 13, 9.5, true, 9, 12, 12, 14, 4},
    };
    VEMusicBuilder builder;
    // The segment's observer is read back through lock, so the test must keep the owner alive
    // until the comparison.
    auto owner = std::make_shared<int>(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VEMusicSegment x;
        x.setUuid("X");
        x.setUuid_project("P");
        x.setURL("song.m4a");
        x.setSongName("song");
        // The values from here on differ from what a newly built segment has, so a field that the
        // cut failed to carry over would show.
        x.setVolume(0.5);
        x.setIsSilent(true);
        x.setSampleMax(77);
        x.setFetching(true);
        x.setObserver(owner);
        x.setSplitTime(sec(c.in));
        x.setStartTimeInTrack(sec(c.start));
        x.setDurationTime(sec(c.duration));
        x.setMaxOfDurationTime(sec(c.source));
        // Changes x itself, so the checks that follow read the first part from x and the second
        // from y.
        const auto y = builder.musicSegmentWithMusicSegment(x, sec(c.at));
        EXPECT_NEAR(x.durationTime().seconds(), c.first, 1e-9);
        EXPECT_NEAR(x.maxOfDurationTime().seconds(), c.firstBound, 1e-9);
        // A refused cut gives null, and x has by now been checked to have kept its length.
        ASSERT_EQ(y != nullptr, c.cut);
        if (!y) continue;
        EXPECT_NEAR(y->splitTime().seconds(), c.secondIn, 1e-9);
        EXPECT_NEAR(y->startTimeInTrack().seconds(), c.secondStart, 1e-9);
        // Compared exactly, not within a tolerance: the second part must start on the very time at
        // which the first ends, or a gap or overlap would appear in the track.
        EXPECT_EQ(y->startTimeInTrack(), x.endTimeInTrack());
        // The two lengths add up to the length before the cut.
        EXPECT_NEAR(y->durationTime().seconds(), c.duration - c.first, 1e-9);
        EXPECT_NEAR(y->maxOfDurationTime().seconds(), c.secondBound, 1e-9);
        // The second part needs a UUID of its own, because it becomes a row and a track segment
        // beside the first.
        EXPECT_NE(y->uuid(), "X");
        EXPECT_EQ(y->uuid_project(), "P");
        EXPECT_EQ(y->URL(), "song.m4a");
        EXPECT_EQ(y->songName(), "song");
        EXPECT_DOUBLE_EQ(y->volume(), 0.5);
        EXPECT_TRUE(y->isSilent());
        EXPECT_EQ(y->sampleMax(), 77);
        EXPECT_TRUE(y->fetching());
        EXPECT_EQ(y->observer().lock(), owner);
    }
}

// Shows how the messenger chooses its receivers. Music events go to music observers alone, while
// the end time goes to observers of music or of sections, and just once to one that is both.
TEST(VEMusicMessengerTest, EachEventGoesToItsOperationAndTheEndOnceToEitherProtocol) {
    // Both protocols declare a SegmentPtr, so each use here names the protocol it comes from.
    class Both final : public IVEWatchFilmMusic, public IVEWatchFilmSection {
    public:
        void filmMusicDidCreate(const IVEWatchFilmMusic::SegmentPtr&) override { heard.push_back("music create"); }
        void filmMusicDidUpdate(const IVEWatchFilmMusic::SegmentPtr&) override { heard.push_back("music update"); }
        void filmMusicDidRemove(const IVEWatchFilmMusic::SegmentPtr&) override { heard.push_back("music remove"); }
        void filmMusicDidRefresh(const IVEWatchFilmMusic::SegmentPtr&) override { heard.push_back("music refresh"); }
        void filmMusicDidSplit(const IVEWatchFilmMusic::SegmentPtr&, const IVEWatchFilmMusic::SegmentPtr&) override {
            heard.push_back("music split");
        }
        // These five must not be called for music. Any of them would put the word section in the
        // list and break the comparison below.
        void filmSectionChangeByCreate(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
        void filmSectionChangeByUpdate(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
        void filmSectionChangeByRemove(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
        void filmSectionChangeByRefresh(const IVEWatchFilmSection::SegmentPtr&) override { heard.push_back("section"); }
        void filmSectionChangeBySplit(const IVEWatchFilmSection::SegmentPtr&,
                                      const IVEWatchFilmSection::SegmentPtr&) override {
            heard.push_back("section");
        }
        // Both bases declare this operation, and the single override answers for both. A messenger
        // that called it once for each protocol would leave two ends in the list.
        void filmSectionDidCreateAtTime(const av::Time&) override { heard.push_back("end"); }
        std::vector<std::string> heard;
    };
    // Stands for an observer with no interest in music that still needs to know where the film now
    // ends.
    class SectionsOnly final : public IVEWatchFilmSection {
    public:
        void filmSectionChangeByCreate(const SegmentPtr&) override {}
        void filmSectionChangeByUpdate(const SegmentPtr&) override {}
        void filmSectionChangeByRemove(const SegmentPtr&) override {}
        void filmSectionChangeByRefresh(const SegmentPtr&) override {}
        void filmSectionChangeBySplit(const SegmentPtr&, const SegmentPtr&) override {}
        void filmSectionDidCreateAtTime(const av::Time&) override { ++ends; }
        int ends = 0;
    };
    VEMusicMessenger messenger;
    auto both = std::make_shared<Both>();
    auto sections = std::make_shared<SectionsOnly>();
    auto music = std::make_shared<MusicEvents>();
    messenger.addObserver(both);
    messenger.addObserver(sections);
    messenger.addObserver(music);
    const auto s = std::make_shared<VEMusicSegment>();
    // The same segment twice in the list gives two create events: the messenger reports each entry
    // and does not merge equal ones.
    messenger.didCreate({s, s});
    messenger.didUpdateWithObject(s);
    messenger.didRemoveWithObject(s);
    messenger.didLoad({s});
    messenger.didSplit(s, s);
    messenger.didCreateByTime(sec(3));
    // A load is heard as a refresh, and the end closes the list because its call is made last.
    EXPECT_EQ(both->heard, (std::vector<std::string>{"music create", "music create", "music update", "music remove",
                                                     "music refresh", "music split", "end"}));
    EXPECT_EQ(sections->ends, 1);
    EXPECT_EQ(music->ends, std::vector<double>{3});
}

// The arguments are the place in the track, the in-point and the out-point. Placed at 5 s with 10
// to 25 s of the song, the segment lasts 15 s and ends at 20 s, which becomes the film's length.
TEST_F(VEMusicTrackTest, ATrimmedAppendIsOneStepThatPlaysThePartAskedFor) {
    // The project row gone: the append names the project.
    ASSERT_TRUE(k->removeFilmProjectWithUUID(project));
    // The removal before this is not part of what is measured, so its events and composing runs
    // are dropped and the steps are counted afterwards.
    settle();
    const std::size_t before = steps();
    ASSERT_FALSE(k->appendMusicWithUrl(songs().s60, "sixty", 5, 10, 25).has_value());

    const auto all = k->getAllMusicSegments();
    ASSERT_EQ(all.size(), 1u);
    const auto& s = all.front();
    EXPECT_NEAR(s->startTimeInTrack().seconds(), 5, 1e-9);
    EXPECT_NEAR(s->durationTime().seconds(), 15, 1e-9);
    EXPECT_NEAR(s->splitTime().seconds(), 10, 1e-9);
    // The upper bound is the 15 s asked for, not the 50 s that the song still has after the
    // in-point.
    EXPECT_NEAR(s->maxOfDurationTime().seconds(), 15, 1e-9);
    EXPECT_EQ(k->musicSegmentWithUUID(s->uuid()), s);
    EXPECT_FALSE(k->musicTrackIsEmpty());
    EXPECT_NEAR(k->filmProject()->duration(), 20, 1e-9);
    // A copy announced, then where it ends.
    ASSERT_EQ(events->created.size(), 1u);
    // Observers get an object of their own with the same UUID, so it is the UUID and not the
    // pointer that identifies a segment to them.
    EXPECT_NE(events->created.front(), s);
    EXPECT_EQ(events->created.front()->uuid(), s->uuid());
    EXPECT_EQ(events->ends, std::vector<double>{20});
    EXPECT_EQ(compositions(), 1);
    // The commit has to empty the list of added segments, or the next commit would meet this one
    // again.
    EXPECT_TRUE(k->musicManager()->addedObjects().empty());

    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(musicRows(), 1);
    // Times are stored as a value and a timescale, so seconds are the quotient of the two columns.
    EXPECT_NEAR(storedMusic("split_value", s->uuid()) / storedMusic("split_timescale", s->uuid()), 10, 1e-9);
    EXPECT_NEAR(storedDuration(), 20, 1e-9);
    EXPECT_FALSE(k->filmProject()->name().empty());
    // The row that was deleted at the start is back, with the same name as the project in memory.
    EXPECT_EQ(vetracktest::storedValue("SELECT name FROM EntityFilmProject WHERE uuid = ?", project), k->filmProject()->name());
    // Lets the composing run end before the undo changes the tracks again.
    settle();
    EXPECT_EQ(undoLatest(), veundoaction::kMusicAdd);
    EXPECT_TRUE(k->musicTrackIsEmpty());
}

// A refusal has to come before anything is touched. So after all the bad appends the track, the
// events, the undo steps, the rows and the composing runs are checked together and must be as they
// were.
TEST_F(VEMusicTrackTest, AFailedAppendChangesNothing) {
    const std::size_t before = steps();
    struct Case {
        const char* name;
        std::function<fnd::OptionalError()> append;
        std::string domain, reason;
    };
    // The bad item in the mixed list comes after a good one, so the test also shows that the good
    // one is not kept when a later one fails. An empty list is an error too, but with no domain or
    // message.
    const Case cases[] = {
        {"no audio track", [&] { return k->appendMusicWithUrl(songs().silentClip, "t", 0, 0, 1); },
         VEMusicBuilder::kFailureName, VEMusicBuilder::kTrackCheck},
        {"an item of another type",
         [&] { return k->appendMusicWithMediaItem(item(songs().s10, "t", 2), 0, 0, 1); },
         VEMusicBuilder::kFailureName, VEMusicBuilder::kTypeCheck},
        {"an empty list", [&] { return k->addMusicWithMediaItems({}, sec(0)); }, "", ""},
        {"one bad item among good ones",
         [&] { return k->addMusicWithMediaItems({item(songs().s10, "a"), item("", "b")}, sec(0)); },
         VEMusicBuilder::kFailureName, VEMusicBuilder::kURLCheck},
        {"a file string without sound",
         [&] { return k->appendMusicWithMediaItem(songs().notes, "t", sec(0)); }, VEMusicBuilder::kFailureName,
         VEMusicBuilder::kTrackCheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = c.append();
        // Asserted first, since the two lines after it read the error.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain, c.domain);
        EXPECT_EQ(error->message, c.reason);
    }
    // An out-point not after the in-point is refused too.
    EXPECT_TRUE(k->appendMusicWithUrl(songs().s10, "t", 0, 4, 4).has_value());
    EXPECT_TRUE(k->musicTrackIsEmpty());
    EXPECT_TRUE(events->heard.empty());
    EXPECT_TRUE(events->ends.empty());
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(musicRows(), 0);
    EXPECT_EQ(compositions(), 0);

    // Done last because the earlier cases need the project open. With none open both ways of
    // appending report an error.
    k->closeFilmProject();
    EXPECT_TRUE(k->appendMusicWithUrl(songs().s10, "t", 0, 0, 1).has_value());
    EXPECT_TRUE(k->appendMusicWithMediaItem(songs().s10, "t", sec(0)).has_value());
}

// A list of songs is laid end to end from the time given and counts as one edit: one undo step,
// one composing run and one end time, but a create event for each song.
TEST_F(VEMusicTrackTest, MediaItemsAreAppendedWholeAndEachIsAnnounced) {
    const std::size_t before = steps();
    ASSERT_FALSE(
        k->addMusicWithMediaItems({item(songs().s10, "a"), item(songs().s60, "b"), item(songs().s10, "c")}, sec(2))
            .has_value());
    const auto all = k->getAllMusicSegments();
    ASSERT_EQ(all.size(), 3u);
    // The first starts at the 2 s asked for, the second at 2 + 10 and the third at 12 + 60. The
    // last one ends at 82 s, the end time announced.
    const double starts[] = {2, 12, 72}, lengths[] = {10, 60, 10};
    const char* titles[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(all[i]->startTimeInTrack().seconds(), starts[i], 0.01);
        EXPECT_NEAR(all[i]->durationTime().seconds(), lengths[i], 0.01);
        EXPECT_EQ(all[i]->songName(), titles[i]);
    }
    // Every new segment, in order; one end for the three.
    EXPECT_EQ(events->heard, (std::vector<std::string>{"create:" + all[0]->uuid(), "create:" + all[1]->uuid(),
                                                       "create:" + all[2]->uuid()}));
    ASSERT_EQ(events->ends.size(), 1u);
    EXPECT_NEAR(events->ends.front(), 82, 0.01);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(musicRows(), 3);
    EXPECT_EQ(compositions(), 1);
    settle();

    // The file append: whole, at the time given, pushing back what is in the way.
    ASSERT_FALSE(k->appendMusicWithMediaItem("file://" + songs().s10, "d", sec(0)).has_value());
    // The new song takes 0 to 10 s, so the first of the earlier ones, which began at 2 s, moves
    // back to 10 s.
    const auto after = k->getAllMusicSegments();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.front()->songName(), "d");
    EXPECT_EQ(after.front()->URL(), "file://" + songs().s10);
    EXPECT_NEAR(after.front()->durationTime().seconds(), 10, 0.01);
    EXPECT_NEAR(after[1]->startTimeInTrack().seconds(), 10, 0.01);
    // Only the new segment is announced as created, although another had to move to make room.
    EXPECT_EQ(events->created.size(), 1u);
    EXPECT_EQ(events->ends.size(), 1u);
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(musicRows(), 4);
    settle();
    EXPECT_EQ(undoLatest(), veundoaction::kMusicAdd);
}

// Dragging an edge calls the live trim many times, so that call changes only the memory. The
// separate store call then turns the result into rows, one undo step and one composing run.
TEST_F(VEMusicTrackTest, LiveTrimsChangeMemoryAndTheCommitIsOneStep) {
    struct Case {
        const char* name;
        bool fromStart;
        double duration;
        // The segment runs from 5 to 11 s. A trim at the start holds that end: a length of 4 gives
        // start 7 and moves the in-point by 2 to 3. A length of 9 gives start 2 and would put the
        // in-point at -2, so it stops at 0. A trim at the end leaves both as they were.
        double start, in;  // afterwards; the segment was at 5 s, in-point 1 s, 6 s long
    };
    const Case cases[] = {
        {"shortened from the start by 2 s", true, 4, 7, 3},
        {"lengthened from the start beyond its in-point", true, 9, 2, 0},
        {"shortened at the end", false, 4, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k->createFilmProjectWithProjectName("trim");
        // Each case works in a new project, so the row queries of the fixture must be pointed at
        // its UUID.
        project = k->filmProject()->UUID();
        ASSERT_FALSE(k->appendMusicWithUrl(songs().s10, "t", 5, 1, 7).has_value());
        const std::string uuid = k->getAllMusicSegments().front()->uuid();
        settle();
        const std::size_t before = steps();
        k->changeMusicSegmentNoCoreDataIsChangeStartInTrack(c.fromStart, c.duration, uuid);
        const auto s = k->musicSegmentWithUUID(uuid);
        EXPECT_NEAR(s->durationTime().seconds(), c.duration, 1e-9);
        EXPECT_NEAR(s->startTimeInTrack().seconds(), c.start, 1e-9);
        EXPECT_NEAR(s->splitTime().seconds(), c.in, 1e-9);
        // The film's length in memory follows the trim at once: 11 s for both trims at the start,
        // 9 s for the one at the end.
        EXPECT_NEAR(k->filmProject()->duration(), c.start + c.duration, 1e-9);
        EXPECT_TRUE(k->musicManager()->updatedObjects().empty());
        // Nothing stored, recorded or composed yet.
        EXPECT_EQ(steps(), before);
        EXPECT_EQ(compositions(), 0);
        // The row still has the 6 s of the append, which is what the commit must replace.
        EXPECT_NEAR(storedMusic("duration_value", uuid) / storedMusic("duration_timescale", uuid), 6, 1e-9);

        k->changeMusicSegmentStoreToCoreData();
        // However the live value was reached, the store adds a single step, so one undo takes back
        // the whole trim.
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(compositions(), 1);
        EXPECT_NEAR(storedMusic("duration_value", uuid) / storedMusic("duration_timescale", uuid), c.duration, 1e-9);
        EXPECT_NEAR(storedMusic("startInTrack_value", uuid) / storedMusic("startInTrack_timescale", uuid), c.start,
                    1e-9);
        EXPECT_NEAR(storedDuration(), c.start + c.duration, 1e-9);
        settle();
        EXPECT_EQ(undoLatest(), veundoaction::kMusicChange);
    }
    // An unknown UUID trims nothing.
    k->changeMusicSegmentNoCoreDataIsChangeStartInTrack(true, 1, "none");
}

// Two songs of 10 s lie at 0 and at 10. The moves try the three outcomes: into free space past the
// end, onto the other segment, and to a time before zero.
TEST_F(VEMusicTrackTest, AMovePastTheFilmsEndLengthensTheProject) {
    ASSERT_FALSE(k->addMusicWithMediaItems({item(songs().s10, "a"), item(songs().s10, "b")}, sec(0)).has_value());
    const auto all = k->getAllMusicSegments();
    const std::string a = all[0]->uuid(), b = all[1]->uuid();
    settle();
    const std::size_t before = steps();

    k->moveMusicWithUUID(a, 30);
    EXPECT_NEAR(k->musicSegmentWithUUID(a)->startTimeInTrack().seconds(), 30, 1e-9);
    // The list is ordered by start time, so the moved segment goes from first to last.
    EXPECT_EQ(k->getAllMusicSegments().back()->uuid(), a);
    // Placed at 30 s with a length of 10 s it ends at 40 s. The film grows to that end even though
    // there is now a gap before it.
    EXPECT_NEAR(k->filmProject()->duration(), 40, 1e-9);
    EXPECT_NEAR(storedDuration(), 40, 1e-9);
    EXPECT_NEAR(storedMusic("startInTrack_value", a) / storedMusic("startInTrack_timescale", a), 30, 1e-9);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(compositions(), 1);

    // Onto the other, which is re-laid behind it. A negative time is 0.
    k->moveMusicWithUUID(a, 5);
    EXPECT_NEAR(k->musicSegmentWithUUID(a)->startTimeInTrack().seconds(), 5, 1e-9);
    // The moved segment covers 5 to 15 s and the other began at 10 s, so that one is pushed to 15
    // s.
    EXPECT_NEAR(k->musicSegmentWithUUID(b)->startTimeInTrack().seconds(), 15, 1e-9);
    k->moveMusicWithUUID(b, -3);
    EXPECT_NEAR(k->musicSegmentWithUUID(b)->startTimeInTrack().seconds(), 0, 1e-9);
    // The segment now at zero covers 0 to 10 s, and the one that began at 5 s moves to 10 s.
    EXPECT_NEAR(k->musicSegmentWithUUID(a)->startTimeInTrack().seconds(), 10, 1e-9);
    EXPECT_EQ(steps(), before + 3);

    // An empty or unknown UUID finds no segment, and so must not leave an undo step that would do
    // nothing.
    for (const std::string& uuid : {std::string(), std::string("none")}) k->moveMusicWithUUID(uuid, 3);
    EXPECT_EQ(steps(), before + 3);
    settle();
    EXPECT_EQ(undoLatest(), veundoaction::kMusicMove);
}

// The segment starts at 2 s in the track and at 3 s in the song, and is 7 s long. Cut 4 s in, its
// second part begins at 6 s in the track and at 7 s in the song, and lasts the remaining 3 s.
TEST_F(VEMusicTrackTest, ASplitAddsTheSecondPartAfterTheRecomposition) {
    ASSERT_FALSE(k->appendMusicWithUrl(songs().s10, "t", 2, 3, 10).has_value());  // 7 s from 3 s
    // Just under two seconds, the shortest length that can be cut, to be refused further down.
    ASSERT_FALSE(k->appendMusicWithUrl(songs().s10, "u", 20, 0, 1.9f).has_value());
    const auto first = k->getAllMusicSegments().front();
    const std::string shortOne = k->getAllMusicSegments().back()->uuid();
    settle();
    const std::size_t before = steps();

    k->splitMusicSegmentWithSpecifiedUUIDOfSegment(first->uuid(), 4);
    const auto all = k->getAllMusicSegments();
    ASSERT_EQ(all.size(), 3u);
    const auto& second = all[1];
    // The first part is still the same object, only shorter, so pointers held to it stay valid
    // after a split.
    EXPECT_EQ(all[0], first);
    EXPECT_NEAR(first->durationTime().seconds(), 4, 1e-9);
    EXPECT_NEAR(second->startTimeInTrack().seconds(), 6, 1e-9);
    EXPECT_NEAR(second->splitTime().seconds(), 7, 1e-9);
    EXPECT_NEAR(second->durationTime().seconds(), 3, 1e-9);
    // A split is told as one event with both UUIDs, and not as an update and a create as well.
    EXPECT_EQ(events->heard, std::vector<std::string>{"split:" + first->uuid() + ":" + second->uuid()});
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(compositions(), 1);
    EXPECT_EQ(musicRows(), 3);
    EXPECT_TRUE(k->musicManager()->addedObjects().empty());

    // Too short, or no such segment: nothing.
    k->splitMusicSegmentWithSpecifiedUUIDOfSegment(shortOne, 1);
    k->splitMusicSegmentWithSpecifiedUUIDOfSegment("none", 1);
    EXPECT_EQ(k->getAllMusicSegments().size(), 3u);
    EXPECT_EQ(steps(), before + 1);
    settle();
    EXPECT_EQ(undoLatest(), veundoaction::kMusicSplit);
    // The undo removes the second part, which leaves the two segments that were appended.
    EXPECT_EQ(k->getAllMusicSegments().size(), 2u);
}

// Volume and silence are stored apart. Setting a volume also takes the silence off, while
// silencing leaves the volume as it is.
TEST_F(VEMusicTrackTest, VolumeAndSilenceWriteTheirOwnAttributes) {
    ASSERT_FALSE(k->appendMusicWithUrl(songs().s10, "t", 0, 0, 5).has_value());
    const auto s = k->getAllMusicSegments().front();
    // Silenced first, so that the volume changes below have a silence to take off.
    k->setMusicSilentValue(true, s->uuid());
    EXPECT_TRUE(s->isSilent());
    EXPECT_EQ(storedMusic("isSilent", s->uuid()), 1);
    settle();
    const std::size_t before = steps();

    // Live: unmuted in memory, the row as it was.
    k->updateMusicVolumeForCache(0.3, s->uuid());
    EXPECT_DOUBLE_EQ(s->volume(), 0.3);
    EXPECT_FALSE(s->isSilent());
    // Memory and row differ at this point on purpose: the live call is meant for a slider being
    // dragged, and the row is brought into line by the storing call.
    EXPECT_EQ(storedMusic("isSilent", s->uuid()), 1);
    EXPECT_DOUBLE_EQ(storedMusic("volume", s->uuid()), 1.0);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(compositions(), 0);

    k->updateMusicVolumeForCoreData(0.6, s->uuid());
    EXPECT_FALSE(s->isSilent());
    EXPECT_DOUBLE_EQ(storedMusic("volume", s->uuid()), 0.6);
    // The storing call writes the cleared flag along with the volume; otherwise the segment would
    // be silent again when the project is next opened.
    EXPECT_EQ(storedMusic("isSilent", s->uuid()), 0);
    k->setMusicSilentValue(true, s->uuid());
    EXPECT_EQ(storedMusic("isSilent", s->uuid()), 1);
    // The volume survives the silence, in memory as well.
    EXPECT_DOUBLE_EQ(s->volume(), 0.6);
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(compositions(), 2);

    // An unknown UUID changes nothing.
    k->updateMusicVolumeForCoreData(0.1, "none");
    k->setMusicSilentValue(true, "none");
    EXPECT_EQ(steps(), before + 2);
    settle();
    // Undo goes from newest to oldest, so the silence comes off first and the volume after it,
    // each under its own action name.
    EXPECT_EQ(undoLatest(), veundoaction::kMusicChangeSilentProperty);
    EXPECT_EQ(undoLatest(), veundoaction::kMusicChangeVolume);
}

// The peak is worked out from the song and is no edit by the user, so it is stored directly: an
// undo must not stop at it, and the film need not be built again.
TEST_F(VEMusicTrackTest, ThePeakIsStoredWithoutAStepOrARecomposition) {
    ASSERT_FALSE(k->appendMusicWithUrl(songs().s10, "t", 0, 0, 5).has_value());
    const auto s = k->getAllMusicSegments().front();
    settle();
    const std::size_t before = steps();
    k->updateWaveformMaxSample(12345, s->uuid());
    EXPECT_EQ(s->sampleMax(), 12345);
    EXPECT_EQ(storedMusic("sampleMax", s->uuid()), 12345);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(compositions(), 0);
    // The value is already saved, so no pending change is left that the next edit's step could
    // pick up.
    EXPECT_FALSE(k->environment()->objectContext()->hasChanges());
    k->updateWaveformMaxSample(1, "none");
    EXPECT_EQ(steps(), before);
}

// Two songs of 10 s make a film of 20 s. Without the second it ends at 10 s, both in memory and in
// the project's row.
TEST_F(VEMusicTrackTest, ARemovalDeletesTheRowAndShortensTheFilm) {
    ASSERT_FALSE(k->addMusicWithMediaItems({item(songs().s10, "a"), item(songs().s10, "b")}, sec(0)).has_value());
    const std::string b = k->getAllMusicSegments().back()->uuid();
    settle();
    const std::size_t before = steps();
    k->removeMusicSegmentWithUUID(b);
    EXPECT_EQ(k->getAllMusicSegments().size(), 1u);
    EXPECT_EQ(k->musicSegmentWithUUID(b), nullptr);
    EXPECT_NEAR(k->filmProject()->duration(), 10, 0.01);
    EXPECT_NEAR(storedDuration(), 10, 0.01);
    EXPECT_EQ(musicRows(), 1);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(compositions(), 1);
    // An unknown UUID removes nothing and records no step.
    k->removeMusicSegmentWithUUID("none");
    EXPECT_EQ(steps(), before + 1);
    settle();
    EXPECT_EQ(undoLatest(), veundoaction::kMusicRemove);
    EXPECT_EQ(k->getAllMusicSegments().size(), 2u);
}

// The in-point and the title are the values to watch, as they can come only from the stored row
// once the project has been closed and its track emptied.
TEST_F(VEMusicTrackTest, AnOpenedProjectReadsItsMusicBack) {
    ASSERT_FALSE(k->appendMusicWithUrl(songs().s60, "sixty", 5, 10, 25).has_value());
    settle();
    k->closeFilmProject();
    EXPECT_TRUE(k->musicTrackIsEmpty());
    // The call returns an optional error, so no value means that the project was opened.
    ASSERT_FALSE(k->createFilmProjectWithUUID(project).has_value());
    settle();
    const auto all = k->getAllMusicSegments();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front()->songName(), "sixty");
    EXPECT_NEAR(all.front()->splitTime().seconds(), 10, 1e-9);
    // The builder has to hold the project now open, since new segments take their project UUID
    // through it.
    EXPECT_EQ(k->musicBuilder()->project(), k->filmProject());
}

}  // namespace vemusictracktest
