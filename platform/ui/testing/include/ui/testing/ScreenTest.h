#pragma once
// Screen tests: a controller in a window of a chosen screen type, driven by
// taps, drags and typing on the manual clock, read back through views and
// rendered pixels. A failing test leaves a PNG of the window in the test's
// temporary folder (the path is printed).

#include <cstdint>
#include <memory>
#include <string>

#include "fnd/testing/Testing.h"
#include "ui/Color.h"
#include "ui/FramePacer.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/Screen.h"

namespace ui {
class View;
class ViewController;
class Window;
}  // namespace ui

namespace ui::testing {

class ScreenTest : public fnd::testing::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Screen type (default 3: 667x375 points at 2x, landscape). Recreates the window.
    void setScreenType(ScreenType type, bool landscape = true);
    Window& window();
    std::shared_ptr<Window> windowPtr();

    // Makes `vc` the window's root, lays it out and runs its appearance.
    std::shared_ptr<ViewController> show(std::shared_ptr<ViewController> vc);
    // Puts a view into a plain root controller's view (frame kept).
    std::shared_ptr<View> showView(std::shared_ptr<View> view);

    // Touches (window points). Each step advances the clock a little, as a finger does.
    void tap(Point p, int taps = 1);
    void tap(const View& view, int taps = 1);
    void longPress(Point p, double seconds = 1.0);
    void drag(Point from, Point to, double seconds = 0.3, int steps = 10);
    void drag(const View& view, Point delta, double seconds = 0.3, int steps = 10);
    void touchDown(Point p, int finger = 0);
    void touchMove(Point p, int finger = 0);
    void touchUp(Point p, int finger = 0);
    // Keys to the first responder.
    void type(const std::string& text);
    void backspace();
    void pressReturn();

    // Advances the manual clock (timers and animations step exactly).
    void step(double seconds);
    // Advances until no animation runs (at most `maxSeconds`).
    void settle(double maxSeconds = 10);
    // Runs layout and display.
    void layout();

    // The desktop host's turns (ui::FramePacer on the window) for `seconds` of
    // the clock, which moves only by the host's sleeps and by what spend()
    // says the work took. The pacer lives until the window changes.
    struct HostRun {
        std::uint64_t renders = 0;
        int turns = 0;
        fnd::Micros slept = 0;        // clock time between turns
        fnd::Micros longestTurn = 0;  // clock time within one
    };
    HostRun runHost(double seconds);
    // Moves the clock on without running anything: work that takes that long.
    void spend(double seconds);

    // The centre of a view in window points.
    Point centerOf(const View& view) const;
    Rect frameInWindow(const View& view) const;
    // The window rendered at the screen scale.
    std::shared_ptr<Image> render();
    // Colour of the rendered window at a point (window points).
    Color pixelAt(Point p);
    // Writes the rendered window to the test's temporary folder; returns the path.
    std::string writeScreenshot(const std::string& name);
    // Colour distance (max channel difference, 0..1).
    static double colorDistance(Color a, Color b);
    // A gallery picture: `fileName` in the working directory (the build folder),
    // and where the environment variable names, when set (a relative path is
    // in the source tree, the resources' parent).
    static void writeGalleryPicture(const Image& picture, const std::string& fileName, const char* environmentVariable);

private:
    std::shared_ptr<Window> window_;
    std::unique_ptr<FramePacer> pacer_;
    std::shared_ptr<Image> lastRender_;
};

}  // namespace ui::testing
