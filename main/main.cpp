// The application's entry point: options, container, start-up, the window
// (or its headless stand-in), the device emulator and the web fakes beside it.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/EmulatorProcess.h"
#include "app/ZYRExitGuard.h"
#include "app/ZYRAppConfig.h"
#include "app/ZYRAppDelegate.h"
#include "app/ZYRLocationSetup.h"
#include "app/ZYRScriptAppHost.h"
#include "app/ZYRScriptDriver.h"
#include "app/ZYRWebFakesProcess.h"
#include "app/home/ZYRRootController.h"
#include "community/academy/ZYRCollegeController.h"
#include "audio/Audio.h"
#include "flight/ZYRDebugPanels.h"
#include "flight/ZYRFPVController.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYRMainController.h"
#include "map/ZYRGSController.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "net/Http.h"
#include "net/Reachability.h"
#include "ui/Animation.h"
#include "ui/Application.h"
#include "ui/LayoutResource.h"
#include "ui/ShareSheet.h"
#include "ui/Storyboard.h"

namespace {

const char* kUsage =
    "Usage: zyrpilot [options]\n"
    "  --headless          run without a window\n"
    "  --screenshot PATH   write the window as a PNG after --after SECONDS (default 2) and exit\n"
    "  --after SECONDS     when to take the screenshot\n"
    "  --screen-type N     screen size: 1 320x480, 2 320x568, 3 375x667 (default), 4 414x736, 5 iPad\n"
    "  --no-emulator       do not start the device emulator\n"
    "  --emulator-command LINE  a command the emulator runs before it answers anything\n"
    "                      (product 2: a first-family product from the start); repeatable\n"
    "  --web-fakes         start the web fakes (zyr-web-fakes) beside the application: the\n"
    "                      internet services played on 127.0.0.1 over HTTPS, their addresses\n"
    "                      this run's defaults (a stored setting wins), their certificate trusted\n"
    "  --trust-certificate PATH  trust the certificates of this PEM file in place of the\n"
    "                      system's, for this run only (host names are still verified)\n"
    "  --home DIR          keep every file under DIR (default: the user's data folder)\n"
    "  --script FILE       run the steps of FILE once the first frame is drawn (wait, tap,\n"
    "                      long-press, drag, type, key, emulator, web, screenshot, dump, quit)\n"
    "  --setting KEY=VALUE write a setting before start-up (VALUE as JSON when it parses,\n"
    "                      else text); repeatable\n"
    "  --location LAT,LON[,HEADING]  the phone's fixed location (default: the setting\n"
    "                      \"ZYRLocation\", else gpsd)\n"
    "  --reachability auto|none|wifi|cellular  fix the network's reachability\n"
    "  --audio default|null  the sound card (default; the null device when none opens)\n"
    "                      or the null device, which writes what plays on the console\n"
    "                      (without it: ZYR_AUDIO, else null when headless, else default)\n"
    "  --simulator         open the flight screen on the live view and start the flight\n"
    "                      simulator in it\n"
    "  --debug-panels      the flight screen's test button: a tap opens the inner debug panel\n"
    "                      (GPS switch, parameter reset, ripple test, signal-to-noise charts),\n"
    "                      a long press the log panel (live log, tags, saving, reboots)\n"
    "  --album-edit        the album's edit button: two or more selected videos open the\n"
    "                      template list, then the video editor\n"
    "  --verbose           also show the diagnostic lines on the console (they always go to\n"
    "                      Library/Caches/console.log of the home folder)\n"
    "  --help              show this text\n"
    "Lines typed here go to the device emulator: drop, reconnect, pause-video,\n"
    "resume-video, status, state, module NAME|TYPE off|on, quit (quit ends the\n"
    "emulator and the application). Lines typed as \"web COMMAND\" go to the web fakes\n"
    "(--web-fakes; their commands: tools/web-fakes/README.md).\n"
    "The aircraft flies with: motors on|off, takeoff [METRES], land, hover,\n"
    "stick PITCH ROLL THROTTLE YAW, pilot LAT LON|none.\n"
    "The ground radio's control records: ack off|on, control.\n"
    "What the flight screen's warnings read (zyr-emulator --help): battery, battery-warning, battery-state,\n"
    "first-charge, gps, mode, failsafe, compass-error, imu-warm, compass-cal, beginner, near-limit,\n"
    "limit-state, takeoff-fail, flight-action, common-status, osd-version, tripod, gimbal, gimbal-cal,\n"
    "gimbal-yaw-limit, signal, rc-battery, card, camera-mode, ultrasonic, rc role, product.\n";

// A hung main thread is given this long past the script's deadline.
constexpr double kScriptWatchGraceSeconds = 5;
// How often freed heap memory is given back to the system.
constexpr double kHeapTrimSeconds = 10;

volatile std::sig_atomic_t quitRequested = 0;
void onSignal(int) {
    quitRequested = 1;
    ZYRExitGuard::arm(0);
}
// SIGUSR1 stands in for the system's low-memory report.
volatile std::sig_atomic_t memoryWarningRequested = 0;
void onMemorySignal(int) { memoryWarningRequested = 1; }

// A line typed into the terminal: "web COMMAND" goes to the web fakes; the
// others are left to the emulator, or refused when no emulator reads them.
bool routeTypedLine(ZYRWebFakesProcess* webFakes, std::string_view line, bool emulatorReads) {
    auto command = ZYRWebFakesCommandOf(line);
    if (!command) {
        if (!emulatorReads)
            fnd::consoleWrite("zyrpilot: no device emulator runs; lines typed here go to the web fakes as \"web COMMAND\"");
        return !emulatorReads;
    }
    if (command->empty())
        fnd::consoleWrite("zyrpilot: web needs a command for the web fakes (web COMMAND)");
    else if (!webFakes)
        fnd::consoleWrite("zyrpilot: no web fakes run (they start with --web-fakes)");
    else if (!webFakes->sendLine(*command))
        fnd::consoleWrite("zyrpilot: the web fakes did not take the line \"" + fnd::printable(command->substr(0, 40)) + "\"");
    return true;
}

// The web fakes, before start-up: their addresses must be this run's
// defaults before the services' clients read them.
std::unique_ptr<ZYRWebFakesProcess> startWebFakes(bool readsTerminal) {
    ZYRWebFakesProcess::Options options;
    options.path = ZYRWebFakesProcess::pathBesideExecutable();
    if (options.path.empty()) {
        fnd::consoleLog("zyrpilot: no web fakes (zyr-web-fakes) found beside the application; it runs on without them");
        return nullptr;
    }
    options.folder = fnd::files::join(fnd::container::tmpPath(), "web-fakes");
    fnd::files::createDirectories(options.folder);
    // Without an emulator the fakes read the terminal themselves; the filter
    // runs on their relay's thread, which starts after the process is made
    // and is joined before it goes.
    auto self = std::make_shared<ZYRWebFakesProcess*>(nullptr);
    if (readsTerminal) {
        options.inputFd = STDIN_FILENO;
        options.typedLineFilter = [self](std::string_view line) { return routeTypedLine(*self, line, false); };
    }
    options.onEnded = [](const ZYRWebFakesProcess::End& end) { fnd::consoleWrite(ZYRWebFakesProcess::endLine(end)); };
    auto process = std::make_unique<ZYRWebFakesProcess>(std::move(options));
    *self = process.get();
    std::string error;
    if (!process->start(&error)) {
        fnd::consoleLog("zyrpilot: %@; the application runs on without them", error);
        return nullptr;
    }
    ZYRExitGuard::setWebFakesPid(process->pid());
    fnd::consoleWrite(ZYRRegisterWebFakesSettings(process->ready()));
    return process;
}

// The device emulator beside the application, fed with the lines typed
// into the application's terminal (but those for the web fakes).
std::unique_ptr<EmulatorProcess> startEmulator(const std::vector<std::string>& commands, bool verbose,
                                               ZYRWebFakesProcess* webFakes) {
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
    // Its trace lines are diagnostics: shown with --verbose only.
    if (!verbose) options.arguments.push_back("--quiet");
    for (const auto& command : commands) options.arguments.insert(options.arguments.end(), {"--command", command});
    // The emulator stands in for the remote controller: when it ends on its
    // own the application runs on, as it does when the controller is
    // unplugged; when "quit" was typed the person is done with the session,
    // so the application ends too.
    options.onEnded = [](const EmulatorProcess::End& end) {
        fnd::consoleWrite(EmulatorProcess::endLine(end));
        if (end.quitTyped) ui::Application::quit(0);
    };
    options.typedLineFilter = [webFakes](std::string_view line) { return routeTypedLine(webFakes, line, true); };
    auto process = std::make_unique<EmulatorProcess>(std::move(options));
    if (!process->start()) {
        fnd::consoleLog("zyrpilot: the device emulator could not be started");
        return nullptr;
    }
    fnd::consoleLog("zyrpilot: device emulator started (pid %@); its commands can be typed here", static_cast<long>(process->pid()));
    return process;
}

// The --reachability option: fixes the network's state ("auto" leaves it automatic).
bool applyReachability(const std::string& mode, std::string* error) {
    if (mode.empty()) return true;
    auto status = net::Reachability::parseMode(mode);
    if (!status) {
        *error = "--reachability is auto, none, wifi or cellular, not \"" + fnd::printable(mode) + "\"";
        return false;
    }
    net::Reachability::shared().setFixedStatus(*status);
    return true;
}

int badOption(const std::string& message) {
    std::fprintf(stderr, "zyrpilot: %s\n", message.c_str());
    return 2;
}

// What the academy's simulator entry does: the flight screen on its live
// view, the ground station's compass with the heading up, the simulator.
void enterSimulator(ZYRAppDelegate& app) {
    auto root = std::dynamic_pointer_cast<ZYRRootController>(app.rootViewController());
    const bool entered = root && root->enterFlightScreen([](ui::ViewController& container) {
        auto* main = dynamic_cast<ZYRMainController*>(&container);
        if (!main) return;
        if (auto* gs = main->groundStation()) gs->setCompassType(1);
        if (auto* fpv = main->videoController()) fpv->setupSimulator();
    });
    if (!entered) fnd::consoleLog("zyrpilot: --simulator: the flight screen cannot be opened");
}

// The flight screen as the academy's simulator entry reaches it (the academy
// lies below the flight screen).
class AcademyFlightScreen : public ZYRCollegeFlightScreen {
public:
    std::shared_ptr<ui::ViewController> makeContainer(const std::string& name) override {
        if (!ui::LayoutResource::exists(name)) return nullptr;
        auto storyboard = ui::Storyboard::load(name);
        auto container = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
        return std::dynamic_pointer_cast<ZYRMainController>(container) ? container : nullptr;
    }
    void switchToType(ui::ViewController& container, unsigned type) override {
        if (auto* main = dynamic_cast<ZYRMainController*>(&container)) main->switchToType(type);
    }
    void setCompassType(ui::ViewController& container, unsigned type) override {
        container.loadViewIfNeeded();
        if (auto* main = dynamic_cast<ZYRMainController*>(&container))
            if (auto* gs = main->groundStation()) gs->setCompassType(type);
    }
    void setupSimulator(ui::ViewController& container) override {
        if (auto* main = dynamic_cast<ZYRMainController*>(&container))
            if (auto* fpv = main->videoController()) fpv->setupSimulator();
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Pictures (layer backings, the live view's frames) are megabytes each,
    // made and freed every frame on several threads. At a fixed threshold
    // they always get pages of their own, given back when freed; glibc's
    // moving one puts them in the threads' heaps after the first such free,
    // which then keep the most ever in flight (resident memory grew in steps).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // A heap per thread (glibc makes up to 8 a core: 65 on 15 cores, most of the 70 threads being the
    // software GL's and Qt's pool) keeps each one's free memory apart; 4 hold it in common (8 MiB less
    // resident while the live view plays, docs/BENCHMARKS.md).
    mallopt(M_ARENA_MAX, 4);
    fnd::RunLoop::main();  // the entry thread is the main thread
    std::signal(SIGPIPE, SIG_IGN);
    ZYRRegisterFlightClasses();  // the home screen reaches the flight screen by class name
    ZYRCollegeController::setFlightScreen(std::make_shared<AcademyFlightScreen>());

    // Our own options; the window's (--headless, --screenshot, …) go on.
    ZYRLaunchOptions options;
    std::string scriptPath, locationOption, reachabilityOption, audioOption, trustCertificate;
    std::vector<std::string> settings, emulatorCommands;
    bool simulator = false, verbose = false, webFakesOption = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The value of an option that takes one.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--simulator") {
            simulator = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--debug-panels") {
            ZYRSetDebugPanelsEnabled(true);
        } else if (a == "--album-edit") {
            options.albumEdit = true;
        } else if (a == "--no-emulator") {
            options.startEmulator = false;
        } else if (a == "--web-fakes") {
            webFakesOption = true;
        } else if (a == "--trust-certificate") {
            if (!value(trustCertificate)) return badOption("--trust-certificate needs a PEM file");
        } else if (a == "--home") {
            if (!value(options.home)) return badOption("--home needs a folder");
        } else if (a == "--script") {
            if (!value(scriptPath)) return badOption("--script needs a file");
        } else if (a == "--emulator-command") {
            if (!value(v)) return badOption("--emulator-command needs a command");
            emulatorCommands.push_back(v);
        } else if (a == "--setting") {
            if (!value(v)) return badOption("--setting needs KEY=VALUE");
            settings.push_back(v);
        } else if (a == "--location") {
            if (!value(locationOption)) return badOption("--location needs LAT,LON[,HEADING]");
        } else if (a == "--reachability") {
            if (!value(reachabilityOption)) return badOption("--reachability needs auto, none, wifi or cellular");
        } else if (a == "--audio") {
            if (!value(audioOption) || !audio::isOutputName(audioOption)) return badOption("--audio needs default or null");
        } else {
            if (a == "--headless") options.headless = true;
            rest.push_back(argv[i]);
        }
    }
    ui::ApplicationOptions uiOptions;
    uiOptions.title = "ZYR Pilot";
    std::vector<std::string> unknown;
    std::string windowError;
    if (!ui::Application::parseArguments(static_cast<int>(rest.size()), rest.data(), uiOptions, &unknown, &windowError)) {
        badOption(windowError);
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!unknown.empty()) return badOption("unknown option \"" + fnd::printable(unknown.front()) + "\" (--help lists them)");
    // Before anything starts (the emulator among them): the window system
    // would abort the process without a display.
    if (std::string why; !ui::Application::canOpenWindow(uiOptions, &why))
        return badOption(why + "; run with --headless to run without a window");
    // The whole script is read first: a bad line stops here, before anything runs.
    std::optional<std::vector<ZYRScriptStep>> script;
    if (!scriptPath.empty()) {
        std::string error;
        script = ZYRLoadScript(scriptPath, {options.startEmulator, webFakesOption}, &error);
        if (!script) return badOption(error);
    }
    // Never stored: it holds for this run only. Made absolute, as it is read at each request.
    if (!trustCertificate.empty()) {
        std::string error;
        if (!ZYRCheckCertificateFile(trustCertificate, &error)) return badOption("--trust-certificate: " + error);
        std::error_code ec;
        if (auto absolute = std::filesystem::absolute(trustCertificate, ec); !ec) trustCertificate = absolute.string();
    }
    if (!options.home.empty()) fnd::container::setHome(options.home);
    // The console shows what a person needs (zyrpilot: and emulator: lines);
    // every diagnostic line goes to the console file, and with --verbose to the console too.
    fnd::setConsoleVerbose(verbose);
    if (fnd::files::createDirectories(fnd::container::cachesPath()))
        fnd::setConsoleFile(fnd::files::join(fnd::container::cachesPath(), "console.log"));
    if (audioOption.empty() && !std::getenv("ZYR_AUDIO")) audioOption = options.headless ? "null" : "default";
    if (!audioOption.empty()) audio::selectOutput(audioOption);
    {
        std::string error;
        ZYRRegisterAppConfig();
        for (const auto& setting : settings)
            if (!ZYRApplySettingOption(setting, &error)) return badOption(error);
        // After the settings: "ZYRLocation" may be one of them.
        if (!ZYRInstallLocationProvider(locationOption, &error) || !applyReachability(reachabilityOption, &error))
            return badOption(error);
    }

    // After the settings (a stored address wins over the fakes'), before start-up.
    auto webFakes = webFakesOption ? startWebFakes(!options.startEmulator) : nullptr;
    if (!trustCertificate.empty()) {
        net::setCertificateAuthorityFile(trustCertificate);
        if (webFakes)
            fnd::consoleLog("zyrpilot: --trust-certificate %@ is trusted, not the web fakes' certificate %@",
                            trustCertificate, webFakes->ready().certificate);
    } else if (webFakes) {
        net::setCertificateAuthorityFile(webFakes->ready().certificate);
    }

    // The pilot chooses among the share sheet's activities on screen (tests keep the recording backend).
    ui::ShareSheet::setBackend(std::make_shared<ui::OnScreenShareSheetBackend>());
    auto& app = ZYRAppDelegate::sharedInstance();
    if (!app.didFinishLaunching(options)) return 1;
    auto emulator = options.startEmulator ? startEmulator(emulatorCommands, verbose, webFakes.get()) : nullptr;
    ZYRExitGuard::start();
    if (emulator) ZYRExitGuard::setEmulatorPid(emulator->pid());
    ZYRScriptAppHost scriptHost(emulator.get(), webFakes.get());
    std::unique_ptr<ZYRScriptRunner> scriptRunner;
    if (script) scriptRunner = std::make_unique<ZYRScriptRunner>(std::move(*script), scriptPath, scriptHost);
    uiOptions.onFirstFrame = [&scriptRunner, &scriptHost, &app, simulator] {
        if (simulator) enterSimulator(app);
        if (!scriptRunner) return;
        scriptRunner->start();
        // Past its deadline the runner ends the run itself; this is for a main thread that no longer turns.
        scriptHost.watch(*scriptRunner, kScriptWatchGraceSeconds);
    };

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
    // Memory freed inside the heaps (a screen gone, the start-up's pictures) stays resident until given
    // back: 6-7 MiB on the flight screen while the live view plays, for 1.4 ms of the main thread.
    auto trimTimer = fnd::Timer::scheduled(kHeapTrimSeconds, true, [](fnd::Timer&) { malloc_trim(0); });
    // The start-up runs on the host's window; its root controller is the window's.
    int code = ui::Application::run(static_cast<int>(rest.size()), rest.data(),
                                    [&app] { return app.didFinishLaunching(*ui::Application::window()); }, uiOptions);
    ZYRExitGuard::arm(code);
    quitTimer->invalidate();
    trimTimer->invalidate();
    scriptRunner.reset();
    ZYRExitGuard::setPhase("the application's termination");
    app.willTerminate();
    ZYRExitGuard::setPhase("the emulator's end");
    emulator.reset();  // ends it and waits for its last lines
    ZYRExitGuard::setEmulatorPid(-1);
    ZYRExitGuard::setPhase("the web fakes' end");
    webFakes.reset();  // after the emulator, whose relay sends them typed lines
    ZYRExitGuard::setWebFakesPid(-1);
    // Tear the services down in order while the process is whole: their
    // threads must be gone before static destruction begins. Animations still
    // running and their pending completions (the flight screen's) hold views
    // that unregister observers: they go while the notification centre is there.
    ZYRExitGuard::setPhase("the services' teardown");
    ui::Animator::reset();
    fnd::RunLoop::main().reset();
    fnd::SingletonRegistry::instance().resetAll();
    ZYRExitGuard::disarm();
    return code;
}
