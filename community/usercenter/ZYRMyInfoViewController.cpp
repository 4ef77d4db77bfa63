/*
 * Runs a personal page that swaps two embedded child controllers in one area, shows the account's
 * name and picture, and handles changing the picture and signing out. viewDidLoad finds the
 * children first, since the transitions and the redraw depend on them. Account notices arrive on
 * the main queue and lead to updateProfileUI. A picture choice goes from the action sheet to the
 * picker and back to a delegate method that stores the result in the account manager. Sign-out
 * ends by replacing the window's root controller.
 */
#include "community/usercenter/ZYRMyInfoViewController.h"

#include "ZYRWidget/SeperatorView.h"
#include "ZYRWidget/ZYROrientationViewController.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "community/account/ZYRAccountManager.h"
#include "community/usercenter/ZYRCloudAlbumViewController.h"
#include "community/usercenter/ZYRPopoverController.h"
#include "community/usercenter/ZYRProfileViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "community/usercenter/ZYRUserCenterRules.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/LayoutResource.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {
// A grey level of 201 on the 0 to 255 scale, about 0.79 as a fraction.
constexpr ui::Color kSeparatorColor = ui::Color::gray(201.0 / 255);
constexpr const char* kCloudAlbumButtonBackground = "blueButton_bgImage.png";

// Accepts null, so callers can pass the result of an outlet's lock() without testing it.
void shadow(const std::shared_ptr<ui::Label>& label) {
    if (!label) return;
    auto& layer = *label->layer();
    layer.setShadowColor(ui::Color::black());
    layer.setShadowOpacity(0.2);
    layer.setShadowOffset({0, 1});
    layer.setShadowRadius(1);
}
}  // namespace

ZYRMyInfoViewController::~ZYRMyInfoViewController() = default;

void ZYRMyInfoViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("barTitleLabel", barTitleLabel_);
    r.outlet("seperatorView", seperatorView_);
    r.outlet("navBarView", navBarView_);
    r.outlet("translucentView", translucentView_);
    r.outlet("accountLabel", accountLabel_);
    r.outlet("badgeLabel", badgeLabel_);
    r.outlet("ratingLabel", ratingLabel_);
    r.outlet("userAvatar_button", userAvatarButton_);
    r.outlet("badgeImageView", badgeImageView_);
    r.outlet("currentVideoCountLabel", currentVideoCountLabel_);
    r.outlet("currentPhotoCountLabel", currentPhotoCountLabel_);
    r.outlet("currentFavoriteCountLabel", currentFavoriteCountLabel_);
    r.outlet("currentLikeCountLabel", currentLikeCountLabel_);
    r.outlet("cloudAlbumButton", cloudAlbumButton_);
    r.outlet("aboutButton", aboutButton_);
    r.outlet("scrollView", scrollView_);
    r.action("changeUserAvatarAction:", [this](ui::Control&, const ui::Event*) { changeUserAvatarAction(); });
    r.action("cloudAlbumButtonAction:", [this](ui::Control&, const ui::Event*) { cloudAlbumButtonAction(); });
    r.action("aboutButtonAction:", [this](ui::Control&, const ui::Event*) { aboutButtonAction(); });
    r.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
    r.action("backToHomePageButtonAction:", [this](ui::Control&, const ui::Event*) { backToHomePageButtonAction(); });
    r.action("signOutButtonAction:", [this](ui::Control&, const ui::Event*) { signOutButtonAction(); });
}

void ZYRMyInfoViewController::viewDidLoad() {
    ZYRTabBarViewController::viewDidLoad();
    if (auto v = translucentView_.lock()) v->setBackgroundColor(ui::Color::clear());
    if (auto l = barTitleLabel_.lock()) l->setText(ui::localizedString("myInfo_bar_title"));
    if (auto b = aboutButton_.lock()) b->setTitle(ui::localizedString("myInfo_bar_about"));
    if (auto l = badgeLabel_.lock()) l->setText(ui::localizedString("myInfo_badgeLabel"));
    if (auto l = ratingLabel_.lock()) l->setText(ui::localizedString("myInfo_ratingLabel"));
    if (auto b = userAvatarButton_.lock()) {
        // The radius needs the clip below it, or the picture on the button would keep its square
        // corners.
        b->layer()->setCornerRadius(5);
        b->setClipsToBounds(true);
    }
    if (auto s = seperatorView_.lock()) addBorderWithBorderPosition(*s, ZYRBorderPositionBottom, kSeparatorColor);
    // The children are recognised by type, not by position, and the last one of a type wins. A
    // child that is not found is passed on as null, which transitionToViewController ignores.
    for (const auto& child : children()) {
        if (auto cloud = std::dynamic_pointer_cast<ZYRCloudAlbumViewController>(child)) cloudAlbumVC_ = cloud;
        if (auto profile = std::dynamic_pointer_cast<ZYRProfileViewController>(child)) profileVC_ = profile;
    }
    // Both children are embedded in the same area: the cloud album shows, the
    // profile comes in by the transition.
    if (profileVC_ && profileVC_->isViewLoaded() && cloudAlbumVC_) profileVC_->view()->removeFromSuperview();
    // With the album already current, the next call finds its target in place and returns at once.
    // The transition that does the work is the later one to profileVC_, which starts from the
    // album.
    currentViewController_ = cloudAlbumVC_;
    transitionToViewController(cloudAlbumVC_, false);
    setupUserInfoView();
    if (auto b = cloudAlbumButton_.lock()) b->setBackgroundImage(ui::Image::named(kCloudAlbumButtonBackground));
    transitionToViewController(profileVC_, false);
    // Draws what the account manager holds now, without waiting for the refresh requested further
    // down.
    updateProfileUI();
    // The observer block holds the page weakly, so the observation does not keep the page alive; a
    // notice that comes after its end is dropped.
    std::weak_ptr<ZYRMyInfoViewController> weak = std::static_pointer_cast<ZYRMyInfoViewController>(self());
    accountObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRAccountManagerNotification,
        [weak](const fnd::Notification& n) {
            auto me = weak.lock();
            if (!me) return;
            // Stays empty when the notice carries no int, and accountNoticeRedrawsMyInfo decides
            // that case as well.
            std::optional<long long> type;
            if (const int* i = n.objectAs<int>()) type = *i;
            if (usercenter::accountNoticeRedrawsMyInfo(type)) me->updateProfileUI();
        },
        fnd::Delivery::MainQueue);
    // Called after the observer is in place, so that a notice posted during the refresh is not
    // missed.
    ZYRAccountManager::sharedManager()->refreshUserInfo();
    shadow(badgeLabel_.lock());
    shadow(accountLabel_.lock());
    shadow(ratingLabel_.lock());
}

void ZYRMyInfoViewController::setupUserInfoView() {
    enableAvatarEdit_ = true;
    auto rating = ratingLabel_.lock();
    // The frame is optional: when levelBarFrame gives none for this screen, no bar is created. Its
    // horizontal place is derived from the rating label, with 0 standing in when that label is
    // missing.
    if (auto frame = usercenter::levelBarFrame(UIDeviceZYRUIKit::currentScreen(), rating ? rating->frame().origin.x : 0)) {
        levelProgressView_ = std::make_shared<ZYRProgressView>(*frame);
        levelProgressView_->setProgressColor(usercenter::kLevelBarProgressColor);
        levelProgressView_->setTrackColor(usercenter::kLevelBarTrackColor);
        levelProgressView_->setProgress(usercenter::kLevelBarProgress, false);
        view()->addSubview(levelProgressView_);
    }
    // This one picker serves the later picture choices; the sheet's handler sets its source type
    // before each showing.
    imagePicker_ = std::make_shared<photos::ImagePickerController>();
    imagePicker_->setImageDelegate(std::weak_ptr<photos::ImagePickerControllerDelegate>(
        std::static_pointer_cast<ZYRMyInfoViewController>(self())));
}

void ZYRMyInfoViewController::updateProfileUI() {
    ++profileRedraws_;
    auto account = ZYRAccountManager::sharedManager();
    // A missing display name empties the label, whereas a missing avatar leaves the button's
    // present image alone.
    if (auto l = accountLabel_.lock()) l->setText(account->userProfile().getUserDisplayName().value_or(""));
    if (auto avatar = account->avatar())
        if (auto b = userAvatarButton_.lock()) {
            b->setImage(avatar, ui::ControlStateNormal);
            // Fills the button without distorting the picture; what overhangs is cut off by the
            // clip set in viewDidLoad.
            if (b->imageView()) b->imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
        }
    if (profileVC_) profileVC_->updateProfileUI();
}

void ZYRMyInfoViewController::transitionToViewController(const std::shared_ptr<ui::ViewController>& controller,
                                                         bool /*animated*/, std::function<void()> completion) {
    // A null target or the child already current causes no transition, but completion still runs,
    // and it does so before this call returns.
    if (!controller || controller == currentViewController_) {
        if (completion) completion();
        return;
    }
    std::weak_ptr<ZYRMyInfoViewController> weak = std::static_pointer_cast<ZYRMyInfoViewController>(self());
    // currentViewController_ changes only in the end block, so until then it still names the
    // outgoing child. The block holds the target strongly but the page weakly, and it runs
    // completion even if the page has gone.
    transitionFromViewController(currentViewController_, controller, kZYRMyInfoTransitionSeconds, 0, {},
                                 [weak, controller, completion](bool) {
                                     if (auto me = weak.lock()) me->currentViewController_ = controller;
                                     if (completion) completion();
                                 });
}

void ZYRMyInfoViewController::changeUserAvatarAction() {
    analytics::logEvent(kZYRMyInfoEditAvatarEvent);
    auto button = userAvatarButton_.lock();
    if (!button) return;
    // The order of the two titles matters: actionSheetClickedButtonAtIndex takes index 0 as Camera
    // and index 1 as Albums.
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::weak_ptr<ui::ActionSheetDelegate>(std::static_pointer_cast<ZYRMyInfoViewController>(self())), "", "",
        std::vector<std::string>{"Camera", "Albums"});
    sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackTranslucent);
    sheet->showFromRect(kAvatarSheetRect, *button, true);
}

void ZYRMyInfoViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int buttonIndex) {
    if (!imagePicker_) return;
    // The picker is reused, so it is first taken out of any parent controller left from an earlier
    // showing.
    imagePicker_->removeFromParent();
    using Source = photos::ImagePickerControllerSourceType;
    using Device = photos::ImagePickerControllerCameraDevice;
    if (buttonIndex == 1) {
        imagePicker_->setTitle("Photos");
        imagePicker_->setSourceType(Source::PhotoLibrary);
    } else if (buttonIndex == 0) {
        // On a device without a camera the choice ends here and nothing is presented.
        if (!photos::ImagePickerController::isSourceTypeAvailable(Source::Camera)) return;
        imagePicker_->setTitle("Camera");
        // The source type is set before the camera device, which has a meaning only for a camera
        // source. The front camera is preferred and the rear one is the fallback.
        imagePicker_->setSourceType(Source::Camera);
        imagePicker_->setCameraDevice(photos::ImagePickerController::isCameraDeviceAvailable(Device::Front)
                                          ? Device::Front
                                          : Device::Rear);
    } else {
        // Any other index, such as that of a dismissed sheet, presents nothing.
        return;
    }
    std::weak_ptr<ZYRMyInfoViewController> weak = std::static_pointer_cast<ZYRMyInfoViewController>(self());
    // Presenting is queued, so the sheet's click handling returns first. The weak pointer covers a
    // page that goes away in between.
    dispatch::asyncMain([weak] {
        if (auto me = weak.lock()) me->presentPicker();
    });
}

// Shows the prepared picker in one of two ways: as a form sheet of kPickerPopoverSize on the pad,
// elsewhere inside a wrapper made with kPortraitMask. The wrapper is kept in portraitNest_ because
// the closing methods have to notify it.
void ZYRMyInfoViewController::presentPicker() {
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad) {
        // The popover's frame beside the avatar button; the platform presents
        // it as a sheet of the popover's size.
        pickImagePopover_ = std::make_shared<ZYRPopoverController>(imagePicker_);
        imagePicker_->setPreferredContentSize(kPickerPopoverSize);
        // The button's bounds are converted to window coordinates to match the window's bounds
        // passed with them. Without a button or a window this step is skipped and the sheet is
        // still presented.
        if (auto button = userAvatarButton_.lock())
            if (auto* window = view()->window())
                pickImagePopover_->popoverFrameFromRect(button->convertRectTo(button->bounds(), window),
                                                        window->bounds(), kPickerArrowLeft, &popoverArrow_);
        imagePicker_->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
        present(imagePicker_, true);
        return;
    }
    portraitNest_ = std::make_shared<ZYROrientationViewController>(imagePicker_, kPortraitMask);
    present(portraitNest_, true);
}

void ZYRMyInfoViewController::closePicker() {
    // The wrapper is told before the dismissal begins; it is null when the picker was shown
    // without one, as on the pad.
    if (portraitNest_) portraitNest_->viewControllerWillDismiss();
    if (imagePicker_) imagePicker_->dismiss(true);
}

void ZYRMyInfoViewController::imagePickerControllerDidFinishPickingImage(photos::ImagePickerController&,
                                                                        std::shared_ptr<ui::Image> image,
                                                                        const fnd::Dictionary&) {
    if (portraitNest_) portraitNest_->viewControllerWillDismiss();
    // When there is no image, or avatarImage returns null, the account and the button keep their
    // old picture, but the picker is closed all the same.
    if (image)
        if (auto avatar = usercenter::avatarImage(*image)) {
            auto account = ZYRAccountManager::sharedManager();
            // Stored in the manager first, since vistraneSetUserAvatar is passed no picture here.
            account->setAvatar(avatar);
            if (auto b = userAvatarButton_.lock()) b->setImage(avatar, ui::ControlStateNormal);
            account->vistraneSetUserAvatar({});
        }
    if (imagePicker_) imagePicker_->dismiss(true);
}

void ZYRMyInfoViewController::imagePickerControllerDidCancel(photos::ImagePickerController&) { closePicker(); }

void ZYRMyInfoViewController::cloudAlbumButtonAction() {
    analytics::logEvent(kZYRMyInfoCloudAlbumEvent);
    // The background image marks the selected button, so it is set on this one and taken from the
    // other. The transition does nothing if the album is already showing.
    if (auto b = cloudAlbumButton_.lock()) b->setBackgroundImage(ui::Image::named(kCloudAlbumButtonBackground));
    if (auto b = aboutButton_.lock()) b->setBackgroundImage(nullptr);
    transitionToViewController(cloudAlbumVC_, true);
}

void ZYRMyInfoViewController::aboutButtonAction() { analytics::logEvent(kZYRMyInfoAboutEvent); }

void ZYRMyInfoViewController::backButtonAction() {
    analytics::logEvent(kZYRUserCenterBackHomeEvent);
    // Shares the path of the home button, which logs no event of its own.
    backToHomePageButtonAction();
}

void ZYRMyInfoViewController::backToHomePageButtonAction() {
    // Outside a ZYRUserCenterController the cast gives null and the tap has no effect.
    if (auto center = std::dynamic_pointer_cast<ZYRUserCenterController>(userCenterController())) center->backHomeMethod();
}

// Only asks; logging out happens in alertViewClickedButtonAtIndex, which knows this alert by its
// tag.
void ZYRMyInfoViewController::signOutButtonAction() {
    auto alert = std::make_shared<ui::AlertView>(
        ui::localizedString("logout_alertTitle"), "",
        std::weak_ptr<ui::AlertViewDelegate>(std::static_pointer_cast<ZYRMyInfoViewController>(self())),
        ui::localizedString("Cancel"), std::vector<std::string>{ui::localizedString("OK")});
    alert->setTag(kZYRMyInfoSignOutAlertTag);
    alert->show();
}

void ZYRMyInfoViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Index 0 is Cancel and index 1 is OK, so every answer but OK on the sign-out alert ends here.
    if (alert.tag() != kZYRMyInfoSignOutAlertTag || buttonIndex != 1) return;
    analytics::logEvent(kZYRMyInfoLogoutEvent);
    ZYRAccountManager::sharedManager()->logout();
    // view() is asked only once the view is loaded, and the key window is used when the page is in
    // no window.
    ui::Window* window = isViewLoaded() ? view()->window() : nullptr;
    if (!window) window = ui::Window::keyWindow();
    auto root = ui::ClassRegistry::shared().createController("ZYRRootController");
    // logout() has already been called at this point; without a window or a new root, the present
    // screen stays and a console line is written.
    if (!window || !root) {
        fnd::consoleLog("sign-out: no home screen to return to");
        return;
    }
    // The old root's presented chain ends first (its views sit in the window
    // itself), then the window lets the old root go.
    if (auto old = window->rootViewController()) old->dismiss(false);
    // Replacing the root may release the old controllers, this page among them, so no member may
    // be used after this line.
    window->setRootViewController(root);
}

void ZYRMyInfoViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Bouncing stays on only at or above the top: an offset of 0 or -20 allows it, while 35 turns
    // it off, so the content can be pulled down at the top but stops firmly at the bottom.
    scrollView.setBounces(scrollView.contentOffset().y <= 0);
}
