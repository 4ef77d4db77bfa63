/*
 * Feeds H.264 bytes to the video previewer and checks what comes out: queued units, decoded and
 * drawn counts, status bits, the drawn pixels and the events posted. Bytes go in through push(), a
 * parser cuts them into units, and a decode thread takes these from the data queue, while start,
 * view and reset calls go through a control queue. So a test calls settle() after a control call
 * and waitIdle() after pushing, before it looks at results. Time stands still unless a test calls
 * advance(), which makes the two-second loss of picture exact. Events are seen twice, through the
 * notification and through the delegate.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "tools/emulator/video/EmulatorVideoSource.h"
#include "video/VideoPreviewer.h"
#include "video/tests/VideoTestSupport.h"

using namespace videotest;

namespace {

// Counts views instead of holding them. The counters are atomic, so the previewer may call in from
// a thread other than the one reading them.
struct Host : MovieGLViewHost {
    VideoSize size{1280, 720};
    std::atomic<int> added{0}, removed{0};
    VideoSize hostSize() const override { return size; }
    void addMovieView(const std::shared_ptr<MovieGLView>&) override { ++added; }
    void removeMovieView(const std::shared_ptr<MovieGLView>&) override { ++removed; }
};

// The vector has no lock, so tests pump the main loop before they compare it.
struct Delegate : VideoPreviewerDelegate {
    std::vector<unsigned> events;  // main thread only
    void previewDidReceiveEvent(unsigned event) override { events.push_back(event); }
};

}  // namespace

class VideoPreviewerTest : public fnd::testing::AppTest {
protected:
    std::shared_ptr<VideoPreviewer> previewer;
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    fnd::Observation token;
    // Guards notified, which the observer appends to and events() copies, so the two may run on
    // different threads.
    std::mutex eventsMutex;
    std::vector<unsigned> notified;
    Bytes stream = fixture("bars_720p30.h264");

    std::shared_ptr<PollingClock> testClock = std::make_shared<PollingClock>();
    void advance(double seconds) { testClock->advanceSeconds(seconds); }

    void SetUp() override {
        AppTest::SetUp();
        // Installed before the previewer is fetched, so that waits it starts from here on use the
        // test's clock and are counted by waiterCount().
        fnd::Clock::install(testClock);
        token = fnd::NotificationCenter::defaultCenter().addObserver(
            kVideoPreviewEventNotification, [this](const fnd::Notification& n) {
                const auto* v = n.objectAs<fnd::Value>();
                std::lock_guard<std::mutex> l(eventsMutex);
                // 99 marks a notification that carried no value; no test expects it, so it shows
                // up as a mismatch in the event lists.
                notified.push_back(v ? unsigned(v->toUInt()) : 99u);
            });
        previewer = VideoPreviewer::instance();
        previewer->setDelegate(delegate);
    }
    void TearDown() override {
        // The observer captures this and writes to members, so it has to go before the fixture
        // does.
        token.reset();
        previewer.reset();
        AppTest::TearDown();
    }
    // The order matters: control jobs may leave work for the main thread, and pumping first would
    // miss it.
    void settle() {
        previewer->controlQueue()->drain();
        fnd::testing::pumpMain();
    }
    // A failed ASSERT here leaves only this helper, not the calling test, which then runs on
    // without a working view.
    void startWithView() {
        previewer->start2();
        previewer->setView(host);
        settle();
        ASSERT_TRUE(previewer->status() & isGLViewInit);
        ASSERT_TRUE(previewer->status() & isRunning);
    }
    std::vector<unsigned> events() {
        std::lock_guard<std::mutex> l(eventsMutex);
        return notified;
    }
    // Waits (real time) until the decode thread has taken every queued unit
    // and waits for the next one.
    void waitIdle() {
        // An empty queue alone is not enough, since the last unit taken may still be decoding. A
        // waiter on the clock shows that a thread has come back to wait. The waiter count drops to
        // zero briefly between slices, hence the polling.
        ASSERT_TRUE(fnd::testing::pumpMainUntil(
            [&] { return previewer->dataQueue()->count() == 0 && testClock->waiterCount() > 0; }, 20));
    }
    // Pushes at the pace the decoder takes units (a backlog of more than 30
    // would be thrown away).
    void pushAll(const Bytes& bytes, std::size_t chunk = 96) {
        // Chunks ignore unit boundaries, so the parser has to join units across pushes; the last
        // chunk is cut to what is left. Once 8 units are queued, pushing stops until fewer than 4
        // remain, well below the limit of 30.
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            previewer->push(bytes.data() + at, int(std::min(chunk, bytes.size() - at)));
            if (previewer->dataQueue()->count() >= 8)
                fnd::testing::pumpMainUntil([&] { return previewer->dataQueue()->count() < 4; }, 20);
        }
    }
};

TEST_F(VideoPreviewerTest, InputBeforeStartOrAfterCloseIsDropped) {
    pushAll(stream);
    EXPECT_EQ(previewer->dataQueue()->count(), 0);
    previewer->start2();
    settle();
    previewer->close();
    settle();
    pushAll(stream);
    EXPECT_EQ(previewer->dataQueue()->count(), 0);
    previewer->start2();  // the thread field stays set: no new road
    settle();
    EXPECT_FALSE(previewer->status() & isRunning);
}

TEST_F(VideoPreviewerTest, ABacklogAboveThirtyIsThrownAwayWhole) {
    previewer->pause();
    startWithView();
    // Hold the decode thread back by giving it nothing to take until all is queued.
    auto units = accessUnits(stream);
    // These go straight into the queue, past the parser and its backlog check, so 31 units can
    // pile up.
    for (int i = 0; i < 31; ++i) previewer->dataQueue()->push(fnd::Data(units[std::size_t(i)].data(), units[std::size_t(i)].size()));
    // A parsed unit now empties the queue before it is queued. The parser
    // gives unit N when unit N+1 begins. The decode thread may take a unit
    // between the top-up to 31 and the push (then the backlog is not above
    // thirty, rightly kept): the queue is topped up and pushed to again.
    bool thrownAway = false;
    for (int attempt = 0; attempt < 20 && !thrownAway; ++attempt) {
        while (previewer->dataQueue()->count() < 31) previewer->dataQueue()->push(fnd::Data(units[1].data(), units[1].size()));
        // Three units release two: 40 when 41 begins, 41 when 42 begins, while 42 stays in the
        // parser. On the first attempt a queue of 31 is emptied before 40 goes in, leaving at most
        // 2; a kept backlog would stand far above that.
        const Bytes three = concat({units[40], units[41], units[42]});
        previewer->push(three.data(), int(three.size()));
        thrownAway = previewer->dataQueue()->count() <= 2;
    }
    EXPECT_TRUE(thrownAway) << previewer->dataQueue()->count();
}

TEST_F(VideoPreviewerTest, SessionRoadDrawsPicturesAndSnapshotsThem) {
    startWithView();
    pushAll(stream);
    waitIdle();
    auto hw = previewer->hw_decoder();
    ASSERT_TRUE(hw);
    EXPECT_TRUE(hw->dummyIPushed());
    EXPECT_FALSE(hw->hardware_unavailable());
    EXPECT_GE(previewer->drawnFrameCount(), 89u);
    // The parser holds a unit until the next one begins, so the last unit of the stream is not
    // among the 89.
    EXPECT_EQ(previewer->decodedUnitCount(), 89u);
    EXPECT_TRUE(previewer->status() & hasImage);
    // One event for the whole run: 1 is posted when the picture appears, not for each picture
    // drawn.
    EXPECT_EQ(events(), std::vector<unsigned>{1});
    fnd::testing::pumpMain();
    EXPECT_EQ(delegate->events, std::vector<unsigned>{1});

    gl::ImagePtr shot;
    // Kept apart from shot, so that a callback with no image can be told from no callback at all.
    bool called = false;
    previewer->snapshotPreview([&](const gl::ImagePtr& image) {
        called = true;
        shot = image;
    });
    pushAll(Bytes(stream.begin(), stream.begin() + 2000));  // the next drawn picture delivers it
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return called; }, 10));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 1280);
    // The picture has seven bars of about 183 pixels. 1.5 * 1280 / 7 is 274, the middle of the
    // second bar, away from blurred edges. High red and green with low blue make yellow; the
    // bounds are loose because coding and colour conversion shift the values.
    const std::uint8_t* yellow = shot->pixel(int(1.5 * 1280 / 7), 100);
    EXPECT_GT(yellow[0], 140);
    EXPECT_GT(yellow[1], 140);
    EXPECT_LT(yellow[2], 60);
}

TEST_F(VideoPreviewerTest, PictureLostAfterTwoSecondsOfSilenceThenBack) {
    startWithView();
    auto units = accessUnits(stream);
    Bytes first;
    for (int i = 0; i < 11; ++i) first.insert(first.end(), units[std::size_t(i)].begin(), units[std::size_t(i)].end());
    pushAll(first);
    waitIdle();
    EXPECT_EQ(events(), std::vector<unsigned>{1});
    // 1.9 seconds stays just under the limit; the 0.2 added below brings the silence to 2.1.
    advance(1.9);
    waitIdle();
    EXPECT_EQ(events(), std::vector<unsigned>{1});
    advance(0.2);  // two seconds without a unit
    // The decode thread notices the new time only when its current wait slice ends, so the event
    // is polled for.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return events().size() == 2; }, 10));
    EXPECT_EQ(events(), (std::vector<unsigned>{1, 0}));
    EXPECT_FALSE(previewer->status() & hasImage);
    waitIdle();
    advance(2.1);  // still nothing: no second loss
    waitIdle();
    EXPECT_EQ(events().size(), 2u);
    Bytes more;
    // Unit 30 is a key unit, so decoding can pick up here without the skipped units 11 to 29. Unit
    // 34 stays in the parser.
    for (int i = 30; i < 35; ++i) more.insert(more.end(), units[std::size_t(i)].begin(), units[std::size_t(i)].end());
    pushAll(more);
    waitIdle();
    EXPECT_EQ(events(), (std::vector<unsigned>{1, 0, 1}));
    fnd::testing::pumpMain();
    EXPECT_EQ(delegate->events, (std::vector<unsigned>{1, 0, 1}));
}

TEST_F(VideoPreviewerTest, PauseStopsDrawingWithoutALossEvent) {
    startWithView();
    pushAll(Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 3)));
    waitIdle();
    const auto drawn = previewer->drawnFrameCount();
    previewer->pause();
    settle();
    waitIdle();
    // Continues at the very byte where the first third stopped, so a unit cut there is joined
    // again by the parser.
    pushAll(Bytes(stream.begin() + std::ptrdiff_t(stream.size() / 3), stream.end()));
    waitIdle();
    EXPECT_EQ(previewer->drawnFrameCount(), drawn);  // decoded, not drawn
    // Without the pause, this much silence would post event 0.
    advance(2.1);
    waitIdle();
    EXPECT_EQ(events(), std::vector<unsigned>{1});
    previewer->resume();
    settle();
    EXPECT_FALSE(previewer->status() & isPause);
}

TEST_F(VideoPreviewerTest, SafeResumeSkipsFortyFiveUnitsThenPostsTwo) {
    startWithView();
    previewer->safeResume();
    settle();
    pushAll(stream);  // 89 units
    waitIdle();
    EXPECT_EQ(previewer->decodedUnitCount(), 89u);
    // The first 45 units are still decoded, as later pictures may be built on them, but not drawn:
    // 89 - 45 leaves 44.
    EXPECT_EQ(previewer->drawnFrameCount(), 89u - 45u);
    EXPECT_EQ(events(), (std::vector<unsigned>{1, 2}));
    fnd::testing::pumpMain();
    EXPECT_EQ(delegate->events, std::vector<unsigned>{1});  // no delegate call for 2
}

TEST_F(VideoPreviewerTest, SoftwareRoadTakesOverWhenTheSessionRoadIsGivenUp) {
    startWithView();
    previewer->setEncoderType(3);  // no prebuilt I-frame for this form
    pushAll(stream);
    waitIdle();
    auto hw = previewer->hw_decoder();
    ASSERT_TRUE(hw);
    // Units 30 to 88 are 59 pictures, so the bound of 55 below leaves room for four that are not
    // drawn.
    EXPECT_TRUE(hw->hardware_unavailable());
    // the software decoder draws from the next key unit on (units 30 to 88)
    EXPECT_GE(previewer->drawnFrameCount(), 55u);
}

TEST_F(VideoPreviewerTest, ViewOperationsAndHints) {
    // Starts as a real image, so finding it empty proves that the callback ran and passed nothing.
    gl::ImagePtr got = std::make_shared<gl::Image>(1, 1);
    previewer->snapshotPreview([&](const gl::ImagePtr& image) { got = image; });
    EXPECT_FALSE(got);  // no view: at once, with nothing
    EXPECT_EQ(previewer->frame(), VideoRect{});
    // Without a view the type is dropped, not stored for later: it still reads 0 after the queue
    // has drained.
    previewer->setType(1);  // no view: nothing
    settle();
    EXPECT_EQ(previewer->type(), 0u);
    startWithView();
    EXPECT_EQ(host->added, 1);
    previewer->setType(5);
    settle();
    EXPECT_EQ(previewer->type(), 5u);
    // The previewer reports 5 while its view stays at 0, so the two types must not be taken for
    // one value.
    EXPECT_EQ(previewer->glView()->type(), 0u);
    previewer->setEncoderType(2);
    // Setting 2 reads back as 1 here but as 2 from the decoder; the two getters are not
    // interchangeable.
    EXPECT_EQ(previewer->encoderType(), 1u);
    EXPECT_EQ(previewer->hw_decoder()->encoderType(), 2);
    previewer->setShutterSpeedMax(8.0f);
    EXPECT_EQ(previewer->shutterSpeedMax(), 8.0f);
    previewer->unSetView();
    settle();
    EXPECT_EQ(host->removed, 1);
    EXPECT_FALSE(previewer->status() & isGLViewInit);
}

TEST_F(VideoPreviewerTest, ResetRestartsTheRoadAndDamagedStreamsDoNotStall) {
    startWithView();
    Bytes damaged = stream;
    // A fixed seed damages the same bytes in every run. Unsigned arithmetic wraps, so the overflow
    // is well defined; the first round gives 3310558080, whose shift by 20 yields the XOR value
    // 85. Up to 300 bytes change, as an index may repeat or the XOR value be 0.
    unsigned seed = 3;
    for (int k = 0; k < 300; ++k) {
        seed = seed * 1103515245u + 12345u;
        damaged[(seed >> 8) % damaged.size()] ^= std::uint8_t(seed >> 20);
    }
    pushAll(damaged, 777);
    waitIdle();
    previewer->reset();
    settle();
    EXPECT_TRUE(previewer->status() & isRunning);
    // Read after the reset, so pictures drawn from the damaged stream do not count towards the 50.
    const auto before = previewer->drawnFrameCount();
    pushAll(stream);
    waitIdle();
    EXPECT_GT(previewer->drawnFrameCount(), before + 50);
}

TEST_F(VideoPreviewerTest, AResolutionChangeRebuildsTheRoadAndAHalfUnitDoesNotStall) {
    startWithView();
    EmulatorVideoSource hd;  // 1280 x 720
    EmulatorVideoSource::Options full;
    full.width = 1920;
    full.height = 1080;
    EmulatorVideoSource fhd(full);
    auto pushUnit = [&](const fnd::Data& u) { pushAll(Bytes(u.begin(), u.end()), 1024); };
    for (int i = 0; i < 20; ++i) pushUnit(hd.nextAccessUnit());
    waitIdle();
    ASSERT_TRUE(previewer->glView());
    EXPECT_EQ(previewer->glView()->pictureSize(), (VideoSize{1280, 720}));
    // The new size's parameter sets arrive while decoding: the failed units
    // reset the road, which then builds a session for the new size.
    for (int i = 0; i < 60; ++i) pushUnit(fhd.nextAccessUnit());
    waitIdle();
    // A reset asked for by failed units may still be queued; it has to finish before the next
    // units go in.
    previewer->controlQueue()->drain();
    for (int i = 0; i < 40; ++i) pushUnit(fhd.nextAccessUnit());
    waitIdle();
    EXPECT_EQ(previewer->glView()->pictureSize(), (VideoSize{1920, 1080}));
    // Half a unit, then nothing: the decode thread keeps running.
    const fnd::Data half = fhd.nextAccessUnit();
    // The start of this half releases the unit before it, while the half itself stays in the
    // parser. waitIdle() then passes only if the decode thread still comes back to wait.
    previewer->push(half.bytes(), int(half.size() / 2));
    waitIdle();
    previewer->reset();
    previewer->controlQueue()->drain();
    EXPECT_TRUE(previewer->status() & isRunning);
}
