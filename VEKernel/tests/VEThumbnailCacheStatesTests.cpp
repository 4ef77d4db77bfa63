// The preparation, the strip and file steps and the cache states of the
// thumbnail machine, each driven on its own with the context's fields set
// as the judge or the enumerations would set them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <variant>

#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Thumbnail/VEAppendToCacheState.h"
#include "VEKernel/Thumbnail/VECopyPhotoThumbnailState.h"
#include "VEKernel/Thumbnail/VECopyVideoThumbnailState.h"
#include "VEKernel/Thumbnail/VESampleComposeState.h"
#include "VEKernel/Thumbnail/VEThumbReadyState.h"
#include "VEKernel/Thumbnail/VEWriteFileState.h"
#include "VEKernel/tests/VEThumbnailStatesTestSupport.h"
#include "av/Asset.h"
#include "av/ImageGenerator.h"
#include "fnd/Format.h"

using namespace vethumbstates;

namespace {

// Makes a flat 16 by 8 picture with the same value, level/255, in red, green and blue. Tests give
// different frames different levels, so 40 becomes about 0.157 and 255 would be full white.
std::vector<std::uint8_t> jpegOfGrey(int level) {
    const double v = level / 255.0;
    return ui::Image::solid(ui::Color(v, v, v, 1), ui::Size{16, 8}, 1)->jpegData(0.0);
}

// Takes the bytes by value and moves them into the record, so a freshly encoded picture passed
// straight in is not copied again.
VEThumbnailParametersPtr entry(int index, std::vector<std::uint8_t> data) {
    auto p = std::make_shared<VEThumbnailParameters>();
    p->index = index;
    p->originData = std::move(data);
    return p;
}

// The index is written without leading zeros: 7 gives 7.jpeg and 11 gives 11.jpeg. As text,
// 10.jpeg sorts before 2.jpeg, so beyond ten frames a sorted folder listing is not in frame order.
// The tests that compare whole listings stay at three files.
std::string frameFile(const std::string& folder, int index) {
    return fnd::files::join(folder, fnd::format("%ld.jpeg", long(index)));
}

}  // namespace

// ---- The preparation.

class ThumbReadyStateTest : public ThumbnailTest {};

TEST_F(ThumbReadyStateTest, FewerThanTenVideosGetAllTheirStripsDuringThePreparation) {
    std::vector<photos::Asset> videos;
    for (int i = 0; i < 3; ++i) videos.push_back(addVideo(fnd::format("clip%ld.mov", long(i)), 6, [](int) { return 120; }));
    // A photo is not a video: the filter leaves it out.
    library->writeImageData(jpegOfGrey(100), "JPG", nullptr);
    // The slot named here is where the run is expected to end up, and stepsOf counts the steps it
    // gets.
    makeContext({Slot::SampleEnumerate});
    run(Slot::Prepare);

    // The count and the index must agree at the end: three videos found and three passed, which is
    // what makes prepareComplete() 1 below.
    EXPECT_EQ(context->countOfProperties, 3);
    EXPECT_EQ(context->indexOfProperties, 3);
    EXPECT_EQ(context->allProperties.size(), 3u);
    EXPECT_FLOAT_EQ(context->prepareComplete(), 1.0f);
    EXPECT_EQ(observer->initials.load(), 1);
    EXPECT_EQ(stepsOf(Slot::SampleEnumerate), 1);  // the pass goes on from there
    for (const auto& video : videos) {
        // The strip is looked up by the UUID taken from the video's URL, the same name the
        // preparation has to give the file. A change to either side of that naming makes the load
        // return nothing here.
        const auto strip = ui::Image::fromFile(
            fnd::files::join(context->sampleThumbnailDirectory(), VEHelper::UUIDFromURL(video.url) + ".jpeg"), 1);
        ASSERT_TRUE(strip) << video.url;
        // The strip is five times the required width, and the fraction is cut off, not rounded: a
        // width of 100.3 gives 501.5 and so 501 pixels.
        EXPECT_EQ(strip->pixelWidth(), int(std::floor(context->requireTotalW() * 5)));
        EXPECT_EQ(strip->pixelHeight(), 40);
    }
    // The photo folder has to be there after the preparation although the only photo was filtered
    // out. The photo test at the end skips the preparation and so makes the folder by hand.
    EXPECT_TRUE(fnd::files::isDirectory(context->photoDirectory()));
}

TEST_F(ThumbReadyStateTest, EndsWithNoVideosWhenTheLibraryHasNoneOrGivesNoAccess) {
    struct Case {
        photos::AuthorizationStatus status;
        bool withVideo;
    };
    // The case without a video has to come first: the library is kept from round to round, so a
    // clip added by a later case would still be there and the authorized pass would find it.
    for (const Case c : {Case{photos::Authorized, false}, Case{photos::Restricted, true}, Case{photos::Denied, true}}) {
        SCOPED_TRACE(int(c.status));
        // Access is opened while the clip is added and set to the case's status afterwards. The
        // empty result then comes from the refused access and not from a clip that never got into
        // the library.
        library->setAuthorizationStatus(photos::Authorized);
        if (c.withVideo) addVideo(fnd::format("clip%ld.mov", long(c.status)), 3, [](int) { return 80; });
        library->setAuthorizationStatus(c.status);
        // A new observer for each round starts its count at zero, so the check for one initial
        // call below does not add up over the three cases.
        observer = std::make_shared<Observer>();
        makeContext({Slot::SampleEnumerate});
        const std::string log = logOf([&] { run(Slot::Prepare); });
        EXPECT_TRUE(context->sortedProperties.empty());
        EXPECT_EQ(context->countOfProperties, 0);
        // With no videos the progress is 0 of 0, and it must still read as finished, or whoever
        // waits for the preparation would never see it end.
        EXPECT_FLOAT_EQ(context->prepareComplete(), 1.0f);
        EXPECT_EQ(observer->initials.load(), 1);
        EXPECT_TRUE(fnd::files::list(context->sampleThumbnailDirectory()).empty());
        // A refusal is final and is logged once, unlike the undecided status in the next test,
        // where the step looks again and logs again.
        EXPECT_EQ(occurrences(log, "This application is not authorized to access photo data."),
                  c.status == photos::Authorized ? 0 : 1);
        // The context is let go before the next round changes the library's status and replaces
        // the observer.
        context.reset();
    }
}

// The step looks at the status, waits half a second on the test's clock and looks again. The test
// moves that clock by hand, so the number of looks depends on advance() and not on real time.
TEST_F(ThumbReadyStateTest, WaitsOnTheClockWhileAccessIsNotDecided) {
    addVideo("clip.mov", 3, [](int) { return 80; });
    library->setAuthorizationStatus(photos::NotDetermined);
    makeContext({Slot::SampleEnumerate});
    const std::string log = logOf([&] {
        // The step's own poll: the one waiting until half a second from now.
        const auto polling = [&] {
            // Counts the waiters due no later than half a second from now. A count above zero
            // means the step has reached its wait and the clock may be moved.
            return clock().waiterCountUntil(clock().now() + fnd::secondsToMicros(0.5)) > 0;
        };
        context->changeState(context->prepareState());
        // The clock must not move before the step is waiting. Otherwise the half second would pass
        // first, the step would then wait for a later moment, and the advance below would not wake
        // it.
        ASSERT_TRUE(fnd::testing::pumpMainUntil(polling, 30));
        // A second start while the step waits is ignored; stop does not block.
        context->prepareState()->start();
        context->prepareState()->stop();
        advance(0.5);
        // After the first half second the status is still undecided, so the step must be found
        // waiting again, with no initial call made yet.
        ASSERT_TRUE(fnd::testing::pumpMainUntil(polling, 30));
        EXPECT_EQ(observer->initials.load(), 0);
        // The status changes before the clock moves, so the look that this advance wakes already
        // finds access granted and the preparation can finish.
        library->setAuthorizationStatus(photos::Authorized);
        advance(0.5);
        waitUntilIdle();
    });
    // One message comes from the first look and one from the look after the first half second. The
    // test asks for at least two and leaves the exact number open.
    EXPECT_GE(occurrences(log, "This application is not authorized to access photo data."), 2);
    EXPECT_EQ(context->countOfProperties, 1);
    EXPECT_EQ(observer->initials.load(), 1);
    // A single step here also shows that the second start during the wait did not set off a second
    // preparation.
    EXPECT_EQ(stepsOf(Slot::SampleEnumerate), 1);
}

TEST_F(ThumbReadyStateTest, AFailingGroupEnumerationEndsTheWaitAndThePreparationGoesOn) {
    // A library whose index cannot be opened (a folder where the file goes) fails its enumeration.
    const std::string root = fnd::files::join(fnd::container::applicationSupportPath(), "PhotoLibrary");
    fnd::files::remove(fnd::files::join(root, "Library.sqlite"));
    fnd::files::createDirectories(fnd::files::join(root, "Library.sqlite"));
    // The library object is made again after the folder has taken the file's place, so it is this
    // new one that meets the unusable index.
    library = std::make_shared<photos::Library>();
    makeContext({Slot::SampleEnumerate});
    const std::string log = logOf([&] { run(Slot::Prepare); });
    EXPECT_NE(log.find("&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&&& error"), std::string::npos) << log;
    EXPECT_EQ(context->countOfProperties, 0);
    // The observer hears of the end even when the enumeration failed. Without that call, whoever
    // waits for the preparation would be stuck.
    EXPECT_EQ(observer->initials.load(), 1);
}

// ---- The sample strip.

class SampleComposeStateTest : public ThumbnailTest {};

// The clip's luma is 40 up to frame 8, 90 from 9, 140 from 19 and 190 from 29. The cuts fall on
// frames 0, 10, 20 and 30, each one frame after a change, so a cut that lands one frame early
// still gives the expected grey.
TEST_F(SampleComposeStateTest, FourFramesOf200PixelsDrawOverlappingByOnePixelAndTheFifthRunWritesTheStrip) {
    // Frame k of the strip is cut at k/4 of the 40-frame clip: four lumas apart.
    const auto video = addVideo("strip.mov", 40, [](int i) { return std::uint8_t(40 + 50 * std::min(3, (i + 1) / 10)); },
                                80, 40);
    std::vector<double> offsets;
    std::vector<std::shared_ptr<ui::Image>> drawn;
    makeContext({Slot::SampleEnumerate}, [&](Slot slot, const std::shared_ptr<VEThumbnailContext>& c)
                                             -> std::shared_ptr<VEThumbState> {
        // Null leaves the slot to makeContext; only the compose state is wrapped here.
        if (slot != Slot::SampleCompose) return nullptr;
        // The first callback runs before the step and the second after it. The offsets therefore
        // start at 0, and the pictures show the canvas with that step's frame already drawn.
        return std::make_shared<Observed<VESampleComposeState>>(
            c, [&](VEThumbnailContext& ctx) { offsets.push_back(ctx.sampleOffset); },
            [&](VEThumbnailContext& ctx) {
                // The fifth run writes the strip and releases the canvas, so there is nothing to
                // copy after it. That is why five offsets but four pictures are collected.
                if (ctx.cgContext) drawn.push_back(ctx.cgContext->makeImage());
            });
    });
    // Works on a copy of the record, so the sizes set below do not change the record itself. Both
    // sizes are two to one, and the frames are enlarged five times without distortion.
    auto property = std::make_shared<VEALAssetParameters>(*record(video));
    property->originSize = ui::Size{40, 20};
    property->increaseSize = ui::Size{200, 100};
    context->setRequireTotalW(159.4f);  // 797 pixels: four frames less three overlaps
    context->sampleProperty = property;
    context->sampleGenerator = context->generatorForProperty(*property);
    context->sampleURL = fnd::files::join(context->sampleThumbnailDirectory(), property->UUID + ".jpeg");
    // The preparation did not run in this test, so the folder that the fifth run writes into is
    // made here.
    fnd::files::createDirectories(context->sampleThumbnailDirectory());
    // Four frames of 200 pixels with three shared pixels need 4 * 200 - 3 = 797. The last frame
    // starts at 597 and ends exactly at the right edge.
    context->cgContext = std::make_unique<ui::ImageContext>(ui::Size{797, 100}, 1.0);
    context->sampleThumbCount = 4;
    // A quarter of the duration is ten frames of this clip, so frame k is cut at k times this
    // step.
    context->sampleStepSeconds = context->sampleGenerator->asset()->duration().seconds() / 4;
    // Registers item 2 as waiting for this UUID, which is what makes the finished strip get
    // reported to the observer.
    context->appendIndexPath(ui::IndexPath::forItem(2, 0), property->UUID);

    const std::string log = logOf([&] { run(Slot::SampleCompose); });
    // The offset grows by 199, the frame width less the shared pixel. The last value, 796, is seen
    // by the run that has no frame left to draw and writes the file.
    EXPECT_EQ(offsets, (std::vector<double>{0, 199, 398, 597, 796}));  // five runs
    ASSERT_EQ(drawn.size(), 4u);
    const ui::Image& strip = *drawn.back();
    // Each frame starts one pixel before the previous one ends.
    for (int k = 0; k < 3; ++k) {
        // The greys are compared near the middle of each frame. Neighbours are 50 apart in the
        // source, and asking for a gap above 20 leaves room for what the video coding changes.
        EXPECT_LT(grey(strip, 199 * k + 100, 50) + 20, grey(strip, 199 * (k + 1) + 100, 50)) << k;
        // For k = 0, pixel 198 still belongs to the first frame and pixel 199 to the second, which
        // was drawn over the first frame's last column. A gap or a wider overlap would show up in
        // one of these two checks.
        EXPECT_EQ(grey(strip, 199 * (k + 1) - 1, 50), grey(strip, 199 * k + 100, 50)) << k;
        EXPECT_EQ(grey(strip, 199 * (k + 1), 50), grey(strip, 199 * (k + 1) + 100, 50)) << k;
    }
    const auto file = ui::Image::fromFile(fnd::files::join(context->sampleThumbnailDirectory(), property->UUID + ".jpeg"), 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pixelWidth(), 797);
    EXPECT_NE(log.find("complete sampleURL=" + context->sampleThumbnailDirectory()), std::string::npos) << log;
    // The cell waiting for it gets it on the main queue; the fields are released.
    ASSERT_EQ(observer->strips.size(), 1u);
    EXPECT_EQ(observer->strips[0].UUID, property->UUID);
    EXPECT_EQ(observer->strips[0].indexPath, ui::IndexPath::forItem(2, 0));
    // The waiting entry is taken out once the strip has been delivered, so the same cell is not
    // served twice.
    EXPECT_FALSE(context->indexPathForUUID(property->UUID));
    EXPECT_FALSE(context->cgContext);
    EXPECT_FALSE(context->sampleGenerator);
    EXPECT_FALSE(context->sampleProperty);
    // The counters go back to zero because the next video's strip starts from these same fields.
    EXPECT_EQ(context->sampleThumbIndex, 0);
    EXPECT_EQ(context->sampleThumbCount, 0);
    EXPECT_EQ(context->sampleOffset, 0);
    EXPECT_EQ(stepsOf(Slot::SampleEnumerate), 1);
}

// ---- The frame files.

class WriteFileStateTest : public ThumbnailTest {
protected:
    // Makes a row as the cache states would queue it, with levels 40, 80, 120 and so on, and
    // creates its folder. The path comes from the context, so makeContext has to be called first.
    VEThumbnailStoreRow row(const std::string& UUID, int count) {
        VEThumbnailStoreRow r{UUID, fnd::files::join(context->fullDirectory(), UUID), {}};
        for (int i = 0; i < count; ++i) r.items.push_back(entry(i, jpegOfGrey(40 * (i + 1))));
        fnd::files::createDirectories(r.folder);
        return r;
    }
    // A row counts as complete when a folder with its UUID exists in a separate directory. The
    // frame folder alone says nothing, since it is there from before the first file is written.
    bool complete(const std::string& UUID) const {
        return fnd::files::isDirectory(fnd::files::join(context->fullCompleteDirectory(), UUID));
    }
};

TEST_F(WriteFileStateTest, ARowOfThreeWritesThreeFilesThenMarksItCompleteThenHandsOverToTheJudge) {
    const std::string UUID = "11111111-2222-3333-4444-555555555555";
    std::vector<std::vector<std::string>> seen;
    makeContext({Slot::Judge}, [&](Slot slot, const std::shared_ptr<VEThumbnailContext>& c) -> std::shared_ptr<VEThumbState> {
        if (slot != Slot::WriteFile) return nullptr;
        return std::make_shared<Observed<VEWriteFileState>>(c, [&, UUID](VEThumbnailContext& ctx) {
            auto names = fnd::files::list(fnd::files::join(ctx.fullDirectory(), UUID));
            // The listing is taken before each run, and the mark is added as a last name, so one
            // list shows both which files exist and whether the row was already marked.
            if (complete(UUID)) names.push_back("complete");
            seen.push_back(names);
        });
    });
    context->arrayOfCacheForStore.push_back(row(UUID, 3));
    // The full pass was on the same video: it moves past it.
    auto property = std::make_shared<VEALAssetParameters>();
    property->UUID = UUID;
    context->fullProperty = property;
    context->fullURL = fnd::files::join(context->fullDirectory(), UUID);
    context->countOfFull = 3;

    const std::string log = logOf([&] { run(Slot::WriteFile); });
    const std::vector<std::vector<std::string>> expected = {
        {}, {"0.jpeg"}, {"0.jpeg", "1.jpeg"}, {"0.jpeg", "1.jpeg", "2.jpeg"},
        {"0.jpeg", "1.jpeg", "2.jpeg", "complete"}};
    // Runs one to three write a file each, the fourth finds no item left and sets the mark, and
    // the fifth finds the queue empty. The mark must come last, or a row cut short would pass for
    // a whole one.
    EXPECT_EQ(seen, expected);  // four runs and a fifth to the judge
    EXPECT_TRUE(complete(UUID));
    EXPECT_EQ(stepsOf(Slot::Judge), 1);
    EXPECT_TRUE(context->arrayOfCacheForStore.empty());
    // The text of the completion message contains the text of the file message, so the first count
    // is 4. Taking away the 1 completion leaves the 3 files.
    EXPECT_EQ(occurrences(log, "writeFileURL=" + context->fullDirectory()) -
                  occurrences(log, "complete writeFileURL=" + context->fullDirectory()),
              3);
    EXPECT_EQ(occurrences(log, "complete writeFileURL=" + context->fullDirectory() + "/" + UUID), 1);
    // The index is moved up to countOfFull and the property and URL are dropped, so the full pass
    // does not cut a video that has just been stored.
    EXPECT_EQ(context->indexOfFull, 3);
    EXPECT_FALSE(context->fullProperty);
    EXPECT_TRUE(context->fullURL.empty());
    EXPECT_EQ(context->withMission([](VEThumbnailMission& m) { return m.indexOfStore; }), 0);
}

// An empty queue is a normal case: the state hands over in its first step and creates nothing on
// disk.
TEST_F(WriteFileStateTest, NothingToWriteGoesToTheJudgeAtOnce) {
    makeContext({Slot::Judge});
    run(Slot::WriteFile);
    EXPECT_EQ(stepsOf(Slot::Judge), 1);
    EXPECT_TRUE(fnd::files::list(context->fullDirectory()).empty());
}

TEST_F(WriteFileStateTest, AFullDiskLeavesTheRowIncompleteAndLoggedUntilALaterRunHasRoom) {
    const std::string UUID = "AAAAAAAA-2222-3333-4444-555555555555";
    makeContext({Slot::Judge});
    // The row is kept so that it can be queued a second time; the queue gets a copy.
    const VEThumbnailStoreRow queued = row(UUID, 3);
    // Writing to /dev/full always fails with the no-space error on Linux. Linking frame 1 to it
    // makes one file of the row fail without filling a real disk, while frames 0 and 2 can still
    // be written.
    ASSERT_EQ(::symlink("/dev/full", frameFile(queued.folder, 1).c_str()), 0);
    context->arrayOfCacheForStore.push_back(queued);
    const std::string log = logOf([&] { run(Slot::WriteFile); });
    EXPECT_FALSE(complete(UUID));
    EXPECT_EQ(occurrences(log, "No space left on device"), 1) << log;
    EXPECT_NE(log.find("is not marked complete"), std::string::npos) << log;
    // The failed row leaves the queue all the same. Keeping it would make the state try the same
    // write again and never reach the judge.
    EXPECT_TRUE(context->arrayOfCacheForStore.empty());

    // Room again: the row made anew is written whole and marked.
    fnd::files::remove(frameFile(queued.folder, 1));
    context->arrayOfCacheForStore.push_back(queued);
    run(Slot::WriteFile);
    EXPECT_TRUE(complete(UUID));
    EXPECT_EQ(fnd::files::list(queued.folder), (std::vector<std::string>{"0.jpeg", "1.jpeg", "2.jpeg"}));
}

TEST_F(WriteFileStateTest, EachRowGoesToItsOwnFolderEvenWhenAMissionHasMovedOn) {
    makeContext({Slot::Judge});
    const std::string a = "AAAAAAAA-0000-0000-0000-000000000001", b = "BBBBBBBB-0000-0000-0000-000000000002";
    context->arrayOfCacheForStore.push_back(row(a, 2));
    context->arrayOfCacheForStore.push_back(row(b, 1));
    // The mission points at another video and a folder that does not exist. The writer has to use
    // the folder stored in the row, because by the time it runs the mission may already be about
    // something else.
    context->withMission([](VEThumbnailMission& m) {
        m.UUIDOfCache = "CCCCCCCC-0000-0000-0000-000000000003";
        m.cacheURL = "/nonexistent";
    });
    run(Slot::WriteFile);
    EXPECT_TRUE(complete(a));
    EXPECT_TRUE(complete(b));
    EXPECT_EQ(fnd::files::list(fnd::files::join(context->fullDirectory(), a)).size(), 2u);
    EXPECT_EQ(fnd::files::list(fnd::files::join(context->fullDirectory(), b)).size(), 1u);
}

// ---- The cache states.

class CacheStatesTest : public ThumbnailTest {
protected:
    // The mission fields as the judge sets them for a video to be cut.
    void collect(const VEALAssetParameters& property, int first, int count, double step) {
        // Here first is the first slot still to be cut and count is the whole number of slots, so
        // 2 and 4 mean that two are left. The one remaining request is what a finished row has to
        // bring down to zero.
        auto generator = context->generatorForProperty(property);
        const std::string folder = fnd::files::join(context->fullDirectory(), property.UUID);
        fnd::files::createDirectories(folder);
        context->withMission([&](VEThumbnailMission& m) {
            m.cacheGenerator = generator;
            m.cacheStepSeconds = step;
            m.indexOfCache = first;
            m.countOfCache = count;
            m.arrayOfCache.clear();
            m.cacheURL = folder;
            m.UUIDOfCache = property.UUID;
            m.countOfRemainingRequest = 1;
        });
    }
    // A cache entry holds either a list of records, for a video, or one record, for a photo. No
    // entry and a photo entry both give an empty list here, so a test fails on the size and not on
    // an exception from std::get.
    std::vector<VEThumbnailParametersPtr> row(const std::string& UUID) {
        const auto entry = context->cacheEntryForUUID(UUID);
        if (!entry || !std::holds_alternative<std::vector<VEThumbnailParametersPtr>>(*entry)) return {};
        return std::get<std::vector<VEThumbnailParametersPtr>>(*entry);
    }
    int remaining() { return context->countOfRemainingRequest(); }
};

TEST_F(CacheStatesTest, AnUrgentRequestAtFrameFiveOfTwentyTakesEffectAfterThatFrame) {
    const auto video = addVideo("twenty.mov", 20, [](int i) { return std::uint8_t(30 + 10 * i); });
    int frames = 0;
    makeContext({Slot::Judge, Slot::WriteFile},
                [&](Slot slot, const std::shared_ptr<VEThumbnailContext>& c) -> std::shared_ptr<VEThumbState> {
                    if (slot != Slot::CopyVideoThumbnail) return nullptr;
                    return std::make_shared<Observed<VECopyVideoThumbnailState>>(c, [&](VEThumbnailContext& ctx) {
                        ++frames;
                        // The kernel asks while the step cuts frame 5.
                        if (ctx.withMission([](VEThumbnailMission& m) { return m.indexOfCache; }) == 5)
                            ctx.startHighestMissionWithURLs({"assets-library://asset/asset.MOV?id=X&ext=MOV"});
                    });
                });
    const auto property = record(video);
    collect(*property, 0, 20, 1.0 / 30);
    const std::string log = logOf([&] { run(Slot::CopyVideoThumbnail); });
    // The callback runs before the step, so the request arrives while frame 5 is still to be cut.
    // That step is finished, not broken off, and the change of state comes after it: frames 0 to 5
    // make six.
    EXPECT_EQ(frames, 6);  // frames 0 … 5, then the judge
    EXPECT_EQ(stepsOf(Slot::Judge), 1);
    EXPECT_EQ(stepsOf(Slot::WriteFile), 0);
    EXPECT_NE(log.find("VEAppendToCacheState => freePulse"), std::string::npos);
    // A part of a row must not enter the cache, since a reader would take the six frames for the
    // whole video.
    EXPECT_FALSE(context->hasCacheEntryForUUID(property->UUID));
    // What the interrupted mission had cut is not written back into the new one.
    EXPECT_TRUE(context->withMission([](VEThumbnailMission& m) { return m.arrayOfCache.empty(); }));
}

TEST_F(CacheStatesTest, ARowIsCutFromItsFirstMissingSlotAndCachedWholeThenQueuedForWriting) {
    const auto video = addVideo("four.mov", 4, [](int i) { return std::uint8_t(40 + 50 * i); });
    makeContext({Slot::WriteFile});
    const auto property = record(video);
    collect(*property, 2, 4, 1.0 / 30);  // slots 0 and 1 are on disk from an unfinished run
    const std::string folder = fnd::files::join(context->fullDirectory(), property->UUID);
    // The two files stand for an earlier run that stopped after slot 1. The row cached below must
    // have data in these slots too, although this run does not cut them.
    fnd::files::writeAtomically(frameFile(folder, 0), fnd::ByteView(jpegOfGrey(10)));
    fnd::files::writeAtomically(frameFile(folder, 1), fnd::ByteView(jpegOfGrey(20)));
    run(Slot::CopyVideoThumbnail);

    const auto cached = row(property->UUID);
    ASSERT_EQ(cached.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cached[std::size_t(i)]->index, i);
        EXPECT_FALSE(cached[std::size_t(i)]->originData.empty()) << i;
    }
    // The file step's slot is just counted in this test, so the queued row is still there to be
    // looked at.
    ASSERT_EQ(context->arrayOfCacheForStore.size(), 1u);
    const VEThumbnailStoreRow& queued = context->arrayOfCacheForStore.front();
    EXPECT_EQ(queued.UUID, property->UUID);
    EXPECT_EQ(queued.folder, folder);
    ASSERT_EQ(queued.items.size(), 2u);  // only the slots cut now are written
    EXPECT_EQ(queued.items[0]->index, 2);
    EXPECT_EQ(remaining(), 0);
    EXPECT_EQ(stepsOf(Slot::WriteFile), 1);
    // The observer's list is read under its mutex, the lock that guards it against reports coming
    // from another thread.
    std::lock_guard lock(observer->mutex);
    // Progress counts the slots already on disk: after slot 2 is cut it is 3 of 4, not 1 of 2.
    EXPECT_EQ(observer->progress, (std::vector<std::pair<int, int>>{{3, 4}, {4, 4}}));
}

TEST_F(CacheStatesTest, AVideoEnteredWithAllItsSlotsTakenCompletesInOneStep) {
    const auto video = addVideo("one.mov", 2, [](int) { return 90; });
    makeContext({Slot::WriteFile});
    const auto property = record(video);
    // First equals count, so there is no slot left to cut. The state must notice this before
    // asking for a frame, and still cache and queue the row.
    collect(*property, 3, 3, 1.0 / 30);
    run(Slot::CopyVideoThumbnail);
    EXPECT_EQ(row(property->UUID).size(), 3u);
    ASSERT_EQ(context->arrayOfCacheForStore.size(), 1u);
    EXPECT_TRUE(context->arrayOfCacheForStore.front().items.empty());
    EXPECT_EQ(stepsOf(Slot::WriteFile), 1);
}

// Twelve files are enough to tell number order from text order, where 10 and 11 come before 2. The
// gap at 7 checks that a missing file keeps its place as an empty record and does not shift the
// later ones.
TEST_F(CacheStatesTest, ACompleteRowOfTwelveLoadsItsFilesInOrderAndAMissingOneGivesNoData) {
    makeContext({Slot::Judge});
    const std::string UUID = "12121212-0000-0000-0000-000000000012";
    const std::string folder = fnd::files::join(context->fullDirectory(), UUID);
    fnd::files::createDirectories(folder);
    for (int i = 0; i < 12; ++i)
        if (i != 7) fnd::files::writeAtomically(frameFile(folder, i), fnd::ByteView(jpegOfGrey(10 * i)));
    context->withMission([&](VEThumbnailMission& m) {
        m.cacheURL = folder;
        m.indexOfCache = 0;
        m.countOfCache = 12;
        m.UUIDOfCache = UUID;
        m.countOfRemainingRequest = 2;
    });
    const std::string log = logOf([&] { run(Slot::AppendToCache); });
    const auto cached = row(UUID);
    ASSERT_EQ(cached.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(cached[std::size_t(i)]->index, i);
        EXPECT_EQ(cached[std::size_t(i)]->originData.empty(), i == 7) << i;
    }
    EXPECT_NE(log.find("完成所有内容加载..12"), std::string::npos) << log;
    // One finished row settles one of the two requests; the other stays open for the judge to take
    // up.
    EXPECT_EQ(remaining(), 1);
    EXPECT_EQ(stepsOf(Slot::Judge), 1);
    // The mission's UUID is cleared at the end, so the finished video is no longer taken for the
    // one in work.
    EXPECT_TRUE(context->withMission([](VEThumbnailMission& m) { return m.UUIDOfCache.empty(); }));
}

TEST_F(CacheStatesTest, ACancelledMissionGoesBackToTheInterruptedStateAfterOneFile) {
    makeContext({Slot::Judge, Slot::FullRead});
    // This folder is never created, so there is no file behind the first slot. The step still
    // counts it, which is why indexOfCache is 1 below.
    const std::string folder = fnd::files::join(context->fullDirectory(), "X");
    context->withMission([&](VEThumbnailMission& m) {
        m.cacheURL = folder;
        m.countOfCache = 5;
        m.UUIDOfCache = "X";
        // The restore state together with the immediate flag tells the step to go back there after
        // the file in hand, without passing through the judge, even though four of the five slots
        // are open.
        m.channelOfRestore = context->stateOfFullRead();
        m.immediateRestore = true;
    });
    const std::string log = logOf([&] { run(Slot::AppendToCache); });
    EXPECT_EQ(stepsOf(Slot::FullRead), 1);
    EXPECT_EQ(stepsOf(Slot::Judge), 0);
    EXPECT_EQ(context->withMission([](VEThumbnailMission& m) { return m.indexOfCache; }), 1);
    EXPECT_NE(log.find("immediateRestore: VEAppendToCacheState ==> CountingState"), std::string::npos) << log;
}

TEST_F(CacheStatesTest, APhotoIsCachedAsOneRecordAtIndexZeroFromItsMovie) {
    const auto movie = addVideo("photo.mov", 24, [](int) { return 150; }, 64, 48);
    makeContext({Slot::Judge});
    auto property = std::make_shared<VEALAssetParameters>();
    property->UUID = "FEEDFACE-0000-0000-0000-000000000001";
    // The target has the movie's shape, since 64 by 48 and 40 by 30 are both four to three, so the
    // picture is made smaller without cropping or stretching.
    property->increaseSize = ui::Size{40, 30};
    fnd::files::createDirectories(context->photoDirectory());
    context->photoProperty = property;
    context->photoURL = movie.path;
    context->withMission([](VEThumbnailMission& m) { m.countOfRemainingRequest = 1; });
    const std::string log = logOf([&] { run(Slot::CopyPhotoThumbnail); });

    const auto entry = context->cacheEntryForUUID(property->UUID);
    ASSERT_TRUE(entry);
    // A photo is stored as a single record and not as a list of one, so readers have to ask which
    // kind they hold before using it.
    ASSERT_TRUE(std::holds_alternative<VEThumbnailParametersPtr>(*entry));
    const auto& one = std::get<VEThumbnailParametersPtr>(*entry);
    EXPECT_EQ(one->index, 0);
    const auto written = fnd::files::readAll(fnd::files::join(context->photoDirectory(), property->UUID + ".jpeg"));
    ASSERT_TRUE(written);
    // The file and the cache must hold the same bytes. Encoding the picture once for each could
    // make the two differ.
    EXPECT_EQ(std::vector<std::uint8_t>(written->bytes(), written->bytes() + written->size()), one->originData);
    const auto picture = ui::Image::fromData(one->originData.data(), one->originData.size());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 40);
    EXPECT_EQ(context->countOfCacheThumbnials(), 1u);
    EXPECT_EQ(remaining(), 0);
    EXPECT_FALSE(context->photoProperty);
    EXPECT_TRUE(context->photoURL.empty());
    EXPECT_NE(log.find("完成图片的缓存处理"), std::string::npos);
    EXPECT_EQ(stepsOf(Slot::Judge), 1);
    std::lock_guard lock(observer->mutex);
    EXPECT_EQ(observer->progress, (std::vector<std::pair<int, int>>{{1, 1}}));
}
