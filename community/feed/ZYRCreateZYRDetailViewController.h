#pragma once
// The community's photos full screen, one page each of a horizontal pager
// through the feed's list, from the user centre's pad storyboard (every
// screen type) under "ZYRCreateZYRDetailViewController". Two bars slide away
// on a tap; three side panels (comments, share, photo information) open one
// at a time under the top bar; like, favourite and saving into the library
// work on the page on screen. Besides the page of the opened photo (the
// temporary page) only the pages within the bounds stay in the pager.
// Each opening starts the toggles afresh. The feed's list is shared, and the
// content size follows it at every update and opening. Main thread.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "community/feed/ZYRCreateZYRPagerModel.h"
#include "community/feed/ZYRCreateZYRPhotoModel.h"
#include "community/support/ZYRShareViewController.h"
#include "fnd/Error.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/ScrollView.h"

namespace ui {
class Button;
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace ui
class ZYRCommentViewController;
class ZYRCreateZYRScrollPhotoView;
class ZYRPhotoInfoView;
class ZYRUserCenterController;

using ZYRCreateZYRPhotoList = std::vector<std::shared_ptr<ZYRCreateZYRPhotoModel>>;

class ZYRCreateZYRDetailViewController : public ZYRViewController,
                                         public ui::ScrollViewDelegate,
                                         public ZYRShareViewControllerDelegate {
public:
    static constexpr const char* kStoryboardName = "ZYRUserCenter_iPad";
    static constexpr const char* kStoryboardIdentifier = "ZYRCreateZYRDetailViewController";
    static constexpr double kBarAnimationDuration = 0.2;
    // The saved picture's JPEG quality.
    static constexpr double kSavedPhotoQuality = 0.9;

    ZYRCreateZYRDetailViewController();
    ~ZYRCreateZYRDetailViewController() override;
    std::string className() const override { return "ZYRCreateZYRDetailViewController"; }
    // The classes its scene and pages name (idempotent).
    static void registerClasses();
    // Made from its storyboard scene; null (logged) when it cannot be.
    static std::shared_ptr<ZYRCreateZYRDetailViewController> instantiate();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    // No status bar is drawn here; the user centre hears the notifications.
    bool prefersStatusBarHidden() const { return true; }

    // ---- What the feed calls, in this order
    void updateScrollViewDataSourceWithArray(std::shared_ptr<ZYRCreateZYRPhotoList> photos);
    void setUserCenterController(std::weak_ptr<ZYRUserCenterController> controller) {
        userCenterController_ = std::move(controller);
    }
    void switchToSpecificPagePhotoModel(const std::shared_ptr<ZYRCreateZYRPhotoModel>& photo);
    void showBarViewsWhenEnter();
    void setIsSwitchToSpecificPagePhotoModel(bool value) { isSwitchToSpecificPagePhotoModel_ = value; }

    // ---- Button actions
    void backToPreviousViewAction();
    void shareButtonAction();
    void showCommentsButtonAction();
    void showPhotoInfoButtonAction();
    void downloadPhotoButtonAction();
    void favouriteButtonAction();
    void likeButtonAction();

    // ---- Delegates
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void postImageToSocialNetworkInShareViewController(ZYRShareViewController& controller, int result) override;
    // The library's answer to a save.
    void imageDidFinishSaving(const std::optional<fnd::Error>& error);

    // ---- State (tests read it)
    const std::shared_ptr<ZYRCreateZYRPhotoList>& scrollViewPhotoModelArray() const { return photos_; }
    const std::set<std::shared_ptr<ZYRCreateZYRScrollPhotoView>>& visiblePages() const { return visiblePages_; }
    const std::set<std::shared_ptr<ZYRCreateZYRScrollPhotoView>>& recycledPages() const { return recycledPages_; }
    const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& switchTempPage() const { return switchTempPage_; }
    const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& currentPhotoView() const { return currentPhotoView_; }
    const std::shared_ptr<ZYRCommentViewController>& commentViewController() const { return commentViewController_; }
    const std::shared_ptr<ZYRShareViewController>& shareViewController() const { return shareViewController_; }
    const std::shared_ptr<ZYRPhotoInfoView>& photoInfoView() const { return photoInfoView_; }
    bool isEnterFullScreenMode() const { return bars_.isEnterFullScreenMode(); }
    const ZYRCreateZYRPager::Panels& panels() const { return panels_; }
    bool isLikePhoto() const { return like_.isOn(); }
    bool isFavoritePhoto() const { return favourite_.isOn(); }
    double topBarViewOriginY() const { return topBarViewOriginY_; }
    double bottomBarViewOriginY() const { return bottomBarViewOriginY_; }
    // The class-wide last page index of the scroll handler.
    static int lastPageIndex() { return lastPageIndex_; }

    std::shared_ptr<ui::ScrollView> photoScrollView() const { return photoScrollView_.lock(); }
    std::shared_ptr<ui::View> topBarView() const { return topBarView_.lock(); }
    std::shared_ptr<ui::View> bottomBarView() const { return bottomBarView_.lock(); }
    std::shared_ptr<ui::Label> photoNameLabel() const { return photoNameLabel_.lock(); }
    std::shared_ptr<ui::Label> authorNameLabel() const { return authorNameLabel_.lock(); }
    std::shared_ptr<ui::Label> authorLocationNameLabel() const { return authorLocationNameLabel_.lock(); }
    std::shared_ptr<ui::ImageView> authorIconImageView() const { return authorIconImageView_.lock(); }
    std::shared_ptr<ui::Label> commentCountLabel() const { return commentCountLabel_.lock(); }
    std::shared_ptr<ui::Label> viewTimeLabel() const { return viewTimeLabel_.lock(); }
    std::shared_ptr<ui::Label> thumbsUpCountLabel() const { return thumbsUpCountLabel_.lock(); }
    std::shared_ptr<ui::Label> favPhotoCountLabel() const { return favPhotoCountLabel_.lock(); }
    std::shared_ptr<ui::Button> downloadPhotoButton() const { return downloadPhotoButton_.lock(); }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }

    // ---- Internal operations
    void managePages();
    void hideOrShowBarViewMethod();
    void shouldEnterFullScreenMode(bool enter);
    void hideAdditionalView();

private:
    std::shared_ptr<ZYRCreateZYRDetailViewController> me();
    void setContentSizeForList();
    std::shared_ptr<ZYRCreateZYRScrollPhotoView> makePage();
    std::shared_ptr<ZYRCreateZYRScrollPhotoView> dequeueRecycledPage();
    bool isDisplayingPageForIndex(int index) const;
    void placePage(ZYRCreateZYRScrollPhotoView& page, int index);
    void recyclePage(const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& page);
    void setCurrentPhotoView(const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& page);
    void updatePageInfoWithModel(const ZYRCreateZYRPhotoModel& photo);
    void photoImageFinishLoading();
    void updateDownloadButton();
    void setPanels(ZYRCreateZYRPager::Panels panels);
    void showAlert(const std::string& title, const std::string& message, const std::string& button);
    int currentPhotoId() const;

    static inline int lastPageIndex_ = 0;

    std::weak_ptr<ZYRUserCenterController> userCenterController_;
    std::shared_ptr<ZYRCreateZYRPhotoList> photos_ = std::make_shared<ZYRCreateZYRPhotoList>();
    std::set<std::shared_ptr<ZYRCreateZYRScrollPhotoView>> visiblePages_, recycledPages_;
    std::shared_ptr<ZYRCreateZYRScrollPhotoView> switchTempPage_, currentPhotoView_;
    std::shared_ptr<ZYRCommentViewController> commentViewController_;
    std::shared_ptr<ZYRShareViewController> shareViewController_;
    std::shared_ptr<ZYRPhotoInfoView> photoInfoView_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
    std::shared_ptr<ui::AlertView> alert_;
    double topBarViewOriginY_ = 0, bottomBarViewOriginY_ = 0;
    bool isSwitchToSpecificPagePhotoModel_ = false;
    ZYRCreateZYRPager::Bars bars_;
    ZYRCreateZYRPager::Panels panels_;
    ZYRCreateZYRPager::Toggle like_, favourite_;
    fnd::Observation finishLoadingImage_;

    std::weak_ptr<ui::ScrollView> photoScrollView_;
    std::weak_ptr<ui::View> topBarView_, bottomBarView_, topBarTranslucentView_, bottomBarTranslucentView_;
    std::weak_ptr<ui::Label> photoNameLabel_, authorNameLabel_, authorLocationNameLabel_, commentCountLabel_,
        viewTimeLabel_, thumbsUpCountLabel_, favPhotoCountLabel_, scoreLabel_;
    std::weak_ptr<ui::ImageView> authorIconImageView_, starIconImageView_, viewIconImageView_;
    std::weak_ptr<ui::Button> downloadPhotoButton_, commentButton_, shareButton_, favoriteButton_, likeButton_;
};
