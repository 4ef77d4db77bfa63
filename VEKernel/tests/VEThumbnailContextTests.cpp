#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "VEKernel/tests/VEThumbnailTestSupport.h"
#include "platform/av/tests/TaggedClipFiles.h"
#include "ui/Image.h"

namespace vethumbtest {

// A state whose `next` waits: its step has stopped executing but the machine has not handed over.
class SlowHandOver : public RecordingState {
public:
    using RecordingState::RecordingState;
    IVEThumbStatePtr next() override {
        if (handOvers++ == 0) {
            inNext.signal();
            gate.wait();
        }
        return RecordingState::next();
    }
    std::atomic<int> handOvers{0};
    dispatch::Semaphore inNext;
    Gate gate;
};

class VEThumbnailContextTest : public ThumbnailTest {
protected:
    // The machine started, its prepare step held until the test opens the gate.
    RecordingState& startWithPrepareHeld() {
        makeContext();
        auto& prepare = standIn(Slot::Prepare);
        prepare.holdFirstStep = std::make_shared<Gate>();
        context->startMission();
        EXPECT_TRUE(prepare.entered.wait(10));
        return prepare;
    }
    // A prepare state whose first hand-over waits; after it the sample pass,
    // or nothing when `stops`.
    std::shared_ptr<SlowHandOver> makeContextWithSlowPrepare(bool stops) {
        std::shared_ptr<SlowHandOver> prepare;
        makeContext([&](Slot slot, const std::shared_ptr<VEThumbnailContext>& c) -> std::shared_ptr<VEThumbState> {
            if (slot != Slot::Prepare) return nullptr;
            prepare = std::make_shared<SlowHandOver>(c, "VEThumbReadyState", VEThumbState::NextRule::Plain);
            prepare->following = stops ? std::nullopt : std::optional<Slot>(Slot::SampleEnumerate);
            return prepare;
        });
        return prepare;
    }
    // Prepare → the sample pass (nothing to do) → the full pass (an empty
    // catalogue): the machine ends idle.
    void runPassesToTheEnd() {
        context->startMission();
        ASSERT_TRUE(runUntilIdle());
    }
    std::vector<std::string> pending() {
        return context->withMission([](VEThumbnailMission& m) { return m.requestURLs; });
    }
    IVEThumbStatePtr restore() {
        return context->withMission([](VEThumbnailMission& m) { return m.channelOfRestore; });
    }
    // An URL the library does not know: the judge counts it down and skips it.
    static std::string unknownURL(int i) {
        return "assets-library://asset/asset.MOV?id=00000000-0000-4000-8000-00000000000" + std::to_string(i) +
               "&ext=MOV";
    }
};

TEST_F(VEThumbnailContextTest, MadeWithTheElevenStatesInOrderThePrepareStateCurrentAndNothingStarted) {
    makeContext();
    const Slot order[] = {Slot::Prepare, Slot::SampleEnumerate, Slot::SampleCompose, Slot::FullEnumerate,
                          Slot::FullRead, Slot::Judge, Slot::AppendToCache, Slot::WriteFile,
                          Slot::CopyVideoThumbnail, Slot::CopyPhotoThumbnail, Slot::ConvertPhoto};
    for (const Slot slot : order) {
        ASSERT_TRUE(context->state(slot));
        EXPECT_STREQ(context->state(slot)->name(), slotName(slot));
    }
    EXPECT_EQ(context->currentState(), context->prepareState());
    EXPECT_EQ(context->prepareComplete(), 0.0f);
    EXPECT_EQ(context->scaleFactor(), 5.0f);
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
    EXPECT_FALSE(restore());
    EXPECT_FALSE(context->withMission([](VEThumbnailMission& m) { return m.immediateRestore; }));
    const std::string documents = fnd::container::documentsPath();
    EXPECT_EQ(context->sampleThumbnailDirectory(), fnd::files::join(documents, "videos_sample_thumbnail"));
    EXPECT_EQ(context->fullDirectory(), fnd::files::join(documents, "videos_full_thumbnail"));
    EXPECT_EQ(context->fullCompleteDirectory(), fnd::files::join(documents, "videos_full_complete"));
    EXPECT_EQ(context->photoDirectory(), fnd::files::join(documents, "videos_from_photos"));
    for (const auto& folder : {context->sampleThumbnailDirectory(), context->fullDirectory(),
                               context->fullCompleteDirectory(), context->photoDirectory()})
        EXPECT_FALSE(fnd::files::exists(folder)) << folder;
    EXPECT_EQ(standIn(Slot::Prepare).steps, 0);
}

TEST_F(VEThumbnailContextTest, AStartWhileAStepExecutesOrHandsOverStartsNothing) {
    auto& prepare = startWithPrepareHeld();
    context->startMission();
    prepare.start();
    prepare.holdFirstStep->open();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(prepare.steps, 1);

    // After the passes have ended only the cost date moves.
    advance(3);
    const double before = context->costDate();
    context->startMission();
    EXPECT_GT(context->costDate(), before);
    EXPECT_TRUE(context->isIdle());
    EXPECT_EQ(prepare.steps, 1);
}

TEST_F(VEThumbnailContextTest, AStartDuringAHandOverDoesNotRunASecondStepBesideTheNext) {
    const auto prepare = makeContextWithSlowPrepare(false);
    context->startMission();
    ASSERT_TRUE(prepare->inNext.wait(10));
    EXPECT_FALSE(prepare->isExecuting());
    context->startMission();  // the step has ended: without the rest it would run again
    prepare->gate.open();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(prepare->steps, 1);
}

TEST_F(VEThumbnailContextTest, AMissionOnAnIdleMachineRunsTheJudgeAtOnceAndEndsIdle) {
    makeContext();
    runPassesToTheEnd();
    EXPECT_FALSE(context->currentState());
    const std::string log = logOf([&] {
        context->startHighestMissionWithURLs({unknownURL(1), unknownURL(2)});
        EXPECT_FALSE(context->isIdle());
        ASSERT_TRUE(runUntilIdle());
    });
    EXPECT_NE(log.find("(null) 进入独占模式"), std::string::npos) << log;
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
    EXPECT_TRUE(pending().empty());
    EXPECT_FALSE(restore());
    EXPECT_FALSE(context->currentState());
    EXPECT_EQ(standIn(Slot::Prepare).steps, 1);  // nothing of the passes ran again
}

TEST_F(VEThumbnailContextTest, ASecondMissionReplacesTheURLsKeepsTheRestoreStateAndResetsTheCounters) {
    auto& prepare = startWithPrepareHeld();

    const std::string log = logOf([&] { context->startHighestMissionWithURLs({unknownURL(1), unknownURL(2)}); });
    EXPECT_NE(log.find("VEThumbReadyState 进入独占模式"), std::string::npos) << log;
    EXPECT_EQ(restore(), context->prepareState());
    context->withMission([&](VEThumbnailMission& m) {
        m.indexOfCache = 4, m.countOfCache = 9, m.indexOfStore = 2, m.cacheStepSeconds = 1.5;
        m.UUIDOfCache = "collecting";
        m.arrayOfCache.push_back(std::make_shared<VEThumbnailParameters>());
        m.immediateRestore = true;
        return 0;
    });
    context->startHighestMissionWithURLs({unknownURL(3)});
    EXPECT_EQ(pending(), std::vector<std::string>{unknownURL(3)});
    EXPECT_EQ(restore(), context->prepareState());
    context->withMission([&](VEThumbnailMission& m) {
        EXPECT_EQ(m.indexOfCache, 0);
        EXPECT_EQ(m.countOfCache, 0);
        EXPECT_EQ(m.indexOfStore, 0);
        EXPECT_EQ(m.cacheStepSeconds, 0);
        EXPECT_TRUE(m.UUIDOfCache.empty());
        EXPECT_TRUE(m.arrayOfCache.empty());
        EXPECT_FALSE(m.cacheGenerator);
        EXPECT_FALSE(m.immediateRestore);
        EXPECT_EQ(m.channelOfInterrupt, context->stateOfJudge());
        return 0;
    });

    // The prepare step ends (it does not look at the interrupt), the sample
    // pass's step hands to the judge, and the prepare step runs once more.
    prepare.holdFirstStep->open();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(prepare.steps, 2);
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(context->countOfRemainingRequest(), 0);
}

TEST_F(VEThumbnailContextTest, ACancelActsAtACacheStatesBoundaryAndLeavesTheURLsPending) {
    auto& prepare = startWithPrepareHeld();
    const auto first = clip(1), second = clip(1);
    // The catalogue knows both videos, so the judge sends the first to the copy state.
    prepare.body = [&](VEThumbnailContext&, RecordingState&) {
        if (prepare.steps == 1) catalogue(first), catalogue(second);
    };
    context->startHighestMissionWithURLs({first.url, second.url});
    context->cancelHighestMission();  // the judge and the pass states do not look at it

    auto& copy = standIn(Slot::CopyVideoThumbnail);
    copy.body = [&](VEThumbnailContext&, RecordingState& self) { self.choose(self.shared_from_this()); };
    const std::string log = logOf([&] {
        prepare.holdFirstStep->open();
        ASSERT_TRUE(runUntilIdle());
    });
    // One step of the copy state, then back to the prepare step (and the passes after it).
    EXPECT_EQ(copy.steps, 1);
    EXPECT_EQ(prepare.steps, 2);
    EXPECT_EQ(occurrences(log, "immediateRestore: VECopyVideoThumbnailState ==> VEThumbReadyState"), 1) << log;
    EXPECT_EQ(pending(), std::vector<std::string>{second.url});
    EXPECT_EQ(restore(), context->prepareState());
}

TEST_F(VEThumbnailContextTest, AfterACancelTheSecondURLIsStillPendingAndTheRestoreStateSet) {
    makeContext();
    const auto first = clip(1), second = clip(1);
    runPassesToTheEnd();
    catalogue(first), catalogue(second);
    auto& copy = standIn(Slot::CopyVideoThumbnail);
    copy.holdFirstStep = std::make_shared<Gate>();
    copy.body = [&](VEThumbnailContext&, RecordingState& self) { self.choose(self.shared_from_this()); };
    context->startHighestMissionWithURLs({first.url, second.url});
    ASSERT_TRUE(copy.entered.wait(10));
    context->cancelHighestMission();
    copy.holdFirstStep->open();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(copy.steps, 1);
    EXPECT_EQ(pending(), std::vector<std::string>{second.url});
    // The restore state of a mission from idle is none, and stays so for the next mission.
    EXPECT_FALSE(restore());
    EXPECT_TRUE(context->withMission([](VEThumbnailMission& m) { return m.underWay; }));
}

TEST_F(VEThumbnailContextTest, AMissionAskedAsTheMachineStopsRunsTheJudge) {
    const auto prepare = makeContextWithSlowPrepare(true);  // the machine stops after it
    context->startMission();
    ASSERT_TRUE(prepare->inNext.wait(10));
    context->startHighestMissionWithURLs({unknownURL(1)});
    prepare->gate.open();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(pending().empty());
    // The judge resumed the state current when the mission came: the prepare step ran again.
    EXPECT_EQ(prepare->steps, 2);
}

TEST_F(VEThumbnailContextTest, TheDisplayBookKeepsItsRangeRecordsAKeyOnceAndKeepsAnEmptyBook) {
    makeContext();
    for (int i = 0; i < 10; ++i) context->setKey(std::to_string(i), "S");
    context->setKey("4", "S");
    EXPECT_EQ(context->keysForUUID("S")->size(), 10u);
    EXPECT_TRUE(context->indexOfDisplayForUUID("S", "4"));
    EXPECT_FALSE(context->indexOfDisplayForUUID("S", "10"));
    EXPECT_FALSE(context->indexOfDisplayForUUID("T", "4"));

    auto removed = context->deleteFromStart(3, 7, "S");
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"0", "1", "2", "8", "9"}));
    EXPECT_EQ(*context->keysForUUID("S"), (std::set<std::string>{"3", "4", "5", "6", "7"}));
    EXPECT_TRUE(context->deleteFromStart(3, 7, "unknown").empty());
    EXPECT_FALSE(context->keysForUUID("unknown"));

    EXPECT_EQ(context->removeAllKeysForUUID("S").size(), 5u);
    ASSERT_TRUE(context->keysForUUID("S"));
    EXPECT_TRUE(context->keysForUUID("S")->empty());
    EXPECT_TRUE(context->removeAllKeysForUUID("unknown").empty());

    // A photo's entry counts one, a video's each of its thumbnails.
    auto one = std::make_shared<VEThumbnailParameters>();
    context->setCacheEntry("photo", VEThumbnailParametersPtr(one));
    context->setCacheEntry("video", std::vector<VEThumbnailParametersPtr>(3, one));
    EXPECT_EQ(context->countOfCacheThumbnials(), 4u);
    context->setKey("1", "S");
    context->cleanup();
    EXPECT_EQ(context->countOfCacheThumbnials(), 0u);
    EXPECT_FALSE(context->keysForUUID("S"));
}

TEST_F(VEThumbnailContextTest, RecordsTakeTheirSizesFromTheUprightPicture) {
    makeContext();
    const std::string wide = fnd::files::join(fnd::container::tmpPath(), "wide.mov");
    const std::string turned = fnd::files::join(fnd::container::tmpPath(), "turned.mov");
    ASSERT_TRUE(avtaggedclips::writeRoadClip(wide, {1920, 1080, 0, false, false, false}));
    ASSERT_TRUE(avtaggedclips::writeRoadClip(turned, {1920, 1080, 1, true, false, false}));
    fnd::OptionalError error;
    const auto wideAsset = library->writeVideoAtPath(wide, &error);
    const auto turnedAsset = library->writeVideoAtPath(turned, &error);
    ASSERT_TRUE(wideAsset && turnedAsset);
    const auto upright = photo(40, 30, 1), sideways = photo(40, 30, 6);
    struct Case {
        photos::Asset asset;
        ui::Size origin;
        const char* type;
    };
    const Case cases[] = {
        {*wideAsset, {80, 45}, photos::kAssetTypeVideo},
        {*turnedAsset, {25.3125, 45}, photos::kAssetTypeVideo},
        {upright, {60, 45}, photos::kAssetTypePhoto},
        {sideways, {33.75, 45}, photos::kAssetTypePhoto},  // stored a quarter turn from upright
    };
    for (const Case& c : cases) {
        const auto record = context->generatePropertyWithAsset(c.asset);
        ASSERT_TRUE(record) << c.asset.url;
        EXPECT_EQ(record->originSize, c.origin) << c.asset.url;
        EXPECT_EQ(record->increaseSize, (ui::Size{c.origin.width * 5, 225})) << c.asset.url;
        EXPECT_EQ(record->type, c.type);
        EXPECT_EQ(record->URL, c.asset.url);
        EXPECT_EQ(record->UUID, c.asset.id);
        EXPECT_EQ(record->date, c.asset.createdAt);
    }
    // A movie that is only its header has no video track: no record.
    const auto headerOnly = library->writeVideoAtPath(photostest::movie("header.mov"), &error);
    ASSERT_TRUE(headerOnly);
    EXPECT_FALSE(context->generatePropertyWithAsset(*headerOnly));
}

// The upright picture as the drawing makes it: each stored pixel's centre
// through the orientation's transform, then the flip of the canvas (across
// its width for the two plain quarter turns, across its height otherwise).
std::vector<std::uint8_t> referenceUpright(const ui::Image& stored, int o, int& width, int& height) {
    const int W = stored.pixelWidth(), H = stored.pixelHeight();
    const bool quarter = o == 2 || o == 3 || o == 6 || o == 7;
    width = quarter ? H : W;
    height = quarter ? W : H;
    struct M {
        double a, b, c, d, tx, ty;  // x' = a x + c y + tx, y' = b x + d y + ty
        M then(const M& n) const {  // n after this
            return {n.a * a + n.c * b, n.b * a + n.d * b, n.a * c + n.c * d, n.b * c + n.d * d,
                    n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
        }
    };
    const auto translate = [](double x, double y) { return M{1, 0, 0, 1, x, y}; };
    const auto scale = [](double x, double y) { return M{x, 0, 0, y, 0, 0}; };
    const auto rotate = [](double r) {
        const double c = std::round(std::cos(r)), s = std::round(std::sin(r));
        return M{c, s, -s, c, 0, 0};
    };
    // The table's transforms, the last named applied first.
    M t = translate(0, 0);
    switch (o) {
    case 1: t = rotate(M_PI).then(translate(W, H)); break;
    case 2: t = rotate(3 * M_PI / 2).then(translate(0, W)); break;
    case 3: t = rotate(M_PI / 2).then(translate(H, 0)); break;
    case 4: t = scale(-1, 1).then(translate(W, 0)); break;
    case 5: t = scale(1, -1).then(translate(0, H)); break;
    case 6: t = rotate(3 * M_PI / 2).then(scale(-1, 1)).then(translate(H, W)); break;
    case 7: t = rotate(M_PI / 2).then(scale(-1, 1)); break;
    default: break;
    }
    const M flip = (o == 2 || o == 3) ? translate(-H, 0).then(scale(-1, 1)) : translate(0, -height).then(scale(1, -1));
    const M toCanvas = t.then(flip);
    const auto source = stored.rgbaBytes();
    std::vector<std::uint8_t> out(std::size_t(width * height * 4), 0);
    for (int v = 0; v < H; ++v)
        for (int u = 0; u < W; ++u) {
            // The image is drawn into (0, 0, W, H) with its first row at the top (y = H).
            const double x = u + 0.5, y = H - v - 0.5;
            const int X = int(std::floor(toCanvas.a * x + toCanvas.c * y + toCanvas.tx));
            const int Y = int(std::floor(toCanvas.b * x + toCanvas.d * y + toCanvas.ty));
            if (X < 0 || Y < 0 || X >= width || Y >= height) continue;
            std::copy_n(&source[std::size_t((v * W + u) * 4)], 4, &out[std::size_t((Y * width + X) * 4)]);
        }
    return out;
}

TEST_F(VEThumbnailContextTest, EachOrientationTurnsAnAsymmetricPictureUprightAsTheDrawingDoes) {
    makeContext();
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) rgba.insert(rgba.end(), {std::uint8_t(50 * x + 10), std::uint8_t(120 * y + 20), 9, 255});
    const auto stored = ui::Image::fromRGBA(rgba.data(), 4, 2);
    for (int o = 0; o < 8; ++o) {
        int width = 0, height = 0;
        const auto expected = referenceUpright(*stored, o, width, height);
        const auto upright = context->fixImageOrientation(*stored, o);
        ASSERT_TRUE(upright) << o;
        ASSERT_EQ(upright->pixelWidth(), width) << o;
        ASSERT_EQ(upright->pixelHeight(), height) << o;
        EXPECT_EQ(upright->rgbaBytes(), expected) << "orientation " << o;
    }
    std::shared_ptr<ui::Image> upright;
    const std::string log = logOf([&] { upright = context->fixImageOrientation(*stored, 9); });
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->rgbaBytes(), stored->rgbaBytes());
    EXPECT_NE(log.find("invalid orientation 9"), std::string::npos) << log;
}

}  // namespace vethumbtest
