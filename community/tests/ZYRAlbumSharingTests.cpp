// What the community hands the album screens: the two sites' share
// activities and upload clients, the upload overlay and the comments panel.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "community/ZYRCommunityAlbumSharing.h"
#include "community/feed/ZYRCommentViewController.h"
#include "community/sharing/YoukuActivity.h"
#include "community/sharing/YoutubeActivity.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"
#include "fnd/Singleton.h"
#include "net/Reachability.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/ShareSheet.h"
#include "ui/Strings.h"
#include "ui/TableView.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace albumSharingTests {

// A share sheet whose pilot picks one entry (or none).
class ChoosingBackend : public ui::ShareSheetBackend {
public:
    std::optional<std::string> choice;
    // Kept for each presentation, so a test can count the sheets shown and see which entries were
    // offered.
    std::vector<ui::ShareOffer> offers;
    // The sheet is finished inside the call, so its completion has run by the time present returns
    // and the tests need no waiting.
    void present(ui::ShareSheet& sheet, const ui::ShareOffer& offer) override {
        offers.push_back(offer);
        sheet.finish(choice);
    }
};

// A new empty model on each call; the tests compare these by pointer, not by content.
ZYRAlbumModelPtr film() { return std::make_shared<ZYRAlbumModel>(); }

// Tells from the visible alert whether an entry ran: 1 with the no-network alert up, 0 without it,
// and -1 for an unknown activity, which matches neither. The alert does not say which site raised
// it, so an old one must be closed before the next entry is tried. It works only while the network
// is set as unreachable.
int performedCount(const ZYRAlbumSiteActivity& a) {
    // Both sites' entries run their checks: without a network they only say so.
    if (dynamic_cast<const YoukuActivity*>(&a) || dynamic_cast<const YoutubeActivity*>(&a)) {
        auto alert = ui::AlertView::visibleAlert();
        return alert && alert->title() == ui::localizedString("network_notAvailable") ? 1 : 0;
    }
    return -1;
}

// The presenting controller is read through the concrete classes, hence the casts; another kind of
// activity gives null.
std::shared_ptr<ui::ViewController> presenter(const ZYRAlbumSiteActivity& a) {
    if (auto* youku = dynamic_cast<const YoukuActivity*>(&a)) return youku->presentViewController();
    if (auto* youtube = dynamic_cast<const YoutubeActivity*>(&a)) return youtube->presentViewController();
    return nullptr;
}

class AlbumSharingTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ui::testing::ScreenTest::SetUp();
        // With the network fixed as unreachable the entries stop at their first check and end in
        // an alert the tests can look for.
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::NotReachable);
    }
    // The network status, the sheet backend and the provider are global and would carry over into
    // the next test, so they are put back before the base closes the screen.
    void TearDown() override {
        net::Reachability::shared().setFixedStatus(std::nullopt);
        ui::ShareSheet::setBackend(nullptr);
        ZYRAlbumSharing::setProvider(nullptr);
        ui::testing::ScreenTest::TearDown();
    }
    // A local object is enough: the upload clients it hands out are the shared ones, so a film set
    // through sharedClient() shows up here as well.
    ZYRCommunityAlbumSharing sharing;
};

struct SiteCase {
    ZYRVideoSite site;
    const char* type;
    const char* title;
};
// The order counts: the activities are built in it, the chosen index picks from both lists, and
// the sheet is expected to offer the types in the same order.
const SiteCase kSites[] = {
    {ZYRVideoSite::Youku, "YoukuActivity", "Youku"},
    {ZYRVideoSite::YouTube, "YouTubeActivity", "YouTube"},
};

// Each activity is set up once and then offered in two sheets, so anything a choice changed in it
// would show in the second round.
TEST_F(AlbumSharingTest, TheActivitiesKeepWhatTheyWereGivenAndPerformOncePerChoice) {
    net::Reachability::shared().setFixedStatus(net::NetworkStatus::NotReachable);
    auto album = std::make_shared<ZYRViewController>();
    show(album);
    auto item = film();
    const std::string url = "assets-library://asset/asset.MOV?id=1&ext=MOV";
    std::vector<std::shared_ptr<ZYRAlbumSiteActivity>> activities;
    for (const auto& c : kSites) {
        SCOPED_TRACE(c.type);
        auto a = sharing.makeActivity(c.site);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->activityType(), c.type);
        EXPECT_EQ(a->activityTitle(), c.title);
        EXPECT_TRUE(a->activityImage());
        a->setPresentingController(album);
        a->setupUI();
        a->setAssetModel(item);
        EXPECT_EQ(a->assetModel(), item);
        EXPECT_EQ(presenter(*a), album);
        activities.push_back(a);
    }
    auto backend = std::make_shared<ChoosingBackend>();
    ui::ShareSheet::setBackend(backend);
    // The album offers both for a single film; each choice performs only the chosen one, once.
    for (std::size_t chosen = 0; chosen < activities.size(); ++chosen) {
        backend->choice = kSites[chosen].type;
        // Each round gets a new sheet around the same two activities.
        auto sheet = std::make_shared<ui::ShareSheet>(std::vector<ui::ShareItem>{ui::ShareItem::ofURL(url)},
                                                      std::vector<std::shared_ptr<ui::ShareActivity>>(
                                                          activities.begin(), activities.end()));
        std::optional<std::string> completed;
        sheet->setCompletion([&](const std::optional<std::string>& type, bool) { completed = type; });
        sheet->present(*album, true);
        // One more offer per round, 1 after the first and 2 after the second: a sheet reaches the
        // backend just once.
        ASSERT_EQ(backend->offers.size(), chosen + 1);
        EXPECT_EQ(backend->offers.back().activityTypes, (std::vector<std::string>{kSites[0].type, kSites[1].type}));
        EXPECT_EQ(completed, kSites[chosen].type);
        // Only the chosen entry ran its checks: one no-network alert, closed before the next choice.
        EXPECT_EQ(performedCount(*activities[chosen]), 1) << kSites[chosen].type;
        // An alert left from the first round would make the second count 1 even if its entry did
        // nothing.
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        settle();
        EXPECT_FALSE(ui::AlertView::visibleAlert());
    }
    // Choosing leaves the item and the clients as they were: no upload starts yet.
    for (const auto& a : activities) EXPECT_EQ(a->assetModel(), item);
    for (const auto& c : kSites) {
        // With no film set a client refuses to start, which also shows that performing the
        // activities handed it none.
        EXPECT_FALSE(sharing.uploadClient(c.site)->startUpload());
        EXPECT_FALSE(sharing.uploadClient(c.site)->currentAlbumModel());
    }
}

TEST_F(AlbumSharingTest, TheClientsHoldTheUploadUntilResetAndKeepTheFailureBlock) {
    // The film is set on the concrete client, the rest goes through the common interface; the two
    // must meet in the same object.
    struct ClientCase {
        ZYRVideoSite site;
        std::function<void(ZYRAlbumModelPtr)> setCurrentAlbumModel;
    };
    const ClientCase cases[] = {
        {ZYRVideoSite::Youku, [](ZYRAlbumModelPtr m) { ZYRYoukuAPIClient::sharedClient()->setCurrentAlbumModel(m); }},
        {ZYRVideoSite::YouTube, [](ZYRAlbumModelPtr m) { ZYRYoutubeAPIClient::sharedClient()->setCurrentAlbumModel(m); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.site));
        auto client = sharing.uploadClient(c.site);
        auto item = film();
        c.setCurrentAlbumModel(item);
        // Once the inner scope ends the test has no strong reference left, so whether this pointer
        // has expired tells whether the client holds the overlay.
        std::weak_ptr<ZYRAlbumUploadOverlay> overlay;
        {
            auto made = sharing.makeUploadOverlay();
            ASSERT_TRUE(made);
            client->setVideoUploadView(made);
            overlay = made;
        }
        std::string failure;
        client->setFailureBlock([&](const fnd::Dictionary& d) { failure = d["desc"].toString(); });
        // The client holds the overlay strongly: the cell that made it may be reused.
        EXPECT_FALSE(overlay.expired());
        EXPECT_EQ(client->currentAlbumModel(), item);
        // Having a film is not enough to start: the fixture keeps the network away.
        EXPECT_FALSE(client->startUpload());

        client->cancelUpload();
        EXPECT_EQ(client->currentAlbumModel(), item) << "cancelling alone forgets nothing";
        // Unlike cancelling, a reset lets go of both the film and the overlay. The overlay expires
        // at once, so the client held the last reference to it.
        client->resetUploadData();
        EXPECT_FALSE(client->currentAlbumModel());
        EXPECT_FALSE(client->videoUploadView());
        EXPECT_TRUE(overlay.expired());
        EXPECT_FALSE(client->startUpload());
        // The album screen's failure block survives a reset.
        if (c.site == ZYRVideoSite::Youku) {
            // The two clients give the block back under different names, though it was set through
            // one common call. Running it by hand must reach the failure string captured before
            // the reset.
            const auto& block = ZYRYoukuAPIClient::sharedClient()->uploadYoukuFailed();
            ASSERT_TRUE(block);
            block(fnd::Dictionary{{"desc", fnd::Value("quota exceeded")}});
        } else {
            const auto& block = ZYRYoutubeAPIClient::sharedClient()->failureBlock();
            ASSERT_TRUE(block);
            block(fnd::Dictionary{{"desc", fnd::Value("quota exceeded")}});
        }
        EXPECT_EQ(failure, "quota exceeded");
    }
}

// The panel comes as a general controller and the host decides its place, so the test plays the
// host and then checks the table, the absence of text and the colours on screen.
TEST_F(AlbumSharingTest, TheCommentsPanelIsItsLayoutWithNoCommentsLoaded) {
    auto preview = std::make_shared<ZYRViewController>();
    show(preview);
    auto panel = sharing.makeCommentViewController();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->nibName(), "ZYRCommentViewController");
    auto& view = panel->view();
    ASSERT_TRUE(view);
    // The host sizes and places it, at its right edge.
    const ui::Rect host = preview->view()->bounds();
    const double width = 240;
    // Flush with the right edge: in a host 320 wide the panel starts at 80 and ends at 320, over
    // the full height.
    view->setFrame({host.size.width - width, 0, width, host.size.height});
    preview->view()->addSubview(view);
    layout();
    auto* comments = dynamic_cast<ZYRCommentViewController*>(panel.get());
    ASSERT_TRUE(comments);
    auto table = comments->commentTableView();
    ASSERT_TRUE(table);
    // The preview never loads comments into it: an empty list and no text.
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(view->findAll([](const ui::View& v) { return dynamic_cast<const ui::Label*>(&v) != nullptr; }).empty());
    // The table fills the whole panel, so its place in the window is the frame given above.
    EXPECT_EQ(frameInWindow(*table), ui::Rect(host.size.width - width, 0, width, host.size.height));
    // Dark, over the host's white, which stays beside it.
    const ui::Color inside = pixelAt({host.size.width - width / 2, host.size.height - 20});
    EXPECT_LT(colorDistance(inside, ui::Color::rgb(28, 34, 40)), colorDistance(inside, ui::Color::white()));
    // This point lies beside the panel as long as the host is more than 260 wide.
    EXPECT_LT(colorDistance(pixelAt({20, 20}), ui::Color::white()), 0.05);
}

TEST_F(AlbumSharingTest, TheProviderHandsOutOneClientPerSite) {
    ZYRAlbumSharing::setProvider(std::make_shared<ZYRCommunityAlbumSharing>());
    auto provider = ZYRAlbumSharing::provider();
    ASSERT_TRUE(provider);
    auto youku = provider->uploadClient(ZYRVideoSite::Youku);
    auto youtube = provider->uploadClient(ZYRVideoSite::YouTube);
    ASSERT_TRUE(youku);
    ASSERT_TRUE(youtube);
    EXPECT_NE(youku, youtube);
    EXPECT_EQ(provider->uploadClient(ZYRVideoSite::Youku), youku);
    // The cast brings both sides to the common client type, so the comparison is about the object
    // itself.
    EXPECT_EQ(youku, std::static_pointer_cast<ZYRAlbumUploadClient>(ZYRYoukuAPIClient::sharedClient()));
    EXPECT_EQ(youtube, std::static_pointer_cast<ZYRAlbumUploadClient>(ZYRYoutubeAPIClient::sharedClient()));
    // Activities are made per screen; the clients are not.
    EXPECT_NE(provider->makeActivity(ZYRVideoSite::Youku), provider->makeActivity(ZYRVideoSite::Youku));
    // A fresh application has fresh clients.
    ZYRYoukuAPIClient::sharedClient()->setCurrentAlbumModel(film());
    // The local references go first, or they would keep the old clients alive past the registry's
    // reset.
    youku.reset();
    youtube.reset();
    fnd::SingletonRegistry::instance().resetAll();
    // The provider is the same as before, so it must look up the client on each call; a remembered
    // one would still hold the film set above.
    EXPECT_FALSE(provider->uploadClient(ZYRVideoSite::Youku)->currentAlbumModel());
}

}  // namespace albumSharingTests
