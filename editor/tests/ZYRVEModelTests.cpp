// The editor's models: a resource record answers its fields through the
// interface, a clip's length is never negative and its copy is a new clip
// of the same span over the same source.

#include <gtest/gtest.h>

#include <memory>

#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVESingleThumbnail.h"

namespace {

TEST(VEModelTest, ARecordAnswersItsFieldsThroughTheInterface) {
    const auto model = std::make_shared<ZYRVEModel>(ZYRVELocationTypeBundle, ZYRVEResourceTypeAudio,
                                                    "file:///bundle/song.m4a", 42.5);
    // Reads go through a const reference to the base while the setters below act on the model, so
    // the new values must show through the same reference.
    const ZYRVEInResource& resource = *model;
    // Plain numbers on purpose: they pin the values behind the names, 4 for bundle, 3 for audio, 1
    // for video and 2 for local.
    EXPECT_EQ(resource.veLocationType(), 4u);
    EXPECT_EQ(resource.veResourceType(), 3u);
    EXPECT_EQ(resource.veAccessUrl(), "file:///bundle/song.m4a");
    EXPECT_DOUBLE_EQ(resource.vePlaybackDuration(), 42.5);
    model->setType(ZYRVEResourceTypeVideo);
    model->setLocationType(ZYRVELocationTypeLocal);
    EXPECT_EQ(resource.veResourceType(), 1u);
    EXPECT_EQ(resource.veLocationType(), 2u);
}

TEST(VEClipModelTest, DurationIsNeverNegative) {
    struct Case {
        double start, end, duration;
    };
    // From 5 to 3 would be -2 and is given as 0. A negative start is not clamped itself: -1 to 1
    // is 2.
    for (const auto& c : {Case{2, 7.5, 5.5}, Case{5, 5, 0}, Case{5, 3, 0}, Case{-1, 1, 2}}) {
        ZYRVEClipModel clip;
        clip.setClipStartTime(c.start);
        clip.setClipEndTime(c.end);
        EXPECT_DOUBLE_EQ(clip.clipDuration(), c.duration) << c.start << " to " << c.end;
        // Both names for the length must agree, also in the clamped case.
        EXPECT_DOUBLE_EQ(clip.duration(), c.duration);
    }
}

TEST(VEClipModelTest, ACopySharesTheSourceAndDropsNumberAndThumbnails) {
    const auto source = std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, "assets-library://v", 30);
    ZYRVEClipModel clip;
    clip.setSourceObject(source);
    clip.setTimelineID(7);
    clip.setClipStartTime(3);
    clip.setClipEndTime(9);
    // A thumbnail and a number other than 0 are set first, so that their absence from the copy
    // means something.
    clip.setThumbnails({std::make_shared<ZYRVESingleThumbnail>()});

    const auto copy = clip.copy();
    ASSERT_TRUE(copy);
    // The same object by address: the copy shares the source and does not duplicate it.
    EXPECT_EQ(copy->sourceObject().get(), source.get());
    EXPECT_DOUBLE_EQ(copy->clipStartTime(), 3);
    EXPECT_DOUBLE_EQ(copy->clipEndTime(), 9);
    EXPECT_EQ(copy->timelineID(), 0);
    EXPECT_TRUE(copy->thumbnails().empty());
    // The original keeps its own.
    EXPECT_EQ(clip.timelineID(), 7);
    EXPECT_EQ(clip.thumbnails().size(), 1u);
}

}  // namespace
