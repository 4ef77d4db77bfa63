// The community feed in the user centre against the web fakes: the first
// page, groups of three cut per page, the endless trigger and its guard,
// the kinds, the search, the category, the cells' pictures and slots, and
// the opening of a work on the list the grid shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "community/feed/ZYRCreateZYRCollectionViewCell.h"
#include "community/feed/ZYRCreateZYRDetailViewController.h"
#include "community/feed/ZYRCreateZYRFeedModel.h"
#include "community/feed/ZYRCreateZYRVideoViewController.h"
#include "community/feed/ZYRCreateZYRViewController.h"
#include "community/feed/tests/ZYRWorkPagesTest.h"
#include "net/Reachability.h"
#include "ui/AlertView.h"
#include "ui/ImageView.h"
#include "ui/Layer.h"
#include "ui/SegmentedControl.h"
#include "ui/Strings.h"
#include "ui/TextField.h"

namespace feed_screen_tests {

constexpr auto kPhoto = ZYRCreateZYRContentTypePhoto;
constexpr auto kVideo = ZYRCreateZYRContentTypeVideo;

// Drives the feed as a user would. A test calls open(), which builds the user centre and leaves
// the feed in `screen`, then acts by taps, drags or direct calls, calls landed() to let replies
// and pictures in, and checks the model, the grid and the request log. State looked at before
// landed() is what the action itself did, ahead of its reply.
class FeedScreen : public work_pages_testing::WorkPagesTest {
protected:
    // The style source captures this fixture and reads `seed` when it is called, so a test can set
    // `seed` just before it builds a screen. The fixed network status keeps the tests independent
    // of the machine's own connection.
    void SetUp() override {
        WorkPagesTest::SetUp();
        net::Reachability::shared().setFixedStatus(net::NetworkStatus::ReachableViaWiFi);
        ZYRCreateZYRViewController::setStyleViewTypeSource([this] { return seed; });
    }
    // The order matters: work in flight is drained while the screen is alive, then the screen
    // goes, and only then is the style source cleared, whose lambda points at this fixture and
    // must not outlive it. The network status is global too, so it is handed back before the base
    // tears down.
    void TearDown() override {
        drain();
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        screen.reset();
        ZYRCreateZYRViewController::setStyleViewTypeSource({});
        net::Reachability::shared().setFixedStatus(std::nullopt);
        WorkPagesTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    // Signed in, the user centre on `type`, its community item tapped, the first reply landed.
    void open(ui::ScreenType type) {
        signIn();
        setScreenType(type);
        // The caches are cleared after the screen type is set and before the user centre is built,
        // so that nothing remembered from an earlier type shapes the new layout. A test that opens
        // several types in a row depends on this.
        UIDeviceZYRUIKit::resetCaches();
        userCentre = ZYRUserCenterController::instantiate();
        ASSERT_TRUE(userCentre);
        show(userCentre);
        layout();
        drain();
        tap(*userCentre->tabButtons()[0]);
        // The cast doubles as a check: if the first tab button led to another kind of controller,
        // the result is null and the assertion below stops here.
        screen = std::dynamic_pointer_cast<ZYRCreateZYRViewController>(userCentre->destinationViewController());
        ASSERT_TRUE(screen);
        landed();
    }
    // Replies in flight landed, the grid laid out, and the pictures its cells asked for landed.
    void landed() {
        // The first layout comes before the wait because laying out the grid creates the cells,
        // and the cells ask for the pictures; waiting first could find nothing running. The pump
        // then runs what the finished requests left on the main queue, and the last layout applies
        // it.
        drain();
        layout();
        waitFor([] { return net::activeTransferCount() == 0 && web::runningImageRequestCount() == 0; });
        fnd::testing::pumpMain();
        layout();
    }
    // The feed and search requests, oldest first: "api/photos/popular?page=1&page_size=24".
    std::vector<std::string> feedRequests() {
        // The path without its query decides whether a request counts, while the full target is
        // returned, so tests can compare page, size and tag. Searches match by prefix, which takes
        // in both photo and video searches, and picture requests are left out.
        std::vector<std::string> out;
        for (const auto& r : requests(256)) {
            const std::string path = r["path"].string();
            const bool list = path == "api/photos/popular" || path == "api/photos/latest" || path == "api/videos/popular" ||
                              path == "api/videos/latest" || path.rfind("api/search/", 0) == 0;
            if (list) out.push_back(r["target"].string());
        }
        return out;
    }
    std::size_t pictureRequests() {
        std::size_t n = 0;
        // The comparison yields a bool, added as 0 or 1. The log runs on through a test, so
        // callers take the difference between two counts.
        for (const auto& r : requests(256)) n += r["path"].string().rfind("pictures/", 0) == 0;
        return n;
    }
    ui::CollectionView& grid() { return *screen->createZYRCollectionView(); }
    int cells() { return grid().numberOfItemsInSection(0); }
    // Scrolls the item into view before asking for it, since a grid keeps cells only for what is
    // on or near the screen, and lets its pictures land so that the slots are in their final
    // state. It therefore moves the grid's offset; a cell of another class comes back as null.
    std::shared_ptr<ZYRCreateZYRCollectionViewCell> cell(int item) {
        grid().scrollToItemAtIndexPath(ui::IndexPath::forItem(item, 0), ui::CollectionViewScrollPositionTop, false);
        landed();
        return std::dynamic_pointer_cast<ZYRCreateZYRCollectionViewCell>(
            grid().cellForItemAtIndexPath(ui::IndexPath::forItem(item, 0)));
    }
    // A drag that ends past the bottom of the grid, the finger last moving up or down.
    void dragAtBottom(bool endMovingUp) {
        layout();
        auto& g = grid();
        // Starts from the greatest resting offset. With 1000 points of content in a 600 point grid
        // that is 400; content shorter than the grid would give a negative number, which the max
        // turns into 0.
        g.setContentOffset({0, std::max(0.0, g.contentSize().height - g.bounds().height())});
        layout();
        const ui::Point c = centerOf(g);
        ui::Point at = c;
        touchDown(at);
        // Eight moves of 15 points carry the finger 120 points up, which pulls the content past
        // its end.
        for (int i = 0; i < 8; ++i) {
            step(0.016);
            at.y -= 15;
            touchMove(at);
        }
        // Three moves of 10 points back down leave the finger 90 points above its start. Only the
        // last direction differs between the two drags, so a test can tell the effect of direction
        // from that of position.
        if (!endMovingUp)
            for (int i = 0; i < 3; ++i) {
                step(0.016);
                at.y += 10;
                touchMove(at);
            }
        touchUp(at);
        layout();
    }
    void tapSegment(int index) {
        auto segment = screen->photoVideoSegmentControl();
        ASSERT_TRUE(segment);
        const ui::Rect f = frameInWindow(*segment);
        // Aims at the middle of each half: on a control 200 points wide, index 0 is tapped at 50
        // and index 1 at 150. This holds for two segments of equal width.
        tap({f.minX() + f.width() * (index == 0 ? 0.25 : 0.75), f.midY()});
    }
    // Types and submits but doesn't wait for the reply, so the caller can look at the state in
    // between. Call landed() before reading results.
    void search(const std::string& text) {
        tap(*screen->contentSearchBar());
        type(text);
        pressReturn();
    }
    std::vector<std::string> eventsSince(std::size_t mark) {
        auto all = eventNames();
        // `mark` is the number of events logged before the action. Clamping it to the log's length
        // keeps the range valid if the log is shorter, in which case the result is empty.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
    }
    // Only the work's tag is folded to lower case, so `wanted` must be given in lower case. A work
    // without a tag array, which callers pass as an empty value, counts as not having the tag.
    static bool hasTag(const fnd::Value& tags, const std::string& wanted) {
        if (!tags.isArray()) return false;
        return std::any_of(tags.array().begin(), tags.array().end(), [&](const fnd::Value& t) {
            return webfakes_folded(t.toString()) == wanted;
        });
    }
    static std::string webfakes_folded(std::string s) {
        // The parameter is unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for bytes outside ASCII.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        return s;
    }

    // Picks the arrangement of the cells through the source set in SetUp. Changing it matters only
    // before a screen is built.
    unsigned seed = 0;
    std::shared_ptr<ZYRCreateZYRViewController> screen;
};

TEST_F(FeedScreen, FirstShowAsksOnePageOfPopularPhotosAndFillsEightCells) {
    for (auto type : {ui::ScreenType::IPhone5, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(static_cast<int>(type));
        // The request log isn't cleared between the passes of this loop, so each pass measures
        // from the count it starts with.
        const std::size_t before = feedRequests().size();
        open(type);
        const auto asked = feedRequests();
        ASSERT_EQ(asked.size(), before + 1);
        EXPECT_EQ(asked.back(), "api/photos/popular?page=1&page_size=24");
        EXPECT_EQ(screen->feed().photos.nextPage, 2);
        // Only the kind on show is loaded at first, so the video counter stays at its starting
        // page.
        EXPECT_EQ(screen->feed().videos.nextPage, 1);
        // A page of 24 works cut in threes gives 24 / 3 = 8 cells.
        EXPECT_EQ(cells(), 8);
        EXPECT_EQ(screen->view()->frame(), userCentre->container()->bounds());
        // The user centre's back button gives way to the screen's own.
        EXPECT_EQ(text(screen->categoryLabel()), ui::localizedString("communityFeed_category_popular"));
        EXPECT_EQ(text(screen->categoryLabel()), "Popular");
        const auto first = cell(0);
        ASSERT_TRUE(first && first->photoStyleView());
        EXPECT_EQ(first->frame().size, ZYRCreateZYRViewController::kCellSize);
        EXPECT_EQ(first->photoStyleView()->className(), "ZYRPhotoStyleView1");
        // The page controllers hold the very feed list.
        ASSERT_TRUE(screen->detailViewController());
        // This compares the pointers, not the contents: the page must share the list, so that
        // works loaded later reach it without being handed over.
        EXPECT_EQ(screen->detailViewController()->scrollViewPhotoModelArray(), screen->feed().photos.feed);
        // Both controllers are released and drained here so that the next screen type starts with
        // new ones.
        screen.reset();
        userCentre.reset();
        drain();
    }
}

TEST_F(FeedScreen, GroupsOfThreeAreCutPerPageAndAnEmptyPageStillMovesTheCounter) {
    command("community works photos 34");  // 24, then 10, then none
    open(ui::ScreenType::IPad);
    ASSERT_EQ(cells(), 8);
    screen->refreshDataWithContentType(kPhoto);
    landed();
    EXPECT_EQ(screen->feed().photos.feed->size(), 34u);
    ASSERT_EQ(cells(), 12);
    // A reference, so the checks further down see the groups that later loads add.
    const auto& groups = screen->feed().photos.feedGroups;
    std::vector<std::size_t> sizes;
    // The first 8 groups belong to page 1. Page 2 brings works 25 to 34, ten in number, cut as 3,
    // 3, 3 and 1, which makes 12 cells.
    for (std::size_t i = 8; i < groups.size(); ++i) sizes.push_back(groups[i].size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 3, 1}));
    EXPECT_EQ(screen->feed().photos.nextPage, 3);
    screen->refreshDataWithContentType(kPhoto);
    landed();
    EXPECT_EQ(cells(), 12);
    // Page 3 of 34 works is empty but is still a successful reply, so the counter goes from 3 to 4
    // while the grid keeps its 12 cells.
    EXPECT_EQ(screen->feed().photos.nextPage, 4);
    // The next page starts a new cell: the lone work's cell stays alone.
    command("community works photos 80");
    screen->refreshDataWithContentType(kPhoto);
    landed();
    EXPECT_EQ(feedRequests().back(), "api/photos/popular?page=4&page_size=24");
    EXPECT_EQ(groups[11].size(), 1u);
    EXPECT_EQ(cells(), 12 + 3);  // page 4 of 80 holds 8 works: 3, 3, 2
    EXPECT_EQ(groups.back().size(), 2u);
}

TEST_F(FeedScreen, TheBottomLoadsOnlyWithTheFingerMovingUpAndOneLoadRunsAtATime) {
    command("community works photos 100");
    open(ui::ScreenType::IPhone6);
    ASSERT_EQ(feedRequests().size(), 1u);
    // The finger's last moves go down, so the drag asks for nothing even though it ends past the
    // bottom.
    dragAtBottom(false);
    EXPECT_FALSE(screen->isScrollUp());
    landed();
    EXPECT_EQ(feedRequests().size(), 1u);

    // The held reply keeps the load open long enough for a second drag to meet the guard. Without
    // the delay page 2 could land first, and the second drag would rightly ask for page 3.
    command("community delay api/photos/popular 1");
    dragAtBottom(true);
    EXPECT_TRUE(screen->isScrollUp());
    EXPECT_TRUE(screen->feed().isLoading(kPhoto));
    // Waits until the request has reached the log, so the next drag comes after the send and the
    // final list shows whether it added one of its own.
    ASSERT_TRUE(waitFor([&] { return feedRequests().size() == 2; }));
    // A second trigger while the reply is held sends nothing more.
    dragAtBottom(true);
    landed();
    EXPECT_EQ(feedRequests(), (std::vector<std::string>{"api/photos/popular?page=1&page_size=24",
                                                        "api/photos/popular?page=2&page_size=24"}));
    EXPECT_EQ(screen->feed().photos.feed->size(), 48u);
    // Two pages of 24 are 48 works, or 16 cells. A second load let through would show up here as
    // well as in the request list.
    EXPECT_EQ(cells(), 16);

    // A failure frees the load and keeps the counter: the next drag asks the same page.
    command("community delay api/photos/popular 0");
    command("community fail api/photos/popular 500");
    dragAtBottom(true);
    landed();
    EXPECT_FALSE(screen->feed().isLoading(kPhoto));
    EXPECT_EQ(screen->feed().photos.nextPage, 3);
    EXPECT_EQ(cells(), 16);
    // A failed page is silent: no alert is shown and the cells already there remain.
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    command("community fail api/photos/popular off");
    dragAtBottom(true);
    landed();
    const auto asked = feedRequests();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[2], "api/photos/popular?page=3&page_size=24");
    EXPECT_EQ(asked[3], "api/photos/popular?page=3&page_size=24");
    // The retried page 3 brings works 49 to 72, so 72 / 3 = 24 cells.
    EXPECT_EQ(cells(), 24);
}

TEST_F(FeedScreen, TheSegmentLoadsTheNextPageOfTheKindChosen) {
    open(ui::ScreenType::IPhone5);
    tapSegment(1);
    EXPECT_EQ(screen->currentCreateZYRContentType(), kVideo);
    landed();
    EXPECT_EQ(feedRequests().back(), "api/videos/popular?page=1&page_size=24");
    EXPECT_EQ(screen->contentType(), kVideo);
    EXPECT_EQ(cells(), 8);
    auto first = cell(0);
    ASSERT_TRUE(first && first->videoStyleView());
    // The cell may keep a photo style view from earlier use; what counts is that it is no longer
    // in the view tree beside the video one.
    EXPECT_FALSE(first->photoStyleView() && first->photoStyleView()->superview());
    EXPECT_EQ(screen->videoViewController()->scrollViewVideoModelArray(), screen->feed().videos.feed);
    // Choosing a kind loads its next page even when it already has works. Photos had page 1 from
    // the opening, so coming back asks for page 2 and the grid grows from 8 to 16 cells.
    tapSegment(0);
    landed();
    EXPECT_EQ(feedRequests().back(), "api/photos/popular?page=2&page_size=24");
    EXPECT_EQ(cells(), 16);
    EXPECT_EQ(screen->feed().photos.nextPage, 3);
    // Each kind keeps its own counter: photos were loaded twice and videos once.
    EXPECT_EQ(screen->feed().videos.nextPage, 2);
}

TEST_F(FeedScreen, SearchShowsOnlyItsResultsAndATappedWorkOpensOnTheListShown) {
    open(ui::ScreenType::IPad);
    auto bar = screen->contentSearchBar();
    ASSERT_TRUE(bar);
    // Old text is put in first so that the clearing on tap can be seen; otherwise the bar would be
    // empty either way.
    bar->setText("old words");
    tap(*bar);
    EXPECT_EQ(bar->text(), "");  // beginning to edit clears the bar
    type("alps");
    pressReturn();
    EXPECT_FALSE(bar->isEditing());
    EXPECT_TRUE(screen->feed().enterSearchMode);
    landed();
    EXPECT_EQ(feedRequests().back(), "api/search/photos?page=1&page_size=24&tag=alps");
    const auto& found = *screen->feed().photos.search;
    ASSERT_FALSE(found.empty());
    for (const auto& photo : found) EXPECT_TRUE(hasTag(photo->tags.value_or(fnd::Value()), "alps")) << photo->id_Num;
    // Adding 2 before dividing rounds up, since an incomplete last group still takes a cell: 7
    // results give 9 / 3 = 3 cells.
    EXPECT_EQ(static_cast<std::size_t>(cells()), (found.size() + 2) / 3);
    // The page controller moves from the feed list to the search list along with the grid, so an
    // index in a tapped cell refers to the same list on both sides.
    EXPECT_EQ(screen->detailViewController()->scrollViewPhotoModelArray(), screen->feed().photos.search);

    // No paging while the results show.
    dragAtBottom(true);
    landed();
    EXPECT_EQ(feedRequests().back(), "api/search/photos?page=1&page_size=24&tag=alps");

    // A second search empties the first's results before its reply.
    search("sky");
    // Checked before landed() on purpose: the list is emptied when the search starts, so the first
    // word's results never stand under the second word.
    EXPECT_TRUE(screen->feed().photos.search->empty());
    landed();
    ASSERT_FALSE(screen->feed().photos.search->empty());
    for (const auto& photo : *screen->feed().photos.search)
        EXPECT_TRUE(hasTag(photo->tags.value_or(fnd::Value()), "sky")) << photo->id_Num;

    // A tapped result opens its page on the search list.
    auto first = cell(0);
    ASSERT_TRUE(first && first->photoStyleView());
    // The model is kept before the tap, to be compared with the one the opened page shows.
    const auto tapped = first->photoStyleView()->photoModel(0);
    tap(*first->photoStyleView()->photoImageView(0));
    settle();
    auto page = screen->detailViewController();
    EXPECT_TRUE(screen->detailViewControllerViewIsAdded());
    EXPECT_EQ(page->scrollViewPhotoModelArray(), screen->feed().photos.search);
    ASSERT_TRUE(page->currentPhotoView());
    EXPECT_EQ(page->currentPhotoView()->photoModel(), tapped);
    EXPECT_TRUE(userCentre->bottomBarView()->isHidden());
    // The page is placed in the user centre's view, not the feed's own, and the bottom bar is
    // hidden while it is open. Going back hides the page and brings the bar back.
    EXPECT_EQ(page->view()->superview(), userCentre->view());
    EXPECT_FALSE(page->view()->isHidden());
    page->backToPreviousViewAction();
    settle();
    EXPECT_TRUE(page->view()->isHidden());
    EXPECT_FALSE(userCentre->bottomBarView()->isHidden());

    // The segment ends search mode; a tap in feed mode opens on the whole feed list.
    tapSegment(1);
    tapSegment(0);
    landed();
    EXPECT_FALSE(screen->feed().enterSearchMode);
    first = cell(0);
    tap(*first->photoStyleView()->photoImageView(0));
    settle();
    EXPECT_EQ(page->scrollViewPhotoModelArray(), screen->feed().photos.feed);
    EXPECT_EQ(page->view()->superview(), userCentre->view());
    // The page has been opened twice by now. It must be among the subviews once, so a second
    // opening may not add it again.
    EXPECT_EQ(std::count(userCentre->view()->subviews().begin(), userCentre->view()->subviews().end(), page->view()), 1);
}

TEST_F(FeedScreen, TheCategoryEmptiesBothListsAndLoadsPageOneOfLatest) {
    open(ui::ScreenType::IPhone6);
    tapSegment(1);
    landed();
    tapSegment(0);
    landed();
    // These copies of the shared pointers hold on to the list objects, which lets the test tell a
    // list emptied in place from one replaced by a new object.
    const auto photos = screen->feed().photos.feed;
    const auto videos = screen->feed().videos.feed;
    // Photos were loaded on opening and again on the return from videos, 2 x 24 = 48; videos were
    // loaded once.
    ASSERT_EQ(photos->size(), 48u);
    ASSERT_EQ(videos->size(), 24u);
    const std::size_t mark = eventNames().size();
    screen->categoryChangeButtonAction();
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{kZYRCategoryChangeEvent}));
    EXPECT_EQ(text(screen->categoryLabel()), "Latest");
    EXPECT_TRUE(photos->empty());  // the same lists the pages hold
    EXPECT_TRUE(videos->empty());
    EXPECT_EQ(screen->feed().videos.nextPage, 1);
    landed();
    EXPECT_EQ(feedRequests().back(), "api/photos/latest?page=1&page_size=24");
    // The same list object is filled again after the change. The page controllers hold it, so
    // putting a new list in its place would leave them with the old one.
    EXPECT_EQ(screen->feed().photos.feed, photos);
    EXPECT_EQ(photos->size(), 24u);
    EXPECT_EQ(screen->feed().photos.nextPage, 2);
    EXPECT_EQ(cells(), 8);
    // The change reset the counter of the hidden kind too, so videos start over at page 1 of the
    // new category.
    tapSegment(1);
    landed();
    EXPECT_EQ(feedRequests().back(), "api/videos/latest?page=1&page_size=24");
    // With videos on show, the change loads videos; the kind chosen stays as it was.
    screen->categoryChangeButtonAction();
    EXPECT_EQ(text(screen->categoryLabel()), "Popular");
    landed();
    EXPECT_EQ(feedRequests().back(), "api/videos/popular?page=1&page_size=24");
}

TEST_F(FeedScreen, ARepliesOfAnOldCategoryOrSearchChangeNothing) {
    command("community delay api/photos/popular 1");
    open(ui::ScreenType::IPhone6);
    // The first page is still held: the category changes under it.
    screen->categoryChangeButtonAction();
    landed();
    // One page of 24 and not 48: works of the popular category must not be mixed into the latest
    // list, and the counter must have moved once.
    EXPECT_EQ(screen->feed().photos.feed->size(), 24u);
    EXPECT_EQ(screen->feed().photos.feed->front()->id_Num, 60);  // the latest first
    EXPECT_EQ(screen->feed().photos.nextPage, 2);
    command("community delay api/search/photos 1");
    screen->searchContentWithKeyword("sky", kPhoto);
    // The second search may start only after the first has been sent, or there would be no earlier
    // reply for it to outrun.
    ASSERT_TRUE(waitFor([&] { return feedRequests().back().find("tag=sky") != std::string::npos; }));
    screen->searchContentWithKeyword("lake", kPhoto);
    landed();
    ASSERT_FALSE(screen->feed().photos.search->empty());
    // One result tagged only with the first word would mean that the older reply was let into the
    // list.
    for (const auto& photo : *screen->feed().photos.search)
        EXPECT_TRUE(hasTag(photo->tags.value_or(fnd::Value()), "lake")) << photo->id_Num;
}

TEST_F(FeedScreen, CellsShowTheirPicturesAndOnlySlotsWithAWorkOpenOne) {
    command("community works photos 1");
    const std::size_t before = pictureRequests();
    open(ui::ScreenType::IPad);
    ASSERT_EQ(cells(), 1);
    // One work fills one slot, and the two empty slots ask for no picture.
    EXPECT_EQ(pictureRequests() - before, 1u);
    auto style = cell(0)->photoStyleView();
    ASSERT_TRUE(style);
    auto slot1 = style->photoImageView(0);
    ASSERT_TRUE(slot1 && slot1->image());
    EXPECT_EQ(slot1->contentMode(), ui::ContentMode::ScaleAspectFill);
    // The border belongs to the loading and failed states, so a slot whose picture has arrived has
    // none.
    EXPECT_EQ(slot1->layer()->borderWidth(), 0);
    EXPECT_FALSE(style->photoModel(1));
    // Slots 2 and 3 log their events and open nothing; slot 1 logs none.
    const std::size_t mark = eventNames().size();
    tap(*style->photoImageView(1));
    tap(*style->photoImageView(2));
    settle();
    EXPECT_FALSE(screen->detailViewControllerViewIsAdded());
    EXPECT_TRUE(screen->detailViewController()->view()->superview() == nullptr);
    tap(*slot1);
    settle();
    // The log holds the two taps on empty slots in their order and nothing from the tap on slot 1,
    // though that one came last and did open a page.
    EXPECT_EQ(eventsSince(mark), (std::vector<std::string>{kZYRPhotoSlot2Event, kZYRPhotoSlot3Event}));
    EXPECT_TRUE(screen->detailViewControllerViewIsAdded());
    EXPECT_EQ(screen->detailViewController()->view()->frame(), ui::Rect({0, 0}, screen->screenSize()));
}

TEST_F(FeedScreen, AFailedPictureShowsTheBreakImageInItsFrameAndAVideoNoPlayMark) {
    open(ui::ScreenType::IPhone6);
    tapSegment(1);
    landed();
    auto video = cell(0)->videoStyleView();
    ASSERT_TRUE(video);
    for (int slot = 0; slot < 3; ++slot) {
        // First the good case: with its picture loaded, a video slot shows the play mark and its
        // activity indicator is hidden.
        ASSERT_TRUE(video->playButtonImageView(slot));
        EXPECT_FALSE(video->playButtonImageView(slot)->isHidden()) << slot;
        EXPECT_TRUE(video->activityIndicator(slot)->isHidden()) << slot;
    }
    command("community picture fail");
    // Pictures already held in memory would be shown without a request, and the failure set above
    // would never be met.
    web::clearImageMemoryCache();
    tapSegment(0);
    landed();
    auto photo = cell(0)->photoStyleView();
    ASSERT_TRUE(photo);
    for (int slot = 0; slot < 3; ++slot) {
        auto imageView = photo->photoImageView(slot);
        EXPECT_EQ(imageView->image(), ui::Image::named(kZYRCellBreakImage)) << slot;
        EXPECT_EQ(imageView->contentMode(), ui::ContentMode::Center);
        EXPECT_EQ(imageView->layer()->borderWidth(), kZYRCellLoadingBorderWidth);
        EXPECT_EQ(imageView->layer()->borderColor(), kZYRCellLoadingBorderColor);
    }
    tapSegment(1);
    landed();
    // Page 1 fills cells 0 to 7 with 24 videos, so page 2 begins at index 8.
    video = cell(8)->videoStyleView();  // page 2's first cell, its pictures failed
    ASSERT_TRUE(video);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(video->playButtonImageView(slot)->isHidden()) << slot;
        EXPECT_EQ(video->videoImageView(slot)->image(), ui::Image::named(kZYRCellBreakImage)) << slot;
    }
    // An empty address fails the same way.
    auto lone = std::make_shared<ZYRCreateZYRCollectionViewCell>();
    lone->switchStyleViewWithType(0, kPhoto);
    // There are more addresses than slots, and only one work in the group. The work count, not the
    // address count, decides which slots have a model: slot 0 has one and slot 1 has none. The
    // result is read straight after the call, so an empty address must fail without waiting for a
    // request.
    lone->updateImageViewsWithImageUrlArray({"", "", "", "ignored"}, 0, kPhoto,
                                            ZYRCreateZYRPhotoGroup{std::make_shared<ZYRCreateZYRPhotoModel>()});
    EXPECT_EQ(lone->photoStyleView()->photoImageView(0)->image(), ui::Image::named(kZYRCellBreakImage));
    EXPECT_TRUE(lone->photoStyleView()->photoModel(0));
    EXPECT_FALSE(lone->photoStyleView()->photoModel(1));
}

TEST_F(FeedScreen, EachSeedGivesItsArrangementWithThreeSeparateSlotsInTheCell) {
    signIn();
    setScreenType(ui::ScreenType::IPad);
    for (unsigned s = 0; s < kZYRStyleViewTypes; ++s) {
        SCOPED_TRACE(s);
        // Set before the controller is made, because the arrangement is chosen from it. The screen
        // is shown alone here, without the user centre.
        seed = s;
        screen = std::make_shared<ZYRCreateZYRViewController>();
        ASSERT_TRUE(screen->initWithDefaultNib());
        show(screen);
        landed();
        EXPECT_EQ(screen->styleViewType(), s);
        for (auto kind : {kPhoto, kVideo}) {
            if (kind == kVideo) {
                // The index is set in code, so the control's action is called by hand to do what a
                // tap would have set off.
                screen->photoVideoSegmentControl()->setSelectedSegmentIndex(1);
                screen->photoVideoSegmentControlAction();
                landed();
            }
            auto c = cell(0);
            ASSERT_TRUE(c);
            // The two style views are different classes, so both are cast to their common base to
            // let the conditional have one type.
            std::shared_ptr<ui::View> style = kind == kPhoto ? std::static_pointer_cast<ui::View>(c->photoStyleView())
                                                             : std::static_pointer_cast<ui::View>(c->videoStyleView());
            ASSERT_TRUE(style);
            // Seeds count from 0 and class names from 1: seed 0 gives the class ending in 1.
            EXPECT_EQ(style->className(), (kind == kPhoto ? "ZYRPhotoStyleView" : "ZYRVideoStyleView") + std::to_string(s + 1));
            EXPECT_EQ(style->frame(), ui::Rect(0, 0, 499, 329));
            std::vector<ui::Rect> slots;
            for (int i = 0; i < 3; ++i) {
                auto v = kind == kPhoto ? c->photoStyleView()->photoImageView(i) : c->videoStyleView()->videoImageView(i);
                ASSERT_TRUE(v);
                EXPECT_TRUE(style->bounds().contains(v->frame())) << i;
                // Each slot is compared with those before it, which covers the three pairs 0-1,
                // 0-2 and 1-2. The list starts empty for each kind.
                for (const auto& other : slots) EXPECT_FALSE(other.intersects(v->frame())) << i;
                slots.push_back(v->frame());
            }
        }
        screen.reset();
        drain();
    }
}

TEST(ZYRCreateZYRFeedModel, SplittingAndTheLoadGuard) {
    // Each case gives a number of items, the size of a run and the run lengths expected. Ten items
    // in threes give 3, 3, 3, 1; no items give no runs, and neither does a run size of 0, which
    // must not divide or loop forever.
    struct Case {
        int count, range;
        std::vector<std::size_t> sizes;
    } cases[] = {{0, 3, {}}, {1, 3, {1}}, {3, 3, {3}}, {10, 3, {3, 3, 3, 1}}, {4, 0, {}}, {5, 2, {2, 2, 1}}};
    for (const auto& c : cases) {
        std::vector<int> items(static_cast<std::size_t>(c.count));
        std::vector<std::size_t> sizes;
        for (const auto& run : ZYRCreateZYRViewController::splitArrayWithArray(items, c.range)) sizes.push_back(run.size());
        EXPECT_EQ(sizes, c.sizes) << c.count << "/" << c.range;
    }
    ZYRCreateZYRFeedModel feed;
    const auto load = feed.beginLoad(kPhoto);
    ASSERT_TRUE(load);
    // One load per kind may be open. The second photo load is refused, a video load goes ahead
    // beside it, and a value that is neither kind is refused.
    EXPECT_FALSE(feed.beginLoad(kPhoto));
    EXPECT_TRUE(feed.beginLoad(kVideo));
    EXPECT_FALSE(feed.beginLoad(static_cast<ZYRCreateZYRContentType>(2)));
    feed.loadFailed(*load);
    const auto again = feed.beginLoad(kPhoto);
    ASSERT_TRUE(again);
    // A failed load frees its kind and leaves the counter, so the new load asks for page 1 again.
    EXPECT_EQ(again->page, 1);
    // A reply for the other kind's list is not this one's.
    EXPECT_FALSE(feed.loaded(*again, std::vector<std::shared_ptr<const ZYRCreateZYRVideoModel>>{}));
    EXPECT_TRUE(feed.loaded(*again, std::vector<std::shared_ptr<const ZYRCreateZYRPhotoModel>>{}));
    // An empty reply still moves the counter from 1 to 2 but makes no group, and asking for a
    // group past the end gives an empty result.
    EXPECT_EQ(feed.nextPage(kPhoto), 2);
    EXPECT_EQ(feed.groupCount(kPhoto), 0u);
    EXPECT_FALSE(feed.photoGroup(0));
}

// Records each selection with its index and picture, in order, so the test can check both what was
// passed on and how often.
class HeaderDelegate : public ZYRCreateZYRHeaderViewDelegate {
public:
    void zyrCreateZYRHeaderView(ZYRCreateZYRHeaderView&, int index, const ui::ImagePtr& image) override {
        selected.emplace_back(index, image);
    }
    std::vector<std::pair<int, ui::ImagePtr>> selected;
};

class HeaderView : public ui::testing::ScreenTest {};

TEST_F(HeaderView, TheCarouselAdvancesEveryThreeSecondsAndPassesASelectionOn) {
    auto header = std::make_shared<ZYRCreateZYRHeaderView>();
    header->setFrame({0, 0, 600, 200});
    showView(header);
    auto delegate = std::make_shared<HeaderDelegate>();
    header->setDelegate(delegate);
    std::vector<ui::ImagePtr> images{ui::Image::named(kZYRCellPlaceholderImage), ui::Image::named(kZYRCellBreakImage),
                                     ui::Image::named("createZYR_video_playMark.png")};
    ASSERT_TRUE(images[0] && images[1] && images[2]);
    header->setupMediaContentsWithImages(images, {"One", "Two", "Three"}, {"a", "b", "c"});
    layout();
    auto& flow = *header->coverFlowView();
    EXPECT_EQ(flow.pageAnimation(), 3.0);
    EXPECT_TRUE(flow.isAutoPlay());
    EXPECT_EQ(flow.currentPage(), 0);
    // Steps to just short of the interval and then just past it: 2.9 s keeps page 0 and 3.1 s
    // shows page 1. The two further steps reach 6.1 s and 9.1 s, so page 2 and then page 0 again.
    step(2.9);
    EXPECT_EQ(flow.currentPage(), 0);
    step(0.2);
    EXPECT_EQ(flow.currentPage(), 1);
    step(3.0);
    step(3.0);
    EXPECT_EQ(flow.currentPage(), 0);  // round again
    tap(flow);
    ASSERT_EQ(delegate->selected.size(), 1u);
    // The tap reports the page on show at that moment, page 0 after the full round, together with
    // the very picture given for it.
    EXPECT_EQ(delegate->selected[0].first, 0);
    EXPECT_EQ(delegate->selected[0].second, images[0]);
    // Pictures alone: no names, and a delegate gone hears nothing.
    header->setupCoverFlowContentViewArrayWithImages({images[2]});
    delegate.reset();
    tap(flow);
    // The new picture replaces the earlier three instead of being added to them.
    EXPECT_EQ(flow.pageCount(), 1);
}

}  // namespace feed_screen_tests
