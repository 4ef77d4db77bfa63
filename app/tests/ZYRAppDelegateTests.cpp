// The application delegate on a window of its own, the manual clock, a fixed
// network state and a plain root: the start-up's steps, map pre-caching and
// its stops, the app-version alert, the idle timer and orientation masks.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceDefines.h"
#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRComm/USB/ZYRUsbService.h"
#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYROrientationViewController.h"
#include "ZYRWidget/ZYRViewController.h"
#include "analytics/Analytics.h"
#include "app/ZYRAppConfig.h"
#include "app/ZYRAppDelegate.h"
#include "app/home/ZYRFlightContainerEntry.h"
#include "community/support/ZYRAnnouncementViewController.h"
#include "map/ZYRWaypointManager.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "preferences/ZYRAppSettings.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "net/Reachability.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"
#include "video/VideoPreviewer.h"

namespace {

// A run that lasts until it is stopped (no locating, no grid).
class LastingCacheMap : public ZYRCacheMapViewController {
public:
    // The run counts as going from the moment the view loads, so a test can see a stop as
    // isCacheing() turning false.
    void viewDidLoad() override { setCacheing(true); }
};

// Fixture that builds the delegate but leaves the launch to each test, so defaults, factories and
// stored files can be prepared first. Both factories keep what they make in members, which lets a
// test compare identities and inspect a controller after the delegate has dropped it.
class AppDelegateTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterAppConfig();  // main registers the configuration before the start-up
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
        // The flag is static on Application, so it is cleared here rather than inherited from
        // whatever ran before.
        ui::Application::setIdleTimerDisabled(false);
        delegate = std::make_shared<ZYRAppDelegate>();
        delegate->setRootFactory([this] {
            root = std::make_shared<ZYRViewController>();
            return root;
        });
        // The extra reference in made keeps replaced and stopped controllers alive for later
        // checks.
        delegate->setCacheMapFactory([this] {
            auto c = std::make_shared<LastingCacheMap>();
            made.push_back(c);
            return c;
        });
    }
    void TearDown() override {
        // The alert goes first, while the delegate that answers its buttons still exists.
        if (auto a = ui::AlertView::visibleAlert()) a->dismiss();
        delegate.reset();
        // Ends the session that a launch starts, so sessionStarted() in a later test speaks for
        // that test's own launch.
        analytics::endSessionForTesting();
        ScreenTest::TearDown();
    }
    void launch() {
        delegate->didFinishLaunching(window());
        layout();
    }
    static fnd::UserDefaults& defaults() { return fnd::UserDefaults::standard(); }
    // What the link does when the remote controller's command link comes up.
    static void linkConnects() {
        // existingInstance() is used without a check, so the service manager must already be
        // there: call this after launch(). The event is delivered on the calling thread, which
        // lets a test send it from another one.
        auto manager = ZYRServiceManager::existingInstance();
        manager->serviceDidReceiveEvent(*manager->usbService(), ZYRServiceEventConnected);
    }
    std::shared_ptr<ZYRCacheMapViewController> cacheMap() const { return delegate->cacheMapViewController(); }

    std::shared_ptr<ZYRAppDelegate> delegate;
    std::shared_ptr<ui::ViewController> root;
    std::vector<std::shared_ptr<ZYRCacheMapViewController>> made;
};

TEST_F(AppDelegateTest, StartUpLeavesWhatItsStepsSay) {
    // Capturing begins before the launch so that the start-up's own output is searched for the key
    // below.
    fnd::testing::ConsoleCapture console;
    launch();
    EXPECT_EQ(window().rootViewController(), root);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(window().backgroundColor(), std::optional<ui::Color>(ui::Color::white()));
    EXPECT_TRUE(window().isKeyWindow());
    EXPECT_TRUE(net::Reachability::shared().isMonitoring());
    auto manager = ZYRServiceManager::existingInstance();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->forcedServiceType(), 0u);
    EXPECT_FALSE(manager->hasStatus(ZYRServiceStatusBit::isConnected));
    // The previewer pauses on its own queue.
    EXPECT_TRUE(fnd::testing::pumpMainUntil([] { return (VideoPreviewer::instance()->status() & isPause) != 0; }));
    EXPECT_EQ(defaults().stringForKey(kZYRUserAgentKey), "ZYR-App");
    EXPECT_TRUE(analytics::sessionStarted());
    ASSERT_TRUE(delegate->announcementViewController());
    // No run exists straight after the launch; the start-up considers one three seconds later, and
    // only with the switch on.
    EXPECT_FALSE(cacheMap());
    // The analytics key is never written out.
    std::string key = defaults().stringForKey(kZYRAnalyticsKeyKey);
    // An empty key would be found at position 0 of the output, so this tells a missing key apart
    // from a printed one.
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(console.text().find(key), std::string::npos);
    // A second call does not start again.
    EXPECT_EQ(delegate->didFinishLaunching(window()), root);
}

TEST_F(AppDelegateTest, TheWaypointStoreLoadsTheRouteOfTheLastLaunch) {
    // The same documents path and file name that the start-up opens, which is checked against the
    // context's path below.
    const auto path = fnd::files::join(fnd::container::documentsPath(), ZYRWaypointManager::kStoreFileName);
    {
        // What the last launch left: two waypoints, stored ten before two.
        auto last = ZYRWaypointManager::openContext(path);
        // The indexes are stored as text, where "10" sorts before "2". Loading must order them as
        // numbers and give 2, then 10.
        for (const char* index : {"10", "2"}) {
            auto entity = last->insertNewObject<ZYRWaypointEntity>();
            ASSERT_TRUE(entity);
            entity->setLatitude("47.100000");
            entity->setLongitude("8.200000");
            entity->setHeight("35");
            entity->setIndex(index);
        }
        // The save has to succeed and the block has to end before the launch, so the store reads a
        // finished file.
        ASSERT_TRUE(last->save()) << last->lastError();
    }
    launch();
    auto store = ZYRWaypointManager::sharedManager();
    ASSERT_TRUE(store->managedObjectContext());
    EXPECT_EQ(store->managedObjectContext()->path(), path);
    ASSERT_EQ(store->waypoints().size(), 2u);
    EXPECT_EQ(store->waypoints()[0].index, 2u);
    EXPECT_EQ(store->waypoints()[1].index, 10u);
    EXPECT_FLOAT_EQ(store->waypoints()[0].height, 35.0f);
}

TEST_F(AppDelegateTest, ASettingThatCannotBeWrittenShowsTheAlert) {
    launch();
    // A file where the settings' folder should be: the pilot's change cannot be written.
    const std::string folder = fnd::container::preferencesPath();
    // With a plain file at the folder's path, no settings file can be created below it, whatever
    // rights the test runs with.
    fnd::files::remove(folder);
    ASSERT_TRUE(fnd::files::writeAtomically(folder, fnd::Data::fromString("in the way")));
    ZYRAppSettings::instance()->setWarning(false);
    // The alert is looked for only after the main queue has run.
    fnd::testing::pumpMain();
    // Removed before the assertions, since a failing ASSERT leaves the test at once and would
    // leave the blocking file in place.
    fnd::files::remove(folder);
    auto alert = ZYRAlertView::visibleAlertView();
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->messageLabel()->text().find("A setting could not be saved (Warning)"), std::string::npos)
        << alert->messageLabel()->text();
    alert->close();
}

TEST_F(AppDelegateTest, PreCachingStartsThreeSecondsOnOnlyWhenSwitchedOnOffLinkAndOnWiFi) {
    using S = net::NetworkStatus;
    // Each of the first four rows breaks one condition and keeps the others: switch off, link up,
    // mobile network, no network. Only the last row meets them all, so a wrong start points at a
    // single condition.
    struct Case {
        bool enabled;
        bool connected;
        S network;
        bool starts;
    } cases[] = {
        {false, false, S::ReachableViaWiFi, false},
        {true, true, S::ReachableViaWiFi, false},
        {true, false, S::ReachableViaWWAN, false},
        {true, false, S::NotReachable, false},
        {true, false, S::ReachableViaWiFi, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + std::to_string(c.connected) + std::to_string(static_cast<int>(c.network)));
        // Every row is a new application, so the configuration, factories, screen type and network
        // state that SetUp arranged are put in place again.
        fnd::testing::resetApplication();
        ZYRRegisterAppConfig();
        made.clear();
        delegate = std::make_shared<ZYRAppDelegate>();
        delegate->setRootFactory([this] { return root = std::make_shared<ZYRViewController>(); });
        delegate->setCacheMapFactory([this] {
            made.push_back(std::make_shared<LastingCacheMap>());
            return made.back();
        });
        setScreenType(ui::ScreenType::IPhone6);
        net::Reachability::shared().setFixedStatus(c.network);
        defaults().setBool(kZYRCacheEnableKey, c.enabled);
        launch();
        // Comes after launch() because the link event needs the service manager, and before the
        // three seconds are up, so the delayed start finds the link connected.
        if (c.connected) linkConnects();
        // 2.9 s is just short of the delay and the further 0.2 s brings the clock to 3.1 s, so the
        // start is pinned between the two.
        step(2.9);
        EXPECT_TRUE(made.empty());
        step(0.2);
        EXPECT_EQ(made.size(), c.starts ? 1u : 0u);
        EXPECT_EQ(cacheMap() != nullptr, c.starts);
    }
}

TEST_F(AppDelegateTest, PreCachingRendersUnseenBehindTheRootAndTheSwitchReplacesOrStopsIt) {
    launch();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Off with none running: nothing.
    center.post(kZYRChangeCacheMapEnableNotificationName);
    step(0.01);
    EXPECT_FALSE(cacheMap());

    // Setting the default alone starts nothing here; the notification that follows makes the
    // delegate read the switch again.
    defaults().setBool(kZYRCacheEnableKey, true);
    center.post(kZYRChangeCacheMapEnableNotificationName);
    step(0.01);
    auto first = cacheMap();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isCacheing());
    auto v = first->view();
    // The run's view sits in the window itself at full size, but with alpha 0 and a lower subview
    // index than the root's view, so it is laid out without being seen.
    EXPECT_EQ(v->superview().get(), &window());
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->frame(), window().bounds());
    EXPECT_LT(window().indexOfSubview(v.get()), window().indexOfSubview(root->view().get()));
    EXPECT_EQ(first->delegate(), delegate);

    // On again while one runs: a fresh one in its place.
    center.post(kZYRChangeCacheMapEnableNotificationName);
    step(0.01);
    // made[0] is the first run and made[1] its replacement. The old one must be both stopped and
    // taken out of the window, or two runs would go on side by side.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(cacheMap(), made[1]);
    EXPECT_FALSE(first->isCacheing());
    EXPECT_FALSE(first->view()->superview());
    // The replaced one's report changes nothing.
    delegate->cacheMapViewControllerFailedCache(*first);
    // A late report from the first run must not clear the second, so the delegate has to look at
    // which controller is reporting.
    EXPECT_EQ(cacheMap(), made[1]);

    defaults().setBool(kZYRCacheEnableKey, false);
    center.post(kZYRChangeCacheMapEnableNotificationName);
    step(0.01);
    EXPECT_FALSE(cacheMap());
    EXPECT_FALSE(made[1]->isCacheing());
    EXPECT_FALSE(made[1]->view()->superview());
}

TEST_F(AppDelegateTest, MemoryWarningsReportsAndTheLinkStopPreCachingTheLinkOnlyOnTheMainQueue) {
    defaults().setBool(kZYRCacheEnableKey, true);
    launch();
    // Calling cacheMap() directly starts a run without the three-second wait. The steps in this
    // test add up to 0.03 s, so the start-up's own delayed run never comes into it.
    delegate->cacheMap();
    ASSERT_TRUE(cacheMap());
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidReceiveMemoryWarningNotification);
    step(0.01);
    EXPECT_FALSE(cacheMap());

    delegate->cacheMap();
    delegate->cacheMapViewControllerFinishedCache(*cacheMap());
    // No step is needed here: the finished report drops the run before it returns.
    EXPECT_FALSE(cacheMap());

    delegate->cacheMap();
    auto running = cacheMap();
    // The link reports on its own thread; the controller is touched on the main queue only.
    std::thread(linkConnects).join();
    // The thread has been joined, so the link's event is fully delivered, yet the run is
    // untouched. Only the step below, which runs the main queue, may stop it.
    EXPECT_EQ(cacheMap(), running);
    EXPECT_TRUE(running->isCacheing());
    step(0.01);
    EXPECT_FALSE(cacheMap());
    EXPECT_FALSE(running->isCacheing());
    // Connected now: the switch starts none.
    fnd::NotificationCenter::defaultCenter().post(kZYRChangeCacheMapEnableNotificationName);
    step(0.01);
    EXPECT_FALSE(cacheMap());
}

TEST_F(AppDelegateTest, WithoutAFixARunFailsAfterTheLocateTimeOutAndIsDropped) {
    // Without a factory the delegate builds the real controller, which locates first, instead of
    // LastingCacheMap, which never ends by itself.
    delegate->setCacheMapFactory(nullptr);
    defaults().setBool(kZYRCacheEnableKey, true);
    launch();
    step(3.1);  // the launch's own run
    auto c = cacheMap();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->nibName(), "ZYRCacheMapViewController");
    EXPECT_TRUE(c->hasLocateTimer());
    // The run began about 3 s after the launch. This step reaches 12.9 s, roughly 9.9 s into the
    // run, and the next one 13.1 s, so the time-out of ten seconds falls between them.
    step(9.8);
    EXPECT_EQ(cacheMap(), c);
    step(0.2);
    EXPECT_FALSE(cacheMap());
    // The test's own reference keeps the controller alive, so its view can still be checked for
    // removal.
    EXPECT_FALSE(c->view()->superview());
}

TEST_F(AppDelegateTest, UpgradeAlertOnlyForAnOlderAppAtLaunchAndOnEveryReturn) {
    // An absent minimum leaves the key unset. "1.0" does not count as newer than 1.0.0, and
    // neither "" nor true is taken as a version, while numbers are: 0.5 is older than the app and
    // 9.0 newer.
    struct Case {
        std::optional<fnd::Value> minimum;  // the app is 1.0.0
        bool shown;
    } cases[] = {{std::nullopt, false},      {fnd::Value("1.0.0"), false}, {fnd::Value("0.9.9"), false},
                 {fnd::Value("1.0"), false}, {fnd::Value(""), false},      {fnd::Value(true), false},
                 {fnd::Value(0.5), false},   {fnd::Value("1.0.1"), true},  {fnd::Value("2"), true},
                 {fnd::Value(9.0), true}};  // a number typed with --setting
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum ? c.minimum->description() : "absent");
        // An alert from the row before would otherwise be taken for this row's.
        if (auto a = ui::AlertView::visibleAlert()) a->dismiss();
        fnd::testing::resetApplication();
        ZYRRegisterAppConfig();
        setScreenType(ui::ScreenType::IPhone6);
        delegate = std::make_shared<ZYRAppDelegate>();
        delegate->setRootFactory([this] { return root = std::make_shared<ZYRViewController>(); });
        // Stored before the launch, because the first version check is part of the start-up.
        if (c.minimum) defaults().setObject(kZYRMinAppVersionKey, *c.minimum);
        launch();
        auto alert = ui::AlertView::visibleAlert();
        EXPECT_EQ(alert != nullptr, c.shown);
        if (!alert) {
            // The return to the foreground checks the version too, so a row that shows nothing at
            // launch must stay quiet here as well.
            delegate->willEnterForeground();
            EXPECT_FALSE(ui::AlertView::visibleAlert());
            continue;
        }
        EXPECT_EQ(alert->tag(), kZYRAppUpgradeAlertTag);
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), ui::localizedString("check_app_must_upgrade"));
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), ui::localizedString("check_app_upgrade_btn_title"));
        // Back in the foreground while it is up: still one.
        delegate->willEnterForeground();
        // Comparing the pointers shows that the first alert stayed up and was not replaced by an
        // equal one.
        EXPECT_EQ(ui::AlertView::visibleAlert(), alert);
        // Tapped away, it comes back at the next return to the foreground.
        tap(*alert->buttons()[0]);
        EXPECT_FALSE(ui::AlertView::visibleAlert());
        delegate->willEnterForeground();
        EXPECT_TRUE(ui::AlertView::visibleAlert());
    }
}

TEST_F(AppDelegateTest, TheUpgradeButtonOpensTheDownloadPageAndOtherAlertsDoNothing) {
    defaults().setString(kZYRMinAppVersionKey, "9.0");
    launch();
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    // The list is judged by its growth, so URLs opened earlier do not matter.
    auto before = ui::Application::openedURLs().size();
    tap(*alert->buttons()[0]);
    ASSERT_EQ(ui::Application::openedURLs().size(), before + 1);
    EXPECT_EQ(ui::Application::openedURLs().back(), defaults().stringForKey(kZYRAppDownloadURLKey));
    EXPECT_NE(ui::Application::openedURLs().back().find("/zyrvorel"), std::string::npos);

    // Same delegate and same button index as the upgrade alert, but with a tag of its own. The
    // delegate has to go by the tag, since index 0 alone would open the download page here too.
    ui::AlertView other("", "Another question", delegate, "OK");
    other.setTag(7);
    delegate->alertViewClickedButtonAtIndex(other, 0);
    EXPECT_EQ(ui::Application::openedURLs().size(), before + 1);
}

TEST_F(AppDelegateTest, OnlyTheFlightControllerKeepsTheScreenAwake) {
    launch();
    // The rows build on each other, as the flag is not reset between them. "MC" sets it in the
    // second row, "Camera" and "Gimbal" leave it set, and only the disconnect of "MC" clears it;
    // reordering the rows changes what they expect.
    struct Case {
        const char* device;
        bool connected;
        bool disabledAfter;
    } cases[] = {
        {"Camera", true, false},  // another module leaves it alone
        {"MC", true, true},
        {"Camera", false, true},
        {"Gimbal", true, true},
        {"MC", false, false},  // the screen may dim again
    };
    for (const auto& c : cases) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(c.connected));
        // The device name travels as the notification's object and the connection state in its
        // info under "isConnected".
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string(c.device)), info);
        step(0.01);
        EXPECT_EQ(ui::Application::idleTimerDisabled(), c.disabledAfter) << c.device << " " << c.connected;
    }
}

TEST_F(AppDelegateTest, OrientationsAreThoseOfTheTopMostPresentedController) {
    launch();
    EXPECT_EQ(ZYRAppDelegate::supportedInterfaceOrientationsForWindow(window()), 24);
    // The wrapper reports the mask it was given, 2, which differs from the plain controllers' 24,
    // so each answer shows which controller was asked.
    auto wrapper = std::make_shared<ZYROrientationViewController>(std::make_shared<ZYRViewController>(), 2);
    root->present(wrapper, false);
    EXPECT_EQ(ZYRAppDelegate::supportedInterfaceOrientationsForWindow(window()), 2);
    auto above = std::make_shared<ZYRViewController>();
    wrapper->present(above, false);
    EXPECT_EQ(ZYRAppDelegate::supportedInterfaceOrientationsForWindow(window()), 24);
    // The wrapper is presenting another controller, so this dismiss takes down that one and leaves
    // the wrapper on top. The second dismiss, with nothing above it, removes the wrapper itself.
    wrapper->dismiss(false);
    EXPECT_EQ(ZYRAppDelegate::supportedInterfaceOrientationsForWindow(window()), 2);
    // The wrapper's dismissal takes the presenter's mask while it goes.
    wrapper->dismiss(true);
    // Asked before settle(), while the animated dismissal is still under way, and again after it
    // has ended.
    EXPECT_EQ(ZYRAppDelegate::supportedInterfaceOrientationsForWindow(window()), 24);
    settle();
    EXPECT_EQ(window().topPresentedController(), root.get());
    EXPECT_EQ(ZYRAppDelegate::supportedInterfaceOrientationsForWindow(window()), 24);

    int rotations = 0;
    // The lambda adds 1 only for a notification without an object, so a count of 1 checks both
    // that it was posted once and that it carries none.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceWillRotateNotificationName, [&](const fnd::Notification& n) { rotations += !n.object.has_value(); });
    delegate->willChangeStatusBarOrientation(4, 0.3);
    EXPECT_EQ(rotations, 1);
}

TEST_F(AppDelegateTest, AnAnnouncementHandedOverIsShownOverTheFrontmostScreen) {
    launch();
    auto top = std::make_shared<ZYRViewController>();
    root->present(top, false);
    const fnd::Dictionary announcement{{"guid", fnd::Value("a1")}, {"en", fnd::Value("The service pauses on Sunday.")}};
    // Posted from another thread and joined, so the post is complete before the main queue gets
    // its turn in the step that follows.
    std::thread([announcement] {
        fnd::NotificationCenter::defaultCenter().post(kFetchAnnouncementNotification, fnd::Value(announcement));
    }).join();
    step(0.01);
    auto screen = delegate->announcementViewController();
    ASSERT_TRUE(screen->messageLabel());
    EXPECT_EQ(screen->messageLabel()->text(), "The service pauses on Sunday.");
    // The announcement goes into the view of the presented controller, not the root's, which would
    // be covered.
    EXPECT_EQ(screen->view()->superview(), top->view());
    screen->onDeleteButtonClicked();
    EXPECT_FALSE(screen->view()->superview());
}

// What the app delegate tells the announcement: the flight screen holds it back.
class FlightScreenStandIn : public ZYRViewController, public ZYRFlightContainerEntry {
public:
    // Empty like the method below: the test needs a controller of the flight entry's type and does
    // not use what the entry offers.
    void setShowAlbumBlock(std::function<void()>) override {}
    void switchToType(unsigned) override {}
};

TEST_F(AppDelegateTest, ANewAnnouncementWaitsWhileTheFlightScreenIsOnTop) {
    launch();
    auto flight = std::make_shared<FlightScreenStandIn>();
    root->present(flight, false);
    fnd::NotificationCenter::defaultCenter().post(
        kFetchAnnouncementNotification,
        fnd::Value(fnd::Dictionary{{"guid", fnd::Value("a2")}, {"en", fnd::Value("Flights resume on Monday.")}}));
    // Much longer than the 0.01 s that shows an announcement over an ordinary screen, so nothing
    // on screen here means held back and not merely late.
    step(2);
    auto screen = delegate->announcementViewController();
    EXPECT_TRUE(screen->isHeldBack());
    // view() is reached only when a view is loaded, so the check passes whether the screen has no
    // view yet or one that is in no superview.
    EXPECT_FALSE(screen->isViewLoaded() && screen->view()->superview());
    flight->dismiss(false);
    // Nothing is posted again: the announcement kept back must appear by itself over the root once
    // the flight screen has gone.
    step(1);
    EXPECT_FALSE(screen->isHeldBack());
    EXPECT_EQ(screen->view()->superview(), root->view());
}

}  // namespace
