// The sync panel in a stand-in list screen on the manual clock, over real
// record files in the test's container and a fake sync manager whose
// notifications come from another thread as the real one's do: the mask's
// states, the progress steps, the failure counters, taps on the mask, the
// keep period after a run, the stored choice, emptying the phone's copies,
// the no-network alert, and the layout on screen types 1, 3 and 5.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRInfoAlertView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "analytics/Analytics.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/UserDefaults.h"
#include "net/Reachability.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRUpDownLoadFileManager.h"
#include "recordscreens/ZYRFlightRecordSyncController.h"
#include "records/tests/RecordTestSupport.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressView.h"
#include "ui/SegmentedControl.h"
#include "ui/View.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using SyncModel = ZYRFlightRecordSyncModel;

// The manager's side of a run, driven by the test.
class FakeSyncManager : public ZYRFlightRecordSyncController::SyncManager {
public:
    void startUploadThread(const std::vector<std::string>& files, long period) override {
        starts.push_back({files, period});
    }
    int progressPercent() const override { return progress.load(); }
    void stopThread() override { ++stops; }
    void resetSharedInstance() override { ++resets; }

    struct Start {
        std::vector<std::string> files;
        long period;
    };
    std::vector<Start> starts;
    std::atomic<int> progress{0};
    int stops = 0, resets = 0;
};

// A stand-in for the list screen: the bar at the navigation bar's right, the
// settings panel under it, the mask over everything; the records come from a
// real reader over the container, optionally one aircraft's only.
class FakeListScreen : public ZYRViewController, public ZYRFlightRecordSyncHost {
public:
    FakeListScreen() {
        reader = std::make_shared<ZYRFlightRecordReaderBinary>(std::nullopt, std::string("Pilot"),
                                                               [](const geo::Coordinate&, auto) {});
        reader->scanFile();
        panel = std::make_shared<ZYRFlightRecordSyncController>(*this);
        panel->setSyncManager(manager);
    }
    void viewDidLoad() override {
        const auto& root = view();
        root->setBackgroundColor(ui::Color::rgb(40, 44, 52));
        addChild(panel);
        auto bar = panel->syncBarView();
        const double w = root->bounds().width();
        const ui::Size barSize = bar->frame().size;
        bar->setFrame({w - 8 - barSize.width, 0, barSize.width, barSize.height});
        root->addSubview(bar);
        panel->didMoveToParent(this);
        if (auto settings = panel->syncSettingView()) {
            const ui::Rect f = settings->frame();
            settings->setFrame({w - 8 - f.width(), bar->frame().maxY(), f.width(), f.height()});
            root->addSubview(settings);
        }
        if (auto mask = panel->maskView()) {
            mask->setFrame(root->bounds());
            root->addSubview(mask);
        }
    }

    std::vector<std::shared_ptr<ZYRFlightHistoryModel>> syncShownRecords() const override {
        std::vector<std::shared_ptr<ZYRFlightHistoryModel>> shown;
        for (const auto& r : reader->flightHistoryModelArray())
            if (aircraft.empty() || r->aircraftSN() == aircraft) shown.push_back(r);
        return shown;
    }
    std::shared_ptr<ZYRFlightRecordReaderBinary> syncReader() const override { return reader; }
    void syncReloadRecords() override {
        ++reloads;
        reader->flightHistoryModelArray().clear();
        reader->scanFile();
    }
    void syncShowLoading(bool shown) override { loading.push_back(shown); }
    void syncCheckAccountToken() override { ++tokenChecks; }

    std::shared_ptr<ZYRFlightRecordReaderBinary> reader;
    std::shared_ptr<FakeSyncManager> manager = std::make_shared<FakeSyncManager>();
    std::shared_ptr<ZYRFlightRecordSyncController> panel;
    std::string aircraft;
    int reloads = 0, tokenChecks = 0;
    std::vector<bool> loading;
};

class SyncScreenTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
        now = static_cast<std::int64_t>(clock().wallNow());
    }
    void TearDown() override {
        net::Reachability::shared().setFixedStatus(std::nullopt);
        screen.reset();
        ScreenTest::TearDown();
    }

    // A closed record `age` seconds old by its name.
    std::string writeRecord(std::int64_t age, bool favourite = false, const char* board = "AB12345678") {
        recordtest::RecordFile f;
        for (int i = 0; i < 4; ++i)
            f.telemetry(recordtest::osd(true, true, 22.5 + 0.001 * i, 113.9, 100, 30, 40, 0, std::uint16_t(50 + 10 * i)));
        DetailInfo info = freshDetailInfo();
        info.recordLineCount = 3;
        info.recordTimeStamp = now - age;
        info.isFavourite = favourite ? 1 : 2;
        setDetailInfoText(info.aircraftName, sizeof info.aircraftName, "Halvern");
        std::memcpy(info.boardNum, board, 10);
        f.close(info);
        const std::string name = flightRecordDateString(now - age);
        f.write(name);
        return name;
    }
    static bool onPhone(const std::string& name) { return fnd::files::exists(flightRecordPath(name)); }

    FakeListScreen& open() {
        screen = std::make_shared<FakeListScreen>();
        show(screen);
        layout();
        return *screen;
    }
    ZYRFlightRecordSyncController& panel() { return *screen->panel; }
    FakeSyncManager& manager() { return *screen->manager; }

    template <class T>
    std::shared_ptr<T> find(const std::string& id) {
        auto views = window().findAll([&](const ui::View& v) { return v.accessibilityIdentifier() == id; });
        return views.empty() ? nullptr : std::dynamic_pointer_cast<T>(views.front());
    }
    std::shared_ptr<ui::View> mask() { return panel().maskView(); }
    bool shown(const std::string& id) {
        auto v = find<ui::View>(id);
        return v && !v->isHidden();
    }
    std::string text(const std::string& id) {
        auto l = find<ui::Label>(id);
        return l ? l->text() : "<none>";
    }

    // As the manager posts: on its own thread; the main queue then delivers.
    void post(const char* name) {
        std::thread([name] { fnd::NotificationCenter::defaultCenter().post(name); }).join();
        step(0.01);
    }
    void tapSync() { tap(*find<ui::Button>("syncButton")); }
    void tapMask() { tap(ui::Point{20, 200}); }
    void chooseKeepPeriod(int segment) {
        tap(*find<ui::Button>("syncSettingButton"));
        auto control = find<ui::SegmentedControl>("syncSegmentControl");
        const ui::Rect frame = frameInWindow(*control);
        const ui::Rect seg = control->rectForSegment(segment);
        tap(ui::Point{frame.x() + seg.x() + seg.width() / 2, frame.y() + seg.y() + seg.height() / 2});
    }
    // The manager reaches 100 and announces the end; the shown value catches up.
    void endRun() {
        manager().progress = 100;
        post(kSyncSuccessNotification);
        step(12);
    }

    // The window as a pilot sees it, for a look: "hpanel-<name>.png" in the
    // folder ZYR_SYNC_PANEL_PICTURES names (none without it).
    void picture(const std::string& name) {
        const char* folder = std::getenv("ZYR_SYNC_PANEL_PICTURES");
        if (!folder || !*folder) return;
        const auto png = render()->pngData();
        fnd::files::writeAtomically(std::string(folder) + "/hpanel-" + name + ".png", fnd::ByteView(png.data(), png.size()));
    }

    std::shared_ptr<FakeListScreen> screen;
    std::int64_t now = 0;
};

TEST_F(SyncScreenTest, ASuccessfulRunClimbsStepByStepAndClosesTheMask) {
    analytics::RecordingSink events;
    const std::string a = writeRecord(86400), b = writeRecord(2 * 86400, false, "CD12345678");
    auto& s = open();
    s.aircraft = "AB12345678";  // an aircraft's page: only its records go to the manager
    EXPECT_FALSE(shown("syncMaskView"));
    tapSync();
    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events()[0].name, "UserCenter_FlightRecord_TopBarView_Button_Upload/SyncRecord");
    EXPECT_EQ(s.tokenChecks, 1);
    ASSERT_EQ(manager().starts.size(), 1u);
    EXPECT_EQ(manager().starts[0].files, (std::vector<std::string>{flightRecordFileName(a)}));
    EXPECT_EQ(manager().starts[0].period, -1);  // "all" at first
    EXPECT_TRUE(shown("syncMaskView"));
    EXPECT_TRUE(shown("syncViewBg"));
    EXPECT_FALSE(shown("emptyCacheView"));
    EXPECT_TRUE(shown("cancelLabel"));
    EXPECT_FALSE(shown("retryButton"));
    EXPECT_FALSE(shown("sucessLabel"));
    EXPECT_EQ(text("syncProgressLabel"), "0%");

    // At most one point each 0.1 s, and at most one beyond the manager's.
    manager().progress = 5;
    step(0.1);
    EXPECT_EQ(text("syncProgressLabel"), "1%");
    step(2);
    EXPECT_EQ(text("syncProgressLabel"), "6%");
    EXPECT_EQ(panel().model().syncValue(), 6);
    manager().progress = 50;
    step(0.1);
    EXPECT_EQ(text("syncProgressLabel"), "7%");
    step(1.0);
    EXPECT_EQ(text("syncProgressLabel"), "17%");
    EXPECT_NEAR(find<ui::ProgressView>("syncProgressView")->progress(), 0.17, 1e-6);
    writeScreenshot("running");
    picture("running");

    // The end waits (1 s steps, the timer still adding) until 100, then the mask goes.
    manager().progress = 100;
    post(kSyncSuccessNotification);
    EXPECT_EQ(s.reloads, 1);
    EXPECT_TRUE(shown("syncMaskView"));
    // 11 points a second from 18: the timer reaches 100 after 7.5 s, the next 1 s step ends the run.
    step(7.0);
    EXPECT_TRUE(shown("syncMaskView"));
    EXPECT_EQ(panel().model().syncValue(), 95);
    step(1.05);
    EXPECT_EQ(panel().model().syncValue(), 100);
    EXPECT_FALSE(shown("syncMaskView"));
    EXPECT_EQ(panel().model().syncFlag(), SyncModel::kSyncSucceeded);
    EXPECT_TRUE(find<ui::Label>("sucessLabel") && !find<ui::Label>("sucessLabel")->isHidden());
    EXPECT_FALSE(panel().isSyncRunActive());
    EXPECT_TRUE(onPhone(a));
    EXPECT_TRUE(onPhone(b));
    // The timer is gone: nothing moves any more, a stray end changes nothing.
    post(kSyncSuccessNotification);
    EXPECT_EQ(s.reloads, 1);
}

TEST_F(SyncScreenTest, FailuresAreCountedAndTheFailedMaskOffersRetryAndOK) {
    const std::string old = writeRecord(40 * 86400);
    auto& s = open();
    chooseKeepPeriod(0);
    tapSync();
    EXPECT_EQ(manager().starts.at(0).period, 2592000);
    for (int i = 0; i < 3; ++i) post(kSyncUploadErrorNotification);
    post(kSyncDownLoadErrorNotification);
    EXPECT_EQ(text("errorLabel"), ui::localizedString(SyncModel::kDeleteErrorKey) + " 0\n" +
                                      ui::localizedString(SyncModel::kUploadErrorKey) + " 3\n" +
                                      ui::localizedString(SyncModel::kDownloadErrorKey) + " 1");
    endRun();
    EXPECT_EQ(panel().model().syncFlag(), SyncModel::kSyncFailed);
    EXPECT_TRUE(shown("syncMaskView"));
    EXPECT_FALSE(shown("cancelLabel"));
    EXPECT_TRUE(shown("retryButton"));
    EXPECT_TRUE(find<ui::Button>("retryButton")->isEnabled());
    EXPECT_TRUE(shown("retryLabel"));
    EXPECT_TRUE(shown("okLabel"));
    EXPECT_FALSE(shown("sucessLabel"));
    EXPECT_NE(text("errorLabel").find(" 3\n"), std::string::npos);  // kept in the failed state
    // After a failed run the keep period removes nothing.
    EXPECT_TRUE(onPhone(old));
    EXPECT_EQ(s.reloads, 1);
    writeScreenshot("failed");
    picture("failed");

    // Retry starts a fresh run (no usage event, counters back at 0).
    analytics::RecordingSink events;
    tap(*find<ui::Button>("retryButton"));
    EXPECT_TRUE(events.events().empty());
    ASSERT_EQ(manager().starts.size(), 2u);
    EXPECT_EQ(panel().model().syncFlag(), SyncModel::kSyncRunning);
    EXPECT_EQ(panel().model().synErrorUploadNum(), 0);
    EXPECT_EQ(text("errorLabel"), "");
    EXPECT_TRUE(shown("cancelLabel"));
    EXPECT_FALSE(shown("retryButton"));
    post(kSyncDeleteErrorNotification);
    endRun();
    EXPECT_EQ(panel().model().synErrorDeleteNum(), 1);
    // A tap after the run (on the OK text too) closes the mask.
    tap(centerOf(*find<ui::Label>("okLabel")));
    EXPECT_FALSE(shown("syncMaskView"));
}

TEST_F(SyncScreenTest, TappingTheMaskWhileRunning) {
    open();
    // Below 100: the run is stopped, the mask stays until the end arrives, which then does not wait.
    tapSync();
    manager().progress = 30;
    step(0.5);
    tapMask();
    EXPECT_EQ(manager().stops, 1);
    EXPECT_TRUE(shown("syncMaskView"));
    EXPECT_EQ(text("syncProgressLabel"), "100%");
    step(1);
    EXPECT_EQ(panel().model().syncValue(), 100);  // the timer is stopped
    post(kSyncSuccessNotification);
    EXPECT_FALSE(shown("syncMaskView"));
    EXPECT_EQ(panel().model().syncFlag(), SyncModel::kSyncSucceeded);

    // Above 99: the mask goes at once; a second start while the end is awaited shows it again, no second run.
    tapSync();
    manager().progress = 100;
    step(10.1);
    EXPECT_EQ(panel().model().syncValue(), 100);
    tapMask();
    EXPECT_FALSE(shown("syncMaskView"));
    tapSync();
    EXPECT_TRUE(shown("syncMaskView"));
    EXPECT_EQ(manager().starts.size(), 2u);
    post(kSyncUploadErrorNotification);
    post(kSyncSuccessNotification);
    EXPECT_EQ(panel().model().syncFlag(), SyncModel::kSyncFailed);
    EXPECT_TRUE(shown("syncMaskView"));
    tapMask();
    EXPECT_FALSE(shown("syncMaskView"));
}

TEST_F(SyncScreenTest, AMonthKeepPeriodRemovesOnlyOldNonFavouritesAfterARunWithoutFailures) {
    const std::string exactlyMonth = writeRecord(2592000), older = writeRecord(40 * 86400),
                      favourite = writeRecord(400 * 86400, true), recent = writeRecord(29 * 86400);
    auto& s = open();
    chooseKeepPeriod(0);
    EXPECT_EQ(panel().model().syncSegmentCount(), 0);
    tapSync();
    endRun();
    EXPECT_FALSE(onPhone(exactlyMonth));
    EXPECT_FALSE(onPhone(older));
    EXPECT_TRUE(onPhone(favourite));
    EXPECT_TRUE(onPhone(recent));
    // Phone copies only: nothing goes on the server's delete list; the list is rescanned.
    for (const auto& name : fnd::files::list(fnd::container::documentsPath()))
        EXPECT_EQ(name.find(".ZYRFlightRecordDeletList"), std::string::npos) << name;
    EXPECT_EQ(s.reader->flightHistoryModelArray().size(), 2u);

    // "All" removes nothing, whatever the age.
    const std::string ancient = writeRecord(1000 * 86400);
    chooseKeepPeriod(2);
    tapSync();
    EXPECT_EQ(manager().starts.back().period, -1);
    endRun();
    EXPECT_TRUE(onPhone(ancient));
    EXPECT_TRUE(onPhone(recent));
}

TEST_F(SyncScreenTest, TheKeepPeriodIsSavedByTheBackButtonOnly) {
    auto& defaults = fnd::UserDefaults::standard();
    open();
    EXPECT_EQ(find<ui::SegmentedControl>("syncSegmentControl")->selectedSegmentIndex(), 2);
    chooseKeepPeriod(1);
    // Leaving by the home button: the panel goes, nothing is stored.
    screen.reset();
    show(std::make_shared<ZYRViewController>());
    EXPECT_FALSE(defaults.objectForKey(kFlightRecordInfoKey).isDictionary());

    open();
    EXPECT_EQ(find<ui::SegmentedControl>("syncSegmentControl")->selectedSegmentIndex(), 2);
    chooseKeepPeriod(1);
    tapSync();
    panel().leaveWithBackButton();
    EXPECT_EQ(manager().resets, 1);
    const int shownValue = panel().model().syncValue();
    manager().progress = 100;
    step(1);
    EXPECT_EQ(panel().model().syncValue(), shownValue);  // the timer is stopped
    EXPECT_EQ(defaults.objectForKey(kFlightRecordInfoKey)["syncPeriod"], fnd::Value("1"));
    // The stopped run's end after leaving: nothing reloaded, the mask gone.
    post(kSyncSuccessNotification);
    step(2);
    EXPECT_EQ(screen->reloads, 0);
    EXPECT_FALSE(shown("syncMaskView"));

    // The next load shows the stored choice.
    screen.reset();
    open();
    EXPECT_EQ(find<ui::SegmentedControl>("syncSegmentControl")->selectedSegmentIndex(), 1);
    EXPECT_EQ(panel().model().syncSegmentCount(), 1);
}

TEST_F(SyncScreenTest, EmptyingThePhonesCopies) {
    const std::string plain = writeRecord(86400), favourite = writeRecord(2 * 86400, true);
    auto& s = open();
    EXPECT_FALSE(shown("syncSettingView"));
    tap(*find<ui::Button>("syncSettingButton"));
    EXPECT_TRUE(shown("syncSettingView"));
    EXPECT_FALSE(panel().isSyncSettingViewhidden());
    tap(*find<ui::Button>("emptyCacheButton"));
    EXPECT_TRUE(shown("syncMaskView"));
    EXPECT_TRUE(shown("emptyCacheView"));
    EXPECT_FALSE(shown("syncViewBg"));
    writeScreenshot("empty");
    picture("empty-cache");

    // Cancel: nothing removed, everything closed.
    tap(*find<ui::Button>("emtpyCancel"));
    EXPECT_FALSE(shown("syncMaskView"));
    EXPECT_FALSE(shown("syncSettingView"));
    EXPECT_TRUE(onPhone(plain));

    // A tap beside the panel cancels too.
    panel().clickEmtpyCache();
    tapMask();
    EXPECT_FALSE(shown("syncMaskView"));
    EXPECT_TRUE(onPhone(plain));

    // All but favourites, under the loading indicator, then the list is rescanned.
    panel().clickSyncSettingEvent();
    panel().clickEmtpyCache();
    tap(*find<ui::Button>("cacheFavouriteButton"));
    EXPECT_FALSE(onPhone(plain));
    EXPECT_TRUE(onPhone(favourite));
    EXPECT_EQ(s.loading, (std::vector<bool>{true, false}));
    EXPECT_EQ(s.reloads, 1);
    EXPECT_FALSE(shown("syncMaskView"));
    EXPECT_FALSE(shown("emptyCacheView"));
    EXPECT_FALSE(shown("syncSettingView"));
    EXPECT_TRUE(manager().starts.empty());

    // Everything shown.
    panel().clickEmtpyCache();
    tap(*find<ui::Button>("emtpyAllRecords"));
    EXPECT_FALSE(onPhone(favourite));
    EXPECT_TRUE(s.reader->flightHistoryModelArray().empty());

    // Not while a run is on: the run's mask comes back instead.
    const std::string again = writeRecord(3 * 86400);
    s.syncReloadRecords();
    tapSync();
    manager().progress = 100;
    step(10.1);
    tapMask();
    panel().clickEmtpyCache();
    EXPECT_TRUE(shown("syncViewBg"));
    EXPECT_FALSE(shown("emptyCacheView"));
    panel().clickEmtpyAllCache();
    EXPECT_TRUE(onPhone(again));
}

TEST_F(SyncScreenTest, WithoutTheInternetAnAlertAndNoRun) {
    open();
    net::Reachability::shared().setFixedStatus(net::NetworkStatus::NotReachable);
    step(0.01);
    tapSync();
    settle();
    auto alert = std::dynamic_pointer_cast<ZYRInfoAlertView>(ZYRAlertView::visibleAlertView());
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->titleTextView());
    EXPECT_EQ(alert->titleTextView()->text(), ui::localizedString(SyncModel::kNoNetworkTitleKey));
    ASSERT_TRUE(alert->messageLabel());
    EXPECT_EQ(alert->messageLabel()->text(), ui::localizedString(SyncModel::kNoNetworkContentKey));
    ASSERT_EQ(alert->buttons().size(), 1u);
    EXPECT_EQ(alert->buttons()[0]->currentTitle().value_or(""), ui::localizedString("ok"));
    EXPECT_TRUE(manager().starts.empty());
    EXPECT_FALSE(shown("syncMaskView"));
    EXPECT_EQ(screen->tokenChecks, 0);
    alert->close();
    settle();
}

TEST_F(SyncScreenTest, APanelThatIsGoneHearsNothing) {
    open();
    tapSync();
    screen.reset();
    show(std::make_shared<ZYRViewController>());
    // The manager's notifications after the panel went: no stale panel is reached.
    post(kSyncUploadErrorNotification);
    post(kSyncSuccessNotification);
    step(3);
}

TEST_F(SyncScreenTest, TheMaskAndPanelsFitEveryScreenType) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        setScreenType(type);
        open();
        const ui::Rect win = window().bounds();
        tapSync();
        manager().progress = 40;
        step(2);
        post(kSyncDownLoadErrorNotification);
        ASSERT_TRUE(shown("syncMaskView")) << static_cast<int>(type);
        EXPECT_EQ(text("syncProgressLabel"), "20%");
        const ui::Rect m = frameInWindow(*mask());
        EXPECT_EQ(m, win);
        for (const char* id : {"syncViewBg", "emptyCacheView"}) {
            const ui::Rect r = frameInWindow(*find<ui::View>(id));
            EXPECT_GE(r.x(), 0) << id;
            EXPECT_GE(r.y(), 0) << id;
            EXPECT_LE(r.x() + r.width(), win.width()) << id;
            EXPECT_LE(r.y() + r.height(), win.height()) << id;
            // Centred on the screen.
            EXPECT_NEAR(r.x() + r.width() / 2, win.width() / 2, 1) << id;
        }
        const ui::Rect bar = frameInWindow(*panel().syncBarView());
        const ui::Rect settings = frameInWindow(*panel().syncSettingView());
        EXPECT_LE(settings.x() + settings.width(), win.width());
        EXPECT_GE(settings.y(), bar.y() + bar.height() - 1);
        const std::string suffix = std::to_string(static_cast<int>(type));
        picture("type" + suffix + "-running");
        endRun();
        tapMask();
        EXPECT_FALSE(shown("syncMaskView")) << suffix;
        panel().clickSyncSettingEvent();
        layout();
        picture("type" + suffix + "-settings");
        screen.reset();
    }
}

TEST_F(SyncScreenTest, ASettingsPanelTheListDidNotPlaceGoesUnderTheBar) {
    auto vc = std::make_shared<ZYRViewController>();
    struct Host : ZYRFlightRecordSyncHost {
        std::vector<std::shared_ptr<ZYRFlightHistoryModel>> syncShownRecords() const override { return {}; }
        std::shared_ptr<ZYRFlightRecordReaderBinary> syncReader() const override { return nullptr; }
        void syncReloadRecords() override {}
        void syncShowLoading(bool) override {}
        void syncCheckAccountToken() override {}
    } host;
    auto p = std::make_shared<ZYRFlightRecordSyncController>(host);
    show(vc);
    vc->addChild(p);
    p->syncBarView()->setFrame({500, 0, 88, 44});
    vc->view()->addSubview(p->syncBarView());
    vc->view()->addSubview(p->maskView());
    p->clickSyncSettingEvent();
    auto settings = p->syncSettingView();
    ASSERT_TRUE(settings->superview());
    EXPECT_EQ(settings->superview(), vc->view());
    EXPECT_FALSE(settings->isHidden());
    EXPECT_EQ(settings->frame().y(), 44);
    EXPECT_EQ(settings->frame().x() + settings->frame().width(), 588);
    // Below the mask.
    const auto& subviews = vc->view()->subviews();
    EXPECT_LT(std::find(subviews.begin(), subviews.end(), settings), std::find(subviews.begin(), subviews.end(), p->maskView()));
    p->hideSyncSettingView();
    EXPECT_TRUE(settings->isHidden());
    EXPECT_TRUE(p->isSyncSettingViewhidden());
    p->removeFromParent();
}

}  // namespace
