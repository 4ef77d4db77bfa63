/*
 * Checks the GL view controller's frame loop on a clock that the tests move on themselves. A
 * recording subclass logs its updates, draws and touches, and the tests compare that log with the
 * controller's own frame count. Time passed through step or frames makes due frames run, while
 * stepFrame draws one by hand without time passing. The cases cover pacing under load, the
 * drawable's size and format, presentation, pausing while the view can't be seen, and touch
 * locations.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fnd/RunLoop.h"
#include "gl/GL.h"
#include "scene/GLViewController.h"
#include "ui/ExternalContentLayer.h"
#include "ui/View.h"
#include "ui/testing/ScreenTest.h"

namespace {

// One interval in seconds at the expected default rate of 30 a second. Stepping in this unit makes
// the number of steps equal the number of frames due.
constexpr double kFrame = 1.0 / 30.0;

// Records the frame's calls and the touches; clears to a known colour.
class RecordingGLController : public scene::GLViewController {
public:
    void update() override {
        calls.push_back("update");
        currentInUpdate = context() && context()->isCurrent();
        // Called only if a test has set it, because calling an empty std::function throws.
        if (work) work();
    }
    void drawInRect(const ui::Rect& rect) override {
        calls.push_back("draw");
        drawnRect = rect;
        currentInDraw = context() && context()->isCurrent();
        // Asked for inside the draw because these values describe the framebuffer bound at the
        // moment of the call.
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event&) override { record(touches, began); }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event&) override { record(touches, moved); }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { ++ended; }

    using Locations = std::vector<std::pair<ui::Point, ui::Point>>;  // current, previous
    // Turns each touch into points while the event is being delivered, so a test can compare plain
    // values after later events have come in.
    void record(const ui::TouchSet& touches, Locations& into) {
        const ui::View* v = view().get();
        for (const auto& t : touches) into.emplace_back(t->locationInView(v), t->previousLocationInView(v));
    }

    std::function<void()> work;  // what else a frame does (and how long it takes)
    std::vector<std::string> calls;
    bool currentInUpdate = false, currentInDraw = false;
    ui::Rect drawnRect;
    GLint depthBits = 0, stencilBits = 0;
    Locations began, moved;
    int ended = 0;
};

class SceneGLViewController : public ui::testing::ScreenTest {
protected:
    // Returns the controller even when it has no context: a function with a return value can't use
    // ASSERT, so the failure is added and the test goes on.
    std::shared_ptr<RecordingGLController> showController() {
        auto c = std::make_shared<RecordingGLController>();
        show(c);
        if (!c->context()) ADD_FAILURE() << "no GL context";
        return c;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) step(kFrame);
    }
};

TEST_F(SceneGLViewController, EachThirtiethOfASecondIsOneFrameOfUpdateThenDraw) {
    auto c = showController();
    EXPECT_EQ(c->preferredFramesPerSecond(), 30);
    EXPECT_TRUE(c->isRunning());
    EXPECT_TRUE(c->calls.empty());
    step(kFrame / 2);
    EXPECT_TRUE(c->calls.empty());
    step(kFrame / 2);
    EXPECT_EQ(c->calls, (std::vector<std::string>{"update", "draw"}));
    EXPECT_TRUE(c->currentInUpdate);
    EXPECT_TRUE(c->currentInDraw);
    EXPECT_EQ(c->drawnRect, c->view()->bounds());
    frames(29);
    EXPECT_EQ(c->framesDisplayed(), 30u);
    EXPECT_EQ(c->calls.size(), 60u);
    EXPECT_NEAR(c->timeSinceLastUpdate(), kFrame, 1e-5);
}

// A scene whose frames take twice their interval (a loaded machine) under
// the desktop host's turns: each turn ends within its budget and one frame,
// frames are dropped, not queued, so that the loop sleeps a third of the
// time, and a quit poll and a one-shot deadline still come round.
TEST_F(SceneGLViewController, FramesSlowerThanTheirIntervalAreDroppedAndTheHostKeepsItsTurns) {
    auto c = showController();
    // Two intervals are about 66.7 ms of work. With the whole interval that follows, a frame comes
    // round every 100 ms, so 3 seconds hold about 30 frames.
    c->work = [this] { spend(2 * kFrame); };
    int polls = 0;
    // Nominally 60 polls in 3 seconds, but one that comes due during a frame's work has to wait
    // for its end, so the test asks for only 25.
    auto poll = fnd::Timer::scheduled(0.05, true, [&](fnd::Timer&) { ++polls; });
    const fnd::Micros deadline = clock().now() + 500000;
    fnd::Micros deadlineSeen = -1;
    auto once = fnd::Timer::scheduled(0.5, false, [&](fnd::Timer&) { deadlineSeen = clock().now(); });
    const auto run = runHost(3.0);
    const fnd::Micros frameWork = fnd::secondsToMicros(2 * kFrame);
    EXPECT_LE(run.longestTurn, ui::FramePacer::kTurnBudget + frameWork);
    EXPECT_GE(run.slept, fnd::secondsToMicros(3.0) * 3 / 10);
    // A frame's work and then a whole interval: 10 frames a second.
    EXPECT_LE(c->framesDisplayed(), 31u);
    EXPECT_GE(c->framesDisplayed(), 25u);
    EXPECT_GE(polls, 25);
    // ASSERT, because deadlineSeen is still -1 if the timer never fired and the lateness below
    // would mean nothing. The one-shot may be late by one frame's work, but not early.
    ASSERT_GE(deadlineSeen, deadline);
    EXPECT_LE(deadlineSeen - deadline, frameWork);
    poll->invalidate();
}

TEST_F(SceneGLViewController, TheDrawableHasTheViewsPixelsWithDepthAndStencilWhenAsked) {
    auto c = std::make_shared<RecordingGLController>();
    c->glView()->setDrawableStencilFormat(scene::DrawableStencilFormat::Format8);
    show(c);
    frames(1);
    auto v = c->glView();
    const double scale = ui::Screen::main().scale();
    // The size in pixels is points times scale with the fraction cut off, not rounded.
    EXPECT_EQ(v->drawableWidth(), int(v->bounds().size.width * scale));
    EXPECT_EQ(v->drawableHeight(), int(v->bounds().size.height * scale));
    EXPECT_GE(c->depthBits, 24);
    EXPECT_EQ(c->stencilBits, 8);
    EXPECT_TRUE(v->drawableHasStencil());

    // Without stencil asked, depth only.
    v->setDrawableStencilFormat(scene::DrawableStencilFormat::None);
    frames(1);
    EXPECT_GE(c->depthBits, 24);
    EXPECT_EQ(c->stencilBits, 0);
}

TEST_F(SceneGLViewController, ADrawableAboveTheLargestIsRefusedWithAReason) {
    auto c = showController();
    // A scale this large puts the drawable beyond the size limit. The refused step counts as
    // neither displayed nor presented and logs its reason once; at scale 1 the very next step
    // draws, so a refusal leaves nothing blocked.
    c->glView()->setDrawableScale(1000);
    fnd::testing::ConsoleCapture console;
    c->stepFrame();
    EXPECT_EQ(c->framesDisplayed(), 0u);
    EXPECT_EQ(c->glView()->framesPresented(), 0u);
    EXPECT_EQ(console.linesWith("is above the largest"), 1);
    c->glView()->setDrawableScale(1);
    c->stepFrame();
    EXPECT_EQ(c->framesDisplayed(), 1u);
}

TEST_F(SceneGLViewController, FramesArePresentedThroughTheViewsLayer) {
    auto c = showController();
    frames(2);
    auto v = c->glView();
    EXPECT_EQ(v->framesPresented(), 2u);
    ASSERT_TRUE(v->contentLayer());
    EXPECT_GE(v->contentLayer()->framesShown(), 1u);
    // The last frame read back, and what the window shows of it.
    ASSERT_TRUE(v->lastFramePixels());
    const std::uint8_t* p = v->lastFramePixels()->pixel(10, 10);
    // The bytes come in red, green, blue order. Half of 255 is 127.5, which may round either way,
    // hence the tolerance on green.
    EXPECT_EQ(p[0], 0);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 255);
    ASSERT_TRUE(v->snapshotImage());
    EXPECT_EQ(v->snapshotImage()->size(), v->bounds().size);
    EXPECT_LT(colorDistance(pixelAt({100, 100}), ui::Color(0, 0.5, 1, 1)), 0.01);
}

TEST_F(SceneGLViewController, TheLoopPausesWhileTheViewIsOffScreenOrPaused) {
    auto c = showController();
    frames(1);
    c->glView()->setHidden(true);
    EXPECT_FALSE(c->isRunning());
    // Time spent hidden is not made up: after these five skipped intervals, one more interval with
    // the view showing gives one frame, not six.
    frames(5);
    EXPECT_EQ(c->framesDisplayed(), 1u);
    c->glView()->setHidden(false);
    frames(1);
    EXPECT_EQ(c->framesDisplayed(), 2u);

    c->setPaused(true);
    frames(3);
    EXPECT_EQ(c->framesDisplayed(), 2u);
    c->setPaused(false);
    frames(1);
    EXPECT_EQ(c->framesDisplayed(), 3u);

    // Out of the window; a test can still step a frame by hand.
    c->view()->removeFromSuperview();
    EXPECT_FALSE(c->isRunning());
    frames(3);
    EXPECT_EQ(c->framesDisplayed(), 3u);
    c->stepFrame();
    EXPECT_EQ(c->framesDisplayed(), 4u);
    EXPECT_EQ(c->calls.back(), "draw");
}

TEST_F(SceneGLViewController, AHiddenSuperviewHoldsTheFramesUntilItShowsAgain) {
    auto c = std::make_shared<RecordingGLController>();
    auto holder = showView(std::make_shared<ui::View>(ui::Rect{0, 0, 200, 100}));
    // Only the controller's view goes into the window; the controller itself is not passed to
    // show, and its loop still runs.
    holder->addSubview(c->view());
    EXPECT_TRUE(c->isRunning());
    frames(1);
    EXPECT_EQ(c->framesDisplayed(), 1u);
    holder->setHidden(true);
    EXPECT_FALSE(c->isRunning());
    frames(3);
    EXPECT_EQ(c->framesDisplayed(), 1u);
    // Nothing tells the view; its next frame draws.
    holder->setHidden(false);
    EXPECT_TRUE(c->isRunning());
    frames(1);
    EXPECT_EQ(c->framesDisplayed(), 2u);

    // Added to a superview that is hidden already, and shown later.
    auto later = std::make_shared<RecordingGLController>();
    auto hidden = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
    hidden->setHidden(true);
    holder->addSubview(hidden);
    hidden->addSubview(later->view());
    frames(2);
    EXPECT_EQ(later->framesDisplayed(), 0u);
    hidden->setHidden(false);
    frames(1);
    EXPECT_EQ(later->framesDisplayed(), 1u);
}

TEST_F(SceneGLViewController, ARateChangeReschedulesTheLoop) {
    auto c = showController();
    c->setPreferredFramesPerSecond(10);
    EXPECT_EQ(c->framesPerSecond(), 10);
    // At 10 frames a second the interval is 0.1 s: 0.099 s falls just short and the last 0.001 s
    // completes it.
    step(0.099);
    EXPECT_EQ(c->framesDisplayed(), 0u);
    step(0.001);
    EXPECT_EQ(c->framesDisplayed(), 1u);
    // A rate of 0 is raised to 1, so the interval stays finite.
    c->setPreferredFramesPerSecond(0);
    EXPECT_EQ(c->framesPerSecond(), 1);
}

TEST_F(SceneGLViewController, TouchesArriveWithTheirPreviousLocation) {
    auto c = showController();
    touchDown({100, 120});
    touchMove({130, 110});
    touchMove({140, 90});
    touchUp({140, 90});
    ASSERT_EQ(c->began.size(), 1u);
    EXPECT_EQ(c->began[0].first, ui::Point(100, 120));
    ASSERT_EQ(c->moved.size(), 2u);
    EXPECT_EQ(c->moved[0].first, ui::Point(130, 110));
    // The previous location is that of the event before: the first move starts from the touch
    // down, the second from the first move.
    EXPECT_EQ(c->moved[0].second, ui::Point(100, 120));
    EXPECT_EQ(c->moved[1].first, ui::Point(140, 90));
    EXPECT_EQ(c->moved[1].second, ui::Point(130, 110));
    EXPECT_EQ(c->ended, 1);
}

}  // namespace
