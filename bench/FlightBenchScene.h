#pragma once
// The flight screen for the benchmarks: its container from the storyboard,
// presented over a host in a 667x375 window at 2x (1334x750 pixels) on the
// manual clock, fed real frames through the pack manager, a 1280x720 live
// picture, and the run's frame (a folder of its own, the median reporter).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "app/home/ZYRHomeModel.h"
#include "audio/Audio.h"
#include "flight/ZYRFPVContentController.h"
#include "flight/ZYRFPVController.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYRMainController.h"
#include "flight/ZYROsdController.h"
#include "flight/ZYRPreviewController.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/ZYRPackWriter.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/frame/PackFrame.h"
#include "protocol/params/ZYRDataManager.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "ui/Animation.h"
#include "ui/Compositor.h"
#include "ui/ExternalContentLayer.h"
#include "ui/Image.h"
#include "ui/Screen.h"
#include "ui/Storyboard.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace flightbench {

// What the screen sends goes nowhere: the benchmark times what comes in.
class NullWriter final : public ZYRPackWriter {
public:
    bool writePackData(const fnd::Data&) override { return true; }
};

// A push from a module, as a real frame through the pack manager.
inline void pushFrame(std::uint8_t senderType, std::uint8_t cmdSet, std::uint8_t cmdID, const fnd::Data& body) {
    PackExtHeader ext;
    ext.sender = PackDevice::make(senderType, 0);
    ext.receiver = PackDevice::make(2, 0);
    ext.cmdSet = cmdSet;
    ext.cmdID = cmdID;
    ZYRPackManager::sharedInstance()->receiveCommandData(emulator::EmulatorProtocolDevice::encodeFrame(ext, nullptr, body.view()));
}

// A 667x375 window on the phone screen whose packets go nowhere, with the
// parameter store up: what every scene of these benchmarks stands in.
inline std::shared_ptr<ui::Window> benchWindow() {
    ui::Screen::main().configure(ui::ScreenType::IPhone6, true);
    UIDeviceZYRUIKit::resetCaches();
    ZYRPackManager::sharedInstance()->setPackWriter(std::make_shared<NullWriter>());
    ZYRDataManager::sharedInstance();
    auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window->makeKeyAndVisible();
    return window;
}

// After a scene's views are gone: every singleton and observer goes too, as
// after a test, so the next scene starts afresh and nothing outlives the run loop.
inline void endBenchScene() {
    ui::Animator::reset();
    fnd::RunLoop::main().runUntilIdle();
    fnd::SingletonRegistry::instance().resetAll();
    fnd::NotificationCenter::defaultCenter().removeAll();
    fnd::RunLoop::main().reset();
}

// The flight screen's container from its storyboard, presented over a host
// in a 667x375 window at 2x, fed real frames through the pack manager.
struct FlightScene {
    fnd::ScopedManualClock clock;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRMainController> container;
    std::shared_ptr<ZYROsdController> hub;
    ZYROsdStruct osd{};
    int pushes = 0;

    FlightScene() {
        audio::selectOutput("null");
        ZYRRegisterFlightClasses();
        window = benchWindow();
        host = std::make_shared<ZYRViewController>();
        window->setRootViewController(host);
        settle();
        auto board = ui::Storyboard::load(ZYRHomeModel::flightStoryboardName(UIDeviceZYRUIKit::currentScreen()));
        if (!board) return;
        container = std::dynamic_pointer_cast<ZYRMainController>(board->instantiateInitialViewController());
        if (!container) return;
        host->present(container, false);
        container->switchToType(0);
        hub = container->osdController();
        settle();
        // In flight: GPS mode, motors up, in the air, eleven satellites.
        osd.latitude = 22.5431 * M_PI / 180;
        osd.longitude = 113.9 * M_PI / 180;
        osd.setMode(6);
        osd.setIsMotorUp(true);
        osd.setGroundOrSky(2);
        osd.gpsNum = 11;
        osd.barometerHeight = 300;
        for (int i = 0; i < 10; ++i) push();  // past the first push's prompts
        settle();
    }
    ~FlightScene() {
        if (window) window->setRootViewController(nullptr);
        hub.reset();
        container.reset();
        host.reset();
        window.reset();
        endBenchScene();
    }
    // The live view's picture layer, or null.
    std::shared_ptr<ui::ExternalContentLayer> movieLayer() const {
        auto fpv = container && container->fpvController() ? container->fpvController()->videoController() : nullptr;
        auto preview = fpv ? fpv->previewController() : nullptr;
        return preview ? preview->movieLayer() : nullptr;
    }
    // The previewer hands its movie view over from its own thread: waits for it (at most 2 s).
    std::shared_ptr<ui::ExternalContentLayer> waitForMovieLayer() {
        for (int i = 0; i < 200 && container && !movieLayer(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            fnd::RunLoop::main().runUntilIdle();
        }
        return movieLayer();
    }
    bool ready() const { return container && hub && hub->osdTopBarView() && hub->attitudeView(); }

    void settle() {
        for (int i = 0; i < 120 && ui::Animator::runningCount() > 0; ++i) tick(1.0 / 60);
        tick(0);
        window->layoutAndDisplay();
    }
    void tick(double seconds) {
        clock->advanceSeconds(seconds);
        ui::Animator::tick();
        fnd::RunLoop::main().runUntilIdle();
    }
    // One push of a slowly turning, climbing, moving aircraft, 0.1 s after the
    // last, and (with `redraw`) the redraw of what it changed.
    void push(bool redraw = true) {
        ++pushes;
        osd.pitch = static_cast<std::int16_t>(40 * std::sin(pushes * 0.1));
        osd.roll = static_cast<std::int16_t>(30 * std::cos(pushes * 0.1));
        osd.yaw = static_cast<std::int16_t>((pushes * 7) % 3600 - 1800);
        osd.barometerHeight = static_cast<std::int16_t>(300 + pushes % 50);
        osd.speedX = static_cast<std::int16_t>(20 + pushes % 10);
        osd.latitude += 1e-8;
        pushFrame(DeviceTypeGroundOFDM, ZYROFDMPushOsdPack::kCmdSet, ZYROFDMPushOsdPack::kCmdID,
                  fnd::Data(&osd, sizeof osd));
        tick(0.1);
        window->layoutAndDisplay();
        if (redraw) window->compositor().render(*window->layer(), 2);
    }
};

// A picture standing in for a decoded video frame (1280x720 unless told).
inline std::shared_ptr<ui::Image> livePicture(int w = 1280, int h = 720) {
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            p[2] = std::uint8_t((x + y) % 256);
            p[3] = 255;
        }
    return ui::Image::fromRGBA(rgba.data(), w, h, 0, 1);
}

// Remembers each benchmark's median real and CPU time per iteration for the
// summary line. The goals are judged on CPU time, the whole process's (each
// registration measures it: frames are painted on Qt's pool too): on a shared
// machine the wall time also counts what other processes took from the core.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Median {
        double real = -1, cpu = -1;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                medians[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
    std::map<std::string, Median> medians;
    // The median of a benchmark times `scale` (negative when it did not run).
    Median value(const char* name, double scale) const {
        auto it = medians.find(name);
        if (it == medians.end()) return Median{};
        return Median{it->second.real * scale, it->second.cpu * scale};
    }
};


// Runs the benchmarks of the executable in a folder of the run's own; the
// summary gets the medians afterwards.
inline int runBenchmarks(int argc, char** argv, const std::function<void(const MedianReporter&)>& summary) {
    fnd::RunLoop::main();  // the screens belong to the main thread
    fnd::setConsoleEnabled(false);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Settings and caches the screen writes go to a folder of the run's own.
    std::string home = (std::filesystem::temp_directory_path() / "zyrbench-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    fnd::container::setHome(home);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    summary(reporter);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}

}  // namespace flightbench
