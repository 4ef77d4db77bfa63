#pragma once
// The user centre: a full-screen container with a bottom bar of five items
// (community, album, flight records, store, my info) whose segues swap the
// page in its content area (ZYRTabBarSegue); the store item presents the
// store page over it instead. It lives in the storyboards
// "ZYRUserCenter_iPad", "ZYRUserCenter_iPhone6+", "ZYRUserCenter_iPhone6" and
// "ZYRUserCenter_iPhone5" under the scene identifier "ZYRUserCenterController".
// The album is the page shown first. It checks the account's token each time
// it comes on screen (an invalid one signs the pilot out with an alert), warns
// when the network is gone, keeps the flight-record reader the record screens
// share and lights the flight-record item's badge while a record is new.
// This platform draws no status bar: the hidden state is kept for its owner.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTabBarSegue.h"
#include "ZYRWidget/ZYRTabBarViewController.h"
#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "ui/AlertView.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui
class ZYRFlightRecordReaderBinary;

inline constexpr const char* kZYRUserCenterTabBarChangedNotification = "ZYRUserCenterControllerTabBarChangedNotification";
inline constexpr const char* kZYRUserCenterAlreadyVisibleNotification = "ZYRUserCenterControllerAlreadyVisibleNotification";

// Usage events of the bar and the back button.
inline constexpr const char* kZYRUserCenterBackHomeEvent = "UserCenter_TopBarView_Button_BackHome";
// The bar's slide out and back in (hideBottomTabBarView).
inline constexpr double kZYRUserCenterBottomBarSlideSeconds = 0.5;
// The status bar's update after the hidden state changes.
inline constexpr double kZYRUserCenterStatusBarSeconds = 0.2;
// The alert of an invalid token: cancel (0) closes the centre, sign-in (1) too
// and then opens the sign-in view.
inline constexpr int kZYRUserCenterTokenInvalidAlertTag = 1001;

class ZYRUserCenterController : public ZYRViewController,
                                public ZYRTabBarSegueSource,
                                public ZYRFlightRecordUserCenter,
                                public ui::AlertViewDelegate {
public:
    ~ZYRUserCenterController() override;
    std::string className() const override { return "ZYRUserCenterController"; }
    static constexpr const char* kStoryboardIdentifier = "ZYRUserCenterController";
    // The storyboard of a screen type ("_iPad", "_iPhone6+", "_iPhone6", else "_iPhone5").
    static std::string storyboardName(ui::ScreenType type);
    // Registers the storyboards' controller and segue classes (idempotent).
    static void registerClasses();
    // Made from the storyboard of the current screen; null (logged) when it cannot be.
    static std::shared_ptr<ZYRUserCenterController> instantiate();

    bool isFromFPV() const { return isFromFPV_; }
    void setIsFromFPV(bool v) { isFromFPV_ = v; }
    void setBackToFPVBlock(std::function<void()> block) { backToFPVBlock_ = std::move(block); }
    // The opener's sign-in entry (the root controller's userButtonAction),
    // run after the token alert's sign-in button has closed the centre.
    void setSignInAction(std::function<void()> action) { signInAction_ = std::move(action); }
    // Leaves (drops the reader): opened from the flight screen with its
    // block, dismissed at once and the block called; otherwise a fade, then
    // dismissed.
    void backHomeMethod() override;
    // The reader made when the view loaded; none before and after leaving.
    std::shared_ptr<ZYRFlightRecordReaderBinary> userCenterflightRecordReader() const override {
        return userCenterflightRecordReader_;
    }
    // The badge shows while any record of the reader's list is new.
    void updateNewFlightNotify() override;
    void hideBottomTabBarView(bool hide) override;
    std::shared_ptr<ui::View> userCenterView() override { return view(); }
    void checkAccountTokenValid() override;
    std::string accountDisplayName() const override;
    ui::ImagePtr accountAvatar() const override;
    // The flight-record tab's new-record badge.
    std::shared_ptr<ui::View> flightRecordNotify() const { return flightRecordNotify_.lock(); }

    // Which item is drawn pressed (ZYRUserCenterTabType).
    bool isBarItemPressed(int type) const { return type >= 0 && type < 5 && pressed_[type]; }
    std::shared_ptr<ui::ImageView> iconImageView(int type) const;
    // The titles under the album, flight-record and my-info items (null for the others).
    std::shared_ptr<ui::Label> itemLabel(int type) const;
    // prefersStatusBarHidden: set while the centre is up on phones.
    bool statusBarHiddenStatus() const { return statusBarHiddenStatus_; }
    bool prefersStatusBarHidden() const { return statusBarHiddenStatus_; }
    int preferredStatusBarStyle() const { return 0; }
    int preferredStatusBarUpdateAnimation() const { return 2; }
    // Tab controllers made so far, by segue identifier.
    const std::map<std::string, std::shared_ptr<ui::ViewController>>& viewControllersByIdentifier() const {
        return pages_;
    }

    // ZYRTabBarSegueSource
    std::shared_ptr<ui::ViewController> destinationViewController() const override { return destination_.lock(); }
    std::shared_ptr<ui::ViewController> oldViewController() const override { return old_; }
    std::shared_ptr<ui::View> container() const override { return container_.lock(); }
    const std::string& destinationIdentifier() const { return destinationIdentifier_; }
    std::shared_ptr<ui::View> bottomBarView() const override { return bottomBarView_.lock(); }
    const std::vector<std::shared_ptr<ui::Button>>& tabButtons() const { return tabButtons_; }

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void didReceiveMemoryWarning() override;
    bool shouldPerformSegue(const std::string& identifier) override;
    void prepareForSegue(ui::StoryboardSegue& segue) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

    void switchTabBarItemStateWithType(int type);
    void reachabilityChanged(int status);
    void userTokenStatusChanged(const fnd::Notification& note);

private:
    void performTabSegue(const std::string& identifier, const std::shared_ptr<ui::Button>& sender);
    void setItemTitleColors();
    bool isFromFPV_ = false;
    std::function<void()> backToFPVBlock_, signInAction_;
    std::map<std::string, std::shared_ptr<ui::ViewController>> pages_;  // one per segue identifier
    std::weak_ptr<ui::ViewController> destination_;
    std::shared_ptr<ui::ViewController> old_;
    std::string destinationIdentifier_;
    std::weak_ptr<ui::View> container_, bottomBarView_, flightRecordNotify_;
    std::weak_ptr<ui::Button> backButton_;  // hidden under a page with its own
    std::vector<std::shared_ptr<ui::Button>> tabButtons_;
    std::weak_ptr<ui::ImageView> icons_[5];
    std::weak_ptr<ui::Label> labels_[5];
    std::weak_ptr<ui::Button> sender_;  // the button whose segue runs
    bool pressed_[5] = {};
    bool statusBarHiddenStatus_ = false;
    std::shared_ptr<ZYRFlightRecordReaderBinary> userCenterflightRecordReader_;
    std::vector<fnd::Observation> observations_;
};
