// The academy's views on the manual clock: the row's left fade, the manual
// cover's states and progress ring, the video thumbnail's loading state and
// the banner's default texts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "community/academy/ZYRAdBannerView.h"
#include "community/academy/ZYRCollegeCollectionView.h"
#include "community/academy/ZYRCollegeContentView.h"
#include "community/academy/ZYRCollegeDocumentThumbnailView.h"
#include "community/academy/ZYRCollegeVideoThumbnailView.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace zyr_college_views_tests {

// Shared fixture for the view tests. It registers the academy view classes before each test and
// supplies two helpers: one builds a manual in a chosen state, the other puts that manual on
// screen in a cover view. Tests then move the manual clock themselves, with step() to stop partway
// through an animation and settle() to let it finish.
class CollegeViewsTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ui::testing::ScreenTest::SetUp();
        // Runs after the base set-up and before any test body, so every ZYRView::create in the
        // tests finds the classes already registered.
        ZYRRegisterCollegeViewClasses();
    }

    // Without a cover the thumbnail is left unset rather than given an empty image, which is what
    // makes the view fall back to its placeholder. Guid and description are the same for every
    // manual, so tests differ only in status and cover.
    static ZYRCollegeDocumentModelPtr manual(std::uint32_t status, bool cover) {
        auto doc = std::make_shared<ZYRCollegeDocumentModel>();
        doc->setGuid(7);
        doc->setLocalizedDesc("Quick start guide");
        doc->setStatus(status);
        if (cover) doc->setThumbnailImage(ui::Image::solid(ui::Color::red(), {116, 165}));
        return doc;
    }

    std::shared_ptr<ZYRCollegeDocumentThumbnailView> shownCover(const ZYRCollegeDocumentModelPtr& doc) {
        auto view = ZYRView::create<ZYRCollegeDocumentThumbnailView>();
        // A non-fatal check, because gtest's ASSERT macros return void and cannot be used in a
        // function that returns a value. The null return passes the failure on, so callers must
        // assert the result before using it.
        EXPECT_TRUE(view) << ZYRView::lastLayoutError();
        if (!view) return nullptr;
        showView(view);
        // The model is applied once the view is on screen, and the layout pass follows, so callers
        // read final frames and not those from before layout.
        view->updateWithModel(doc);
        layout();
        return view;
    }
};

// Stands in as the delegate of both thumbnail kinds. It stores one entry per call, so a test can
// check that a tap arrived exactly once, from which view and with which model.
class TapRecorder : public ZYRCollegeDocumentCellDelegate, public ZYRCollegeVideoCellDelegate {
public:
    void tapOnDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view,
                  const ZYRCollegeDocumentModelPtr& model) override {
        docTaps.push_back(view.get());
        lastDoc = model;
    }
    void tapOnVideo(const std::shared_ptr<ZYRCollegeVideoThumbnailView>& view,
                    const ZYRCollegeContentModelPtr& model) override {
        videoTaps.push_back(view.get());
        lastVideo = model;
    }
    // The views are kept as bare addresses for identity checks only; they hold no ownership and
    // must not be dereferenced. The models below are shared pointers and stay alive with the
    // recorder.
    std::vector<const void*> docTaps, videoTaps;
    ZYRCollegeDocumentModelPtr lastDoc;
    ZYRCollegeContentModelPtr lastVideo;
};

TEST_F(CollegeViewsTest, PageLoadsItsRowsBannerAndSimulatorArea) {
    auto page = ZYRView::create<ZYRCollegeContentView>();
    ASSERT_TRUE(page) << ZYRView::lastLayoutError();
    EXPECT_TRUE(page->adBannerView());
    ASSERT_TRUE(page->docmentView());
    ASSERT_TRUE(page->videoView());
    EXPECT_TRUE(page->flightSimLabel());
    EXPECT_TRUE(page->flightSimContentView());
    ASSERT_TRUE(page->contentView());
    // The loaded content has to fill the page exactly, and the flexible width checked next lets
    // the page follow its parent's width.
    EXPECT_EQ(page->contentView()->frame(), page->bounds());
    EXPECT_TRUE(page->autoresizingMask() & ui::FlexibleWidth);
    // The nested rows loaded their own layouts and registered their cell.
    for (const auto& row : {page->docmentView(), page->videoView()}) {
        ASSERT_TRUE(row->collectionView());
        EXPECT_TRUE(row->flowLayout());
        EXPECT_TRUE(row->collectionContainer());
        EXPECT_TRUE(row->titleLabel());
    }
}

TEST_F(CollegeViewsTest, LeftFadeShowsAboveOffsetZeroAndMovesOutAtZero) {
    auto row = ZYRView::create<ZYRCollegeCollectionView>();
    ASSERT_TRUE(row) << ZYRView::lastLayoutError();
    row->setFrame({0, 0, 400, 240});
    showView(row);
    // The fade is opt-in. The next test leaves this flag alone and expects no mask at any offset.
    row->setGrandintOnLeft(true);
    std::vector<std::shared_ptr<ui::View>> views;
    // Six items of 130 points need at least 780 points in a 400-point row, so the offset of 200
    // used below is a real scroll position.
    for (int i = 0; i < 6; ++i) views.push_back(std::make_shared<ui::View>(ui::Rect{0, 0, 130, 200}));
    row->flowLayout()->setItemSize({130, 200});
    row->updateContents(views);
    layout();
    auto cv = row->collectionView();
    // Read after layout(), since the mask height is derived from the collection view's final
    // height.
    const double h2 = 2 * cv->bounds().height();

    EXPECT_FALSE(row->gradientLayer());  // made on first use
    // Half a point is enough: the fade depends on the offset being above zero, not on a minimum
    // distance.
    cv->setContentOffset({0.5, 0});
    // The callback is called directly, so the check does not depend on whether setting the offset
    // in code notifies the row.
    row->scrollViewDidScroll(*cv);
    auto mask = row->gradientLayer();
    ASSERT_TRUE(mask);
    EXPECT_TRUE(row->enableGrandint());
    EXPECT_EQ(row->collectionContainer()->layer()->mask(), mask);
    EXPECT_EQ(mask->frame(), ui::Rect(0, 0, 2048, h2));
    ASSERT_EQ(mask->colors().size(), 2u);
    EXPECT_EQ(mask->colors()[0], ui::Color::clear());
    EXPECT_EQ(mask->colors()[1], ui::Color::white());
    EXPECT_EQ(mask->startPoint(), ui::Point(0, 1));
    // Gradient points are fractions of the layer's size: 0.029296875 × 2048 = 60, so the ramp from
    // clear to white covers the first 60 points and the rest of the row stays fully visible.
    EXPECT_EQ(mask->endPoint(), ui::Point(0.029296875, 1));

    // Zero is the resting position and -15 is a pull past the left edge. Neither has content
    // hidden on the left, so both must drop the fade.
    for (double x : {0.0, -15.0}) {
        cv->setContentOffset({x, 0});
        row->scrollViewDidScroll(*cv);
        EXPECT_FALSE(row->enableGrandint()) << x;
        // The mask is moved, not removed. Shifted left by 60, the width of its ramp, it leaves
        // only its white part over the row, so nothing is faded.
        EXPECT_EQ(mask->frame(), ui::Rect(-60, 0, 2048, h2)) << x;
    }
    cv->setContentOffset({200, 0});
    row->scrollViewDidScroll(*cv);
    EXPECT_EQ(mask->frame(), ui::Rect(0, 0, 2048, h2));
    EXPECT_EQ(row->gradientLayer(), mask);  // made once
}

TEST_F(CollegeViewsTest, RowWithoutFadeNeverMasksAndLendsItsViewsToCells) {
    auto row = ZYRView::create<ZYRCollegeCollectionView>();
    ASSERT_TRUE(row);
    row->setFrame({0, 0, 400, 170});
    showView(row);
    row->flowLayout()->setItemSize({170, 130});
    auto a = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
    auto b = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
    row->updateContents({a, b});
    layout();
    auto cv = row->collectionView();
    cv->setContentOffset({100, 0});
    row->scrollViewDidScroll(*cv);
    EXPECT_FALSE(row->gradientLayer());
    EXPECT_FALSE(row->collectionContainer()->layer()->mask());
    ASSERT_TRUE(a->superview());
    // The views start at 10 by 10, so this size can only come from the cell they were placed in.
    EXPECT_EQ(a->frame().size, ui::Size(170, 130));  // sized to the cell
    // A new array takes the old views out of their cells.
    auto c = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
    row->updateContents({c});
    // Checked before the next layout pass: updateContents itself must detach the old views,
    // without waiting for cells to be reused.
    EXPECT_FALSE(a->superview());
    EXPECT_FALSE(b->superview());
    layout();
    EXPECT_TRUE(c->superview());
    EXPECT_EQ(row->contentViewArray().size(), 1u);
}

// A cell is reused for other content, so the reset has to clear the hosted view as well as the
// clipping and background that its last use may have changed.
TEST_F(CollegeViewsTest, CellResetEmptiesIt) {
    ZYRCollegeCellContainerView cell;
    cell.contentView()->addSubview(std::make_shared<ui::View>());
    cell.setClipsToBounds(true);
    cell.setBackgroundColor(ui::Color::red());
    cell.resetView();
    EXPECT_TRUE(cell.contentView()->subviews().empty());
    EXPECT_FALSE(cell.clipsToBounds());
    EXPECT_EQ(cell.backgroundColor(), ui::Color::clear());
}

TEST_F(CollegeViewsTest, CoverStatesByStatusAndCover) {
    struct Case {
        std::uint32_t status;
        bool cover;
        bool titleShown, badgeShown, placeholderShown;
    };
    // The rows follow three independent rules: the title shows only for a downloaded manual, the
    // badge for any other status, and the placeholder whenever there is no cover. For example, a
    // manual not downloaded but with a cover gives no title, a badge and no placeholder.
    const Case cases[] = {
        {kZYRCollegeDocDownloaded, false, true, false, true},      // placeholder, title under it, no badge
        {kZYRCollegeDocDownloaded, true, true, false, false},      // the cover
        {kZYRCollegeDocNotDownloaded, true, false, true, false},   // file lost: cover, badge, no title
        {kZYRCollegeDocNotDownloaded, false, false, true, true},   // placeholder and badge
        {kZYRCollegeDocDownloading, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " cover " << c.cover);
        auto doc = manual(c.status, c.cover);
        auto view = shownCover(doc);
        ASSERT_TRUE(view);
        EXPECT_EQ(!view->titleLabel()->isHidden(), c.titleShown);
        EXPECT_EQ(!view->needDownLoadLabel()->isHidden(), c.badgeShown);
        EXPECT_EQ(!view->needDownLoadGroup()->isHidden(), c.placeholderShown);
        // Both labels carry the description in every state; only their visibility changes, so a
        // hidden label is never left with old text.
        EXPECT_EQ(view->titleLabel()->text(), "Quick start guide");
        EXPECT_EQ(view->onBookTitleLabel()->text(), "Quick start guide");
        EXPECT_EQ(view->needDownLoadLabel()->text(), ui::localizedString("college_need_download"));
        // If a lookup gave back the bare key, the comparison above would still pass, so this line
        // makes sure a real text was found.
        EXPECT_NE(view->needDownLoadLabel()->text(), "college_need_download");
        if (c.cover) {
            EXPECT_EQ(view->bgImageView()->image(), doc->thumbnailImage());
            EXPECT_TRUE(view->downloadIcon()->isHidden());
        }
        EXPECT_EQ(view->doc(), doc);
    }
}

TEST_F(CollegeViewsTest, UnreadMarkFollowsTheModelAndTapsReachTheDelegate) {
    auto doc = manual(kZYRCollegeDocNotDownloaded, false);
    doc->setUnread(true);
    auto view = shownCover(doc);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->unreadIcon()->isHidden());
    view->setUnread(false);
    EXPECT_TRUE(view->unreadIcon()->isHidden());
    // -1 is the resting value, meaning no download is shown; 0 already counts as a running one.
    EXPECT_EQ(view->downloadProgress(), -1.0f);

    auto recorder = std::make_shared<TapRecorder>();
    // Must be harmless, and must not be delivered later: the single recorded tap below comes from
    // the second tap alone.
    view->tap();  // no delegate: nothing
    view->setDocDelegate(recorder);
    tap(*view);
    ASSERT_EQ(recorder->docTaps.size(), 1u);
    EXPECT_EQ(recorder->docTaps[0], view.get());
    EXPECT_EQ(recorder->lastDoc, doc);
}

TEST_F(CollegeViewsTest, RingShowsFadesOutAndIsDropped) {
    auto view = shownCover(manual(kZYRCollegeDocNotDownloaded, false));
    ASSERT_TRUE(view);
    auto area = view->downloadProgressView();
    EXPECT_TRUE(area->isHidden());
    EXPECT_FALSE(view->circularView());

    view->setDownloadProgress(0);
    // This reference outlives the view's own, so the ring can still be examined after the view has
    // dropped it.
    auto ring = view->circularView();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->superview(), area);
    EXPECT_EQ(ring->frame().size, ui::Size(45, 45));
    EXPECT_EQ(ring->center(), ui::Point(area->bounds().width() / 2, area->bounds().height() / 2));
    EXPECT_EQ(ring->tintColor(), ui::Color::white());
    EXPECT_EQ(ring->tickColor(), ui::Color(0, 0, 0, 0.6));
    EXPECT_EQ(ring->lineWidth(), 2);
    EXPECT_FALSE(area->isHidden());
    EXPECT_TRUE(view->downloadIcon()->isHidden());
    settle();
    EXPECT_DOUBLE_EQ(area->alpha(), 1);

    view->setDownloadProgress(0.5f);
    EXPECT_FLOAT_EQ(ring->progress(), 0.5f);
    EXPECT_EQ(view->circularView(), ring);  // one ring per download
    // The same value again touches nothing.
    ring->setProgress(0.25f);
    view->downloadIcon()->setHidden(false);
    view->setDownloadProgress(0.5f);
    EXPECT_FLOAT_EQ(ring->progress(), 0.25f);
    EXPECT_FALSE(view->downloadIcon()->isHidden());

    view->setDownloadProgress(-1);
    EXPECT_FALSE(view->downloadIcon()->isHidden());  // no cover: the arrow at once
    // Stops inside the fade-out. The ring must stay until the fade ends, because it is what is
    // fading; only then is the area hidden and the ring detached.
    step(0.15);
    EXPECT_TRUE(view->circularView());  // still fading
    EXPECT_FALSE(area->isHidden());
    settle();
    EXPECT_TRUE(area->isHidden());
    EXPECT_FALSE(view->circularView());
    EXPECT_FALSE(ring->superview());
}

TEST_F(CollegeViewsTest, ValuesOutsideZeroToOneHideTheRing) {
    // One value just past each end. With 0 and 1 both showing a ring, the visible range is 0 to 1
    // with its ends included.
    for (float outside : {1.5f, -0.01f}) {
        SCOPED_TRACE(outside);
        auto view = shownCover(manual(kZYRCollegeDocNotDownloaded, true));
        ASSERT_TRUE(view);
        view->setDownloadProgress(1);
        ASSERT_TRUE(view->circularView());
        settle();
        view->setDownloadProgress(outside);
        settle();
        EXPECT_FALSE(view->circularView());
        EXPECT_TRUE(view->downloadProgressView()->isHidden());
        EXPECT_TRUE(view->downloadIcon()->isHidden());  // a cover keeps the arrow away
    }
}

TEST_F(CollegeViewsTest, DownloadShownAgainDuringTheFadeKeepsItsRing) {
    auto view = shownCover(manual(kZYRCollegeDocNotDownloaded, false));
    ASSERT_TRUE(view);
    view->setDownloadProgress(0.4f);
    settle();
    view->setDownloadProgress(-1);
    step(0.1);
    // Restarts while the fade-out is still running. When that older animation ends, its clean-up
    // must not hide the area or drop the ring of the new download, which is why the checks wait
    // for settle().
    view->setDownloadProgress(0);
    settle();
    ASSERT_TRUE(view->circularView());
    EXPECT_FALSE(view->downloadProgressView()->isHidden());
    EXPECT_DOUBLE_EQ(view->downloadProgressView()->alpha(), 1);
}

TEST_F(CollegeViewsTest, VideoThumbnailLoadingStateAndTap) {
    auto view = ZYRView::create<ZYRCollegeVideoThumbnailView>();
    ASSERT_TRUE(view) << ZYRView::lastLayoutError();
    showView(view);
    auto video = std::make_shared<ZYRCollegeContentModel>();
    video->setLocalizedDesc("First flight");
    video->setUnread(true);
    // No thumbnail (none yet, a failed request or no address): the loading cover spins.
    view->updateWithModel(video);
    // The loading cover's opacity is animated, so it is read only once the clock has run out.
    settle();
    EXPECT_EQ(view->titleLabel()->text(), "First flight");
    EXPECT_FALSE(view->unreadIcon()->isHidden());
    EXPECT_TRUE(view->loadingIndecator()->isAnimating());
    EXPECT_DOUBLE_EQ(view->loadingView()->alpha(), 1);

    auto picture = ui::Image::solid(ui::Color::blue(), {160, 90});
    view->setThumbnail(picture);
    EXPECT_EQ(view->thumbnailBG()->image(), picture);
    // The spinner stops as soon as a picture arrives, while the cover over it still needs the
    // settle() below to fade to 0.
    EXPECT_FALSE(view->loadingIndecator()->isAnimating());
    settle();
    EXPECT_DOUBLE_EQ(view->loadingView()->alpha(), 0);

    // Losing the picture is not a final state: null brings back the cover and the spinner, as
    // before the first thumbnail.
    view->setThumbnail(nullptr);
    settle();
    EXPECT_TRUE(view->loadingIndecator()->isAnimating());
    EXPECT_DOUBLE_EQ(view->loadingView()->alpha(), 1);

    auto recorder = std::make_shared<TapRecorder>();
    view->setVideoDelegate(recorder);
    tap(*view);
    ASSERT_EQ(recorder->videoTaps.size(), 1u);
    EXPECT_EQ(recorder->lastVideo, video);
}

TEST_F(CollegeViewsTest, BannerShowsOnlyItsDefaultTexts) {
    auto banner = ZYRView::create<ZYRAdBannerView>();
    ASSERT_TRUE(banner) << ZYRView::lastLayoutError();
    EXPECT_TRUE(banner->pageControl()->isHidden());
    EXPECT_EQ(banner->defaultTitleLabel()->text(), ui::localizedString("college_ad_default_title"));
    EXPECT_EQ(banner->defaultSubTitleLabel()->text(), ui::localizedString("colleage_ad_default_subtitle"));
    // Comparing with the literal shows that the key resolves to a real text, so this test must
    // change together with the English wording.
    EXPECT_EQ(banner->defaultTitleLabel()->text(), "Flight Academy");
    EXPECT_NE(banner->defaultSubTitleLabel()->text(), "colleage_ad_default_subtitle");
}

}  // namespace zyr_college_views_tests
