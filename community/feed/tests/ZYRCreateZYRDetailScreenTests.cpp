// The community photo page over the user centre against the web fakes: the
// pager with its temporary page, the bars and their notifications, the side
// panels, likes and favourites, saving into the library and the share results.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "album/ZYRPhotoInfoView.h"
#include "community/feed/ZYRCommentViewController.h"
#include "community/feed/ZYRCreateZYRDetailViewController.h"
#include "community/feed/ZYRCreateZYRScrollPhotoImageView.h"
#include "community/feed/ZYRCreateZYRScrollPhotoView.h"
#include "community/feed/tests/ZYRWorkPagesTest.h"
#include "community/support/ZYRShareViewController.h"
#include "photos/PhotoLibrary.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Layer.h"
#include "ui/Screen.h"

namespace photo_page_tests {

// Fixture for the photo page lying over the user centre. open() builds the page and its list and
// must run first, as reopen() and the helpers use both unchecked.
class PhotoPage : public work_pages_testing::WorkPagesTest {
protected:
    void TearDown() override {
        drain();
        // visibleAlert() belongs to the class and not to a page, so an alert left open by one test
        // could be met by the next.
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismiss();
        page.reset();
        WorkPagesTest::TearDown();
    }
    // The page over the user centre with `count` photos, opened at `index`.
    void open(ui::ScreenType type, int count, int index) {
        page = ZYRCreateZYRDetailViewController::instantiate();
        ASSERT_TRUE(page);
        photos = list<ZYRCreateZYRPhotoModel>(count);
        showOver(type, *page);
        reopen(index);
    }
    // Also opens a page that was left before: leaving hides the view, so it is shown again first.
    // The list is handed over before the photo to switch to, which is named by its model and not
    // by its index; index must lie within photos.
    void reopen(int index) {
        page->view()->setHidden(false);
        page->updateScrollViewDataSourceWithArray(photos);
        page->setUserCenterController(userCentre);
        page->switchToSpecificPagePhotoModel((*photos)[static_cast<std::size_t>(index)]);
        layout();
    }
    ui::ScrollView& pager() { return *page->photoScrollView(); }
    // The width of one photo page: photo i rests at the offset i * width(), which is how the tests
    // aim their scrolls.
    double width() { return pager().bounds().width(); }
    // The photo pages in the pager.
    std::vector<std::shared_ptr<ZYRCreateZYRScrollPhotoView>> pagesInPager() {
        // Subviews of other classes are passed over; the temporary page is a photo page too and is
        // counted.
        std::vector<std::shared_ptr<ZYRCreateZYRScrollPhotoView>> out;
        for (const auto& v : pager().subviews())
            if (auto p = std::dynamic_pointer_cast<ZYRCreateZYRScrollPhotoView>(v)) out.push_back(p);
        return out;
    }
    // Counts the page views that carry this index; 2 would mean the same photo lies in the pager
    // twice.
    int pagesShowing(int index) {
        int n = 0;
        for (const auto& p : pagesInPager()) n += p->index() == index;
        return n;
    }
    // Rules that have to hold during a scroll as well as at its end, which is why the pager test
    // hands this to scrollTo() as a callback.
    void checkPager() {
        const auto inPager = pagesInPager();
        // The one page more is the temporary page made on opening, which visiblePages() does not
        // contain.
        EXPECT_LE(inPager.size(), page->visiblePages().size() + 1);
        EXPECT_LE(page->visiblePages().size(), 2u);  // a pager's width shows at most two pages
        for (int i = 0; i < static_cast<int>(photos->size()); ++i) EXPECT_LE(pagesShowing(i), 1) << i;
        for (const auto& p : page->recycledPages()) EXPECT_FALSE(p->checkIfImageViewHasImage());
    }
    // There may be no current page view yet, hence the null test first. The result is that of the
    // wait, so a caller can assert it.
    bool currentHasPicture() {
        return waitFor([&] { return page->currentPhotoView() && page->currentPhotoView()->checkIfImageViewHasImage(); });
    }
    std::string alertTitle() {
        auto alert = ui::AlertView::visibleAlert();
        return alert ? alert->title() : "(no alert)";
    }
    // Uses a marker for a missing alert, because an empty message is itself an expected result, as
    // after a save.
    std::string alertMessage() {
        auto alert = ui::AlertView::visibleAlert();
        return alert ? alert->message() : "(no alert)";
    }
    // Does nothing without an alert; otherwise it presses the first button and lets the dismissal
    // finish, so the next alert is not mistaken for this one.
    void closeAlert() {
        if (auto alert = ui::AlertView::visibleAlert()) alert->clickButtonAtIndex(0);
        settle();
    }

    std::shared_ptr<ZYRCreateZYRDetailViewController> page;
    // The list is shared with the page, so works appended here also reach the list the page was
    // given.
    std::shared_ptr<ZYRCreateZYRPhotoList> photos;
};

// Screens of different widths, as each offset in the pager is a multiple of that width.
constexpr ui::ScreenType kScreens[] = {ui::ScreenType::IPhone5, ui::ScreenType::IPhone6, ui::ScreenType::IPad};

TEST_F(PhotoPage, TheOpenedPhotosPageIsNeverDoubledAndRecycledPagesHoldNoPicture) {
    for (auto type : kScreens) {
        SCOPED_TRACE(static_cast<int>(type));
        open(type, 10, 3);
        const double w = width();
        EXPECT_EQ(w, window().bounds().width());
        // The temporary page at 3 w, shown at once, and no page beside it.
        const auto temporary = page->switchTempPage();
        // Photo 3 of 10 is opened, so the page lies at 3 w in a content 10 w wide.
        ASSERT_TRUE(temporary);
        EXPECT_EQ(temporary->frame(), ui::Rect(3 * w, 0, w, pager().bounds().height()));
        EXPECT_EQ(pager().contentOffset().x, 3 * w);
        EXPECT_EQ(pager().contentSize().width, 10 * w);
        EXPECT_EQ(page->currentPhotoView(), temporary);
        EXPECT_TRUE(page->visiblePages().empty());
        EXPECT_EQ(pagesInPager().size(), 1u);
        EXPECT_EQ(text(page->photoNameLabel()), (*photos)[3]->title.toString());
        EXPECT_EQ(ZYRCreateZYRDetailViewController::lastPageIndex(), 3);

        scrollTo(pager(), 4 * w, [&] { checkPager(); });
        ASSERT_EQ(page->currentPhotoView()->index(), 4);
        // One photo further on, an ordinary page has taken over from the temporary one.
        EXPECT_NE(page->currentPhotoView(), temporary);
        EXPECT_EQ(text(page->photoNameLabel()), (*photos)[4]->title.toString());
        EXPECT_TRUE(currentHasPicture());
        scrollTo(pager(), 3 * w, [&] { checkPager(); });
        // Back at photo 3 the temporary page is current again; an ordinary page made for it as
        // well would bring the count after this to 2.
        EXPECT_EQ(page->currentPhotoView(), temporary);
        EXPECT_EQ(pagesShowing(3), 1);
        // Further on and back: pages are reused, and a reused page lost its picture.
        scrollTo(pager(), 6 * w, [&] { checkPager(); });
        EXPECT_TRUE(currentHasPicture());
        scrollTo(pager(), 2 * w, [&] { checkPager(); });
        EXPECT_EQ(page->currentPhotoView()->index(), 2);
        // The scrolls went over photos 2 to 6, five in number; reuse keeps the page views to four
        // at the most.
        EXPECT_LE(page->recycledPages().size() + page->visiblePages().size(), 4u);
        page->backToPreviousViewAction();
        settle();
        EXPECT_TRUE(pagesInPager().empty());
        // User centre and page are let go before the next screen type, so that the next turn
        // starts with nothing of this one.
        userCentre.reset();
        page.reset();
        drain();
    }
}

TEST_F(PhotoPage, ASwipeByDragReachesTheNextPhotoAndTheContentSizeFollowsTheList) {
    open(ui::ScreenType::IPhone6, 4, 3);
    const double w = width();
    // The feed appends works: the last page is no longer the end.
    auto more = list<ZYRCreateZYRPhotoModel>(8);
    // The longer list comes from the same helper, and its entries 4 to 7 are appended to the four
    // already there. The content then has to grow from 4 w to 8 w.
    photos->insert(photos->end(), more->begin() + 4, more->end());
    page->updateScrollViewDataSourceWithArray(photos);
    EXPECT_EQ(pager().contentSize().width, 8 * w);
    // Drags left by 0.7 of a page from photo 3. With the old content width that was the end, and
    // the pager could not have gone on to 4 w.
    drag({w * 0.8, 150}, {w * 0.1, 150}, 0.2);
    settle();
    // Leaves time for the paging to come to rest, as the offset is compared exactly.
    step(2);
    EXPECT_EQ(pager().contentOffset().x, 4 * w);
    ASSERT_TRUE(page->currentPhotoView());
    EXPECT_EQ(page->currentPhotoView()->index(), 4);
}

TEST_F(PhotoPage, ATapSlidesTheBarsAndLeavingPutsThemBackWithTheModeKept) {
    open(ui::ScreenType::IPhone6, 10, 1);
    auto top = page->topBarView();
    auto bottom = page->bottomBarView();
    // Taken before the first slide, as the later checks want the bars back at exactly these
    // frames.
    const ui::Rect topRest = top->frame(), bottomRest = bottom->frame();
    EXPECT_EQ(page->topBarViewOriginY(), 0);
    EXPECT_EQ(page->bottomBarViewOriginY(), bottomRest.minY());
    // The first showing: the bars slide away in 0.2 s.
    page->showBarViewsWhenEnter();
    EXPECT_EQ(statusBar, (std::vector<std::string>{"hidden"}));
    step(0.1);
    // Half-way on screen (the model is already at the end).
    const double midY = top->layer()->presentation().position.y - topRest.height() / 2;
    // midY is the bar's upper edge as drawn, its centre less half its height. For a bar of 44
    // points it runs from 0 at rest to -44 when away, and at 0.1 s it must lie in between.
    EXPECT_GT(midY, -topRest.height());
    EXPECT_LT(midY, 0);
    // Together with the first step this makes 0.21 s, just past the end of the slide.
    step(0.11);
    EXPECT_EQ(top->layer()->presentation().position.y, -topRest.height() / 2);
    EXPECT_EQ(top->frame().minY(), -topRest.height());
    EXPECT_EQ(bottom->frame().minY(), bottomRest.minY() + bottomRest.height());
    EXPECT_TRUE(page->isEnterFullScreenMode());
    // A tap brings them back.
    tap({width() / 2, pager().bounds().height() / 2});
    step(0.21);
    EXPECT_EQ(top->frame(), topRest);
    EXPECT_EQ(bottom->frame(), bottomRest);
    EXPECT_EQ(statusBar, (std::vector<std::string>{"hidden", "shown"}));
    // Away again, then leaving: the bottom tab bar shows, the bars are back, the mode stays.
    tap({width() / 2, pager().bounds().height() / 2});
    step(0.21);
    // Hidden by hand, so that its showing after the page is left can be put down to the leaving.
    userCentre->bottomBarView()->setHidden(true);
    page->backToPreviousViewAction();
    settle();
    EXPECT_FALSE(userCentre->bottomBarView()->isHidden());
    EXPECT_TRUE(page->view()->isHidden());
    EXPECT_EQ(top->frame(), topRest);
    EXPECT_EQ(bottom->frame(), bottomRest);
    // Frames and mode part ways here: the bars rest while the mode stays on. That is why the next
    // showing toggles out of full screen, where the first one toggled into it.
    EXPECT_TRUE(page->isEnterFullScreenMode());
    // A later showing posts hidden first, then the toggle's own.
    statusBar.clear();
    reopen(2);
    page->showBarViewsWhenEnter();
    settle();
    EXPECT_EQ(statusBar, (std::vector<std::string>{"hidden", "shown"}));
    EXPECT_FALSE(page->isEnterFullScreenMode());
    EXPECT_EQ(top->frame(), topRest);
}

TEST_F(PhotoPage, OnePanelAtATimeFilledForTheCurrentPhotoAndAScrollClosesThem) {
    open(ui::ScreenType::IPad, 10, 2);
    const int id = (*photos)[2]->id_Num;
    auto share = page->shareViewController()->view();
    auto comments = page->commentViewController()->view();
    ASSERT_TRUE(page->photoInfoView());
    const double screenWidth = window().bounds().width();
    // The cast gives the three panels one element type, which a braced list in a range loop needs.
    for (const auto& panel : {share, comments, std::static_pointer_cast<ui::View>(page->photoInfoView())}) {
        EXPECT_TRUE(panel->isHidden());
        EXPECT_DOUBLE_EQ(panel->frame().maxX(), screenWidth);
        EXPECT_DOUBLE_EQ(panel->frame().minY(), page->topBarView()->frame().height());
    }
    page->shareButtonAction();
    settle();
    EXPECT_FALSE(share->isHidden());
    EXPECT_EQ(page->shareViewController()->currentPhotoView(), page->currentPhotoView());
    // Comments over share: share goes, the current photo's comments come.
    page->showCommentsButtonAction();
    settle();
    EXPECT_TRUE(share->isHidden());
    EXPECT_FALSE(comments->isHidden());
    // The fakes give a work id % 13 comments, so an id of 15 would have 2; the wait after this
    // relies on it.
    EXPECT_EQ(page->commentViewController()->contentId(), id);
    ASSERT_TRUE(waitFor([&] { return page->commentViewController()->commentModelsArray().size() == std::size_t(id % 13); }));
    // Closed and opened again: asked again.
    const auto before = requestCount();
    // The first press closes the panel and the second opens it. The comments may be the same as
    // before, so a higher number of requests is the proof that they were asked for again.
    page->showCommentsButtonAction();
    settle();
    EXPECT_TRUE(comments->isHidden());
    page->showCommentsButtonAction();
    settle();
    EXPECT_TRUE(waitFor([&] { return requestCount() > before; }));
    // Photo information: the date's first ten characters and the make.
    page->showPhotoInfoButtonAction();
    settle();
    EXPECT_TRUE(comments->isHidden());
    EXPECT_FALSE(page->photoInfoView()->isHidden());
    EXPECT_EQ(text(page->photoInfoView()->createdDateLabel()), "2015-03-01");
    EXPECT_EQ(text(page->photoInfoView()->deviceMakeLabel()), (*photos)[2]->make.toString());
    // Two empty texts would have satisfied the comparison above.
    EXPECT_FALSE((*photos)[2]->make.toString().empty());
    // Any scroll closes it.
    pager().setContentOffset({pager().contentOffset().x + 10, 0});
    settle();
    // The pager moved by 10 points, too little to change the photo, so it is the scroll itself
    // that closes the panel.
    EXPECT_TRUE(page->photoInfoView()->isHidden());
    EXPECT_FALSE(page->panels().anyOpen());
}

TEST_F(PhotoPage, LikesFollowTheRepliesAndEachPhotoAndOpeningStartsAfresh) {
    // Signing in comes first, since a signed-out account sends neither likes nor favourites, as
    // the end of this test shows.
    signIn();
    open(ui::ScreenType::IPhone5, 10, 0);
    const auto& first = *(*photos)[0];
    const std::string path = "api/photos/" + std::to_string(first.id_Num);
    // n counts the replies since the start of the test and not since the last tap, so a step added
    // in the middle shifts the numbers after it.
    auto replied = [&](std::size_t n) { return mediaReplied(n); };
    // Twice on one page: add, then remove; the counter shows the reply's count.
    page->likeButtonAction();
    ASSERT_TRUE(replied(1));
    EXPECT_TRUE(page->isLikePhoto());
    EXPECT_EQ(text(page->thumbsUpCountLabel()), std::to_string(first.likes_count + 1));
    page->likeButtonAction();
    ASSERT_TRUE(replied(2));
    EXPECT_FALSE(page->isLikePhoto());
    EXPECT_EQ(text(page->thumbsUpCountLabel()), std::to_string(first.likes_count));
    // The toggle as it stands at the tap picks the request: off sends the add, on sends the
    // removal.
    EXPECT_EQ(mediaRequests(), (std::vector<std::string>{"POST " + path + "/likes/add", "DELETE " + path + "/likes/remove"}));
    // Two taps before the reply: both ask to add; the reply's you_like_now rules the next.
    page->likeButtonAction();
    page->likeButtonAction();
    // Two replies are awaited, as the toggle follows the replies and not the taps; flipped by each
    // tap it would end up off.
    ASSERT_TRUE(replied(4));
    EXPECT_TRUE(page->isLikePhoto());
    page->favouriteButtonAction();
    ASSERT_TRUE(replied(5));
    EXPECT_TRUE(page->isFavoritePhoto());
    EXPECT_EQ(text(page->favPhotoCountLabel()), std::to_string(first.favorites_count + 1));
    // A swipe resets both toggles: the next photo gets an add.
    scrollTo(pager(), width(), [] {});
    EXPECT_FALSE(page->isLikePhoto());
    EXPECT_FALSE(page->isFavoritePhoto());
    page->likeButtonAction();
    ASSERT_TRUE(replied(6));
    // A toggle carried over from the photo before would have sent a removal here.
    EXPECT_EQ(mediaRequests().back(), "POST api/photos/" + std::to_string((*photos)[1]->id_Num) + "/likes/add");
    // Opening the same index again starts afresh too.
    page->backToPreviousViewAction();
    settle();
    reopen(1);
    EXPECT_FALSE(page->isLikePhoto());
    // A refused like leaves the toggle and the counter.
    command("community status-msg refused");
    const std::string shown = text(page->thumbsUpCountLabel());
    page->likeButtonAction();
    // A refusal is still a reply, so the wait ends although nothing has changed.
    ASSERT_TRUE(replied(7));
    EXPECT_FALSE(page->isLikePhoto());
    EXPECT_EQ(text(page->thumbsUpCountLabel()), shown);
    command("community status-msg ok");
    // Signed out nothing is sent and the toggle stays.
    ZYRAccountManager::sharedManager()->logout();
    page->likeButtonAction();
    page->favouriteButtonAction();
    drain();
    // Six likes and one favourite were sent while signed in, and the two signed-out taps added
    // nothing.
    EXPECT_EQ(mediaRequests().size(), 7u);
    EXPECT_FALSE(page->isLikePhoto());
    EXPECT_FALSE(page->isFavoritePhoto());
    const auto events = eventNames();
    // Six like taps that were sent and one made signed out: the event is recorded before the
    // sign-in decides whether a request follows.
    EXPECT_EQ(std::count(events.begin(), events.end(), "UserCenter_ZYRCreateZYRDetailViewController_likeButtonAction"), 7);
}

TEST_F(PhotoPage, SavingWaitsForThePictureAndSaysHowTheLibraryAnswered) {
    command("community picture delay 2");
    open(ui::ScreenType::IPhone6, 10, 5);
    // The button is disabled while the picture is missing. Calling its action directly goes round
    // that and shows that the action checks for the picture itself.
    EXPECT_FALSE(page->downloadPhotoButton()->isEnabled());
    page->downloadPhotoButtonAction();
    EXPECT_EQ(alertTitle(), "Warning");
    EXPECT_EQ(alertMessage(), "No Photo Found");
    closeAlert();
    command("community picture delay 0");
    command("community picture ok");
    auto library = photos::Library::shared();
    // The library may already hold pictures, so the checks compare with this count.
    const auto before = library->allAssets().size();
    page->backToPreviousViewAction();
    settle();
    reopen(5);
    ASSERT_TRUE(currentHasPicture());
    EXPECT_TRUE(page->downloadPhotoButton()->isEnabled());
    page->downloadPhotoButtonAction();
    // The library answers later, so the alert is waited for and not expected at once.
    ASSERT_TRUE(waitFor([&] { return ui::AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(alertTitle(), "Save Image Successfully");
    EXPECT_EQ(alertMessage(), "");
    EXPECT_EQ(library->allAssets().size(), before + 1);
    closeAlert();
    // A refused write says so, with the library's error.
    library->setAuthorizationStatus(photos::Denied);
    page->downloadPhotoButtonAction();
    ASSERT_TRUE(waitFor([&] { return ui::AlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(alertTitle(), "Save Image Failed");
    // The wording is the library's own, so the check looks for one word of it.
    EXPECT_NE(alertMessage().find("denied"), std::string::npos) << alertMessage();
    EXPECT_EQ(library->allAssets().size(), before + 1);
    closeAlert();
}

TEST_F(PhotoPage, ShareResultsCloseTheSharePanelAndSayWhatHappened) {
    open(ui::ScreenType::IPhone6, 10, 0);
    auto share = page->shareViewController();
    // The delegate is a base of the page, whose address can differ from the page's own under
    // multiple inheritance; the cast makes both sides pointers to that base.
    EXPECT_EQ(share->delegate().get(), static_cast<ZYRShareViewControllerDelegate*>(page.get()));
    page->shareButtonAction();
    settle();
    // The page's result method is called directly: 0 stands for a cancelled post and 1 for a
    // successful one.
    page->postImageToSocialNetworkInShareViewController(*share, 0);
    settle();
    EXPECT_TRUE(share->view()->isHidden());
    EXPECT_EQ(alertTitle(), "Post Cancelled");
    EXPECT_EQ(alertMessage(), "");  // no word about a connection that was never the cause
    closeAlert();
    // One tap opens it again.
    page->shareButtonAction();
    settle();
    // The result also has to mark the panel as closed for the page, or this tap would have closed
    // it instead of opening it.
    EXPECT_FALSE(share->view()->isHidden());
    page->postImageToSocialNetworkInShareViewController(*share, 1);
    settle();
    EXPECT_EQ(alertTitle(), "Post Successful");
    closeAlert();
    // A result that is neither 0 nor 1 raises no alert.
    page->postImageToSocialNetworkInShareViewController(*share, 7);
    EXPECT_FALSE(ui::AlertView::visibleAlert());
}

TEST_F(PhotoPage, PictureForTheDocs) {
    open(ui::ScreenType::IPhone6, 10, 3);
    ASSERT_TRUE(currentHasPicture());
    // The result of this wait is not asserted: without the avatar the picture is plainer, but the
    // test does not fail.
    waitFor([&] { return page->authorIconImageView()->image() != nullptr; });
    page->showCommentsButtonAction();
    // Needs a photo that has comments; an id divisible by 13 would have none, and the wait would
    // fail.
    ASSERT_TRUE(waitFor([&] { return !page->commentViewController()->commentModelsArray().empty(); }));
    settle();
    waitFor([] { return web::runningImageRequestCount() == 0; });
    layout();
    writeGalleryPicture(*render(), "photo-page.png", "ZYR_PHOTO_PAGE_PICTURE");
}

}  // namespace photo_page_tests
