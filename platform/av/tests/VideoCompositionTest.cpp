/*
 * Checks how a video composition is validated against an asset, and which frames the export
 * renderer and the frame reader deliver for it. The validation tests hand a delegate to
 * isValidForAsset that turns findings into short strings, so a table row can state its expected
 * findings as one joined string. The rendering tests share a fixture holding a composition of two
 * grey clips, and tell the clips apart by the brightness at a frame's centre: 15 frames of the
 * darker one, then 15 of the lighter one, at 30 frames a second. Counters in the test compositor
 * show how many requests reached it and in which pixel formats.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "av/Composition.h"
#include "av/VideoComposition.h"
#include "av/VideoCompositionRenderer.h"
#include "fnd/Container.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/ExportFixtures.h"

namespace videocompositiontest {

using avexport::range;
using avexport::seconds;
using avexport::TrackInstruction;

// Writes down each finding; stops the walk after `stopAfter` of them (0: never).
class Findings final : public av::VideoCompositionValidationHandling {
public:
    explicit Findings(int stopAfter = 0) : stopAfter_(stopAfter) {}
    std::vector<std::string> seen;

    bool shouldContinueValidatingAfterFindingInvalidValueForKey(const av::MutableVideoComposition&,
                                                                const std::string& key) override {
        // The key is part of the text, so a row tells a bad frame duration from a bad render size.
        return note("value " + key);
    }
    bool shouldContinueValidatingAfterFindingEmptyTimeRange(const av::MutableVideoComposition&,
                                                            const av::TimeRange& r) override {
        char text[64];
        std::snprintf(text, sizeof text, "empty %.2f+%.2f", r.start.seconds(), r.duration.seconds());
        // A gap without an end has no duration to print, so it gets a fixed word and the formatted
        // text is dropped.
        return note(r.duration.isValid() ? text : "empty open");
    }
    bool shouldContinueValidatingAfterFindingInvalidTimeRangeInInstruction(
        const av::MutableVideoComposition&, const av::VideoCompositionInstruction&) override {
        // The instruction is not named in the text; a row shows which kind of problem was found,
        // not where.
        return note("range");
    }
    bool shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(const av::MutableVideoComposition&,
                                                                         const av::VideoCompositionInstruction&,
                                                                         const av::MutableComposition&) override {
        return note("track");
    }

private:
    // The finding is stored before the limit is tested, so the one that stops the walk is in the
    // list too. With stopAfter 1 the first finding makes the size 1, and 1 < 1 is false: stop.
    bool note(std::string s) {
        seen.push_back(std::move(s));
        return stopAfter_ == 0 || int(seen.size()) < stopAfter_;
    }
    int stopAfter_;
};

// Builds an instruction that needs a single source track. The default, 1, is the video track of
// the asset in the validation test.
std::shared_ptr<const av::VideoCompositionInstruction> on(av::TimeRange r, std::int32_t track = 1) {
    return std::make_shared<TrackInstruction>(r, std::vector<std::int32_t>{track});
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    // The separator depends on what has been gathered so far, so none leads the text: "track" and
    // "range" give "track, range".
    for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
}

}  // namespace videocompositiontest

// Runs each row twice, with and without a delegate, and compares the verdict both times; the
// findings are compared for the run that has one.
TEST(VideoCompositionValidation, ReportsEachProblemToTheDelegate) {
    using namespace videocompositiontest;
    av::MutableComposition asset;
    asset.addMutableTrack(av::MediaType::Video, 1);
    // The audio track exists so that a row can ask for an ID that is present but of the wrong
    // kind; ID 7 in other rows is not present at all.
    asset.addMutableTrack(av::MediaType::Audio, 2);
    const av::TimeRange twoSeconds = range(0, 2);
    // A valid start with an invalid duration stands for a range without an end, so there is no end
    // up to which instructions must reach.
    const av::TimeRange openEnded{av::Time::zero(), av::Time::invalid()};
    struct Case {
        const char* name;
        av::Time frameDuration;
        av::Size renderSize;
        av::MutableVideoComposition::InstructionList instructions;
        av::TimeRange range;
        // When false, a null asset is passed and track IDs are not checked: the row that asks for
        // track 7 is then valid.
        bool withAsset;
        int stopAfter;
        bool valid;
        std::string findings;
    };
    const av::Time fd = av::Time::make(1, 30);
    const av::Size size{320, 180};
    // Findings are expected in a fixed order: composition values first, then instruction problems,
    // then the uncovered end. In "overlap" the second instruction starts at 1 s, before the first
    // ends at 1.5 s. It is reported as a bad range and does not count as cover, so 1.50+0.50 is
    // reported empty as well. In the rows with a negative duration or an invalid start, the first
    // instruction already covers both seconds, so "range" stands alone.
    const Case cases[] = {
        {"covered", fd, size, {on(range(0, 1)), on(range(1, 1))}, twoSeconds, true, 0, true, ""},
        {"no frame duration", av::Time::invalid(), size, {on(range(0, 2))}, twoSeconds, true, 0, false,
         "value frameDuration"},
        {"zero frame duration", av::Time::make(0, 30), size, {on(range(0, 2))}, twoSeconds, true, 0, false,
         "value frameDuration"},
        {"no render size", fd, {0, 180}, {on(range(0, 2))}, twoSeconds, true, 0, false, "value renderSize"},
        {"gap", fd, size, {on(range(0, 1)), on(range(1.5, 0.5))}, twoSeconds, true, 0, false, "empty 1.00+0.50"},
        {"uncovered end", fd, size, {on(range(0, 1))}, twoSeconds, true, 0, false, "empty 1.00+1.00"},
        {"uncovered start", fd, size, {on(range(0.5, 1.5))}, twoSeconds, true, 0, false, "empty 0.00+0.50"},
        {"open-ended range", fd, size, {on(range(0, 1))}, openEnded, true, 0, true, ""},
        {"no instructions", fd, size, {}, twoSeconds, true, 0, false, "empty 0.00+2.00"},
        {"no instructions, open", fd, size, {}, openEnded, true, 0, false, "empty open"},
        {"negative duration", fd, size, {on(range(0, 2)), on({seconds(2), av::Time::make(-1, 30)})}, twoSeconds,
         true, 0, false, "range"},
        {"invalid start", fd, size, {on(range(0, 2)), on({av::Time::invalid(), seconds(1)})}, twoSeconds, true, 0,
         false, "range"},
        {"overlap", fd, size, {on(range(0, 1.5)), on(range(1, 1))}, twoSeconds, true, 0, false,
         "range, empty 1.50+0.50"},
        {"unknown track", fd, size, {on(range(0, 1)), on(range(1, 1), 7)}, twoSeconds, true, 0, false, "track"},
        {"audio track", fd, size, {on(range(0, 2), 2)}, twoSeconds, true, 0, false, "track"},
        {"no particular asset", fd, size, {on(range(0, 2), 7)}, twoSeconds, false, 0, true, ""},
        {"all at once", av::Time::invalid(), {0, 0}, {on(range(0, 1), 7)}, twoSeconds, true, 0, false,
         "value frameDuration, value renderSize, track, empty 1.00+1.00"},
        {"the delegate stops the walk", av::Time::invalid(), {0, 0}, {on(range(0, 1), 7)}, twoSeconds, true, 1,
         false, "value frameDuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new composition for each row keeps one row's settings out of the next.
        av::MutableVideoComposition vc;
        vc.setFrameDuration(c.frameDuration);
        vc.setRenderSize(c.renderSize);
        vc.setInstructions(c.instructions);
        Findings findings(c.stopAfter);
        const bool valid = c.withAsset ? vc.isValidForAsset(asset, c.range, &findings)
                                       : vc.isValidForAsset(nullptr, c.range, &findings);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(joined(findings.seen), c.findings);
        // The verdict must not depend on someone listening: with a null delegate the same
        // composition gives the same answer, also for the row whose delegate stops early.
        EXPECT_EQ(c.withAsset ? vc.isValidForAsset(asset, c.range, nullptr) : vc.isValidForAsset(nullptr, c.range, nullptr),
                  c.valid);
    }
}

// Instruction ranges include their start and exclude their end. The results are compared as
// pointers, so the lookup must return the very instruction that was set, not an equal copy.
TEST(VideoCompositionValidation, FindsTheInstructionAtATime) {
    using namespace videocompositiontest;
    av::MutableVideoComposition vc;
    auto first = on(range(0, 1)), second = on(range(1, 1));
    vc.setInstructions({first, second});
    EXPECT_EQ(vc.instructionAtTime(av::Time::zero()), first);
    // 599/600 s is just short of the boundary and still belongs to the first instruction; exactly
    // 1 s belongs to the second.
    EXPECT_EQ(vc.instructionAtTime(av::Time::make(599, 600)), first);
    EXPECT_EQ(vc.instructionAtTime(av::Time::make(1, 1)), second);
    // 2 s is the excluded end of the last range, so there is no instruction for it.
    EXPECT_EQ(vc.instructionAtTime(av::Time::make(2, 1)), nullptr);
}

class VideoCompositionRendererTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can use clips_
        // without checking it again.
        ASSERT_TRUE(clips_.make(fnd::container::tmpPath(), 15, 15, false));
    }

    // The grey of a composed BGRA frame's centre, or of a source's luma.
    static int centreGrey(const vt::PixelBufferRef& b) {
        b->lockBaseAddress(true);
        // In BGRA the first byte of a pixel is blue, which equals green and red in a grey picture.
        // Other formats are read as one byte of luma per pixel from plane 0.
        const std::size_t bytes = b->pixelFormat() == vt::kPixelFormat_32BGRA ? 4 : 1;
        // Rows are stepped by bytesPerRow because they may be padded beyond the width. For a 160 ×
        // 90 BGRA frame this reads row 45 at byte 4 × 80 = 320.
        const int g = b->baseAddressOfPlane(0)[std::size_t(b->height() / 2) * b->bytesPerRowOfPlane(0) +
                                               bytes * std::size_t(b->width() / 2)];
        b->unlockBaseAddress(true);
        return g;
    }

    avexport::TwoClips clips_;
};

TEST_F(VideoCompositionRendererTest, DeliversComposedFramesInOrderWithABoundInFlight) {
    auto compositor = std::make_shared<avexport::GreyCompositor>(true);
    auto vc = clips_.videoComposition(compositor);
    // The scale applies to the delivered pixels, which is why the size expected below is 160 × 90.
    vc->setRenderScale(0.5);
    fnd::Error error;
    // The last argument is the bound on requests in flight that the final check of this test
    // relies on.
    auto renderer = av::VideoCompositionRenderer::make({clips_.composition, vc, nullptr}, &error, 3);
    ASSERT_TRUE(renderer) << error.message;
    EXPECT_EQ(renderer->frameCount(), 30);
    EXPECT_EQ(renderer->renderPixelSize(), (av::Size{160, 90}));
    av::RenderedFrame frame;
    std::vector<int> greys;
    while (renderer->nextFrame(&frame, &error)) {
        // The index must equal the number of frames taken so far, so a lost, repeated or swapped
        // frame ends the test at once.
        ASSERT_EQ(frame.index, std::int64_t(greys.size()));
        // Times follow from the index: frame 15, the first of clip B, is due at 15/30 = 0.5 s.
        EXPECT_EQ(frame.time, av::Time::make(frame.index, 30));
        ASSERT_EQ(frame.buffer->pixelFormat(), vt::kPixelFormat_32BGRA);
        EXPECT_EQ(frame.buffer->width(), 160);
        greys.push_back(centreGrey(frame.buffer));
    }
    EXPECT_TRUE(error.message.empty()) << error.message;
    // Must be fatal, because the loop below reads 30 entries. The levels it expects are
    // video-range luma stretched to full range: (40 − 16) × 255 / 219 ≈ 28 and (200 − 16) × 255 /
    // 219 ≈ 214.
    ASSERT_EQ(greys.size(), 30u);
    // Clip A (luma 40) then clip B (luma 200), in full range.
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(greys[std::size_t(i)], i < 15 ? 28 : 214, 4) << i;
    EXPECT_EQ(compositor->contextChanges.load(), 1);
    EXPECT_EQ(compositor->sourceFrames.load(), 1) << "an export's encoder scales what it is given";
    // An upper bound rather than an equality, since how many requests overlap depends on thread
    // timing.
    EXPECT_LE(compositor->maxInFlight.load(), 3);
}

// Frames are converted ahead unless the compositor hands them on; one it
// then draws after all is converted for it, and a reader's never come as decoded.
TEST_F(VideoCompositionRendererTest, SourceFramesStayAsDecodedOnlyForACompositorThatHandsThemOn) {
    for (const bool handsOn : {false, true}) {
        SCOPED_TRACE(handsOn ? "hands on" : "draws");
        auto compositor = std::make_shared<avexport::GreyCompositor>();
        // Set before the renderer is made, so that it holds from the first request on.
        compositor->handsOn = handsOn;
        fnd::Error error;
        auto renderer =
            av::VideoCompositionRenderer::make({clips_.composition, clips_.videoComposition(compositor), nullptr}, &error);
        ASSERT_TRUE(renderer) << error.message;
        av::RenderedFrame frame;
        int count = 0;
        while (renderer->nextFrame(&frame, &error)) {
            EXPECT_NEAR(centreGrey(frame.buffer), count < 15 ? 28 : 214, 4) << count;
            ++count;
        }
        EXPECT_EQ(count, 30) << error.message;
        EXPECT_EQ(compositor->decodedFormat.load(),
                  handsOn ? vt::kPixelFormat_420YpCbCr8Planar : vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
        // Expected for both kinds: what gets drawn is full range, even where the frame was first
        // handed over as decoded.
        EXPECT_EQ(compositor->drawnFormat.load(), vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);

        // The same compositor now serves a reader, so decodedFormat is written anew. In the
        // handsOn round it has to change from the planar format to the converted one.
        auto reader = av::PlayerItemFrameReader::make({clips_.composition, clips_.videoComposition(compositor), nullptr});
        ASSERT_TRUE(reader);
        // 0.8 s is frame 24, past the change of clips at frame 15, hence the lighter level.
        auto b = reader->frameAtTime(avexport::seconds(0.8));
        ASSERT_TRUE(b);
        EXPECT_NEAR(centreGrey(b), 214, 4);
        EXPECT_EQ(compositor->decodedFormat.load(), vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    }
}

// Two ways for frames to end early: a cancel while requests are held open, and an error from the
// compositor. The first half uses a second thread, because nextFrame blocks the test's own.
TEST_F(VideoCompositionRendererTest, ACancelEndsHeldRequestsAndAFailureEndsTheFrames) {
    auto held = std::make_shared<avexport::GreyCompositor>();
    // Requests 0 and 1 are answered and the later ones stay open, so the third nextFrame has
    // nothing to return until the cancel.
    held->holdFrom = 2;
    auto renderer = av::VideoCompositionRenderer::make({clips_.composition, clips_.videoComposition(held), nullptr},
                                                       nullptr, 2);
    ASSERT_TRUE(renderer);
    av::RenderedFrame frame;
    ASSERT_TRUE(renderer->nextFrame(&frame));
    ASSERT_TRUE(renderer->nextFrame(&frame));
    // Waits for the fourth request before cancelling, so that there are held requests to end. With
    // fewer than four started, this thread would spin and the test would not finish.
    std::thread canceller([&] {
        while (held->started.load() < 4) std::this_thread::yield();
        renderer->cancel();
    });
    fnd::Error error;
    EXPECT_FALSE(renderer->nextFrame(&frame, &error));
    // The thread uses renderer and held by reference, so it must have ended before renderer is
    // assigned again below.
    canceller.join();
    EXPECT_EQ(held->cancels.load(), 1);
    EXPECT_EQ(held->started.load(), 4);  // two shown, two held: the bound
    // A cancel is lasting: asking again returns false as well instead of starting new requests.
    EXPECT_FALSE(renderer->nextFrame(&frame));

    auto broken = std::make_shared<avexport::GreyCompositor>();
    broken->failAt = 3;
    renderer = av::VideoCompositionRenderer::make({clips_.composition, clips_.videoComposition(broken), nullptr});
    ASSERT_TRUE(renderer);
    int shown = 0;
    while (renderer->nextFrame(&frame, &error)) ++shown;
    // The failure is at index 3, so frames 0, 1 and 2 still come out before it.
    EXPECT_EQ(shown, 3);
    // The compositor's own message has to reach the caller unchanged.
    EXPECT_EQ(error.message, "the compositor broke");
}

TEST_F(VideoCompositionRendererTest, PassesTheFirstTrackWithoutACompositionAndBlacksOutGaps) {
    fnd::Error error;
    auto renderer = av::VideoCompositionRenderer::make({clips_.composition, nullptr, nullptr}, &error);
    ASSERT_TRUE(renderer) << error.message;
    av::RenderedFrame frame;
    int count = 0;
    while (renderer->nextFrame(&frame)) {
        // As decoded, for the encoder to convert: the clips' video-range levels.
        EXPECT_EQ(frame.buffer->pixelFormat(), vt::kPixelFormat_420YpCbCr8Planar);
        // With no composition there is no render size to scale to, so the frames keep the clips'
        // width.
        EXPECT_EQ(frame.buffer->width(), avexport::kWidth);
        // The levels are 40 and 200 rather than 28 and 214, which shows that no range conversion
        // took place.
        EXPECT_NEAR(centreGrey(frame.buffer), count < 15 ? 40 : 200, 2) << count;
        ++count;
    }
    EXPECT_EQ(count, 30);

    // One instruction for clip A only: clip B's time is a gap, drawn black without a request.
    auto compositor = std::make_shared<avexport::GreyCompositor>();
    auto vc = clips_.videoComposition(compositor);
    // The remaining instruction ends with clip A at 0.5 s, so a time after that has none.
    vc->setInstructions({vc->instructions().front()});
    auto reader = av::PlayerItemFrameReader::make({clips_.composition, vc, nullptr}, &error);
    ASSERT_TRUE(reader) << error.message;
    auto a = reader->frameAtTime(avexport::seconds(0.2));
    ASSERT_TRUE(a);
    EXPECT_NEAR(centreGrey(a), 28, 4);
    auto gap = reader->frameAtTime(avexport::seconds(0.8));
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->pixelFormat(), vt::kPixelFormat_32BGRA);
    // Compared without a tolerance: the gap is filled with black, not converted from a decoded
    // picture.
    EXPECT_EQ(centreGrey(gap), 0);
    // Two frames were asked for, but the request count rose for the one at 0.2 s alone.
    EXPECT_EQ(compositor->started.load(), 1);
    EXPECT_EQ(compositor->sourceFrames.load(), 0) << "a reader's frames are the context's";

    // Without a composition the reader still converts to full range, unlike the renderer above:
    // clip B reads 214 here and 200 there.
    auto plain = av::PlayerItemFrameReader::make({clips_.composition, nullptr, nullptr});
    ASSERT_TRUE(plain);
    auto b = plain->frameAtTime(avexport::seconds(0.8));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pixelFormat(), vt::kPixelFormat_420YpCbCr8BiPlanarFullRange);
    EXPECT_NEAR(centreGrey(b), 214, 4);
}
