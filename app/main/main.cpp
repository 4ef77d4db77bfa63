// The application's entry point: options, container, start-up, the window
// (or its headless stand-in) and the device emulator beside it.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/EmulatorProcess.h"
#include "app/ZYRAppDelegate.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "ui/Application.h"

namespace {

const char* kUsage =
    "Usage: zyrpilot [options]\n"
    "  --headless          run without a window\n"
    "  --screenshot PATH   write the window as a PNG after --after SECONDS (default 2) and exit\n"
    "  --after SECONDS     when to take the screenshot\n"
    "  --screen-type N     screen size: 1 320x480, 2 320x568, 3 375x667 (default), 4 414x736, 5 iPad\n"
    "  --no-emulator       do not start the device emulator\n"
    "  --home DIR          keep every file under DIR (default: the user's data folder)\n"
    "  --help              show this text\n"
    "Lines typed here go to the device emulator: drop, reconnect, pause-video,\n"
    "resume-video, status, quit (quit ends the emulator and the application).\n";

volatile std::sig_atomic_t quitRequested = 0;
void onSignal(int) { quitRequested = 1; }
// SIGUSR1 stands in for the system's low-memory report.
volatile std::sig_atomic_t memoryWarningRequested = 0;
void onMemorySignal(int) { memoryWarningRequested = 1; }

// The device emulator beside the application, fed with the lines typed
// into the application's terminal.
std::unique_ptr<EmulatorProcess> startEmulator() {
    EmulatorProcess::Options options;
    options.path = EmulatorProcess::pathBesideExecutable();
    if (options.path.empty()) {
        fnd::consoleLog("zyrpilot: no device emulator found beside the application");
        return nullptr;
    }
    // It ends with the application even when its input is held elsewhere
    // (the kernel tells it when the thread that starts it, this main thread, ends).
    options.arguments = {"--home", fnd::container::home(), "--quit-at-end-of-input", "--parent-pid",
                         std::to_string(::getpid())};
    // The emulator stands in for the remote controller: when it ends on its
    // own the application runs on, as it does when the controller is
    // unplugged; when "quit" was typed the person is done with the session,
    // so the application ends too.
    options.onEnded = [](const EmulatorProcess::End& end) {
        fnd::consoleWrite(EmulatorProcess::endLine(end));
        if (end.quitTyped) ui::Application::quit(0);
    };
    auto process = std::make_unique<EmulatorProcess>(std::move(options));
    if (!process->start()) {
        fnd::consoleLog("zyrpilot: the device emulator could not be started");
        return nullptr;
    }
    fnd::consoleLog("zyrpilot: device emulator started (pid %@); its commands can be typed here", static_cast<long>(process->pid()));
    return process;
}

}  // namespace

int main(int argc, char** argv) {
    fnd::RunLoop::main();  // the entry thread is the main thread
    std::signal(SIGPIPE, SIG_IGN);

    // Our own options; the window's (--headless, --screenshot, …) go on.
    ZYRLaunchOptions options;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--no-emulator") {
            options.startEmulator = false;
        } else if (a == "--home") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zyrpilot: --home needs a folder\n");
                return 2;
            }
            options.home = argv[++i];
        } else {
            if (a == "--headless") options.headless = true;
            rest.push_back(argv[i]);
        }
    }
    ui::ApplicationOptions uiOptions;
    uiOptions.title = "ZYR Pilot";
    if (!ui::Application::parseArguments(static_cast<int>(rest.size()), rest.data(), uiOptions)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!options.home.empty()) fnd::container::setHome(options.home);

    auto& app = ZYRAppDelegate::sharedInstance();
    if (!app.didFinishLaunching(options)) return 1;
    auto emulator = options.startEmulator ? startEmulator() : nullptr;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onMemorySignal);
    auto quitTimer = fnd::Timer::scheduled(0.05, true, [](fnd::Timer&) {
        if (quitRequested) ui::Application::quit(0);
        if (memoryWarningRequested) {
            memoryWarningRequested = 0;
            fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidReceiveMemoryWarningNotification);
        }
    });
    // The start-up runs on the host's window; its root controller is the window's.
    int code = ui::Application::run(static_cast<int>(rest.size()), rest.data(),
                                    [&app] { return app.didFinishLaunching(*ui::Application::window()); }, uiOptions);
    quitTimer->invalidate();
    app.willTerminate();
    emulator.reset();  // ends it and waits for its last lines
    // Tear the services down in order while the process is whole: their
    // threads must be gone before static destruction begins.
    fnd::SingletonRegistry::instance().resetAll();
    return code;
}
