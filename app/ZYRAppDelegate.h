#pragma once
// The application's start-up and shutdown, in the order of the system's
// start-up sequence. Later subsystems take their places here as they arrive.

#include <memory>
#include <string>

#include "fnd/Observation.h"

class ZYRRootController;
class ZYRCommandSink;

struct ZYRLaunchOptions {
    bool headless = false;
    bool startEmulator = true;
    std::string home;  // empty: the default container
};

class ZYRAppDelegate {
public:
    static ZYRAppDelegate& sharedInstance();

    // Steps 2-4 of the start-up: log centre, video, services, root controller.
    bool didFinishLaunching(const ZYRLaunchOptions& options);
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();

    const ZYRLaunchOptions& options() const { return options_; }
    std::shared_ptr<ZYRRootController> rootController() const { return rootController_; }

private:
    ZYRLaunchOptions options_;
    bool launched_ = false;
    std::shared_ptr<ZYRRootController> rootController_;
    std::shared_ptr<ZYRCommandSink> commandSink_;
    fnd::Observation connectionObservers_[3];
    fnd::Observation videoObserver_;
};
