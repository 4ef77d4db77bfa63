#pragma once
// The my-info tab of the user centre: the pilot's name and avatar, the level
// bar, the cloud-album and about buttons over a child area that shows the
// profile (first, after a 1 s transition) or the cloud album, both embedded by
// the storyboard scene. The avatar changes from the photo library ("Camera"
// does nothing without a camera): the picture is cut into a 256 x 256 square,
// becomes the account's avatar and is uploaded at once. Sign-out asks first,
// then signs out and puts a fresh home screen in the window (made by the
// class registry's "ZYRRootController"; the application's services are not
// started again). Main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "fnd/Observation.h"
#include "photos/picker/ImagePickerController.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/ScrollView.h"

namespace ui {
class Button;
class Label;
}  // namespace ui
class ZYRCloudAlbumViewController;
class ZYROrientationViewController;
class ZYRPopoverController;
class ZYRProfileViewController;
class ZYRProgressView;

inline constexpr const char* kZYRMyInfoEditAvatarEvent = "UserCenter_ProfileView_Button_EditAvatarImage";
inline constexpr const char* kZYRMyInfoCloudAlbumEvent = "UserCenter_MyProfileView_Button_CloudAlbum";
inline constexpr const char* kZYRMyInfoAboutEvent = "UserCenter_MyProfileView_Button_About";
inline constexpr const char* kZYRMyInfoLogoutEvent = "UserCenter_ProfileView_TopBarView_Button_Logout";
inline constexpr int kZYRMyInfoSignOutAlertTag = 1000;
// The children's swap.
inline constexpr double kZYRMyInfoTransitionSeconds = 1.0;

class ZYRMyInfoViewController : public ZYRTabBarViewController,
                                public photos::ImagePickerControllerDelegate,
                                public ui::ActionSheetDelegate,
                                public ui::AlertViewDelegate,
                                public ui::ScrollViewDelegate {
public:
    ~ZYRMyInfoViewController() override;
    std::string className() const override { return "ZYRMyInfoViewController"; }
    static constexpr ui::Rect kAvatarSheetRect{55, 50, 100, 50};
    static constexpr ui::Size kPickerPopoverSize{320, 540};
    static constexpr unsigned kPickerArrowLeft = 4;
    static constexpr int kPortraitMask = 2;

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    // Its own bar with a back button.
    bool hasOwnNavigationBar() const override { return true; }

    // The name, the avatar, then the profile child's values.
    void updateProfileUI();
    void transitionToViewController(const std::shared_ptr<ui::ViewController>& controller, bool animated,
                                    std::function<void()> completion = {});

    void changeUserAvatarAction();
    void cloudAlbumButtonAction();
    void aboutButtonAction();
    void backButtonAction();
    void backToHomePageButtonAction();
    void signOutButtonAction();

    // ui::ActionSheetDelegate: 0 "Camera", 1 "Albums".
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) override;
    // photos::ImagePickerControllerDelegate
    void imagePickerControllerDidFinishPickingImage(photos::ImagePickerController& picker,
                                                   std::shared_ptr<ui::Image> image,
                                                   const fnd::Dictionary& editingInfo) override;
    void imagePickerControllerDidCancel(photos::ImagePickerController& picker) override;
    // ui::AlertViewDelegate: tag 1000, button 1 signs out.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;
    // Bounces only at or above the top.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    const std::shared_ptr<ZYRProfileViewController>& profileVC() const { return profileVC_; }
    const std::shared_ptr<ZYRCloudAlbumViewController>& cloudAlbumVC() const { return cloudAlbumVC_; }
    const std::shared_ptr<ui::ViewController>& currentViewController() const { return currentViewController_; }
    const std::shared_ptr<ZYRProgressView>& levelProgressView() const { return levelProgressView_; }
    const std::shared_ptr<photos::ImagePickerController>& imagePickerController() const { return imagePicker_; }
    const std::shared_ptr<ZYROrientationViewController>& portraitNestController() const { return portraitNest_; }
    const std::shared_ptr<ZYRPopoverController>& pickImagePopoverController() const { return pickImagePopover_; }
    // The popover's arrow on the pad (4: left).
    unsigned pickImagePopoverArrow() const { return popoverArrow_; }
    bool enableAvatarEdit() const { return enableAvatarEdit_; }
    std::shared_ptr<ui::Label> accountLabel() const { return accountLabel_.lock(); }
    std::shared_ptr<ui::Label> ratingLabel() const { return ratingLabel_.lock(); }
    std::shared_ptr<ui::Label> barTitleLabel() const { return barTitleLabel_.lock(); }
    std::shared_ptr<ui::Label> badgeLabel() const { return badgeLabel_.lock(); }
    std::shared_ptr<ui::Button> userAvatarButton() const { return userAvatarButton_.lock(); }
    std::shared_ptr<ui::Button> cloudAlbumButton() const { return cloudAlbumButton_.lock(); }
    std::shared_ptr<ui::Button> aboutButton() const { return aboutButton_.lock(); }
    std::shared_ptr<ui::View> seperatorView() const { return seperatorView_.lock(); }
    // How many times updateProfileUI ran (its redraws).
    int profileRedraws() const { return profileRedraws_; }

private:
    void setupUserInfoView();
    void presentPicker();
    void closePicker();
    std::weak_ptr<ui::Label> barTitleLabel_, accountLabel_, badgeLabel_, ratingLabel_;
    std::weak_ptr<ui::Label> currentVideoCountLabel_, currentPhotoCountLabel_, currentFavoriteCountLabel_,
        currentLikeCountLabel_;
    std::weak_ptr<ui::View> seperatorView_, navBarView_, translucentView_, badgeImageView_;
    std::weak_ptr<ui::Button> userAvatarButton_, cloudAlbumButton_, aboutButton_;
    std::weak_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ZYRProgressView> levelProgressView_;
    std::shared_ptr<photos::ImagePickerController> imagePicker_;
    std::shared_ptr<ZYROrientationViewController> portraitNest_;
    std::shared_ptr<ZYRPopoverController> pickImagePopover_;
    unsigned popoverArrow_ = 0;
    std::shared_ptr<ZYRCloudAlbumViewController> cloudAlbumVC_;
    std::shared_ptr<ZYRProfileViewController> profileVC_;
    std::shared_ptr<ui::ViewController> currentViewController_;
    bool enableAvatarEdit_ = false;
    int profileRedraws_ = 0;
    fnd::Observation accountObservation_;
};
