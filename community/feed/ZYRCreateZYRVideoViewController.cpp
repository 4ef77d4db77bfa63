#include "community/feed/ZYRCreateZYRVideoViewController.h"

#include <algorithm>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "album/ZYRAlbumPreviewImageViewController.h"
#include "analytics/Analytics.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "community/feed/ZYRCommentViewController.h"
#include "community/feed/ZYRCreateZYRPageParts.h"
#include "community/feed/ZYRCreateZYRScrollVideoView.h"
#include "community/feed/ZYRHandleMediaManager.h"
#include "community/support/ZYRShareViewController.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Storyboard.h"

namespace {

namespace parts = ZYRCreateZYRPageParts;
using ZYRCreateZYRPager::Panel;
using ZYRCreateZYRPager::Panels;

constexpr const char* kEventPrefix = "UserCenter_ZYRCreateZYRVideoViewController_";

void logAction(const char* action) { analytics::logEvent(std::string(kEventPrefix) + action); }

void post(const char* name) { fnd::NotificationCenter::defaultCenter().post(name); }

// The user centre's status-bar notifications (named once, by the album's pages).
constexpr const char* kBarsHidden = ZYRAlbumPreviewImageViewController::kStatusBarHiddenNotification;
constexpr const char* kBarsShown = ZYRAlbumPreviewImageViewController::kStatusBarShownNotification;

void clearPlayer(const std::shared_ptr<ZYRCreateZYRScrollVideoView>& page) {
    if (page) page->clearCacheAndLoadDefaultURL();
}

}  // namespace

ZYRCreateZYRVideoViewController::ZYRCreateZYRVideoViewController() = default;
ZYRCreateZYRVideoViewController::~ZYRCreateZYRVideoViewController() = default;

void ZYRCreateZYRVideoViewController::registerClasses() {
    auto& r = ui::ClassRegistry::shared();
    if (!r.containsController("ZYRCreateZYRVideoViewController"))
        r.registerControllerClass<ZYRCreateZYRVideoViewController>("ZYRCreateZYRVideoViewController");
    ZYRCreateZYRScrollVideoView::registerClasses();
}

std::shared_ptr<ZYRCreateZYRVideoViewController> ZYRCreateZYRVideoViewController::instantiate() {
    registerClasses();
    auto board = ui::Storyboard::load(kStoryboardName);
    if (!board) return nullptr;
    return std::dynamic_pointer_cast<ZYRCreateZYRVideoViewController>(
        board->instantiateViewController(kStoryboardIdentifier));
}

std::shared_ptr<ZYRCreateZYRVideoViewController> ZYRCreateZYRVideoViewController::me() {
    return std::static_pointer_cast<ZYRCreateZYRVideoViewController>(self());
}

void ZYRCreateZYRVideoViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("videoScrollView", videoScrollView_);
    r.outlet("topBarView", topBarView_);
    r.outlet("bottomBarView", bottomBarView_);
    r.outlet("topBarTranslucentView", topBarTranslucentView_);
    r.outlet("bottomBarTranslucentView", bottomBarTranslucentView_);
    r.outlet("videoNameLabel", videoNameLabel_);
    r.outlet("authorIconImageView", authorIconImageView_);
    r.outlet("authorNameLabel", authorNameLabel_);
    r.outlet("authorLocationNameLabel", authorLocationNameLabel_);
    r.outlet("commentCountLabel", commentCountLabel_);
    r.outlet("viewTimeLabel", viewTimeLabel_);
    r.outlet("thumbsUpCountLabel", thumbsUpCountLabel_);
    r.outlet("favVideoCountLabel", favVideoCountLabel_);
    r.outlet("commentButton", commentButton_);
    r.outlet("scoreLabel", scoreLabel_);
    r.outlet("starIconImageView", starIconImageView_);
    r.outlet("viewIconImageView", viewIconImageView_);
    r.outlet("heartIconImageView", heartIconImageView_);
    r.outlet("thumbsUpIconImageView", thumbsUpIconImageView_);
    auto act = [&](const char* name, void (ZYRCreateZYRVideoViewController::*method)()) {
        r.action(name, [this, method](ui::Control&, const ui::Event*) { (this->*method)(); });
    };
    act("backToPreviousViewAction:", &ZYRCreateZYRVideoViewController::backToPreviousViewAction);
    act("shareButtonAction:", &ZYRCreateZYRVideoViewController::shareButtonAction);
    act("showCommentsButtonAction:", &ZYRCreateZYRVideoViewController::showCommentsButtonAction);
    act("showVideoInfoButtonAction:", &ZYRCreateZYRVideoViewController::showVideoInfoButtonAction);
    act("favVideoButtonAction:", &ZYRCreateZYRVideoViewController::favVideoButtonAction);
    act("likeVideoButtonAction:", &ZYRCreateZYRVideoViewController::likeVideoButtonAction);
}

void ZYRCreateZYRVideoViewController::viewWillAppear(bool animated) {
    ZYRViewController::viewWillAppear(animated);
    clearPlayer(currentVideoView_);
}

void ZYRCreateZYRVideoViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    ZYR_ASSERT_MAIN_THREAD();
    registerClasses();
    for (const auto& weak : {topBarTranslucentView_, bottomBarTranslucentView_}) {
        if (auto translucent = weak.lock()) {
            translucent->setTintColor(ui::Color::clear());
            translucent->setBackgroundColor(ui::Color::clear());
        }
    }
    visiblePages_.clear();
    recycledPages_.clear();
    like_.reset();
    favourite_.reset();
    auto topBar = topBarView();
    auto bottomBar = bottomBarView();
    if (topBar) topBarViewOriginY_ = topBar->frame().origin.y;
    if (bottomBar) bottomBarViewOriginY_ = bottomBar->frame().origin.y;
    // The tap toggles the bars while the player still gets its touches.
    tapGestureRecognizer_ =
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { hideOrShowBarViewMethod(); });
    tapGestureRecognizer_->numberOfTapsRequired = 1;
    tapGestureRecognizer_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(me()));
    if (auto scroll = videoScrollView()) {
        scroll->addGestureRecognizer(tapGestureRecognizer_);
        scroll->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(me()));
        scroll->setPagingEnabled(true);
        scroll->setShowsVerticalScrollIndicator(false);
        scroll->setShowsHorizontalScrollIndicator(false);
    }
    setContentSizeForList();
    // The panels; the share panel gets no delegate and no page.
    const double screenWidth = screenSize().width;
    const double topBarHeight = topBar ? topBar->frame().size.height : 0;
    commentViewController_ = std::make_shared<ZYRCommentViewController>();
    shareViewController_ = std::make_shared<ZYRShareViewController>();
    shareViewController_->setContentType(ZYRCreateZYRContentTypePhoto);
    const std::pair<std::shared_ptr<ui::ViewController>, const char*> panels[] = {
        {commentViewController_, kZYRCommentViewControllerNibName},
        {shareViewController_, kZYRShareViewControllerNibName}};
    for (const auto& [panel, layout] : panels) {
        addChild(panel);
        parts::placePanel(*view(), *panel->view(), screenWidth, topBarHeight, parts::layoutContentSize(layout));
        panel->didMoveToParent(this);
    }
}

void ZYRCreateZYRVideoViewController::setContentSizeForList() {
    auto scroll = videoScrollView();
    if (!scroll) return;
    const ui::Size size = scroll->bounds().size;
    scroll->setContentSize({size.width * static_cast<double>(videos_->size()), size.height});
}

void ZYRCreateZYRVideoViewController::updateScrollViewDataSourceWithArray(
    std::shared_ptr<ZYRCreateZYRVideoList> videos) {
    ZYR_ASSERT_MAIN_THREAD();
    videos_ = videos ? std::move(videos) : std::make_shared<ZYRCreateZYRVideoList>();
    if (isViewLoaded()) setContentSizeForList();
}

// ---------------------------------------------------------------- pages

std::shared_ptr<ZYRCreateZYRScrollVideoView> ZYRCreateZYRVideoViewController::makePage() {
    auto page = ZYRCreateZYRScrollVideoView::load();
    if (!page) fnd::consoleLog("video page: no page view from %@", ZYRCreateZYRScrollVideoView::kLayoutName);
    return page;
}

void ZYRCreateZYRVideoViewController::placePage(ZYRCreateZYRScrollVideoView& page, int index) {
    auto scroll = videoScrollView();
    const ui::Size size = scroll ? scroll->bounds().size : view()->bounds().size;
    page.setVideoModel((*videos_)[static_cast<std::size_t>(index)]);
    page.setIndex(index);
    page.setFrame({{index * size.width, 0}, size});
}

void ZYRCreateZYRVideoViewController::startPlayer(ZYRCreateZYRScrollVideoView& page) {
    if (auto webView = page.videoWebView()) webView->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(me()));
    page.loadVideoInWebView();
}

void ZYRCreateZYRVideoViewController::switchToSpecificPagePhotoModel(
    const std::shared_ptr<ZYRCreateZYRVideoModel>& video) {
    ZYR_ASSERT_MAIN_THREAD();
    loadViewIfNeeded();
    visiblePages_.clear();
    recycledPages_.clear();
    const auto it = std::find(videos_->begin(), videos_->end(), video);
    if (!video || it == videos_->end()) {
        fnd::consoleLog("video page: the video to open is not in the list");
        isSwitchToSpecificPagePhotoModel_ = false;
        return;
    }
    auto page = makePage();
    if (!page) return;
    switchTempPage_ = page;
    const int index = static_cast<int>(it - videos_->begin());
    setContentSizeForList();
    placePage(*page, index);
    lastPageIndex_ = index;
    like_.reset();
    favourite_.reset();
    auto scroll = videoScrollView();
    if (scroll) {
        isSwitchToSpecificPagePhotoModel_ = true;
        const ui::Point before = scroll->contentOffset();
        scroll->scrollRectToVisible(page->frame(), false);
        if (scroll->contentOffset() == before) isSwitchToSpecificPagePhotoModel_ = false;
        scroll->addSubview(page);
    }
    setCurrentVideoView(page);
    startPlayer(*page);
}

std::shared_ptr<ZYRCreateZYRScrollVideoView> ZYRCreateZYRVideoViewController::dequeueRecycledPage() {
    if (recycledPages_.empty()) return nullptr;
    auto page = *recycledPages_.begin();
    recycledPages_.erase(recycledPages_.begin());
    return page;
}

void ZYRCreateZYRVideoViewController::managePages() {
    auto scroll = videoScrollView();
    if (!scroll) return;
    const ui::Rect b = scroll->bounds();
    const auto range =
        ZYRCreateZYRPager::pagesForBounds(b.minX(), b.maxX(), b.width(), static_cast<int>(videos_->size()));
    std::vector<int> visible;
    for (const auto& page : visiblePages_) visible.push_back(page->index());
    std::optional<int> temporary;
    if (switchTempPage_ && switchTempPage_->superview()) temporary = switchTempPage_->index();
    const auto plan = ZYRCreateZYRPager::planPages(visible, range, temporary);
    for (auto it = visiblePages_.begin(); it != visiblePages_.end();) {
        if (range.contains((*it)->index())) {
            ++it;
            continue;
        }
        const auto& page = *it;
        if (auto webView = page->videoWebView()) webView->setDelegate({});
        page->clearCacheAndLoadDefaultURL();
        page->removeFromSuperview();
        recycledPages_.insert(page);
        it = visiblePages_.erase(it);
    }
    for (int index : plan.make) {
        auto page = dequeueRecycledPage();
        if (!page) page = makePage();
        if (!page) return;
        placePage(*page, index);
        startPlayer(*page);
        scroll->addSubview(page);
        visiblePages_.insert(page);
    }
}

void ZYRCreateZYRVideoViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Open panels stay open while scrolling.
    if (isSwitchToSpecificPagePhotoModel_)
        isSwitchToSpecificPagePhotoModel_ = false;
    else
        managePages();
    const auto index = ZYRCreateZYRPager::pageForOffset(scrollView.contentOffset().x, scrollView.frame().width());
    if (!index || *index == lastPageIndex_) return;
    lastPageIndex_ = *index;
    // The toggles are the current video's: another video starts afresh.
    like_.reset();
    favourite_.reset();
    for (const auto& page : visiblePages_) {
        if (page->index() == *index) {
            setCurrentVideoView(page);
            return;
        }
    }
    if (switchTempPage_ && switchTempPage_->index() == *index) setCurrentVideoView(switchTempPage_);
}

void ZYRCreateZYRVideoViewController::setCurrentVideoView(const std::shared_ptr<ZYRCreateZYRScrollVideoView>& page) {
    currentVideoView_ = page;
    if (page && page->videoModel()) updatePageInfoWithModel(*page->videoModel());
}

void ZYRCreateZYRVideoViewController::updatePageInfoWithModel(const ZYRCreateZYRVideoModel& video) {
    parts::showInfo({videoNameLabel_.lock(), authorNameLabel_.lock(), authorLocationNameLabel_.lock(),
                     commentCountLabel_.lock(), viewTimeLabel_.lock(), thumbsUpCountLabel_.lock(),
                     favVideoCountLabel_.lock()},
                    {video.title, video.account_name, video.account_city, video.account_location, video.comments_count,
                     video.views_count, video.likes_count, video.favorites_count});
    parts::loadAvatar(authorIconImageView_.lock(), video.account_avatar.toString());
}

int ZYRCreateZYRVideoViewController::currentVideoId() const {
    return currentVideoView_ && currentVideoView_->videoModel() ? currentVideoView_->videoModel()->id_Num : 0;
}

// ---------------------------------------------------------------- the loading indicator

std::shared_ptr<ui::View> ZYRCreateZYRVideoViewController::indicatorFor(const web::WebView& webView) const {
    if (!currentVideoView_ || currentVideoView_->videoWebView().get() != &webView) return nullptr;
    return currentVideoView_->loadingIndicatorView();
}

void ZYRCreateZYRVideoViewController::webViewDidStartLoad(web::WebView& webView) {
    auto indicator = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(indicatorFor(webView));
    if (indicator && indicator->isHidden()) {
        indicator->setHidden(false);
        indicator->startAnimating();
    }
}

void ZYRCreateZYRVideoViewController::webViewDidFinishLoad(web::WebView& webView) {
    auto indicator = std::dynamic_pointer_cast<ui::ActivityIndicatorView>(indicatorFor(webView));
    if (indicator && !indicator->isHidden()) {
        indicator->stopAnimating();
        indicator->setHidden(true);
    }
}

void ZYRCreateZYRVideoViewController::webViewDidFailLoadWithError(web::WebView& webView, const fnd::Error&) {
    webViewDidFinishLoad(webView);
}

// ---------------------------------------------------------------- bars and panels

void ZYRCreateZYRVideoViewController::hideOrShowBarViewMethod() {
    const bool enter = bars_.toggle();
    shouldEnterFullScreenMode(enter);
    post(enter ? kBarsHidden : kBarsShown);
    hideAdditionalView();
}

void ZYRCreateZYRVideoViewController::shouldEnterFullScreenMode(bool enter) {
    parts::slideBars(topBarView().get(), bottomBarView().get(), topBarViewOriginY_, bottomBarViewOriginY_, enter,
                     kBarAnimationDuration);
}

void ZYRCreateZYRVideoViewController::showBarViewsWhenEnter() {
    if (bars_.showWhenEnterPostsHiddenFirst()) post(kBarsHidden);
    hideOrShowBarViewMethod();
}

void ZYRCreateZYRVideoViewController::setPanels(Panels next) {
    struct Slot {
        bool was, now;
        ui::View* view;
    };
    const Slot slots[] = {
        {panels_.comments, next.comments, commentViewController_ ? commentViewController_->view().get() : nullptr},
        {panels_.share, next.share, shareViewController_ ? shareViewController_->view().get() : nullptr},
    };
    panels_ = next;
    for (const auto& s : slots) {
        if (!s.view || s.was == s.now) continue;
        if (s.now)
            parts::showPanel(*s.view);
        else
            parts::hidePanel(*s.view);
    }
}

void ZYRCreateZYRVideoViewController::hideAdditionalView() {
    if (panels_.anyOpen()) setPanels({});
}

void ZYRCreateZYRVideoViewController::shareButtonAction() {
    logAction("shareButtonAction");
    setPanels(panels_.toggled(Panel::Share));
}

void ZYRCreateZYRVideoViewController::showCommentsButtonAction() {
    logAction("showCommentsButtonAction");
    const Panels next = panels_.toggled(Panel::Comments);
    if (next.comments && commentViewController_) {
        commentViewController_->setContentId(currentVideoId());
        commentViewController_->setContentType(ZYRCreateZYRContentTypeVideo);
        commentViewController_->refreshData();
    }
    setPanels(next);
}

void ZYRCreateZYRVideoViewController::showVideoInfoButtonAction() { logAction("showVideoInfoButtonAction"); }

// ---------------------------------------------------------------- like and favourite

void ZYRCreateZYRVideoViewController::likeVideoButtonAction() {
    logAction("likeVideoButtonAction");
    const auto token = like_.sent();
    auto self = me();
    auto block = [self, token](bool success, const std::optional<fnd::Error>&,
                               std::shared_ptr<const ZYRLikeMediaModel> result) {
        if (!self->like_.replied(token, success && result, result && result->you_like_now)) return;
        if (auto label = self->thumbsUpCountLabel()) label->setText(parts::countText(result->likes_count));
    };
    if (like_.wantsRemoval())
        ZYRHandleMediaManager::cancelLikeMediaWithMediaId(currentVideoId(), ZYRCreateZYRContentTypeVideo, block);
    else
        ZYRHandleMediaManager::likeMediaWithMediaId(currentVideoId(), ZYRCreateZYRContentTypeVideo, block);
}

void ZYRCreateZYRVideoViewController::favVideoButtonAction() {
    logAction("favVideoButtonAction");
    const auto token = favourite_.sent();
    auto self = me();
    auto block = [self, token](bool success, const std::optional<fnd::Error>&,
                               std::shared_ptr<const ZYRFavoriteMediaModel> result) {
        if (!self->favourite_.replied(token, success && result, result && result->you_fav_now)) return;
        if (auto label = self->favVideoCountLabel()) label->setText(parts::countText(result->fav_count));
    };
    if (favourite_.wantsRemoval())
        ZYRHandleMediaManager::cancelFavoriteMediaWithMediaId(currentVideoId(), ZYRCreateZYRContentTypeVideo, block);
    else
        ZYRHandleMediaManager::favoriteMediaWithMediaId(currentVideoId(), ZYRCreateZYRContentTypeVideo, block);
}

// ---------------------------------------------------------------- leaving

void ZYRCreateZYRVideoViewController::backToPreviousViewAction() {
    clearPlayer(currentVideoView_);
    if (auto centre = userCenterController_.lock())
        if (auto bar = centre->bottomBarView()) bar->setHidden(false);
    visiblePages_.clear();
    recycledPages_.clear();
    if (auto scroll = videoScrollView()) {
        for (const auto& page : std::vector<std::shared_ptr<ui::View>>(scroll->subviews())) {
            // The pager's own indicators stay.
            if (page == scroll->horizontalIndicator() || page == scroll->verticalIndicator()) continue;
            if (auto videoPage = std::dynamic_pointer_cast<ZYRCreateZYRScrollVideoView>(page)) {
                // Every player stops with the screen, not only the current one.
                if (auto webView = videoPage->videoWebView()) webView->setDelegate({});
                videoPage->clearCacheAndLoadDefaultURL();
            }
            page->removeFromSuperview();
        }
    }
    switchTempPage_.reset();
    std::weak_ptr<ZYRCreateZYRVideoViewController> weak = me();
    setHidden(*view(), true, ZYRPopTransitionScale, [weak] {
        if (auto self = weak.lock()) self->shouldEnterFullScreenMode(false);
    });
}
