/*
 * Checks how segments are laid out on a track in the plain manager and in the video manager, which
 * closes gaps and derives a picture size. Tests build short tracks from lettered segments, run one
 * operation and compare the result as text such as "A[0,5) B[5,10)". Alongside the layout they
 * check two change records: segments that were added, and those that were updated, keyed by uuid.
 * Helpers clear the added record after the set-up, so what a test finds there comes from its own
 * calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"

namespace segmentmanagertest {

using SegmentPtr = VEFilmSegmentManager::SegmentPtr;
using SegmentList = VEFilmSegmentManager::SegmentList;

// At 600 ticks a second the fractions used here are exact, for example 2.5 s is 1500 ticks, so
// times can be compared for equality.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }

template <class T>
std::shared_ptr<T> make(const std::string& uuid, double start, double duration) {
    // The segment starts out untrimmed: its longest duration equals its duration and its split
    // time is zero, which the range tests rely on.
    auto s = std::make_shared<T>();
    s->setUuid(uuid);
    s->setStartTimeInTrack(sec(start));
    s->setDurationTime(sec(duration));
    s->setMaxOfDurationTime(sec(duration));
    s->setSplitTime(sec(0));
    return s;
}

std::shared_ptr<VEVideoSegment> section(const std::string& uuid, double start, double duration,
                                        ui::Size size = {1280, 720}, std::int32_t type = VEVideoSegment::kTypeVideo) {
    // The default size is already 16:9 and the default type is video, so tests about position need
    // not think about the picture size.
    auto s = make<VEVideoSegment>(uuid, start, duration);
    s->setRenderSize(size);
    s->setType(type);
    return s;
}

std::shared_ptr<VEMusicSegment> music(const std::string& uuid, double start, double duration) {
    return make<VEMusicSegment>(uuid, start, duration);
}

// "A[0,5) B[5,10)": the track as it reads, in list order.
std::string layout(const SegmentList& segments) {
    std::string out;
    for (const auto& s : segments) {
        char buf[96];
        // The first entry gets no leading space. %g drops trailing zeros, so whole seconds print
        // as "5", as the expected strings have them.
        std::snprintf(buf, sizeof buf, "%s%s[%g,%g)", out.empty() ? "" : " ", s->uuid().c_str(),
                      s->startTimeInTrack().seconds(), s->endTimeInTrack().seconds());
        out += buf;
    }
    return out;
}
std::string layout(const VEFilmSegmentManager& m) { return layout(m.segments()); }

std::string updatedKeys(VEFilmSegmentManager& m) {
    std::string out;
    // The keys are joined in the container's own order, and the one-letter uuids need no
    // separator.
    for (const auto& [uuid, segment] : m.updatedObjects()) out += uuid;
    return out;
}

// A [0, 5), B [5, 10), C [10, 15) on a video track.
std::shared_ptr<VEVideoManager> threeSections() {
    auto m = std::make_shared<VEVideoManager>();
    m->addSegments({section("A", 0, 5), section("B", 5, 5), section("C", 10, 5)});
    // Only the added record needs clearing, since adding segments without a time moves nothing and
    // so records no update.
    m->addedObjects().clear();
    return m;
}

// A [0, 5), B [5, 8), C [8, 10): the moves' track.
void fillMoveTrack(VEFilmSegmentManager& m) {
    m.addSegments({section("A", 0, 5), section("B", 5, 3), section("C", 8, 2)});
    m.addedObjects().clear();
}

TEST(VEFilmSegmentManager, ABlockInsideAVideoSectionGoesToTheCutAfterItAndPushesTheRestBack) {
    auto m = threeSections();
    const auto block = section("X", 0, 3);
    // 7 lies inside B, so the block goes to the cut at 10 and ends at 13, which is the returned
    // time. C moves back by the block's 3 seconds.
    const av::Time end = m->addSegments({block}, sec(7));
    EXPECT_EQ(end, sec(13));
    EXPECT_EQ(layout(*m), "A[0,5) B[5,10) X[10,13) C[13,18)");
    EXPECT_EQ(updatedKeys(*m), "C");  // the block itself is only "added"
    ASSERT_EQ(m->addedObjects().size(), 1u);
    EXPECT_EQ(m->addedObjects()[0], block);
}

TEST(VEFilmSegmentManager, ABlockBetweenTouchingSectionsPushesEachLaterOneOnceByItsLength) {
    auto m = threeSections();
    // 2 lies inside A, so the cut is at 5. The two sections together last 2 seconds, and B and C
    // both move by that total: 5 to 7 and 10 to 12.
    m->addSegments({section("X", 0, 1), section("Y", 0, 1)}, sec(2));
    EXPECT_EQ(layout(*m), "A[0,5) X[5,6) Y[6,7) B[7,12) C[12,17)");
    EXPECT_EQ(updatedKeys(*m), "BC");
    EXPECT_EQ(m->addedObjects().size(), 2u);
}

// A block of 5 seconds at 6 ends at 11, past M's start at 10, so M moves just to 11 and not by the
// full 5. A block of 3 ends at 9, which leaves M and the update record untouched.
TEST(VEFilmSegmentManager, OnAMusicTrackOnlyWhatTheBlockReachesMoves) {
    struct Case {
        double length;
        const char* track;
        const char* updated;
    };
    for (const Case& c : {Case{5, "X[6,11) M[11,15)", "M"}, Case{3, "X[6,9) M[10,14)", ""}}) {
        SCOPED_TRACE(c.length);
        VEFilmSegmentManager m;
        m.addSegments({music("M", 10, 4)});
        EXPECT_EQ(m.addSegment(music("X", 0, c.length), sec(6)), sec(6 + c.length));
        EXPECT_EQ(layout(m), c.track);
        EXPECT_EQ(updatedKeys(m), c.updated);
    }
}

TEST(VEFilmSegmentManager, InsertionPoints) {
    struct Case {
        const char* what;
        bool video;
        bool empty;
        av::Time asked;
        av::Time placed;
    };
    // On the video track a time on or inside a section gives that section's end, so 0 becomes 5
    // and 5 becomes 10; a time past the end becomes 15 and a negative one 0. A plain track also
    // moves to the cut when the time is inside a segment, but keeps a time beyond its end. An
    // empty track keeps the time asked for.
    const Case cases[] = {
        {"empty video track", true, true, sec(4), sec(4)},
        {"inside the last section", true, false, sec(12), sec(15)},
        {"past the end", true, false, sec(20), sec(15)},
        {"negative time", true, false, sec(-1), sec(0)},
        {"at the first start", true, false, sec(0), sec(5)},
        {"at a later start", true, false, sec(5), sec(10)},
        {"another timescale", true, false, av::Time::make(7, 1), sec(10)},
        {"plain, inside", false, false, sec(7), sec(10)},
        {"plain, after the end", false, false, sec(20), sec(20)},
        {"plain, empty", false, true, sec(3), sec(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<VEFilmSegmentManager> m;
        if (c.video) m = std::make_unique<VEVideoManager>();
        else m = std::make_unique<VEFilmSegmentManager>();
        if (!c.empty) m->addSegments({section("A", 0, 5), section("B", 5, 5), section("C", 10, 5)});
        // This call just works out the place; nothing is inserted.
        EXPECT_EQ(m->fetchingInsertTimeWithStartTime(c.asked), c.placed);
    }
}

TEST(VEFilmSegmentManager, APlainTrackKeepsAGapInsertionWhereAsked) {
    VEFilmSegmentManager m;
    m.addSegments({music("M", 0, 2), music("N", 10, 2)});
    // 4 falls in the gap between 2 and 10, and X ends at 7, before N starts, so neither neighbour
    // moves.
    m.addSegment(music("X", 0, 3), sec(4));
    EXPECT_EQ(layout(m), "M[0,2) X[4,7) N[10,12)");
}

TEST(VEVideoManager, TheFirstSectionOfAnEmptyTrackLandsWhereAskedAndSetsTheSize) {
    VEVideoManager m;
    // With no sections to join, the start stays at 2 and the returned end is 2 + 5 = 7. The 4:3
    // picture is widened to 16:9 at the same height: 1080 * 16 / 9 = 1920.
    EXPECT_EQ(m.addSegment(section("A", 0, 5, {1440, 1080}), sec(2)), sec(7));
    EXPECT_EQ(layout(m), "A[2,7)");
    EXPECT_EQ(m.composeSize(), ui::Size(1920, 1080));
    EXPECT_EQ(m.renderSize(), m.composeSize());
}

TEST(VEFilmSegmentManager, AddingAsTheyAreMovesNothingAndSortsKeepingEqualStartsInOrder) {
    VEFilmSegmentManager m;
    EXPECT_EQ(m.addSegments({}), av::Time::zero());
    // The result is the end of N, 2 + 2 = 4, although M ends later at 10.
    EXPECT_EQ(m.addSegments({music("M", 8, 2), music("N", 2, 2)}), sec(4));  // the last given, not the track's
    // Both start at 2, like N. The segment already on the track stays first and the new ones
    // follow in the order given.
    m.addSegments({music("P", 2, 1), music("Q", 2, 3)});
    EXPECT_EQ(layout(m), "N[2,4) P[2,3) Q[2,5) M[8,10)");
    EXPECT_EQ(m.addedObjects().size(), 4u);
    EXPECT_TRUE(m.updatedObjects().empty());
    EXPECT_EQ(layout(VEFilmSegmentManager::sortSegments({music("Z", 1, 1), music("Y", 0, 1), music("W", 1, 2)})),
              "Y[0,1) Z[1,2) W[1,3)");
}

TEST(VEFilmSegmentManager, MovingBeforeATargetRepacksFromTheFirstStart) {
    struct Case {
        const char* moved;
        const char* target;
        const char* track;
    };
    // After the reorder the sections are laid end to end from the track's first start. For C
    // before A that gives C 0 to 2, A 2 to 7 and B 7 to 10. B is already in front of C, and an
    // unknown target changes nothing.
    const Case cases[] = {
        {"C", "A", "C[0,2) A[2,7) B[7,10)"},
        {"A", "C", "B[0,3) A[3,8) C[8,10)"},
        {"B", "C", "A[0,5) B[5,8) C[8,10)"},
        {"C", "B", "A[0,5) C[5,7) B[7,10)"},
        {"C", "nobody", "A[0,5) B[5,8) C[8,10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moved) + " before " + c.target);
        VEVideoManager m;
        fillMoveTrack(m);
        m.moveSegmentWithUUID(c.moved, c.target);
        EXPECT_EQ(layout(m), c.track);
    }
    VEVideoManager m;
    fillMoveTrack(m);
    m.moveSegmentWithUUID("C", "A");
    // All three starts changed, so all three must be recorded.
    EXPECT_EQ(updatedKeys(m), "ABC");
}

TEST(VEFilmSegmentManager, MovingToTheEnd) {
    struct Case {
        const char* moved;
        const char* track;
    };
    for (const Case& c : {Case{"A", "B[0,3) C[3,5) A[5,10)"}, Case{"B", "A[0,5) C[5,7) B[7,10)"},
                          Case{"C", "A[0,5) B[5,8) C[8,10)"}}) {
        SCOPED_TRACE(c.moved);
        VEFilmSegmentManager m;
        fillMoveTrack(m);
        m.moveSegmentToLastWithUUID(c.moved);
        EXPECT_EQ(layout(m), c.track);
        // The moved segment is recorded even when it was last already, as with C, whose place
        // stays the same.
        EXPECT_EQ(m.updatedObjects().count(c.moved), 1u);
    }
}

TEST(VEFilmSegmentManager, RemovingTheMiddleClosesTheGapOnlyOnTheVideoTrack) {
    auto video = threeSections();
    const auto b = video->segmentForUUID("B");
    // The removed segment itself is returned, and C moves from 10 to 5 to close the gap. A second
    // removal finds nothing and returns null.
    EXPECT_EQ(video->removeSegmentWithUUID("B"), b);
    EXPECT_EQ(layout(*video), "A[0,5) C[5,10)");
    EXPECT_EQ(updatedKeys(*video), "C");
    EXPECT_EQ(video->removeSegmentWithUUID("B"), nullptr);

    VEFilmSegmentManager plain;
    plain.addSegments({section("A", 0, 5), section("B", 5, 5), section("C", 10, 5)});
    EXPECT_EQ(plain.removeSegmentWithUUID("B")->uuid(), "B");
    // A plain track leaves the hole, so no other segment moves and none is recorded.
    EXPECT_EQ(layout(plain), "A[0,5) C[10,15)");
    EXPECT_TRUE(plain.updatedObjects().empty());

    EXPECT_EQ(VEVideoManager().removeSegmentWithUUID("A"), nullptr);
    EXPECT_EQ(VEFilmSegmentManager().removeSegmentWithUUID("A"), nullptr);
}

TEST(VEFilmSegmentManager, AChangedMusicSegmentIsRecordedAndAChangedSectionRepacksTheRest) {
    VEFilmSegmentManager tunes;
    tunes.addSegments({music("M", 0, 5), music("N", 5, 5)});
    const auto m = tunes.segmentForUUID("M");
    // The segment is changed first and the manager told afterwards: it holds the same object, so
    // the new duration is already on the track when it reacts.
    m->setDurationTime(sec(2));
    tunes.didChangeForSegment(m);
    // A null segment is accepted and ignored.
    tunes.didChangeForSegment(nullptr);
    EXPECT_EQ(layout(tunes), "M[0,2) N[5,10)");
    EXPECT_EQ(updatedKeys(tunes), "M");

    auto video = threeSections();
    const auto b = video->segmentForUUID("B");
    b->setDurationTime(sec(1));
    video->didChangeForSegment(b);
    // B now ends at 6, so C is pulled up from 10 to 6 and recorded along with B. A lies before the
    // change and is not.
    EXPECT_EQ(layout(*video), "A[0,5) B[5,6) C[6,11)");
    EXPECT_EQ(updatedKeys(*video), "BC");
}

TEST(VEFilmSegmentManager, ClosingOverlapsKeepsGapsAndRecordsNothing) {
    VEFilmSegmentManager titles;
    titles.addSegments(
        {make<VETextSegment>("T", 0, 3), make<VETextSegment>("U", 2, 3), make<VETextSegment>("V", 10, 2)});
    // U starts at 2, before T ends at 3, so it moves to 3 and keeps its length of 3. V starts
    // after U's new end and stays at 10.
    titles.adaptAllSegments();
    EXPECT_EQ(layout(titles), "T[0,3) U[3,6) V[10,12)");
    EXPECT_TRUE(titles.updatedObjects().empty());
}

TEST(VEFilmSegmentManager, RepackingTheWholeTrack) {
    VEFilmSegmentManager m;
    // An empty track has nothing to move, and the result says so.
    EXPECT_FALSE(m.changeStartTimeForEntireTrack(sec(1)));
    m.addSegments({music("M", 3, 1), music("N", 9, 2)});
    // An invalid time means packing from zero. The gap between M and N disappears while their
    // lengths of 1 and 2 seconds stay.
    EXPECT_TRUE(m.changeStartTimeForEntireTrack(av::Time::invalid()));
    EXPECT_EQ(layout(m), "M[0,1) N[1,3)");
    EXPECT_TRUE(m.changeStartTimeForEntireTrack(sec(4)));
    EXPECT_EQ(layout(m), "M[4,5) N[5,7)");
    // Repacking the whole track leaves the update record alone, unlike moving a single segment.
    EXPECT_TRUE(m.updatedObjects().empty());
}

TEST(VEFilmSegmentManager, RangeCopiesAreClippedAndLeaveTheTrackAlone) {
    auto m = threeSections();
    m->segmentForUUID("A")->setSplitTime(sec(1));
    // The range is a start and a length, so the window runs from 4 to 12. A keeps its last second
    // and C its first two, while B fits whole.
    const SegmentList copies = m->segmentsInRange({sec(4), sec(8)});
    EXPECT_EQ(layout(copies), "A[4,5) B[5,10) C[10,12)");
    ASSERT_EQ(copies.size(), 3u);
    // Cutting 4 seconds off A's front moves its split time from 1 to 5. C is cut at the back, so
    // its split time stays 0.
    EXPECT_EQ(copies[0]->splitTime(), sec(5));
    EXPECT_EQ(copies[2]->splitTime(), sec(0));
    EXPECT_TRUE(std::dynamic_pointer_cast<VEVideoSegment>(copies[0]));
    // The results must be separate objects, or clipping them would shorten the sections on the
    // track.
    for (std::size_t i = 0; i < copies.size(); ++i) EXPECT_NE(copies[i], m->segments()[i]);
    EXPECT_EQ(layout(*m), "A[0,5) B[5,10) C[10,15)");
    EXPECT_EQ(m->segmentForUUID("A")->splitTime(), sec(1));

    // Touching is no overlap; one copy inside the window is clipped at both ends.
    EXPECT_EQ(layout(m->segmentsAtIntersection({sec(5), sec(5)})), "B[5,10)");
    // The window from 6 to 8 lies wholly inside B, so both ends of the copy are cut.
    EXPECT_EQ(layout(m->segmentsInRange({sec(6), sec(2)})), "B[6,8)");
    EXPECT_TRUE(m->segmentsInRange({sec(20), sec(2)}).empty());
    EXPECT_TRUE(VEFilmSegmentManager().segmentsInRange({sec(0), sec(2)}).empty());

    // Nothing of no length overlaps, on either side.
    VEFilmSegmentManager tunes;
    tunes.addSegments({music("M", 0, 4), music("Z", 6, 0)});
    // Z sits inside the window at 6 but has no length, so it is left out. The next check turns
    // this round: an empty window at 2 does not pick up M.
    EXPECT_EQ(layout(tunes.segmentsAtIntersection({sec(0), sec(10)})), "M[0,4)");
    EXPECT_TRUE(tunes.segmentsAtIntersection({sec(2), sec(0)}).empty());
}

TEST(VEVideoManager, ComposeSizes) {
    struct Case {
        const char* what;
        std::vector<std::pair<ui::Size, std::int32_t>> sections;
        ui::Size size;
    };
    const std::int32_t video = VEVideoSegment::kTypeVideo, photo = VEVideoSegment::kTypePhoto;
    // A 16:9 section keeps its size. A 4:3 one keeps its height and gets a 16:9 width, so 480
    // gives 853 after dropping the fraction. Photos do not count, and with no video sections the
    // size falls back to 1920 by 1080.
    const Case cases[] = {
        {"16:9", {{{1280, 720}, video}}, {1280, 720}},
        {"4:3 HD", {{{1440, 1080}, video}}, {1920, 1080}},
        {"upright", {{{1080, 1920}, video}}, {1920, 1080}},
        {"4:3 SD", {{{640, 480}, video}}, {853, 480}},
        {"the widest wins", {{{1280, 720}, video}, {{1920, 1080}, video}, {{1920, 1080}, video}}, {1920, 1080}},
        {"photos skipped", {{{4000, 3000}, photo}, {{1280, 720}, video}}, {1280, 720}},
        {"photos only", {{{4000, 3000}, photo}}, {1920, 1080}},
        {"no sections", {}, {1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VEVideoManager m;
        SegmentList sections;
        // Starts are 5 seconds apart, the length of a section, so the sections touch without
        // overlapping.
        for (std::size_t i = 0; i < c.sections.size(); ++i)
            sections.push_back(section(std::to_string(i), double(i) * 5, 5, c.sections[i].first, c.sections[i].second));
        m.addSegments(sections);
        EXPECT_EQ(m.composeSize(), c.size);
    }
}

TEST(VEFilmSegmentManager, EndTimes) {
    VEFilmSegmentManager m;
    EXPECT_EQ(m.endTime(), 0.0);
    // The end of an empty track is a valid zero with timescale 1, not an invalid time, so callers
    // can do arithmetic with it.
    const av::Time zero = m.endTimeCM();
    EXPECT_TRUE(zero.isValid());
    EXPECT_EQ(zero.value, 0);
    EXPECT_EQ(zero.timescale, 1);
    m.addSegments({music("M", 1, 2.5)});
    EXPECT_EQ(m.endTime(), 3.5);
    EXPECT_EQ(m.endTimeCM(), sec(3.5));
}

TEST(VEFilmSegmentManager, LookupReplaceAndEmpty) {
    auto m = threeSections();
    EXPECT_EQ(m->segmentForUUID("nobody"), nullptr);
    // The new section has B's uuid, which is how the manager finds the one to replace.
    const auto b2 = section("B", 5, 5);
    m->replaceSegmentWithSegment(b2);
    EXPECT_EQ(m->segmentForUUID("B"), b2);
    // Emptying the track must leave both change records empty too, so no entry refers to a segment
    // that is no longer there.
    m->removeAllSegments();
    EXPECT_TRUE(m->segments().empty());
    EXPECT_TRUE(m->addedObjects().empty());
    EXPECT_TRUE(m->updatedObjects().empty());
}

}  // namespace segmentmanagertest
