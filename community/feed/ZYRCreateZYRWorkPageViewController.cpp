/*
 * Runs the shared behaviour of a horizontal pager of works: bars that slide away on a tap, side
 * panels, like and favourite requests, and the way out. Setup comes first, since prepareBars
 * records the origins later slides need and preparePager connects the tap and the scroll delegate.
 * After a scroll, pageAfterScroll has the subclass bring its pages up to date and reports a change
 * of page. The like and favourite toggles belong to the work on screen, so opening or changing a
 * page resets them, while panels_ and bars_ keep what is open and whether the bars are away.
 */
#include "community/feed/ZYRCreateZYRWorkPageViewController.h"

#include <vector>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "album/ZYRAlbumPreviewImageViewController.h"
#include "analytics/Analytics.h"
#include "community/feed/ZYRCommentViewController.h"
#include "community/feed/ZYRHandleMediaManager.h"
#include "community/support/ZYRShareViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/NotificationCenter.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

namespace parts = ZYRCreateZYRPageParts;
using ZYRCreateZYRPager::Panel;
using ZYRCreateZYRPager::Panels;

}  // namespace

namespace work_page_bars {

void post(const char* name) { fnd::NotificationCenter::defaultCenter().post(name); }

// The user centre's status-bar notifications (named once, by the album's pages).
constexpr const char* kBarsHidden = ZYRAlbumPreviewImageViewController::kStatusBarHiddenNotification;
constexpr const char* kBarsShown = ZYRAlbumPreviewImageViewController::kStatusBarShownNotification;

}  // namespace work_page_bars

// The struct is copied, but its names are bare pointers, so the strings behind them must outlive
// the controller, as literals do.
ZYRCreateZYRWorkPageViewController::ZYRCreateZYRWorkPageViewController(const Kind& kind) : kind_(kind) {}
ZYRCreateZYRWorkPageViewController::~ZYRCreateZYRWorkPageViewController() = default;

std::shared_ptr<ZYRCreateZYRWorkPageViewController> ZYRCreateZYRWorkPageViewController::workPage() {
    return std::static_pointer_cast<ZYRCreateZYRWorkPageViewController>(self());
}

// Three names come from kind_, so each kind's layout can name its own scroll view, title and
// favourite counter; the other outlets must carry the same names in every layout.
void ZYRCreateZYRWorkPageViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet(kind_.scrollViewOutlet, scrollView_);
    r.outlet("topBarView", topBarView_);
    r.outlet("bottomBarView", bottomBarView_);
    r.outlet("topBarTranslucentView", topBarTranslucentView_);
    r.outlet("bottomBarTranslucentView", bottomBarTranslucentView_);
    r.outlet(kind_.nameLabelOutlet, nameLabel_);
    r.outlet("authorIconImageView", authorIconImageView_);
    r.outlet("authorNameLabel", authorNameLabel_);
    r.outlet("authorLocationNameLabel", authorLocationNameLabel_);
    r.outlet("commentCountLabel", commentCountLabel_);
    r.outlet("viewTimeLabel", viewTimeLabel_);
    r.outlet("thumbsUpCountLabel", thumbsUpCountLabel_);
    r.outlet(kind_.favouriteCountLabelOutlet, favouriteCountLabel_);
    r.outlet("scoreLabel", scoreLabel_);
    r.outlet("starIconImageView", starIconImageView_);
    r.outlet("viewIconImageView", viewIconImageView_);
}

// Prefix and action are joined with nothing between them, so a prefix must bring its own
// separator.
void ZYRCreateZYRWorkPageViewController::logAction(const char* action) const {
    analytics::logEvent(std::string(kind_.eventPrefix) + action);
}

// ---------------------------------------------------------------- viewDidLoad's steps

void ZYRCreateZYRWorkPageViewController::prepareBars() {
    for (const auto& weak : {topBarTranslucentView_, bottomBarTranslucentView_}) {
        if (auto translucent = weak.lock()) {
            translucent->setTintColor(ui::Color::clear());
            translucent->setBackgroundColor(ui::Color::clear());
        }
    }
    like_.reset();
    favourite_.reset();
    // Read while the bars are at rest: shouldEnterFullScreenMode hands these origins to slideBars,
    // and a value taken after a slide would record the wrong resting place. A missing bar leaves
    // its origin as it was, 0 at first.
    if (auto topBar = topBarView()) topBarViewOriginY_ = topBar->frame().origin.y;
    if (auto bottomBar = bottomBarView()) bottomBarViewOriginY_ = bottomBar->frame().origin.y;
}

void ZYRCreateZYRWorkPageViewController::placeUnderTopBar(ui::View& panel, std::optional<ui::Size> size) {
    auto topBar = topBarView();
    parts::placePanel(*view(), panel, screenSize().width, topBar ? topBar->frame().size.height : 0, size);
}

void ZYRCreateZYRWorkPageViewController::placeSidePanels(
    const std::shared_ptr<ZYRShareViewControllerDelegate>& shareDelegate) {
    commentViewController_ = std::make_shared<ZYRCommentViewController>();
    shareViewController_ = std::make_shared<ZYRShareViewController>();
    if (shareDelegate) shareViewController_->setDelegate(shareDelegate);
    shareViewController_->setContentType(ZYRCreateZYRContentTypePhoto);
    const std::pair<std::shared_ptr<ui::ViewController>, const char*> panels[] = {
        {commentViewController_, kZYRCommentViewControllerNibName},
        {shareViewController_, kZYRShareViewControllerNibName}};
    // Each panel becomes a child before its view is placed and hears didMoveToParent last, once
    // the view is in position. The size comes from the layout resource, not from the view's
    // current frame.
    for (const auto& [panel, layout] : panels) {
        addChild(panel);  // the share panel's mail is presented by this page
        placeUnderTopBar(*panel->view(), parts::layoutContentSize(layout));
        panel->didMoveToParent(this);
    }
}

void ZYRCreateZYRWorkPageViewController::preparePager(
    const std::shared_ptr<ui::GestureRecognizerDelegate>& tapDelegate) {
    tapGestureRecognizer_ =
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { hideOrShowBarViewMethod(); });
    tapGestureRecognizer_->numberOfTapsRequired = 1;
    if (tapDelegate) tapGestureRecognizer_->setDelegate(tapDelegate);
    // Without the pager outlet the recogniser still exists but is attached to nothing, so no tap
    // reaches it.
    if (auto scroll = pager()) {
        scroll->addGestureRecognizer(tapGestureRecognizer_);
        scroll->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(workPage()));
        scroll->setPagingEnabled(true);
        scroll->setShowsVerticalScrollIndicator(false);
        scroll->setShowsHorizontalScrollIndicator(false);
    }
}

// ---------------------------------------------------------------- pages

void ZYRCreateZYRWorkPageViewController::setContentSizeForList() {
    auto scroll = pager();
    if (!scroll) return;
    const ui::Size size = scroll->bounds().size;
    scroll->setContentSize({size.width * static_cast<double>(workCount()), size.height});
}

// Pages lie side by side from x = 0, so index 2 in a 320 wide pager starts at x = 640.
ui::Rect ZYRCreateZYRWorkPageViewController::pageFrame(int index) {
    auto scroll = pager();
    const ui::Size size = scroll ? scroll->bounds().size : view()->bounds().size;
    return {{index * size.width, 0}, size};
}

// The page must already have its frame, as that frame is what the pager scrolls to.
void ZYRCreateZYRWorkPageViewController::showOpenedPage(const std::shared_ptr<ui::View>& page, int index,
                                                        int& lastPageIndex) {
    // Set before the scroll, so that pageAfterScroll, if called during it, finds the same index
    // and reports no change.
    lastPageIndex = index;
    like_.reset();
    favourite_.reset();
    auto scroll = pager();
    if (!scroll) return;
    // Raised before scrolling because the scroll event can arrive inside scrollRectToVisible. It
    // makes pageAfterScroll skip managePages, which would otherwise run before this page is on the
    // pager; followPagerBounds counts a temporary page only once it has a superview.
    isSwitchToSpecificPagePhotoModel_ = true;
    const ui::Point before = scroll->contentOffset();
    scroll->scrollRectToVisible(page->frame(), false);
    // No scroll event came: the next one is a real scroll.
    if (scroll->contentOffset() == before) isSwitchToSpecificPagePhotoModel_ = false;
    scroll->addSubview(page);
}

std::optional<int> ZYRCreateZYRWorkPageViewController::pageAfterScroll(ui::ScrollView& scrollView,
                                                                       int& lastPageIndex) {
    // The flag is good for one event: the opening's scroll clears it, and the next scroll reaches
    // managePages.
    if (isSwitchToSpecificPagePhotoModel_)
        isSwitchToSpecificPagePhotoModel_ = false;
    else
        managePages();
    // With lastPageIndex 1, an offset still on page 1 returns none, while one on page 2 stores 2,
    // resets the toggles and returns 2. When the offset yields no index, the last one is kept.
    const auto index = ZYRCreateZYRPager::pageForOffset(scrollView.contentOffset().x, scrollView.frame().width());
    if (!index || *index == lastPageIndex) return std::nullopt;
    lastPageIndex = *index;
    // The toggles are the current work's: another work starts afresh.
    like_.reset();
    favourite_.reset();
    return index;
}

// ---------------------------------------------------------------- bars

using work_page_bars::kBarsHidden;
using work_page_bars::kBarsShown;
using work_page_bars::post;

// One toggle decides both the slide and the notification, so the bars here and the status bar
// change together. Open panels close in either direction.
void ZYRCreateZYRWorkPageViewController::hideOrShowBarViewMethod() {
    const bool enter = bars_.toggle();
    shouldEnterFullScreenMode(enter);
    post(enter ? kBarsHidden : kBarsShown);
    hideAdditionalView();
}

// Only moves the bars: it neither changes bars_ nor posts a notification, so callers that need
// those go through hideOrShowBarViewMethod.
void ZYRCreateZYRWorkPageViewController::shouldEnterFullScreenMode(bool enter) {
    parts::slideBars(topBarView().get(), bottomBarView().get(), topBarViewOriginY_, bottomBarViewOriginY_, enter,
                     kind_.barAnimationDuration);
}

// The extra notification must precede the toggle, which posts its own, so that the toggle's is the
// last one heard.
void ZYRCreateZYRWorkPageViewController::showBarViewsWhenEnter() {
    if (bars_.showWhenEnterPostsHiddenFirst()) post(kBarsHidden);
    hideOrShowBarViewMethod();
}

// ---------------------------------------------------------------- panels

void ZYRCreateZYRWorkPageViewController::setPanels(Panels next) {
    // Each slot pairs a panel's old and new state with its view. The old values are copied here
    // because panels_ is overwritten before the loop compares them.
    struct Slot {
        bool was, now;
        ui::View* view;
    };
    const Slot slots[] = {
        {panels_.comments, next.comments, commentViewController_ ? commentViewController_->view().get() : nullptr},
        {panels_.share, next.share, shareViewController_ ? shareViewController_->view().get() : nullptr},
        {panels_.photoInfo, next.photoInfo, photoInfoPanel()},
    };
    panels_ = next;
    for (const auto& s : slots) {
        // Unchanged panels are left alone, so nothing is shown or hidden twice. Going from
        // comments to share hides the first and shows the second; a panel without a view is
        // skipped though its state is still stored.
        if (!s.view || s.was == s.now) continue;
        if (s.now)
            parts::showPanel(*s.view);
        else
            parts::hidePanel(*s.view);
    }
}

void ZYRCreateZYRWorkPageViewController::hideAdditionalView() {
    if (panels_.anyOpen()) setPanels({});
}

void ZYRCreateZYRWorkPageViewController::showCommentsButtonAction() {
    logAction("showCommentsButtonAction");
    const Panels next = panels_.toggled(Panel::Comments);
    // The comments are loaded only on opening, and the id and type are set before refreshData so
    // that it asks for the work now on screen. Closing sends no request.
    if (next.comments && commentViewController_) {
        commentViewController_->setContentId(currentWorkId());
        commentViewController_->setContentType(kind_.contentType);
        commentViewController_->refreshData();
    }
    setPanels(next);
}

// ---------------------------------------------------------------- like, favourite

void ZYRCreateZYRWorkPageViewController::sendLike() {
    // The id is read now, since the user may have paged to another work by the time the reply
    // comes.
    const int id = currentWorkId();
    const auto token = like_.sent();
    auto self = workPage();
    // The block holds the page strongly, so the page lives at least as long as the block does. The
    // token ties the reply to this request.
    auto block = [self, token](bool success, const std::optional<fnd::Error>&,
                               std::shared_ptr<const ZYRLikeMediaModel> result) {
        // A missing result counts as failure, and the && keeps its field from being read through
        // null. The label changes only when the toggle accepts the reply.
        if (!self->like_.replied(token, success && result, result && result->you_like_now)) return;
        if (auto label = self->thumbsUpCountLabel()) label->setText(parts::countText(result->likes_count));
    };
    if (like_.wantsRemoval())
        ZYRHandleMediaManager::cancelLikeMediaWithMediaId(id, kind_.contentType, block);
    else
        ZYRHandleMediaManager::likeMediaWithMediaId(id, kind_.contentType, block);
}

// Works as sendLike does, but with its own toggle, so a like and a favourite can be under way
// together without sharing tokens.
void ZYRCreateZYRWorkPageViewController::sendFavourite() {
    const int id = currentWorkId();
    const auto token = favourite_.sent();
    auto self = workPage();
    auto block = [self, token](bool success, const std::optional<fnd::Error>&,
                               std::shared_ptr<const ZYRFavoriteMediaModel> result) {
        if (!self->favourite_.replied(token, success && result, result && result->you_fav_now)) return;
        if (auto label = self->favouriteCountLabel()) label->setText(parts::countText(result->fav_count));
    };
    if (favourite_.wantsRemoval())
        ZYRHandleMediaManager::cancelFavoriteMediaWithMediaId(id, kind_.contentType, block);
    else
        ZYRHandleMediaManager::favoriteMediaWithMediaId(id, kind_.contentType, block);
}

// ---------------------------------------------------------------- leaving

void ZYRCreateZYRWorkPageViewController::leaveToUserCentre(const std::function<void(ui::View& page)>& stopPage) {
    if (auto centre = userCenterController_.lock())
        if (auto bar = centre->bottomBarView()) bar->setHidden(false);
    if (auto scroll = pager()) {
        // Walks a copy of the subview list, because removeFromSuperview changes the pager's own
        // list during the loop.
        for (const auto& page : std::vector<std::shared_ptr<ui::View>>(scroll->subviews())) {
            // The pager's own indicators stay.
            if (page == scroll->horizontalIndicator() || page == scroll->verticalIndicator()) continue;
            // Stopped while still on the pager, so stopPage sees the page in its place.
            stopPage(*page);
            page->removeFromSuperview();
        }
    }
    // Held weakly, so this block does not keep the page alive; if the page is gone by then, the
    // bars need no restoring.
    std::weak_ptr<ZYRCreateZYRWorkPageViewController> weak = workPage();
    setHidden(*view(), true, ZYRPopTransitionScale, [weak] {
        if (auto self = weak.lock()) self->shouldEnterFullScreenMode(false);
    });
}
