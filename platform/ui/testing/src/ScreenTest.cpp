/*
 * Runs a window under a test's control: touches and keys go straight to the window, time moves on
 * the manual clock, and results are read from view geometry or a fresh render. SetUp() makes the
 * window that the other helpers rely on, and setScreenType() replaces it. Gestures are built from
 * touch calls with step() between them, and step() moves the clock, the animations and the main
 * queue in that order. runHost() instead lets a FramePacer take the turns and moves the clock by
 * the sleeps it asks for.
 */
#include "ui/testing/ScreenTest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "fnd/Container.h"
#include "fnd/RunLoop.h"
#include "ui/Animation.h"
#include "ui/Image.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace ui::testing {

void ScreenTest::SetUp() {
    fnd::testing::AppTest::SetUp();
    setScreenType(ScreenType::IPhone6, true);
}

void ScreenTest::TearDown() {
    // The picture has to be taken first, while the window still has its root controller.
    if (HasFailure() && window_) {
        std::string path = writeScreenshot("failure");
        if (!path.empty()) std::cerr << "screen of the failed test: " << path << "\n";
    }
    // The pacer was built on *window_, so it goes before the window does.
    pacer_.reset();
    if (window_) {
        window_->setRootViewController(nullptr);
        window_.reset();
    }
    // The animator is shared by the whole process; without this, animations still running would
    // carry over into the next test.
    Animator::reset();
    lastRender_.reset();
    fnd::testing::AppTest::TearDown();
}

void ScreenTest::setScreenType(ScreenType type, bool landscape) {
    pacer_.reset();
    if (window_) window_->setRootViewController(nullptr);
    // The screen is configured before the window is made, because the window takes its size from
    // the screen's bounds.
    Screen::main().configure(type, landscape);
    window_ = std::make_shared<Window>(Screen::main().bounds());
    window_->makeKeyAndVisible();
}

Window& ScreenTest::window() { return *window_; }
std::shared_ptr<Window> ScreenTest::windowPtr() { return window_; }

std::shared_ptr<ViewController> ScreenTest::show(std::shared_ptr<ViewController> vc) {
    window_->setRootViewController(vc);
    layout();
    fnd::testing::pumpMain();
    return vc;
}

std::shared_ptr<View> ScreenTest::showView(std::shared_ptr<View> view) {
    auto vc = std::make_shared<ViewController>();
    show(vc);
    // Added after show() has already laid the window out, so a second layout follows.
    vc->view()->addSubview(view);
    layout();
    return view;
}

void ScreenTest::touchDown(Point p, int finger) {
    window_->touchDown(finger, p);
    // Work that the touch posted to the main queue has run by the time the call returns; the other
    // touch and key helpers do the same.
    fnd::testing::pumpMain();
}
void ScreenTest::touchMove(Point p, int finger) {
    window_->touchMove(finger, p);
    fnd::testing::pumpMain();
}
void ScreenTest::touchUp(Point p, int finger) {
    window_->touchUp(finger, p);
    fnd::testing::pumpMain();
}

// Each tap is held for 0.05 s with 0.1 s between taps. Two taps go down at 0, up at 0.05, down at
// 0.15 and up at 0.20.
void ScreenTest::tap(Point p, int taps) {
    for (int i = 0; i < taps; ++i) {
        if (i > 0) step(0.1);
        touchDown(p);
        step(0.05);
        touchUp(p);
    }
    layout();
}

void ScreenTest::tap(const View& view, int taps) { tap(centerOf(view), taps); }

void ScreenTest::longPress(Point p, double seconds) {
    touchDown(p);
    // The whole hold passes before the finger lifts, so timers due within it fire while the touch
    // is still down.
    step(seconds);
    touchUp(p);
    layout();
}

void ScreenTest::drag(Point from, Point to, double seconds, int steps) {
    // Guards the divisions below against zero steps.
    steps = std::max(1, steps);
    touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        step(seconds / steps);
        // Worked out from the step number, so rounding does not add up and the last move has t =
        // 1. A 100 point drag in 10 steps over 0.3 s moves 10 points every 0.03 s.
        double t = double(i) / steps;
        touchMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    touchUp(to);
    layout();
}

void ScreenTest::drag(const View& view, Point delta, double seconds, int steps) {
    Point c = centerOf(view);
    drag(c, c + delta, seconds, steps);
}

void ScreenTest::type(const std::string& text) {
    window_->typeText(text);
    fnd::testing::pumpMain();
}
void ScreenTest::backspace() {
    window_->typeBackspace();
    fnd::testing::pumpMain();
}
void ScreenTest::pressReturn() {
    window_->typeReturn();
    fnd::testing::pumpMain();
}

// The join makes the call wait, so the clock has moved by the time it returns.
void ScreenTest::spend(double seconds) {
    // Off the main thread the manual clock only moves: nothing fires.
    std::thread([this, seconds] { clock().advanceSeconds(seconds); }).join();
}

ScreenTest::HostRun ScreenTest::runHost(double seconds) {
    // Kept between runs, so its render count goes on growing; that is why the result is a
    // difference from rendersBefore.
    if (!pacer_) pacer_ = std::make_unique<FramePacer>(*window_, 0);
    HostRun run;
    const std::uint64_t rendersBefore = pacer_->renders();
    const fnd::Micros end = clock().now() + fnd::secondsToMicros(seconds);
    while (clock().now() < end) {
        const fnd::Micros before = clock().now();
        const fnd::Micros wake = pacer_->turn();
        const fnd::Micros after = clock().now();
        // A turn takes clock time only if something inside it moves the clock, as spend() does.
        run.longestTurn = std::max(run.longestTurn, after - before);
        // If the wake time is never later than now and no turn moves the clock, the loop would not
        // end; this fails the test instead.
        if (++run.turns > 1000000) {
            ADD_FAILURE() << "the host's turns do not let the clock move";
            break;
        }
        // The last sleep is cut at the end of the run: with the end at 1000000, now at 995000 and
        // a wake at 1010000, it sleeps 5000.
        const fnd::Micros sleepUntil = std::min(wake, end);
        if (sleepUntil > after) {
            run.slept += sleepUntil - after;
            spend(fnd::microsToSeconds(sleepUntil - after));
        }
    }
    run.renders = pacer_->renders() - rendersBefore;
    return run;
}

void ScreenTest::step(double seconds) {
    advance(seconds);
    Animator::tick();
    fnd::testing::pumpMain();
}

void ScreenTest::settle(double maxSeconds) {
    double t = 0;
    // Reaching maxSeconds ends the wait without failing the test, so an endless animation is still
    // running afterwards.
    while (Animator::runningCount() > 0 && t < maxSeconds) {
        step(1.0 / 60.0);
        t += 1.0 / 60.0;
    }
    // One more pass at the same clock time, made even when nothing was animating.
    step(0);
    layout();
}

void ScreenTest::layout() {
    window_->layoutAndDisplay();
    fnd::testing::pumpMain();
}

Point ScreenTest::centerOf(const View& view) const {
    // Taken from the bounds in the view's own coordinates, so a bounds origin other than zero is
    // allowed for.
    Rect b = view.bounds();
    return view.convertPointTo({b.midX(), b.midY()}, nullptr);
}

Rect ScreenTest::frameInWindow(const View& view) const { return view.convertRectTo(view.bounds(), nullptr); }

std::shared_ptr<Image> ScreenTest::render() {
    lastRender_ = window_->render(Screen::main().scale());
    return lastRender_;
}

Color ScreenTest::pixelAt(Point p) {
    // Each call renders the whole window again. Points are scaled and rounded down: x 10.3 at 2x
    // reads pixel column 20.
    auto img = render();
    double s = Screen::main().scale();
    return img ? img->pixel(int(std::floor(p.x * s)), int(std::floor(p.y * s))) : Color::clear();
}

std::string ScreenTest::writeScreenshot(const std::string& name) {
    auto img = render();  // what the screen shows now, not an earlier render
    if (!img) return {};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Parameterised tests have slashes in their names, which would be read as folders in the path.
    std::replace(test.begin(), test.end(), '/', '_');
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "ui-screens";
    // The error is not looked at here: if the folder is missing, the write fails and the returned
    // path is empty.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string path = (dir / (test + "-" + name + ".png")).string();
    return img->writePng(path, Image::PngCompression::Fast) ? path : std::string();
}

void ScreenTest::writeGalleryPicture(const Image& picture, const std::string& fileName, const char* environmentVariable) {
    EXPECT_TRUE(picture.writePng((std::filesystem::current_path() / fileName).string()));
    // The picture makers (scripts/pictures) write every picture into one folder.
    if (const char* dir = std::getenv("ZYR_PICTURES_DIR"); dir && *dir) {
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(picture.writePng((std::filesystem::path(dir) / fileName).string())) << dir;
    }
    const char* out = std::getenv(environmentVariable);
    if (!out || !*out) return;
    std::filesystem::path path(out);
    // A relative path starts from the parent of the resource folder, not from the working
    // directory.
    if (path.is_relative()) path = std::filesystem::path(fnd::bundle::resourcePath()).parent_path() / path;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(picture.writePng(path.string())) << path;
}

// Alpha counts as a channel too. White against an opaque grey of 0.5 gives 0.5.
double ScreenTest::colorDistance(Color a, Color b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

}  // namespace ui::testing
