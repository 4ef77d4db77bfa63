#include "app/ZYRAppDelegate.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "app/ZYRLinkStartup.h"
#include "app/home/ZYRRootController.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "media/ZYRAlbumTransfer.h"
#include "protocol/ZYRPackCommandSink.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/product/ZYRMainModelManager.h"
#include "protocol/product/ZYRProductManager.h"
#include "video/VideoPoolConverter.h"
#include "video/VideoPreviewer.h"

ZYRAppDelegate& ZYRAppDelegate::sharedInstance() {
    static ZYRAppDelegate delegate;
    return delegate;
}

bool ZYRAppDelegate::didFinishLaunching(const ZYRLaunchOptions& options) {
    if (launched_) return true;
    options_ = options;
    launched_ = true;
    fnd::consoleLog("ZYR Pilot %@ starting in %@", fnd::bundle::infoValue("CFBundleShortVersionString"),
                    fnd::container::home());

    // The log centre: untagged entries only, no files, console and notification.
    auto log = ZYRLogCenter::defaultCenter();
    log->setFilterSet(ZYRLogTagSet{""});
    log->setIsAutoSave(false);
    log->setIsLogToNotification(true);
    log->setIsLogToConsole(true);

    // Converted frame pools go into the photo library's album.
    VideoPoolConverter::setAlbumWriter(ZYRAlbumTransfer::writeVideo);

    // The previewer's decode thread runs from the start, paused until a
    // picture is wanted.
    auto previewer = VideoPreviewer::instance();
    previewer->start2();
    previewer->pause();

    // Automatic transport choice: all seven links exist, none started.
    auto manager = createServiceManager();

    // The root view's singletons, in their fixed order.
    ZYRPackManager::sharedInstance();
    auto productManager = ZYRProductManager::sharedInstance();
    auto dataManager = ZYRDataManager::sharedInstance();
    ZYRMainModelManager::sharedInstance();

    // Listeners (root controller, product manager, parameter store), the
    // commands delegate, then listening.
    rootController_ = std::make_shared<ZYRRootController>();
    commandSink_ = std::make_shared<ZYRPackCommandSink>();
    rootController_->setCommandSink(commandSink_);
    ZYRLinkStartupOptions links;
    links.rootController = rootController_;
    links.listeners = {productManager, dataManager};
    startDeviceLinks(links);
    manager->setVideoSink(previewer);

    // Connection changes reach the log, so a pilot (and the run script) sees them.
    auto& center = fnd::NotificationCenter::defaultCenter();
    const char* names[] = {"ZYRServiceNotificationSuccess", "ZYRServiceNotificationFailed", "ZYRServiceNotificationBroken"};
    for (int i = 0; i < 3; ++i) {
        std::string name = names[i];
        connectionObservers_[i] = center.addObserver(name, [name](const fnd::Notification&) { ZYRLog("%@", name); },
                                                    fnd::Delivery::MainQueue);
    }
    videoObserver_ = center.addObserver("video_preview_even_notification", [](const fnd::Notification& n) {
        const fnd::Value* event = n.objectAs<fnd::Value>();
        ZYRLog("video_preview_even_notification %@", event ? *event : fnd::Value());
    }, fnd::Delivery::MainQueue);

    // The root view has loaded: the start-up reads.
    dataManager->runCmdToLoadControlStateData();

    // Until the flight screen (which resumes the live view when it appears)
    // arrives, the live view runs from the start.
    previewer->resume();
    return true;
}

void ZYRAppDelegate::didEnterBackground() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
}

void ZYRAppDelegate::willEnterForeground() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
}

void ZYRAppDelegate::willTerminate() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillTerminateNotification);
    stopDeviceLinks();
    VideoPreviewer::instance()->close();
}
