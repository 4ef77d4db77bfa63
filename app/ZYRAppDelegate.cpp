#include "app/ZYRAppDelegate.h"

#include "ZYRMidware/ZYRComm/ZYRServiceDefines.h"
#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "ZYRWidget/ZYRInfoAlertView.h"
#include "album/ZYRAlbumViewController.h"
#include "analytics/Analytics.h"
#include "app/ZYRAppConfig.h"
#include "app/ZYRLinkStartup.h"
#include "app/home/ZYRFlightContainerEntry.h"
#include "app/home/ZYRRootController.h"
#include "community/ZYRCommunityAlbumSharing.h"
#include "community/support/ZYRAnnouncementViewController.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRWaypointManager.h"
#include "media/ZYRAlbumTransfer.h"
#include "media/ZYRPlaybackLogic.h"
#include "flightkit/ZYRFPVLogic.h"
#include "net/Reachability.h"
#include "preferences/ZYRAppSettings.h"
#include "protocol/product/VersionCompare.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Application.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "video/VideoPoolConverter.h"
#include "video/VideoPreviewer.h"

namespace {

// The playback logic's camera words go through the flight screen's control channel.
class ZYRFPVCameraControl final : public ZYRPlaybackCameraControl {
public:
    void setupCameraControl(std::uint32_t word) override { ZYRFPVLogic::sharedInstance()->setupCameraControl(word); }
    void setupCameraControl(std::uint32_t word, std::uint16_t data) override {
        ZYRFPVLogic::sharedInstance()->setupCameraControl(word, data);
    }
};

}  // namespace

std::shared_ptr<ZYRAppDelegate> ZYRAppDelegate::shared() { return fnd::singleton<ZYRAppDelegate>(); }
ZYRAppDelegate& ZYRAppDelegate::sharedInstance() { return *shared(); }

ZYRAppDelegate::ZYRAppDelegate() = default;

ZYRAppDelegate::~ZYRAppDelegate() {
    if (cacheMap_ && cacheMap_->isViewLoaded()) cacheMap_->view()->removeFromSuperview();
}

bool ZYRAppDelegate::didFinishLaunching(const ZYRLaunchOptions& options) {
    options_ = options;
    ZYRAlbumViewController::setEditEntryEnabled(options.albumEdit);
    return true;
}

std::shared_ptr<ui::ViewController> ZYRAppDelegate::didFinishLaunching(ui::Window& window) {
    if (launched_) return rootViewController();
    launched_ = true;
    fnd::consoleLog("ZYR Pilot %@ starting in %@", fnd::bundle::infoValue("CFBundleShortVersionString"),
                    fnd::container::home());
    std::weak_ptr<ZYRAppDelegate> weak = weak_from_this();
    auto& center = fnd::NotificationCenter::defaultCenter();

    // 1. The log centre: untagged entries only, no files, console and notification.
    auto log = ZYRLogCenter::defaultCenter();
    log->setFilterSet(ZYRLogTagSet{""});
    log->setIsAutoSave(false);
    log->setIsLogToNotification(true);
    log->setIsLogToConsole(true);

    // 2. The window: the host's, with the main screen's bounds.
    window_ = window.selfWindow();
    window.setFrame(ui::Screen::main().bounds());

    // 3. Network reachability.
    net::Reachability::shared().startMonitoring();

    // 4. The screen-dimming rule.
    deviceToken_ = center.addObserver(kZYRDeviceConnectionNotification, [weak](const fnd::Notification& n) {
        if (auto me = weak.lock()) me->receiveDeviceNotification(n);
    }, fnd::Delivery::MainQueue);

    // 5. The decode thread runs from the start, paused until the live view appears.
    VideoPoolConverter::setAlbumWriter(ZYRAlbumTransfer::writeVideo);
    ZYRAlbumSharing::setProvider(std::make_shared<ZYRCommunityAlbumSharing>());
    ZYRPlaybackLogic::setCameraControl(std::make_shared<ZYRFPVCameraControl>());
    auto previewer = VideoPreviewer::instance();
    previewer->start2();
    previewer->pause();

    // 6. Automatic transport choice: all seven links exist, none started.
    auto manager = createServiceManager();
    manager->setVideoSink(previewer);

    // 7. The waypoint store gets its data context and loads the stored route,
    // before any ground station restores from it.
    ZYRWaypointManager::sharedManager()->setManagedObjectContext(ZYRWaypointManager::openContext(
        fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName)));

    // 8-9. The web user agent; the analytics session (the key is never logged).
    fnd::UserDefaults::standard().registerDefaults({{kZYRUserAgentKey, fnd::Value(kZYRDefaultUserAgent)}});
    analytics::startSession(fnd::UserDefaults::standard().stringForKey(kZYRAnalyticsKeyKey), true);

    // 10. The announcement screen listens from now on.
    announcement_ = ZYRViewController::create<ZYRAnnouncementViewController>();
    // Not over the live view: a new announcement waits until the flight screen is left.
    announcement_->setHoldsAnnouncementBack(
        [](const ui::ViewController& screen) { return dynamic_cast<const ZYRFlightContainerEntry*>(&screen) != nullptr; });

    // 11. The root controller; installing it loads its view, which creates
    // the app-wide services and starts the links.
    auto root = rootFactory_ ? rootFactory_() : makeDefaultRoot();
    root_ = root;
    window.setRootViewController(root);

    // 12. White behind everything.
    window.setBackgroundColor(ui::Color::white());

    // 13. Observers. The link posts its success on its own thread.
    successToken_ = center.addObserver(ZYRServiceNotificationSuccess, [weak](const fnd::Notification&) {
        if (auto me = weak.lock()) me->connectToService();
    }, fnd::Delivery::MainQueue);
    cacheSwitchToken_ = center.addObserver(kZYRChangeCacheMapEnableNotificationName, [weak](const fnd::Notification&) {
        if (auto me = weak.lock()) me->cacheMapEnableChange();
    }, fnd::Delivery::MainQueue);
    memoryToken_ = center.addObserver(fnd::kApplicationDidReceiveMemoryWarningNotification, [weak](const fnd::Notification&) {
        if (auto me = weak.lock()) me->applicationDidReceiveMemoryWarning();
    }, fnd::Delivery::MainQueue);
    // A setting the pilot changed that could not be written is told on screen (the settings post it once a launch).
    settingsSaveToken_ = center.addObserver(kZYRAppSettingsSaveFailedNotification, [](const fnd::Notification& n) {
        const auto* what = n.objectAs<std::string>();
        auto alert = ZYRInfoAlertView::initWithTitle(
            ui::localizedString("settings_save_failed_title"),
            fnd::format(ui::localizedString("settings_save_failed"), what ? *what : std::string()),
            std::weak_ptr<ZYRAlertViewDelegate>(), {ui::localizedString("ok")});
        if (alert) alert->show();
    }, fnd::Delivery::MainQueue);
    // Connection changes reach the log, so a pilot (and the run script) sees them.
    const char* names[] = {ZYRServiceNotificationSuccess, ZYRServiceNotificationFailed, ZYRServiceNotificationBroken};
    for (int i = 0; i < 3; ++i) {
        std::string name = names[i];
        connectionLogTokens_[i] = center.addObserver(name, [name](const fnd::Notification&) { ZYRLog("%@", name); },
                                                     fnd::Delivery::MainQueue);
    }
    videoLogToken_ = center.addObserver(kVideoPreviewEventNotification, [](const fnd::Notification& n) {
        const fnd::Value* event = n.objectAs<fnd::Value>();
        ZYRLog("%@ %@", kVideoPreviewEventNotification, event ? *event : fnd::Value());
    }, fnd::Delivery::MainQueue);

    // 14. Pre-caching is tried 3 s later.
    dispatch::afterMain(kZYRCacheMapDelay, [weak] {
        if (auto me = weak.lock()) me->cacheMap();
    });

    // 15-16.
    checkAppVersion();
    window.makeKeyAndVisible();
    return root;
}

std::shared_ptr<ui::ViewController> ZYRAppDelegate::rootViewController() const {
    if (auto window = window_.lock())
        if (window->rootViewController()) return window->rootViewController();
    return root_.lock();
}

std::shared_ptr<ui::ViewController> ZYRAppDelegate::makeDefaultRoot() {
    // Its view loading creates the app-wide services and starts the links.
    return ZYRViewController::create<ZYRRootController>();
}

// ---------------------------------------------------------------- lifecycle

void ZYRAppDelegate::didEnterBackground() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification);
}

void ZYRAppDelegate::willEnterForeground() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillEnterForegroundNotification);
    checkAppVersion();
}

void ZYRAppDelegate::applicationDidReceiveMemoryWarning() { stopCache(); }

void ZYRAppDelegate::willTerminate() {
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillTerminateNotification);
    stopDeviceLinks();
    if (launched_) VideoPreviewer::instance()->close();
}

// ---------------------------------------------------------------- pre-caching

void ZYRAppDelegate::cacheMap() {
    if (!fnd::UserDefaults::standard().boolForKey(kZYRCacheEnableKey)) return;
    auto manager = ZYRServiceManager::existingInstance();
    if (manager && manager->hasStatus(ZYRServiceStatusBit::isConnected)) return;
    if (net::Reachability::shared().currentStatus() != net::NetworkStatus::ReachableViaWiFi) return;
    auto window = window_.lock();
    if (!window) return;
    if (cacheMap_) {
        cacheMap_->stopCache();
        if (cacheMap_->isViewLoaded()) cacheMap_->view()->removeFromSuperview();
        cacheMap_.reset();
    }
    std::shared_ptr<ZYRCacheMapViewController> controller;
    if (cacheMapFactory_) {
        controller = cacheMapFactory_();
    } else {
        controller = std::make_shared<ZYRCacheMapViewController>();
        controller->initWithNibName("ZYRCacheMapViewController");
    }
    if (!controller) return;
    controller->setDelegate(weak_from_this());
    cacheMap_ = controller;
    // Rendered unseen behind the home screen.
    auto& v = controller->view();
    v->setFrame(window->bounds());
    v->setAlpha(0);
    auto root = rootViewController();
    if (root && root->isViewLoaded() && root->view()->superview().get() == window.get())
        window->insertSubviewBelow(v, root->view().get());
    else
        window->insertSubview(v, 0);
}

void ZYRAppDelegate::stopCache() {
    if (!cacheMap_) return;
    auto controller = std::move(cacheMap_);
    controller->stopCache();
    if (controller->isViewLoaded()) controller->view()->removeFromSuperview();
}

void ZYRAppDelegate::cacheMapEnableChange() {
    if (fnd::UserDefaults::standard().boolForKey(kZYRCacheEnableKey)) cacheMap();
    else stopCache();
}

void ZYRAppDelegate::connectToService() {
    std::weak_ptr<ZYRAppDelegate> weak = weak_from_this();
    dispatch::asyncMain([weak] {
        if (auto me = weak.lock()) me->stopCache();
    });
}

void ZYRAppDelegate::cacheMapViewControllerFinishedCache(ZYRCacheMapViewController& controller) {
    if (&controller == cacheMap_.get()) stopCache();
}

void ZYRAppDelegate::cacheMapViewControllerFailedCache(ZYRCacheMapViewController& controller) {
    if (&controller == cacheMap_.get()) stopCache();
}

// ---------------------------------------------------------------- app version

void ZYRAppDelegate::checkAppVersion() {
    // A dotted text; a plain number (a setting typed as 2 or 1.5) counts as its text.
    fnd::Value stored = fnd::UserDefaults::standard().objectForKey(kZYRMinAppVersionKey);
    if (!(stored.isString() || (stored.isNumber() && !stored.isBool()))) return;
    std::string minimum = stored.toString();
    std::string app = fnd::bundle::infoValue("CFBundleVersion");
    if (minimum.empty() || compareToVersion(app, minimum) != 1) return;
    // One upgrade alert at a time: a return to the foreground while it is up adds none.
    if (upgradeAlert_ && (upgradeAlert_->isVisible() || upgradeAlert_->superview())) return;
    upgradeAlert_ = std::make_shared<ui::AlertView>("", ui::localizedString("check_app_must_upgrade"), weak_from_this(),
                                                    ui::localizedString("check_app_upgrade_btn_title"));
    upgradeAlert_->setTag(kZYRAppUpgradeAlertTag);
    upgradeAlert_->show();
}

void ZYRAppDelegate::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    (void)buttonIndex;
    if (alertView.tag() != kZYRAppUpgradeAlertTag) return;
    std::string url = fnd::UserDefaults::standard().stringForKey(kZYRAppDownloadURLKey);
    if (url.empty()) {
        fnd::consoleLog("ZYRAppDelegate: no app download page is set (%@)", kZYRAppDownloadURLKey);
        return;
    }
    ui::Application::openURL(url);
}

// ---------------------------------------------------------------- dimming, orientation

void ZYRAppDelegate::receiveDeviceNotification(const fnd::Notification& note) {
    const std::string* device = note.objectAs<std::string>();
    if (!device || *device != "MC") return;
    ui::Application::setIdleTimerDisabled(note.userInfo["isConnected"].toBool(false));
}

int ZYRAppDelegate::supportedInterfaceOrientationsForWindow(const ui::Window& window) {
    ui::ViewController* top = window.topPresentedController();
    return top ? top->overrideRotate() : ui::kOrientationMaskLandscape;
}

void ZYRAppDelegate::willChangeStatusBarOrientation(int orientation, double duration) {
    (void)orientation;
    (void)duration;
    fnd::NotificationCenter::defaultCenter().post(kZYRDeviceWillRotateNotificationName);
}
