#pragma once
// The application's root controller and its home screen. Loading its view
// brings the application's services to life in their fixed order: the
// app-wide singletons (one table, startupSingletons()), then the connection
// listeners (this controller, the product manager, the parameter store), the
// commands delegate (the pack manager's own sink: received bytes never pass
// through a screen) and the links start listening. Then the home screen: the background slide
// show and its tilt, the four destinations, the status panel, the signal
// light, the weather widget, the version and the service entry.
//
// The controller wires; what it decides is in ZYRHomeModel.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRCommStatusListener.h"
#include "ZYRWidget/ZYRViewController.h"
#include "app/home/ZYRHomeModel.h"
#include "community/account/ZYRLoginView.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"

namespace fnd {
class Timer;
}
namespace geo {
class MotionManager;
struct DeviceMotion;
}  // namespace geo
namespace ui {
class ImageView;
class Label;
}  // namespace ui
class ZYRBackgroundItem;
class ZYRButton;
class ZYRServiceViewController;
class ZYRUpgradeViewController;
class ZYRSimpleWebViewController;
class ZYRWeatherView;
class ZYRImageView;
class ZYRLabel;
class ZYRSignalLightView;
class ZYRStatusView;
class ZYRView;

class ZYRRootController : public ZYRViewController,
                          public ZYRCommStatusListener,
                          public ZYRLoginDelegate {
public:
    ZYRRootController();
    ~ZYRRootController() override;
    std::string className() const override { return "ZYRRootController"; }

    // ---- Start-up: services and link wiring
    struct StartupSingleton {
        const char* name;
        void (*create)();
        std::type_index type;
    };
    // The app-wide singletons in their creation order.
    static const std::vector<StartupSingleton>& startupSingletons();
    // The layout "ZYRRootController" (initWithDefaultNib) and its outlets and actions.
    void registerOutlets(ui::OutletRegistry& registry) override;
    // initObject, initUI, then the parameter store's start-up reads.
    void viewDidLoad() override;
    void initObject();
    void initUI();

    // Both only schedule checkSignalLight on the main queue.
    void onCommConnectSuccessed() override;
    void onCommConnectBroken() override;

    // ---- Appearance
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // The interface's rotation: "ZYRDeviceWillRotateNotificationName" calls both in turn.
    void willRotate();
    void didRotate();
    // Light content, and no status bar over the home screen.
    int preferredStatusBarStyle() const { return 1; }
    bool prefersStatusBarHidden() const { return true; }

    // ---- Navigation
    void fpvButtonAction();
    void gsButtonAction();
    void assButtonAction();
    void userButtonAction();
    void openServiceViewButtonAction();
    void statusButtonAction();
    void enterFPVFromUserCenter(bool fromUserCenter);
    void enterUserCenterFromFPV(bool fromFPV);
    void launchUserCenterFromFPV(bool fromFPV);
    void showAlbumFromFPV();
    void enterMainViewAnimation(std::function<void()> completion = {});
    // ZYRLoginDelegate: 0 signed in, anything else cancelled.
    void loginWithStatus(int status) override;
    void forgotPasswordAction() override;
    const std::shared_ptr<ZYRLoginView>& loginView() const { return loginView_; }
    const std::shared_ptr<ZYRSimpleWebViewController>& forgotPasswordController() const {
        return forgotPasswordController_;
    }
    const std::shared_ptr<ZYRServiceViewController>& serviceVC() const { return serviceVC_; }
    const std::shared_ptr<ZYRUpgradeViewController>& upgradeVC() const { return upgradeVC_; }
    void dismissMainViewAnimation(std::function<void()> completion = {});

    // ---- Signal light, academy badge, refreshes
    void checkSignalLight();
    void netwrokContensCheck();
    void colleageContentUpdated(const fnd::Notification& note);

    // ---- Status panel
    bool isStatusView() const { return isStatusView_; }
    void enterStatusViewAnimation(std::function<void()> completion = {});
    void dismissStatusViewAnimation(std::function<void()> completion = {});

    // ---- Background slide show and tilt
    void loadImage();
    void reloadBackgrounds();
    void releaseImage();
    void startChangeBgTimer();
    void stopChangeBgTimer();
    void changeBg();
    void showBackGroundItemContent(ZYRBackgroundItem& item);
    void showBackGroundItemContent(ZYRBackgroundItem& item, bool animated, float duration);
    void startMotionManager();
    void stopMotionManager(std::function<void()> completion);
    void updateViewWithDeviceMotionData(const geo::DeviceMotion& motion);

    const std::vector<std::shared_ptr<ZYRBackgroundItem>>& backgroundItems() const { return backgroundItems_; }
    int curBgIndex() const { return curBgIndex_; }
    bool hasBgTimer() const { return bgTimer_ != nullptr; }
    bool isMotionActive() const { return isMotionActive_; }
    bool isFirstMotion() const { return isFirstMotion_; }
    const std::shared_ptr<ui::ImageView>& currentBGImageView() const { return currentBGImageView_; }
    const std::shared_ptr<ui::ImageView>& nextBGImageView() const { return nextBGImageView_; }
    // What the current layer shows: an item's image name, "main_bg_0" or "".
    const std::string& shownBackgroundName() const { return shownBackground_; }

    // ---- Outlets (null when the layout did not load)
    std::shared_ptr<ZYRView> bgView() const { return bgView_; }
    std::shared_ptr<ZYRView> buttonView() const { return buttonView_; }
    std::shared_ptr<ZYRView> botomView() const { return botomView_; }
    std::shared_ptr<ZYRImageView> imageView() const { return imageView_; }
    std::shared_ptr<ZYRImageView> bgShadow() const { return bgShadow_; }
    std::shared_ptr<ZYRImageView> buttonShadow() const { return buttonShadow_; }
    std::shared_ptr<ZYRButton> fpvButton() const { return fpvButton_; }
    std::shared_ptr<ZYRButton> gsButton() const { return gsButton_; }
    std::shared_ptr<ZYRButton> collegeButton() const { return collegeButton_; }
    std::shared_ptr<ZYRButton> userButton() const { return userButton_; }
    std::shared_ptr<ZYRButton> statusButton() const { return statusButton_; }
    std::shared_ptr<ZYRSignalLightView> signalLightView() const { return signalLightView_; }
    std::shared_ptr<ZYRStatusView> statusView() const { return statusView_; }
    std::shared_ptr<ZYRWeatherView> weatherView() const { return weatherView_; }
    std::shared_ptr<ui::Label> versionLabel() const { return versionLabel_; }
    std::shared_ptr<ui::Label> serviceLabel() const { return serviceLabel_; }
    std::shared_ptr<ZYRLabel> nameLabel() const { return nameLabel_; }
    std::shared_ptr<ZYRLabel> locationLabel() const { return locationLabel_; }
    std::shared_ptr<ZYRLabel> stateLabel() const { return stateLabel_; }

    // Leaves for the flight screen's container on its live view, then runs
    // `presented` on it: the flight simulator's entry, which the shell cannot
    // reach itself (the flight screen lies above it). False without a container.
    bool enterFlightScreen(std::function<void(ui::ViewController& container)> presented);

private:
    std::weak_ptr<ZYRRootController> weakSelf();
    // The four destination buttons in the order flight, ground station, academy, user centre.
    std::vector<std::shared_ptr<ZYRButton>> destinationButtons() const;
    std::vector<std::shared_ptr<ZYRLabel>> captionLabels() const;  // state, location, name
    void setButtonImages();
    void setBackgroundImage(const std::shared_ptr<ui::ImageView>& layer, ZYRBackgroundItem* item);
    // The flight screen's container from its storyboard, or null (a console line says why).
    std::shared_ptr<ui::ViewController> flightContainer();
    void logDestination(ZYRHomeModel::Destination destination);
    // Leaves the home screen for a destination: motion stopped, cross-dissolve,
    // the exit animation, then presented.
    void leaveHomeFor(const std::shared_ptr<ui::ViewController>& destination);
    // The same, then `presented` runs once the destination is presented.
    void leaveHomeFor(const std::shared_ptr<ui::ViewController>& destination, std::function<void()> presented);
    // The controller that presents next (the top of the presented chain).
    ui::ViewController& topController();

    bool objectsCreated_ = false;

    // Outlets.
    std::shared_ptr<ZYRView> bgView_, buttonView_, botomView_;
    std::shared_ptr<ZYRImageView> titileView_, imageView_, bgShadow_, buttonShadow_;
    std::shared_ptr<ZYRButton> fpvButton_, gsButton_, collegeButton_, userButton_, statusButton_;
    std::shared_ptr<ZYRSignalLightView> signalLightView_;
    std::shared_ptr<ZYRStatusView> statusView_;
    std::shared_ptr<ZYRWeatherView> weatherView_;
    std::shared_ptr<ui::Label> versionLabel_, serviceLabel_;
    std::shared_ptr<ZYRLabel> nameLabel_, locationLabel_, stateLabel_;

    // Made in code.
    std::shared_ptr<ZYRLoginView> loginView_;
    std::shared_ptr<ZYRSimpleWebViewController> forgotPasswordController_;
    std::shared_ptr<ZYRServiceViewController> serviceVC_;
    std::shared_ptr<ZYRUpgradeViewController> upgradeVC_;  // listens for the whole run

    // Home screen state.
    bool isStatusView_ = false;
    ui::Point statusButtonRest_;
    std::vector<ui::Point> buttonRests_;
    double botomRestY_ = 0;
    std::vector<double> captionRestX_;
    ZYRHomeModel::RefreshStamp contentRefresh_, userRefresh_;
    fnd::Observation collegeToken_, rotateToken_;
    // A later home screen's own listening to the links (the first one's is the start-up's).
    fnd::Observation commStatusToken_;

    // Slide show and tilt.
    std::vector<std::shared_ptr<ZYRBackgroundItem>> backgroundItems_;
    int curBgIndex_ = 0;
    std::shared_ptr<ui::ImageView> currentBGImageView_, nextBGImageView_;
    std::string shownBackground_;
    std::shared_ptr<fnd::Timer> bgTimer_;
    std::unique_ptr<geo::MotionManager> motionManager_;
    bool isFirstMotion_ = false;
    bool isMotionActive_ = false;
};
