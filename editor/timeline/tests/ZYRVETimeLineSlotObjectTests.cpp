// The template-slot object: the placeholder of an empty slot, the strip of a
// filled one spread over its clip's content, highlight and selection acting
// only on a change, the drag picture and the length text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/timeline/ZYRVETimeLineSlotObject.h"
#include "editor/timeline/tests/ZYRVETimeLineObjectTestSupport.h"
#include "ui/testing/ScreenTest.h"

namespace {

using vetimelineobjtest::record;

// Builds slot objects from hand-made slot data and checks the views and values they expose. The
// fixture's slot() supplies the model, initWithSlotInfo() turns it into an object, and each screen
// test then drives that object through frames, thumbnails, highlight or selection. A counting
// delegate records selection reports, so a repeated call can be told from a real change. The
// length text is checked apart from the fixture, since it is a static function of the seconds
// alone.
struct SlotSelectionCalls : ZYRVETimeLineObjectDelegate {
    int calls = 0;
    // Selecting and deselecting both count, whatever the arguments, so a test compares totals.
    void objectSelected(const std::string&, bool) override { ++calls; }
};

class SlotObjectTest : public ui::testing::ScreenTest {
protected:
    // A slot of `duration` at 4 s; with a clip, from 2 s for 8 s of a 30 s source.
    static std::shared_ptr<ZYRVETemplateSlotObject> slot(double duration, bool filled) {
        auto s = std::make_shared<ZYRVETemplateSlotObject>();
        s->setUuid("SLOT-1");
        s->setTemplateSegment(std::make_shared<ZYRVETemplateSegment>(0, 4, duration));
        if (filled) {
            auto source = std::make_shared<ZYRVEModel>();
            source->setDuration(30);
            auto clip = std::make_shared<ZYRVEClipModel>();
            clip->setSourceObject(source);
            // The content runs from 2 to 10 s, so it is 8 s long whatever `duration` the slot
            // itself has.
            clip->setClipStartTime(2);
            clip->setClipEndTime(10);
            s->setClipInfo(clip);
        }
        return s;
    }
};

TEST_F(SlotObjectTest, AnEmptySlotShowsOnlyItsPlaceholder) {
    auto object = ZYRVETimeLineSlotObject::initWithSlotInfo(slot(5, false));
    // Stops the test here on a null object, as the lines below dereference it.
    ASSERT_TRUE(object);
    EXPECT_EQ(object->uuid(), "SLOT-1");
    EXPECT_EQ(object->minDisplayWidth(), 70);
    EXPECT_DOUBLE_EQ(object->startTimeSec(), 4);
    EXPECT_DOUBLE_EQ(object->playbackDurationSec(), 5);
    EXPECT_EQ(object->srcDuration(), 0);
    EXPECT_FALSE(object->hasContent());
    // Without a clip there is no drag picture, and the move recogniser below is disabled to match.
    EXPECT_FALSE(object->getContentView());
    EXPECT_FALSE(object->placeholderView()->isHidden());
    EXPECT_TRUE(object->thumbnailView()->isHidden());
    EXPECT_EQ(object->placeholderLabel()->text(), "00:05.0");
    EXPECT_TRUE(object->selectView()->isHidden());
    EXPECT_FALSE(object->selectView()->canRangeSelect());
    EXPECT_FALSE(object->moveGR()->isEnabled());
    EXPECT_DOUBLE_EQ(object->moveGR()->minimumPressDuration, 0.3);
}

TEST_F(SlotObjectTest, AFilledSlotShowsItsClipsStripOverTheContent) {
    auto object = ZYRVETimeLineSlotObject::initWithSlotInfo(slot(8, true));
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->hasContent());
    EXPECT_DOUBLE_EQ(object->contentStartClipSec(), 2);
    EXPECT_DOUBLE_EQ(object->contentDurationSec(), 8);
    EXPECT_EQ(object->srcDuration(), 30);
    EXPECT_TRUE(object->placeholderView()->isHidden());
    EXPECT_FALSE(object->thumbnailView()->isHidden());
    std::vector<std::shared_ptr<ZYRVESingleThumbnail>> records;
    // One record a second from 0 to 12 s, more than the content on both sides, so a strip that
    // ignored the clip's start would show the wrong pictures.
    for (int i = 0; i <= 12; ++i) {
        records.push_back(record(i, i, {30, 30}));
        object->addThumbnail(records.back());
    }
    // 120 points hold four 30-point tiles, and 8 s / 4 puts them 2 s apart.
    object->setFrame({0, 0, 120, 30});
    step(0.01);
    // Four tiles spread over 8 s of content from 2 s: 2, 4, 6, 8.
    const auto& tiles = object->thumbnailImageViewArray();
    // Must hold before the loop indexes the tiles.
    ASSERT_EQ(tiles.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tiles[i]->image(), records[2 + 2 * i]->image()) << i;
        EXPECT_EQ(tiles[i]->superviewPtr(), object->thumbnailView().get());
    }
    // Halfway along 120 points is half of 8 s. The result counts from the content's start, so the
    // clip's own 2 s are not added.
    EXPECT_DOUBLE_EQ(object->getContentTimeByUIOffset(60), 4);

    // The drag picture: at most 16:9 of the height, the first record, the length text.
    object->setFrame({0, 0, 300, 90});
    auto picture = object->getContentView();
    ASSERT_TRUE(picture);
    // 90 * 16 / 9 = 160, narrower than the object's 300 points, so the ratio sets the width.
    EXPECT_EQ(picture->frame(), ui::Rect(0, 0, 160, 90));
    // The first record added is used, even though it lies before the content's start at 2 s.
    EXPECT_EQ(picture->backgroundImageView()->image(), records[0]->image());
    EXPECT_EQ(picture->timeLabel()->text(), "00:08.0");
    object->setFrame({0, 0, 100, 90});
    // Here the object is narrower than 160 points, so its own width wins.
    EXPECT_EQ(object->getContentView()->frame(), ui::Rect(0, 0, 100, 90));
}

TEST_F(SlotObjectTest, HighlightSelectionAndFrameActOnlyOnAChange) {
    auto object = ZYRVETimeLineSlotObject::initWithSlotInfo(slot(5, true));
    ASSERT_TRUE(object);
    object->setFrame({0, 0, 150, 55});
    showView(object);
    object->setHighLight(true);
    EXPECT_EQ(object->thumbnailView()->layer()->borderColor(), ui::Color(1.0, 0.945, 0.231, 1));
    // Red serves as a marker: a second setHighLight(true) that did any work would paint over it.
    object->thumbnailView()->layer()->setBorderColor(ui::Color::red());
    object->setHighLight(true);
    EXPECT_EQ(object->thumbnailView()->layer()->borderColor(), ui::Color::red());
    object->setHighLight(false);
    EXPECT_EQ(object->thumbnailView()->layer()->borderColor(), ui::Color::white());
    EXPECT_EQ(object->placeholderView()->layer()->borderColor(), object->placeholderLabel()->textColor());

    // The same trick for the frame: the marker text survives an equal frame and is replaced once
    // the width changes.
    object->placeholderLabel()->setText("stale");
    object->setFrame({0, 0, 150, 55});
    EXPECT_EQ(object->placeholderLabel()->text(), "stale");
    object->setFrame({0, 0, 160, 55});
    // The text gives the slot's 5 s, not the 8 s of its clip.
    EXPECT_EQ(object->placeholderLabel()->text(), "00:05.0");

    auto calls = std::make_shared<SlotSelectionCalls>();
    object->setTimelineDelegate(calls);
    object->setSelected(true);
    object->setSelected(true);
    // Two identical selections give one report; the deselection below brings the total to 2.
    EXPECT_EQ(calls->calls, 1);
    EXPECT_EQ(object->layer()->cornerRadius(), 5);
    EXPECT_FALSE(object->selectView()->isHidden());
    EXPECT_FLOAT_EQ(object->selectView()->length(), 160);
    settle();
    object->setSelected(false);
    EXPECT_EQ(calls->calls, 2);
    EXPECT_EQ(object->layer()->cornerRadius(), 0);
    // The corner radius is checked straight after deselecting, the hidden select view only once
    // the screen has settled.
    settle();
    EXPECT_TRUE(object->selectView()->isHidden());
}

TEST(ZYRVETimeLineSlotObject, LengthTextIsRoundedBeforeTheMinutesAreTaken) {
    struct Case {
        double seconds;
        const char* text;
    };
    // 59.96 rounds to 60.0 first and so becomes 01:00.0; taking the minutes first would give
    // 00:60.0. Minutes run past 99 without turning into hours. 6075.25 leaves 15.25 s after 101
    // minutes, an exact half that must round up to 15.3.
    for (const auto& c : std::vector<Case>{{0, "00:00.0"},
                                           {5, "00:05.0"},
                                           {59.94, "00:59.9"},
                                           {59.96, "01:00.0"},
                                           {75.3, "01:15.3"},
                                           {5999.96, "100:00.0"},
                                           {6000, "100:00.0"},
                                           {6075.25, "101:15.3"}})
        EXPECT_EQ(ZYRVETimeLineSlotObject::durationToString(c.seconds), c.text) << c.seconds;
}

}  // namespace
