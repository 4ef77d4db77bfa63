/*
 * Runs the paged video screen, where each page holds its own web player. The list comes in through
 * updateScrollViewDataSourceWithArray, and switchToSpecificPagePhotoModel then opens one of its
 * records. While the user scrolls, managePages reuses pages and starts their players, and
 * scrollViewDidScroll picks the current page, whose record fills the labels and gives the id for
 * the work. Web view callbacks drive the indicator of the current page only. Pages being retired,
 * and those left behind on leaving, have their players stopped.
 */
#include "community/feed/ZYRCreateZYRVideoViewController.h"

#include <algorithm>

#include "community/feed/ZYRCreateZYRPageParts.h"
#include "community/feed/ZYRCreateZYRScrollVideoView.h"
#include "fnd/Console.h"
#include "fnd/ThreadCheck.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ImageView.h"

namespace {

namespace parts = ZYRCreateZYRPageParts;
using ZYRCreateZYRPager::Panel;

void clearPlayer(const std::shared_ptr<ZYRCreateZYRScrollVideoView>& page) {
    // Null is accepted, so callers need not check whether a page has been opened yet.
    if (page) page->clearCacheAndLoadDefaultURL();
}

}  // namespace

ZYRCreateZYRVideoViewController::ZYRCreateZYRVideoViewController()
    : ZYRCreateZYRWorkPageViewController({ZYRCreateZYRContentTypeVideo, "UserCenter_ZYRCreateZYRVideoViewController_",
                                          kBarAnimationDuration, "videoScrollView", "videoNameLabel",
                                          "favVideoCountLabel"}) {}
ZYRCreateZYRVideoViewController::~ZYRCreateZYRVideoViewController() = default;

void ZYRCreateZYRVideoViewController::registerClasses() {
    registerClassesOf<ZYRCreateZYRVideoViewController, ZYRCreateZYRScrollVideoView>("ZYRCreateZYRVideoViewController");
}

std::shared_ptr<ZYRCreateZYRVideoViewController> ZYRCreateZYRVideoViewController::instantiate() {
    return instantiateFromStoryboard<ZYRCreateZYRVideoViewController>();
}

std::shared_ptr<ZYRCreateZYRVideoViewController> ZYRCreateZYRVideoViewController::me() {
    // An unchecked cast, valid because self() is this very object. The result is a shared pointer,
    // as the delegate setters need.
    return std::static_pointer_cast<ZYRCreateZYRVideoViewController>(self());
}

void ZYRCreateZYRVideoViewController::registerOutlets(ui::OutletRegistry& r) {
    // The outlets common to the work pages are registered by the base; the ones below are added to
    // them.
    ZYRCreateZYRWorkPageViewController::registerOutlets(r);
    r.outlet("commentButton", commentButton_);
    r.outlet("heartIconImageView", heartIconImageView_);
    r.outlet("thumbsUpIconImageView", thumbsUpIconImageView_);
    using Self = ZYRCreateZYRVideoViewController;
    // The strings are the action names the storyboard connects to, so renaming a method must leave
    // its string unchanged.
    registerActions<Self>(r, {{"backToPreviousViewAction:", &Self::backToPreviousViewAction},
                              {"shareButtonAction:", &Self::shareButtonAction},
                              {"showCommentsButtonAction:", &Self::showCommentsButtonAction},
                              {"showVideoInfoButtonAction:", &Self::showVideoInfoButtonAction},
                              {"favVideoButtonAction:", &Self::favVideoButtonAction},
                              {"likeVideoButtonAction:", &Self::likeVideoButtonAction}});
}

void ZYRCreateZYRVideoViewController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    clearPlayer(currentVideoView_);
}

void ZYRCreateZYRVideoViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    ZYR_ASSERT_MAIN_THREAD();
    registerClasses();
    // Starts without pages, so none from an earlier view is taken for one in the new pager.
    visiblePages_.clear();
    recycledPages_.clear();
    prepareBars();
    // The tap toggles the bars while the player still gets its touches.
    preparePager(std::static_pointer_cast<ui::GestureRecognizerDelegate>(me()));
    setContentSizeForList();
    // The panels; the share panel gets no delegate and no page.
    placeSidePanels(nullptr);
}

void ZYRCreateZYRVideoViewController::updateScrollViewDataSourceWithArray(
    std::shared_ptr<ZYRCreateZYRVideoList> videos) {
    ZYR_ASSERT_MAIN_THREAD();
    // A null list becomes an empty one, so the code that searches or indexes videos_ needs no null
    // check after this.
    videos_ = videos ? std::move(videos) : std::make_shared<ZYRCreateZYRVideoList>();
    // Before the view is loaded there is nothing to size; viewDidLoad sets the content size itself
    // from the list stored here.
    if (isViewLoaded()) setContentSizeForList();
}

// ---------------------------------------------------------------- pages

std::shared_ptr<ZYRCreateZYRScrollVideoView> ZYRCreateZYRVideoViewController::makePage() {
    auto page = ZYRCreateZYRScrollVideoView::load();
    if (!page) fnd::consoleLog("video page: no page view from %@", ZYRCreateZYRScrollVideoView::kLayoutName);
    return page;
}

void ZYRCreateZYRVideoViewController::placePage(ZYRCreateZYRScrollVideoView& page, int index) {
    // The index is not checked here and must lie within videos_. The record has to be set before
    // startPlayer, because the page loads nothing without one.
    page.setVideoModel((*videos_)[static_cast<std::size_t>(index)]);
    page.setIndex(index);
    page.setFrame(pageFrame(index));
}

void ZYRCreateZYRVideoViewController::startPlayer(ZYRCreateZYRScrollVideoView& page) {
    // The delegate is set before the load begins, so that the start callback arrives and can show
    // the indicator.
    if (auto webView = page.videoWebView()) webView->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(me()));
    page.loadVideoInWebView();
}

void ZYRCreateZYRVideoViewController::switchToSpecificPagePhotoModel(
    const std::shared_ptr<ZYRCreateZYRVideoModel>& video) {
    ZYR_ASSERT_MAIN_THREAD();
    // viewDidLoad prepares the pager and empties the page sets, so it has to run before a page is
    // opened.
    loadViewIfNeeded();
    visiblePages_.clear();
    recycledPages_.clear();
    // Records are compared by pointer: an equal record held in another object is not found. The
    // caller passes the very pointer that is in the list.
    const auto it = std::find(videos_->begin(), videos_->end(), video);
    if (!video || it == videos_->end()) {
        fnd::consoleLog("video page: the video to open is not in the list");
        isSwitchToSpecificPagePhotoModel_ = false;
        return;
    }
    auto page = makePage();
    if (!page) return;
    // The opened page is kept apart from visiblePages_, which is why the page lookup on scrolling
    // and followPagerBounds are both given switchTempPage_.
    switchTempPage_ = page;
    // The distance from the start of the list is the page index: the third record gives 2.
    const int index = static_cast<int>(it - videos_->begin());
    setContentSizeForList();
    placePage(*page, index);
    showOpenedPage(page, index, lastPageIndex_);
    // Made current before its player starts, because indicatorFor ignores callbacks from a page
    // that is not current.
    setCurrentVideoView(page);
    startPlayer(*page);
}

void ZYRCreateZYRVideoViewController::managePages() {
    followPagerBounds<ZYRCreateZYRScrollVideoView>(
        visiblePages_, recycledPages_, switchTempPage_, [this] { return makePage(); },
        [](ZYRCreateZYRScrollVideoView& page) {
            // The delegate is removed first, so loading the blank page sends no callbacks to this
            // controller.
            if (auto webView = page.videoWebView()) webView->setDelegate({});
            page.clearCacheAndLoadDefaultURL();
        },
        [this](ZYRCreateZYRScrollVideoView& page, int index) {
            // Placing comes first: a reused page still holds its former record, and startPlayer
            // would load that video.
            placePage(page, index);
            startPlayer(page);
        });
}

// Only the current page and the shown information change here; players are started in managePages.
// If no page with the new index exists yet, the former one stays current.
void ZYRCreateZYRVideoViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Open panels stay open while scrolling.
    if (const auto index = pageAfterScroll(scrollView, lastPageIndex_))
        if (auto page = parts::pageWithIndex(visiblePages_, switchTempPage_, *index)) setCurrentVideoView(page);
}

void ZYRCreateZYRVideoViewController::setCurrentVideoView(const std::shared_ptr<ZYRCreateZYRScrollVideoView>& page) {
    // A null page or one without a record still becomes current, but the information on screen is
    // left as it was.
    currentVideoView_ = page;
    if (page && page->videoModel()) updatePageInfoWithModel(*page->videoModel());
}

void ZYRCreateZYRVideoViewController::updatePageInfoWithModel(const ZYRCreateZYRVideoModel& video) {
    showWorkInfo(video);
}

int ZYRCreateZYRVideoViewController::currentWorkId() const {
    // Without a current page or record the id is 0, which is also the id of a record that has not
    // been filled.
    return currentVideoView_ && currentVideoView_->videoModel() ? currentVideoView_->videoModel()->id_Num : 0;
}

// ---------------------------------------------------------------- the loading indicator

std::shared_ptr<ui::View> ZYRCreateZYRVideoViewController::indicatorFor(const web::WebView& webView) const {
    // Several players can be loading at once, so the web view is matched by address. Callbacks
    // from the neighbouring pages get null and leave the indicator alone.
    if (!currentVideoView_ || currentVideoView_->videoWebView().get() != &webView) return nullptr;
    return currentVideoView_->loadingIndicatorView();
}

void ZYRCreateZYRVideoViewController::webViewDidStartLoad(web::WebView& webView) {
    auto indicator = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(indicatorFor(webView));
    // One player page can report several starts, for itself and its iframe; only a hidden
    // indicator is started, so later ones change nothing.
    if (indicator && indicator->isHidden()) {
        indicator->setHidden(false);
        indicator->startAnimating();
    }
}

void ZYRCreateZYRVideoViewController::webViewDidFinishLoad(web::WebView& webView) {
    auto indicator = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(indicatorFor(webView));
    // The first finish hides the indicator, and further ones find it hidden and do nothing until
    // another start shows it again.
    if (indicator && !indicator->isHidden()) {
        indicator->stopAnimating();
        indicator->setHidden(true);
    }
}

void ZYRCreateZYRVideoViewController::webViewDidFailLoadWithError(web::WebView& webView, const fnd::Error&) {
    // A failure ends the indicator just as a finished load does; the error itself is not shown.
    webViewDidFinishLoad(webView);
}

// ---------------------------------------------------------------- panels

void ZYRCreateZYRVideoViewController::shareButtonAction() {
    logAction("shareButtonAction");
    setPanels(panels_.toggled(Panel::Share));
}

void ZYRCreateZYRVideoViewController::showVideoInfoButtonAction() { logAction("showVideoInfoButtonAction"); }

// ---------------------------------------------------------------- like and favourite

void ZYRCreateZYRVideoViewController::likeVideoButtonAction() {
    // Logged before sending, so the tap counts whatever becomes of the request;
    // favVideoButtonAction does the same.
    logAction("likeVideoButtonAction");
    sendLike();
}

void ZYRCreateZYRVideoViewController::favVideoButtonAction() {
    logAction("favVideoButtonAction");
    sendFavourite();
}

// ---------------------------------------------------------------- leaving

void ZYRCreateZYRVideoViewController::backToPreviousViewAction() {
    // The current player is stopped while its page is still at hand, before the page sets are
    // emptied.
    clearPlayer(currentVideoView_);
    visiblePages_.clear();
    recycledPages_.clear();
    switchTempPage_.reset();
    leaveToUserCentre([](ui::View& page) {
        // The callback takes plain views, so the cast passes over those that are not video pages.
        if (auto* videoPage = dynamic_cast<ZYRCreateZYRScrollVideoView*>(&page)) {
            // Every player stops with the screen, not only the current one.
            if (auto webView = videoPage->videoWebView()) webView->setDelegate({});
            videoPage->clearCacheAndLoadDefaultURL();
        }
    });
}
