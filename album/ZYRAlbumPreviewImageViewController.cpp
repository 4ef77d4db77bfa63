/*
 * Shows the album's items as full-size pages in a horizontally paging scroll view, with sliding
 * bars and side panels around it. The caller hands over the items first and then names the one to
 * open, which drops the old pages and builds the page to show. Later scroll events tile further
 * pages, reuse those that have left the screen and bring the title and buttons in line with the
 * current page. Pictures arrive through callbacks that hold their page weakly and check its index.
 * Scrolling, toggling the bars and going back close any open panel.
 */
#include "album/ZYRAlbumPreviewImageViewController.h"

#include <algorithm>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "album/ZYRAlbumViewController.h"
#include "album/ZYRPhotoInfoView.h"
#include "analytics/Analytics.h"
#include "av/MoviePlayerViewController.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "imagecache/ImageCache.h"
#include "media/ZYRAlbumImageSource.h"
#include "media/ZYRAlbumSharing.h"
#include "photos/PhotoLibrary.h"
#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/ShareSheet.h"
#include "ui/VisualEffectView.h"
#include "ui/Window.h"

namespace {
// A photo-library URL by its scheme (a file path may hold the word).
bool isLibraryURL(const std::string& url) {
    const auto colon = url.find(':');
    return colon != std::string::npos && url.substr(0, colon).find("assets-library") != std::string::npos;
}

template <class T>
void previewSetHidden(const std::weak_ptr<T>& view, bool hidden) {
    // An outlet that is not connected, or whose view is gone, is passed over.
    if (auto v = view.lock()) v->setHidden(hidden);
}
}  // namespace

// With no manager given, startLoading takes the shared one at the first load.
ZYRAlbumPreviewImageViewController::ZYRAlbumPreviewImageViewController()
    : ZYRAlbumPreviewImageViewController(nullptr) {}

ZYRAlbumPreviewImageViewController::ZYRAlbumPreviewImageViewController(
    std::shared_ptr<imagecache::ImageManager> images)
    : images_(std::move(images)) {
    // Registering comes before the nib is set, so that the registry knows these classes when a
    // layout asks for them by name.
    ZYRRegisterAlbumPreviewClasses();
    initWithDefaultNib();
}

ZYRAlbumPreviewImageViewController::~ZYRAlbumPreviewImageViewController() {
    // Loads still running are cancelled, since nobody is left to show their pictures.
    for (const auto& pages : {&visiblePages_, &recycledPages_})
        for (const auto& page : *pages)
            if (page->loadingProcess()) page->loadingProcess()->cancel();
}

std::shared_ptr<ZYRAlbumPreviewImageViewController> ZYRAlbumPreviewImageViewController::selfPreview() {
    return std::static_pointer_cast<ZYRAlbumPreviewImageViewController>(self());
}

void ZYRAlbumPreviewImageViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("photoScrollView", photoScrollView_);
    outlets.outlet("topBarView", topBarView_);
    outlets.outlet("topBarTranslucentView", topBarTranslucentView_);
    outlets.outlet("bottomBarView", bottomBarView_);
    outlets.outlet("bottomBarTranslucentView", bottomBarTranslucentView_);
    outlets.outlet("photoNameLabel", photoNameLabel_);
    outlets.outlet("starLabel", starLabel_);
    outlets.outlet("heartLabel", heartLabel_);
    outlets.outlet("likeLabel", likeLabel_);
    outlets.outlet("avatarImageView", avatarImageView_);
    outlets.outlet("authorNameLabel", authorNameLabel_);
    outlets.outlet("authorLocationLabel", authorLocationLabel_);
    outlets.outlet("topCommentsButton", topCommentsButton_);
    outlets.outlet("commentNumLabel", commentNumLabel_);
    outlets.outlet("topClipButton", topClipButton_);
    outlets.outlet("topDownloadButton", topDownloadButton_);
    outlets.outlet("topInfoButton", topInfoButton_);
    outlets.outlet("topShareButton", topShareButton_);
    // The handlers capture a bare this, so they may be called only while the controller is alive.
    outlets.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
    outlets.action("sharePhotoButtonAction:", [this](ui::Control&, const ui::Event*) { sharePhotoButtonAction(); });
    outlets.action("photoInfoButtonAction:", [this](ui::Control&, const ui::Event*) { photoInfoButtonAction(); });
    outlets.action("commentButtonAction:", [this](ui::Control&, const ui::Event*) { commentButtonAction(); });
    outlets.action("clipButtonAction:", [this](ui::Control&, const ui::Event*) { clipButtonAction(); });
    outlets.action("downloadButtonAction:", [this](ui::Control&, const ui::Event*) { downloadButtonAction(); });
}

void ZYRAlbumPreviewImageViewController::viewDidLoad() {
    ZYR_ASSERT_MAIN_THREAD();
    const auto& root = view();
    visiblePages_.clear();
    recycledPages_.clear();
    isEnterFullScreenMode_ = false;
    auto topBar = topBarView_.lock();
    auto bottomBar = bottomBarView_.lock();
    // The resting positions are read before any bar has moved; shouldEnterFullScreenMode works out
    // both the hidden and the shown place from them.
    if (topBar) topBarViewOriginY_ = topBar->frame().origin.y;
    if (bottomBar) bottomBarViewOriginY_ = bottomBar->frame().origin.y;
    const ui::Size screen = screenSize();

    if (auto translucent = topBarTranslucentView_.lock()) {
        auto blur = std::make_shared<ui::VisualEffectView>(translucent->bounds(), ui::BlurEffectStyle::ExtraLight);
        // The blur takes its height from the parent but its width from the screen, and afterwards
        // follows changes of the parent's width.
        ui::Rect wide = blur->frame();
        wide.size.width = screen.width;
        blur->setFrame(wide);
        blur->setAutoresizingMask(ui::FlexibleWidth);
        translucent->addSubview(blur);
        translucent->setBackgroundColor(ui::Color::clear());
    }
    if (auto translucent = bottomBarTranslucentView_.lock()) {
        translucent->setTintColor(ui::Color::clear());
        translucent->setBackgroundColor(ui::Color::clear());
    }
    if (auto avatar = avatarImageView_.lock()) {
        avatar->layer()->setCornerRadius(20);
        avatar->setClipsToBounds(true);
    }

    const double topBarHeight = topBar ? topBar->frame().size.height : 0;
    photoInfoView_ = ZYRPhotoInfoView::load(ui::LayoutResource::currentScreenType());
    if (photoInfoView_) {
        const double w = photoInfoView_->frame().size.width;
        // Places the panel at the right edge below the top bar. On a 1024 by 768 root with a 64
        // high bar, a 320 wide panel gets x 704, y 64 and height 704.
        photoInfoView_->setFrame({{screen.width - w, topBarHeight}, {w, root->bounds().size.height - topBarHeight}});
        photoInfoView_->setHidden(true);
        root->addSubview(photoInfoView_);
    }

    if (auto scroll = photoScrollView_.lock()) {
        tapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) {
            hideOrShowBarView();
        });
        scroll->addGestureRecognizer(tapGestureRecognizer_);
        scroll->setPagingEnabled(true);
        scroll->setShowsHorizontalScrollIndicator(false);
        scroll->setShowsVerticalScrollIndicator(false);
        // Makes the controller hear of scrolling, which is what drives the tiling and the title.
        scroll->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(selfPreview()));
        // The content is one scroll-view width per item, so 3 items at 320 make 960. Items handed
        // over before the view loaded are counted here.
        scroll->setContentSize({scroll->bounds().size.width * static_cast<double>(items_.size()),
                                scroll->bounds().size.height});
    }

    if (auto provider = ZYRAlbumSharing::provider()) {
        commentViewController_ = provider->makeCommentViewController();
        if (commentViewController_) {
            // Containment has a fixed order: the child is added first, then its view, and
            // didMoveToParent comes last.
            addChild(commentViewController_);
            const auto& panel = commentViewController_->view();
            const ui::Size size = panel->frame().size;
            panel->setFrame({{screen.width - size.width, topBarHeight}, size});
            panel->setHidden(true);
            root->addSubview(panel);
            commentViewController_->didMoveToParent(this);
        }
        // The two activities are made once and kept; the share panel gives them the current video
        // each time it opens.
        youkuActivity_ = provider->makeActivity(ZYRVideoSite::Youku);
        youtubeActivity_ = provider->makeActivity(ZYRVideoSite::YouTube);
        for (const auto& activity : {youkuActivity_, youtubeActivity_}) {
            if (!activity) continue;
            activity->setPresentingController(self());
            activity->setupUI();
        }
    }
    // The panels were added above the bars, so the bars are raised again. A panel comes to the
    // front when it is opened.
    for (const auto& bar : {topBar, bottomBar})
        if (bar) root->bringSubviewToFront(bar.get());
}

// Pages waiting for reuse hold no picture and no load, so dropping them costs nothing but making
// new ones at a later scroll.
void ZYRAlbumPreviewImageViewController::didReceiveMemoryWarning() { recycledPages_.clear(); }

void ZYRAlbumPreviewImageViewController::updateScrollViewDataSourceWithArray(std::vector<ZYRAlbumModelPtr> items) {
    ZYR_ASSERT_MAIN_THREAD();
    // Pages on display keep their old items and indexes. switchToSpecificPagePhotoModel has to
    // follow, as it rebuilds the pages from the new list.
    items_ = std::move(items);
    // Before the view has loaded there is no scroll view to size; viewDidLoad then does it from
    // the stored items.
    if (auto scroll = photoScrollView_.lock())
        scroll->setContentSize({scroll->bounds().size.width * static_cast<double>(items_.size()),
                                scroll->bounds().size.height});
}

void ZYRAlbumPreviewImageViewController::removeAllPages() {
    for (const auto& pages : {&visiblePages_, &recycledPages_}) {
        for (const auto& page : *pages) {
            // A late picture for a page of the last opening must not land.
            if (page->loadingProcess()) page->loadingProcess()->cancel();
            // Cleared because a page may outlive this call: currentPhotoView_ can still hold it.
            page->setLoadingProcess(nullptr);
            page->removeFromSuperview();
        }
        pages->clear();
    }
}

void ZYRAlbumPreviewImageViewController::switchToSpecificPagePhotoModel(const ZYRAlbumModelPtr& item) {
    ZYR_ASSERT_MAIN_THREAD();
    // The scroll view comes from the layout, so the view has to be loaded before pages can be
    // placed in it.
    loadViewIfNeeded();
    removeAllPages();
    // Finds the item by pointer, so the caller must pass the very object that is in the list.
    auto it = std::find(items_.begin(), items_.end(), item);
    if (!item || it == items_.end()) {
        fnd::consoleLog("album preview: the item to show is not among the items");
        return;
    }
    const int index = static_cast<int>(it - items_.begin());
    auto page = std::make_shared<ZYRAlbumScrollPhotoView>();
    initPage(*page, item, index);
    startLoading(page, item, index);
    // The jump below can call scrollViewDidScroll. With this flag set, that call skips the tiling
    // once, and just the page built here is loaded.
    isSwitchToSpecificPagePhotoModel_ = true;
    showItemName(*item);
    setCurrentPhotoView(page);
    // Later scrolls compare with this page, so a return to an earlier
    // opening's page is announced again.
    lastAnnouncedPage_ = index;
    // Listed before the jump, so that the scroll handler and later tiling find this page and do
    // not build a second one for the same index.
    visiblePages_.push_back(page);
    if (auto scroll = photoScrollView_.lock()) {
        scroll->addSubview(page);
        const ui::Point before = scroll->contentOffset();
        // Moves without animation: at a width of 320, page 3 starts at x 960 and the offset goes
        // there in one step.
        scroll->scrollRectToVisible(page->frame(), false);
        // No scroll event came: the next one is a real scroll and tiles.
        if (scroll->contentOffset() == before) isSwitchToSpecificPagePhotoModel_ = false;
    }
    setPreviewMode(ZYRAlbumPreview::previewModeFor(*item));
}

void ZYRAlbumPreviewImageViewController::initPage(ZYRAlbumScrollPhotoView& page, const ZYRAlbumModelPtr& item,
                                                  int index) {
    page.setPhotoModel(item);
    // The index places the page and also tells a late picture whether the page still shows the
    // item it was loaded for.
    page.setIndex(index);
    page.setLoading(true);
    page.setActionDelegate(std::static_pointer_cast<ZYRAlbumScrollPhotoViewDelegate>(selfPreview()));
    const ui::Size size = photoScrollView_.lock() ? photoScrollView_.lock()->bounds().size : view()->bounds().size;
    // Pages lie side by side without gaps: index 2 at a width of 320 starts at x 640.
    page.setFrame({{index * size.width, 0}, size});
}

void ZYRAlbumPreviewImageViewController::startLoading(const ZYRAlbumScrollPhotoViewPtr& page,
                                                      const ZYRAlbumModelPtr& item, int index) {
    if (!images_) images_ = ZYRAlbumImages::sharedManager();
    // The manager may answer inside load(), before the operation is returned. This shared flag
    // lets the code after the call see that.
    auto answered = std::make_shared<bool>(false);
    // Held weakly, so that a running load does not keep a discarded page alive.
    std::weak_ptr<ZYRAlbumScrollPhotoView> weakPage = page;
    auto op = images_->load(item->contentUrl(), imagecache::kImageOptionAssetFullResolution,
                            [weakPage, index, answered](ui::ImagePtr image, const std::optional<fnd::Error>& error,
                                                        imagecache::CacheType, bool) {
                                *answered = true;
                                auto p = weakPage.lock();
                                if (!p) return;
                                // The load is over whatever its result, so there is nothing left
                                // to cancel.
                                p->setLoadingProcess(nullptr);
                                // A failed picture leaves the page loading; a reused page ignores it.
                                if (error || !image || p->index() != index) return;
                                const auto& model = p->photoModel();
                                // The video mark is set before the picture, and not until a
                                // picture has arrived.
                                if (model && model->contentTypeEnum() == ZYRAlbumContentTypeVideo) p->setIsVideo(true);
                                p->setLoading(false);
                                p->setImage(image);
                            });
    // An operation already answered is not stored; otherwise the page would hold a finished load
    // after the callback had cleared it.
    if (!*answered) page->setLoadingProcess(std::move(op));
}

void ZYRAlbumPreviewImageViewController::recycle(const ZYRAlbumScrollPhotoViewPtr& page) {
    // The load is stopped before the page goes into the pool, so that it does not fetch a picture
    // for an item no longer on show.
    if (page->loadingProcess()) page->loadingProcess()->cancel();
    page->setLoadingProcess(nullptr);
    recycledPages_.push_back(page);
    // Pooled pages give up their picture, which keeps the pool small in memory.
    page->setImage(nullptr);
    page->removeFromSuperview();
}

void ZYRAlbumPreviewImageViewController::managePages() {
    auto scroll = photoScrollView_.lock();
    if (!scroll) return;
    // A scroll view's bounds start at its content offset. At offset 480 and width 320 they span
    // 480 to 800, which touches page 1 (320 to 640) and page 2 (640 to 960).
    const ui::Rect b = scroll->bounds();
    const auto range = ZYRAlbumPreview::pagesForBounds(b.origin.x, b.origin.x + b.size.width, b.size.width,
                                                       static_cast<int>(items_.size()));
    std::vector<ZYRAlbumScrollPhotoViewPtr> kept;
    // Leaving pages are pooled before new ones are made, so the loop below can reuse them in the
    // same pass.
    for (const auto& page : visiblePages_) {
        if (range.contains(page->index()))
            kept.push_back(page);
        else
            recycle(page);
    }
    visiblePages_ = std::move(kept);
    // first and last mean something only for a range that is not empty.
    if (range.empty()) return;
    for (int index = range.first; index <= range.last; ++index) {
        // Pages kept from the previous pass stay untouched, with their picture or running load.
        if (isDisplayingPageForIndex(index)) continue;
        auto page = dequeueRecycledPage();
        if (!page) page = std::make_shared<ZYRAlbumScrollPhotoView>();
        const auto& item = items_[static_cast<std::size_t>(index)];
        initPage(*page, item, index);
        // Must follow initPage: a picture that is delivered at once is compared with the index set
        // there.
        startLoading(page, item, index);
        scroll->addSubview(page);
        visiblePages_.push_back(page);
    }
}

ZYRAlbumScrollPhotoViewPtr ZYRAlbumPreviewImageViewController::dequeueRecycledPage() {
    if (recycledPages_.empty()) return nullptr;
    auto page = recycledPages_.back();
    recycledPages_.pop_back();
    return page;
}

bool ZYRAlbumPreviewImageViewController::isDisplayingPageForIndex(int index) const {
    return std::any_of(visiblePages_.begin(), visiblePages_.end(), [index](const auto& p) { return p->index() == index; });
}

void ZYRAlbumPreviewImageViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Runs for each scroll event, before the page can change, so a panel does not stay open over
    // another item.
    hideAdditionalView();
    if (isSwitchToSpecificPagePhotoModel_)
        isSwitchToSpecificPagePhotoModel_ = false;
    else
        managePages();
    const auto page = ZYRAlbumPreview::pageForOffset(scrollView.contentOffset().x, scrollView.bounds().size.width);
    // Scroll events come many times per page; the title and buttons are updated only when the page
    // number differs from the last one announced.
    if (!page || *page == lastAnnouncedPage_) return;
    lastAnnouncedPage_ = *page;
    for (const auto& p : visiblePages_) {
        if (p->index() != *page) continue;
        setCurrentPhotoView(p);
        if (const auto& item = p->photoModel()) {
            showItemName(*item);
            setPreviewMode(ZYRAlbumPreview::previewModeFor(*item));
        }
        break;
    }
}

void ZYRAlbumPreviewImageViewController::showItemName(const ZYRAlbumModel& item) {
    if (auto label = photoNameLabel_.lock()) label->setText(item.imageName());
}

void ZYRAlbumPreviewImageViewController::setCurrentPhotoView(const ZYRAlbumScrollPhotoViewPtr& page) {
    // The same page object again changes nothing, so the buttons are left as they are.
    if (page == currentPhotoView_) return;
    currentPhotoView_ = page;
    const auto& item = page ? page->photoModel() : nullptr;
    // Without an item the info button is shown; with one, the item decides.
    previewSetHidden(topInfoButton_, item && ZYRAlbumPreview::infoButtonHiddenFor(*item));
    previewSetHidden(topClipButton_, true);
}

// Mode 1 hides the bottom bar, the comments and the download button; other modes show them. The
// mode is worked out from the item by the callers.
void ZYRAlbumPreviewImageViewController::setPreviewMode(int mode) {
    const bool local = mode == 1;
    previewSetHidden(bottomBarView_, local);
    previewSetHidden(topCommentsButton_, local);
    previewSetHidden(commentNumLabel_, local);
    previewSetHidden(topDownloadButton_, local);
    if (!local) previewSetHidden(topClipButton_, true);
}

// ---- The bars

void ZYRAlbumPreviewImageViewController::hideOrShowBarView() { hideOrShowBarViewMethod(); }

void ZYRAlbumPreviewImageViewController::hideOrShowBarViewMethod() {
    isEnterFullScreenMode_ = !isEnterFullScreenMode_;
    // The flag is flipped first, since both the bar animation and the notification go by its new
    // value.
    shouldEnterFullScreenMode(isEnterFullScreenMode_);
    if (ui::LayoutResource::currentScreenType() == ui::ScreenType::IPad)
        fnd::NotificationCenter::defaultCenter().post(isEnterFullScreenMode_ ? kStatusBarHiddenNotification
                                                                             : kStatusBarShownNotification);
    hideAdditionalView();
}

void ZYRAlbumPreviewImageViewController::shouldEnterFullScreenMode(bool enter) {
    if (auto bar = topBarView_.lock()) {
        const ui::Size size = bar->frame().size;
        // Each bar moves out by its own height beyond its resting place: a top bar at y 20 with
        // height 44 goes to -64, a bottom bar at 716 with height 52 to 768.
        const double y = enter ? -(topBarViewOriginY_ + size.height) : topBarViewOriginY_;
        animateFrameTo(*bar, {{0, y}, size}, kBarAnimationDuration);
    }
    if (auto bar = bottomBarView_.lock()) {
        const ui::Size size = bar->frame().size;
        const double y = enter ? bottomBarViewOriginY_ + size.height : bottomBarViewOriginY_;
        animateFrameTo(*bar, {{0, y}, size}, kBarAnimationDuration);
    }
}

// ---- Top-bar actions

void ZYRAlbumPreviewImageViewController::backButtonAction() {
    analytics::logEvent("UserCenter_AlbumPreview_TopBarView_Button_Back");
    hideAdditionalView();
    // The owner hears of the closing twice: here, before the animation, and through
    // didCloseAction_ once the view is hidden.
    if (willCloseAction_) willCloseAction_();
    // The animation may end after the controller has been released, so the callback must not own
    // it or rely on it.
    std::weak_ptr<ZYRAlbumPreviewImageViewController> weak = selfPreview();
    setHidden(*view(), true, ZYRPopTransitionScale, [weak] {
        auto preview = weak.lock();
        if (!preview) return;
        // The bars return to their places after the view is hidden, ready for the next opening.
        preview->shouldEnterFullScreenMode(false);
        if (preview->didCloseAction_) preview->didCloseAction_();
    });
}

void ZYRAlbumPreviewImageViewController::sharePhotoButtonAction() {
    analytics::logEvent("UserCenter_AlbumPreview_TopBarView_Button_Share");
    // Works out the wanted state of the panels from the present one and leaves it to setPanels to
    // apply the differences.
    setPanels(panels_.toggled(ZYRAlbumPreview::Panel::Share));
}

void ZYRAlbumPreviewImageViewController::photoInfoButtonAction() {
    analytics::logEvent("UserCenter_AlbumPreview_TopBarView_Button_PhotoInfo");
    setPanels(panels_.toggled(ZYRAlbumPreview::Panel::PhotoInfo));
}

void ZYRAlbumPreviewImageViewController::commentButtonAction() {
    setPanels(panels_.toggled(ZYRAlbumPreview::Panel::Comments));
}

// ---- Panels

void ZYRAlbumPreviewImageViewController::setPanels(ZYRAlbumPreview::Panels panels) {
    // Close first, so that one panel is open at any moment.
    if (!panels.share) setIsShownShareView(false);
    // The setters return at once when their panel is already in the wanted state, so passing the
    // full state does not restart an animation.
    if (!panels.photoInfo) setIsShownPhotoInfoView(false);
    if (!panels.comments) setIsShownCommentView(false);
    if (panels.share) setIsShownShareView(true);
    if (panels.photoInfo) setIsShownPhotoInfoView(true);
    if (panels.comments) setIsShownCommentView(true);
}

void ZYRAlbumPreviewImageViewController::hideAdditionalView() { setPanels(ZYRAlbumPreview::Panels::none()); }

void ZYRAlbumPreviewImageViewController::setIsShownShareView(bool shown) {
    if (shown == panels_.share) return;
    // Recorded before the sheet is finished or presented, so that code called from there already
    // sees the new state.
    panels_.share = shown;
    if (!shown) {
        // The sheet may have left the screen by itself, so it is finished only while presented.
        if (activityViewController_ && activityViewController_->isPresented())
            activityViewController_->finish(std::nullopt);
        activityViewController_.reset();
        return;
    }
    const auto& item = currentPhotoView_ ? currentPhotoView_->photoModel() : nullptr;
    if (!item) {
        // Nothing to share: the flag is taken back, or the next tap would count as closing the
        // panel.
        panels_.share = false;
        return;
    }
    std::vector<std::shared_ptr<ui::ShareActivity>> activities;
    // The video sites are offered for videos; a photo's sheet gets no extra activities.
    if (item->contentTypeEnum() == ZYRAlbumContentTypeVideo) {
        for (const auto& activity : {youkuActivity_, youtubeActivity_}) {
            if (!activity) continue;
            activity->setAssetModel(item);
            activities.push_back(activity);
        }
    }
    auto sheet = std::make_shared<ui::ShareSheet>(std::vector<ui::ShareItem>{item->shareItem()}, std::move(activities));
    std::weak_ptr<ZYRAlbumPreviewImageViewController> weak = selfPreview();
    // The sheet stores the completion, so a strong pointer to it in there would keep the sheet
    // alive for good.
    std::weak_ptr<ui::ShareSheet> weakSheet = sheet;
    // The pilot closing the sheet closes the panel, so the next tap opens it again.
    sheet->setCompletion([weak, weakSheet](const std::optional<std::string>&, bool) {
        auto preview = weak.lock();
        // A late completion of an earlier sheet must not close the one that has replaced it.
        if (!preview || preview->activityViewController_ != weakSheet.lock()) return;
        preview->panels_.share = false;
        preview->activityViewController_.reset();
    });
    activityViewController_ = sheet;
    auto button = topShareButton_.lock();
    // On an iPad the sheet is a popover pointing at the share button; without that button, or on
    // other screens, it is presented plainly.
    if (ui::LayoutResource::currentScreenType() == ui::ScreenType::IPad && button)
        sheet->presentPopover(*this, button->bounds(), *button, ui::PopoverArrowDirectionUp, true);
    else
        sheet->present(*this, true);
}

void ZYRAlbumPreviewImageViewController::setIsShownPhotoInfoView(bool shown) {
    if (shown == panels_.photoInfo) return;
    panels_.photoInfo = shown;
    if (!photoInfoView_) return;
    if (!shown) {
        hideViewAnimationWithView(*photoInfoView_);
        return;
    }
    // Filled at each opening. A scroll closes the panel before the page changes, so the text need
    // not follow the item while it is open.
    if (currentPhotoView_ && currentPhotoView_->photoModel())
        photoInfoView_->updateInfoViewWithAlbumDataModel(*currentPhotoView_->photoModel());
    // Raised above the bars, which viewDidLoad had put in front.
    view()->bringSubviewToFront(photoInfoView_.get());
    showViewAnimationWithView(*photoInfoView_);
}

void ZYRAlbumPreviewImageViewController::setIsShownCommentView(bool shown) {
    if (shown == panels_.comments) return;
    panels_.comments = shown;
    if (!commentViewController_) return;
    // The comment panel is just shown or hidden here; the current item is not passed to it.
    const auto& panel = commentViewController_->view();
    if (!shown) {
        hideViewAnimationWithView(*panel);
        return;
    }
    view()->bringSubviewToFront(panel.get());
    showViewAnimationWithView(*panel);
}

void ZYRAlbumPreviewImageViewController::showViewAnimationWithView(ui::View& view) {
    // Shown from the start of the fade, not after it.
    if (view.isHidden()) view.setAlpha(0);
    view.setHidden(false);
    // A panel caught halfway through fading out is not hidden yet, so it keeps its alpha, say 0.4,
    // and fades from there up to 1.
    animateAlphaTo(view, 1, kPanelAnimationDuration);
}

void ZYRAlbumPreviewImageViewController::hideViewAnimationWithView(ui::View& view) {
    // The fade may outlast the panel, so its end must not depend on the view still being there.
    std::weak_ptr<ui::View> weak = std::static_pointer_cast<ui::View>(view.shared_from_this());
    animateAlphaTo(view, 0, kPanelAnimationDuration, [weak](bool finished) {
        // A panel opened again meanwhile replaced this fade.
        if (!finished) return;
        // Hidden only after the fade, because a hidden view would vanish at once. This also lets
        // the next opening start from alpha 0.
        if (auto v = weak.lock()) v->setHidden(true);
    });
}

// ---- The movie player

ui::ViewController* ZYRAlbumPreviewImageViewController::moviePresenter() {
    // Prefers the user centre while it is alive; otherwise takes the topmost controller presented
    // over the key window's root. The result is null without such a window, and the pointer does
    // not own the controller, so use it right away.
    if (auto centre = userCenterController_.lock()) return centre.get();
    ui::Window* window = ui::Window::keyWindow();
    ui::ViewController* top = window ? window->rootViewController().get() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController().get();
    return top;
}

void ZYRAlbumPreviewImageViewController::videoPlayButtonAction(ZYRAlbumScrollPhotoView&) {
    analytics::logEvent("UserCenter_AlbumPreview_Button_PlayVideo");
    // The film is taken from the current page, not from the page whose button was tapped.
    const auto& item = currentPhotoView_ ? currentPhotoView_->photoModel() : nullptr;
    if (!item) return;
    std::string path = item->contentUrl();
    // The player is given a file path, so a photo-library URL is first resolved to its asset.
    // Other addresses go to the player as they are.
    if (isLibraryURL(path)) {
        auto library = photos::Library::shared();
        auto asset = library ? library->assetForURL(path) : std::nullopt;
        if (!asset) {
            fnd::consoleLog("album preview: the library does not know the film %@", path);
            return;
        }
        path = asset->path;
    }
    ui::ViewController* presenter = moviePresenter();
    if (!presenter) return;
    auto player = std::make_shared<av::MoviePlayerViewController>(path);
    // Has to be set before presenting, since the transition is chosen at that moment.
    player->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    presenter->present(player, true);
}
