#pragma once
// The profile child of the my-info tab: the detail view with the signed-in
// pilot's fields, refreshed by the tab through updateProfileUI (it does not
// observe the account itself), and the way into the editing screens,
// presented cover-vertical: full screen on screen type 4, a form sheet
// elsewhere. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "community/account/ZYRProfileModel.h"
#include "community/usercenter/ZYRProfileDetailEditDelegate.h"

class ZYRProfileDetailView;

inline constexpr const char* kZYRProfileEditProfileEvent = "UserCenter_ProfileView_Button_EditProfile";

class ZYRProfileViewController : public ZYRViewController, public ZYRProfileDetailEditDelegate {
public:
    // Registers the view classes of its layouts.
    ZYRProfileViewController();
    std::string className() const override { return "ZYRProfileViewController"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    // updateProfileUI, then the detail view's edit delegate.
    void viewDidLoad() override;

    // The account's profile to the detail view, reloaded.
    void updateProfileUI();
    bool respondsToEditButtonAction() const override { return true; }
    // The event, the editing screens in a navigation controller, presented.
    void editButtonAction() override;

    // Makes the root of the editing screens for a profile; until they exist a
    // placeholder controller (tests and the editing screens replace it).
    using EditControllerMaker = std::function<std::shared_ptr<ui::ViewController>(
        const std::shared_ptr<const ZYRProfileModel>& profile)>;
    static void setEditControllerMaker(EditControllerMaker maker);

    const std::shared_ptr<const ZYRProfileModel>& currentModel() const { return currentModel_; }
    std::shared_ptr<ZYRProfileDetailView> profileDetailView() const { return profileDetailView_.lock(); }

private:
    std::shared_ptr<const ZYRProfileModel> currentModel_;
    std::weak_ptr<ZYRProfileDetailView> profileDetailView_;
};
