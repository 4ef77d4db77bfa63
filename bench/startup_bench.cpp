// Start-up in process: the application delegate's start-up on an offscreen
// window, from its first step to the device links listening and to the first
// frame of the root screen, 50 runs with every singleton reset between them,
// pinned to one core. Prints the median and the 99th percentile beside the
// goals (300 ms and 500 ms) and the UI benchmark's full redraw of the same run.
//
// The links bind the fixed ports 22345/22346: run it in a network namespace
// of its own, e.g.
//   unshare -n sh -c 'ip link set lo up; taskset -c 2 build/release/bench/bench_startup'
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UiBenchScene.h"
#include "app/ZYRAppConfig.h"
#include "app/ZYRAppDelegate.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "ui/Compositor.h"
#include "ui/Screen.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double millisSince(SteadyClock::time_point t0) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

// The command link's USB port is in the LISTEN state (in this network namespace).
bool commandPortListening() {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        // "  0: 00000000:5749 00000000:0000 0A ..." (22345 = 0x5749, 0A = LISTEN)
        if (line.find(":5749 ") != std::string::npos && line.find(" 0A ") != std::string::npos) return true;
    }
    return false;
}

// Pins the process (and the threads it starts) to the first core it may use.
int pinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &set)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(c, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0 ? c : -1;
    }
    return -1;
}

struct Figures {
    double median, p99, first;
};

Figures figures(std::vector<double> v) {
    double first = v.front();
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {  // nearest rank
        std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
        return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
    };
    return {at(0.5), at(0.99), first};
}

void resetProcess() {
    fnd::SingletonRegistry::instance().resetAll();
    fnd::NotificationCenter::defaultCenter().removeAll();
    fnd::RunLoop::main().runUntilIdle();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    fnd::RunLoop::main();
    int core = pinToOneCore();
    // The application's log lines would cost the terminal's time, not the start-up's.
    fnd::setConsoleEnabled(false);
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/zyr-startup-bench-" + std::to_string(::getpid());

    std::vector<double> toLinks, toFrame;
    int notListening = 0;
    for (int i = 0; i < runs; ++i) {
        fnd::container::setHome(base + "/run" + std::to_string(i));
        ui::Screen::main().configure(ui::ScreenType::IPhone6, true);
        auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
        auto delegate = std::make_shared<ZYRAppDelegate>();

        auto t0 = SteadyClock::now();
        ZYRRegisterAppConfig();  // what main does before the start-up
        delegate->didFinishLaunching(*window);
        // The links listen before the start-up returns; the port is checked, not assumed.
        while (!commandPortListening() && millisSince(t0) < 5000) {}
        if (!commandPortListening()) ++notListening;
        toLinks.push_back(millisSince(t0));
        window->layoutAndDisplay();
        window->render(ui::Screen::main().scale());
        toFrame.push_back(millisSince(t0));

        delegate->willTerminate();
        window->setRootViewController(nullptr);
        window.reset();
        delegate.reset();
        resetProcess();
    }
    fnd::files::remove(base);

    // The UI benchmark's full redraw, measured in this same run.
    std::vector<double> redraws;
    {
        UiBenchScene scene;
        auto& comp = scene.window->compositor();
        for (int i = 0; i < 30; ++i) {
            auto t0 = SteadyClock::now();
            comp.invalidate();
            comp.render(*scene.window->layer(), 2);
            redraws.push_back(millisSince(t0));
        }
    }

    Figures links = figures(toLinks), frame = figures(toFrame), redraw = figures(redraws);
    std::printf("start-up in process, %d runs, pinned to core %d, singletons reset between runs\n", runs, core);
    std::printf("  to the links listening     median %7.1f ms   p99 %7.1f ms   first run %7.1f ms   goal 300 ms\n",
                links.median, links.p99, links.first);
    std::printf("  to the first frame         median %7.1f ms   p99 %7.1f ms   first run %7.1f ms   goal 500 ms\n",
                frame.median, frame.p99, frame.first);
    std::printf("  UI full redraw (100 views, 1334x750)  median %.2f ms   p99 %.2f ms (30 redraws)\n", redraw.median,
                redraw.p99);
    if (notListening) std::printf("  %d runs never saw port 22345 listening (another process holds it?)\n", notListening);
    return notListening ? 1 : 0;
}
