#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace ui;

namespace {

TEST(Application, ParsesHostFlags) {
    const char* argv[] = {"app", "--headless", "--screenshot", "/tmp/x.png", "--after", "0.5", "--screen-type", "4",
                          "--other", "kept"};
    ApplicationOptions o;
    std::vector<std::string> unknown;
    ASSERT_TRUE(Application::parseArguments(10, const_cast<char**>(argv), o, &unknown));
    EXPECT_EQ(unknown, (std::vector<std::string>{"--other", "kept"}));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.screenshotPath, "/tmp/x.png");
    EXPECT_DOUBLE_EQ(o.screenshotAfter, 0.5);
    EXPECT_EQ(o.screenType, ScreenType::IPhone6Plus);
    struct Bad {
        std::vector<const char*> args;
    };
    for (const Bad& b : {Bad{{"app", "--after"}}, Bad{{"app", "--after", "soon"}}, Bad{{"app", "--after", "-1"}},
                         Bad{{"app", "--screen-type", "9"}}, Bad{{"app", "--zoom", "0"}}}) {
        ApplicationOptions x;
        EXPECT_FALSE(Application::parseArguments(int(b.args.size()), const_cast<char**>(b.args.data()), x))
            << b.args.back();
    }
}

}  // namespace

// The host end to end, headless: the first-frame hook runs once, mouse
// events injected there reach a button as the window's own do, and the
// screenshot writer writes the window.
namespace {

TEST(ApplicationRun, FirstFrameHookInjectedClicksAndScreenshot) {
    fnd::testing::TempDir dir;
    const std::string png = dir.path() + "/shot.png";
    int firstFrames = 0, taps = 0;
    bool wrote = false;
    std::shared_ptr<ui::Button> button;
    ApplicationOptions options;
    options.headless = true;
    options.onFirstFrame = [&] {
        ++firstFrames;
        ui::Point c{button->frame().origin.x + 40, button->frame().origin.y + 20};
        Application::injectMouse(MousePhase::Press, c);
        // A press that wanders off and back, then lets go inside: a tap.
        Application::injectMouse(MousePhase::Move, {c.x + 300, c.y});
        Application::injectMouse(MousePhase::Move, c);
        fnd::Timer::scheduled(0.05, false, [&, c](fnd::Timer&) {
            Application::injectMouse(MousePhase::Release, c);
            wrote = Application::writeScreenshot(png);
            Application::quit(3);
        });
    };
    const char* argv[] = {"app", nullptr};
    const int code = Application::run(1, const_cast<char**>(argv), [&] {
        auto vc = std::make_shared<ui::ViewController>();
        button = std::make_shared<ui::Button>(ui::Rect{100, 100, 80, 40});
        button->addAction([&](ui::Control&, const ui::Event*) { ++taps; }, ui::ControlEventTouchUpInside);

        vc->view()->addSubview(button);
        return vc;
    }, options);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(firstFrames, 1);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(wrote);
    EXPECT_GT(std::filesystem::file_size(png), 100u);
    EXPECT_FALSE(Application::writeScreenshot(png)) << "no window once the run is over";
}

}  // namespace

// The live view's render thread converts every picture it shows through Qt,
// which splits a large conversion among its global thread pool, and goes on
// after the run has returned, until the services are torn down: the run must
// leave Qt whole for it (its pool once went away under such a conversion).
namespace {

TEST(ApplicationRun, PicturesConvertedOnAnotherThreadAcrossTheEndOfTheRun) {
    constexpr int kWidth = 1280, kHeight = 720;  // a live-view picture: Qt splits its conversion
    std::vector<std::uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 1] = 100;
        rgba[i + 2] = 50;
        rgba[i + 3] = 255;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> converted{0}, wrong{0};
    std::thread drawer([&] {
        while (!stop.load()) {
            auto image = Image::fromRGBA(rgba.data(), kWidth, kHeight, 0, 1);
            const Color c = image ? image->pixel(kWidth - 1, kHeight - 1) : Color{};
            if (!image || std::lround(c.r * 255) != 200 || std::lround(c.b * 255) != 50) ++wrong;
            ++converted;
            converted.notify_all();
        }
    });
    ApplicationOptions options;
    options.headless = true;
    options.quitAfter = 0.3;
    const char* argv[] = {"app", nullptr};
    Application::run(1, const_cast<char**>(argv), nullptr, options);
    // As main's teardown: the drawer goes on a while after the run.
    const int atEnd = converted.load();
    for (int now = atEnd; now < atEnd + 10; now = converted.load()) converted.wait(now);
    stop = true;
    drawer.join();
    EXPECT_GE(converted.load(), atEnd + 10);
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
