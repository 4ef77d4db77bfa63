// What the app shell uses of the map and community folders: pre-caching
// without a tile source, the sign-in view's cancel, the user centre from its
// storyboards with its record parts (badge, bar slide, the record screens by
// class name), the account manager without an account and its token check
// against a loopback service, the plain screens, and the record that the
// record-sync run carries (written by the real writer).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "album/ZYRAlbumClasses.h"
#include "community/support/ZYRServiceViewController.h"
#include "community/academy/ZYRCollegeContentManager.h"
#include "community/academy/ZYRCollegeController.h"
#include "community/account/ZYRAccountManager.h"
#include "community/account/ZYRLoginView.h"
#include "community/support/ZYRSimpleWebViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "map/ZYRCacheMapViewController.h"
#include "map/ZYRWaypointManager.h"
#include "net/Reachability.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/FlightRecordFile.h"
#include "records/ZYRFlightRecordNotifications.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "recordscreens/ZYRFlightRecordDetailViewController.h"
#include "recordscreens/ZYRFlightRecordViewController.h"
#include "recordscreens/ZYRRecordScreenClasses.h"
#include "ui/Animation.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Storyboard.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

class CommunityScreens : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        ZYRRegisterAlbumClasses();
        // The centre alerts when there is no network: a test's own room has none.
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
    }
    void TearDown() override {
        net::Reachability::shared().setFixedStatus(std::nullopt);
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void useScreen(ui::ScreenType t) {
        setScreenType(t);
        UIDeviceZYRUIKit::resetCaches();
    }
    // The user centre from its storyboard, presented over a plain root.
    std::shared_ptr<ZYRUserCenterController> presentedUserCenter() {
        auto root = std::make_shared<ZYRViewController>();
        show(root);
        auto center = ZYRUserCenterController::instantiate();
        if (!center) return nullptr;
        root->present(center, false);
        layout();
        return center;
    }
    // Every label shown has a real text, none a raw key.
    void expectTextsResolved(ui::View& root) {
        for (auto& v : root.findAll([](const ui::View& x) { return dynamic_cast<const ui::Label*>(&x) != nullptr; })) {
            auto& text = static_cast<ui::Label&>(*v).text();
            EXPECT_EQ(text.find('_'), std::string::npos) << "raw key on screen: " << text;
        }
    }
};

class Reports : public ZYRCacheMapViewControllerDelegate {
public:
    void cacheMapViewControllerFinishedCache(ZYRCacheMapViewController&) override { ++finished; }
    void cacheMapViewControllerFailedCache(ZYRCacheMapViewController&) override { ++failed; }
    int finished = 0, failed = 0;
};

TEST_F(CommunityScreens, PreCachingWithoutAFixFailsAfterTheLocateTimeOutUnlessStopped) {
    auto reports = std::make_shared<Reports>();
    auto c = std::make_shared<ZYRCacheMapViewController>();
    c->initWithNibName("ZYRCacheMapViewController");
    c->setDelegate(reports);
    c->loadViewIfNeeded();
    ASSERT_TRUE(c->mapView()) << "the layout's map";
    EXPECT_FALSE(c->isCacheing()) << "locating first";
    step(9.9);
    EXPECT_EQ(reports->failed, 0);
    step(0.2);
    EXPECT_EQ(reports->failed, 1);
    EXPECT_EQ(reports->finished, 0);

    // Stopped before the time-out: none comes; a controller gone reports nothing.
    auto stopped = std::make_shared<ZYRCacheMapViewController>();
    stopped->setDelegate(reports);
    stopped->loadViewIfNeeded();
    stopped->stopCache();
    auto gone = std::make_shared<ZYRCacheMapViewController>();
    gone->setDelegate(reports);
    gone->loadViewIfNeeded();
    gone.reset();
    step(11);
    EXPECT_EQ(reports->failed, 1);

    // The waypoint store keeps nothing without a context.
    auto store = ZYRWaypointManager::sharedManager();
    EXPECT_FALSE(store->managedObjectContext());
    store->fetch();
    store->save();
}

class LoginListener : public ZYRLoginDelegate {
public:
    void loginWithStatus(int status) override { statuses.push_back(status); }
    std::vector<int> statuses;
};

TEST_F(CommunityScreens, SignInViewCancelTellsItsDelegateOneOnTheMainQueue) {
    auto view = ZYRView::create<ZYRLoginView>();
    ASSERT_TRUE(view);
    auto listener = std::make_shared<LoginListener>();
    view->setLoginDelegate(listener);
    showView(view);
    layout();
    expectTextsResolved(*view);
    ASSERT_TRUE(view->cancelButton());
    EXPECT_EQ(view->cancelButton()->currentTitle().value_or(""), ui::localizedString("login_button_cancel"));
    view->cancelButtonAction();
    EXPECT_TRUE(listener->statuses.empty());  // later, not inside the tap
    step(0.01);
    EXPECT_EQ(listener->statuses, std::vector<int>{1});
    tap(*view->cancelButton());
    step(0.01);
    EXPECT_EQ(listener->statuses, (std::vector<int>{1, 1}));
    // A delegate that is gone hears nothing.
    view->cancelButtonAction();
    listener.reset();
    step(0.01);
}

TEST_F(CommunityScreens, UserCenterFromItsStoryboardOnEachScreenShowsPagesUnderItsBar) {
    using T = ui::ScreenType;
    struct Case {
        T screen;
        const char* board;
    } cases[] = {{T::IPhone4, "ZYRUserCenter_iPhone5"},
                 {T::IPhone5, "ZYRUserCenter_iPhone5"},
                 {T::IPhone6, "ZYRUserCenter_iPhone6"},
                 {T::IPhone6Plus, "ZYRUserCenter_iPhone6+"},
                 {T::IPad, "ZYRUserCenter_iPad"},
                 {T::Unknown, "ZYRUserCenter_iPhone5"}};
    for (const auto& c : cases) EXPECT_EQ(ZYRUserCenterController::storyboardName(c.screen), c.board);

    for (T screen : {T::IPhone4, T::IPhone6, T::IPad}) {
        SCOPED_TRACE(static_cast<int>(screen));
        useScreen(screen);
        auto root = std::make_shared<ZYRViewController>();
        show(root);
        auto center = ZYRUserCenterController::instantiate();
        ASSERT_TRUE(center);
        int changed = 0, already = 0;
        auto& nc = fnd::NotificationCenter::defaultCenter();
        auto t1 = nc.addObserver(kZYRUserCenterTabBarChangedNotification, [&](const fnd::Notification&) { ++changed; });
        auto t2 = nc.addObserver(kZYRUserCenterAlreadyVisibleNotification, [&](const fnd::Notification&) { ++already; });
        root->present(center, false);
        layout();
        expectTextsResolved(*center->view());
        // The album page first, filling the container above the bar; its item drawn pressed.
        EXPECT_EQ(center->destinationIdentifier(), "albumViewController");
        auto page = center->destinationViewController();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->view()->superview(), center->container());
        EXPECT_EQ(page->view()->frame(), center->container()->bounds());
        EXPECT_EQ(std::dynamic_pointer_cast<ZYRTabBarViewController>(page)->userCenterController(), center);
        ASSERT_EQ(center->tabButtons().size(), 5u);
        for (int type = 0; type < 5; ++type) EXPECT_EQ(center->isBarItemPressed(type), type == 1) << type;
        auto bar = center->bottomBarView();
        ASSERT_TRUE(bar);
        EXPECT_NEAR(frameInWindow(*bar).maxY(), window().bounds().height(), 0.5);

        // The community button swaps the page; the old one leaves, its button is no longer selected.
        tap(*center->tabButtons()[0]);
        EXPECT_EQ(center->destinationIdentifier(), "community");
        EXPECT_EQ(center->oldViewController(), page);
        EXPECT_FALSE(page->view()->superview());
        EXPECT_TRUE(center->tabButtons()[0]->isSelected());
        EXPECT_FALSE(center->tabButtons()[1]->isSelected());
        EXPECT_TRUE(center->isBarItemPressed(0));
        EXPECT_EQ(center->children().size(), 1u);
        // The tab shown already: no swap, the other notification.
        tap(*center->tabButtons()[0]);
        EXPECT_EQ(already, 1);
        // Back to the album: the same page as before, kept per identifier.
        tap(*center->tabButtons()[1]);
        EXPECT_EQ(center->destinationViewController(), page);
        EXPECT_EQ(changed, 3);

        // Leaving from the home screen: a fade, then gone.
        center->backHomeMethod();
        EXPECT_EQ(center->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
        settle();
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(CommunityScreens, UserCenterOpenedFromTheFlightScreenLeavesAtOnceAndCallsBack) {
    auto root = std::make_shared<ZYRViewController>();
    show(root);
    auto center = ZYRUserCenterController::instantiate();
    ASSERT_TRUE(center);
    int back = 0;
    center->setIsFromFPV(true);
    center->setBackToFPVBlock([&] { ++back; });
    root->present(center, false);
    // The centre's own back button (the album page under it has one of its own).
    auto* centreView = center->view().get();
    auto backButton = centreView->findAll([centreView](const ui::View& v) {
        auto b = dynamic_cast<const ui::Button*>(&v);
        return b && v.superview().get() == centreView &&
               b->currentTitle().value_or("") == ui::localizedString("common_back");
    });
    ASSERT_EQ(backButton.size(), 1u);
    tap(*backButton.front());
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(root->presentedViewController());  // no animation to wait for
    // From the flight screen without a block: the fade.
    auto again = ZYRUserCenterController::instantiate();
    again->setIsFromFPV(true);
    root->present(again, false);
    again->backHomeMethod();
    EXPECT_TRUE(root->presentedViewController());
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(CommunityScreens, NoAccountNoSignInAndNothingUnread) {
    auto account = ZYRAccountManager::sharedManager();
    EXPECT_FALSE(account->isUserLogin());
    EXPECT_FALSE(account->avatar());
    account->refreshUserInfo();
    account->refreshUserAvatar();
    int posts = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(kZYRAccountManagerNotification,
                                                                      [&](const fnd::Notification&) { ++posts; });
    account->logout();  // nobody to sign out
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(ZYRAccountManager::forgotPasswrodUrl(), "https://community.zyr.example/forget_password");
    fnd::UserDefaults::standard().setString(kZYRCommunityBaseURLKey, "https://other.example/base");
    EXPECT_EQ(ZYRAccountManager::forgotPasswrodUrl(), "https://other.example/base/forget_password");

    EXPECT_EQ(ZYRCollegeContentManager::unreadCount(), 0);
    ZYRCollegeContentManager::sharedManager()->refreshContent();
    EXPECT_EQ(ZYRCollegeContentManager::unreadCount(), 0);
}

TEST_F(CommunityScreens, PlainScreensCloseAsTheirCallersExpect) {
    auto root = std::make_shared<ZYRViewController>();
    show(root);
    // The academy: presented, its close button dismisses it.
    auto college = ZYRViewController::create<ZYRCollegeController>();
    root->present(college, false);
    layout();
    expectTextsResolved(*college->view());
    auto closeOf = [](ui::View& v) {
        for (auto& b : v.findAll([](const ui::View& x) { return dynamic_cast<const ui::Button*>(&x) != nullptr; }))
            return std::static_pointer_cast<ui::Button>(b);
        return std::shared_ptr<ui::Button>();
    };
    ASSERT_TRUE(closeOf(*college->view()));
    tap(*closeOf(*college->view()));
    settle();
    EXPECT_FALSE(root->presentedViewController());

    // The service panel: an overlay over the root view that removes itself.
    auto service = ZYRViewController::create<ZYRServiceViewController>();
    root->view()->addSubview(service->view());
    layout();
    expectTextsResolved(*service->view());
    tap(*closeOf(*service->view()));
    EXPECT_FALSE(service->view()->superview());

    // The web page: loads the address asked for in its web view.
    auto web = ZYRViewController::create<ZYRSimpleWebViewController>();
    root->present(web, false);
    web->loadRequestWithURLString("https://community.zyr.example/forget_password");
    EXPECT_EQ(web->requestedURL(), "https://community.zyr.example/forget_password");
    ASSERT_TRUE(web->webView());
    EXPECT_EQ(web->webView()->currentAddress(), "https://community.zyr.example/forget_password");
    web->backButtonAction();
    settle();
    EXPECT_FALSE(root->presentedViewController());
}

// ---------------------------------------------------------------- the user centre's record parts

// The record the record-sync run carries; the writer wrote it (below).
std::string syncFixturePath() {
    return fnd::files::join(fnd::files::deletingLastPathComponent(fnd::bundle::resourcePath()),
                            "app/tests/script/fixtures/recordsync-flight.bin");
}
constexpr const char* kSyncFixtureName = "2015-06-20_[10-15-30]";

// The fixture in the documents folder under a record's name, its new mark as given.
void putRecord(const std::string& detailFileName, std::uint8_t isNew) {
    auto bytes = fnd::files::readAll(syncFixturePath());
    ASSERT_TRUE(bytes) << syncFixturePath();
    std::vector<std::uint8_t> b(bytes->bytes(), bytes->bytes() + bytes->size());
    ASSERT_GT(b.size(), 412u);
    b[b.size() - kDetailInfoLength + kDetailInfoIsNewOffset] = isNew;
    ASSERT_TRUE(fnd::files::createDirectories(fnd::container::documentsPath()));
    ASSERT_TRUE(fnd::files::writeAtomically(flightRecordPath(detailFileName), fnd::ByteView(b.data(), b.size())));
}

TEST_F(CommunityScreens, TheBadgeFollowsTheScanOnTheMainQueue) {
    ZYRRegisterRecordScreenClasses();
    using T = ui::ScreenType;
    struct Case {
        T screen;
        bool withNewRecord;
        double radius;
    } cases[] = {{T::IPhone6, false, 3}, {T::IPhone6, true, 3}, {T::IPad, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.withNewRecord ? "a new record" : "all opened") + " on screen " +
                     std::to_string(static_cast<int>(c.screen)));
        useScreen(c.screen);
        for (const auto& name : fnd::files::list(fnd::container::documentsPath()))
            fnd::files::remove(fnd::files::join(fnd::container::documentsPath(), name));
        putRecord("2015-06-20_[10-15-30]", kDetailInfoOpened);
        if (c.withNewRecord) putRecord("2015-06-21_[09-00-00]", kDetailInfoIsNew);
        // The scan posts from its thread; the badge is worked out on the main
        // queue (the views' thread checks would stop it anywhere else).
        std::atomic<int> heard{0};
        auto onScanThread = fnd::NotificationCenter::defaultCenter().addObserver(
            kFlightRecordLoadAccomplished, [&](const fnd::Notification&) { ++heard; }, fnd::Delivery::PostingThread);
        auto center = presentedUserCenter();
        ASSERT_TRUE(center);
        auto badge = center->flightRecordNotify();
        ASSERT_TRUE(badge) << "the storyboard's badge";
        auto reader = center->userCenterflightRecordReader();
        ASSERT_TRUE(reader);
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
            return reader->loadFlightRecordThreadStatus() == ZYRFlightRecordReaderBinary::ScanFinished && heard > 0;
        }));
        step(0.01);
        EXPECT_EQ(reader->flightHistoryModelArray().size(), c.withNewRecord ? 2u : 1u);
        EXPECT_EQ(badge->isHidden(), !c.withNewRecord);
        if (c.withNewRecord) {
            EXPECT_EQ(badge->backgroundColor(), ui::Color::rgb(150, 196, 75));
            EXPECT_EQ(badge->layer()->cornerRadius(), c.radius);
            EXPECT_FALSE(badge->isUserInteractionEnabled());
            EXPECT_EQ(badge->alpha(), 1.0);
            // The record opened: the next update hides it.
            for (auto& record : reader->flightHistoryModelArray()) record->setIsNew(false);
            center->updateNewFlightNotify();
            EXPECT_TRUE(badge->isHidden());
        }
        center->backHomeMethod();
        settle();
    }
}

TEST_F(CommunityScreens, TheRecordScreensSeeTheUserCentreThroughItsInterface) {
    ZYRRegisterRecordScreenClasses();
    auto center = presentedUserCenter();
    ASSERT_TRUE(center);
    // The flight-record tab is the list screen, made by class name; it finds the
    // container's reader through the interface.
    tap(*center->tabButtons()[2]);
    EXPECT_EQ(center->destinationIdentifier(), "flightRecord");
    auto list = std::dynamic_pointer_cast<ZYRFlightRecordViewController>(center->destinationViewController());
    ASSERT_TRUE(list);
    auto host = std::dynamic_pointer_cast<ZYRFlightRecordUserCenter>(list->userCenterController());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->userCenterflightRecordReader(), center->userCenterflightRecordReader());
    EXPECT_EQ(host->userCenterView(), center->view());
    EXPECT_EQ(host->bottomBarView(), center->bottomBarView());
    auto detail = center->storyboard()->instantiateViewController("ZYRFlightRecordDetailViewController");
    EXPECT_TRUE(std::dynamic_pointer_cast<ZYRFlightRecordDetailViewController>(detail));

    // The bar slides out downwards over 0.5 s and back in upwards.
    auto bar = center->bottomBarView();
    host->hideBottomTabBarView(true);
    EXPECT_TRUE(bar->isHidden());
    auto out = std::dynamic_pointer_cast<ui::Transition>(bar->layer()->animationForKey("ZYRHidden"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->type, ui::TransitionType::Push);
    EXPECT_EQ(out->subtype, ui::TransitionSubtype::FromTop);
    EXPECT_DOUBLE_EQ(out->duration, kZYRUserCenterBottomBarSlideSeconds);
    settle();
    host->hideBottomTabBarView(false);
    EXPECT_FALSE(bar->isHidden());
    auto in = std::dynamic_pointer_cast<ui::Transition>(bar->layer()->animationForKey("ZYRHidden"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->subtype, ui::TransitionSubtype::FromBottom);
    settle();

    // Signed out, the token check asks nobody.
    host->checkAccountTokenValid();
    host->backHomeMethod();
    EXPECT_FALSE(host->userCenterflightRecordReader());
    settle();
}

// The writer's closed record of a short circling flight (home point, battery)
// is what the record-sync run carries. ZYR_WRITE_RECORDSYNC_FIXTURE=PATH
// writes a fresh one there (then commit it as the fixture).
TEST_F(CommunityScreens, TheRecordSyncRunsRecordIsAClosedRecordOfTheWriter) {
    constexpr int kFrames = 270;
    auto device = std::make_unique<paramtest::Device>();
    ZYRProductManager::sharedInstance()->changeToProduct(1);
    auto writer = ZYRFlightRecordReceiverBinary::sharedInstance();
    auto push = [&](std::uint8_t sender, std::uint8_t set, std::uint8_t id, const void* r, std::size_t n) {
        device->push(sender, set, id, fnd::Data(r, n));
    };
    const double lat0 = 22.5431, lon0 = 113.9500;
    auto telemetry = [&](bool flying, int i) {
        ZYROsdStruct o;
        std::memset(&o, 0, sizeof o);
        const double a = i * 2 * 3.14159265358979 / kFrames;
        o.latitude = (lat0 + 0.0006 * std::sin(a)) / kFlightRecordDegreesPerRadian;
        o.longitude = (lon0 + 0.0008 * (1 - std::cos(a))) / kFlightRecordDegreesPerRadian;
        o.barometerHeight = static_cast<std::int16_t>(flying ? std::min(300, 3 * i) : 0);
        o.speedX = flying ? 40 : 0;
        o.speedY = flying ? 30 : 0;
        o.speedZ = static_cast<std::int16_t>(flying && i < 100 ? 30 : 0);
        o.yaw = static_cast<std::int16_t>((i * 15) % 3600);
        o.lastFlightTime = static_cast<std::uint16_t>(i);
        o.setIsMotorUp(flying);
        o.setGroundOrSky(flying ? 2 : 0);
        o.droneType = 3;
        o.versionC = 4;
        push(DeviceTypeGroundOFDM, ZYROFDMPushOsdPack::kCmdSet, ZYROFDMPushOsdPack::kCmdID, &o, sizeof o);
        // The writer's queue holds 100 frames: let its thread catch up, as ten pushes a second let it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (writer->detailQueueCount() > ZYRFlightRecordReceiverBinary::kDetailRecordQueueSize / 2 &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    };
    telemetry(false, 0);  // connected first (a first push ends an open record)
    OsdHomeData home;
    std::memset(&home, 0, sizeof home);
    home.latitude = lat0 / kFlightRecordDegreesPerRadian;
    home.longitude = lon0 / kFlightRecordDegreesPerRadian;
    for (int i = 0; i < kFrames; ++i) {
        telemetry(true, i);
        if (i == 20) push(DeviceTypeGroundOFDM, ZYROFDMPushLowFreqOsdPack::kCmdSet, ZYROFDMPushLowFreqOsdPack::kCmdID, &home, sizeof home);
        if (i % 60 == 0) {
            PushedBatteryData battery;
            std::memset(&battery, 0, sizeof battery);
            battery.powerPercent = static_cast<std::uint8_t>(90 - i / 12);
            push(DeviceTypeMC, ZYRMCPushElectricityDataPack::kCmdSet, ZYRMCPushElectricityDataPack::kCmdID, &battery,
                 sizeof battery);
        }
    }
    const std::string path = writer->fileWritePathDetail();
    telemetry(false, kFrames);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        if (!writer->detailQueueWrite()) return true;
        advance(2.1);
        return false;
    }));
    auto fresh = fnd::files::readAll(path);
    ASSERT_TRUE(fresh) << path;
    if (const char* out = std::getenv("ZYR_WRITE_RECORDSYNC_FIXTURE")) {
        ASSERT_TRUE(fnd::files::writeAtomically(out, fresh->view()));
    }
    auto fixture = fnd::files::readAll(syncFixturePath());
    ASSERT_TRUE(fixture) << syncFixturePath();
    EXPECT_EQ(fixture->size(), fresh->size()) << "the writer's layout changed: write the fixture again";
    ASSERT_GT(fixture->size(), 15000u);
    EXPECT_LT(fixture->size(), 25000u);
    const std::uint8_t* b = fixture->bytes();
    std::int64_t offset = 0;
    std::memcpy(&offset, b, sizeof offset);
    ASSERT_EQ(offset, static_cast<std::int64_t>(fixture->size()) - kDetailInfoLength) << "closed";
    DetailInfo info;
    std::memcpy(&info, b + offset, sizeof info);
    const std::int32_t marker = info.momentImageCheckSum, lines = info.recordLineCount;
    const std::uint8_t isNew = info.isNew, needUpload = info.needUpload;
    EXPECT_EQ(marker, kMomentImageCheckSum);
    EXPECT_EQ(lines, kFrames);
    EXPECT_EQ(isNew, kDetailInfoIsNew);
    EXPECT_EQ(needUpload, kDetailInfoNeedUpload);
    EXPECT_EQ(detailInfoText(info.ownerTag, sizeof info.ownerTag), kFlightRecordNoOwnerTag);

    // The reader lists it.
    ASSERT_TRUE(fnd::files::remove(path));
    putRecord(kSyncFixtureName, kDetailInfoIsNew);
    ZYRFlightRecordReaderBinary reader(std::nullopt, std::nullopt,
                                       [](const geo::Coordinate&, auto) {});
    reader.scanFile();
    ASSERT_EQ(reader.flightHistoryModelArray().size(), 1u);
    EXPECT_TRUE(reader.flightHistoryModelArray()[0]->isNew());
}

}  // namespace
