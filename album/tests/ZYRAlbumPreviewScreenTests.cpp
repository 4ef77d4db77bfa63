// The album preview on the manual clock: pictures through the image cache's
// real library source over a fake library, the community's parts from a
// small fake provider and a share-sheet backend that keeps the sheet open
// until the test closes it. Also its page and its photo information panel.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "album/ZYRAlbumPreviewImageViewController.h"
#include "album/ZYRAlbumPreviewInfoModel.h"
#include "album/ZYRAlbumScrollPhotoView.h"
#include "album/ZYRPhotoInfoView.h"
#include "analytics/Analytics.h"
#include "av/MoviePlayerViewController.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "geo/MapView.h"
#include "imagecache/ImageCache.h"
#include "media/ZYRAlbumSharing.h"
#include "photos/PhotoLibrary.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/ShareSheet.h"
#include "ui/Strings.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace preview_screen_tests {

// The index goes into the id, so different items have different addresses, and the library can be
// told about them one by one.
std::string assetURL(int i) { return "assets-library://asset/asset.JPG?id=" + std::to_string(i) + "&ext=JPG"; }

// The phone's library as the image cache sees it: pictures of a given size
// per URL; unknown URLs have none.
class FakeAssetLibrary : public imagecache::AssetLibrary {
public:
    // The size registered here is the size of the picture handed out later. A test that wants a
    // load to fail simply leaves the address out.
    void add(const std::string& url, ui::Size points) {
        std::lock_guard<std::mutex> lock(mutex_);
        sizes_[url] = points;
    }
    std::optional<Asset> assetForURL(const std::string& url) override {
        // Counted before the map is consulted, so a lookup that finds nothing is counted as well.
        // The counter is atomic because it is raised outside the lock and read by the test.
        ++lookups;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sizes_.count(url)) return std::nullopt;
        return Asset{url, 0, nullptr};
    }
    ui::ImagePtr picture(const Asset& asset, imagecache::LocalAssetSize size) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Notes which size the cache asked for. The list is written under the lock but read by the
        // test without it, so read it only once the pictures have arrived.
        sizes.push_back(size);
        return ui::Image::solid(ui::Color(0.3, 0.5, 0.7, 1), sizes_[asset.url]);
    }
    std::atomic<int> lookups{0};
    std::vector<imagecache::LocalAssetSize> sizes;

private:
    std::mutex mutex_;
    std::map<std::string, ui::Size> sizes_;
};

// Keeps every sheet open until the test closes it.
class HoldingShareBackend : public ui::ShareSheetBackend {
public:
    void present(ui::ShareSheet& sheet, const ui::ShareOffer& offer) override {
        offers.push_back(offer);
        // The shared pointer keeps the sheet alive after the call returns, so a test can look at
        // its state later or finish it itself.
        sheets.push_back(sheet.shared_from_this());
    }
    std::vector<ui::ShareOffer> offers;
    std::vector<std::shared_ptr<ui::ShareSheet>> sheets;
};

// Stands for one video site in the share sheet. The type doubles as the title, and the activity
// only remembers the item, the presenter and whether its setup ran, so a test can read them back.
class FakeSiteActivity : public ZYRAlbumSiteActivity {
public:
    explicit FakeSiteActivity(std::string type) : type_(std::move(type)) {}
    std::string activityType() const override { return type_; }
    std::string activityTitle() const override { return type_; }
    void performActivity() override {}
    void setAssetModel(ZYRAlbumModelPtr model) override { model_ = std::move(model); }
    ZYRAlbumModelPtr assetModel() const override { return model_; }
    void setPresentingController(std::weak_ptr<ui::ViewController> controller) override { presenter = std::move(controller); }
    void setupUI() override { setUp = true; }
    std::weak_ptr<ui::ViewController> presenter;
    bool setUp = false;

private:
    std::string type_;
    ZYRAlbumModelPtr model_;
};

class FakeSharingProvider : public ZYRAlbumSharingProvider {
public:
    std::shared_ptr<ZYRAlbumSiteActivity> makeActivity(ZYRVideoSite site) override {
        auto a = std::make_shared<FakeSiteActivity>(site == ZYRVideoSite::Youku ? "youku" : "youtube");
        // The activities are kept in the order they were made, so the tests can inspect the same
        // objects the preview holds.
        activities.push_back(a);
        return a;
    }
    // No upload client and no overlay: these tests look at sharing and comments only.
    std::shared_ptr<ZYRAlbumUploadClient> uploadClient(ZYRVideoSite) override { return nullptr; }
    std::shared_ptr<ZYRAlbumUploadOverlay> makeUploadOverlay() override { return nullptr; }
    std::shared_ptr<ui::ViewController> makeCommentViewController() override {
        comments = std::make_shared<ui::ViewController>();
        // The comments panel is given a plain view of a known size, so the preview can place, show
        // and hide it like a real one.
        comments->setView(std::make_shared<ui::View>(ui::Rect{0, 0, 200, 300}));
        return comments;
    }
    std::vector<std::shared_ptr<FakeSiteActivity>> activities;
    std::shared_ptr<ui::ViewController> comments;
};

// The values set here come back in the panel checks: 0.004 is shown as 1/250, and 22.5 with the
// reference S becomes a latitude of -22.5. Only the plain video type gets the video asset type; a
// VideoPool item is marked as a photo there.
ZYRAlbumModelPtr photoItem(int i, bool local = true, unsigned type = ZYRAlbumContentTypePhoto) {
    auto item = std::make_shared<ZYRAlbumModel>();
    item->setContentUrl(assetURL(i));
    item->setImageName("IMG_" + std::to_string(1000 + i) + ".JPG");
    item->setIsLocalFile(local);
    item->setContentTypeEnum(type);
    item->setContentType(type == ZYRAlbumContentTypeVideo ? photos::kAssetTypeVideo : photos::kAssetTypePhoto);
    item->setExposureTime(0.004);
    item->setDeviceMake("Maker");
    item->setIsoSpeedRatings("100");
    fnd::Dictionary gps;
    gps["LatitudeRef"] = "S";
    gps["Latitude"] = 22.5;
    gps["LongitudeRef"] = "E";
    gps["Longitude"] = 113.9;
    fnd::Dictionary meta;
    meta["{GPS}"] = fnd::Value(std::move(gps));
    item->setMetaData(std::move(meta));
    return item;
}

class AlbumPreviewScreen : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        library = std::make_shared<FakeAssetLibrary>();
        images = std::make_shared<imagecache::ImageManager>();
        // The cache's own library source runs here on top of the fake library, so loading,
        // reporting and cancelling take the real path and only the pictures are made up.
        images->addSource(std::make_shared<imagecache::LocalAssetSource>(library));
        backend = std::make_shared<HoldingShareBackend>();
        ui::ShareSheet::setBackend(backend);
    }
    // The provider and the sheet backend are set for the whole process, so they are cleared after
    // each test. That covers the tests that set a provider in their own body.
    void TearDown() override {
        ZYRAlbumSharing::setProvider(nullptr);
        ui::ShareSheet::setBackend(nullptr);
        ScreenTest::TearDown();
    }

    // n library photos of 1000 x 500 pixels.
    std::vector<ZYRAlbumModelPtr> makeItems(int n) {
        std::vector<ZYRAlbumModelPtr> items;
        for (int i = 0; i < n; ++i) {
            items.push_back(photoItem(i));
            library->add(assetURL(i), {1000, 500});
        }
        return items;
    }
    // The order matters. The controller goes into the window first, so its pages take the size of
    // the screen chosen by the test; then it gets the items, and only then can it jump to one of
    // them. The jump takes the model itself, so the index must lie inside the list.
    std::shared_ptr<ZYRAlbumPreviewImageViewController> open(const std::vector<ZYRAlbumModelPtr>& items, int index) {
        auto vc = std::make_shared<ZYRAlbumPreviewImageViewController>(images);
        show(vc);
        vc->updateScrollViewDataSourceWithArray(items);
        vc->switchToSpecificPagePhotoModel(items[static_cast<std::size_t>(index)]);
        return vc;
    }
    // Waits for the picture loads' reports on the main queue.
    void waitForPictures(ZYRAlbumPreviewImageViewController& vc) {
        // A page without a loading process has had its report, whether a picture came or not, so
        // this wait also ends for a load that failed. On a timeout the assertion leaves only this
        // helper, and the test goes on.
        ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
            for (const auto& p : vc.visiblePages())
                if (p->loadingProcess()) return false;
            return true;
        }));
    }
    // The position is given in pages: 4.5 puts the left edge in the middle of page 4. The offset
    // is set without animation, so the tiling can be checked right after the call.
    void scrollTo(ZYRAlbumPreviewImageViewController& vc, double pages) {
        auto scroll = vc.photoScrollView();
        scroll->setContentOffset({pages * scroll->bounds().size.width, 0});
    }
    static std::vector<int> indices(const std::vector<ZYRAlbumScrollPhotoViewPtr>& pages) {
        std::vector<int> out;
        for (const auto& p : pages) out.push_back(p->index());
        // The order in which the preview holds its pages carries no meaning, so the indices are
        // sorted before they are compared.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<FakeAssetLibrary> library;
    std::shared_ptr<imagecache::ImageManager> images;
    std::shared_ptr<HoldingShareBackend> backend;
};

TEST_F(AlbumPreviewScreen, OpeningItemFiveOfTwelveShowsItAtOnceAndTheFirstScrollDoesNoTiling) {
    auto items = makeItems(12);
    auto vc = open(items, 5);
    auto scroll = vc->photoScrollView();
    ASSERT_TRUE(scroll);
    EXPECT_DOUBLE_EQ(scroll->contentSize().width, 12 * scroll->bounds().size.width);
    // Without animation: there already, and the jump's own scroll event tiled nothing.
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 5 * scroll->bounds().size.width);
    EXPECT_FALSE(vc->isSwitchToSpecificPagePhotoModel());
    // The offset lies exactly on a page boundary, where ordinary tiling would also bring in pages
    // 4 and 6. Having page 5 alone shows that the event caused by the jump was passed over.
    EXPECT_EQ(indices(vc->visiblePages()), std::vector<int>{5});
    ASSERT_TRUE(vc->currentPhotoView());
    EXPECT_EQ(vc->currentPhotoView()->index(), 5);
    EXPECT_EQ(vc->photoNameLabel()->text(), "IMG_1005.JPG");
    EXPECT_TRUE(vc->currentPhotoView()->loading());
    EXPECT_TRUE(vc->bottomBarView()->isHidden());  // a local file

    waitForPictures(*vc);
    const auto& page = vc->currentPhotoView();
    EXPECT_FALSE(page->loading());
    ASSERT_TRUE(page->image());
    EXPECT_FALSE(page->isVideo());
    EXPECT_EQ(library->sizes.front(), imagecache::LocalAssetSize::FullResolution);
    // The picture is 1000 points wide and the page 667, so the fitted scale is 667 / 1000 = 0.667.
    EXPECT_DOUBLE_EQ(page->zoomScale(), 667.0 / 1000);

    // A real scroll tiles the neighbour it uncovers.
    scrollTo(*vc, 5.1);
    EXPECT_EQ(indices(vc->visiblePages()), (std::vector<int>{5, 6}));
}

// The counts follow from reuse. Pages 0 and 1 go out of sight and three are needed at offset 3, so
// both are taken again and one is made. Then pages 2 to 4 leave and two are needed at 8.5, so one
// stays in the pool.
TEST_F(AlbumPreviewScreen, PagesOutsideTheBoundsAreRecycledWithoutTheirPictures) {
    auto items = makeItems(12);
    auto vc = open(items, 0);
    scrollTo(*vc, 0.2);
    EXPECT_EQ(indices(vc->visiblePages()), (std::vector<int>{0, 1}));
    waitForPictures(*vc);
    scrollTo(*vc, 3);  // exactly on a page: one on each side
    EXPECT_EQ(indices(vc->visiblePages()), (std::vector<int>{2, 3, 4}));
    ASSERT_EQ(vc->recycledPages().size(), 0u);  // the two old pages were reused for new indices
    scrollTo(*vc, 8.5);
    EXPECT_EQ(indices(vc->visiblePages()), (std::vector<int>{8, 9}));
    for (const auto& p : vc->recycledPages()) {
        EXPECT_FALSE(p->image());
        EXPECT_FALSE(p->loadingProcess());
        EXPECT_FALSE(p->superview());
    }
    EXPECT_EQ(vc->recycledPages().size(), 1u);
    // The memory warning empties the pool only; the pages on screen stay and still get their
    // pictures, as the last check shows.
    vc->didReceiveMemoryWarning();
    EXPECT_TRUE(vc->recycledPages().empty());
    waitForPictures(*vc);
    for (const auto& p : vc->visiblePages()) EXPECT_TRUE(p->image()) << p->index();
}

TEST_F(AlbumPreviewScreen, HalfWayAnnouncesTheNextPage) {
    auto items = makeItems(12);
    auto vc = open(items, 2);
    scrollTo(*vc, 4.5);
    ASSERT_TRUE(vc->currentPhotoView());
    // 4.5 rounds up, so page 5 is announced, and the name in the top bar and the current page
    // follow it. A little less, 4.49, goes back to page 4.
    EXPECT_EQ(vc->lastAnnouncedPage(), 5);
    EXPECT_EQ(vc->currentPhotoView()->index(), 5);
    EXPECT_EQ(vc->photoNameLabel()->text(), "IMG_1005.JPG");
    scrollTo(*vc, 4.49);
    EXPECT_EQ(vc->currentPhotoView()->index(), 4);
    // A new opening on an earlier page, then a scroll back to the last one announced.
    vc->switchToSpecificPagePhotoModel(items[7]);
    scrollTo(*vc, 4);
    EXPECT_EQ(vc->currentPhotoView()->index(), 4);
}

// The panels share one rule, that at most one is open, and the test walks through it: share, then
// info, then comments, then a scroll that closes the last. The shown flags change at once, while
// the views need the animation to finish.
TEST_F(AlbumPreviewScreen, PanelsCloseEachOtherAndAnyScrollClosesThem) {
    auto provider = std::make_shared<FakeSharingProvider>();
    // The provider has to be in place before the preview opens, since the preview builds its
    // activities and the comments panel from it. Both are checked right after the opening.
    ZYRAlbumSharing::setProvider(provider);
    // Created before the first tap, so it catches the events of all the buttons pressed below.
    analytics::RecordingSink events;
    auto items = makeItems(4);
    auto vc = open(items, 1);
    ASSERT_TRUE(vc->photoInfoView());
    ASSERT_TRUE(vc->commentViewController());
    EXPECT_TRUE(vc->photoInfoView()->isHidden());
    EXPECT_TRUE(vc->commentViewController()->view()->isHidden());
    for (const auto& a : provider->activities) EXPECT_TRUE(a->setUp);

    tap(*vc->topShareButton());
    ASSERT_TRUE(vc->isShownShareView());
    ASSERT_EQ(backend->sheets.size(), 1u);
    EXPECT_TRUE(backend->sheets[0]->isPresented());
    EXPECT_TRUE(backend->offers[0].activityTypes.empty());  // a photo: no video sites
    ASSERT_EQ(backend->offers[0].items.size(), 1u);
    EXPECT_EQ(backend->offers[0].items[0].url, assetURL(1));

    // Photo info while the sheet is open: the sheet goes, the panel comes, filled.
    tap(*vc->topInfoButton());
    EXPECT_FALSE(vc->isShownShareView());
    EXPECT_FALSE(backend->sheets[0]->isPresented());
    EXPECT_TRUE(vc->isShownPhotoInfoView());
    EXPECT_FALSE(vc->photoInfoView()->isHidden());
    // The panel fades in, so its alpha is read only after the animations have run out. The hidden
    // flag is already off before that.
    settle();
    EXPECT_DOUBLE_EQ(vc->photoInfoView()->alpha(), 1);
    EXPECT_EQ(vc->photoInfoView()->exposureTimeLabel()->text(), "1/250");
    EXPECT_EQ(vc->photoInfoView()->deviceMakeLabel()->text(), "Maker");

    vc->commentButtonAction();  // the button belongs to items that are not local files
    EXPECT_FALSE(vc->isShownPhotoInfoView());
    EXPECT_TRUE(vc->isShownCommentView());
    settle();
    // A closing panel is hidden at the end of its animation, which is why this check waits for
    // settle while the flag above did not.
    EXPECT_TRUE(vc->photoInfoView()->isHidden());
    EXPECT_FALSE(vc->commentViewController()->view()->isHidden());

    // Any scroll closes the open panel.
    scrollTo(*vc, 1.2);
    EXPECT_FALSE(vc->isShownCommentView());
    settle();
    EXPECT_TRUE(vc->commentViewController()->view()->isHidden());

    bool sawShare = false, sawInfo = false;
    for (const auto& e : events.events()) {
        // The results are gathered with or, so other events and their order do not matter.
        sawShare |= e.name == "UserCenter_AlbumPreview_TopBarView_Button_Share";
        sawInfo |= e.name == "UserCenter_AlbumPreview_TopBarView_Button_PhotoInfo";
    }
    EXPECT_TRUE(sawShare && sawInfo);
}

TEST_F(AlbumPreviewScreen, ClosingTheSheetLetsTheNextTapOpenItAndAVideoOffersBothSites) {
    auto provider = std::make_shared<FakeSharingProvider>();
    ZYRAlbumSharing::setProvider(provider);
    std::vector<ZYRAlbumModelPtr> items{photoItem(0, true, ZYRAlbumContentTypeVideo)};
    // The item is a video, but its still picture comes from the library like a photo's, so the
    // address has to be registered as well.
    library->add(assetURL(0), {640, 360});
    auto vc = open(items, 0);
    tap(*vc->topShareButton());
    ASSERT_EQ(backend->offers.size(), 1u);
    EXPECT_EQ(backend->offers[0].activityTypes, (std::vector<std::string>{"youku", "youtube"}));
    // The two activities must hold the very item being shown, as they have no other way to learn
    // what to share.
    for (const auto& a : provider->activities) EXPECT_EQ(a->assetModel(), items[0]);
    // Finishing without a chosen activity has to clear the shown flag. If the flag stayed set, the
    // next tap would count as a closing one and no second offer would be made.
    backend->sheets[0]->finish(std::nullopt);  // the pilot closes it
    EXPECT_FALSE(vc->isShownShareView());
    tap(*vc->topShareButton());
    EXPECT_EQ(backend->offers.size(), 2u);
    EXPECT_TRUE(vc->isShownShareView());
}

// The three items cover a local photo, a local video and an item that is not a local file. The
// bars must be set anew whenever another page is announced, so the test scrolls through the items
// instead of opening a preview for each.
TEST_F(AlbumPreviewScreen, TheTopBarPerItem) {
    library->add(assetURL(0), {640, 360});
    library->add(assetURL(1), {640, 360});
    library->add(assetURL(2), {640, 360});
    std::vector<ZYRAlbumModelPtr> items{photoItem(0), photoItem(1, true, ZYRAlbumContentTypeVideo),
                                        photoItem(2, false, ZYRAlbumContentTypeVideoPool)};
    auto vc = open(items, 0);
    EXPECT_FALSE(vc->topInfoButton()->isHidden());
    EXPECT_TRUE(vc->topClipButton()->isHidden());
    EXPECT_TRUE(vc->topCommentsButton()->isHidden());
    EXPECT_TRUE(vc->topDownloadButton()->isHidden());
    // A scroll of 0.2 still rounds to page 0, so it only brings the neighbour in. The next one, to
    // 1, announces it and changes the bar.
    scrollTo(*vc, 0.2);
    scrollTo(*vc, 1);
    EXPECT_TRUE(vc->topInfoButton()->isHidden());  // a local video
    EXPECT_TRUE(vc->topClipButton()->isHidden());
    scrollTo(*vc, 2);
    EXPECT_FALSE(vc->topInfoButton()->isHidden());
    EXPECT_FALSE(vc->bottomBarView()->isHidden());  // not a local file
    EXPECT_FALSE(vc->topCommentsButton()->isHidden());
    EXPECT_FALSE(vc->topDownloadButton()->isHidden());
    EXPECT_TRUE(vc->topClipButton()->isHidden());
}

TEST_F(AlbumPreviewScreen, APictureThatFailsLeavesItsPageLoading) {
    std::vector<ZYRAlbumModelPtr> items{photoItem(40)};  // the library does not know it
    auto vc = open(items, 0);
    const auto page = vc->currentPhotoView();
    ASSERT_TRUE(page->loadingProcess());
    // The load has ended when this returns, though without a picture. The page must stay in its
    // loading state with the indicator showing, and the single lookup shows that nothing is tried
    // again.
    waitForPictures(*vc);
    EXPECT_EQ(library->lookups.load(), 1);
    EXPECT_TRUE(page->loading());
    EXPECT_FALSE(page->isUserInteractionEnabled());
    EXPECT_FALSE(page->loadingIndicator()->isHidden());
    EXPECT_FALSE(page->image());
}

TEST_F(AlbumPreviewScreen, APendingPictureReachesNoPreviewThatIsGone) {
    auto items = makeItems(3);
    std::weak_ptr<ZYRAlbumPreviewImageViewController> weak;
    {
        // The block ends the test's own hold on the preview, and showing another controller ends
        // the window's. If the weak pointer then expires, neither the pending loads nor the pages
        // keep the preview alive.
        auto vc = open(items, 1);
        weak = vc;
        show(std::make_shared<ui::ViewController>());  // the window lets go of it
    }
    EXPECT_TRUE(weak.expired());
    // The loads are given up to a second to end, so that a late report would arrive while the test
    // is still watching. The result of the wait is not checked.
    fnd::testing::pumpMainUntil([&] { return images->runningCount() == 0; }, 1.0);
    step(0.1);
}

TEST_F(AlbumPreviewScreen, ATapHidesAndShowsTheBarsAndBackClosesThePreview) {
    auto items = makeItems(2);
    auto vc = open(items, 0);
    auto top = vc->topBarView();
    // Read while the bar is still in place. Hidden, the bar lies exactly its own height above the
    // screen, at y = -height.
    const double height = top->frame().size.height;
    vc->hideOrShowBarView();
    settle();
    EXPECT_TRUE(vc->isEnterFullScreenMode());
    EXPECT_DOUBLE_EQ(top->frame().origin.y, -height);
    // This time the toggle comes from a touch in the middle of the picture instead of a direct
    // call, which also covers the tap recogniser.
    tap(centerOf(*vc->photoScrollView()));
    settle();
    EXPECT_FALSE(vc->isEnterFullScreenMode());
    EXPECT_DOUBLE_EQ(top->frame().origin.y, 0);

    int willClose = 0, didClose = 0;
    vc->setWillCloseAction([&] { ++willClose; });
    vc->setDidCloseAction([&] { ++didClose; });
    // The bars are hidden once more before closing, so that the checks below can tell the bars'
    // position, which is restored, from the mode, which is not.
    vc->hideOrShowBarView();
    settle();
    vc->backButtonAction();
    // The first callback runs inside the back action, the second only when the closing animation
    // is over. The preview is hidden by then, not destroyed, so it can be opened again.
    EXPECT_EQ(willClose, 1);
    settle();
    EXPECT_EQ(didClose, 1);
    EXPECT_TRUE(vc->view()->isHidden());
    EXPECT_DOUBLE_EQ(top->frame().origin.y, 0);  // the bars are back for the next opening
    EXPECT_TRUE(vc->isEnterFullScreenMode());    // the mode itself keeps its value
}

TEST_F(AlbumPreviewScreen, OnThePadTheBarsLeavingAreAnnouncedAndTheSheetIsAPopover) {
    setScreenType(ui::ScreenType::IPad);
    std::vector<std::string> posted;
    fnd::Observation hidden = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRAlbumPreviewImageViewController::kStatusBarHiddenNotification,
        [&](const fnd::Notification& n) { posted.push_back(n.name); });
    fnd::Observation shown = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRAlbumPreviewImageViewController::kStatusBarShownNotification,
        [&](const fnd::Notification& n) { posted.push_back(n.name); });
    auto vc = open(makeItems(2), 0);
    ASSERT_TRUE(vc->photoInfoView());
    // On the pad the panel is flush with the right edge of the view.
    EXPECT_EQ(vc->photoInfoView()->frame().origin.x + vc->photoInfoView()->frame().size.width,
              vc->view()->bounds().size.width);
    // Two calls in a row hide and show the bars again. The two notifications must be there before
    // settle, so they are posted with the call and do not wait for the animation.
    vc->hideOrShowBarView();
    vc->hideOrShowBarView();
    EXPECT_EQ(posted, (std::vector<std::string>{ZYRAlbumPreviewImageViewController::kStatusBarHiddenNotification,
                                                ZYRAlbumPreviewImageViewController::kStatusBarShownNotification}));
    settle();
    tap(*vc->topShareButton());
    ASSERT_EQ(backend->offers.size(), 1u);
    const auto& sheet = backend->offers[0].presentation;
    EXPECT_TRUE(sheet.popover);
    EXPECT_EQ(sheet.permittedArrowDirections, unsigned(ui::PopoverArrowDirectionUp));
    // The popover points at the button, so the rectangle has to be in window coordinates; the
    // button's frame inside the bar would put it in the wrong place.
    EXPECT_EQ(sheet.sourceRectInWindow, frameInWindow(*vc->topShareButton()));
}

// The layout for this screen class has no name, so no information panel is loaded, and without a
// provider there are no comments either. The two buttons and the scroll must then cope with panels
// that do not exist.
TEST_F(AlbumPreviewScreen, ScreensWithoutAPanelOpenNothingFromTheInfoButton) {
    setScreenType(ui::ScreenType::IPhone4);
    auto vc = open(makeItems(2), 0);
    EXPECT_FALSE(vc->photoInfoView());
    tap(*vc->topInfoButton());
    settle();
    EXPECT_FALSE(vc->commentViewController());  // no provider: no comments panel
    tap(*vc->topCommentsButton());
    scrollTo(*vc, 0.5);
}

// Two libraries are involved. The page takes its still from the fake one, while the player looks
// the address up in photos::Library to find the file, so the asset is written there for real and
// its address registered in both.
TEST_F(AlbumPreviewScreen, PlayingALibraryFilmPresentsThePlayerOnItsFile) {
    fnd::OptionalError error;
    auto asset = photos::Library::shared()->writeImageData(ui::Image::solid(ui::Color::white(), {8, 8})->pngData(),
                                                           "PNG", &error);
    ASSERT_TRUE(asset);
    auto film = photoItem(0, true, ZYRAlbumContentTypeVideo);
    film->setContentUrl(asset->url);
    library->add(asset->url, {640, 360});
    auto vc = open({film}, 0);
    waitForPictures(*vc);
    const auto& page = vc->currentPhotoView();
    ASSERT_TRUE(page->isVideo());
    ASSERT_TRUE(page->videoButton());
    EXPECT_FALSE(page->videoButton()->isHidden());
    // With both limits equal, a video page cannot be zoomed.
    EXPECT_DOUBLE_EQ(page->maximumZoomScale(), page->minimumZoomScale());
    tap(*page->videoButton());
    auto player = std::dynamic_pointer_cast<av::MoviePlayerViewController>(vc->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->url(), asset->path);
    EXPECT_EQ(player->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
}

// The address is known to the fake library, so the still loads, but it was not written to
// photos::Library. The play action finds no file and must present nothing.
TEST_F(AlbumPreviewScreen, AFilmTheLibraryDoesNotKnowPlaysNothing) {
    auto film = photoItem(0, true, ZYRAlbumContentTypeVideo);
    library->add(assetURL(0), {640, 360});
    auto vc = open({film}, 0);
    waitForPictures(*vc);
    vc->videoPlayButtonAction(*vc->currentPhotoView());
    EXPECT_FALSE(vc->presentedViewController());
}

TEST_F(AlbumPreviewScreen, TheLayoutOnPhoneAndPadScreens) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        setScreenType(type);
        auto items = makeItems(2);
        // The item is made a community picture because that shows the comments and download
        // buttons too, and the long name puts the bar under the most pressure for space.
        items[1]->setIsLocalFile(false);
        items[1]->setImageName("A picture with a long name from the community.JPG");
        auto vc = open(items, 1);
        waitForPictures(*vc);
        vc->photoInfoButtonAction();
        settle();
        const ui::Rect screen = window().bounds();
        std::vector<ui::Rect> shown;
        for (const auto& v : vc->topBarView()->findAll([](const ui::View& v) {
                 return dynamic_cast<const ui::Button*>(&v) && !v.isHidden();
             })) {
            const ui::Rect r = frameInWindow(*v);
            EXPECT_TRUE(screen.contains(r)) << v->accessibilityIdentifier();
            // A button is compared with those already accepted, so after the loop each pair has
            // been checked once. The rectangles are in window coordinates because the buttons may
            // lie in different parent views.
            for (const auto& o : shown) EXPECT_FALSE(o.intersects(r)) << v->accessibilityIdentifier();
            shown.push_back(r);
        }
        EXPECT_EQ(shown.size(), 5u);  // back, comments, download, info, share; the clip button hidden
        if (auto panel = vc->photoInfoView()) {
            EXPECT_TRUE(screen.contains(frameInWindow(*panel)));
            EXPECT_FALSE(panel->isHidden());
        }
        render();
        // The number of the screen type goes into the name, so the three screens do not overwrite
        // one another's picture.
        writeScreenshot("album-preview-" + std::to_string(static_cast<int>(type)));
    }
}

// ---- The page

class AlbumPhotoPage : public ui::testing::ScreenTest {
protected:
    // A page on its own, without the preview around it. All the scales expected below follow from
    // its size of 320 by 568.
    std::shared_ptr<ZYRAlbumScrollPhotoView> page = std::make_shared<ZYRAlbumScrollPhotoView>(ui::Rect{0, 0, 320, 568});
    static ui::ImagePtr picture(double w, double h) { return ui::Image::solid(ui::Color::white(), {w, h}, 0.1); }
    // A complete pinch at the page's centre. The scale is a factor on the current zoom and may
    // leave the permitted range while the fingers are down, so the clock is moved on before a test
    // reads the result.
    void pinch(double scale) {
        page->pinchBegan({160, 284});
        page->pinchChanged(scale, {160, 284});
        page->pinchEnded();
        step(1);  // the bounce back into the range
    }
};

TEST_F(AlbumPhotoPage, ALargePictureStartsFittedAndZoomsUpToOne) {
    page->setImage(picture(4000, 3000));
    EXPECT_DOUBLE_EQ(page->imageMinZoomScale(), 0.08);
    EXPECT_DOUBLE_EQ(page->imageMaxZoomScale(), 1);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 0.08);
    EXPECT_DOUBLE_EQ(page->minimumZoomScale(), 0.08);
    EXPECT_DOUBLE_EQ(page->maximumZoomScale(), 1);
    // 320 x 240 in the middle of the page.
    EXPECT_NEAR(page->imageView()->frame().origin.y, (568 - 240) / 2.0, 1e-9);
    // The pinch asks for 0.08 * 100 = 8, and the page settles at its maximum of 1.
    pinch(100);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
}

// The fitted scale is 320 / 100 = 3.2, which makes the picture 320 by 160 and puts it at y = (568
// - 160) / 2 = 204. With the limits crossed the minimum has to win; limiting to the maximum last
// would shrink the picture to its own size.
TEST_F(AlbumPhotoPage, ASmallPictureStaysFittedThoughItsMinimumIsAboveItsMaximum) {
    page->setImage(picture(100, 50));
    EXPECT_DOUBLE_EQ(page->imageMinZoomScale(), 3.2);
    EXPECT_DOUBLE_EQ(page->imageMaxZoomScale(), 1);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 3.2);
    const ui::Rect fitted{0, (568 - 160) / 2.0, 320, 160};
    EXPECT_EQ(page->imageView()->frame(), fitted);
    // The two pinches ask for 3.2 * 0.2 = 0.64 and 3.2 * 5 = 16. Neither end holds, and the page
    // returns to 3.2.
    for (double s : {0.2, 5.0}) {
        pinch(s);
        EXPECT_DOUBLE_EQ(page->zoomScale(), 3.2) << s;
    }
    // Setting the scale directly must obey the same rule as a pinch, though 1 is the page's
    // nominal maximum.
    page->setZoomScale(1);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 3.2);
    EXPECT_EQ(page->imageView()->frame(), fitted);
}

TEST_F(AlbumPhotoPage, AVideoPageCannotZoomAndItsButtonAsksTheDelegate) {
    struct Delegate : ZYRAlbumScrollPhotoViewDelegate {
        int plays = 0;
        void videoPlayButtonAction(ZYRAlbumScrollPhotoView&) override { ++plays; }
    };
    // The test holds the delegate by a shared pointer until its end, so the page can still reach
    // it when the button action runs.
    auto delegate = std::make_shared<Delegate>();
    page->setActionDelegate(delegate);
    page->setIsVideo(true);
    page->setImage(picture(4000, 3000));
    // The flag was set before the picture came, so setImage has to take it into account and lower
    // the maximum to the fitted 0.08.
    EXPECT_DOUBLE_EQ(page->maximumZoomScale(), 0.08);
    pinch(10);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 0.08);
    ASSERT_TRUE(page->videoButton());
    EXPECT_EQ(page->videoButton()->frame().size, (ui::Size{109, 109}));
    EXPECT_EQ(page->videoButton()->center(), (ui::Point{160, 284}));
    page->videoPlayButton();
    EXPECT_EQ(delegate->plays, 1);
    page->setIsVideo(false);
    EXPECT_TRUE(page->videoButton()->isHidden());
    // Clearing the flag with the picture in place must raise the limit again, so the range is
    // worked out anew on a change of the flag as well as on a new picture.
    EXPECT_DOUBLE_EQ(page->maximumZoomScale(), 1);
}

// The page is first put into a state that differs from a fresh one: a video, loading, and with a
// zoomed range. Taking the picture away must undo all of it, because a recycled page is reused for
// other items.
TEST_F(AlbumPhotoPage, NoPictureResetsThePage) {
    page->setIsVideo(true);
    page->setLoading(true);
    page->setImage(picture(4000, 3000));
    page->setImage(nullptr);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
    EXPECT_DOUBLE_EQ(page->minimumZoomScale(), 1);
    EXPECT_DOUBLE_EQ(page->maximumZoomScale(), 1);
    EXPECT_DOUBLE_EQ(page->imageMinZoomScale(), 1);
    EXPECT_FALSE(page->loading());
    EXPECT_FALSE(page->isVideo());
    EXPECT_TRUE(page->loadingIndicator()->isHidden());
    // The content falls back to the size of the page, so there is nothing to scroll while no
    // picture is there.
    EXPECT_EQ(page->contentSize(), (ui::Size{320, 568}));
    EXPECT_FALSE(page->imageView()->image());
}

// ---- The photo information panel

class PhotoInfoPanel : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Registered before a test loads a panel, since these tests have no preview controller
        // that could have done it for them.
        ZYRRegisterAlbumPreviewClasses();
    }
};

// The layout name decides whether there is a panel: an empty name makes load return null. A screen
// class without a layout is a normal case that callers must expect.
TEST_F(PhotoInfoPanel, APanelPerScreenClass) {
    struct Case {
        ui::ScreenType type;
        const char* layout;
    } cases[] = {{ui::ScreenType::IPad, "ZYRPhotoInfoView_iPad"},
                 {ui::ScreenType::IPhone5, "ZYRPhotoInfoView_iPhone5"},
                 {ui::ScreenType::IPhone6, "ZYRPhotoInfoView_iPhone6"},
                 {ui::ScreenType::IPhone6Plus, "ZYRPhotoInfoView_iPhone6+"},
                 {ui::ScreenType::IPhone4, ""},
                 {ui::ScreenType::Unknown, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(ZYRPhotoInfoView::layoutNameFor(c.type), c.layout);
        auto panel = ZYRPhotoInfoView::load(c.type);
        // The expected side is true when the layout name is not empty, so the assertion covers
        // both directions, and the next line may skip the cases without a panel.
        ASSERT_EQ(panel != nullptr, *c.layout != 0);
        if (!panel) continue;
        ASSERT_TRUE(panel->locationMapView() && panel->exposureTimeLabel() && panel->titleLocation());
        EXPECT_EQ(panel->exposureTimeLabel()->accessibilityIdentifier(), "photoInfoExposure");
        EXPECT_EQ(panel->titleLocation()->text(), ui::localizedString("album_photoinfoview_location"));
        // Equal widths mean that the content scrolls up and down only.
        EXPECT_EQ(panel->contentScrollView()->contentSize().width, panel->contentScrollView()->bounds().size.width);
        EXPECT_GT(panel->contentScrollView()->contentSize().height, 0);
    }
}

// One panel is filled several times, so that values left over from an earlier item would show.
TEST_F(PhotoInfoPanel, TextsAndThePlaceOnTheMap) {
    auto panel = ZYRPhotoInfoView::load(ui::ScreenType::IPhone6);
    ASSERT_TRUE(panel);
    showView(panel);
    auto item = photoItem(0);
    item->setPixelXDimension(4000);
    item->setPixelYDimension(3000);
    // Replaces the 0.004 that photoItem sets, so the text must switch from a fraction to seconds.
    item->setExposureTime(2.5);
    panel->updateInfoViewWithAlbumDataModel(*item);
    EXPECT_EQ(panel->dimensionsLabel()->text(), "4000 x 3000");
    EXPECT_EQ(panel->exposureTimeLabel()->text(), "2.5\"");
    EXPECT_EQ(panel->isoLabel()->text(), "100");
    auto map = panel->locationMapView();
    EXPECT_FALSE(map->isHidden());
    EXPECT_FALSE(panel->titleLocation()->isHidden());
    EXPECT_DOUBLE_EQ(panel->coordinate().latitude, -22.5);
    EXPECT_DOUBLE_EQ(panel->coordinate().longitude, 113.9);
    ASSERT_EQ(map->annotations().size(), 1u);
    // The mark on the map has to be the panel's own annotation, the one it takes off again when an
    // item has no place.
    EXPECT_EQ(map->annotations()[0], panel->annotation());
    EXPECT_TRUE(panel->annotation()->title().empty());
    EXPECT_NEAR(map->centerCoordinate().latitude, -22.5, 1e-6);
    panel->updateInfoViewWithAlbumDataModel(*item);  // the same place again: still one mark
    EXPECT_EQ(map->annotations().size(), 1u);

    // The community variant leaves the map as it is.
    panel->updateInfoViewWithCreateZYRPhotoModel({"2015-03-02T10:00:00", "Maker 2", "Cam 2"});
    EXPECT_EQ(panel->createdDateLabel()->text(), "2015-03-02");
    EXPECT_EQ(panel->deviceModelLabel()->text(), "Cam 2");
    EXPECT_EQ(panel->dimensionsLabel()->text(), "");
    EXPECT_EQ(panel->exposureTimeLabel()->text(), "");
    EXPECT_FALSE(map->isHidden());

    auto noPlace = photoItem(1);
    noPlace->setMetaData({});
    // The width alone is not enough for a dimensions text, and the label has to be emptied again.
    noPlace->setPixelYDimension(std::nullopt);
    noPlace->setPixelXDimension(4000);
    noPlace->setExposureTime(std::nullopt);
    panel->updateInfoViewWithAlbumDataModel(*noPlace);
    EXPECT_TRUE(map->isHidden());
    EXPECT_TRUE(panel->titleLocation()->isHidden());
    // Hiding the map is not enough: the old mark must go as well, or it would be back at the wrong
    // place when the map is next shown.
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_EQ(panel->dimensionsLabel()->text(), "");
    EXPECT_EQ(panel->exposureTimeLabel()->text(), "");
}

// The map's frame follows from the panel's size of 320 by 600. It begins 8 points below the title
// and keeps 15 points free at the sides and the bottom, so it is 320 - 2 * 15 = 290 wide and takes
// up the height that is left.
TEST_F(PhotoInfoPanel, OnThePadTheMapFillsTheRestBelowTheLocationTitle) {
    auto panel = ZYRPhotoInfoView::load(ui::ScreenType::IPad);
    ASSERT_TRUE(panel);
    panel->setFrame({{704, 44}, {320, 600}});
    const ui::Rect title = panel->titleLocation()->frame();
    const double y = title.origin.y + title.size.height + 8;
    EXPECT_EQ(panel->locationMapView()->frame(), (ui::Rect{15, y, 290, 600 - y - 15}));
}

}  // namespace preview_screen_tests
