#pragma once
// The application delegate: the start-up in its fixed order, then four
// concerns of its own for the rest of the run: background map pre-caching,
// the minimum-app-version check with its upgrade alert, keeping the screen
// awake while the flight controller is connected, and the interface
// orientations. Main thread, but for the link's success notification, which
// is handed to the main queue.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRDeviceNotifications.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "map/ZYRCacheMapViewController.h"
#include "ui/AlertView.h"

namespace ui {
class ViewController;
class Window;
}  // namespace ui

class ZYRAnnouncementViewController;

struct ZYRLaunchOptions {
    bool headless = false;
    bool startEmulator = true;
    std::string home;  // empty: the default container
    bool albumEdit = false;  // --album-edit: the album grid's edit button opens the editor's screens
};

inline constexpr const char* kZYRChangeCacheMapEnableNotificationName = "ZYRChangeCacheMapEnableNotificationName";
inline constexpr const char* kZYRCacheEnableKey = "ZYRCacheEnableKey";
inline constexpr const char* kZYRMinAppVersionKey = "ZYR_MIN_APP_VERSION";
inline constexpr const char* kZYRUserAgentKey = "UserAgent";
inline constexpr const char* kZYRDefaultUserAgent = "ZYR-App";
inline constexpr int kZYRAppUpgradeAlertTag = 34952;
// Seconds after launch at which map pre-caching is tried.
inline constexpr double kZYRCacheMapDelay = 3.0;

class ZYRAppDelegate : public ui::AlertViewDelegate,
                       public ZYRCacheMapViewControllerDelegate,
                       public std::enable_shared_from_this<ZYRAppDelegate> {
public:
    using RootFactory = std::function<std::shared_ptr<ui::ViewController>()>;

    // The application's delegate (one per process; the singleton reset ends it).
    static ZYRAppDelegate& sharedInstance();
    static std::shared_ptr<ZYRAppDelegate> shared();

    ZYRAppDelegate();
    ~ZYRAppDelegate() override;

    // Options kept for the start-up (main calls it before the window exists).
    bool didFinishLaunching(const ZYRLaunchOptions& options);
    // application:didFinishLaunchingWithOptions: on the host's window: the
    // sixteen steps; returns the root controller it installed.
    std::shared_ptr<ui::ViewController> didFinishLaunching(ui::Window& window);
    // The root controller (ZYRRootController with its default layout unless
    // tests give their own). Called at step 11.
    void setRootFactory(RootFactory factory) { rootFactory_ = std::move(factory); }
    // The pre-caching controller (the layout "ZYRCacheMapViewController" unless tests give their own).
    using CacheMapFactory = std::function<std::shared_ptr<ZYRCacheMapViewController>()>;
    void setCacheMapFactory(CacheMapFactory factory) { cacheMapFactory_ = std::move(factory); }

    // ---- Lifecycle
    void didEnterBackground();
    void willEnterForeground();            // checkAppVersion
    void applicationDidReceiveMemoryWarning();  // stopCache
    void willTerminate();                  // the links stop listening

    // ---- Map pre-caching
    void cacheMap();
    void stopCache();
    void cacheMapEnableChange();
    // The command link connected (any thread): stopCache on the main queue.
    void connectToService();
    // Either report stops the run (a report of a replaced controller is ignored).
    void cacheMapViewControllerFinishedCache(ZYRCacheMapViewController& controller) override;
    void cacheMapViewControllerFailedCache(ZYRCacheMapViewController& controller) override;

    // ---- App version
    void checkAppVersion();
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

    // ---- Screen dimming: only the flight controller ("MC") changes it.
    void receiveDeviceNotification(const fnd::Notification& note);

    // ---- Orientations
    // The overrideRotate of the top-most presented controller.
    static int supportedInterfaceOrientationsForWindow(const ui::Window& window);
    void willChangeStatusBarOrientation(int orientation, double duration);

    const ZYRLaunchOptions& options() const { return options_; }
    std::shared_ptr<ui::Window> window() const { return window_.lock(); }
    // The window's root: a later one (after sign-out) replaces the first.
    std::shared_ptr<ui::ViewController> rootViewController() const;
    const std::shared_ptr<ZYRAnnouncementViewController>& announcementViewController() const { return announcement_; }
    const std::shared_ptr<ZYRCacheMapViewController>& cacheMapViewController() const { return cacheMap_; }
    const std::shared_ptr<ui::AlertView>& upgradeAlert() const { return upgradeAlert_; }

private:
    std::shared_ptr<ui::ViewController> makeDefaultRoot();
    ZYRLaunchOptions options_;
    bool launched_ = false;
    RootFactory rootFactory_;
    CacheMapFactory cacheMapFactory_;
    std::weak_ptr<ui::Window> window_;
    std::weak_ptr<ui::ViewController> root_;  // the window holds it
    std::shared_ptr<ZYRAnnouncementViewController> announcement_;
    std::shared_ptr<ZYRCacheMapViewController> cacheMap_;
    std::shared_ptr<ui::AlertView> upgradeAlert_;
    fnd::Observation deviceToken_, successToken_, cacheSwitchToken_, memoryToken_, settingsSaveToken_;
    fnd::Observation connectionLogTokens_[3], videoLogToken_;
};
