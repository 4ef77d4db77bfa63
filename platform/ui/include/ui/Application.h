#pragma once
// The application's window on the desktop: shows the root window, turns
// mouse, touch and keys into our events and pumps the main run loop.
//   --headless            no window (offscreen)
//   --screenshot PATH     render the window to a PNG after --after SECONDS (default 2) and exit
//   --screen-type N       1..5 (default 3: 667x375 points at 2x)
//   --zoom F              on-screen pixels per screen pixel (default 0.5 on small desktops … 1)

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Screen.h"

namespace ui {

class ViewController;
class Window;

struct ApplicationOptions {
    bool headless = false;
    std::string screenshotPath;
    double screenshotAfter = 2.0;
    ScreenType screenType = ScreenType::IPhone6;
    double zoom = 0;          // 0: fit the desktop
    double quitAfter = -1;    // seconds; < 0: run until closed
    std::string title = "Zyr";
    // Runs once on the main loop after the window's first frame is drawn
    // (headless too).
    std::function<void()> onFirstFrame;
};

// The phases of the host's mouse button (one finger).
enum class MousePhase { Press, Move, Release };

class Application {
public:
    using RootFactory = std::function<std::shared_ptr<ViewController>()>;
    // Parses the flags above from argv (unknown flags are left for the
    // caller), configures the screen, creates the window with the root
    // controller and runs until the window closes or the screenshot is taken.
    // Returns the process exit code.
    static int run(int argc, char** argv, RootFactory makeRoot, ApplicationOptions options = {});
    // Parses the flags into `options`; false on a malformed flag, with what
    // is wrong in `error` ("--after needs …, not \"abc\""). Arguments it does
    // not know are added to `unknown` when given.
    static bool parseArguments(int argc, char** argv, ApplicationOptions& options,
                               std::vector<std::string>* unknown = nullptr, std::string* error = nullptr);
    // Whether a window can be opened (headless always can); otherwise why not,
    // in `why`. Checked before anything starts, since the window system aborts
    // the process when it finds no display.
    static bool canOpenWindow(const ApplicationOptions& options, std::string* why = nullptr);

    // The key window while running (nullptr otherwise).
    static Window* window();
    static void quit(int code = 0);
    // Where the window's mouse events enter (window points, now on the
    // clock): the host's own and those of a script.
    static void injectMouse(MousePhase phase, Point windowPoint);
    // Renders the key window at the screen scale into a PNG (what
    // --screenshot writes); false when there is no window or the write fails.
    static bool writeScreenshot(const std::string& path);

    // Requests the host records (open-URL requests, idle timer). A web or mail
    // address also goes to the desktop's opener when there is a display.
    static void openURL(const std::string& url);
    static const std::vector<std::string>& openedURLs();
    static void setIdleTimerDisabled(bool d);
    static bool idleTimerDisabled();
};

}  // namespace ui
