// The album's item view, grid cell and section header: progress and
// selection rules, what survives cell reuse, and the upload overlay.

#include <gtest/gtest.h>

#include "album/ZYRAlbumClasses.h"
#include "album/ZYRAlbumCollectionViewCell.h"
#include "album/ZYRAlbumHeaderView.h"
#include "album/ZYRAlbumStyleView.h"
#include "album/tests/AlbumScreenTestSupport.h"
#include "ui/Button.h"
#include "ui/CircularProgressView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace album_testing;

// The byte count must follow the size given to fromRGBA: 8 * 6 * 4 = 192 bytes, four per pixel. A
// different width or height here needs a buffer to match. The duration has a default because only
// the tests of the video badge care about it.
ZYRAlbumModelPtr albumItem(unsigned type, const std::string& url, const std::string& duration = "00:07") {
    auto m = std::make_shared<ZYRAlbumModel>();
    m->setContentTypeEnum(type);
    m->setContentUrl(url);
    m->setVideoTimeString(duration);
    std::vector<std::uint8_t> rgba(8 * 6 * 4, 200);
    m->setThumbnailImage(ui::Image::fromRGBA(rgba.data(), 8, 6));
    return m;
}

class AlbumItemViews : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // This runs before a test body, so the album's classes are registered by the time makeView
        // asks ZYRView to create one.
        ZYRRegisterAlbumClasses();
    }
    // A failed creation is reported with EXPECT because ASSERT can only be used in functions that
    // return void. The result may therefore be null, and tests that go on to use the view should
    // assert on it first.
    ZYRAlbumStyleViewPtr makeView(const ZYRAlbumModelPtr& item) {
        auto v = ZYRView::create<ZYRAlbumStyleView>();
        EXPECT_TRUE(v) << ZYRView::lastLayoutError();
        if (v) v->setContentModel(item);
        return v;
    }
    // The fixed 120 by 90 frame gives the cell bounds from the start, so a test can compare an
    // item view's frame with them without running a layout pass first.
    std::shared_ptr<ZYRAlbumCollectionViewCell> makeCell() {
        auto c = std::make_shared<ZYRAlbumCollectionViewCell>();
        c->setFrame({0, 0, 120, 90});
        return c;
    }
};

// One view goes through all the steps, so a step's outcome is read against the progress left by
// the step before it.
TEST_F(AlbumItemViews, ProgressRules) {
    auto v = makeView(albumItem(ZYRAlbumContentTypeVideoPool, "/p/a.cache"));
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->processCover());
    EXPECT_EQ(v->backgroundColor(), ui::Color::black());
    // 0 on a fresh view equals the start: nothing changes.
    v->setProgress(0);
    // The same value 0 shows the cover later on, when it follows -1. Here it is no change, so the
    // cover stays hidden and the ring is not even made.
    EXPECT_TRUE(v->processCover()->isHidden());
    EXPECT_FALSE(v->progressView());
    // Values from 0 to 1, both ends included, show the cover, and values outside hide it. The
    // order matters: 0 comes after -1 so that it counts as a change, and the closing 0.5 shows
    // that the cover returns after 1.5 and leaves the value that the ring is checked for below.
    struct Step {
        float p;
        bool coverShown;
    } steps[] = {{0.3f, true}, {1.0f, true}, {-1, false}, {0, true}, {0.5f, true}, {1.5f, false}, {0.5f, true}};
    for (const auto& s : steps) {
        v->setProgress(s.p);
        // The view keeps the number as it was given, without clamping: after the step with 1.5 it
        // reports 1.5, though the cover is hidden.
        EXPECT_EQ(v->progress(), s.p);
        EXPECT_EQ(!v->processCover()->isHidden(), s.coverShown) << s.p;
    }
    // One ring, 40 by 40 points at the cover's centre, white on a dark track, holding the last value.
    auto ring = v->progressView();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->superview(), v->processCover());
    EXPECT_EQ(ring->frame().size, (ui::Size{40, 40}));
    EXPECT_EQ(ring->center(), v->processCover()->bounds().center());
    EXPECT_EQ(ring->tintColor(), ui::Color::white());
    EXPECT_EQ(ring->tickColor(), ui::Color(0, 0, 0, 0.6));
    EXPECT_EQ(ring->lineWidth(), 2);
    EXPECT_FLOAT_EQ(ring->progress(), 0.5f);
    // Five of the seven steps showed the cover, yet it has a single child, so the ring is made
    // once and then updated.
    EXPECT_EQ(v->processCover()->subviews().size(), 1u);
}

TEST_F(AlbumItemViews, ContentAndSelectionMarks) {
    struct Case {
        unsigned type;
        bool badge;
    } cases[] = {{ZYRAlbumContentTypePhoto, false}, {ZYRAlbumContentTypeVideo, true}, {ZYRAlbumContentTypeVideoPool, true}};
    for (const auto& c : cases) {
        // Each content type gets a fresh view, so a badge shown for one type cannot carry over
        // into the next case.
        auto v = makeView(albumItem(c.type, "u", "01:02"));
        ASSERT_TRUE(v);
        EXPECT_EQ(!v->videoDurationView()->isHidden(), c.badge) << c.type;
        if (c.badge) {
            EXPECT_EQ(v->videoTimeLabel()->text(), "01:02");
        }
        EXPECT_TRUE(v->photoImageView()->image());
        EXPECT_EQ(v->photoImageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
    }
    auto v = makeView(albumItem(ZYRAlbumContentTypePhoto, "u"));
    auto button = v->selectContentButton();
    // Selecting an item that is already selected must leave the mark in place. A version that
    // toggled would pass the first round and fail the second.
    for (int twice = 0; twice < 2; ++twice) {
        v->setSelectedState(1);
        EXPECT_EQ(v->selectedState(), 1u);
        EXPECT_TRUE(button->imageForState(ui::ControlStateNormal));
        EXPECT_EQ(button->backgroundColor(), ZYRAlbumStyleView::kSelectedColor);
    }
    // Of the values tried only 1 means selected. The 2 is there to show that the state is not read
    // as zero or non-zero.
    for (unsigned off : {0u, 2u}) {
        v->setSelectedState(off);
        EXPECT_FALSE(button->imageForState(ui::ControlStateNormal));
        // The fallback is opaque black, so a button with no background colour at all would fail
        // here. The colour has to be set, and fully transparent.
        EXPECT_EQ(button->backgroundColor().value_or(ui::Color::black()).a, 0);
    }
    // A new item clears the mark's image and hides a former video's badge.
    auto video = makeView(albumItem(ZYRAlbumContentTypeVideo, "v"));
    video->setSelectedState(1);
    video->setContentModel(albumItem(ZYRAlbumContentTypePhoto, "p"));
    EXPECT_FALSE(video->selectContentButton()->imageForState(ui::ControlStateNormal));
    EXPECT_TRUE(video->videoDurationView()->isHidden());
    // A null item is accepted and leaves the view without a model, rather than with the photo set
    // before.
    video->setContentModel(nullptr);
    EXPECT_FALSE(video->contentModel());
}

// Records the address of the view that reported the tap, for comparison only. The pointers do not
// keep the views alive, so a test must hold the view while it looks at them.
class TapCounter : public ZYRAlbumStyleViewDelegate {
public:
    void touchDownOnZYRAlbumStyleView(ZYRAlbumStyleView& view) override { tapped.push_back(&view); }
    std::vector<ZYRAlbumStyleView*> tapped;
};

TEST_F(AlbumItemViews, TheCoveringButtonTellsTheDelegate) {
    auto v = makeView(albumItem(ZYRAlbumContentTypePhoto, "u"));
    auto cell = makeCell();
    cell->updateContent(v);
    showView(cell);
    // The tap goes to where the view lies on the screen, so the cell has to be in the window and
    // laid out before it.
    layout();
    auto counter = std::make_shared<TapCounter>();
    v->setDelegate(counter);
    tap(*v);
    ASSERT_EQ(counter->tapped.size(), 1u);
    EXPECT_EQ(counter->tapped[0], v.get());
    // This gives up the test's only share of the counter. There is no count left to compare after
    // it; the second tap just has to go through.
    counter.reset();
    tap(*v);  // a delegate that is gone hears nothing
}

// Progress and selection are set before either view is in a cell. The cells then swap them, which
// shows that this state lives in the item view and that a cell only hosts it.
TEST_F(AlbumItemViews, SelectionAndProgressStayWithTheItemViewAcrossCells) {
    auto a = makeView(albumItem(ZYRAlbumContentTypeVideoPool, "/p/a.cache"));
    auto b = makeView(albumItem(ZYRAlbumContentTypePhoto, "b"));
    a->setProgress(0.4f);
    b->setSelectedState(1);
    auto first = makeCell();
    auto second = makeCell();
    first->updateContent(a);
    second->updateContent(b);
    EXPECT_EQ(first->findStyleView(), a);
    // The item view fills the cell as soon as it is placed, with no layout pass in between.
    EXPECT_EQ(a->frame(), first->bounds());
    // Reused: the first cell now shows b, taken out of the second.
    first->updateContent(b);
    EXPECT_EQ(first->findStyleView(), b);
    EXPECT_EQ(first->subviews().size(), 1u);
    // A view has one superview, so placing b in the first cell takes it out of the second. The
    // second cell must report what it holds now, not what it was last given.
    EXPECT_FALSE(second->findStyleView());
    EXPECT_EQ(b->selectedState(), 1u);
    second->updateContent(a);
    EXPECT_FLOAT_EQ(a->progress(), 0.4f);
    EXPECT_FALSE(a->processCover()->isHidden());
    second->setFrame({0, 0, 200, 150});
    // A later change of the cell's size reaches the item view through layout, so the pass is run
    // before the frames are compared.
    second->layoutIfNeeded();
    EXPECT_EQ(a->frame(), second->bounds());
    second->updateContent(nullptr);
    EXPECT_TRUE(second->subviews().empty());
    EXPECT_FALSE(second->findStyleView());
}

TEST_F(AlbumItemViews, AViewPlacedInACellNotSizedYetKeepsItsLayout) {
    auto v = makeView(albumItem(ZYRAlbumContentTypeVideo, "v"));
    // The gap between the duration text's right edge and the badge's right edge, measured while
    // the view still has the size from its layout. It must be the same after the view has been
    // through a cell without a size.
    const double margin = v->videoDurationView()->bounds().width() - v->videoTimeLabel()->frame().maxX();
    auto cell = std::make_shared<ZYRAlbumCollectionViewCell>();  // as dequeued, before the grid places it
    cell->updateContent(v);
    cell->setFrame({0, 0, 120, 90});
    cell->layoutIfNeeded();
    EXPECT_EQ(v->frame(), cell->bounds());
    EXPECT_EQ(v->videoDurationView()->bounds().width(), 120);
    EXPECT_DOUBLE_EQ(v->videoDurationView()->bounds().width() - v->videoTimeLabel()->frame().maxX(), margin);
}

TEST_F(AlbumItemViews, TheHeaderComesFromItsLayout) {
    auto header = std::make_shared<ZYRAlbumHeaderView>();
    ASSERT_TRUE(header->timeLabel());
    // No frame has been set yet, so a height above zero can only come from the layout the header
    // loaded by itself.
    EXPECT_GT(header->frame().size.height, 0);
    header->setFrame({0, 0, 500, 30});
    header->layoutIfNeeded();
    EXPECT_LE(header->timeLabel()->frame().maxX(), 500);
}

// Two films and a provider whose two clients the tests steer by hand, setting the current item,
// the uploading flag and the overlay. The cell asks the provider for these when
// initAlbumUploadView runs.
class UploadOverlay : public AlbumItemViews {
protected:
    void SetUp() override {
        AlbumItemViews::SetUp();
        provider = std::make_shared<FakeSharingProvider>();
        scoped.emplace(provider);
        film = albumItem(ZYRAlbumContentTypeVideo, "assets-library://asset/asset.MOV?id=1");
        other = albumItem(ZYRAlbumContentTypeVideo, "assets-library://asset/asset.MOV?id=2");
    }
    void TearDown() override {
        // The provider is withdrawn before the base fixture is torn down, so it does not reach the
        // next test. A test may have reset it already, and resetting an empty optional does
        // nothing.
        scoped.reset();
        AlbumItemViews::TearDown();
    }
    // A call makes a new item view even for the same item and cell, so an overlay that stays must
    // have been found through the item. The content goes in before initAlbumUploadView, since the
    // choice of overlay depends on the item shown.
    std::shared_ptr<ZYRAlbumCollectionViewCell> cellShowing(const ZYRAlbumModelPtr& item,
                                                            std::shared_ptr<ZYRAlbumCollectionViewCell> cell = nullptr) {
        if (!cell) cell = makeCell();
        cell->updateContent(makeView(item));
        cell->initAlbumUploadView();
        return cell;
    }
    // True when the cell has an overlay whose view is a child of this very cell and its last
    // subview, which draws it above the item view.
    static bool attached(const ZYRAlbumCollectionViewCell& cell) {
        return cell.albumUploadView() && cell.albumUploadView()->view()->superview().get() == &cell &&
               cell.subviews().back() == cell.albumUploadView()->view();
    }
    std::shared_ptr<FakeSharingProvider> provider;
    std::optional<ScopedProvider> scoped;
    ZYRAlbumModelPtr film, other;
};

TEST_F(UploadOverlay, AnUploadingItemGetsTheClientsOverlayOrANewOneOnTop) {
    provider->youku->current = film;
    provider->youku->uploading = true;
    auto cell = cellShowing(film);
    ASSERT_EQ(provider->overlaysMade.size(), 1u);  // made and handed to the client
    EXPECT_EQ(provider->youku->overlay, provider->overlaysMade[0]);
    EXPECT_TRUE(attached(*cell));
    // Filled again: the client's overlay, no new one.
    cellShowing(film, cell);
    EXPECT_EQ(provider->overlaysMade.size(), 1u);
    EXPECT_TRUE(attached(*cell));

    // YouTube the same, its own overlay taken when it has one.
    auto own = std::make_shared<FakeOverlay>();
    provider->youtube->current = other;
    provider->youtube->uploading = true;
    provider->youtube->overlay = own;
    auto second = cellShowing(other);
    // The client already had an overlay, so the cell takes that one, and the provider's count
    // stays at the one made for the other site.
    EXPECT_EQ(second->albumUploadView(), own);
    EXPECT_TRUE(attached(*second));
    EXPECT_EQ(provider->overlaysMade.size(), 1u);
}

TEST_F(UploadOverlay, AFinishedUploadKeepsItsOverlayUntilForgottenAndReuseTakesStaleOnesOff) {
    provider->youku->current = film;
    provider->youku->uploading = true;
    auto cell = cellShowing(film);
    // Finished (its upload still started until the client forgets it): the overlay shows its last state on the item.
    cellShowing(film, cell);
    EXPECT_TRUE(attached(*cell));
    // The client still names the film as its current item; only the uploading flag drops.
    provider->youku->uploading = false;
    // The cell reused for an item nobody uploads: the stale overlay is off.
    cellShowing(other, cell);
    // The cell keeps its pointer to the overlay, which is why it can be asked for its view here.
    // Only the view has been taken out of the cell.
    EXPECT_FALSE(cell->albumUploadView()->view()->superview());
    // The client forgot the upload: the item shows no overlay.
    provider->youku->current.reset();
    provider->youku->overlay.reset();
    cellShowing(film, cell);
    EXPECT_FALSE(cell->albumUploadView()->view()->superview());
    // With no provider no overlay at all.
    scoped.reset();
    auto plain = cellShowing(film);
    EXPECT_FALSE(plain->albumUploadView());
}

// A running upload is cancelled and reset in an order that differs between the sites: Youku
// cancels first, YouTube resets first. With no upload running the action calls neither client.
TEST_F(UploadOverlay, CancelActionsOfTheTwoSites) {
    struct Case {
        bool youku;
        bool uploading;
        std::vector<std::string> calls;
    } cases[] = {{true, true, {"youku.cancel", "youku.reset"}},
                 {false, true, {"youtube.reset", "youtube.cancel"}},
                 {true, false, {}},
                 {false, false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.youku << c.uploading);
        provider->calls.clear();
        auto client = c.youku ? provider->youku : provider->youtube;
        // The clients are shared by all the cases, so both are cleared and then just the one under
        // test gets the film.
        provider->youku->current.reset();
        provider->youtube->current.reset();
        client->current = film;
        // The upload has to be running while the cell is filled, or there would be no overlay to
        // receive the cancel action. The case's own flag is set afterwards, which shows that the
        // action looks at the flag when it is called, not when it was installed.
        client->uploading = true;
        client->overlay = std::make_shared<FakeOverlay>();
        auto cell = cellShowing(film);
        auto overlay = std::static_pointer_cast<FakeOverlay>(client->overlay);
        ASSERT_TRUE(overlay->cancel);
        client->uploading = c.uploading;
        overlay->cancel();
        EXPECT_EQ(provider->calls, c.calls);
    }
}

}  // namespace
