/*
 * Shows the signed-in account's profile in a detail view and opens the editing screens from it.
 * updateProfileUI copies the account's profile into currentModel_, and editButtonAction later
 * passes that same copy to the maker, so editing starts from what was last shown. The maker is a
 * single static shared by the instances, so it has to be set before the edit button is pressed to
 * have an effect on that press.
 */
#include "community/usercenter/ZYRProfileViewController.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "community/account/ZYRAccountManager.h"
#include "community/usercenter/ZYRProfileDetailView.h"
#include "fnd/ThreadCheck.h"
#include "ui/NavigationController.h"

namespace {
// A function-local static is built on first use, so a caller running during static initialisation
// still finds it constructed. It starts empty.
ZYRProfileViewController::EditControllerMaker& editControllerMaker() {
    static ZYRProfileViewController::EditControllerMaker maker;
    return maker;
}
}  // namespace

ZYRProfileViewController::ZYRProfileViewController() { ZYRProfileDetailView::registerClasses(); }

void ZYRProfileViewController::setEditControllerMaker(EditControllerMaker maker) {
    editControllerMaker() = std::move(maker);
}

void ZYRProfileViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("profileDetailView", profileDetailView_);
}

void ZYRProfileViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    updateProfileUI();
    if (auto detail = profileDetailView_.lock()) {
        // shared_from_this needs the controller to be owned by a shared_ptr already, so this
        // cannot move to the constructor.
        auto me = std::static_pointer_cast<ZYRProfileViewController>(shared_from_this());
        detail->setEditDelegate(std::weak_ptr<ZYRProfileDetailEditDelegate>(me));
    }
}

void ZYRProfileViewController::updateProfileUI() {
    ZYR_ASSERT_MAIN_THREAD();
    currentModel_ = std::make_shared<const ZYRProfileModel>(ZYRAccountManager::sharedManager()->userProfile());
    if (auto detail = profileDetailView_.lock()) {
        detail->setUserProfile(currentModel_);
        detail->profileUpdated();
    }
}

void ZYRProfileViewController::editButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent(kZYRProfileEditProfileEvent);
    std::shared_ptr<ui::ViewController> edit;
    if (const auto& maker = editControllerMaker()) edit = maker(currentModel_);
    // Covers both an unset maker and a maker that returned null.
    if (!edit) edit = std::make_shared<ZYRViewController>();
    auto navigation = ui::NavigationController::withRoot(edit);
    // Cancel and Done live on its bar.
    navigation->setNavigationBarHidden(false, false);
    navigation->setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
    navigation->setModalPresentationStyle(UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPhone6Plus
                                              ? ui::ModalPresentationStyle::FullScreen
                                              : ui::ModalPresentationStyle::FormSheet);
    present(navigation, true);
}
