/*
 * Drives the thumbnail machine from chosen states and checks what the sample pass, the full pass
 * and the judge do. In each test the state under study is the real one, while a RecordingState
 * takes the place of states whose steps are only counted or whose inputs are recorded. A test
 * fills the catalogue and the folders, starts the machine, waits until it is idle, and then
 * compares files, completion marks, step counts and log lines. The mission's fields are shared
 * with the machine, so they are read through withMission. Gates and semaphores hold a step where a
 * mission has to arrive in the middle of a pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "VEKernel/Thumbnail/VEFullReadState.h"
#include "VEKernel/Thumbnail/VEJudgeState.h"
#include "VEKernel/Thumbnail/VESampleEnumerateState.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "VEKernel/tests/VEThumbnailTestSupport.h"
#include "av/ImageGenerator.h"
#include "ui/Canvas.h"

namespace vethumbtest {

// Shared by the pass tests and, through VEJudgeStateTest, by the judge tests. Each test calls
// makeContext before the helpers below, since they all go through context.
class VEThumbnailPassStatesTest : public ThumbnailTest {
protected:
    // Runs the machine from `slot` until it stops.
    void runFrom(Slot slot) {
        // Entering at a given state skips the states before it, so a test must itself supply the
        // fields they would have left. The passes after it still run: a run from SampleEnumerate
        // also goes through the full pass.
        context->changeState(context->state(slot));
        ASSERT_TRUE(runUntilIdle());
    }
    std::string fullFolder(const std::string& UUID) { return fnd::files::join(context->fullDirectory(), UUID); }
    std::vector<std::string> pending() {
        // The lambda returns the list by value, so the caller holds a copy that later steps of the
        // machine cannot change.
        return context->withMission([](VEThumbnailMission& m) { return m.requestURLs; });
    }
};

TEST_F(VEThumbnailPassStatesTest, ACatalogueWhoseStripsAllExistTakesOneStepPerVideoAndWritesNothing) {
    // The factory lambda hands the real state to the context and keeps a second pointer here, so
    // the test can read its step count afterwards. Returning nullptr for the other slots leaves
    // those to the fixture.
    std::shared_ptr<Counted<VESampleEnumerateState>> enumerate;
    makeContext([&](Slot slot, const std::shared_ptr<VEThumbnailContext>& c) -> std::shared_ptr<VEThumbState> {
        if (slot != Slot::SampleEnumerate) return nullptr;
        return enumerate = std::make_shared<Counted<VESampleEnumerateState>>(c);
    });
    fnd::files::createDirectories(context->sampleThumbnailDirectory());
    for (int i = 0; i < 3; ++i) {
        auto record = catalogue(clip(1));
        context->sortedProperties.push_back(record);
        // Three bytes that form no picture are enough, because the skip depends on the strip's
        // file being there and not on its content.
        fnd::files::writeAtomically(fnd::files::join(context->sampleThumbnailDirectory(), record->UUID + ".jpeg"),
                                    fnd::ByteView(std::vector<std::uint8_t>{1, 2, 3}));
        // Marked complete: the full pass only drops them.
        fnd::files::createDirectories(fnd::files::join(context->fullCompleteDirectory(), record->UUID));
    }
    // The run does not begin at the prepare state, so the test sets the count along with
    // sortedProperties; the two must agree.
    context->countOfProperties = 3;
    const std::string log = logOf([&] { runFrom(Slot::SampleEnumerate); });
    EXPECT_EQ(enumerate->steps, 4);  // three skips and the end of the pass
    EXPECT_EQ(standIn(Slot::SampleCompose).steps, 0);
    EXPECT_EQ(filesIn(context->sampleThumbnailDirectory()).size(), 3u);
    // A video already marked complete is dropped before a folder is made for it, so not even the
    // parent folder appears.
    EXPECT_FALSE(fnd::files::exists(context->fullDirectory()));
    EXPECT_TRUE(context->sortedProperties.empty());
    EXPECT_TRUE(context->allProperties.empty());
    EXPECT_EQ(occurrences(log, "简易缩略图完成,持续"), 1) << log;
    EXPECT_EQ(occurrences(log, "完整缩略图加载完毕, 总共持续"), 1) << log;
}

TEST_F(VEThumbnailPassStatesTest, AStripIsPreparedForTheComposeStateWithItsFramesAndBitmap) {
    makeContext();
    context->setRequireTotalW(208);  // 2.6 thumbnails of 80: n = 3, four frames
    auto record = catalogue(clip(2));
    context->sortedProperties = {record};
    context->countOfProperties = 1;
    auto& compose = standIn(Slot::SampleCompose);
    // The -1 values match none of the expected results, so a compose step that never ran fails the
    // checks instead of passing by chance.
    struct Seen {
        int count = -1, index = -1;
        double step = -1, offset = -1;
        ui::Size bitmap;
        std::string url;
        bool generator = false, property = false;
    } seen;
    compose.body = [&](VEThumbnailContext& c, RecordingState&) {
        seen = {c.sampleThumbCount, c.sampleThumbIndex, c.sampleStepSeconds, c.sampleOffset,
                c.cgContext ? c.cgContext->size() : ui::Size{}, c.sampleURL, bool(c.sampleGenerator),
                c.sampleProperty == record};
        // Everything needed has been copied into seen by now; after this reset the bitmap's size
        // could no longer be read from the context.
        c.cgContext.reset();
    };
    runFrom(Slot::SampleEnumerate);
    EXPECT_EQ(compose.steps, 1);
    EXPECT_EQ(seen.count, 4);
    EXPECT_EQ(seen.index, 0);
    // The 2 s clip is spread over four frames: 2 / 4 = 0.5 s.
    EXPECT_NEAR(seen.step, 0.5, 1e-9);
    EXPECT_EQ(seen.offset, 0);
    // The bitmap is the required strip times the scale factor of 5: 208 x 5 = 1040 wide and 45 x 5
    // = 225 high.
    EXPECT_EQ(seen.bitmap, (ui::Size{1040, 225}));
    EXPECT_EQ(seen.url, fnd::files::join(context->sampleThumbnailDirectory(), record->UUID + ".jpeg"));
    EXPECT_TRUE(seen.generator);
    EXPECT_TRUE(seen.property);
}

TEST_F(VEThumbnailPassStatesTest, TheFullPassWritesOneFilePerSlotAndMarksTheVideoAfterTheLast) {
    struct Case {
        float thumbH;  // 64 x 36 pictures: 80 or 96 points wide
        double slotSeconds;
        std::vector<std::string> files;
    };
    // The slot length is the thumbnail's width divided by the scale of 32. A height of 45 gives 80
    // / 32 = 2.5 s, and 10 s hold exactly four slots. A height of 54 gives 96 / 32 = 3 s, so three
    // slots cover 9 s and a fourth takes the last second.
    const Case cases[] = {
        {45, 2.5, {"0.jpeg", "1.jpeg", "2.jpeg", "3.jpeg"}},  // an exact multiple
        {54, 3.0, {"0.jpeg", "1.jpeg", "2.jpeg", "3.jpeg"}},  // the remainder gets its slot
    };
    const auto video = clip(10);
    for (const Case& c : cases) {
        std::shared_ptr<Counted<VEFullReadState>> read;
        makeContext([&](Slot slot, const std::shared_ptr<VEThumbnailContext>& ctx) -> std::shared_ptr<VEThumbState> {
            if (slot != Slot::FullRead) return nullptr;
            return read = std::make_shared<Counted<VEFullReadState>>(ctx);
        });
        context->setRequireThumbH(c.thumbH);
        context->setRequireScale(32);
        const auto record = catalogue(video);
        ASSERT_EQ(record->originSize.width / 32, c.slotSeconds);
        std::vector<bool> completeBefore;
        // Looks for the mark just before each step of the read state, which shows in which step it
        // was made.
        read->before = [&](VEThumbnailContext&, int) { completeBefore.push_back(isComplete(record->UUID)); };
        std::string log = logOf([&] { runFrom(Slot::FullEnumerate); });
        EXPECT_EQ(filesIn(fullFolder(record->UUID)), c.files) << c.slotSeconds;
        // Four files take five steps, and the mark is still absent before the fifth. It is
        // therefore made in the step after the last slot, never while slots remain.
        EXPECT_EQ(completeBefore, std::vector<bool>(c.files.size() + 1, false)) << c.slotSeconds;
        EXPECT_TRUE(isComplete(record->UUID));
        EXPECT_TRUE(context->allProperties.empty());
        EXPECT_FALSE(context->fullProperty);
        EXPECT_EQ(occurrences(log, "complete FullURL=" + fullFolder(record->UUID)), 1) << log;
        EXPECT_EQ(occurrences(log, "完整缩略图加载完毕, 总共持续"), 1) << log;
        const auto picture = ui::Image::fromFile(fnd::files::join(fullFolder(record->UUID), "1.jpeg"));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelHeight(), 36);  // the 400 x 225 box does not enlarge a 64 x 36 clip
        // Both cases use the same video and so the same UUID. If the mark of the first case
        // stayed, the second pass would drop the video without writing its files.
        fnd::files::remove(context->fullDirectory());
        fnd::files::remove(context->fullCompleteDirectory());
    }
}

TEST_F(VEThumbnailPassStatesTest, FramesThatCannotBeMadeLeaveTheirFilesOutAndThePassGoesOn) {
    makeContext();
    const auto broken = clip(2), good = clip(2);
    // The records are made while both files still decode, so the damage below strikes when frames
    // are read and not when the video is catalogued.
    const auto brokenRecord = catalogue(broken), goodRecord = catalogue(good);
    // The library's file no longer decodes: no picture for any slot.
    fnd::files::writeAtomically(broken.path, fnd::ByteView(std::vector<std::uint8_t>(64, 7)));
    const std::string log = logOf([&] { runFrom(Slot::FullEnumerate); });
    EXPECT_TRUE(filesIn(fullFolder(brokenRecord->UUID)).empty());
    EXPECT_FALSE(isComplete(brokenRecord->UUID));
    // A 2 s clip is shorter than one 2.5 s slot, so its single remainder slot gives one file.
    EXPECT_EQ(filesIn(fullFolder(goodRecord->UUID)).size(), 1u);
    EXPECT_TRUE(isComplete(goodRecord->UUID));
    // The broken video leaves the list too, although it has no mark; otherwise the pass could not
    // get past it to the good one.
    EXPECT_TRUE(context->allProperties.empty());
    EXPECT_NE(log.find("no full thumbnails for " + broken.url), std::string::npos) << log;
}

TEST_F(VEThumbnailPassStatesTest, AFailedWriteLeavesTheVideoUnmarked) {
    makeContext();
    const auto record = catalogue(clip(2));
    // A folder where slot 0's file goes: the write fails.
    fnd::files::createDirectories(fnd::files::join(fullFolder(record->UUID), "0.jpeg/x"));
    const std::string log = logOf([&] { runFrom(Slot::FullEnumerate); });
    // The mark means that the slots' files are on disk, so a failed write must withhold it. The
    // video still leaves the list, which lets the pass end.
    EXPECT_FALSE(isComplete(record->UUID));
    EXPECT_TRUE(context->allProperties.empty());
    EXPECT_NE(log.find("not marked complete"), std::string::npos) << log;
}

// The judge's branches, each on an idle machine.
class VEJudgeStateTest : public VEThumbnailPassStatesTest {
protected:
    // With no current state, a mission has nothing to resume: the judge starts at once and the
    // machine stops when the requests are used up. The steps counted in these tests therefore come
    // from the mission alone.
    void SetUp() override {
        VEThumbnailPassStatesTest::SetUp();
        makeContext();
        context->changeState(nullptr);  // idle
        ASSERT_TRUE(runUntilIdle());
    }
    // Returns only after the machine is idle again, so the checks that follow do not race with its
    // steps.
    void mission(const std::vector<std::string>& URLs) {
        context->startHighestMissionWithURLs(URLs);
        ASSERT_TRUE(runUntilIdle());
    }
    struct Collect {
        int index = -1, count = -1;
        double step = -1;
        std::string folder, UUID;
        std::shared_ptr<av::AssetImageGenerator> generator;
    };
    // What the state of `slot` found in the collecting fields; it puts `count` empty thumbnails in the cache.
    Collect& recordCollecting(Slot slot) {
        // Owned by both the body and collects_, so the returned reference stays valid for the
        // whole test. Each step overwrites it, and a test with several requests must copy it
        // between steps.
        auto seen = std::make_shared<Collect>();
        collects_.push_back(seen);
        standIn(slot).body = [seen](VEThumbnailContext& c, RecordingState&) {
            c.withMission([&](VEThumbnailMission& m) {
                *seen = {m.indexOfCache, m.countOfCache, m.cacheStepSeconds, m.cacheURL, m.UUIDOfCache,
                         m.cacheGenerator};
                // The recording state has to count the request down itself, as it replaces the
                // state that would serve it; otherwise the remaining count would not reach zero.
                --m.countOfRemainingRequest;
                return 0;
            });
            // The entry is what lets a repeated request be answered from the cache. Its pointers
            // are null, since only their number is used, and max keeps a negative count from
            // turning into a huge size.
            c.setCacheEntry(seen->UUID, std::vector<VEThumbnailParametersPtr>(std::size_t(std::max(0, seen->count))));
        };
        return *seen;
    }
    std::vector<std::shared_ptr<Collect>> collects_;
};

TEST_F(VEJudgeStateTest, ACompleteVideoIsLoadedFromItsFilesAndASecondRequestFromTheCache) {
    const auto video = clip(1);
    const std::string folder = fullFolder(video.id);
    fnd::files::createDirectories(folder);
    // The text file must not be counted: four files give a count of three.
    for (const char* name : {"0.jpeg", "1.jpeg", "2.jpeg", "notes.txt"})
        fnd::files::writeAtomically(fnd::files::join(folder, name), fnd::ByteView(std::vector<std::uint8_t>{1}));
    fnd::files::createDirectories(fnd::files::join(context->fullCompleteDirectory(), video.id));
    auto& seen = recordCollecting(Slot::AppendToCache);
    mission({video.url, video.url});
    // Two requests for one video cause one load, because the first leaves a cache entry that
    // answers the second.
    EXPECT_EQ(standIn(Slot::AppendToCache).steps, 1);
    EXPECT_EQ(seen.index, 0);
    EXPECT_EQ(seen.count, 3);
    EXPECT_EQ(seen.folder, folder);
    EXPECT_EQ(seen.UUID, video.id);
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
    EXPECT_TRUE(context->isIdle());
}

TEST_F(VEJudgeStateTest, UnfinishedAndNewVideosAreCollectedFromSlotZero) {
    const auto unfinished = clip(10), fresh = clip(10);
    catalogue(unfinished), catalogue(fresh);
    // A folder with one slot's file but no completion mark: the video counts as unfinished, and
    // collecting starts again at slot 0 rather than at slot 1.
    fnd::files::createDirectories(fullFolder(unfinished.id));
    fnd::files::writeAtomically(fnd::files::join(fullFolder(unfinished.id), "0.jpeg"),
                                fnd::ByteView(std::vector<std::uint8_t>{1}));
    auto& first = recordCollecting(Slot::CopyVideoThumbnail);
    std::vector<Collect> seen;
    // The capture copies the recording body before the assignment replaces it, so the new body can
    // call the old one. It then saves a copy of the result, which the next request would
    // overwrite.
    standIn(Slot::CopyVideoThumbnail).body = [&, inner = standIn(Slot::CopyVideoThumbnail).body](
                                                 VEThumbnailContext& c, RecordingState& s) {
        inner(c, s);
        seen.push_back(first);
    };
    mission({unfinished.url, fresh.url});
    ASSERT_EQ(seen.size(), 2u);
    for (const Collect& c : seen) {
        EXPECT_EQ(c.index, 0) << c.UUID;
        EXPECT_EQ(c.count, 4) << c.UUID;  // 10 s at 2.5 s
        EXPECT_EQ(c.step, 2.5) << c.UUID;
        EXPECT_TRUE(c.generator) << c.UUID;
        EXPECT_EQ(c.folder, fullFolder(c.UUID));
    }
    // The copy state is replaced and writes nothing, so the folder of the new video was made
    // before that state ran.
    EXPECT_TRUE(fnd::files::isDirectory(fullFolder(fresh.id)));
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
}

TEST_F(VEJudgeStateTest, RequestsTheMachineCannotServeAreCountedDownAndSkipped) {
    const auto unknownToTheCatalogue = clip(1);
    const auto removed = clip(1);
    library->removeAsset(removed.id);
    // Three different reasons to skip: a video without a catalogue record, one removed from the
    // library, and a string that is no URL. Each must still lower the count, which goes from 3 to
    // 0.
    mission({unknownToTheCatalogue.url, removed.url, "not an URL"});
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(standIn(Slot::CopyVideoThumbnail).steps, 0);

    // The library fails: its answer releases the wait and the request is skipped.
    const auto video = clip(1);
    catalogue(video);
    library->setAuthorizationStatus(photos::Denied);
    std::string log = logOf([&] { mission({video.url, video.url}); });
    // The same URL is asked for twice and fails twice: a failure leaves no cache entry, so the
    // second request asks the library again.
    EXPECT_EQ(occurrences(log, "failure."), 2) << log;
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
    EXPECT_EQ(standIn(Slot::CopyVideoThumbnail).steps, 0);
}

TEST_F(VEJudgeStateTest, APhotoIsServedFromItsFileElseFromItsMovieElseConverted) {
    const auto fromFile = photo(40, 30, 1), fromMovie = photo(40, 30, 1), converted = photo(40, 30, 6);
    fnd::files::createDirectories(context->photoDirectory());
    const std::vector<std::uint8_t> jpeg = photostest::jpeg(8, 6, 1);
    fnd::files::writeAtomically(fnd::files::join(context->photoDirectory(), fromFile.id + ".jpeg"), fnd::ByteView(jpeg));
    fnd::files::writeAtomically(fnd::files::join(context->photoDirectory(), fromMovie.id + ".mov"),
                                fnd::ByteView(std::vector<std::uint8_t>{0}));
    std::vector<std::string> copied;
    std::string convertedAsset;
    // Counts down for the two photos that reach this state; the one served from its file never
    // gets here.
    standIn(Slot::CopyPhotoThumbnail).body = [&](VEThumbnailContext& c, RecordingState&) {
        copied.push_back(c.photoURL);
        c.setCacheEntry(c.photoProperty->UUID, VEThumbnailParametersPtr(std::make_shared<VEThumbnailParameters>()));
        c.withMission([](VEThumbnailMission& m) { return --m.countOfRemainingRequest; });
    };
    // Leaves the count alone, because a converted photo goes on to the copy state, which counts
    // it. Counting here as well would take the same request off twice.
    standIn(Slot::ConvertPhoto).body = [&](VEThumbnailContext& c, RecordingState&) {
        convertedAsset = c.photoAsset ? c.photoAsset->id : "";
    };
    mission({fromFile.url, fromMovie.url, converted.url});
    const auto entry = context->cacheEntryForUUID(fromFile.id);
    ASSERT_TRUE(entry);
    const auto* one = std::get_if<VEThumbnailParametersPtr>(&*entry);
    ASSERT_TRUE(one && *one);
    EXPECT_EQ((*one)->index, 0);
    // The stored bytes are passed on unchanged, not decoded and encoded again.
    EXPECT_EQ((*one)->originData, jpeg);
    EXPECT_EQ(standIn(Slot::ConvertPhoto).steps, 1);
    EXPECT_EQ(convertedAsset, converted.id);
    // The copy state gets the movie's path in both cases and in the order of the requests, the
    // converted photo arriving only after its conversion step.
    EXPECT_EQ(copied, (std::vector<std::string>{fnd::files::join(context->photoDirectory(), fromMovie.id + ".mov"),
                                                fnd::files::join(context->photoDirectory(), converted.id + ".mov")}));
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
}

TEST_F(VEThumbnailPassStatesTest, AMissionForTheVideoOfTheFullPassCollectsFromSlotZeroAndThePassMovesOn) {
    std::shared_ptr<Counted<VEFullReadState>> read;
    makeContext([&](Slot slot, const std::shared_ptr<VEThumbnailContext>& c) -> std::shared_ptr<VEThumbState> {
        if (slot != Slot::FullRead) return nullptr;
        return read = std::make_shared<Counted<VEFullReadState>>(c);
    });
    const auto a = clip(10), b = clip(10);
    // The mission must ask for the video the pass is reading at that moment, so the test sorts the
    // two by URL to know which one comes first.
    const auto first = a.url < b.url ? a : b, second = a.url < b.url ? b : a;  // the catalogue's order
    catalogue(first), catalogue(second);
    Gate gate;
    dispatch::Semaphore atSlotTwo;
    read->before = [&](VEThumbnailContext&, int step) {
        // The signal comes before the wait: it tells the test that the pass is inside its third
        // step, and the gate then holds it there until the mission has been asked for.
        if (step == 2) atSlotTwo.signal(), gate.wait();
    };
    // The copy state sees what the pass had; the write state marks the video and releases the pass.
    struct Seen {
        int index = -1, count = -1;
        bool sameGenerator = false;
    } seen;
    standIn(Slot::CopyVideoThumbnail).body = [&](VEThumbnailContext& c, RecordingState& s) {
        c.withMission([&](VEThumbnailMission& m) {
            // Although the pass is already at slot 2, the mission starts at 0 with all four slots.
            // It takes over the pass's generator instead of opening a second one for the same
            // video.
            seen = {m.indexOfCache, m.countOfCache, m.cacheGenerator && m.cacheGenerator == c.fullGenerator};
            return --m.countOfRemainingRequest;
        });
        s.choose(c.stateOfWriteFile());
    };
    standIn(Slot::WriteFile).body = [&](VEThumbnailContext& c, RecordingState&) {
        const std::string UUID = c.withMission([](VEThumbnailMission& m) { return m.UUIDOfCache; });
        fnd::files::createDirectories(fnd::files::join(c.fullCompleteDirectory(), UUID));
        // Only a pass still on this very video is released; one that had moved to another video
        // would lose its place without this check.
        if (c.fullProperty && c.fullProperty->UUID == UUID) {
            // An index equal to the count leaves no slot to read, so on its next step the pass
            // hands back to the enumeration and goes on to the second video.
            c.indexOfFull = c.countOfFull;
            c.fullGenerator.reset(), c.fullURL.clear(), c.fullProperty.reset();
        }
    };
    context->changeState(context->stateOfFullEnumerate());
    ASSERT_TRUE(atSlotTwo.wait(30));
    context->startHighestMissionWithURLs({first.url});
    gate.open();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(seen.index, 0);
    EXPECT_EQ(seen.count, 4);
    EXPECT_TRUE(seen.sameGenerator);
    EXPECT_EQ(filesIn(fullFolder(first.id)).size(), 3u);  // what the pass wrote before the mission took it
    EXPECT_TRUE(isComplete(first.id));
    EXPECT_EQ(filesIn(fullFolder(second.id)).size(), 4u);
    EXPECT_TRUE(isComplete(second.id));
    EXPECT_TRUE(context->allProperties.empty());
    // The five steps of the second video are its four slots and the one that marks it.
    EXPECT_EQ(read->steps, 3 + 1 + 5);  // three slots, the hand back, the second video
}

TEST_F(VEThumbnailPassStatesTest, AMissionAskedAsTheLastOneEndsStillResumesTheInterruptedPass) {
    std::shared_ptr<Counted<VEFullReadState>> read;
    std::shared_ptr<Counted<VEJudgeState>> judge;
    makeContext([&](Slot slot, const std::shared_ptr<VEThumbnailContext>& c) -> std::shared_ptr<VEThumbState> {
        if (slot == Slot::FullRead) return read = std::make_shared<Counted<VEFullReadState>>(c);
        if (slot == Slot::Judge) return judge = std::make_shared<Counted<VEJudgeState>>(c);
        return nullptr;
    });
    const auto record = catalogue(clip(10));
    Gate gate;
    dispatch::Semaphore atSlotOne;
    read->before = [&](VEThumbnailContext&, int step) {
        if (step == 1) atSlotOne.signal(), gate.wait();
    };
    // A well-formed URL for an asset the library does not hold. The judge skips it, so no
    // collecting state runs and the judge's steps can be counted exactly.
    const std::string nowhere = "assets-library://asset/asset.MOV?id=00000000-0000-4000-8000-000000000009&ext=MOV";
    // The first mission's judge has resumed the pass but not handed over yet when the second comes.
    judge->after = [&](VEThumbnailContext& c, int step) {
        // Limited to one step, as a mission started after every judge step would keep the machine
        // from ever becoming idle.
        if (step == 1) c.startHighestMissionWithURLs({nowhere});
    };
    context->changeState(context->stateOfFullEnumerate());
    ASSERT_TRUE(atSlotOne.wait(30));
    context->startHighestMissionWithURLs({nowhere});
    gate.open();
    ASSERT_TRUE(runUntilIdle());
    // Each mission takes two steps, one that skips the request and one that finds none left and
    // resumes the pass: 2 x 2 = 4.
    EXPECT_EQ(judge->steps, 4);  // two missions of one request each
    // All four files and the mark prove that the second mission kept the read state as the one to
    // resume. Had it been lost, the pass would have stopped with slots missing.
    EXPECT_EQ(filesIn(fullFolder(record->UUID)).size(), 4u);
    EXPECT_TRUE(isComplete(record->UUID));
}

}  // namespace vethumbtest
