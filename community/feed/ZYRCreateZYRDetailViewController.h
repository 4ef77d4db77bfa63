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

#include "community/feed/ZYRCreateZYRPhotoModel.h"
#include "community/feed/ZYRCreateZYRWorkPageViewController.h"
#include "community/support/ZYRShareViewController.h"
#include "fnd/Error.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"

namespace ui {
class Button;
}  // namespace ui
class ZYRCreateZYRScrollPhotoView;
class ZYRPhotoInfoView;

using ZYRCreateZYRPhotoList = std::vector<std::shared_ptr<ZYRCreateZYRPhotoModel>>;

class ZYRCreateZYRDetailViewController : public ZYRCreateZYRWorkPageViewController,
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
    void switchToSpecificPagePhotoModel(const std::shared_ptr<ZYRCreateZYRPhotoModel>& photo);

    // ---- Button actions
    void backToPreviousViewAction();
    void shareButtonAction();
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
    const std::shared_ptr<ZYRPhotoInfoView>& photoInfoView() const { return photoInfoView_; }
    bool isLikePhoto() const { return like_.isOn(); }
    bool isFavoritePhoto() const { return favourite_.isOn(); }
    // The class-wide last page index of the scroll handler.
    static int lastPageIndex() { return lastPageIndex_; }

    std::shared_ptr<ui::ScrollView> photoScrollView() const { return pager(); }
    std::shared_ptr<ui::Label> photoNameLabel() const { return nameLabel(); }
    std::shared_ptr<ui::Label> favPhotoCountLabel() const { return favouriteCountLabel(); }
    std::shared_ptr<ui::Button> downloadPhotoButton() const { return downloadPhotoButton_.lock(); }

    // ---- Internal operations
    void managePages() override;

protected:
    std::size_t workCount() const override { return photos_->size(); }
    int currentWorkId() const override;
    ui::View* photoInfoPanel() const override;

private:
    std::shared_ptr<ZYRCreateZYRDetailViewController> me();
    std::shared_ptr<ZYRCreateZYRScrollPhotoView> makePage();
    void placePage(ZYRCreateZYRScrollPhotoView& page, int index);
    void setCurrentPhotoView(const std::shared_ptr<ZYRCreateZYRScrollPhotoView>& page);
    void updatePageInfoWithModel(const ZYRCreateZYRPhotoModel& photo);
    void photoImageFinishLoading();
    void updateDownloadButton();
    void showAlert(const std::string& title, const std::string& message, const std::string& button);

    static inline int lastPageIndex_ = 0;

    std::shared_ptr<ZYRCreateZYRPhotoList> photos_ = std::make_shared<ZYRCreateZYRPhotoList>();
    std::set<std::shared_ptr<ZYRCreateZYRScrollPhotoView>> visiblePages_, recycledPages_;
    std::shared_ptr<ZYRCreateZYRScrollPhotoView> switchTempPage_, currentPhotoView_;
    std::shared_ptr<ZYRPhotoInfoView> photoInfoView_;
    std::shared_ptr<ui::AlertView> alert_;
    fnd::Observation finishLoadingImage_;

    std::weak_ptr<ui::Button> downloadPhotoButton_, commentButton_, shareButton_, favoriteButton_, likeButton_;
};
