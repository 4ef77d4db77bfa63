// The video displayer's thumbnail slots: a thumbnail context of the test's
// own (in the test's container, never started) holding a cache filled by
// hand, a recording thumbnail observer and a recording section observer.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VEKernel/tests/VECallLog.h"
#include "VEKernel/Displayer/VEVideoDisplayer.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Messenger/IVEThumbnailObserver.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/VEThumbnailMessenger.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "dispatch/Dispatch.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"

namespace videodisplayertest {

using Log = std::vector<std::string>;

// The fixed timescale of 600 puts the whole and half seconds used here on exact values, so times
// can be compared for equality.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }
// The second argument is a duration, not an end: range(20, 5) runs from 20 s to 25 s. The
// fixture's show() takes an end instead.
av::TimeRange range(double start, double duration) { return {sec(start), sec(duration)}; }
std::string seconds(const av::Time& t) { return fnd::format("%@", t.seconds()); }
// Gives the section's place on the track, not the part of its source. A section starting at 10 s
// and lasting 2 s reads "[10,12)".
std::string span(const VEFilmSegment& s) {
    return fnd::format("[%@,%@)", s.startTimeInTrack().seconds(), s.endTimeInTrack().seconds());
}

// The library asset identifiers the sections' URLs carry.
const char* const kAssetA = "AAAAAAAA-0000-0000-0000-00000000000A";
const char* const kAssetB = "BBBBBBBB-0000-0000-0000-00000000000B";
const char* const kAssetP = "CCCCCCCC-0000-0000-0000-00000000000C";
// The cache is filled under the bare identifier while a section carries this URL, so the displayer
// finds a picture only by way of the id in the query.
std::string assetURL(const std::string& id) { return "assets-library://asset/asset.MOV?id=" + id + "&ext=MOV"; }

// Every thumbnail call as "<call> <argument> <section>", with the thread it came on.
class ThumbnailRecorder : public IVEThumbnailObserver {
public:
    void displayWhenSmoothToLeftForImage(const VEThumbnailParametersPtr& p, const ui::Size& size,
                                         const std::string& uuid) override {
        slot("left", p, size, uuid);
    }
    void displayWhenSmoothToRightForImage(const VEThumbnailParametersPtr& p, const ui::Size& size,
                                          const std::string& uuid) override {
        slot("right", p, size, uuid);
    }
    // No expected log in these tests contains this call, so one that came would fail the
    // comparison it fell into.
    void didDisplayForUUID(const std::string& uuid) override { note("didDisplay " + uuid); }
    void layoutImagesWhenSmoothToRightWithTime(const av::Time& t, const std::string& uuid) override {
        note("layoutRight " + seconds(t) + " " + uuid);
    }
    void layoutImagesWhenSmoothToLeftWithTime(const av::Time& t, const std::string& uuid) override {
        note("layoutLeft " + seconds(t) + " " + uuid);
    }
    void didRemoveImageForKey(const std::string& key, const std::string& uuid) override {
        note("remove " + key + " " + uuid);
    }

    // Empties `calls` alone. `pictures`, `lastSize` and `threads` carry on across calls, so an
    // index into `pictures` counts from the start of the test.
    Log take() { return std::exchange(calls, {}); }
    Log calls;
    std::vector<VEThumbnailParametersPtr> pictures;
    ui::Size lastSize;
    std::set<std::thread::id> threads;

private:
    // Both slide directions end here, so `pictures` has one entry for each left or right call and
    // none for layout or remove calls.
    void slot(const char* call, const VEThumbnailParametersPtr& p, const ui::Size& size, const std::string& uuid) {
        pictures.push_back(p);
        lastSize = size;
        // A missing picture is written as "null" instead of being followed, so a wrong call shows
        // up in the log and does not crash the test.
        note(std::string(call) + " " + (p ? std::to_string(p->index) : "null") + " " + uuid);
    }
    void note(std::string call) {
        threads.insert(std::this_thread::get_id());
        calls.push_back(std::move(call));
    }
};

// Section events, as "<call> <uuid> <span>".
class SectionRecorder : public VECallLog, public IVEWatchFilmSection {
public:
    void filmSectionChangeByCreate(const SegmentPtr& s) override { note("create " + s->uuid() + " " + span(*s)); }
    void filmSectionChangeByUpdate(const SegmentPtr& s) override { note("update " + s->uuid() + " " + span(*s)); }
    void filmSectionChangeByRemove(const SegmentPtr& s) override { note("remove " + s->uuid()); }
    // A refresh is written as "load": it is the event for a section that comes into the window,
    // while a change of its visible part is an "update".
    void filmSectionChangeByRefresh(const SegmentPtr& s) override { note("load " + s->uuid() + " " + span(*s)); }
    void filmSectionChangeBySplit(const SegmentPtr& s, const SegmentPtr& n) override {
        note("split " + s->uuid() + " " + span(*s) + " " + n->uuid() + " " + span(*n));
    }
    void filmSectionDidCreateAtTime(const av::Time&) override { note("atTime"); }

};

// A row of `count` thumbnails in slot order.
VEThumbnailCacheEntry videoRow(int count) {
    std::vector<VEThumbnailParametersPtr> row;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_shared<VEThumbnailParameters>();
        p->index = i;
        // The last byte is the slot number, so the pictures of a row differ in their data as well
        // as in their index.
        p->originData = {0xFF, 0xD8, std::uint8_t(i)};
        row.push_back(std::move(p));
    }
    // A video's cache entry is a row of pictures with one per slot. A photo's entry is a single
    // picture, which the photo test below stores directly.
    return row;
}

// A track of two 10 s videos, A [0, 10) and B [10, 20), each shown from its
// source's start; thumbnails of 80 × 45 points at 40 points a second, so a
// slot is 2 s and a section has slots 0 to 5, all of them cached.
class VEVideoDisplayerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        context = VEThumbnailContext::make();
        context->setRequireScale(40);
        // A slot is 80 / 40 = 2 s. A 10 s source ends in slot 10 / 2 = 5, and that slot is
        // included, so six pictures fill a section.
        context->setCacheEntry(kAssetA, videoRow(6));
        context->setCacheEntry(kAssetB, videoRow(6));
        manager->addSegments({section("A", kAssetA, 0, 10), section("B", kAssetB, 10, 10)});
        messenger->addObserver(sections);
        thumbnailMessenger->addObserver(thumbnails);
        // The manager is the track that is read and the messenger carries section events. The
        // thumbnail context and messenger are set separately, and must be in place before the
        // first window is shown.
        displayer = std::make_shared<VEVideoDisplayer>(manager, messenger);
        displayer->setContext(context);
        displayer->setThumbnailMessenger(thumbnailMessenger);
    }

    static std::shared_ptr<VEVideoSegment> section(const std::string& uuid, const std::string& asset, double start,
                                                   double duration, double in = 0,
                                                   std::int32_t type = VEVideoSegment::kTypeVideo) {
        auto s = std::make_shared<VEVideoSegment>();
        s->setUuid(uuid);
        s->setURL(assetURL(asset));
        s->setType(type);
        s->setRenderSize({16, 9});
        // The width follows from the render size: 45 × 16 / 9 = 80 points.
        s->setThumbH(45);  // thumbW 80
        s->setStartTimeInTrack(sec(start));
        s->setDurationTime(sec(duration));
        s->setSplitTime(sec(in));
        // The source ends where the section ends, so a section built here has no spare material
        // behind its out-point.
        s->setMaxOfDurationTime(sec(in + duration));
        return s;
    }
    // The window [from, to) s, and the thumbnail calls it made.
    Log show(double from, double to) {
        displayer->displayWithTimeRange({sec(from), sec(to - from)});
        // Section events are queued to the main thread, so it is pumped here. Without that, the
        // `sections` log would lag behind the window just shown.
        fnd::testing::pumpMain();
        return thumbnails->take();
    }
    std::set<std::string> keys(const std::string& uuid) const {
        // A section without a book of keys reads as an empty set here. Tests that need to tell the
        // two apart ask the context directly.
        return context->keysForUUID(uuid).value_or(std::set<std::string>{});
    }

    std::shared_ptr<VEThumbnailContext> context;
    std::shared_ptr<VEFilmSegmentManager> manager = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEVideoMessenger> messenger = std::make_shared<VEVideoMessenger>();
    std::shared_ptr<VEThumbnailMessenger> thumbnailMessenger = std::make_shared<VEThumbnailMessenger>();
    std::shared_ptr<SectionRecorder> sections = std::make_shared<SectionRecorder>();
    std::shared_ptr<ThumbnailRecorder> thumbnails = std::make_shared<ThumbnailRecorder>();
    std::shared_ptr<VEVideoDisplayer> displayer;
};

// The window [0, 12) holds A whole and the first 2 s of B. A gets slots 0 to 5, and B, ending at 2
// / 2 = 1, gets slots 0 and 1.
TEST_F(VEVideoDisplayerTest, ASectionShownFromItsSourcesStartSlidesLeftWithoutALayoutNotice) {
    // B's visible part also starts at its source's start: its end is cut, not its front.
    EXPECT_EQ(show(0, 12), (Log{"left 0 A", "left 1 A", "left 2 A", "left 3 A", "left 4 A", "left 5 A", "left 0 B",
                                "left 1 B"}));
    EXPECT_EQ(sections->take(), (Log{"load A [0,10)", "load B [10,12)"}));
    EXPECT_EQ(thumbnails->lastSize, (ui::Size{80, 45})) << "the section's thumbnail size in points";
    EXPECT_EQ(keys("A"), (std::set<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(displayer->indexesOfStart().at("B"), 0);
    EXPECT_EQ(displayer->indexesOfEnd().at("B"), 1);
    // The range is in source time: B sits at 10 s on the track, yet the part shown is 0 s to 2 s
    // of its own video.
    EXPECT_EQ(displayer->latestTR().at("B"), range(0, 2));
    EXPECT_TRUE(displayer->cacheThumbnails().empty()) << "the pictures are the context's";
}

TEST_F(VEVideoDisplayerTest, AWindowMoveThatKeepsAVisiblePartRaisesNothingForIt) {
    show(0, 12);
    sections->take();
    // A stays whole; B grows at its end: a left slide after its notice, only the slot that came into view.
    EXPECT_EQ(show(0, 14), (Log{"layoutLeft 0 B", "left 2 B"}));
    EXPECT_EQ(sections->take(), (Log{"update B [10,14)"}));
    // The same window again changes no visible part, so neither observer hears anything.
    EXPECT_EQ(show(0, 14), Log{});
    EXPECT_EQ(sections->take(), Log{});
}

TEST_F(VEVideoDisplayerTest, TheWindowsStartScrollingAcrossASectionSlidesItLeftAndBackRight) {
    show(0, 12);
    // The front cut by 2 s: slot 0 goes; slot 5 is still shown.
    EXPECT_EQ(show(2, 12), (Log{"layoutLeft 2 A", "remove 0 A"}));
    // The log was not emptied after the first window, so it holds the events of both passes.
    EXPECT_EQ(sections->take(), (Log{"load A [0,10)", "load B [10,12)", "update A [2,10)"}));
    EXPECT_EQ(displayer->indexesOfStart().at("A"), 1);
    // Back to the start: slot 0 comes into view again.
    EXPECT_EQ(show(0, 12), (Log{"layoutRight 2 A", "right 0 A"}));
    EXPECT_EQ(keys("A"), (std::set<std::string>{"0", "1", "2", "3", "4", "5"}));
    // The end slot is 10 / 2 + 1 = 6 after a right slide. No picture is cached for it, so the keys
    // stop at 5.
    EXPECT_EQ(displayer->indexesOfEnd().at("A"), 6) << "a right slide reaches one slot further";
}

TEST_F(VEVideoDisplayerTest, AFrontCutByTheWindowGetsALayoutNoticeOfMinusTheCutThenARightSlide) {
    // A's slots 1 to 6 are in view; slot 6 has no picture and is not recorded.
    EXPECT_EQ(show(3, 12), (Log{"layoutRight -3 A", "right 1 A", "right 2 A", "right 3 A", "right 4 A", "right 5 A",
                                "left 0 B", "left 1 B"}));
    EXPECT_EQ(keys("A"), (std::set<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(VEVideoDisplayerTest, ASectionLeavingTheWindowOrTheTrackIsRemovedWithEachOfItsKeys) {
    show(0, 12);
    sections->take();
    // B's source range goes from [0, 2) to [2, 10): slot 0 leaves, slot 1 stays without a call and
    // 2 to 5 are new. A's removals come after B's slide.
    EXPECT_EQ(show(12, 20), (Log{"layoutLeft 2 B", "remove 0 B", "left 2 B", "left 3 B", "left 4 B", "left 5 B",
                                 "remove 0 A", "remove 1 A", "remove 2 A", "remove 3 A", "remove 4 A", "remove 5 A"}));
    EXPECT_EQ(sections->take(), (Log{"update B [12,20)", "remove A"}));
    // The comparison is with an optional that holds an empty set, which differs from an optional
    // holding nothing.
    EXPECT_EQ(context->keysForUUID("A"), std::optional<std::set<std::string>>(std::set<std::string>{}))
        << "the section's empty book stays";
    EXPECT_EQ(displayer->latestTR().count("A"), 0u);
    EXPECT_EQ(displayer->indexesOfStart().count("A"), 0u);
    EXPECT_EQ(displayer->indexesOfEnd().count("A"), 0u);

    // Removing the section from the manager tells the displayer nothing. The unchanged window is
    // shown again to make it compare the track with what it displays.
    manager->removeSegmentWithUUID("B");
    EXPECT_EQ(show(12, 20), (Log{"remove 1 B", "remove 2 B", "remove 3 B", "remove 4 B", "remove 5 B"}));
    EXPECT_EQ(sections->take(), (Log{"remove B"})) << "gone from the track: removed at the next pass";
}

// With a scale of 0 there is no slot length to divide by, and each visible time falls into slot 0.
// Layout notices still carry the real shift in seconds.
TEST_F(VEVideoDisplayerTest, WithoutAScaleEverySectionIsOneSlotLong) {
    context->setRequireScale(0);  // the machine never set up
    // Slot 1 of A is cached, so its absence shows that a right slide does not reach one slot
    // further here.
    EXPECT_EQ(show(3, 12), (Log{"layoutRight -3 A", "right 0 A", "left 0 B"}));
    EXPECT_EQ(show(0, 12), (Log{"layoutRight 3 A"})) << "slot 0 is shown already";
    EXPECT_EQ(show(4, 12), (Log{"layoutLeft 4 A"}));
    EXPECT_EQ(keys("A"), std::set<std::string>{"0"});
    EXPECT_EQ(displayer->indexesOfStart().at("A"), 0);
    EXPECT_EQ(displayer->indexesOfEnd().at("A"), 0);
}

TEST_F(VEVideoDisplayerTest, ASplitPublishesTheClippedOriginalThenTheNewSectionsLeftSlideFromItsInPoint) {
    show(0, 12);
    sections->take();
    // What the kernel's split does to the track: A ends at 4 s, N takes its rest.
    const auto a = manager->segmentForUUID("A");
    // This changes the track's own section. The displayer holds its earlier copy until it is told
    // of the split.
    a->setDurationTime(sec(4));
    const auto n = section("N", kAssetA, 4, 6, 4);
    manager->addSegments({n});
    // N starts at 4 s, so sorting puts it between A and B as a real split would.
    manager->sortSegmentsAccordingToStartTime();
    displayer->didSplitSegment(a, n);
    fnd::testing::pumpMain();
    EXPECT_EQ(sections->take(), (Log{"split A [0,4) N [4,10)"}));
    // N starts 4 s into its source, so its slots run from 4 / 2 = 2 to 5. In a plain pass a new
    // section cut at the front would slide right; a split asks for a left slide.
    EXPECT_EQ(thumbnails->take(), (Log{"layoutLeft 4 N", "left 2 N", "left 3 N", "left 4 N", "left 5 N"}));
    EXPECT_EQ(displayer->latestTR().at("N"), range(4, 6));

    EXPECT_EQ(show(0, 12), Log{}) << "the next pass finds both parts as published";
    EXPECT_EQ(sections->take(), Log{});
    EXPECT_NE(displayer->displayedObjects().at("N"), n) << "a copy is kept, not the track's own section";
    // If the displayer had kept the track's own object, old and new would be the same and this
    // trim would go unnoticed.
    n->setDurationTime(sec(5));  // a live trim of the track's section
    show(0, 12);
    EXPECT_EQ(sections->take(), (Log{"update N [4,9)"}));

    displayer->didSplitSegment(section("X", kAssetA, 30, 2), section("Y", kAssetA, 31, 1));
    fnd::testing::pumpMain();
    EXPECT_EQ(sections->take(), Log{}) << "a section not shown has no split to publish";
    EXPECT_EQ(displayer->displayedObjects().count("Y"), 0u);
}

// The film ends at 20 s, so a window that starts there is already empty. Each of the three windows
// must clear what the window before it showed.
TEST_F(VEVideoDisplayerTest, AWindowFromTheFilmsEndOnOrRunningBackwardsShowsNothing) {
    const struct {
        const char* what;
        av::TimeRange window;
    } cases[] = {
        {"from the end", range(20, 5)},
        {"after the end", range(25, 5)},
        {"backwards", {sec(8), sec(-4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has emptied the display, so the sections are shown again. Their load
        // events are then dropped to leave just the removals.
        show(0, 12);
        sections->take();
        displayer->displayWithTimeRange(c.window);
        fnd::testing::pumpMain();
        EXPECT_EQ(sections->take(), (Log{"remove A", "remove B"}));
        EXPECT_EQ(thumbnails->take(), (Log{"remove 0 A", "remove 1 A", "remove 2 A", "remove 3 A", "remove 4 A",
                                           "remove 5 A", "remove 0 B", "remove 1 B"}));
        EXPECT_TRUE(displayer->displayedObjects().empty());
        EXPECT_EQ(displayer->displayTimeRange().duration, av::Time::zero());
        // The start is kept as asked for, even when the window is found empty and its duration set
        // to zero.
        EXPECT_EQ(displayer->displayTimeRange().start, c.window.start);
    }
}

TEST_F(VEVideoDisplayerTest, APhotoShowsItsOnePictureInEverySlotAndAVideoOnlyWhatIsCached) {
    // A now has two pictures for its six slots, so four of them find nothing in the cache.
    context->setCacheEntry(kAssetA, videoRow(2));
    auto picture = std::make_shared<VEThumbnailParameters>();
    picture->originData = {0xFF, 0xD8};
    context->setCacheEntry(kAssetP, VEThumbnailParametersPtr(picture));
    // P lasts 6 s and so has slots 0 to 3. Q is a photo without a cache entry. R uses A's asset,
    // which has pictures, so its type alone keeps it from being shown.
    manager->addSegments({section("P", kAssetP, 20, 6, 0, VEVideoSegment::kTypePhoto),
                          section("Q", "DDDDDDDD-0000-0000-0000-00000000000D", 26, 4, 0, VEVideoSegment::kTypePhoto),
                          section("R", kAssetA, 30, 4, 0, 3)});
    EXPECT_EQ(show(0, 40), (Log{"left 0 A", "left 1 A", "left 0 B", "left 1 B", "left 2 B", "left 3 B", "left 4 B",
                                "left 5 B", "left 0 P", "left 1 P", "left 2 P", "left 3 P"}))
        << "A has two pictures; Q has no picture at all; R is neither video nor photo";
    EXPECT_EQ(picture->index, 0) << "the cached record is left as it is";
    // A's two pictures and B's six come first, so P's begin at index 8. Each P slot gets a record
    // of its own with the photo's data, because the slots need different indexes.
    for (std::size_t i = 8; i < thumbnails->pictures.size(); ++i) {
        EXPECT_NE(thumbnails->pictures[i], picture);
        EXPECT_EQ(thumbnails->pictures[i]->originData, picture->originData);
    }
    EXPECT_EQ(keys("A"), (std::set<std::string>{"0", "1"}));
    // A section that never got a picture has no book at all, unlike one that was shown and then
    // left the window.
    EXPECT_FALSE(context->keysForUUID("Q").has_value());
    EXPECT_FALSE(context->keysForUUID("R").has_value());
}

TEST_F(VEVideoDisplayerTest, ThumbnailCallsComeOnTheCallersThreadAndSectionEventsOnTheMainThread) {
    auto queue = dispatch::createSerialQueue("video display");
    queue->async([&] { displayer->displayWithTimeRange(range(0, 12)); });
    // Waits for the queued work, so the references the block captured are still valid and the
    // thumbnail log can be read from this thread.
    queue->drain();
    // A's six slots and B's two are complete before the main thread has been pumped.
    EXPECT_EQ(thumbnails->calls.size(), 8u);
    EXPECT_EQ(thumbnails->threads.count(std::this_thread::get_id()), 0u);
    EXPECT_TRUE(sections->calls.empty()) << "section events wait for the main queue";
    fnd::testing::pumpMain();
    EXPECT_EQ(sections->take(), (Log{"load A [0,10)", "load B [10,12)"}));
    EXPECT_EQ(sections->offMain, 0);
}

// Each row of the move table, and the moves that are none: old → new source ranges.
TEST(VEVideoDisplayerSlide, TheFirstMatchingRowOfTheMoveTableDecides) {
    using R = VESlideAttributes;
    // The order of the rules matters. An old range of [2, 2) and a new one of [2, 5) also fit
    // "same start, longer", a left slide of 0. The empty old range is matched first and gives a
    // right slide of minus the new start, -2.
    const struct {
        const char* row;
        av::TimeRange from, to;
        std::optional<std::pair<std::int32_t, double>> slide;
    } cases[] = {
        {"empty old, new start after 0", range(0, 0), range(2, 5), std::pair{R::kOrientationRight, -2.0}},
        {"empty old at 2 beats equal starts", range(2, 0), range(2, 3), std::pair{R::kOrientationRight, -2.0}},
        {"same start, shorter", range(1, 5), range(1, 3), std::pair{R::kOrientationRight, 0.0}},
        {"earlier start, same end", range(3, 3), range(1, 5), std::pair{R::kOrientationRight, 2.0}},
        {"earlier start, earlier end", range(3, 4), range(1, 4), std::pair{R::kOrientationRight, 2.0}},
        {"empty old, new start at 0", range(0, 0), range(0, 5), std::pair{R::kOrientationLeft, 0.0}},
        {"same start, longer", range(1, 3), range(1, 5), std::pair{R::kOrientationLeft, 0.0}},
        {"later start, same end", range(1, 5), range(3, 3), std::pair{R::kOrientationLeft, 2.0}},
        {"later start, later end", range(1, 4), range(3, 4), std::pair{R::kOrientationLeft, 2.0}},
        {"no change", range(1, 4), range(1, 4), std::nullopt},
        {"shrunk at both ends", range(1, 6), range(2, 3), std::nullopt},
        {"grown at both ends", range(2, 3), range(1, 6), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto slide = VEVideoDisplayer::orientationFromTimeRange(c.from, c.to);
        ASSERT_EQ(slide.has_value(), c.slide.has_value());
        // The check above has shown that both are empty or both are set, so a row without a slide
        // ends here.
        if (!slide) continue;
        EXPECT_EQ(slide->orientation, c.slide->first);
        EXPECT_EQ(slide->slideTime, sec(c.slide->second));
    }
}

}  // namespace videodisplayertest
