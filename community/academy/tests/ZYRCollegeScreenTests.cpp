// The academy screen: its model's rules as tables, and the screen on the
// manual clock against the academy of the in-process web fakes (real
// loopback sockets), with the network state fixed per test: stored lists
// first, the cellular question, the refusals, the ring, the reader, the
// video page, the fades, leaving, and the countdown after the simulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYROrientationViewController.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "community/academy/ZYRCollegeContentManager.h"
#include "community/academy/ZYRCollegeController.h"
#include "community/academy/ZYRCollegeModel.h"
#include "community/academy/tests/AcademyFakes.h"
#include "community/support/ZYRSimpleWebViewController.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "fnd/Value.h"
#include "net/Http.h"
#include "net/Reachability.h"
#include "pdf/ReaderViewController.h"
#include "ui/AlertView.h"
#include "ui/Layer.h"
#include "ui/NavigationController.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"
#include "webfakes/WebFakes.h"

namespace college_screen_tests {

namespace model = ZYRCollegeModel;

// ---------------------------------------------------------------- the model

TEST(ZYRCollegeModel, ViewsAreReusedByGuidTheLastOneOfAGuid) {
    // The result has one entry for each wanted GUID: an index into the second list, or -1 where
    // nothing there can be reused. 7 stands at 0 and at 2 in that list, and the later place wins;
    // 5 and 9 are not in it.
    EXPECT_EQ(model::reuseByGuid({5, 7, 9}, {7, 3, 7}), (std::vector<int>{-1, 2, -1}));
    EXPECT_EQ(model::reuseByGuid({}, {1}), std::vector<int>{});
    // Repeated GUIDs in the wanted list still get one entry each, so the result keeps that list's
    // length and order.
    EXPECT_EQ(model::reuseByGuid({1, 1}, {}), (std::vector<int>{-1, -1}));
}

// Plain values in, a decision out: no screen, clock or network is needed here. The screen tests
// below check that the controller acts on the same decisions.
TEST(ZYRCollegeModel, TapsDownloadsAndTheSimulatorEntryDecide) {
    EXPECT_EQ(model::docTapFor(2), model::DocTap::Open);
    EXPECT_EQ(model::docTapFor(1), model::DocTap::Cancel);
    EXPECT_EQ(model::docTapFor(0), model::DocTap::Download);
    // A status outside the known ones falls to Download, the same as 0, so an odd stored value
    // still leaves the manual obtainable.
    EXPECT_EQ(model::docTapFor(7), model::DocTap::Download);

    // One row of the table: the network state as a number, whether cellular downloads were already
    // allowed on this screen, and the decision expected. The permission matters for network 2,
    // where it turns the question into a start; with network 0 it changes nothing.
    struct Gate {
        int network;
        bool allowed;
        model::DownloadGate gate;
    };
    for (const Gate& c : {Gate{0, false, model::DownloadGate::NoNetwork}, Gate{0, true, model::DownloadGate::NoNetwork},
                          Gate{1, false, model::DownloadGate::Start}, Gate{2, false, model::DownloadGate::AskCellular},
                          Gate{2, true, model::DownloadGate::Start}})
        EXPECT_EQ(model::downloadGate(c.network, c.allowed), c.gate) << c.network << c.allowed;

    // Running motors refuse even without a flight controller.
    EXPECT_EQ(model::simulatorEntry(true, false), model::SimulatorEntry::MotorsRunning);
    EXPECT_EQ(model::simulatorEntry(true, true), model::SimulatorEntry::MotorsRunning);
    EXPECT_EQ(model::simulatorEntry(false, false), model::SimulatorEntry::NoFlightController);
    EXPECT_EQ(model::simulatorEntry(false, true), model::SimulatorEntry::Enter);
    EXPECT_EQ(model::simulatorAlert(model::SimulatorEntry::MotorsRunning).messageKey, "simulator_NotEnterWarning_content");
    EXPECT_EQ(model::simulatorAlert(model::SimulatorEntry::NoFlightController).messageKey,
              "simulator_NoConnectionNoEnter_content");
    // The number of line breaks put before the message text. The refused entry in the last screen
    // test shows the effect: one break gives "\n" followed by the localized content.
    EXPECT_EQ(model::simulatorAlert(model::SimulatorEntry::NoFlightController).leadingBreaks, 1);
    EXPECT_EQ(model::simulatorAlert(model::SimulatorEntry::Enter).titleKey, "simulator_EnterWarning_title");
    EXPECT_EQ(model::simulatorAlert(model::SimulatorEntry::Enter).leadingBreaks, 2);

    EXPECT_EQ(model::flightStoryboardName(ui::ScreenType::IPad), "Main_iPad");
    EXPECT_EQ(model::flightStoryboardName(ui::ScreenType::IPhone6Plus), "Main_iPhone6+");
    EXPECT_EQ(model::flightStoryboardName(ui::ScreenType::IPhone6), "Main_iPhone6");
    // Types without a storyboard of their own, Unknown included, fall back to the iPhone 5 one, so
    // a name comes back for these too.
    for (auto t : {ui::ScreenType::IPhone5, ui::ScreenType::IPhone4, ui::ScreenType::Unknown})
        EXPECT_EQ(model::flightStoryboardName(t), "Main_iPhone5");

    // The index counts elapsed steps while the keys count down: step 0 shows content3, step 2
    // shows content1. Step 3 has no key, and that missing value is what ends the countdown.
    EXPECT_EQ(model::countdownKeyAt(0), "simulator_exitWarning_content3");
    EXPECT_EQ(model::countdownKeyAt(1), "simulator_exitWarning_content2");
    EXPECT_EQ(model::countdownKeyAt(2), "simulator_exitWarning_content1");
    EXPECT_EQ(model::countdownKeyAt(3), std::nullopt);
    // Each key the model can hand out needs a text in the string table. The key is printed on
    // failure because the loop alone would not tell which one is absent.
    for (const auto& key : model::textKeys()) EXPECT_NE(ui::localizedString(key, ""), "") << key;
}

TEST(ZYRCollegeModel, TheTopBarHidesWhilePushedUpAndNotScrollingBack) {
    // T 44; a page of 860 in a scroller of 375: the bottom limit is 485.
    struct Case {
        // y is the present offset and lastY the one before it. An empty hidden means "leave the
        // bar as it is", which differs from false, "show it".
        double y, lastY;
        std::optional<bool> hidden;
    };
    // At -44 the page rests under the bar, so the bar shows; one point further, at -43, it hides.
    // 100 after 100 stays hidden, since standing still is not scrolling back, but 99 after 100
    // shows it. -60 is the bounce above the top and shows the bar. 485 is still inside the limit
    // of 860 - 375, while 486 is past it and gives no decision.
    for (const Case& c : {Case{-44, -44, false}, Case{-43, -44, true}, Case{100, 50, true}, Case{100, 100, true},
                          Case{99, 100, false}, Case{-60, -44, false}, Case{485, 400, true}, Case{486, 400, std::nullopt}}) {
        model::ScrollState s{c.y, 44, c.lastY, 860, 375, 0};
        EXPECT_EQ(model::topBarHidden(s), c.hidden) << c.y << " after " << c.lastY;
    }
    // The page bounces when its height and the top inset together exceed the scroller: 44 + 860 is
    // more than 375. With 331 the sum is exactly 375, the page just fits, and it does not bounce.
    EXPECT_TRUE(model::pageBounces(44, 860, 375));
    EXPECT_FALSE(model::pageBounces(44, 300, 375));
    EXPECT_FALSE(model::pageBounces(44, 331, 375));
}

// ---------------------------------------------------------------- the screen

class CollegeScreen : public ui::testing::ScreenTest {
protected:
    // Everything the academy depends on is fixed before a test opens it: the config address points
    // at the fakes, the language selects their "en" lists, and the network is WiFi. A test wanting
    // another network calls setNetwork itself, either before open() or once the lists have
    // arrived.
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        fakes_ = std::make_unique<webfakes::WebFakes>(webfakes::Options{folder_.path()});
        fnd::UserDefaults::standard().setString(kZYRAcademyConfigURLKey, fakes_->settings().at(kZYRAcademyConfigURLKey));
        fnd::setPreferredLanguagesForTesting({"en"});
        setNetwork(net::NetworkStatus::ReachableViaWiFi);
    }
    // The order matters. The alert and the screens go first, then downloads are cancelled and
    // drained while the fakes are still alive to serve the connections, and then the fakes are
    // destroyed.
    void TearDown() override {
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        root_.reset();
        ZYRCollegeContentManager::sharedManager()->cancelAllDownload();
        drain();
        fakes_.reset();
        // An empty status ends the override. Reachability is shared by the whole process, so a
        // fixed value left here would leak into later tests.
        net::Reachability::shared().setFixedStatus(std::nullopt);
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    static void setNetwork(net::NetworkStatus status) { net::Reachability::shared().setFixedStatus(status); }
    void command(const std::string& line) { academy_testing::fakesCommand(*fakes_, line); }
    // How many times the fakes were asked for that path (among the requests they keep).
    std::size_t requestsFor(const std::string& path) {
        std::size_t n = 0;
        // The search includes the closing quote, so a longer path that merely begins with this one
        // is not counted. The inner loop goes on after each hit because one returned line may hold
        // several requests.
        for (const auto& line : fakes_->command("requests"))
            for (std::size_t at = line.find("\"path\":\"" + path + "\""); at != std::string::npos;
                 at = line.find("\"path\":\"" + path + "\"", at + 1))
                ++n;
        return n;
    }
    static bool waitFor(const std::function<bool()>& done) { return academy_testing::waitForMain(done); }
    static void drain() { academy_testing::drainTransfers(); }

    // The academy presented over a plain root, as the home screen does.
    std::shared_ptr<ZYRCollegeController> open() {
        // Each call builds a fresh root and a fresh controller, while the content manager behind
        // them is shared and keeps its state. That is how tests tell what belongs to the screen
        // from what outlives it. The presentation is not animated, so the screen can be checked as
        // soon as this returns.
        root_ = std::make_shared<ZYRViewController>();
        show(root_);
        auto college = ZYRViewController::create<ZYRCollegeController>();
        root_->present(college, false);
        layout();
        return college;
    }
    // Until the reply's lists are shown (the fakes' "en" lists: 2 manuals, 2 videos).
    static bool waitForLists(const ZYRCollegeController& college) {
        // Both the manager's lists and the screen's views have to agree, since views are built
        // after the lists change. refreshCount belongs to the shared manager: for a second screen
        // in one test it may be above zero already, and then the wait is just for the views to
        // match.
        return waitFor([&] {
            auto manager = ZYRCollegeContentManager::sharedManager();
            return manager->refreshCount() > 0 && !manager->getDocumentList().empty() &&
                   college.docViewList().size() == manager->getDocumentList().size() &&
                   college.videoViewList().size() == manager->getVideoList().size();
        });
    }
    // Looks the view up anew on each call, because list notifications may rebuild the views. It
    // returns null for an unknown GUID, so callers that dereference the result directly must know
    // that the GUID is listed.
    static std::shared_ptr<ZYRCollegeDocumentThumbnailView> manual(const ZYRCollegeController& college, int guid) {
        for (const auto& v : college.docViewList())
            if (v->doc() && v->doc()->guid() == guid) return v;
        return nullptr;
    }
    // Manuals come first, then videos, each in the order shown. With the fakes' lists this gives
    // 205, 201 and then 105, 101.
    static std::vector<int> guidsOf(const ZYRCollegeController& college) {
        std::vector<int> out;
        for (const auto& v : college.docViewList()) out.push_back(v->doc()->guid());
        for (const auto& v : college.videoViewList()) out.push_back(v->content()->guid());
        return out;
    }
    // Scrolls the page so that `view` is on screen.
    void reveal(const ZYRCollegeController& college, const ui::View& view) {
        auto scroller = college.contentScroller();
        const ui::Rect r = view.convertRectTo(view.bounds(), scroller.get());
        // Puts the lower edge of the view at the lower edge of the scroller, but does not scroll
        // above the resting place. With a height of 375, a view ending at 600 gives offset 225;
        // one ending at 300 would give -75 and is held at -44 for an inset of 44.
        scroller->setContentOffset({0, std::max(-scroller->contentInset().top, r.maxY() - scroller->bounds().height())});
        layout();
    }
    static std::shared_ptr<ui::AlertView> alert() { return ui::AlertView::visibleAlert(); }
    // Waits for a download's end and its one-second delay.
    void finish(const ZYRCollegeDocumentModelPtr& doc) {
        // The end may be success, failure or cancellation, so callers check the status themselves.
        // A failed ASSERT here leaves this helper but not the calling test.
        ASSERT_TRUE(waitFor([&] { return doc->status() != kZYRCollegeDocDownloading; }));
        drain();
        // The delay runs on the manual clock, so it passes when stepped and not by waiting.
        // Settling afterwards lets the animations it starts come to their end.
        step(1.0);
        settle();
    }

    // Declared before the fakes, which are given its path, so it is destroyed after them.
    fnd::testing::TempDir folder_;
    std::unique_ptr<webfakes::WebFakes> fakes_;
    std::shared_ptr<ZYRViewController> root_;
};

// Two starts of the app in one test. The first fills the stored lists from the reply; the second
// must show them without waiting and then take over the changed reply.
TEST_F(CollegeScreen, StoredListsShowBeforeTheReplyWhichReplacesThem) {
    auto first = open();
    ASSERT_TRUE(waitForLists(*first));
    EXPECT_EQ(guidsOf(*first), (std::vector<int>{205, 201, 105, 101}));
    // Titles, rows and the simulator area, every text resolved.
    EXPECT_EQ(first->titleLabel()->text(), "Academy");
    EXPECT_EQ(first->contentView()->docmentView()->titleLabel()->text(), ui::localizedString("college_doc_manuel"));
    EXPECT_EQ(first->contentView()->videoView()->titleLabel()->text(), ui::localizedString("college_video"));
    EXPECT_EQ(first->contentView()->flightSimLabel()->text(), ui::localizedString("college_flight_sim"));
    ASSERT_TRUE(first->simView());
    EXPECT_EQ(first->simView()->frame(), first->contentView()->flightSimContentView()->bounds());
    // The page begins under the top bar.
    auto scroller = first->contentScroller();
    EXPECT_EQ(scroller->contentInset().top, 44);
    // The offset is the negative of the inset, which places the page's first point right below the
    // bar instead of behind it.
    EXPECT_EQ(scroller->contentOffset().y, -44);
    EXPECT_EQ(scroller->contentSize(), first->contentView()->frame().size);
    // Thumbnails come for the videos.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& v : first->videoViewList())
            if (!v->content()->thumbnailImage()) return false;
        return true;
    }));
    for (const auto& v : first->videoViewList()) EXPECT_EQ(v->thumbnailBG()->image(), v->content()->thumbnailImage());
    first->homeAction();
    settle();
    EXPECT_FALSE(root_->presentedViewController());

    // A new start: the stored lists at once, the reply (held a second) without 205 after.
    fnd::SingletonRegistry::instance().resetAll();
    // The server's list must change after the first screen has stored the old one; otherwise
    // stored and fresh lists would be equal and the replacement could not be seen.
    command("academy remove 205");
    command("academy fail delay 1");
    auto second = open();
    // There is no wait between open() and this check. The delayed reply cannot have arrived yet,
    // so 205 can come from the stored list alone.
    EXPECT_EQ(guidsOf(*second), (std::vector<int>{205, 201, 105, 101}));
    // A copy of the pointers, not of the contents. The comparison at the end therefore tests that
    // the same view objects are still in use, not just equal ones.
    const auto kept = second->videoViewList();
    ASSERT_TRUE(waitFor([&] { return second->docViewList().size() == 1; }));
    EXPECT_EQ(guidsOf(*second), (std::vector<int>{201, 105, 101}));
    // The views of GUIDs that stay are the same views.
    EXPECT_EQ(second->videoViewList(), kept);
}

TEST_F(CollegeScreen, OnCellularTheFirstDownloadAsksAndLaterOnesDoNotUntilANewScreen) {
    setNetwork(net::NetworkStatus::ReachableViaWWAN);
    // The transfer stops after 300 bytes, so a started download stays in the downloading state for
    // as long as the checks need.
    command("academy stall-after 300");
    auto college = open();
    ASSERT_TRUE(waitForLists(*college));
    auto a = manual(*college, 205), b = manual(*college, 201);
    ASSERT_TRUE(a && b);

    tap(*a);
    auto question = alert();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->tag(), model::kCellularAlertTag);
    EXPECT_EQ(question->title(), ui::localizedString("college_download_in_3g"));
    EXPECT_EQ(question->message(), ui::localizedString("college_3g_sure"));
    EXPECT_EQ(question->buttonTitleAtIndex(0), ui::localizedString("college_cancel"));
    EXPECT_EQ(question->buttonTitleAtIndex(1), ui::localizedString("college_download"));
    // The tapped view is remembered while the question is open, so the answer knows which manual
    // to start. Cancelling clears it again.
    EXPECT_EQ(college->docWaitForDownload(), a);
    EXPECT_EQ(a->doc()->status(), kZYRCollegeDocNotDownloaded);
    question->clickButtonAtIndex(0);  // cancelled: nothing starts
    EXPECT_FALSE(college->docWaitForDownload());
    EXPECT_EQ(a->doc()->status(), kZYRCollegeDocNotDownloaded);
    EXPECT_FALSE(college->canDownloadIn3G());

    // A refusal is not remembered: the same tap asks a second time.
    tap(*a);
    ASSERT_TRUE(alert());
    alert()->clickButtonAtIndex(model::kCellularAllowButton);
    EXPECT_TRUE(college->canDownloadIn3G());
    EXPECT_EQ(a->doc()->status(), kZYRCollegeDocDownloading);
    EXPECT_TRUE(a->circularView());
    // The permission now covers other manuals as well, and this one starts while the first is
    // still downloading.
    tap(*b);
    EXPECT_FALSE(alert());
    EXPECT_EQ(b->doc()->status(), kZYRCollegeDocDownloading);

    college->homeAction();
    settle();
    auto again = open();
    ASSERT_TRUE(waitFor([&] { return !again->docViewList().empty(); }));
    // The permission is kept by the controller and not by the shared manager, so a new screen
    // begins without it.
    EXPECT_FALSE(again->canDownloadIn3G());
    // Leaving the first screen cancelled this download. Were it still running, the tap would
    // cancel it instead of asking.
    tap(*manual(*again, 205));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), model::kCellularAlertTag);
}

TEST_F(CollegeScreen, WithoutANetworkADownloadShowsTheAlertAndStartsNothing) {
    auto college = open();
    ASSERT_TRUE(waitForLists(*college));
    // The network goes away after the lists have loaded, since there must be a manual on the
    // screen to tap.
    setNetwork(net::NetworkStatus::NotReachable);
    auto view = manual(*college, 205);
    tap(*view);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("college_no_network"));
    EXPECT_EQ(alert()->message(), ui::localizedString("college_no_network_detail"));
    EXPECT_EQ(alert()->numberOfButtons(), 1);
    // With one button and no delegate, closing this alert leads to no further action, unlike the
    // cellular question.
    EXPECT_FALSE(alert()->delegate());
    EXPECT_EQ(view->doc()->status(), kZYRCollegeDocNotDownloaded);
    drain();
    EXPECT_EQ(ZYRCollegeContentManager::sharedManager()->downloadOperationCount(), 0u);
    // Not even an empty partial file may appear: the network is checked before the download is
    // created.
    EXPECT_FALSE(fnd::files::exists(fnd::files::join(ZYRCollegeContentModel::getCollegePath(), "205_205.pdf.tmp")));
}

TEST_F(CollegeScreen, ADownloadShowsItsRingIsCancelledByATapFailsWithAnAlertAndOpensInTheReader) {
    command("academy stall-after 300");
    auto college = open();
    ASSERT_TRUE(waitForLists(*college));
    auto view = manual(*college, 205);
    const auto doc = view->doc();
    doc->setUnread(true);
    // Changing the model does not redraw the view by itself here; the view is given the model
    // again to show the unread mark.
    view->updateWithModel(doc);
    EXPECT_FALSE(view->unreadIcon()->isHidden());
    tap(*view);
    EXPECT_FALSE(doc->unread());
    EXPECT_TRUE(view->unreadIcon()->isHidden());
    EXPECT_EQ(doc->status(), kZYRCollegeDocDownloading);
    ASSERT_TRUE(view->circularView());
    ASSERT_TRUE(waitFor([&] { return view->downloadProgress() > 0; }));

    // A tap on a downloading manual cancels it: the ring fades, no alert.
    tap(*view);
    EXPECT_EQ(doc->status(), kZYRCollegeDocNotDownloaded);
    // The status changes at once, but the ring goes in two steps: first its progress returns to
    // the marker value, then the ring view is removed when the fade has ended. Hence the wait and
    // then the settle.
    ASSERT_TRUE(waitFor([&] { return view->downloadProgress() == ZYRCollegeDocumentThumbnailView::kNoProgress; }));
    settle();
    EXPECT_FALSE(view->circularView());
    EXPECT_FALSE(alert());

    // A failed download: the alert.
    command("academy stall-after off");
    command("academy fail manuals/205.pdf 404");
    // After a cancellation the same manual can be tapped again at once, and after this failure
    // too: the status is back to not downloaded each time.
    tap(*view);
    ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), ui::localizedString("college_download_failed"));
    EXPECT_EQ(alert()->message(), ui::localizedString("college_no_network_detail"));
    alert()->clickButtonAtIndex(0);
    EXPECT_EQ(doc->status(), kZYRCollegeDocNotDownloaded);

    // Downloaded: the cover is drawn, the list saved, and a tap opens the reader.
    command("academy fail manuals/205.pdf off");
    tap(*view);
    finish(doc);
    EXPECT_EQ(doc->status(), kZYRCollegeDocDownloaded);
    EXPECT_TRUE(doc->thumbnailImage());
    EXPECT_EQ(view->bgImageView()->image(), doc->thumbnailImage());
    EXPECT_FALSE(view->titleLabel()->isHidden());
    EXPECT_TRUE(view->needDownLoadLabel()->isHidden());
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(ZYRCollegeContentModel::getCollegePath(), kZYRCollegeDocumentsFileName)));
    tap(*view);
    settle();
    // The reader is not presented directly. It is the child of a controller that sets the
    // orientations, so the test has to go through that one to reach it.
    auto nest = std::dynamic_pointer_cast<ZYROrientationViewController>(college->presentedViewController());
    ASSERT_TRUE(nest);
    EXPECT_EQ(nest->supportedOrientation(), 30);
    EXPECT_EQ(nest->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
    auto reader = std::dynamic_pointer_cast<pdf::ReaderViewController>(nest->childController());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader, college->openViewer());
    EXPECT_EQ(reader->titleLabel()->text(), doc->localizedDesc());
    reader->closeAction();
    settle();
    EXPECT_FALSE(college->presentedViewController());
    // The controller forgets the viewer once it is closed, together with the presentation.
    EXPECT_FALSE(college->openViewer());
}

TEST_F(CollegeScreen, ALockedOrBrokenManualIsDownloadedAgainInsteadOfOpened) {
    auto college = open();
    ASSERT_TRUE(waitForLists(*college));
    for (const char* how : {"locked", "broken"}) {
        SCOPED_TRACE(how);
        command(std::string("academy ") + how + " 205");
        auto view = manual(*college, 205);
        const auto doc = view->doc();
        // A tap means "download" in this status alone. On a manual already downloaded it would try
        // to open it, which is the step under test further down.
        if (doc->status() == kZYRCollegeDocNotDownloaded) tap(*view);
        finish(doc);
        ASSERT_EQ(doc->status(), kZYRCollegeDocDownloaded);
        // Taken just before the tap so that the last check can require exactly one more request:
        // the manual is fetched again once, not in a loop when the new copy cannot be opened
        // either.
        const std::size_t asked = requestsFor("manuals/205.pdf");
        tap(*manual(*college, 205));
        EXPECT_FALSE(college->presentedViewController());
        // The view as the list holds it now (views are rebuilt by GUID at each list
        // notification): downloading again, or, on a fast machine, already downloaded again.
        const auto now = manual(*college, 205)->doc();
        EXPECT_NE(now->status(), kZYRCollegeDocNotDownloaded);
        finish(now);
        EXPECT_EQ(now->status(), kZYRCollegeDocDownloaded);
        EXPECT_FALSE(college->presentedViewController());
        EXPECT_EQ(requestsFor("manuals/205.pdf"), asked + 1);
    }
}

TEST_F(CollegeScreen, AVideoOpensItsPageAfterThePresentationAndOneWithoutAddressIgnoresTaps) {
    auto college = open();
    ASSERT_TRUE(waitForLists(*college));
    auto view = college->videoViewList().front();
    const auto item = view->content();
    const std::string url = item->detailUrl();
    ASSERT_FALSE(url.empty());
    item->setUnread(true);
    view->setUnread(true);
    // The videos may lie below the visible part of the page, and a tap has to land on the view.
    reveal(*college, *view);
    tap(*view);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(college->presentedViewController());
    ASSERT_TRUE(navigation);
    auto page = std::dynamic_pointer_cast<ZYRSimpleWebViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), item->localizedDesc());
    EXPECT_EQ(page->requestedURL(), "");  // once the presentation has ended
    // Runs the presentation to its end, which is the moment the page is given its address.
    settle();
    EXPECT_EQ(page->requestedURL(), url);
    EXPECT_FALSE(item->unread());
    EXPECT_TRUE(view->unreadIcon()->isHidden());
    // The page has to be gone, or the later check for no presented controller would find this one
    // and not the result of the second tap.
    navigation->dismiss(false);
    settle();

    auto other = college->videoViewList().back();
    // An ignored tap must leave the unread mark alone as well: the item was not seen.
    other->content()->setDetailUrl("");
    other->content()->setUnread(true);
    tap(*other);
    settle();
    EXPECT_FALSE(college->presentedViewController());
    EXPECT_TRUE(other->content()->unread());
}

TEST_F(CollegeScreen, TheManualsRowFadesItsLeftEdgeAndTheTopBarFadesWhilePushedUp) {
    command("academy document 210 Third_manual");
    command("academy document 211 Fourth_manual");
    command("academy document 212 Fifth_manual");
    command("academy document 213 Sixth_manual");
    auto college = open();
    // The fakes' two manuals and the four added above.
    ASSERT_TRUE(waitFor([&] { return college->docViewList().size() == 6; }));
    layout();
    auto row = college->contentView()->docmentView();
    EXPECT_TRUE(row->grandintOnLeft());
    EXPECT_FALSE(college->contentView()->videoView()->grandintOnLeft());
    auto cv = row->collectionView();
    const double h2 = 2 * cv->bounds().height();
    cv->setContentOffset({40, 0});
    ASSERT_TRUE(row->gradientLayer());
    // The layer's place depends on how far the row is scrolled. At 40 it starts at the row's edge
    // and covers it; at 0 it is moved 60 points to the left, so the first manual is not faded at
    // rest.
    EXPECT_EQ(row->gradientLayer()->frame(), ui::Rect(0, 0, 2048, h2));
    cv->setContentOffset({0, 0});
    EXPECT_EQ(row->gradientLayer()->frame(), ui::Rect(-60, 0, 2048, h2));

    auto scroller = college->contentScroller();
    auto bar = college->topbarView();
    scroller->setContentOffset({0, 100});
    settle();
    EXPECT_TRUE(college->navbarHideStatus());
    EXPECT_EQ(bar->alpha(), 0);
    scroller->setContentOffset({0, 80});  // scrolling back
    settle();
    EXPECT_FALSE(college->navbarHideStatus());
    EXPECT_EQ(bar->alpha(), 1);
    scroller->setContentOffset({0, 120});
    settle();
    EXPECT_EQ(bar->alpha(), 0);
    // The bottom bounce changes nothing.
    const double limit = scroller->contentSize().height - scroller->bounds().height();
    scroller->setContentOffset({0, limit + 30});
    // The offset goes back from limit + 30 to limit + 10, which elsewhere counts as scrolling back
    // and would show the bar. Past the bottom limit the model gives no decision, so the bar stays
    // hidden while the bounce returns.
    scroller->setContentOffset({0, limit + 10});
    settle();
    EXPECT_EQ(bar->alpha(), 0);
    scroller->setContentOffset({0, -44});
    settle();
    EXPECT_EQ(bar->alpha(), 1);
}

TEST_F(CollegeScreen, HomeCancelsTheDownloadsSavesAndTheNextDownloadResumes) {
    command("academy stall-after 300");
    auto college = open();
    ASSERT_TRUE(waitForLists(*college));
    auto view = manual(*college, 205);
    const auto doc = view->doc();
    tap(*view);
    const std::string partial = fnd::files::join(ZYRCollegeContentModel::getCollegePath(), "205_205.pdf.tmp");
    // A file that does not exist yet counts as size 0, so the wait simply goes on until the
    // stalled transfer has written its 300 bytes.
    ASSERT_TRUE(waitFor([&] { return fnd::files::size(partial).value_or(0) == 300; }));
    // Resigning active stops it too; a tap resumes from the partial.
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationWillResignActiveNotification);
    fnd::testing::pumpMain();
    EXPECT_EQ(doc->status(), kZYRCollegeDocNotDownloaded);
    tap(*view);
    // 600 is the 300 bytes kept plus 300 from the second request. A download begun again from zero
    // would stall at 300 and this wait would fail.
    ASSERT_TRUE(waitFor([&] { return fnd::files::size(partial).value_or(0) == 600; }));
    college->homeAction();
    // Checked before settling: the cancelling and the saving are done within homeAction itself,
    // not when the dismissal ends.
    EXPECT_EQ(doc->status(), kZYRCollegeDocNotDownloaded);
    EXPECT_EQ(ZYRCollegeContentManager::sharedManager()->downloadOperationCount(), 0u);
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(ZYRCollegeContentModel::getCollegePath(), kZYRCollegeDocumentsFileName)));
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(ZYRCollegeContentModel::getCollegePath(), kZYRCollegeVideosFileName)));
    settle();
    EXPECT_FALSE(root_->presentedViewController());
    EXPECT_EQ(fnd::files::size(partial), 600u);

    command("academy stall-after off");
    auto again = open();
    ASSERT_TRUE(waitForLists(*again));
    tap(*manual(*again, 205));
    // This is the model object taken from the first screen. It follows the download started on the
    // second one because both screens show the same objects of the shared manager.
    finish(doc);
    EXPECT_EQ(doc->status(), kZYRCollegeDocDownloaded);
    EXPECT_FALSE(fnd::files::exists(partial));
    const auto bytes = fnd::files::readAll(doc->localFileFullPath());
    ASSERT_TRUE(bytes);
    // rfind with position 0 can match at the start alone, so this asks whether the file begins
    // with the PDF mark, as a correctly joined partial must.
    EXPECT_EQ(bytes->toString().rfind("%PDF-", 0), 0u);
}

TEST_F(CollegeScreen, ThePageFillsTheWidthOfEveryScreenTypeUnderItsTopBar) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        setScreenType(type);
        // Cached device values from the previous type would otherwise shape the new screen, so
        // they are dropped after the type is set and before the screen is opened.
        UIDeviceZYRUIKit::resetCaches();
        auto college = open();
        const ui::Rect screen = college->view()->bounds();
        EXPECT_EQ(college->contentView()->frame().width(), screen.width());
        EXPECT_EQ(college->contentScroller()->contentInset().top, college->topbarView()->frame().maxY());
        EXPECT_EQ(college->simView()->frame().size, college->contentView()->flightSimContentView()->bounds().size);
        EXPECT_EQ(college->prefersStatusBarHidden(), type != ui::ScreenType::IPad);
        for (auto* row : {college->contentView()->docmentView().get(), college->contentView()->videoView().get()})
            EXPECT_GT(row->flowLayout()->itemSize().width, 0);
        college->homeAction();
        settle();
    }
}

TEST_F(CollegeScreen, TheCountdownAfterTheSimulatorAndTheRefusedEntry) {
    auto college = open();
    auto mask = college->simulatorEndMask();
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->isHidden());
    fnd::NotificationCenter::defaultCenter().post(kSimulatorEndNotification);
    fnd::testing::pumpMain();
    EXPECT_FALSE(mask->isHidden());
    EXPECT_EQ(college->simulatorEndTitle()->text(), ui::localizedString("simulator_exitWarning_title"));
    for (const char* key : {"simulator_exitWarning_content3", "simulator_exitWarning_content2",
                            "simulator_exitWarning_content1"}) {
        EXPECT_EQ(college->simulatorEndLabel()->text(), ui::localizedString(key));
        EXPECT_FALSE(mask->isHidden());
        // Each text stays for a full second: nothing changes after 0.999, and the last 0.001
        // brings the next text. After the third round, three seconds in all, there is no next text
        // and the mask hides.
        step(0.999);
        EXPECT_EQ(college->simulatorEndLabel()->text(), ui::localizedString(key));
        step(0.001);
    }
    EXPECT_TRUE(mask->isHidden());

    // No aircraft here: the no-connection warning, and the academy stays.
    reveal(*college, *college->simView());
    tap(*college->simView());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), ui::localizedString("simulator_NotEnterWarning_title"));
    EXPECT_EQ(alert()->message(), "\n" + ui::localizedString("simulator_NoConnectionNoEnter_content"));
    EXPECT_FALSE(college->presentedViewController());

    // A screen that is gone hears nothing.
    alert()->dismiss();
    college->homeAction();
    settle();
    // Drops the test's own reference, so the controller is not kept alive by it when the
    // notifications below are posted.
    college.reset();
    fnd::NotificationCenter::defaultCenter().post(kSimulatorEndNotification);
    fnd::NotificationCenter::defaultCenter().post(kZYRCollegeNotification, std::any(fnd::Value(2)));
    fnd::testing::pumpMain();
    // As long as a whole countdown, so a timer still running for the closed screen would fire
    // within this step. There is nothing left to compare; getting through it is the test.
    step(3);
}

}  // namespace college_screen_tests
