#include "community/feed/ZYRCreateZYRDetailViewController.h"

#include <algorithm>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "album/ZYRAlbumPreviewImageViewController.h"
#include "album/ZYRPhotoInfoView.h"
#include "analytics/Analytics.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "community/feed/ZYRCommentViewController.h"
#include "community/feed/ZYRCreateZYRPageParts.h"
#include "community/feed/ZYRCreateZYRScrollPhotoImageView.h"
#include "community/feed/ZYRCreateZYRScrollPhotoView.h"
#include "community/feed/ZYRHandleMediaManager.h"
#include "fnd/Console.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "photos/PhotoLibrary.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/Storyboard.h"
#include "ui/Strings.h"
#include "web/ImageLoader.h"

namespace {

namespace parts = ZYRCreateZYRPageParts;
using ZYRCreateZYRPager::Panel;
using ZYRCreateZYRPager::Panels;

constexpr const char* kEventPrefix = "UserCenter_ZYRCreateZYRDetailViewController_";

void logAction(const char* action) { analytics::logEvent(std::string(kEventPrefix) + action); }

void post(const char* name) { fnd::NotificationCenter::defaultCenter().post(name); }

// The user centre's status-bar notifications (named once, by the album's pages).
constexpr const char* kBarsHidden = ZYRAlbumPreviewImageViewController::kStatusBarHiddenNotification;
constexpr const char* kBarsShown = ZYRAlbumPreviewImageViewController::kStatusBarShownNotification;

}  // namespace

ZYRCreateZYRDetailViewController::ZYRCreateZYRDetailViewController() = default;
ZYRCreateZYRDetailViewController::~ZYRCreateZYRDetailViewController() = default;

void ZYRCreateZYRDetailViewController::registerClasses() {
    auto& r = ui::ClassRegistry::shared();
    if (!r.containsController("ZYRCreateZYRDetailViewController"))
        r.registerControllerClass<ZYRCreateZYRDetailViewController>("ZYRCreateZYRDetailViewController");
    ZYRCreateZYRScrollPhotoView::registerClasses();
}

std::shared_ptr<ZYRCreateZYRDetailViewController> ZYRCreateZYRDetailViewController::instantiate() {
    registerClasses();
    auto board = ui::Storyboard::load(kStoryboardName);
    if (!board) return nullptr;
    return std::dynamic_pointer_cast<ZYRCreateZYRDetailViewController>(
        board->instantiateViewController(kStoryboardIdentifier));
}

std::shared_ptr<ZYRCreateZYRDetailViewController> ZYRCreateZYRDetailViewController::me() {
    return std::static_pointer_cast<ZYRCreateZYRDetailViewController>(self());
}

void ZYRCreateZYRDetailViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("photoScrollView", photoScrollView_);
    r.outlet("topBarView", topBarView_);
    r.outlet("bottomBarView", bottomBarView_);
    r.outlet("topBarTranslucentView", topBarTranslucentView_);
    r.outlet("bottomBarTranslucentView", bottomBarTranslucentView_);
    r.outlet("photoNameLabel", photoNameLabel_);
    r.outlet("authorIconImageView", authorIconImageView_);
    r.outlet("authorNameLabel", authorNameLabel_);
    r.outlet("authorLocationNameLabel", authorLocationNameLabel_);
    r.outlet("commentCountLabel", commentCountLabel_);
    r.outlet("viewTimeLabel", viewTimeLabel_);
    r.outlet("thumbsUpCountLabel", thumbsUpCountLabel_);
    r.outlet("favPhotoCountLabel", favPhotoCountLabel_);
    r.outlet("downloadPhotoButton", downloadPhotoButton_);
    r.outlet("commentButton", commentButton_);
    r.outlet("shareButton", shareButton_);
    r.outlet("favoriteButton", favoriteButton_);
    r.outlet("likeButton", likeButton_);
    r.outlet("scoreLabel", scoreLabel_);
    r.outlet("starIconImageView", starIconImageView_);
    r.outlet("viewIconImageView", viewIconImageView_);
    auto act = [&](const char* name, void (ZYRCreateZYRDetailViewController::*method)()) {
        r.action(name, [this, method](ui::Control&, const ui::Event*) { (this->*method)(); });
    };
    act("backToPreviousViewAction:", &ZYRCreateZYRDetailViewController::backToPreviousViewAction);
    act("shareButtonAction:", &ZYRCreateZYRDetailViewController::shareButtonAction);
    act("showCommentsButtonAction:", &ZYRCreateZYRDetailViewController::showCommentsButtonAction);
    act("showPhotoInfoButtonAction:", &ZYRCreateZYRDetailViewController::showPhotoInfoButtonAction);
    act("downloadPhotoButtonAction:", &ZYRCreateZYRDetailViewController::downloadPhotoButtonAction);
    act("favouriteButtonAction:", &ZYRCreateZYRDetailViewController::favouriteButtonAction);
    act("likeButtonAction:", &ZYRCreateZYRDetailViewController::likeButtonAction);
}

void ZYRCreateZYRDetailViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    ZYR_ASSERT_MAIN_THREAD();
    registerClasses();
    // 1. Pictures arriving; no picture yet.
    finishLoadingImage_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFinishLoadingImageNotification, [this](const fnd::Notification&) { photoImageFinishLoading(); });
    if (auto button = downloadPhotoButton()) button->setEnabled(false);
    // 2. The bars' backgrounds.
    for (const auto& weak : {topBarTranslucentView_, bottomBarTranslucentView_}) {
        if (auto translucent = weak.lock()) {
            translucent->setTintColor(ui::Color::clear());
            translucent->setBackgroundColor(ui::Color::clear());
        }
    }
    // 3, 4. Pages, modes and the bars' resting places.
    visiblePages_.clear();
    recycledPages_.clear();
    like_.reset();
    favourite_.reset();
    auto topBar = topBarView();
    auto bottomBar = bottomBarView();
    if (topBar) topBarViewOriginY_ = topBar->frame().origin.y;
    if (bottomBar) bottomBarViewOriginY_ = bottomBar->frame().origin.y;
    // 5. The three panels at the right edge under the top bar, hidden.
    const double screenWidth = screenSize().width;
    const double topBarHeight = topBar ? topBar->frame().size.height : 0;
    const auto& root = view();
    commentViewController_ = std::make_shared<ZYRCommentViewController>();
    shareViewController_ = std::make_shared<ZYRShareViewController>();
    shareViewController_->setDelegate(std::static_pointer_cast<ZYRShareViewControllerDelegate>(me()));
    shareViewController_->setContentType(ZYRCreateZYRContentTypePhoto);
    const std::pair<std::shared_ptr<ui::ViewController>, const char*> panels[] = {
        {commentViewController_, kZYRCommentViewControllerNibName},
        {shareViewController_, kZYRShareViewControllerNibName}};
    for (const auto& [panel, layout] : panels) {
        addChild(panel);  // the share panel's mail is presented by this page
        parts::placePanel(*root, *panel->view(), screenWidth, topBarHeight, parts::layoutContentSize(layout));
        panel->didMoveToParent(this);
    }
    photoInfoView_ = ZYRPhotoInfoView::load(ui::LayoutResource::currentScreenType());
    if (photoInfoView_) parts::placePanel(*root, *photoInfoView_, screenWidth, topBarHeight);
    // 6. The tap on the pager.
    tapGestureRecognizer_ =
        std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { hideOrShowBarViewMethod(); });
    tapGestureRecognizer_->numberOfTapsRequired = 1;
    // 7. The pager.
    if (auto scroll = photoScrollView()) {
        scroll->addGestureRecognizer(tapGestureRecognizer_);
        scroll->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(me()));
        scroll->setPagingEnabled(true);
        scroll->setShowsVerticalScrollIndicator(false);
        scroll->setShowsHorizontalScrollIndicator(false);
    }
    setContentSizeForList();
}

void ZYRCreateZYRDetailViewController::setContentSizeForList() {
    auto scroll = photoScrollView();
    if (!scroll) return;
    const ui::Size size = scroll->bounds().size;
    scroll->setContentSize({size.width * static_cast<double>(photos_->size()), size.height});
}

void ZYRCreateZYRDetailViewController::updateScrollViewDataSourceWithArray(
    std::shared_ptr<ZYRCreateZYRPhotoList> photos) {
    ZYR_ASSERT_MAIN_THREAD();
    photos_ = photos ? std::move(photos) : std::make_shared<ZYRCreateZYRPhotoList>();
    // Works the feed appends later stay reachable.
    if (isViewLoaded()) setContentSizeForList();
}

// ---------------------------------------------------------------- pages

std::shared_ptr<ZYRCreateZYRScrollPhotoView> ZYRCreateZYRDetailViewController::makePage() {
    auto page = ZYRCreateZYRScrollPhotoView::load();
    if (!page) fnd::consoleLog("photo page: no page view from %@", ZYRCreateZYRScrollPhotoView::kLayoutName);
    return page;
}

void ZYRCreateZYRDetailViewController::placePage(ZYRCreateZYRScrollPhotoView& page, int index) {
    auto scroll = photoScrollView();
    const ui::Size size = scroll ? scroll->bounds().size : view()->bounds().size;
    page.setPhotoModel((*photos_)[static_cast<std::size_t>(index)]);
    page.setIndex(index);
    page.setFrame({{index * size.width, 0}, size});
}

void ZYRCreateZYRDetailViewController::switchToSpecificPagePhotoModel(
    const std::shared_ptr<ZYRCreateZYRPhotoModel>& photo) {
    ZYR_ASSERT_MAIN_THREAD();
    loadViewIfNeeded();
    // 1. Pages already in the pager stay there.
    visiblePages_.clear();
    recycledPages_.clear();
    const auto it = std::find(photos_->begin(), photos_->end(), photo);
    if (!photo || it == photos_->end()) {
        fnd::consoleLog("photo page: the photo to open is not in the list");
        return;
    }
    // 2, 3. The temporary page, placed and scrolled to at once.
    auto page = makePage();
    if (!page) return;
    switchTempPage_ = page;
    const int index = static_cast<int>(it - photos_->begin());
    setContentSizeForList();
    placePage(*page, index);
    // A fresh start: the toggles and the last index belong to this opening.
    lastPageIndex_ = index;
    like_.reset();
    favourite_.reset();
    auto scroll = photoScrollView();
    if (scroll) {
        isSwitchToSpecificPagePhotoModel_ = true;
        const ui::Point before = scroll->contentOffset();
        scroll->scrollRectToVisible(page->frame(), false);
        // No scroll event came: the next one is a real scroll.
        if (scroll->contentOffset() == before) isSwitchToSpecificPagePhotoModel_ = false;
    }
    // 4. Its picture, the pager, the current page and its information.
    if (scroll) scroll->addSubview(page);
    setCurrentPhotoView(page);
    page->loadImageInImageView();
    updateDownloadButton();
}

std::shared_ptr<ZYRCreateZYRScrollPhotoView> ZYRCreateZYRDetailViewController::dequeueRecycledPage() {
    if (recycledPages_.empty()) return nullptr;
    auto page = *recycledPages_.begin();
    recycledPages_.erase(recycledPages_.begin());
    return page;
}

bool ZYRCreateZYRDetailViewController::isDisplayingPageForIndex(int index) const {
    return std::any_of(visiblePages_.begin(), visiblePages_.end(), [index](const auto& p) { return p->index() == index; });
}

void ZYRCreateZYRDetailViewController::recyclePage(const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& page) {
    if (auto imageView = page->photoImageView()) {
        // A picture still on its way must not land in a page kept for reuse.
        web::cancelImageRequest(*imageView);
        imageView->setImage(nullptr);
    }
    page->removeFromSuperview();
    recycledPages_.insert(page);
}

void ZYRCreateZYRDetailViewController::managePages() {
    auto scroll = photoScrollView();
    if (!scroll) return;
    const ui::Rect b = scroll->bounds();
    const auto range =
        ZYRCreateZYRPager::pagesForBounds(b.minX(), b.maxX(), b.width(), static_cast<int>(photos_->size()));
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
        recyclePage(*it);
        it = visiblePages_.erase(it);
    }
    for (int index : plan.make) {
        auto page = dequeueRecycledPage();
        if (!page) page = makePage();
        if (!page) return;
        placePage(*page, index);
        page->loadImageInImageView();
        scroll->addSubview(page);
        visiblePages_.insert(page);
    }
}

void ZYRCreateZYRDetailViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    hideAdditionalView();
    if (isSwitchToSpecificPagePhotoModel_)
        isSwitchToSpecificPagePhotoModel_ = false;
    else
        managePages();
    const auto index = ZYRCreateZYRPager::pageForOffset(scrollView.contentOffset().x, scrollView.frame().width());
    if (!index || *index == lastPageIndex_) return;
    lastPageIndex_ = *index;
    like_.reset();
    favourite_.reset();
    for (const auto& page : visiblePages_) {
        if (page->index() == *index) {
            setCurrentPhotoView(page);
            return;
        }
    }
    if (switchTempPage_ && switchTempPage_->index() == *index) setCurrentPhotoView(switchTempPage_);
}

void ZYRCreateZYRDetailViewController::scrollViewDidEndDecelerating(ui::ScrollView&) { updateDownloadButton(); }

void ZYRCreateZYRDetailViewController::setCurrentPhotoView(const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& page) {
    currentPhotoView_ = page;
    if (page && page->photoModel()) updatePageInfoWithModel(*page->photoModel());
    // The button follows the page on screen (a page without its picture cannot be saved).
    updateDownloadButton();
}

void ZYRCreateZYRDetailViewController::updateDownloadButton() {
    if (auto button = downloadPhotoButton())
        button->setEnabled(currentPhotoView_ && currentPhotoView_->checkIfImageViewHasImage());
}

void ZYRCreateZYRDetailViewController::photoImageFinishLoading() {
    if (!currentPhotoView_ || !currentPhotoView_->checkIfImageViewHasImage()) return;
    if (auto button = downloadPhotoButton()) button->setEnabled(true);
}

void ZYRCreateZYRDetailViewController::updatePageInfoWithModel(const ZYRCreateZYRPhotoModel& photo) {
    parts::showInfo({photoNameLabel(), authorNameLabel(), authorLocationNameLabel(), commentCountLabel(), viewTimeLabel(),
                     thumbsUpCountLabel(), favPhotoCountLabel()},
                    {photo.title, photo.account_name, photo.account_city, photo.account_location, photo.comments_count,
                     photo.views_count, photo.likes_count, photo.favorites_count});
    parts::loadAvatar(authorIconImageView(), photo.account_avatar.toString());
}

int ZYRCreateZYRDetailViewController::currentPhotoId() const {
    return currentPhotoView_ && currentPhotoView_->photoModel() ? currentPhotoView_->photoModel()->id_Num : 0;
}

// ---------------------------------------------------------------- bars

void ZYRCreateZYRDetailViewController::hideOrShowBarViewMethod() {
    const bool enter = bars_.toggle();
    shouldEnterFullScreenMode(enter);
    post(enter ? kBarsHidden : kBarsShown);
    hideAdditionalView();
}

void ZYRCreateZYRDetailViewController::shouldEnterFullScreenMode(bool enter) {
    parts::slideBars(topBarView().get(), bottomBarView().get(), topBarViewOriginY_, bottomBarViewOriginY_, enter,
                     kBarAnimationDuration);
}

void ZYRCreateZYRDetailViewController::showBarViewsWhenEnter() {
    if (bars_.showWhenEnterPostsHiddenFirst()) post(kBarsHidden);
    hideOrShowBarViewMethod();
}

// ---------------------------------------------------------------- panels

void ZYRCreateZYRDetailViewController::setPanels(Panels next) {
    struct Slot {
        bool was, now;
        ui::View* view;
    };
    const Slot slots[] = {
        {panels_.comments, next.comments, commentViewController_ ? commentViewController_->view().get() : nullptr},
        {panels_.share, next.share, shareViewController_ ? shareViewController_->view().get() : nullptr},
        {panels_.photoInfo, next.photoInfo, photoInfoView_.get()},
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

void ZYRCreateZYRDetailViewController::hideAdditionalView() {
    if (panels_.anyOpen()) setPanels({});
}

void ZYRCreateZYRDetailViewController::shareButtonAction() {
    logAction("shareButtonAction");
    const Panels next = panels_.toggled(Panel::Share);
    if (next.share && shareViewController_) shareViewController_->setCurrentPhotoView(currentPhotoView_);
    setPanels(next);
}

void ZYRCreateZYRDetailViewController::showCommentsButtonAction() {
    logAction("showCommentsButtonAction");
    const Panels next = panels_.toggled(Panel::Comments);
    if (next.comments && commentViewController_) {
        commentViewController_->setContentId(currentPhotoId());
        commentViewController_->setContentType(ZYRCreateZYRContentTypePhoto);
        commentViewController_->refreshData();
    }
    setPanels(next);
}

void ZYRCreateZYRDetailViewController::showPhotoInfoButtonAction() {
    logAction("showPhotoInfoButtonAction");
    const Panels next = panels_.toggled(Panel::PhotoInfo);
    if (next.photoInfo && photoInfoView_ && currentPhotoView_ && currentPhotoView_->photoModel()) {
        const auto& photo = *currentPhotoView_->photoModel();
        photoInfoView_->updateInfoViewWithCreateZYRPhotoModel(
            {photo.created_at.toString(), photo.make.toString(), photo.model.toString()});
    }
    setPanels(next);
}

// ---------------------------------------------------------------- like, favourite, save, share

void ZYRCreateZYRDetailViewController::likeButtonAction() {
    logAction("likeButtonAction");
    const int id = currentPhotoId();
    const auto token = like_.sent();
    auto self = me();
    auto block = [self, token](bool success, const std::optional<fnd::Error>&,
                               std::shared_ptr<const ZYRLikeMediaModel> result) {
        if (!self->like_.replied(token, success && result, result && result->you_like_now)) return;
        if (auto label = self->thumbsUpCountLabel()) label->setText(parts::countText(result->likes_count));
    };
    if (like_.wantsRemoval())
        ZYRHandleMediaManager::cancelLikeMediaWithMediaId(id, ZYRCreateZYRContentTypePhoto, block);
    else
        ZYRHandleMediaManager::likeMediaWithMediaId(id, ZYRCreateZYRContentTypePhoto, block);
}

void ZYRCreateZYRDetailViewController::favouriteButtonAction() {
    logAction("favouriteButtonAction");
    const int id = currentPhotoId();
    const auto token = favourite_.sent();
    auto self = me();
    auto block = [self, token](bool success, const std::optional<fnd::Error>&,
                               std::shared_ptr<const ZYRFavoriteMediaModel> result) {
        if (!self->favourite_.replied(token, success && result, result && result->you_fav_now)) return;
        if (auto label = self->favPhotoCountLabel()) label->setText(parts::countText(result->fav_count));
    };
    if (favourite_.wantsRemoval())
        ZYRHandleMediaManager::cancelFavoriteMediaWithMediaId(id, ZYRCreateZYRContentTypePhoto, block);
    else
        ZYRHandleMediaManager::favoriteMediaWithMediaId(id, ZYRCreateZYRContentTypePhoto, block);
}

void ZYRCreateZYRDetailViewController::showAlert(const std::string& title, const std::string& message,
                                                 const std::string& button) {
    alert_ = std::make_shared<ui::AlertView>(title, message, std::weak_ptr<ui::AlertViewDelegate>(), button);
    alert_->show();
}

void ZYRCreateZYRDetailViewController::downloadPhotoButtonAction() {
    logAction("downloadPhotoButtonAction");
    auto imageView = currentPhotoView_ ? currentPhotoView_->photoImageView() : nullptr;
    auto image = imageView ? imageView->image() : nullptr;
    if (!image) {
        showAlert("Warning", "No Photo Found", "OK");  // as written, not looked up
        return;
    }
    std::weak_ptr<ZYRCreateZYRDetailViewController> weak = me();
    photos::Library::shared()->writeImageToSavedPhotosAlbum(
        image, kSavedPhotoQuality, [weak](const std::string&, const fnd::OptionalError& error) {
            if (auto self = weak.lock()) self->imageDidFinishSaving(error);
        });
}

void ZYRCreateZYRDetailViewController::imageDidFinishSaving(const std::optional<fnd::Error>& error) {
    if (error)
        showAlert(ui::localizedString("communityPhoto_saveFailed"), fnd::format("%@", error->description()),
                  ui::localizedString("OK"));
    else
        showAlert(ui::localizedString("communityPhoto_saveSucceeded"), "", ui::localizedString("OK"));
}

void ZYRCreateZYRDetailViewController::postImageToSocialNetworkInShareViewController(ZYRShareViewController&,
                                                                                     int result) {
    if (result != kZYRSharePostDone && result != kZYRSharePostCancelled) return;
    if (panels_.share) {
        Panels next = panels_;
        next.share = false;
        setPanels(next);
    }
    // A cancelled post says so and nothing more (no claim about the connection).
    const char* title = result == kZYRSharePostDone ? "communityShare_postDone" : "communityShare_postCancelled";
    showAlert(ui::localizedString(title), "", ui::localizedString("OK"));
}

// ---------------------------------------------------------------- leaving

void ZYRCreateZYRDetailViewController::backToPreviousViewAction() {
    logAction("backToPreviousViewAction");
    if (auto centre = userCenterController_.lock())
        if (auto bar = centre->bottomBarView()) bar->setHidden(false);
    visiblePages_.clear();
    recycledPages_.clear();
    if (auto scroll = photoScrollView()) {
        for (const auto& page : std::vector<std::shared_ptr<ui::View>>(scroll->subviews())) {
            // The pager's own indicators stay.
            if (page == scroll->horizontalIndicator() || page == scroll->verticalIndicator()) continue;
            if (auto photoPage = std::dynamic_pointer_cast<ZYRCreateZYRScrollPhotoView>(page))
                if (auto imageView = photoPage->photoImageView()) web::cancelImageRequest(*imageView);
            page->removeFromSuperview();
        }
    }
    switchTempPage_.reset();
    std::weak_ptr<ZYRCreateZYRDetailViewController> weak = me();
    setHidden(*view(), true, ZYRPopTransitionScale, [weak] {
        if (auto self = weak.lock()) self->shouldEnterFullScreenMode(false);
    });
}
