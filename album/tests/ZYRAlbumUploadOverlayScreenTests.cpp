// The album grid and the video-site uploads: the overlay on the uploading
// film's cell only, through reloads and reused cells, the cancel actions of
// the two sites and the second site's failure, over the real content
// manager and photo library with the sites' clients faked behind the
// community interface.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "album/ZYRAlbumCollectionView.h"
#include "album/ZYRAlbumCollectionViewCell.h"
#include "album/ZYRAlbumStyleView.h"
#include "album/ZYRAlbumViewController.h"
#include "album/tests/AlbumScreenTestSupport.h"
#include "media/ZYRAlbumContentManager.h"
#include "ui/AlertView.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace albumUploadOverlayScreen {

using namespace album_testing;

// A client whose reset forgets all four members, as the real ones do.
class ResettingClient : public FakeUploadClient {
public:
    using FakeUploadClient::FakeUploadClient;
    void resetUploadData() override {
        FakeUploadClient::resetUploadData();
        uploading = false;
        overlay.reset();
    }
};

class AlbumUploads : public AlbumScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIDeviceZYRUIKit::resetCaches();
        provider->youku = std::make_shared<ResettingClient>(provider->calls, "youku");
        provider->youtube = std::make_shared<ResettingClient>(provider->calls, "youtube");
        scoped.emplace(provider);
    }
    void TearDown() override {
        if (auto a = ui::AlertView::visibleAlert()) a->dismiss();
        album.reset();
        center.reset();
        scoped.reset();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // The grid as the user centre's tab, with its films and a photo.
    void open(std::size_t items) {
        center = std::make_shared<FakeAlbumUserCenter>();
        center->loadViewIfNeeded();
        album = ZYRAlbumViewController::instantiate();
        ASSERT_TRUE(album);
        center->addChild(album);
        album->setUserCenterController(center);
        auto& v = album->view();
        v->setFrame(center->view()->bounds());
        v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        center->view()->addSubview(v);
        album->didMoveToParent(center.get());
        show(center);
        ASSERT_TRUE(waitFor([&] { return itemCount() == items; }));
    }
    std::size_t itemCount() const {
        std::size_t n = 0;
        for (const auto& s : album->contentArray()) n += s->groupContentsArray().size();
        return n;
    }
    ZYRAlbumModelPtr itemOf(const std::string& url) const {
        for (const auto& s : album->contentArray())
            if (auto m = s->contentForURL(url)) return m;
        return nullptr;
    }
    void reload() {
        album->albumCollectionView()->reloadData();
        layout();
    }
    // Each visible album cell by the URL of the item it shows.
    std::map<std::string, std::shared_ptr<ZYRAlbumCollectionViewCell>> cellsByURL() const {
        std::map<std::string, std::shared_ptr<ZYRAlbumCollectionViewCell>> out;
        for (const auto& c : album->albumCollectionView()->visibleCells()) {
            auto cell = std::dynamic_pointer_cast<ZYRAlbumCollectionViewCell>(c);
            auto style = cell ? cell->findStyleView() : nullptr;
            if (style && style->contentModel()) out[style->contentModel()->contentUrl()] = cell;
        }
        return out;
    }
    static bool carriesOverlay(const ZYRAlbumCollectionViewCell& cell) {
        auto o = cell.albumUploadView();
        return o && o->view()->superviewPtr() == &cell;
    }
    // The URLs whose cells show an overlay now.
    std::vector<std::string> overlaid() const {
        std::vector<std::string> out;
        for (const auto& [url, cell] : cellsByURL())
            if (carriesOverlay(*cell)) out.push_back(url);
        return out;
    }
    std::shared_ptr<ui::AlertView> alert() const { return ui::AlertView::visibleAlert(); }

    std::shared_ptr<FakeSharingProvider> provider = std::make_shared<FakeSharingProvider>();
    std::optional<ScopedProvider> scoped;
    std::shared_ptr<FakeAlbumUserCenter> center;
    std::shared_ptr<ZYRAlbumViewController> album;
};

TEST_F(AlbumUploads, TheUploadingFilmsCellAloneShowsTheOverlayThroughReloadsAndReuseUntilTheUploadIsForgotten) {
    struct Site {
        const char* name;
        bool youku;
        std::vector<std::string> cancelCalls;
    };
    const Site sites[] = {{"second site", true, {"youku.cancel", "youku.reset"}},
                          {"first site", false, {"youtube.reset", "youtube.cancel"}}};
    const auto film = addFilm(kZYRAlbumImportName, "upload_a");
    const auto other = addFilm(kZYRAlbumImportName, "upload_b");
    addPhoto(kZYRAlbumImportName, 80);
    open(3);
    std::size_t expectedItems = 3;
    for (const auto& site : sites) {
        SCOPED_TRACE(site.name);
        auto client = site.youku ? provider->youku : provider->youtube;
        auto idle = site.youku ? provider->youtube : provider->youku;
        provider->calls.clear();
        provider->overlaysMade.clear();
        // Chosen but not started: no overlay anywhere.
        client->current = itemOf(film.url);
        ASSERT_TRUE(client->current);
        reload();
        EXPECT_TRUE(overlaid().empty());
        EXPECT_TRUE(provider->overlaysMade.empty());

        // Started: one overlay, made once, handed to the client, on the film's cell only.
        client->uploading = true;
        reload();
        ASSERT_EQ(provider->overlaysMade.size(), 1u);
        const auto overlay = provider->overlaysMade[0];
        EXPECT_EQ(client->overlay, overlay);
        EXPECT_FALSE(idle->overlay);
        EXPECT_EQ(overlaid(), std::vector<std::string>{film.url});
        auto before = cellsByURL();
        ASSERT_TRUE(before.count(film.url));
        EXPECT_EQ(before[film.url]->subviews().back(), overlay->view()) << "on top of the item view";
        overlay->setUploadState(0);  // finished: the overlay stays on its item, showing it

        // A reload keeps it; a new picture shifts the items, so cells are reused for other items.
        reload();
        EXPECT_EQ(overlaid(), std::vector<std::string>{film.url});
        addPhoto(kZYRAlbumImportName, static_cast<std::uint8_t>(expectedItems * 20));
        ++expectedItems;
        album->updateAllContents();
        ASSERT_TRUE(waitFor([&] { return itemCount() == expectedItems; }));
        reload();
        auto after = cellsByURL();
        ASSERT_TRUE(after.count(film.url) && after.count(other.url));
        bool reused = false;
        for (const auto& [url, cell] : after)
            if (before.count(url) && before[url] != cell) reused = true;
        EXPECT_TRUE(reused) << "the items moved to other cells";
        EXPECT_EQ(overlaid(), std::vector<std::string>{film.url});
        EXPECT_EQ(provider->overlaysMade.size(), 1u) << "the client's overlay, no new one";
        EXPECT_EQ(after[film.url]->albumUploadView(), overlay);

        // The pilot cancels through the overlay: the site's order, then the forgotten upload leaves no overlay.
        auto fake = std::static_pointer_cast<FakeOverlay>(overlay);
        ASSERT_TRUE(fake->cancel);
        fake->cancel();
        EXPECT_EQ(provider->calls, site.cancelCalls);
        EXPECT_FALSE(client->overlay);
        reload();
        EXPECT_TRUE(overlaid().empty());
        // A cancel block of an upload already forgotten does nothing.
        provider->calls.clear();
        fake->cancel();
        EXPECT_TRUE(provider->calls.empty());
    }
}

// A cell reused for another film while the uploading film's own cell is away
// gives the running upload's overlay up: on it, it would tell of another film.
TEST_F(AlbumUploads, ACellReusedForAnotherFilmGivesTheRunningUploadsOverlayUp) {
    const auto film = addFilm(kZYRAlbumImportName, "upload_e");
    const auto other = addFilm(kZYRAlbumImportName, "upload_f");
    open(2);
    auto client = provider->youku;
    client->current = itemOf(film.url);
    client->uploading = true;
    reload();
    auto cells = cellsByURL();
    ASSERT_TRUE(cells.count(film.url));
    auto cell = cells[film.url];
    ASSERT_TRUE(carriesOverlay(*cell));
    auto style = cell->findStyleView();
    ASSERT_TRUE(style);
    style->setContentModel(itemOf(other.url));
    cell->initAlbumUploadView();
    EXPECT_FALSE(carriesOverlay(*cell));
    EXPECT_EQ(client->overlay, provider->overlaysMade.at(0)) << "the client keeps its overlay for the film's cell";
}

TEST_F(AlbumUploads, ResetUploadDataTakesTheOverlayOffAndAnotherUploadGetsANewOne) {
    const auto film = addFilm(kZYRAlbumImportName, "upload_c");
    const auto other = addFilm(kZYRAlbumImportName, "upload_d");
    open(2);
    auto youtube = provider->youtube;
    youtube->current = itemOf(film.url);
    youtube->uploading = true;
    reload();
    ASSERT_EQ(overlaid(), std::vector<std::string>{film.url});
    youtube->resetUploadData();
    reload();
    EXPECT_TRUE(overlaid().empty());

    // The next upload, of the other film at the other site: a fresh overlay on that film's cell only.
    auto youku = provider->youku;
    youku->current = itemOf(other.url);
    youku->uploading = true;
    reload();
    ASSERT_EQ(provider->overlaysMade.size(), 2u);
    EXPECT_EQ(youku->overlay, provider->overlaysMade[1]);
    EXPECT_EQ(overlaid(), std::vector<std::string>{other.url});
}

TEST_F(AlbumUploads, TheSecondSitesFailureShowsItsTextMarksTheOverlayFailedAndKeepsItOnTheFilm) {
    const auto film = addFilm(kZYRAlbumImportName, "upload_e");
    open(1);
    auto youku = provider->youku;
    youku->current = itemOf(film.url);
    youku->uploading = true;
    reload();
    ASSERT_EQ(provider->overlaysMade.size(), 1u);
    ASSERT_TRUE(youku->failure);
    struct Case {
        fnd::Dictionary failure;
        std::string message;
    };
    const Case cases[] = {
        {fnd::Dictionary{{"code", fnd::Value(1009)}, {"desc", fnd::Value("The token was refused.")}}, "The token was refused."},
        {fnd::Dictionary{{"code", fnd::Value(500)}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        provider->overlaysMade[0]->setUploadState(1);
        youku->failure(c.failure);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), ui::localizedString("youku_uploadFailed"));
        EXPECT_EQ(alert()->message(), c.message);
        ASSERT_EQ(alert()->numberOfButtons(), 1);
        EXPECT_EQ(alert()->buttonTitleAtIndex(0), ui::localizedString("OK"));
        EXPECT_EQ(provider->overlaysMade[0]->state, 2);
        layout();
        EXPECT_EQ(overlaid(), std::vector<std::string>{film.url}) << "the failed state stays on the film until dismissed";
        alert()->dismiss();
    }
}

}  // namespace albumUploadOverlayScreen
