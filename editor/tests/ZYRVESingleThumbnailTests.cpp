// The thumbnail records on the real decoder and photo library: a 16 s clip
// written here with libx264, frames over spans and spacings, cancelled, of a
// clip claiming 10⁹ s; photos by picture, by library asset and by URL; the
// engine's cached thumbnails; the waveform record on the main queue.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "VEKernel/Thumbnail/VEThumbnailParameters.h"
#include "ZYRMidware/ZYRDispatch.h"
#include "av/ImageGenerator.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEInResource.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/Image.h"

namespace single_thumbnail_tests {

using Thumb = std::shared_ptr<ZYRVESingleThumbnail>;

// 16 s at 30 a second, 160 × 90: fitted into 320 × 87 it is 155 × 87.
constexpr int kFrames = 480;

// Made on the first call and kept for the whole process, so all tests share one directory. clip()
// calls this while building its own path, which means the directory is finished first and, as
// statics are destroyed in reverse order, goes last.
const fnd::testing::TempDir& folder() {
    static fnd::testing::TempDir dir;
    return dir;
}
// Encoded once, on first use; later calls only hand back the path. A failed write is therefore
// reported in whichever test happened to ask first.
const std::string& clip() {
    static const std::string path = [] {
        std::string p = folder().path() + "/sixteen seconds.mov";
        // The grey level runs from 30 to 229 and starts again at frame 200, so it fits a byte. 480
        // frames at 30 a second make the 16 s.
        EXPECT_TRUE(avtest::writeGreyClip(p, kFrames, [](int i) { return std::uint8_t(30 + i % 200); }, 160, 90));
        return p;
    }();
    return path;
}

// The records as they come, with whether any came on the main thread.
struct Collector {
    // Guards records and onMain, which the delivering thread writes while the test thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Thumb> records;
    bool onMain = false;

    // The callback keeps a pointer to this Collector, so the Collector must outlive the last
    // delivery.
    ZYRVESingleThumbnail::Out out() {
        return [this](Thumb t) {
            std::lock_guard lock(mutex);
            // Once true it stays true: a single delivery on the main thread is enough to show.
            onMain = onMain || fnd::RunLoop::isMainThread();
            records.push_back(std::move(t));
            changed.notify_all();
        };
    }
    // Copies the list under the lock, so a test can walk it without holding up deliveries. Must
    // not be called with the mutex already held, since the mutex is not recursive.
    std::vector<Thumb> taken() {
        std::lock_guard lock(mutex);
        return records;
    }
};

// Waits until the generator has served everything queued before (its
// batches run in order; a time asked after them answers last).
void waitForBatches(av::AssetImageGenerator& generator) {
    dispatch::Semaphore served;
    // The outcome is ignored: a picture, a failure or a cancellation all signal. Only the moment
    // of the answer counts, as it shows that the earlier batches are done.
    generator.generateCGImagesAsynchronouslyForTimes(
        {av::Time::zero()}, [&](const av::Time&, const ui::ImagePtr&, const av::Time&, av::AssetImageGenerator::Result,
                                const fnd::Error&) { served.signal(); });
    // A fatal assertion leaves only this helper; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(served.wait(30));
}

class ZYRVESingleThumbnailTest : public fnd::testing::AppTest {};

TEST_F(ZYRVESingleThumbnailTest, FramesOverASpanAtASpacing) {
    // The expected times start at the span's start and stop short of its end: 10 s by 0.5 gives 20
    // times, 0 to 9.5, and 4 s from 12 gives 8, the last at 15.5.
    const struct {
        double start, duration, spacing;
        std::vector<double> seconds;
    } cases[] = {
        {0, 10, 0.5, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5}},
        {12, 4, 0.5, {12, 12.5, 13, 13.5, 14, 14.5, 15, 15.5}},
        {0, 0.7, 0.5, {0}},  // n = 1, step 0.7
        {0, 0.3, 0.5, {0}},  // shorter than the spacing
        {3, 0, 0.5, {3}},
        {3, 0, 0, {3}},      // no duration: the start whatever the spacing
        {0, 5, 0, {}},       // no spacing: nothing, but a generator
    };
    for (const auto& c : cases) {
        Collector got;
        auto generator = ZYRVESingleThumbnail::MockThumbnailForVideo(clip(), c.start, c.duration, c.spacing, got.out());
        ASSERT_TRUE(generator);
        waitForBatches(*generator);
        const auto records = got.taken();
        // Fatal, because the loop below indexes c.seconds by the position in records.
        ASSERT_EQ(records.size(), c.seconds.size()) << c.start << " + " << c.duration << " by " << c.spacing;
        EXPECT_FALSE(got.onMain);
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto& r = *records[i];
            EXPECT_NEAR(r.timeSec(), c.seconds[i], 1e-9);
            // The index is the low 32 bits of the time's value, read as a signed number.
            EXPECT_EQ(r.index(), std::int32_t(std::uint32_t(r.time().value)));
            ASSERT_TRUE(r.image());
            // 160 × 90 fitted to a height of 87 is 160 · 87 / 90 = 154.67 wide, which becomes a
            // whole 155.
            EXPECT_EQ(r.thumbnailSize(), ui::Size(155, 87));
            EXPECT_EQ(r.image()->pixelWidth(), 155);
        }
    }
}

TEST_F(ZYRVESingleThumbnailTest, NoURLOrNoAssetGivesNoGenerator) {
    Collector got;
    EXPECT_FALSE(ZYRVESingleThumbnail::MockThumbnailForVideo("", 0, 10, 0.5, got.out()));
    EXPECT_FALSE(ZYRVESingleThumbnail::MockThumbnailForVideo(folder().path() + "/none.mov", 0, 10, 0.5, got.out()));
    // No wait is needed before looking: neither call returned a generator that could still
    // deliver.
    EXPECT_TRUE(got.taken().empty());
}

// The first record holds the generator's thread while the caller cancels:
// nothing comes after it, and what came stays.
TEST_F(ZYRVESingleThumbnailTest, CancellingStopsFurtherRecords) {
    Collector got;
    dispatch::Semaphore first, release;
    auto generator = ZYRVESingleThumbnail::MockThumbnailForVideo(clip(), 0, 10, 0.5, [&](Thumb t) {
        got.out()(std::move(t));
        // True for the first record only. Blocking here keeps the generator in the middle of its
        // batch, with 19 of the 20 times still to come.
        if (got.taken().size() == 1) {
            first.signal();
            release.wait(30);
        }
    });
    ASSERT_TRUE(generator);
    ASSERT_TRUE(first.wait(30));
    // Must come before the release; the other way round, further frames could slip out before the
    // cancellation and the count of 1 would depend on timing.
    generator->cancelAllCGImageGeneration();
    release.signal();
    // Asked after the cancellation, so its answer shows that the cancelled batch has run out and
    // the count is final.
    waitForBatches(*generator);
    EXPECT_EQ(got.taken().size(), 1u);
}

// A length the file overstates: its real pictures, the times past them
// unread, and no list of two thousand million times.
TEST_F(ZYRVESingleThumbnailTest, AClipClaimingAThousandMillionSecondsGivesItsRealFrames) {
    // Writes the clip before memory is measured, so that the encoder's own use is not counted as
    // growth.
    clip();
    const long before = fnd::testing::residentBytes();
    Collector got;
    // 1e9 s by 0.5 would be 2e9 times, gigabytes if listed up front. The clip's real 16 s give 32
    // records, the last at 15.5.
    auto generator = ZYRVESingleThumbnail::MockThumbnailForVideo(clip(), 0, 1e9, 0.5, got.out());
    ASSERT_TRUE(generator);
    waitForBatches(*generator);
    const auto records = got.taken();
    ASSERT_EQ(records.size(), 32u);
    EXPECT_NEAR(records.back()->timeSec(), 15.5, 1e-9);
    if (fnd::testing::residentSizeIsMeasurable()) {
        // The bound is 64 MiB, far below what a full list of times would take.
        EXPECT_LT(fnd::testing::residentBytes() - before, 64L << 20) << "resident memory grew";
    }
}

TEST_F(ZYRVESingleThumbnailTest, PhotoThumbnailsComeBeforeTheCallReturns) {
    // The height is brought to 87 and the width follows: 160 · 87 / 120 = 116 and 120 · 87 / 160 =
    // 65.25. The fraction stays here, unlike the video frames' whole 155.
    const struct {
        int width, height;
        ui::Size size;
    } cases[] = {{160, 120, {116, 87}}, {87, 87, {87, 87}}, {120, 160, {65.25, 87}}};
    for (const auto& c : cases) {
        std::optional<Thumb> got;
        ZYRVESingleThumbnail::MockThumbnailForImage(ui::Image::solid(ui::Color(1, 0, 0), ui::Size(c.width, c.height)),
                                                    [&](Thumb t) { got = std::move(t); });
        // Checked with no wait in between, so a record delivered later would fail here.
        ASSERT_TRUE(got) << c.width << " × " << c.height;
        EXPECT_EQ((*got)->thumbnailSize(), c.size);
        EXPECT_EQ((*got)->index(), 0);
        EXPECT_EQ((*got)->time(), (ZYRVEMediaTime{0, 600}));
        EXPECT_TRUE((*got)->image());
    }
    bool called = false;
    ZYRVESingleThumbnail::MockThumbnailForImage(ui::ImagePtr{}, [&](Thumb) { called = true; });
    EXPECT_FALSE(called) << "no picture, no record";
}

// Library URLs: a video's frames, a photo's record (the library's square
// thumbnail), an unknown asset nothing.
TEST_F(ZYRVESingleThumbnailTest, LibraryURLsAreLookedUpFirst) {
    auto library = photos::Library::shared();
    fnd::OptionalError error;
    const auto video = library->writeVideoAtPath(clip(), &error);
    // The message is evaluated only when the assertion fails, so error is not dereferenced after a
    // successful write.
    ASSERT_TRUE(video) << error->description();
    // Twice as wide as high on purpose: fitted to 87 it would be 174 × 87, so the 87 × 87 expected
    // below can only be a square thumbnail.
    const auto photo = library->writeImageData(ui::Image::solid(ui::Color(0, 1, 0), ui::Size(200, 100))->pngData(),
                                               "PNG", &error);
    ASSERT_TRUE(photo) << error->description();

    Collector frames;
    ZYRVESingleThumbnail::MockThumbnail(video->url, 2, 0.5, frames.out());
    {
        // The predicate reads records directly because wait_for holds the mutex while calling it;
        // taken() would lock it a second time. The braces release the lock before the next part.
        std::unique_lock lock(frames.mutex);
        ASSERT_TRUE(frames.changed.wait_for(lock, std::chrono::seconds(30), [&] { return frames.records.size() == 4; }));
        EXPECT_NEAR(frames.records.back()->timeSec(), 1.5, 1e-9);
    }

    Collector pictures;
    ZYRVESingleThumbnail::MockThumbnail(photo->url, 2, 0.5, pictures.out());
    // Shares the Collector with the photo, so a record for the unknown asset would raise the count
    // to 2.
    ZYRVESingleThumbnail::MockThumbnail("assets-library://asset/asset.MOV?id=NO-SUCH&ext=MOV", 2, 0.5,
                                        pictures.out());
    library->queue()->sync([] {});  // both answers are in
    const auto records = pictures.taken();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->thumbnailSize(), ui::Size(87, 87));
    EXPECT_EQ(records[0]->index(), 0);
}

struct FileResource : ZYRVEInResource {
    std::string url;
    std::uint32_t veLocationType() const override { return 2; }
    std::uint32_t veResourceType() const override { return 1; }
    std::string veAccessUrl() const override { return url; }
    // The true length of clip(), so the range set in the test below lies inside the source.
    double vePlaybackDuration() const override { return 16; }
};

TEST_F(ZYRVESingleThumbnailTest, AClipsFramesCoverItsOwnRange) {
    auto source = std::make_shared<FileResource>();
    // The file name contains a space, which goes into the URL unescaped.
    source->url = "file://" + clip();
    ZYRVEClipModel model;
    model.setSourceObject(source);
    // 12 to 14 by 0.5 gives four frames, 12 to 13.5: the times count from the start of the source,
    // not of the clip's range.
    model.setClipStartTime(12);
    model.setClipEndTime(14);
    Collector got;
    ZYRVESingleThumbnail::MockThumbnailForClip(model, 0.5, got.out());
    std::unique_lock lock(got.mutex);
    ASSERT_TRUE(got.changed.wait_for(lock, std::chrono::seconds(30), [&] { return got.records.size() == 4; }));
    EXPECT_NEAR(got.records.front()->timeSec(), 12, 1e-9);
    EXPECT_NEAR(got.records.back()->timeSec(), 13.5, 1e-9);
}

TEST_F(ZYRVESingleThumbnailTest, TheEnginesCachedThumbnailDecodes) {
    // The encoded picture, the origin size and the thumbnail size all differ, so a record that
    // mixed them up would show.
    VEThumbnailParameters param;
    param.index = 7;
    param.originSize = {1920, 1080};
    param.originData = ui::Image::solid(ui::Color(0, 0, 1), ui::Size(64, 36))->jpegData(0.8);
    const ZYRVESingleThumbnail record(param, {155, 87}, "section-1");
    ASSERT_TRUE(record.image());
    EXPECT_EQ(record.image()->pixelWidth(), 64);
    EXPECT_EQ(record.index(), 7);
    EXPECT_EQ(record.originSize(), ui::Size(1920, 1080));
    EXPECT_EQ(record.thumbnailSize(), ui::Size(155, 87));
    EXPECT_EQ(record.uuid(), "section-1");

    param.originData = {1, 2, 3};
    EXPECT_FALSE(ZYRVESingleThumbnail(param, {}, "").image()) << "bytes that do not decode give no picture";
}

TEST_F(ZYRVESingleThumbnailTest, SetTimeRecomputesTheSeconds) {
    ZYRVESingleThumbnail record;
    record.setTime({900, 600});
    EXPECT_EQ(record.timeSec(), 1.5);
    // A default time must bring the seconds back to 0 and not leave the 1.5 from before.
    record.setTime({});
    EXPECT_EQ(record.timeSec(), 0);
}

// Rendered on the class's queue (held busy here: nothing comes), handed
// over on the main queue.
TEST_F(ZYRVESingleThumbnailTest, TheAudioRecordArrivesOnTheMainQueue) {
    const std::string song = home() + "/tone.wav";
    ASSERT_TRUE(avtest::writeToneWav(song, 1));
    auto queue = ZYRDispatch::sharedInstance()->getDispatchQueueWithName("ZYRVESingleThumbnail_dispatch_queue");
    dispatch::Semaphore held, release;
    // The block uses both semaphores by reference and occupies the queue until release is
    // signalled, or for 30 s at most.
    queue->async([&] {
        held.signal();
        release.wait(30);
    });
    // The block must be running before the record is asked for, or the check that nothing comes
    // would prove little.
    ASSERT_TRUE(held.wait(30));
    std::optional<Thumb> got;
    bool onMain = false;
    // got and onMain need no lock: the record is handed over on the main queue, which this same
    // thread pumps.
    ZYRVESingleThumbnail::MockAudioLog(song, 50, [&](Thumb t) {
        onMain = fnd::RunLoop::isMainThread();
        got = std::move(t);
    });
    fnd::testing::pumpMain();
    EXPECT_FALSE(got) << "rendered behind the queue's earlier work";
    release.signal();
    // Pumping is what lets the record in; blocking this thread on a semaphore would keep the main
    // queue from running.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return got.has_value(); }, 30));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE((*got)->image());
    EXPECT_EQ((*got)->thumbnailSize(), (*got)->image()->size());
    EXPECT_EQ((*got)->index(), 0);
    EXPECT_EQ((*got)->time(), (ZYRVEMediaTime{0, 600}));

    bool called = false;
    ZYRVESingleThumbnail::MockAudioLog(clip(), 50, [&](Thumb) { called = true; });  // no sound: no picture
    ZYRVESingleThumbnail::MockAudioLog(home() + "/none.wav", 50, [&](Thumb) { called = true; });
    // First let the queue finish both requests, then run what they may have posted to the main
    // queue. In the reverse order a late callback would go unseen.
    queue->sync([] {});
    fnd::testing::pumpMain();
    EXPECT_FALSE(called);
}

}  // namespace single_thumbnail_tests
