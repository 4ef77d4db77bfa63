#pragma once
// The user centre: a full-screen container with a bottom bar whose buttons
// swap the page in its content area (ZYRTabBarSegue), and a back button.
// It lives in the storyboards "ZYRUserCenter_iPad", "ZYRUserCenter_iPhone6+",
// "ZYRUserCenter_iPhone6" and "ZYRUserCenter_iPhone5" under the scene
// identifier "ZYRUserCenterController". Its pages are plain for now but the
// flight-record tab, which it reaches by class name. When its view loads it
// makes the flight-record reader the record screens share, with the account's
// e-mail and display name, starts its scan and, once the scan is done, shows
// the flight-record tab's badge when a record is new.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTabBarSegue.h"
#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "records/ZYRFlightRecordUserCenter.h"

namespace ui {
class Button;
}
class ZYRFlightRecordReaderBinary;

inline constexpr const char* kZYRUserCenterTabBarChangedNotification = "ZYRUserCenterControllerTabBarChangedNotification";
inline constexpr const char* kZYRUserCenterAlreadyVisibleNotification = "ZYRUserCenterControllerAlreadyVisibleNotification";

// Usage events of the bar and the back button.
inline constexpr const char* kZYRUserCenterBackHomeEvent = "UserCenter_TopBarView_Button_BackHome";
// The bar's slide out and back in (hideBottomTabBarView).
inline constexpr double kZYRUserCenterBottomBarSlideSeconds = 0.5;

class ZYRUserCenterController : public ZYRViewController,
                                public ZYRTabBarSegueSource,
                                public ZYRFlightRecordUserCenter {
public:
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

    // ZYRTabBarSegueSource
    std::shared_ptr<ui::ViewController> destinationViewController() const override { return destination_.lock(); }
    std::shared_ptr<ui::ViewController> oldViewController() const override { return old_; }
    std::shared_ptr<ui::View> container() const override { return container_.lock(); }
    const std::string& destinationIdentifier() const { return destinationIdentifier_; }
    std::shared_ptr<ui::View> bottomBarView() const override { return bottomBarView_.lock(); }
    const std::vector<std::shared_ptr<ui::Button>>& tabButtons() const { return tabButtons_; }

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    bool shouldPerformSegue(const std::string& identifier) override;
    void prepareForSegue(ui::StoryboardSegue& segue) override;

private:
    void switchTabBarItemStateWithType(int type);
    bool isFromFPV_ = false;
    std::function<void()> backToFPVBlock_;
    std::map<std::string, std::shared_ptr<ui::ViewController>> pages_;  // one per segue identifier
    std::weak_ptr<ui::ViewController> destination_;
    std::shared_ptr<ui::ViewController> old_;
    std::string destinationIdentifier_;
    std::weak_ptr<ui::View> container_, bottomBarView_, flightRecordNotify_;
    std::weak_ptr<ui::Button> backButton_;  // hidden under a page with its own
    std::vector<std::shared_ptr<ui::Button>> tabButtons_;
    std::shared_ptr<ZYRFlightRecordReaderBinary> userCenterflightRecordReader_;
    fnd::Observation recordsLoaded_;
};
