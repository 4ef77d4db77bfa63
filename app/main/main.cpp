// The application's entry point: options, container, start-up, main loop.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ZYRAppDelegate.h"
#include "fnd/Container.h"
#include "fnd/RunLoop.h"

namespace {

const char* kUsage =
    "Usage: zyrpilot [options]\n"
    "  --headless        run without a window\n"
    "  --no-emulator     do not start the device emulator\n"
    "  --home DIR        keep every file under DIR (default: the user's data folder)\n"
    "  --help            show this text\n";

volatile std::sig_atomic_t quitRequested = 0;
void onSignal(int) { quitRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    fnd::RunLoop::main();  // the entry thread is the main thread
    std::signal(SIGPIPE, SIG_IGN);

    ZYRLaunchOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--headless") {
            options.headless = true;
        } else if (a == "--no-emulator") {
            options.startEmulator = false;
        } else if (a == "--home" && i + 1 < argc) {
            options.home = argv[++i];
        } else {
            std::fprintf(stderr, "zyrpilot: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (!options.home.empty()) fnd::container::setHome(options.home);

    auto& app = ZYRAppDelegate::sharedInstance();
    if (!app.didFinishLaunching(options)) return 1;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    auto& loop = fnd::RunLoop::main();
    auto quitTimer = fnd::Timer::scheduled(0.05, true, [&](fnd::Timer&) {
        if (quitRequested) loop.stop();
    });
    loop.run();
    quitTimer->invalidate();
    app.willTerminate();
    return 0;
}
