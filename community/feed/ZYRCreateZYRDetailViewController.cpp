/*
 * Opens one photo of the feed's list as a page of its own, then adds and reuses pages as the pager
 * scrolls. The list has to be handed over first, since the photo to open is looked up in it.
 * Opening and scrolling both end in setCurrentPhotoView, and the page set there is what the
 * download, share and information actions read. Pictures load asynchronously: a notification tells
 * when one has arrived, and the download button is then checked against the current page. Paging,
 * bars, panels, like and favourite run through the base class, to which this code supplies the
 * photo pages.
 */
#include "community/feed/ZYRCreateZYRDetailViewController.h"

#include <algorithm>

#include "album/ZYRPhotoInfoView.h"
#include "community/feed/ZYRCreateZYRPageParts.h"
#include "community/feed/ZYRCreateZYRScrollPhotoImageView.h"
#include "community/feed/ZYRCreateZYRScrollPhotoView.h"
#include "fnd/Console.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "photos/PhotoLibrary.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "web/ImageLoader.h"

namespace {

namespace parts = ZYRCreateZYRPageParts;
using ZYRCreateZYRPager::Panel;
using ZYRCreateZYRPager::Panels;

}  // namespace

ZYRCreateZYRDetailViewController::ZYRCreateZYRDetailViewController()
    : ZYRCreateZYRWorkPageViewController({ZYRCreateZYRContentTypePhoto, "UserCenter_ZYRCreateZYRDetailViewController_",
                                          kBarAnimationDuration, "photoScrollView", "photoNameLabel",
                                          "favPhotoCountLabel"}) {}
ZYRCreateZYRDetailViewController::~ZYRCreateZYRDetailViewController() = default;

void ZYRCreateZYRDetailViewController::registerClasses() {
    registerClassesOf<ZYRCreateZYRDetailViewController, ZYRCreateZYRScrollPhotoView>(
        "ZYRCreateZYRDetailViewController");
}

std::shared_ptr<ZYRCreateZYRDetailViewController> ZYRCreateZYRDetailViewController::instantiate() {
    return instantiateFromStoryboard<ZYRCreateZYRDetailViewController>();
}

// The cast is not checked at run time; it relies on self() being this very object. The result
// shares ownership, so a callback that may outlive the screen should keep it as a weak pointer, as
// the download action does.
std::shared_ptr<ZYRCreateZYRDetailViewController> ZYRCreateZYRDetailViewController::me() {
    return std::static_pointer_cast<ZYRCreateZYRDetailViewController>(self());
}

void ZYRCreateZYRDetailViewController::registerOutlets(ui::OutletRegistry& r) {
    ZYRCreateZYRWorkPageViewController::registerOutlets(r);
    r.outlet("downloadPhotoButton", downloadPhotoButton_);
    r.outlet("commentButton", commentButton_);
    r.outlet("shareButton", shareButton_);
    r.outlet("favoriteButton", favoriteButton_);
    r.outlet("likeButton", likeButton_);
    using Self = ZYRCreateZYRDetailViewController;
    // The names carry a trailing colon, yet the methods bound to them take no argument. A renamed
    // method needs a change here, while a changed name must also match the one the scene uses.
    registerActions<Self>(r, {{"backToPreviousViewAction:", &Self::backToPreviousViewAction},
                              {"shareButtonAction:", &Self::shareButtonAction},
                              {"showCommentsButtonAction:", &Self::showCommentsButtonAction},
                              {"showPhotoInfoButtonAction:", &Self::showPhotoInfoButtonAction},
                              {"downloadPhotoButtonAction:", &Self::downloadPhotoButtonAction},
                              {"favouriteButtonAction:", &Self::favouriteButtonAction},
                              {"likeButtonAction:", &Self::likeButtonAction}});
}

void ZYRCreateZYRDetailViewController::viewDidLoad() {
    // The call names ZYRViewController, so a viewDidLoad in the work page class between the two
    // would be passed over. The shared set-up is instead called step by step below.
    ZYRViewController::viewDidLoad();
    ZYR_ASSERT_MAIN_THREAD();
    registerClasses();
    // 1. Pictures arriving; no picture yet.
    finishLoadingImage_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFinishLoadingImageNotification, [this](const fnd::Notification&) { photoImageFinishLoading(); });
    if (auto button = downloadPhotoButton()) button->setEnabled(false);
    // 2-4. Pages, the bars' backgrounds, modes and the bars' resting places.
    visiblePages_.clear();
    recycledPages_.clear();
    prepareBars();
    // 5. The three panels at the right edge under the top bar, hidden.
    placeSidePanels(std::static_pointer_cast<ZYRShareViewControllerDelegate>(me()));
    photoInfoView_ = ZYRPhotoInfoView::load(ui::LayoutResource::currentScreenType());
    // The information view may be null after loading, so its later uses test it too.
    if (photoInfoView_) placeUnderTopBar(*photoInfoView_);
    // 6, 7. The tap on the pager, the pager.
    preparePager(nullptr);
    // A list handed over before the view was loaded has not set the content size yet, as
    // updateScrollViewDataSourceWithArray skips that step without a view. It is made up for here.
    setContentSizeForList();
}

// The list is shared, not copied, so records appended to it by its owner show up here as well. A
// null argument becomes an empty list, which keeps photos_ non-null: workCount, placePage and the
// search for the opened photo use it without a test.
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

// The index must lie within the list, as operator[] does not check it. The page also keeps the
// index, by which scrolling finds it again.
void ZYRCreateZYRDetailViewController::placePage(ZYRCreateZYRScrollPhotoView& page, int index) {
    page.setPhotoModel((*photos_)[static_cast<std::size_t>(index)]);
    page.setIndex(index);
    page.setFrame(pageFrame(index));
}

// The photo is found by pointer, not by id, so it must be the very object held in the list; an
// equal copy counts as missing. Found as the sixth entry, it gets index 5, and the page is placed
// in the sixth frame.
void ZYRCreateZYRDetailViewController::switchToSpecificPagePhotoModel(
    const std::shared_ptr<ZYRCreateZYRPhotoModel>& photo) {
    ZYR_ASSERT_MAIN_THREAD();
    // This may run viewDidLoad, which prepares the pager and the button used below.
    loadViewIfNeeded();
    // 1. Pages already in the pager stay there.
    visiblePages_.clear();
    recycledPages_.clear();
    const auto it = std::find(photos_->begin(), photos_->end(), photo);
    // Null is refused on its own, because the search would match a null entry in the list.
    if (!photo || it == photos_->end()) {
        fnd::consoleLog("photo page: the photo to open is not in the list");
        return;
    }
    // 2, 3. The temporary page, placed and scrolled to at once.
    auto page = makePage();
    if (!page) return;
    // The temporary page is kept outside both sets, so whoever looks for a page by index must pass
    // it along, as scrollViewDidScroll does.
    switchTempPage_ = page;
    const int index = static_cast<int>(it - photos_->begin());
    // The shared list may have grown since it was handed over, so the content is measured again
    // before the page is placed.
    setContentSizeForList();
    placePage(*page, index);
    // A fresh start: the toggles and the last index belong to this opening.
    showOpenedPage(page, index, lastPageIndex_);
    // 4. Its picture, the current page and its information.
    setCurrentPhotoView(page);
    // The load follows setCurrentPhotoView because photoImageFinishLoading looks at the current
    // page: a picture announced during this call then finds the right one.
    page->loadImageInImageView();
    // A picture already in the view when the load call returns enables the button here; a later
    // one does so through the notification.
    updateDownloadButton();
}

// The base class gets both sets, the temporary page and three callbacks: one makes a page, one
// empties a page put aside for reuse, one fills a page for an index.
void ZYRCreateZYRDetailViewController::managePages() {
    followPagerBounds<ZYRCreateZYRScrollPhotoView>(
        visiblePages_, recycledPages_, switchTempPage_, [this] { return makePage(); },
        [](ZYRCreateZYRScrollPhotoView& page) {
            if (auto imageView = page.photoImageView()) {
                // A picture still on its way must not land in a page kept for reuse.
                web::cancelImageRequest(*imageView);
                // Without this a reused page would start out with its former photo.
                imageView->setImage(nullptr);
            }
        },
        [this](ZYRCreateZYRScrollPhotoView& page, int index) {
            // The load takes no argument and depends on what the page holds, so the model has to
            // be set first.
            placePage(page, index);
            page.loadImageInImageView();
        });
}

// When the scroll yields no new index, or no page has that index, the current page stays.
// lastPageIndex_ is static, so its value outlives this controller; the next opening passes it to
// showOpenedPage.
void ZYRCreateZYRDetailViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    hideAdditionalView();
    if (const auto index = pageAfterScroll(scrollView, lastPageIndex_))
        if (auto page = parts::pageWithIndex(visiblePages_, switchTempPage_, *index)) setCurrentPhotoView(page);
}

void ZYRCreateZYRDetailViewController::scrollViewDidEndDecelerating(ui::ScrollView&) { updateDownloadButton(); }

// Null is accepted and disables the button. Without a page or its model, the name and counts shown
// stay as they were.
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

// The notification's content is ignored and the current page is asked instead. If the page of
// index 4 gets its picture while index 3 is on screen without one, the button stays disabled. This
// handler just enables; updateDownloadButton sets both states.
void ZYRCreateZYRDetailViewController::photoImageFinishLoading() {
    if (!currentPhotoView_ || !currentPhotoView_->checkIfImageViewHasImage()) return;
    if (auto button = downloadPhotoButton()) button->setEnabled(true);
}

void ZYRCreateZYRDetailViewController::updatePageInfoWithModel(const ZYRCreateZYRPhotoModel& photo) {
    showWorkInfo(photo);
}

int ZYRCreateZYRDetailViewController::currentWorkId() const {
    return currentPhotoView_ && currentPhotoView_->photoModel() ? currentPhotoView_->photoModel()->id_Num : 0;
}

// ---------------------------------------------------------------- panels

ui::View* ZYRCreateZYRDetailViewController::photoInfoPanel() const { return photoInfoView_.get(); }

// The coming state is worked out first, so that the share panel has the current page before
// setPanels opens it. A tap that closes the panel hands nothing over.
void ZYRCreateZYRDetailViewController::shareButtonAction() {
    logAction("shareButtonAction");
    const Panels next = panels_.toggled(Panel::Share);
    if (next.share && shareViewController_) shareViewController_->setCurrentPhotoView(currentPhotoView_);
    setPanels(next);
}

// The texts are passed by position: creation date, make, model. They are refreshed when the panel
// is about to open, and setPanels runs even if there is no photo to describe.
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
    sendLike();
}

void ZYRCreateZYRDetailViewController::favouriteButtonAction() {
    logAction("favouriteButtonAction");
    sendFavourite();
}

// The member keeps the alert alive after this method returns, and a further alert takes its place.
// The empty delegate means that no button tap is reported back.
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
    // Saving may finish after the screen has gone. The weak pointer lets the controller be
    // released meanwhile, and the answer is then dropped without an alert.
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
    // Other results leave both the panel and the screen untouched.
    if (result != kZYRSharePostDone && result != kZYRSharePostCancelled) return;
    if (panels_.share) {
        // Changing a copy of the current state closes the share panel and leaves the other flags
        // as they are.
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
    visiblePages_.clear();
    recycledPages_.clear();
    switchTempPage_.reset();
    // Clearing the sets does not take the pages out of the pager, so requests are cancelled
    // through the views passed in. The cast skips views that are not photo pages.
    leaveToUserCentre([](ui::View& page) {
        if (auto* photoPage = dynamic_cast<ZYRCreateZYRScrollPhotoView*>(&page))
            if (auto imageView = photoPage->photoImageView()) web::cancelImageRequest(*imageView);
    });
}
