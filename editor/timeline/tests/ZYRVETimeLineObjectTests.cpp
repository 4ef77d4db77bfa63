// The timeline object base: its thumbnail store (once per index, in index
// order, the window lookup, redraws on the main queue), the mapping between
// seconds and points, the times kept in step; and the music bar.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKitText.h"
#include "editor/timeline/ZYRVETimeLineAudioObject.h"
#include "editor/timeline/ZYRVETimeLineObject.h"
#include "editor/timeline/tests/ZYRVETimeLineObjectTestSupport.h"
#include "ui/testing/ScreenTest.h"

namespace {

using vetimelineobjtest::record;

struct CountingObject : ZYRVETimeLineObject {
    int redraws = 0;
    void thumbnailUpdated() override { ++redraws; }
};

std::vector<int> indexes(const ZYRVETimeLineObject::Thumbnails& records) {
    std::vector<int> out;
    for (const auto& r : records) out.push_back(r->index());
    return out;
}

class TimeLineObjectTest : public ui::testing::ScreenTest {};

TEST_F(TimeLineObjectTest, StoreKeepsOneRecordPerIndexInOrderAndRedrawsOnTheMainQueue) {
    auto object = std::make_shared<CountingObject>();
    auto first = record(7, 1.0);
    object->addThumbnail(first);
    object->addThumbnail(record(7, 2.0));
    EXPECT_EQ(object->redraws, 0);  // not before the main queue runs
    step(0.01);
    EXPECT_EQ(object->redraws, 1);
    ASSERT_EQ(object->thumbnailCount(), 1u);
    EXPECT_EQ(object->thumbnailArray()[0], first);

    for (int i : {30, 10, 20}) object->addThumbnail(record(i, i / 10.0));
    step(0.01);
    EXPECT_EQ(indexes(object->thumbnailArray()), (std::vector<int>{7, 10, 20, 30}));
    EXPECT_EQ(object->redraws, 4);

    object->removeThumbail(99);
    object->removeThumbail(10);
    step(0.01);
    EXPECT_EQ(indexes(object->thumbnailArray()), (std::vector<int>{7, 20, 30}));
    EXPECT_EQ(object->redraws, 5);
    // Emptying redraws at once, on the calling thread.
    object->removeAllThumbnail();
    EXPECT_EQ(object->redraws, 6);
    EXPECT_EQ(object->thumbnailCount(), 0u);
}

TEST_F(TimeLineObjectTest, RecordArrivingForAnObjectThatIsGoneRedrawsNothing) {
    auto object = std::make_shared<CountingObject>();
    object->addThumbnail(record(1, 0));
    object.reset();
    step(0.01);  // the queued redraw finds no object (the sanitizer run checks)
}

TEST_F(TimeLineObjectTest, WindowLookup) {
    ZYRVETimeLineObject object;
    EXPECT_TRUE(object.getThumbnails(0, 10).empty());
    for (int i = 0; i < 3; ++i) object.addThumbnail(record(i, 2.0 * i));  // at 0, 2, 4 s
    struct Case {
        double start, duration;
        std::vector<int> taken;
    };
    for (const auto& c : std::vector<Case>{
             {0, 2, {0, 1}},      // both ends included
             {0.5, 1, {1}},       // between two records: the one after
             {1.5, 3, {1, 2}},
             {5, 1, {2}},         // after all: the last
             {-3, 1, {0}},        // before all: the first
         })
        EXPECT_EQ(indexes(object.getThumbnails(c.start, c.duration)), c.taken) << c.start << " " << c.duration;
}

TEST_F(TimeLineObjectTest, MappingBetweenSecondsAndPoints) {
    ZYRVETimeLineObject object;
    object.setFrame({0, 0, 200, 55});
    // No duration: every time at 0.
    EXPECT_EQ(object.getUIoffsetByTime(3), 0);
    object.setPlaybackDuration(av::Time::makeWithSeconds(4));
    EXPECT_FLOAT_EQ(object.getUIoffsetByTime(1), 50);
    EXPECT_FLOAT_EQ(object.getUIoffsetByTime(6), 300);  // outside the frame
    EXPECT_DOUBLE_EQ(object.getTimeByUIoffset(100), 2);
    object.setFrame({0, 0, 0, 55});
    EXPECT_EQ(object.getTimeByUIoffset(100), 0);
}

TEST_F(TimeLineObjectTest, EndsFollowStartAndDurationInEitherOrder) {
    ZYRVETimeLineObject a, b;
    a.setStartTime(av::Time::makeWithSeconds(2.5));
    a.setPlaybackDuration(av::Time::make(1000, 1000));
    b.setPlaybackDuration(av::Time::make(1000, 1000));
    b.setStartTime(av::Time::makeWithSeconds(2.5));
    EXPECT_EQ(a.endTime(), b.endTime());
    EXPECT_DOUBLE_EQ(a.endTimeSec(), 3.5);
    EXPECT_DOUBLE_EQ(b.endTimeSec(), 3.5);
    EXPECT_DOUBLE_EQ(a.endTime().seconds(), 3.5);
    // The defaults, and the uuid as the dump's name.
    EXPECT_EQ(a.minDisplayWidth(), 1.0f);
    EXPECT_EQ(a.maxDisplayWidth(), std::numeric_limits<float>::max());
    a.setUuid("S-1");
    EXPECT_EQ(a.accessibilityIdentifier(), "S-1");
    EXPECT_EQ(a.addMarkAtTime(0, 1), -1);
    EXPECT_FALSE(a.isTimeMarked(0));
}

TEST_F(TimeLineObjectTest, MusicBarRedrawsOnlyOnASizeChange) {
    auto bar = std::make_shared<ZYRVETimeLineAudioObject>(vetimelineobjtest::music("M-1", "Dawn", 3, 20));
    EXPECT_EQ(bar->uuid(), "M-1");
    EXPECT_DOUBLE_EQ(bar->startTimeSec(), 3);
    EXPECT_DOUBLE_EQ(bar->playbackDurationSec(), 20);
    EXPECT_EQ(bar->minDisplayWidth(), 0);
    EXPECT_EQ(bar->songNameLabel()->text(), "Dawn");
    // Black until its first size change.
    EXPECT_EQ(bar->backgroundColor(), ui::Color::black());
    bar->setFrame({0, 0, 300, 25});
    EXPECT_EQ(bar->backgroundColor(), UIColorZYRUIKit::colorWithR(2, 109, 181, 0.5));
    auto fitted = bar->songNameLabel()->frame();
    EXPECT_EQ(fitted.x(), 4);
    EXPECT_EQ(fitted.y(), 0);
    EXPECT_EQ(fitted.height(), 25);
    // A longer name is fitted at the next size change, not at a move.
    bar->updateWithMusicSegment(vetimelineobjtest::music("M-1", "A much longer song name", 3, 20));
    bar->setFrame({50, 0, 300, 25});
    EXPECT_EQ(bar->songNameLabel()->frame(), fitted);
    bar->setFrame({50, 0, 310, 25});
    EXPECT_GT(bar->songNameLabel()->frame().width(), fitted.width());
}

TEST_F(TimeLineObjectTest, MusicBarColourAndLabelReadBackInARenderedImage) {
    auto backdrop = std::make_shared<ui::View>(ui::Rect{0, 0, 400, 100});
    backdrop->setBackgroundColor(ui::Color::white());
    auto bar = std::make_shared<ZYRVETimeLineAudioObject>(vetimelineobjtest::music("M-2", "WWWWWW", 0, 10));
    backdrop->addSubview(bar);
    bar->setFrame({20, 40, 300, 25});
    showView(backdrop);
    render();
    // The bar at alpha 0.5 over white.
    ui::Color blend(0.5 + 0.5 * 2 / 255.0, 0.5 + 0.5 * 109 / 255.0, 0.5 + 0.5 * 181 / 255.0, 1);
    EXPECT_LT(colorDistance(pixelAt({300, 52}), blend), 0.03);
    // Left of the label only the bar; inside it white text.
    EXPECT_LT(colorDistance(pixelAt({22, 52}), blend), 0.03);
    auto label = bar->songNameLabel()->frame();
    int bright = 0;
    for (double x = 20 + label.x(); x < 20 + label.maxX(); x += 1)
        if (colorDistance(pixelAt({x, 52}), ui::Color::white()) < 0.1) ++bright;
    EXPECT_GT(bright, 0);
}

}  // namespace
