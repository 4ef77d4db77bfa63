// The community video page over the user centre against the web fakes: a
// player per page, cleared when its page leaves the bounds, the opened
// video's player kept, the current page's loading indicator only, the
// shorter bars, panels that stay open while scrolling, and the toggles.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "community/feed/ZYRCommentViewController.h"
#include "community/feed/ZYRCreateZYRScrollVideoView.h"
#include "community/feed/ZYRCreateZYRVideoViewController.h"
#include "community/feed/tests/ZYRWorkPagesTest.h"
#include "community/support/ZYRShareViewController.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Gestures.h"
#include "web/WebView.h"

namespace video_page_tests {

// Drives the video page as a user would, by opening a video and scrolling, and finds its players
// again through the pager or through the list of visible pages.
class VideoPage : public work_pages_testing::WorkPagesTest {
protected:
    // Loads still running may call back into the page, so they finish before it is released.
    void TearDown() override {
        drain();
        page.reset();
        WorkPagesTest::TearDown();
    }
    void open(ui::ScreenType type, int count, int index) {
        page = ZYRCreateZYRVideoViewController::instantiate();
        ASSERT_TRUE(page);
        videos = list<ZYRCreateZYRVideoModel>(count);
        showOver(type, *page);
        reopen(index);
    }
    // The list has to be there before a video is chosen from it, and the flag goes in before the
    // switch it applies to. The layout comes last, so the tests read final frames.
    void reopen(int index) {
        page->view()->setHidden(false);
        page->updateScrollViewDataSourceWithArray(videos);
        page->setUserCenterController(userCentre);
        page->setIsSwitchToSpecificPagePhotoModel(true);
        page->switchToSpecificPagePhotoModel((*videos)[static_cast<std::size_t>(index)]);
        layout();
    }
    ui::ScrollView& pager() { return *page->videoScrollView(); }
    // One page is exactly as wide as the pager's bounds, so index times width is the offset of a
    // page.
    double width() { return pager().bounds().width(); }
    // A player shows as exactly one frame in the page; a viewer without a web view counts as not
    // playing.
    static bool playing(const ZYRCreateZYRScrollVideoView& p) {
        auto web = p.videoWebView();
        return web && web->frameBoxes().size() == 1;
    }
    // All three are needed: before the blank load finishes the old address or frame may still be
    // there, and a page without a frame need not be the blank one.
    static bool cleared(const ZYRCreateZYRScrollVideoView& p) {
        auto web = p.videoWebView();
        return web && !web->isLoading() && web->frameBoxes().empty() && web->currentAddress() == "about:blank";
    }
    // Walks the pager's real subviews and so finds the opened video's page too, which
    // visiblePages() leaves out. Subviews of other types are skipped.
    std::vector<std::shared_ptr<ZYRCreateZYRScrollVideoView>> pagesInPager() {
        std::vector<std::shared_ptr<ZYRCreateZYRScrollVideoView>> out;
        for (const auto& v : pager().subviews())
            if (auto p = std::dynamic_pointer_cast<ZYRCreateZYRScrollVideoView>(v)) out.push_back(p);
        return out;
    }
    // Null when the index has no page of its own, as for the opened video while its temporary page
    // stands in.
    std::shared_ptr<ZYRCreateZYRScrollVideoView> visibleAt(int index) {
        for (const auto& p : page->visiblePages())
            if (p->index() == index) return p;
        return nullptr;
    }

    std::shared_ptr<ZYRCreateZYRVideoViewController> page;
    std::shared_ptr<ZYRCreateZYRVideoList> videos;
};

// Opens index 3 and scrolls on to 4, 5 and 6 and back to 4, watching which players are cleared and
// which one stays.
TEST_F(VideoPage, PagesLeavingTheBoundsAreClearedAndTheOpenedVideoKeepsItsPlayer) {
    open(ui::ScreenType::IPad, 10, 3);
    const double w = width();
    const auto temporary = page->switchTempPage();
    ASSERT_TRUE(temporary);
    EXPECT_EQ(temporary->frame().minX(), 3 * w);
    EXPECT_EQ(pager().contentOffset().x, 3 * w);
    EXPECT_TRUE(page->visiblePages().empty());  // the opening's scroll event made no page
    // The cast turns the controller into the base type the delegate is held as, so that both sides
    // compare the same kind of pointer.
    EXPECT_EQ(temporary->videoWebView()->delegate().get(), static_cast<web::WebViewDelegate*>(page.get()));
    ASSERT_TRUE(waitFor([&] { return playing(*temporary); }));

    // The pager may hold the visible pages and the one temporary page. More would mean a page was
    // left behind or one was made twice.
    scrollTo(pager(), 4 * w, [&] { EXPECT_LE(pagesInPager().size(), page->visiblePages().size() + 1); });
    auto fourth = visibleAt(4);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(page->currentVideoView(), fourth);
    ASSERT_TRUE(waitFor([&] { return playing(*fourth); }));
    scrollTo(pager(), 5 * w, [&] { EXPECT_LE(pagesInPager().size(), page->visiblePages().size() + 1); });
    // The fourth page left the range: cleared, kept for reuse, without this screen as its delegate.
    EXPECT_TRUE(page->recycledPages().count(fourth));
    // Leaving the range takes the page out of the pager but not out of memory, as it waits among
    // the recycled pages.
    EXPECT_FALSE(fourth->superview());
    EXPECT_FALSE(fourth->videoWebView()->delegate());
    // Clearing loads the blank page, which takes time, so the result is waited for.
    ASSERT_TRUE(waitFor([&] { return cleared(*fourth); }));
    scrollTo(pager(), 6 * w, [&] { EXPECT_LE(pagesInPager().size(), page->visiblePages().size() + 1); });
    // The opened video's page kept its player all along.
    EXPECT_TRUE(playing(*temporary));
    EXPECT_TRUE(temporary->superview());
    // Back to 4: its video plays again.
    scrollTo(pager(), 4 * w, [] {});
    // Looked up anew and not taken from `fourth`, since another recycled page may now be showing
    // index 4.
    ASSERT_TRUE(visibleAt(4));
    EXPECT_TRUE(waitFor([&] { return playing(*visibleAt(4)); }));
    // About to appear again: the current page's player is cleared.
    page->viewWillAppear(false);
    EXPECT_TRUE(waitFor([&] { return cleared(*page->currentVideoView()); }));
}

// Several web views report to the one controller, which has to tell them apart by the one passed
// in. The delegate methods are called directly to fix the order of events.
TEST_F(VideoPage, OnlyTheCurrentPagesWebViewDrivesTheIndicator) {
    open(ui::ScreenType::IPhone6, 10, 1);
    // The bounds run from 1.4 to 2.4 widths and so touch pages 1 and 2, while 1.4 rounds to 1, the
    // current page.
    scrollTo(pager(), width() * 1.4, [] {});  // pages 1 and 2 in the bounds, 1 current
    auto current = page->currentVideoView();
    auto other = visibleAt(2);
    ASSERT_TRUE(current);
    ASSERT_TRUE(other);
    auto indicator = current->loadingIndicatorView();
    // Real loads end first and both indicators are then put at rest, so what changes below comes
    // from the direct calls alone.
    drain();
    indicator->stopAnimating();
    indicator->setHidden(true);
    other->loadingIndicatorView()->stopAnimating();
    other->loadingIndicatorView()->setHidden(true);
    page->webViewDidStartLoad(*other->videoWebView());
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_TRUE(other->loadingIndicatorView()->isHidden());
    page->webViewDidStartLoad(*current->videoWebView());
    EXPECT_FALSE(indicator->isHidden());
    // Finishing or failing on the neighbour page must leave the current page's indicator running.
    page->webViewDidFinishLoad(*other->videoWebView());
    page->webViewDidFailLoadWithError(*other->videoWebView(), fnd::Error{"web", 1, "failed"});
    EXPECT_FALSE(indicator->isHidden());
    page->webViewDidFailLoadWithError(*current->videoWebView(), fnd::Error{"web", 1, "failed"});
    EXPECT_TRUE(indicator->isHidden());
    // The tap goes along with the player's own touches.
    EXPECT_TRUE(page->gestureRecognizerShouldRecognizeSimultaneously(*page->tapGestureRecognizer(),
                                                                     *page->tapGestureRecognizer()));
}

// Follows one visit from start to end, so each step relies on the bars and panels as the one
// before left them.
TEST_F(VideoPage, BarsSlideInATenthPanelsStayOpenWhileScrollingAndInfoOnlyLogs) {
    open(ui::ScreenType::IPhone5, 10, 2);
    auto top = page->topBarView();
    // Kept before anything moves, to check later that the bar returns to exactly this frame.
    const ui::Rect topRest = top->frame();
    page->showBarViewsWhenEnter();
    // Just over the tenth of a second the slide takes, so the bar is at its end position and exact
    // comparison works.
    step(0.11);
    EXPECT_EQ(top->frame().minY(), -topRest.height());
    EXPECT_EQ(statusBar, (std::vector<std::string>{"hidden"}));
    page->showCommentsButtonAction();
    settle();
    auto comments = page->commentViewController();
    EXPECT_FALSE(comments->view()->isHidden());
    // The panel is opened for the video at index 2, the one current at that moment.
    EXPECT_EQ(comments->contentId(), (*videos)[2]->id_Num);
    EXPECT_EQ(comments->contentType(), ZYRCreateZYRContentTypeVideo);
    scrollTo(pager(), 3 * width(), [] {});
    settle();
    EXPECT_FALSE(comments->view()->isHidden());
    // Share over comments; the share panel has no page and no delegate here.
    page->shareButtonAction();
    settle();
    // One panel at a time: opening share closes the comments.
    EXPECT_TRUE(comments->view()->isHidden());
    EXPECT_FALSE(page->shareViewController()->view()->isHidden());
    EXPECT_FALSE(page->shareViewController()->currentPhotoView());
    EXPECT_FALSE(page->shareViewController()->delegate());
    // A tap closes the panel and brings the bars back.
    tap({width() / 2, pager().bounds().height() / 2});
    step(0.11);
    settle();
    EXPECT_TRUE(page->shareViewController()->view()->isHidden());
    EXPECT_EQ(top->frame(), topRest);
    // One entry for each real change, so showing the panels did not touch the status bar.
    EXPECT_EQ(statusBar, (std::vector<std::string>{"hidden", "shown"}));
    page->showVideoInfoButtonAction();
    EXPECT_EQ(eventNames().back(), "UserCenter_ZYRCreateZYRVideoViewController_showVideoInfoButtonAction");
    EXPECT_FALSE(page->panels().anyOpen());
    // Leaving clears the players and shows the tab bar; the bars are put back.
    userCentre->bottomBarView()->setHidden(true);
    page->backToPreviousViewAction();
    settle();
    EXPECT_FALSE(userCentre->bottomBarView()->isHidden());
    EXPECT_TRUE(pagesInPager().empty());
}

TEST_F(VideoPage, ANewCurrentVideoStartsItsTogglesAfresh) {
    // Without a token no like is sent, and the waits for replies below would run out.
    signIn();
    open(ui::ScreenType::IPhone6, 10, 2);
    auto replied = [&](std::size_t n) { return mediaReplied(n); };
    page->likeVideoButtonAction();
    ASSERT_TRUE(replied(1));
    EXPECT_TRUE(page->isLikeVideo());
    // The label shows the list's count and one more, for the like just given.
    EXPECT_EQ(text(page->thumbsUpCountLabel()), std::to_string((*videos)[2]->likes_count + 1));
    scrollTo(pager(), 3 * width(), [] {});
    // Scrolling to index 3 resets the toggle. If it stayed on, the next press would remove a like
    // instead of adding one.
    EXPECT_FALSE(page->isLikeVideo());
    page->likeVideoButtonAction();
    page->favVideoButtonAction();
    // The count includes the first like, so 3 means that both new requests have been answered.
    ASSERT_TRUE(replied(3));
    const std::string third = "api/videos/" + std::to_string((*videos)[3]->id_Num);
    // The like and the favourite go out back to back and reach the service in either order.
    auto sent = mediaRequests();
    ASSERT_EQ(sent.size(), 3u);
    // Only the last two may arrive in either order, so the first keeps its place. Once sorted,
    // "favorites" comes before "likes".
    std::sort(sent.begin() + 1, sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"POST api/videos/" + std::to_string((*videos)[2]->id_Num) + "/likes/add",
                                              "POST " + third + "/favorites/add", "POST " + third + "/likes/add"}));
    EXPECT_TRUE(page->isFavVideo());
    EXPECT_EQ(text(page->favVideoCountLabel()), std::to_string((*videos)[3]->favorites_count + 1));
}

TEST_F(VideoPage, PictureForTheDocs) {
    open(ui::ScreenType::IPhone6, 10, 3);
    ASSERT_TRUE(waitFor([&] { return playing(*page->currentVideoView()); }));
    page->shareButtonAction();
    settle();
    // The result is not checked: if pictures are still loading when the wait runs out, the picture
    // is drawn with what is there.
    waitFor([] { return web::runningImageRequestCount() == 0; });
    layout();
    writeGalleryPicture(*render(), "video-page.png", "ZYR_VIDEO_PAGE_PICTURE");
}

}  // namespace video_page_tests
