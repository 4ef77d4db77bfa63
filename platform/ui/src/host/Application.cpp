// The desktop host: a Qt window showing our window's composited picture.
#include "ui/Application.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QTouchEvent>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../ImageImpl.h"
#include "../QtSupport.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "ui/Compositor.h"
#include "ui/FramePacer.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace ui {

namespace {

// State behind the static Application functions. The window is set only while run() is under way,
// so its users check for null; the URLs and the idle flag carry over from one run to the next.
struct HostState {
    std::shared_ptr<Window> window;
    std::vector<std::string> urls;
    bool idleDisabled = false;
    int exitCode = 0;
};
HostState& host() {
    static HostState h;
    return h;
}

// Paints the compositor's bitmap and turns Qt input into touches and typing on our window. It does
// no rendering of its own.
class HostWindow : public QRasterWindow {
public:
    // Window units per point, whereas scale below is bitmap pixels per point; the two differ
    // whenever the picture is shown resized.
    double zoom = 1;
    double scale = 2;
    ui::Window* window = nullptr;  // drawn from its compositor's bitmap, once it has rendered

    // Undoes the zoom: at 1.5, a click at (150, 75) is the point (100, 50).
    Point toPoints(QPointF p) const { return {p.x() / zoom, p.y() / zoom}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QImage* target = window ? &qt::targetOf(window->compositor()) : nullptr;
        if (!target || target->isNull()) {
            p.fillRect(QRect(0, 0, width(), height()), Qt::black);
            return;
        }
        // Smoothing is needed only when the bitmap is resized. At equal zoom and scale it would
        // cost time for nothing.
        p.setRenderHint(QPainter::SmoothPixmapTransform, zoom * 1.0 != scale);
        const QImage& img = *target;
        // Dividing by scale gives points, and zoom turns them into window units: 750 pixels at
        // scale 2 and zoom 1.5 cover 562.5 units.
        p.drawImage(QRectF(0, 0, img.width() / scale * zoom, img.height() / scale * zoom), img);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        Application::injectMouse(MousePhase::Press, toPoints(e->position()));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        Application::injectMouse(MousePhase::Move, toPoints(e->position()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        Application::injectMouse(MousePhase::Release, toPoints(e->position()));
    }
    bool event(QEvent* e) override {
        switch (e->type()) {
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TouchCancel: {
                auto* te = static_cast<QTouchEvent*>(e);
                auto& w = host().window;
                if (!w) return true;
                for (const QEventPoint& pt : te->points()) {
                    // Keeps finger ids apart from the mouse, which injectMouse() sends as touch 0.
                    std::int64_t id = 1000 + pt.id();
                    Point p = toPoints(pt.position());
                    // A cancel applies to each point whatever its own state, so it is handled
                    // before the switch.
                    if (e->type() == QEvent::TouchCancel) { w->touchCancel(id); continue; }
                    switch (pt.state()) {
                        case QEventPoint::Pressed: w->touchDown(id, p); break;
                        case QEventPoint::Updated: w->touchMove(id, p); break;
                        case QEventPoint::Released: w->touchUp(id, p); break;
                        default: break;
                    }
                }
                // Qt sends the later updates of a touch only if its begin was accepted, and may
                // otherwise synthesize mouse events from it.
                e->accept();
                return true;
            }
            default: return QRasterWindow::event(e);
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        auto& w = host().window;
        if (!w) return;
        // Editing keys are matched by code first, because their text is a control character that
        // the isPrint() test below would drop.
        if (e->key() == Qt::Key_Backspace) w->typeBackspace();
        else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) w->typeReturn();
        else if (!e->text().isEmpty() && e->text().at(0).isPrint()) w->typeText(e->text().toStdString());
    }
};

// Accepts a finite number only if it fills the whole string: "1.5" passes, while "", "1.5s" and
// "inf" fail. On failure out keeps its value.
bool parseDouble(const char* s, double& out) {
    if (!s) return false;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

// Fills in the options given and leaves the others at the caller's values. It stops at the first
// bad one, with earlier ones already stored. Unrecognized arguments are collected if a list is
// passed and ignored otherwise.
bool Application::parseArguments(int argc, char** argv, ApplicationOptions& o, std::vector<std::string>* unknown,
                                  std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The option's number within [low, high] (open at `low` when `aboveLow`).
        auto number = [&](const char* wanted, double low, double high, bool aboveLow, double& out) {
            if (i + 1 >= argc) return fail(a + " needs " + wanted);
            // Moves the outer loop's index, so the value is not taken for an option on the next
            // pass. A leading minus is fine here, as in "--quit-after -1".
            const char* v = argv[++i];
            double d = 0;
            if (!parseDouble(v, d) || d < low || d > high || (aboveLow && d <= low))
                return fail(a + " needs " + wanted + ", not \"" + fnd::printable(v) + "\"");
            out = d;
            return true;
        };
        double d = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--screenshot") {
            // The prefix test catches a forgotten path: "--screenshot --headless" is an error, not
            // a file named "--headless". The count is checked first, so argv is not read past its
            // last argument.
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || std::string(argv[i + 1]).rfind("--", 0) == 0)
                return fail("--screenshot needs the path of a PNG file");
            o.screenshotPath = argv[++i];
        } else if (a == "--after") {
            if (!number("a number of seconds (0 or more)", 0, 1e9, false, d)) return false;
            o.screenshotAfter = d;
        } else if (a == "--screen-type") {
            if (!number("a screen type from 0 to 5", 0, 5, false, d)) return false;
            // The range check lets 2.5 through, so whole numbers are enforced here. By now argv[i]
            // is the value, since number() has advanced the index.
            if (d != std::floor(d)) return fail("--screen-type needs a screen type from 0 to 5, not \"" + fnd::printable(argv[i]) + "\"");
            o.screenType = ScreenType(int(d));
        } else if (a == "--zoom") {
            if (!number("a zoom above 0 and at most 8", 0, 8, true, d)) return false;
            o.zoom = d;
        } else if (a == "--quit-after") {
            // Negative values are allowed because run() starts the quit timer only from 0 up.
            if (!number("a number of seconds", -1e9, 1e9, false, d)) return false;
            o.quitAfter = d;
        } else if (unknown) unknown->push_back(a);
    }
    return true;
}

// Tells in advance whether Qt would find a display. The tests run from the most specific setting
// to the least, and why is written only when the answer is no.
bool Application::canOpenWindow(const ApplicationOptions& options, std::string* why) {
    if (options.headless) return true;
    // Treats a variable set to an empty string like one that is not set.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v ? std::string(v) : std::string();
    };
    const std::string platform = set("QT_QPA_PLATFORM");
    // A platform plug-in that needs no display server (offscreen, minimal, vnc, …).
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) return true;
    if (!set("WAYLAND_DISPLAY").empty()) return true;
    const std::string display = set("DISPLAY");
    if (display.empty()) {
        if (why) *why = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    // A local display ":N" has its socket; without it the window system would abort.
    if (display[0] == ':') {
        // For ":0" there is no dot, and npos minus 1 is still large enough for substr() to take
        // the rest, "0".
        const std::string number = display.substr(1, display.find('.', 1) - 1);  // ":1.0" is display 1
        std::error_code ec;
        // The error_code form does not throw; a failed lookup counts as a missing socket.
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number, ec)) {
            if (why) *why = "the display " + display + " cannot be reached (no /tmp/.X11-unix/X" + number + ")";
            return false;
        }
    }
    // A display that names a host, such as "host:0", gets here without a connection being tried.
    return true;
}

// Builds the window and root, then blocks in Qt's event loop until something quits. Command-line
// values override the options passed in. Bad arguments return 2 before any Qt object is created.
int Application::run(int argc, char** argv, RootFactory makeRoot, ApplicationOptions options) {
    std::string error;
    if (!parseArguments(argc, argv, options, nullptr, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // Has to precede the QGuiApplication, which chooses its platform plug-in when constructed.
    if (options.headless) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's own messages are diagnostics ("QStandardPaths: XDG_RUNTIME_DIR not set"),
    // shown with the other diagnostics only on a verbose console.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        fnd::consoleWrite("qt: " + message.toStdString());
    });
    (void)fnd::RunLoop::main();
    host().exitCode = 0;  // a run ends with its own quit code, not the one of a run before it
    // The application object lives as long as the process, as qt::ensureGui's: threads that draw
    // (the live view's render thread converts every picture it shows) go on after the run until
    // the services are torn down, and its destructor deletes Qt's global thread pool under them.
    static int qargc = 1;
    // Static because Qt keeps referring to argc and argv for as long as the application object
    // exists.
    static char name[] = "zyr";
    static char* qargv[] = {name, nullptr};
    // A later run in the same process reuses the existing object, as Qt allows only one.
    if (!QGuiApplication::instance()) {
        if (argc > 0) qargv[0] = argv[0];
        new QGuiApplication(qargc, qargv);
    }
    QGuiApplication& app = *qGuiApp;
    // Comes before the window is made, since the window takes its size from the screen's bounds.
    Screen::main().configure(options.screenType == ScreenType::Unknown ? ScreenType::IPhone6 : options.screenType, true);
    Device::setStatusBarOrientation(3);

    auto window = std::make_shared<Window>(Screen::main().bounds());
    host().window = window;
    window->makeKeyAndVisible();
    // Made after host().window is set, so the factory can already use Application::window().
    if (makeRoot) window->setRootViewController(makeRoot());

    double scale = Screen::main().scale();
    Size pts = Screen::main().size();
    HostWindow hw;
    hw.scale = scale;
    hw.window = window.get();
    double zoom = options.zoom;
    // Zero or less means fit to the desktop, never above the screen's own scale. For 375 by 667
    // points at scale 2 with 1920 by 1080 available, the height decides: 1080 * 0.9 / 667 is about
    // 1.46. The floor of 0.25 keeps the window from shrinking to nothing.
    if (zoom <= 0) {
        zoom = scale;
        if (QScreen* s = app.primaryScreen()) {
            QRect avail = s->availableGeometry();
            zoom = std::min({scale, avail.width() * 0.95 / pts.width, avail.height() * 0.9 / pts.height});
        }
        zoom = std::max(zoom, 0.25);
    }
    hw.zoom = zoom;
    hw.setTitle(QString::fromStdString(options.title));
    hw.resize(int(std::lround(pts.width * zoom)), int(std::lround(pts.height * zoom)));
    if (!options.headless) hw.show();

    FramePacer pacer(*window, scale);
    bool firstFrameDrawn = false;
    const fnd::Micros started = fnd::Clock::current().now();
    QTimer pump;
    pump.setSingleShot(true);
    // One turn of the frame loop. It runs the pacer, asks for a repaint if a frame was rendered,
    // and rearms the single-shot timer for the wake time it was given.
    std::function<void()> tick = [&] {
        // Each turn is bounded, so that Qt's own timers and events (a quit
        // among them) come round even while late frames keep the loop busy.
        const fnd::Micros wake = pacer.turn();
        if (pacer.renderedLastTurn()) {
            if (!options.headless) hw.update();
            if (!firstFrameDrawn) {
                firstFrameDrawn = true;
                // Queued on the run loop rather than called here, so the callback runs outside
                // this block; the flag limits it to once per run.
                if (options.onFirstFrame) fnd::RunLoop::main().perform(options.onFirstFrame);
            }
        }
        const fnd::Micros now = fnd::Clock::current().now();
        // Microseconds are rounded up to milliseconds so the timer does not fire early: 1500 left
        // gives 2 ms. A wake time already past gives 0, and the idle wake caps the wait.
        pump.start(int(std::clamp<fnd::Micros>((wake - now + 999) / 1000, 0, FramePacer::kIdleWake / 1000)));
    };
    QObject::connect(&pump, &QTimer::timeout, tick);
    pump.start(0);

    QTimer shot;
    if (!options.screenshotPath.empty()) {
        shot.setSingleShot(true);
        QObject::connect(&shot, &QTimer::timeout, [&] {
            // Finishes pending work first, so that its results are in the picture.
            fnd::RunLoop::main().runUntilIdle();
            bool ok = writeScreenshot(options.screenshotPath);
            if (!ok) std::fprintf(stderr, "could not write %s\n", options.screenshotPath.c_str());
            QCoreApplication::exit(ok ? 0 : 1);
        });
        shot.start(int(options.screenshotAfter * 1000));
    }
    QTimer quitTimer;
    if (options.quitAfter >= 0) {
        quitTimer.setSingleShot(true);
        QObject::connect(&quitTimer, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        quitTimer.start(int(options.quitAfter * 1000));
    }
    int code = app.exec();
    const double ranFor = fnd::microsToSeconds(fnd::Clock::current().now() - started);
    fnd::consoleWrite(fnd::format("host: %.0f frames rendered in %.1f s", static_cast<double>(pacer.renders()), ranFor));
    // Lets go of the controllers while the window still exists. The local pointer keeps the window
    // alive for the pacer and the host window until this function returns.
    window->setRootViewController(nullptr);
    host().window.reset();
    // A nonzero loop code wins, such as 1 from a failed screenshot. Otherwise the stored code
    // counts, which also covers a quit() made before the loop started, when Qt's exit() has no
    // effect.
    return code != 0 ? code : host().exitCode;
}

Window* Application::window() { return host().window.get(); }
// The mouse acts as a single finger with id 0. Without a running window the call does nothing.
void Application::injectMouse(MousePhase phase, Point p) {
    auto& w = host().window;
    if (!w) return;
    switch (phase) {
        case MousePhase::Press: w->touchDown(0, p); break;
        case MousePhase::Move: w->touchMove(0, p); break;
        case MousePhase::Release: w->touchUp(0, p); break;
    }
}
// Renders a new picture at the screen's scale instead of copying the host window, so zoom has no
// influence and headless runs work too. Returns false without a window or an image, or if writing
// fails.
bool Application::writeScreenshot(const std::string& path) {
    auto& w = host().window;
    if (!w) return false;
    auto img = w->render(Screen::main().scale());
    return img && img->writePng(path);
}
void Application::quit(int code) {
    host().exitCode = code;
    QCoreApplication::exit(code);
}
void Application::openURL(const std::string& url) {
    // Recorded before any test, so openedURLs() also lists addresses that are not passed on.
    host().urls.push_back(url);
    // Only web and mail addresses go to the desktop's opener; a headless run opens nothing.
    const QUrl q(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = q.scheme().toLower();
    const bool web = q.isValid() && (scheme == "https" || scheme == "http" || scheme == "mailto");
    if (!web || !qGuiApp || QGuiApplication::platformName() == "offscreen") return;
    QDesktopServices::openUrl(q);
}
const std::vector<std::string>& Application::openedURLs() { return host().urls; }
// Only stores the flag for idleTimerDisabled() to report; the desktop's own idle handling is not
// touched here.
void Application::setIdleTimerDisabled(bool d) { host().idleDisabled = d; }
bool Application::idleTimerDisabled() { return host().idleDisabled; }

}  // namespace ui
