// The live view's screen, notice, touch layer and pitch marker on the manual clock: the preview screen's picture
// mode from the camera's pushes and the link, the previewer left alone while
// the simulator runs, the no-signal notice, the touch layer's gestures and
// the pitch indicator's marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYRFPVInteractionView.h"
#include "flight/ZYRFPVPitchView.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYRNoImageView.h"
#include "flight/ZYRPreviewController.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Value.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/Image.h"
#include "ui/ExternalContentLayer.h"
#include "ui/LayoutResource.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"
#include "video/MovieGLView.h"
#include "video/VideoPreviewer.h"
#include "video/tests/VideoTestSupport.h"

namespace {

using paramtest::Device;

// Drives three parts of the live view from outside and reads back what they show. PreviewTest
// feeds the preview controller with camera pushes from a simulated device and with notifications
// posted on other threads; the results pass through the previewer's control queue and the main
// queue, so they have to be drained before anything is checked. TouchLayerTest plays touches into
// the gesture view and compares the delegate calls it logs, and PitchTest checks the marker's
// position, image and timing. The last fixture builds on PreviewTest but swaps the clock and sends
// a real H.264 stream through to pixels.
class PreviewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        device = std::make_unique<Device>();
        // Called only for its effect: the shared manager is in place, and the main queue has run,
        // before a test pushes its first record.
        ZYRDataManager::sharedInstance();
        fnd::testing::pumpMain();
        previewer = VideoPreviewer::create();
    }
    void TearDown() override {
        // The controller goes first, and the queues are drained while the previewer still exists,
        // so work queued by the controller's going away does not outlive the previewer it
        // concerns.
        vc.reset();
        settle();
        previewer.reset();
        ScreenTest::TearDown();
    }
    void showPreview() {
        vc = std::make_shared<ZYRPreviewController>();
        // The previewer is set before show() loads the view, so that loading can attach the movie
        // view to it.
        vc->setPreviewer(previewer);
        show(vc);
        settle();
    }
    // The previewer's queue, then the main queue it hands the view to.
    void settle() {
        // Two rounds, because a main queue block of the first round may put new work on the
        // control queue, and that work may hand something back to main again.
        for (int i = 0; i < 2; ++i) {
            previewer->controlQueue()->drain();
            fnd::testing::pumpMain();
        }
    }
    void pushStatus(std::uint8_t workMode) {
        // Value-initialised, so every field but the work mode is zero. The cases below use 0 for
        // photo, 1 for video and 2 for playback.
        ZYRCameraPushStatusInfoStruct status{};
        status.workMode = workMode;
        device->push(1, 2, 128, fnd::Data(&status, sizeof status));
        settle();
    }
    // The capture parameters push; bytes 9 and 10 are "Camera_ImageSize".
    void pushImageSize(std::uint8_t size, std::uint8_t ratio) {
        std::vector<std::uint8_t> body(57, 0);
        body[9] = size;
        body[10] = ratio;
        device->push(1, 2, 129, fnd::Data(body.data(), body.size()));
        settle();
    }
    void postBroken() {
        // Posted from a second thread, so the controller cannot rely on being on the main thread.
        // The join ensures that the post has returned before settle() runs whatever it queued.
        std::thread link([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken); });
        link.join();
        settle();
    }
    void postEvent(unsigned event) {
        // Same pattern as the link break, but only the main queue is pumped afterwards: showing or
        // hiding the notice needs nothing from the previewer's control queue.
        std::thread decoder(
            [event] { fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(event)); });
        decoder.join();
        fnd::testing::pumpMain();
    }
    // Null both when there is no movie view at all and when the view has no superview. A test that
    // takes null to mean "detached" should therefore also see it non-null at some point.
    std::shared_ptr<MovieGLViewHost> movieHost() const {
        auto view = previewer->glView();
        return view ? view->superview() : nullptr;
    }

    std::unique_ptr<Device> device;
    std::shared_ptr<VideoPreviewer> previewer;
    std::shared_ptr<ZYRPreviewController> vc;
};

// Picture type 1 needs both conditions at once, photo mode and a 4:3 image size; each other
// combination in the table gives type 0.
TEST_F(PreviewTest, LoadingAttachesTheViewAndPhotoModeWithFourToThreeFillsTheWindow) {
    showPreview();
    ASSERT_TRUE(previewer->glView()) << "no GLES context for the movie view";
    EXPECT_TRUE(movieHost());
    EXPECT_TRUE(previewer->status() & isGLViewInit);
    EXPECT_FALSE(previewer->status() & isPause);
    EXPECT_TRUE(vc->isCapture());
    EXPECT_FALSE(vc->isFourToThree());
    EXPECT_FALSE(vc->isSimulatorOn());
    ASSERT_TRUE(vc->view()->backgroundColor());
    EXPECT_EQ(vc->view()->backgroundColor()->a, 0);

    struct Case {
        const char* what;
        std::uint8_t ratio;  // second byte of the image size
        std::uint8_t workMode;
        bool fourToThree, capture;
        unsigned type;
    };
    // The rows share one controller and run in order. The fifth repeats the second after video and
    // playback, so it shows that type 1 comes back; the last has ratio 2, which is not 4:3, and
    // drops to type 0 although the mode is still photo.
    const Case cases[] = {
        {"photo, 16:9", 1, 0, false, true, 0},
        {"photo, 4:3", 0, 0, true, true, 1},
        {"video, 4:3", 0, 1, true, false, 0},
        {"playback, 4:3", 0, 2, true, false, 0},
        {"photo again, 4:3", 0, 0, true, true, 1},
        {"photo, 3:2", 2, 0, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The size goes before the status because only a status applies the picture type. The
        // other way round, the "photo, 4:3" row would apply its status with the ratio still 1, get
        // type 0 and fail.
        pushImageSize(3, c.ratio);
        pushStatus(c.workMode);
        EXPECT_EQ(vc->isFourToThree(), c.fourToThree);
        EXPECT_EQ(vc->isCapture(), c.capture);
        EXPECT_EQ(previewer->type(), c.type);
    }
}

TEST_F(PreviewTest, TheImageSizeAloneDoesNotChangeThePictureUntilTheNextStatus) {
    showPreview();
    // Puts the camera in photo mode first, so the ratio is the only thing still lacking for type
    // 1.
    pushStatus(0);
    pushImageSize(3, 0);
    EXPECT_TRUE(vc->isFourToThree());
    EXPECT_EQ(previewer->type(), 0u);
    pushStatus(0);
    EXPECT_EQ(previewer->type(), 1u);
}

TEST_F(PreviewTest, ALinkBreakFitsThePictureUntilTheNextCameraStatus) {
    showPreview();
    pushImageSize(3, 0);
    pushStatus(0);
    ASSERT_EQ(previewer->type(), 1u);
    postBroken();
    // The break resets the picture type but not the remembered mode and ratio. That is why one
    // status, with no new image size, is enough to bring type 1 back below.
    EXPECT_EQ(previewer->type(), 0u);
    EXPECT_TRUE(vc->isCapture());
    EXPECT_TRUE(vc->isFourToThree());
    pushStatus(0);
    EXPECT_EQ(previewer->type(), 1u);
}

TEST_F(PreviewTest, WhileTheSimulatorRunsAppearingLeavesThePreviewerDetached) {
    showPreview();
    vc->setIsSimulatorOn(true);
    // Disappearing detaches the view and pauses the previewer even with the simulator flag set;
    // the flag only holds back the attaching when the screen appears.
    vc->viewWillDisappear(false);
    settle();
    EXPECT_FALSE(movieHost());
    EXPECT_FALSE(previewer->status() & isGLViewInit);
    EXPECT_TRUE(previewer->status() & isPause);

    vc->viewWillAppear(false);
    settle();
    EXPECT_FALSE(movieHost());
    EXPECT_TRUE(previewer->status() & isPause);

    // The simulator ends: the next appearance gives the previewer the view again.
    vc->setIsSimulatorOn(false);
    vc->viewWillAppear(false);
    settle();
    EXPECT_TRUE(movieHost());
    EXPECT_TRUE(previewer->status() & isGLViewInit);
    EXPECT_FALSE(previewer->status() & isPause);
    // The previewer's own state is not enough here: the controller's layer must also be back in
    // the layer tree, or the picture would have nowhere to show.
    ASSERT_TRUE(vc->movieLayer());
    EXPECT_TRUE(vc->movieLayer()->superlayer());
}

TEST_F(PreviewTest, TheNoSignalNoticeFollowsThePictureEvents) {
    showPreview();
    auto notice = vc->noImageView();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isHidden());
    auto label = notice->warningLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "No Image Transmission Signal");
    auto box = notice->warningView();
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->layer()->cornerRadius(), 5.0);
    EXPECT_DOUBLE_EQ(box->layer()->borderWidth(), 1.0);
    EXPECT_NEAR(box->layer()->borderColor().a, 0.2, 1e-9);
    EXPECT_TRUE(box->layer()->masksToBounds());

    const struct {
        unsigned event;
        bool hidden;
    } steps[] = {{1, true}, {0, false}, {2, true}, {7, true}, {0, false}, {99, false}};
    // Each step starts from the state the last one left. Event 0 shows the notice and 1 and 2 hide
    // it; 7 arrives with it already hidden and must not bring it back, while 99 arrives with it
    // shown and must not hide it.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.event);
        postEvent(s.event);
        EXPECT_EQ(notice->isHidden(), s.hidden);
    }
    // A notification without a number changes nothing.
    fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, std::string("1"));
    // The pump lets any queued reaction to the string run, so that the check below is not passed
    // merely by looking too early.
    fnd::testing::pumpMain();
    EXPECT_FALSE(notice->isHidden());
}

TEST_F(PreviewTest, AnEventAfterTheScreenWentIsDropped) {
    showPreview();
    std::weak_ptr<ZYRPreviewController> weak = vc;
    // Held separately so the notice can still be inspected once its controller is gone.
    auto notice = vc->noImageView();
    // Called directly, without pumping, so the reaction to event 1, which would hide the notice,
    // is still waiting on the main queue when the window and the test let go of the controller.
    vc->receivePreviewerEven(fnd::Notification{kVideoPreviewEventNotification, fnd::Value(1u)});
    window().setRootViewController(nullptr);
    vc.reset();
    fnd::testing::pumpMain();
    // Expiry shows that the waiting work did not keep the controller alive, and the notice still
    // being visible shows that it did nothing once the controller was gone.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(notice->isHidden());
}

// ---- The touch layer

struct GestureLog : ZYRFPVInteractionViewDelegate {
    std::vector<std::string> events;
    void interactionViewActionTapGesture(ZYRFPVInteractionView&, ui::TapGestureRecognizer&) override {
        events.push_back("tap");
    }
    void interactionViewActionLongPressGesture(ZYRFPVInteractionView&, ui::LongPressGestureRecognizer& g) override {
        // The state number is part of the entry, so a test sees the phases in order: a press that
        // is held, moved and lifted logs "long1", "long2", "long3".
        events.push_back("long" + std::to_string(static_cast<int>(g.state())));
    }
    void interactionViewActionLeftSwipeGesture(ZYRFPVInteractionView&, ui::SwipeGestureRecognizer&) override {
        events.push_back("left");
    }
    void interactionViewActionRightSwipeGesture(ZYRFPVInteractionView&, ui::SwipeGestureRecognizer&) override {
        events.push_back("right");
    }
    void interactionViewActionDownSwipeGesture(ZYRFPVInteractionView&, ui::SwipeGestureRecognizer&) override {
        events.push_back("down");
    }
    void interactionViewActionUpSwipeGesture(ZYRFPVInteractionView&, ui::SwipeGestureRecognizer&) override {
        events.push_back("up");
    }
};

// Lays one interaction view over the whole host view and records its delegate calls. The fixture
// keeps its own reference to the log, so the delegate lasts as long as the test.
class TouchLayerTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        host = std::make_shared<ZYRViewController>();
        show(host);
        touch = std::make_shared<ZYRFPVInteractionView>(host->view()->bounds());
        touch->setDelegate(log);
        host->view()->addSubview(touch);
        layout();
        // Taken after layout(), since the centre is only right once the view has its final place
        // in the window.
        centre = centerOf(*touch);
    }
    void TearDown() override {
        touch.reset();
        host.reset();
        ScreenTest::TearDown();
    }
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRFPVInteractionView> touch;
    std::shared_ptr<GestureLog> log = std::make_shared<GestureLog>();
    ui::Point centre;
};

TEST_F(TouchLayerTest, RecognizersAreAddedLongPressFirstAndTheOthersWaitForIt) {
    const auto& list = touch->gestureRecognizers();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0], touch->longPressGesture());
    EXPECT_EQ(list[1], touch->leftSwipeGesture());
    EXPECT_EQ(list[4], touch->upSwipeGesture());
    EXPECT_EQ(list[5], touch->tapGesture());
    EXPECT_DOUBLE_EQ(touch->longPressGesture()->minimumPressDuration, 0.35);
    // Starts at 1 because entry 0 is the long press itself, the one the other five wait for.
    // Without that requirement a held touch could be reported a second time as a tap or a swipe.
    for (std::size_t i = 1; i < list.size(); ++i) {
        ASSERT_EQ(list[i]->failureRequirements().size(), 1u);
        EXPECT_EQ(list[i]->failureRequirements()[0].lock(), touch->longPressGesture());
    }
}

TEST_F(TouchLayerTest, APressHeldForTheDurationIsOnlyALongPress) {
    touchDown(centre);
    // Exactly the minimum duration, so the press must be recognised at the limit and not just
    // beyond it.
    step(0.35);
    touchMove({centre.x + 3, centre.y + 2});
    touchUp({centre.x + 3, centre.y + 2});
    // Leaves time for a late tap or swipe to turn up; comparing the whole list then proves that
    // none did.
    step(1.0);
    EXPECT_EQ(log->events, (std::vector<std::string>{"long1", "long2", "long3"}));
}

TEST_F(TouchLayerTest, ShortTouchesAreTapsAndSwipes) {
    const struct {
        const char* expected;
        ui::Point delta;  // (0, 0): a tap
    } cases[] = {{"tap", {0, 0}}, {"left", {-150, 0}}, {"right", {150, 0}}, {"down", {0, 120}}, {"up", {0, -120}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        log->events.clear();
        if (c.delta.x == 0 && c.delta.y == 0) {
            tap(centre);
        } else {
            // The drag lasts 0.2, well under the 0.35 of the long press, so the long press fails
            // and the swipe waiting for it can be recognised.
            drag(centre, {centre.x + c.delta.x, centre.y + c.delta.y}, 0.2, 6);
        }
        step(1.0);
        EXPECT_EQ(log->events, (std::vector<std::string>{c.expected}));
    }
    // Without a delegate nothing is reported and nothing breaks.
    touch->setDelegate({});
    log->events.clear();
    tap(centre);
    longPress(centre, 0.5);
    EXPECT_TRUE(log->events.empty());
}

// ---- The pitch indicator

class PitchTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        // Placed by a layout, as the FPV screen places it, so it wakes from the nib.
        auto r = ui::LayoutResource::loadFromString(
            R"({"format": 1, "objects": [{"class": "ZYRFPVPitchView", "frame": [0, 0, 20, 200]}]})", "PitchTest");
        // A layout that fails to load stops the setup here with the loader's message, before the
        // view is used.
        ASSERT_TRUE(r.contentView()) << (r.error ? r.error->message : "");
        pitch = std::dynamic_pointer_cast<ZYRFPVPitchView>(r.contentView());
        ASSERT_TRUE(pitch);
        showView(pitch);
        mover = pitch->fpvMover();
        ASSERT_TRUE(mover);
    }
    void TearDown() override {
        mover.reset();
        pitch.reset();
        ScreenTest::TearDown();
    }
    void setHeight(double h) {
        pitch->setFrame({0, 0, 20, h});
        layout();
    }
    void update(float p) {
        pitch->updateMoverHeight(p);
        // Longer than the marker's 0.1 move, so callers read its position and image at rest.
        step(0.2);
    }
    // Without an image this gives an empty name, which matches none of the expected files, so a
    // missing image fails the comparison and does not crash.
    std::string moverImage() const { return mover->image() ? mover->image()->name() : ""; }
    std::shared_ptr<ZYRFPVPitchView> pitch;
    std::shared_ptr<ui::ImageView> mover;
};

// The marker's bottom edge lies at 0.29h + (30 - pitch) / 120 * 0.71h. For h = 200 that is 58 at
// +30, 93.5 at 0, 129 at -30 and 200 at -90. Two heights are tried so that a position fixed in
// points would fail.
TEST_F(PitchTest, DimmedAfterLoadingAndTheMarkerFollowsTheScale) {
    EXPECT_DOUBLE_EQ(pitch->alpha(), 0.4);
    const double m = mover->frame().size.height;
    ASSERT_GT(m, 0);
    for (double h : {200.0, 300.0}) {
        SCOPED_TRACE(h);
        setHeight(h);
        // +30: the bottom edge at 29 %; -90: at the bottom; linear between.
        const struct {
            float pitch;
            double bottom;
        } points[] = {{30, 0.29 * h}, {-90, h}, {0, 0.29 * h + 0.25 * 0.71 * h}, {-30, 0.29 * h + 0.5 * 0.71 * h}};
        for (const auto& pt : points) {
            SCOPED_TRACE(pt.pitch);
            // The function returns the marker's top edge, hence the marker's height m is taken off
            // the expected bottom.
            EXPECT_NEAR(pitch->getYFromPitch(pt.pitch), pt.bottom - m, 1e-3);
            update(pt.pitch);
            EXPECT_NEAR(mover->frame().origin.y, pt.bottom - m, 1e-3);
            EXPECT_EQ(mover->frame().size.height, m);
        }
    }
}

TEST_F(PitchTest, ColoursAtTheThresholdsAndOutOfRangeIgnored) {
    // The limits themselves belong to white: 20 and -80 are still white, 20.1 and -80.1 are red; 5
    // and -5 are white, 4.9 and -4.9 are yellow. The red limits are not symmetric about zero,
    // because the range runs from -90 to 30.
    const struct {
        float pitch;
        const char* image;
    } cases[] = {
        {30, "fpv_pitch_red_mover.png"},    {-90, "fpv_pitch_red_mover.png"},   {20.1f, "fpv_pitch_red_mover.png"},
        {-80.1f, "fpv_pitch_red_mover.png"}, {20, "fpv_pitch_white_mover.png"},  {-80, "fpv_pitch_white_mover.png"},
        {5, "fpv_pitch_white_mover.png"},   {-5, "fpv_pitch_white_mover.png"},  {4.9f, "fpv_pitch_yellow_mover.png"},
        {-4.9f, "fpv_pitch_yellow_mover.png"}, {0, "fpv_pitch_yellow_mover.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        update(c.pitch);
        EXPECT_EQ(moverImage(), c.image);
        ASSERT_TRUE(mover->image());
        // The name alone would match even if the picture behind it had not loaded.
        EXPECT_FALSE(mover->image()->isEmpty()) << "image file missing";
    }
    // Starts from a known place inside the range. The position is the telling check below: red is
    // also the colour at both ends, so the image alone would not reveal that a value such as 30.5
    // had been accepted.
    update(30);
    const double top = mover->frame().origin.y;
    // NaN compares false with both limits, so a test written as "p < -90 or p > 30" would let it
    // through; it has to be turned away as well.
    for (float p : {30.5f, -90.5f, 1000.f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(p);
        update(p);
        EXPECT_EQ(mover->frame().origin.y, top);
        EXPECT_EQ(moverImage(), "fpv_pitch_red_mover.png");
    }
}

TEST_F(PitchTest, TheMoveTakesATenthOfASecond) {
    update(30);
    const double from = mover->frame().origin.y;
    // Called directly and not through update(), whose step of 0.2 would carry the clock past the
    // whole move.
    pitch->updateMoverHeight(-90);
    const double to = pitch->getYFromPitch(-90);
    const double half = mover->frame().size.height / 2;
    step(0.05);
    // The presentation layer holds the position on screen during the animation, while the frame
    // may already hold the target. Its position is the layer's centre, so half the height is taken
    // off to compare tops.
    const double mid = mover->layer()->presentation().position.y - half;
    EXPECT_GT(mid, from);
    EXPECT_LT(mid, to);
    // 0.05 + 0.06 = 0.11, just past the tenth of a second, so the marker must have arrived.
    step(0.06);
    EXPECT_NEAR(mover->layer()->presentation().position.y - half, to, 1e-3);
}

}  // namespace

// ---- The real road: decoded pictures drawn by GLES into the screen's view

class PreviewPictureTest : public PreviewTest {
protected:
    void SetUp() override {
        // The base setup comes first and makes a previewer on the manual clock; that one is
        // replaced below, once the polling clock is installed.
        PreviewTest::SetUp();
        // Threads waiting on this clock re-check often while time stands still, so the
        // road decodes at its own speed and no silence ever counts as a lost picture.
        fnd::Clock::install(std::make_shared<videotest::PollingClock>());
        previewer = VideoPreviewer::create();  // its queues on that clock
    }
    static std::vector<std::uint8_t> stream() {
        std::ifstream in(fnd::bundle::resourcePath() + "/../video/tests/fixtures/bars_720p30.h264", std::ios::binary);
        // A file that cannot be opened yields an empty vector, which the test's size check reports
        // as a missing fixture.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // At the pace the decoder takes units (a backlog over 30 is thrown away).
    void pushAll(const std::vector<std::uint8_t>& bytes) {
        constexpr std::size_t kChunk = 96;
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
            // The last piece is whatever remains: 200 bytes go in as 96, 96 and 8.
            previewer->push(bytes.data() + at, int(std::min(kChunk, bytes.size() - at)));
            // Pauses at 8 queued units until fewer than 4 are left, which stays far below the
            // backlog limit. The main queue is pumped during the wait, so work handed to it is not
            // held up.
            if (previewer->dataQueue()->count() >= 8)
                fnd::testing::pumpMainUntil([&] { return previewer->dataQueue()->count() < 4; }, 20);
        }
    }
};

TEST_F(PreviewPictureTest, ThePreviewerDrawsIntoTheScreensViewAndTheNoticeGoes) {
    const auto bytes = stream();
    ASSERT_GT(bytes.size(), 1000u) << "fixture bars_720p30.h264 missing";
    showPreview();
    auto notice = vc->noImageView();
    ASSERT_TRUE(notice);
    ASSERT_FALSE(notice->isHidden());
    previewer->start2();
    settle();  // input before the road runs is dropped
    ASSERT_TRUE(previewer->status() & isRunning);
    pushAll(bytes);
    ASSERT_TRUE(fnd::testing::pumpMainUntil(
        [&] { return vc->movieLayer() && vc->movieLayer()->framesShown() > 0 && notice->isHidden(); }, 20))
        << "layer " << bool(vc->movieLayer()) << " shown " << (vc->movieLayer() ? vc->movieLayer()->framesShown() : 0)
        << " hidden " << notice->isHidden() << " decoded " << previewer->decodedUnitCount() << " drawn "
        << previewer->drawnFrameCount() << " status " << int(previewer->status());
    EXPECT_TRUE(previewer->status() & hasImage);
    // The first draws may be the decoder's own priming picture: wait for the stream's.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return previewer->drawnFrameCount() >= 60; }, 20));
    // Waits for the drawing commands to complete, so the pixel read below belongs to a finished
    // picture.
    previewer->glView()->finish();
    fnd::testing::pumpMain();

    // Fitted: the 16:9 picture fills the 667×375 view; its yellow bar is where the picture puts it.
    const auto frame = vc->movieLayer()->frame();
    EXPECT_NEAR(frame.size.width, vc->view()->bounds().size.width, 1.0);
    // The middle of the second of seven equal bars: at a width of 667 that is 1.5 * 667 / 7, about
    // 143 points from the left, well away from the bars' edges.
    const ui::Color yellow = pixelAt({1.5 * frame.size.width / 7, 60});
    // The limits are loose because video compression and colour conversion do not give back exact
    // values; high red and green with low blue is enough to tell yellow from the other bars.
    EXPECT_GT(yellow.r, 0.55);
    EXPECT_GT(yellow.g, 0.55);
    EXPECT_LT(yellow.b, 0.25);

    // A screen made while the previewer has a picture hides the notice at once.
    ASSERT_TRUE(previewer->status() & hasImage);
    auto second = std::make_shared<ZYRPreviewController>();
    second->setPreviewer(previewer);
    // Only loaded, never shown, and nothing is pumped before the check, so the notice must be
    // hidden by the loading itself, from the previewer's status, and not by a later event.
    second->loadViewIfNeeded();
    ASSERT_TRUE(second->noImageView());
    EXPECT_TRUE(second->noImageView()->isHidden());
    // Closed and drained inside the test, so the road is stopped before the fixture starts to
    // release the controller and the previewer.
    previewer->close();
    settle();
}
