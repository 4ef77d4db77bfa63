// The section object: its times from the section, the strip of tiles (cut
// at the right edge, the nearest record per tile, views reused and removed
// only below half), what a move and a size change rebuild, the marks with
// their process-wide ids, the two range views made on first show, and
// records arriving from several threads during relayouts.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/timeline/ZYRVETimeLineFragmentObject.h"
#include "editor/timeline/tests/ZYRVETimeLineObjectTestSupport.h"
#include "fnd/RunLoop.h"
#include "ui/testing/ScreenTest.h"

namespace {

using vetimelineobjtest::record;
using vetimelineobjtest::section;

// Keeps every report in order, with its flag, so a comparison of the whole list also catches a
// report sent twice.
struct SelectionCalls : ZYRVETimeLineObjectDelegate {
    std::vector<std::pair<std::string, bool>> calls;
    void objectSelected(const std::string& uuid, bool selected) override { calls.emplace_back(uuid, selected); }
};

// Stands in for the trim handler. It keeps the type of each report but only the latest object,
// which is enough to show that the section itself, not its range view, is what the handler is
// given.
struct TrimReports : ZYRVETimeLineRangeTrimDelegate {
    std::vector<RangeGestureType> types;
    std::shared_ptr<ZYRVETimeLineFragmentObject> object;
    void rangeTrimHandleGestureType(RangeGestureType type, ui::LongPressGestureRecognizer&,
                                    const std::shared_ptr<ZYRVETimeLineFragmentObject>& o) override {
        types.push_back(type);
        object = o;
    }
};

// Counts the redraws that reach it and where they ran.
struct WatchedFragment : ZYRVETimeLineFragmentObject {
    using ZYRVETimeLineFragmentObject::ZYRVETimeLineFragmentObject;
    // Atomic because a redraw that wrongly ran on a producer thread would count here at the same
    // time as others, and the test has to report that rather than race on it.
    std::atomic<int> redraws{0};
    std::atomic<int> offMain{0};
    // Counts first and then calls the base, so the tiles are still really rebuilt.
    void thumbnailUpdated() override {
        ++redraws;
        if (!fnd::RunLoop::isMainThread()) ++offMain;
        ZYRVETimeLineFragmentObject::thumbnailUpdated();
    }
};

class FragmentObjectTest : public ui::testing::ScreenTest {
protected:
    // A 10 s section playing from 5 s of its source, tiles of 30 × 30 at a height of 30.
    std::shared_ptr<ZYRVETimeLineFragmentObject> make(double duration = 10) {
        // The section starts at 2 s on the track and its source is 60 s long. A point x on an
        // object of width w therefore shows source time 5 + 10 · x / w when the duration is left
        // at 10.
        return std::make_shared<ZYRVETimeLineFragmentObject>(section("F-1", 2, duration, 60, 5));
    }
    // Hidden views are skipped because the strip may hold spare ones after shrinking. The result
    // is what a user would see, while thumbnailImageViewArray() also counts the spares.
    static std::vector<ui::Rect> tileFrames(const ZYRVETimeLineFragmentObject& o) {
        std::vector<ui::Rect> out;
        for (const auto& v : o.thumbnailImageViewArray())
            if (!v->isHidden()) out.push_back(v->frame());
        return out;
    }
};

TEST_F(FragmentObjectTest, TakesItsTimesFromTheSection) {
    auto object = make();
    EXPECT_EQ(object->uuid(), "F-1");
    EXPECT_EQ(object->accessibilityIdentifier(), "F-1");
    EXPECT_DOUBLE_EQ(object->startTimeSec(), 2);
    EXPECT_DOUBLE_EQ(object->playbackDurationSec(), 10);
    EXPECT_DOUBLE_EQ(object->contentDurationSec(), 60);
    EXPECT_DOUBLE_EQ(object->contentStartClipSec(), 5);
    EXPECT_EQ(object->minDisplayWidth(), 44);
    EXPECT_EQ(object->layer()->borderWidth(), 1);
    EXPECT_EQ(object->layer()->borderColor(), ui::Color::white());
    EXPECT_FALSE(object->clipsToBounds());
    object->setFrame({0, 0, 100, 30});
    object->updateWithSegment(section("F-1", 4, 20, 60, 1));
    // The end is derived from the new start and duration: 4 + 20.
    EXPECT_DOUBLE_EQ(object->endTimeSec(), 24);
    // Doubling the duration leaves the width alone; updating from a section changes times, not
    // layout.
    EXPECT_EQ(object->frame(), ui::Rect(0, 0, 100, 30));
    // Without a section the duration stays 0, and the mapping from seconds to points must then
    // answer 0 instead of dividing by it.
    auto none = std::make_shared<ZYRVETimeLineFragmentObject>(nullptr);
    EXPECT_EQ(none->playbackDurationSec(), 0);
    EXPECT_EQ(none->getUIoffsetByTime(3), 0);
}

TEST_F(FragmentObjectTest, SelectionIsToldOncePerChange) {
    auto object = make();
    auto calls = std::make_shared<SelectionCalls>();
    object->setTimelineDelegate(calls);
    object->setSelected(true);
    // The flag is already true here, so this call must add nothing to the list.
    object->setSelected(true);
    object->setSelected(false);
    EXPECT_EQ(calls->calls, (std::vector<std::pair<std::string, bool>>{{"F-1", true}, {"F-1", false}}));
}

TEST_F(FragmentObjectTest, StripTilesAreCutAtTheRightEdge) {
    auto object = make();
    // No records: the strip stays as it is.
    object->setFrame({0, 0, 100, 30});
    // A size change alone makes no views, since the tile width comes from a record's picture.
    EXPECT_TRUE(object->thumbnailImageViewArray().empty());
    auto only = record(0, 7, {60, 60});
    object->addThumbnail(only);
    // The redraw is queued on the main queue, so the loop has to run once before there are tiles
    // to look at.
    step(0.01);
    // The 60 × 60 picture scaled to a height of 30 gives tiles 30 wide. Three fill 90 of the 100
    // points and the fourth is cut to the remaining 10.
    EXPECT_EQ(tileFrames(*object), (std::vector<ui::Rect>{{0, 0, 30, 30}, {30, 0, 30, 30}, {60, 0, 30, 30}, {90, 0, 10, 30}}));
    // With a single record, at 7 s, that one is the nearest for every tile, whatever its source
    // time.
    for (const auto& v : object->thumbnailImageViewArray()) EXPECT_EQ(v->image(), only->image());
    // Emptied, the strip keeps what it showed.
    object->removeAllThumbnail();
    // A width of 200 would need seven tiles. With the store empty there is nothing to fill them
    // with, so the four old ones stay, images included.
    object->setFrame({0, 0, 200, 30});
    EXPECT_EQ(object->thumbnailImageViewArray().size(), 4u);
    EXPECT_EQ(object->thumbnailImageViewArray()[3]->image(), only->image());
}

TEST_F(FragmentObjectTest, EachTileShowsTheRecordNearestToItsSourceTime) {
    auto object = make();
    std::vector<std::shared_ptr<ZYRVESingleThumbnail>> records;
    for (int i = 0; i <= 20; ++i) {
        records.push_back(record(i, i, {30, 30}));
        object->addThumbnail(records.back());
    }
    step(0.01);
    object->setFrame({0, 0, 300, 30});  // ten tiles of one second each, from 5 s of the source
    ASSERT_EQ(object->thumbnailImageViewArray().size(), 10u);
    // Tile i begins at 30 · i points, which is i seconds into the section and 5 + i seconds into
    // the source. Records sit at whole seconds with index equal to time, so tile 3 shows record 8.
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(object->thumbnailImageViewArray()[i]->image(), records[5 + i]->image()) << i;
}

TEST_F(FragmentObjectTest, ViewsAreReusedUntilFewerThanHalfAreNeeded) {
    auto object = make();
    object->addThumbnail(record(0, 0, {30, 30}));
    step(0.01);
    object->setFrame({0, 0, 300, 30});
    // This copy keeps all ten views alive, so the removed ones can still be asked for their
    // superview below.
    auto ten = object->thumbnailImageViewArray();
    ASSERT_EQ(ten.size(), 10u);
    object->setFrame({0, 0, 120, 30});  // 4 needed of 10: 6 removed
    EXPECT_EQ(object->thumbnailImageViewArray().size(), 4u);
    EXPECT_FALSE(ten[9]->superviewPtr());
    // Views are reused from the front; the first tile is the same object before and after.
    EXPECT_EQ(object->thumbnailImageViewArray()[0], ten[0]);
    object->setFrame({0, 0, 180, 30});
    // Four is not fewer than half of six, so the two spares stay in the array. They are hidden and
    // lose their image, and a later widening can take them up again.
    object->setFrame({0, 0, 120, 30});  // 4 needed of 6: 2 kept hidden
    ASSERT_EQ(object->thumbnailImageViewArray().size(), 6u);
    EXPECT_TRUE(object->thumbnailImageViewArray()[5]->isHidden());
    EXPECT_FALSE(object->thumbnailImageViewArray()[5]->image());
    EXPECT_EQ(tileFrames(*object).size(), 4u);
}

TEST_F(FragmentObjectTest, AMoveRebuildsNothingASizeChangeEverything) {
    auto object = make();
    object->addThumbnail(record(0, 0, {30, 30}));
    step(0.01);
    object->setFrame({0, 0, 100, 30});
    auto id = object->addMarkAtTime(1, 3);
    // The second argument is a length, so this range runs from 2 to 6 s. For the mark above it is
    // an end: 1 to 3 s.
    object->showRangeSelectBegin(2, 4);
    auto tile = object->thumbnailImageViewArray()[0];
    auto bar = object->timeMark(id)->timemarkView();
    // The tile, the bar and the range view are put into states that a rebuild would overwrite. If
    // they survive the next setFrame, nothing was rebuilt; if they are restored by the one after,
    // everything was.
    tile->setHidden(true);
    bar->setFrame({});
    object->rangeSelectView()->setFrame({});
    object->setFrame({40, 10, 100, 30});
    // The remembered frame follows a move too, otherwise the next comparison would be made against
    // an outdated one.
    EXPECT_EQ(object->lastFrame(), ui::Rect(40, 10, 100, 30));
    EXPECT_TRUE(tile->isHidden());
    EXPECT_EQ(bar->frame(), ui::Rect());
    EXPECT_EQ(object->rangeSelectView()->frame(), ui::Rect());
    object->setFrame({40, 10, 200, 30});
    // Now 200 points stand for 10 s, 20 points a second. The mark from 1 to 3 s starts at 20 and
    // is 40 wide, and the range from 2 s for 4 s starts at 40 and is 80 long.
    EXPECT_FALSE(tile->isHidden());
    // Marks 3 points under the bottom edge, 4 high.
    EXPECT_EQ(bar->frame(), ui::Rect(20, 33, 40, 4));
    EXPECT_EQ(object->rangeSelectView()->frame(), ui::Rect(0, 0, 200, 30));
    EXPECT_FLOAT_EQ(object->rangeSelectView()->startPos(), 40);
    EXPECT_FLOAT_EQ(object->rangeSelectView()->length(), 80);
}

TEST_F(FragmentObjectTest, MarksHaveUniqueIdsAndHalfOpenSpans) {
    auto a = make();
    auto b = make();
    a->setFrame({0, 0, 100, 30});
    // An empty span and a reversed one are both refused with -1, which is never a valid id.
    EXPECT_EQ(a->addMarkAtTime(2, 2), -1);
    EXPECT_EQ(a->addMarkAtTime(3, 2), -1);
    auto first = a->addMarkAtTime(2, 4);
    auto second = b->addMarkAtTime(0, 1);
    auto third = a->addMarkAtTime(6, 7);
    // The ids go on counting across objects, so an id taken from one object cannot match a mark on
    // another.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    EXPECT_TRUE(a->isTimeMarked(2));
    EXPECT_TRUE(a->isTimeMarked(3.9));
    // The end is excluded: at exactly 4 the mark from 2 to 4 no longer applies.
    EXPECT_FALSE(a->isTimeMarked(4));
    auto bar = a->timeMark(first)->timemarkView();
    EXPECT_EQ(bar->layer()->cornerRadius(), 2);
    EXPECT_EQ(*bar->backgroundColor(), ui::Color(1.0, 0.945, 0.231, 0.5));
    EXPECT_FALSE(bar->isUserInteractionEnabled());
    // An unknown id is ignored and leaves the existing marks alone.
    a->removeMark(12345);
    a->removeMark(first);
    EXPECT_FALSE(bar->superviewPtr());
    EXPECT_FALSE(a->isTimeMarked(2));
    EXPECT_TRUE(a->isTimeMarked(6.5));
    a->clearMark();
    EXPECT_FALSE(a->isTimeMarked(6.5));
}

TEST_F(FragmentObjectTest, TheFirstMarkOfTheProcessIsZero) {
    // A process of its own, so that no other test has taken an id.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The answer travels back as the exit code, 0 when the first id was 0. The threadsafe style
    // starts the test binary afresh for the child, so its counter has not been advanced by this
    // process.
    EXPECT_EXIT(
        {
            auto object = make();
            std::exit(object->addMarkAtTime(0, 1) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(FragmentObjectTest, RangeViewsAreMadeOnFirstShowAndThenOnlyFaded) {
    auto object = make();
    object->setFrame({0, 0, 100, 30});
    showView(object);
    // Hiding or cancelling before any show does nothing.
    object->hideRangeSelect();
    object->cancelRangeSelect();
    object->hideRangeTrim();
    EXPECT_FALSE(object->rangeSelectView());
    EXPECT_FALSE(object->rangeTrimView());
    EXPECT_EQ(object->layer()->borderWidth(), 1);

    // Set before the range view exists, so the object has to remember the flag and hand it over
    // when the first show makes the view.
    object->setCanRangeSelect(true);
    object->showRangeSelectBegin(1, 2);
    auto range = object->rangeSelectView();
    ASSERT_TRUE(range);
    EXPECT_TRUE(range->canRangeSelect());
    EXPECT_FALSE(range->canRangePan());
    EXPECT_EQ(range->containterObject().lock(), object);
    // The object's own white border gives way to the range view. It comes back as soon as hiding
    // starts, without waiting for the fade.
    EXPECT_EQ(object->layer()->borderWidth(), 0);
    settle();
    EXPECT_EQ(range->alpha(), 1);
    object->hideRangeSelect();
    EXPECT_EQ(object->layer()->borderWidth(), 1);
    EXPECT_FALSE(range->isHidden());  // until the fade finished
    settle();
    EXPECT_TRUE(range->isHidden());
    object->showRangeSelectBegin(0, 1);
    // The view is kept after hiding, so a second show brings back the same one.
    EXPECT_EQ(object->rangeSelectView(), range);
    EXPECT_FALSE(range->isHidden());

    // The trim view covers the section, handles only, relaying to the trim handler.
    auto trim = std::make_shared<TrimReports>();
    object->setRangeTrimDelegate(trim);
    object->setCanRangeTrim(true);
    object->showRangeTrim();
    auto trimView = object->rangeTrimView();
    ASSERT_TRUE(trimView);
    EXPECT_TRUE(trimView->canRangeSelect());
    EXPECT_FALSE(trimView->canRangePan());
    EXPECT_FLOAT_EQ(trimView->startPos(), 0);
    // The trim range is the whole section, here all 100 points, not a part of it as in a range
    // select.
    EXPECT_FLOAT_EQ(trimView->length(), 100);
    EXPECT_EQ(object->layer()->cornerRadius(), 5);
    EXPECT_TRUE(object->layer()->masksToBounds());
    settle();
    longPress(centerOf(*trimView->leftHandleView()), 0.3);
    ASSERT_FALSE(trim->types.empty());
    EXPECT_EQ(trim->types.front(), RangeGestureTypeLeft);
    EXPECT_EQ(trim->object, object);
    object->setCanRangeTrim(true);  // unchanged: nothing
    object->hideRangeTrim();
    EXPECT_EQ(object->layer()->cornerRadius(), 0);
    EXPECT_FALSE(object->layer()->masksToBounds());
    settle();
    EXPECT_TRUE(trimView->isHidden());
}

TEST_F(FragmentObjectTest, RecordsFromFourThreadsDuringRelayoutsArriveOnce) {
    auto object = std::make_shared<WatchedFragment>(section("F-4", 0, 10, 60, 0));
    object->setFrame({0, 0, 500, 30});
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([object, t] {
            // Indexes t · 50 + i cover 0 to 199 without a repeat, so the store, which takes one
            // record per index, must keep all 200. Arrival order is mixed between threads, which
            // is what the ordering check below relies on.
            for (int i = 0; i < 50; ++i) object->addThumbnail(record(t * 50 + i, (t * 50 + i) * 0.05, {30, 30}));
        });
    // The widths alternate between 300 and 400 so that each call is a real size change and relays
    // out the strip while records are coming in. The last pass has i = 39 and leaves the width at
    // 400.
    for (int i = 0; i < 40; ++i) object->setFrame({0, 0, 300.0 + (i % 2) * 100, 30});
    for (auto& p : producers) p.join();
    // Only after the joins are all redraws queued, and only running the main loop carries them
    // out.
    step(0.01);
    EXPECT_EQ(object->thumbnailCount(), 200u);
    auto records = object->thumbnailArray();
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i]->index(), int(i));
    // One redraw per record; the relayouts above do not go through thumbnailUpdated(), or the
    // count would be higher.
    EXPECT_EQ(object->redraws.load(), 200);
    EXPECT_EQ(object->offMain.load(), 0);
    EXPECT_EQ(tileFrames(*object).size(), 14u);  // 400 points of 30-point tiles
}

}  // namespace
