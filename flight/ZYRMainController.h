#pragma once
// The flight screen: one presented container holding the live view and the
// ground station at once, one full screen and the other small in the corner
// widget under the map widget view. It owns the on-screen display hub and lays
// it over both, switches the two in place (animated for the widget's taps),
// hides the widget while the camera plays back or downloads, keeps the
// tutorials and the error tips on the screen that is full, folds the small
// content into the widget's button, and leaves when the hub's back button is
// pressed. Made from the "Main_*" storyboards (embed relations deliver the two
// contents before viewDidLoad). The plain rules are ZYRFlightContainerModel's.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "app/home/ZYRFlightContainerEntry.h"
#include "community/academy/ZYRSimulatorEndNotification.h"
#include "flight/ZYRMapWidgetView.h"
#include "flight/ZYROsdController.h"
#include "fnd/Observation.h"
#include "ui/Geometry.h"

class ZYRFPVContentController;
class ZYRFPVController;
class ZYRGSContentController;
class ZYRGSController;

inline constexpr const char* kZYRMainBackHomeEvent = "FPV_OsdTopBarView_Button_BackHome";

class ZYRMainController : public ZYRViewController,
                          public ZYRMapWidgetViewDelegate,
                          public ZYROsdControllerDelegate,
                          public ZYRFlightContainerEntry {
public:
    using SwitchCompletion = std::function<void(bool finished)>;
    static constexpr double kSwitchDuration = 0.5;
    static constexpr double kSmallFadeInDuration = 0.2;
    static constexpr double kWidgetFadeDuration = 0.3;

    ZYRMainController();
    ~ZYRMainController() override;
    std::string className() const override { return "ZYRMainController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void prepareForSegue(ui::StoryboardSegue& segue) override;
    void viewDidLoad() override;

    // ---- The layout switch (0 live view full, 1 ground station full); refused while one animates.
    void switchToType(unsigned type) override { switchToType(type, false); }
    void switchToType(unsigned type, bool animated) { switchToType(type, animated, {}); }
    void switchToType(unsigned type, bool animated, SwitchCompletion completion);
    unsigned type() const { return type_; }
    bool isSwitching() const { return isSwitching_; }
    void setIsSwitching(bool switching);

    // ---- Widget visibility
    int cameraWorkMode() const { return cameraWorkMode_; }
    void setCameraWorkMode(int mode);
    void updateControllerViewsStatus();
    void setWidgetHidden(bool hidden);

    // ---- The album
    void setShowAlbumBlock(std::function<void()> block) override { showAlbumBlock_ = std::move(block); }
    void backToShowAlbum();

    // ZYRMapWidgetViewDelegate
    void switchActionToBigViewController(ZYRMapWidgetView& widget, std::function<void()> completion) override;
    // ZYROsdControllerDelegate: leaves the flight screen.
    void backButtonActionFromOsdController(ZYROsdController& controller) override;

    // ---- Parts
    const std::shared_ptr<ZYROsdController>& osdController() const { return osdController_; }
    const std::shared_ptr<ZYRFPVContentController>& fpvController() const { return fpvController_; }
    const std::shared_ptr<ZYRGSContentController>& gsController() const { return gsController_; }
    std::shared_ptr<ui::View> fpvContainerView() const { return fpvContainerView_.lock(); }
    std::shared_ptr<ui::View> gsContainerView() const { return gsContainerView_.lock(); }
    std::shared_ptr<ZYRView> widgetContainerView() const { return widgetContainerView_.lock(); }
    std::shared_ptr<ZYRMapWidgetView> widgetView() const { return widgetView_.lock(); }
    ui::Rect originalSmallViewFrame() const { return originalSmallViewFrame_; }
    // The live view's and the ground station's controllers inside their content screens.
    ZYRFPVController* videoController() const;
    ZYRGSController* groundStation() const;

private:
    void initObject();
    std::shared_ptr<ui::View> bigContainer(unsigned type) const;
    std::shared_ptr<ui::View> smallContainer(unsigned type) const;
    void switchChildViewControllers(unsigned type, bool animated, SwitchCompletion completion);
    void finishSwitch(unsigned type, bool animated);
    void layoutTutorialOfTopScreen();
    void serviceNotificationConnectSuccess();
    void updateFPVUIElementNotification();
    void controlAction(bool hide, double duration, double delay, unsigned options);
    void bottomControlsShink(bool hidden, double duration);
    // The ground station's scale bar at its widest, in the root view; empty when none shows.
    ui::Rect scaleBarAtItsWidest();
    std::weak_ptr<ZYRMainController> weakSelf();

    std::shared_ptr<ZYROsdController> osdController_;
    std::shared_ptr<ZYRFPVContentController> fpvController_;
    std::shared_ptr<ZYRGSContentController> gsController_;
    std::weak_ptr<ui::View> fpvContainerView_;
    std::weak_ptr<ui::View> gsContainerView_;
    std::weak_ptr<ZYRView> widgetContainerView_;
    std::weak_ptr<ZYRMapWidgetView> widgetView_;
    unsigned type_ = 0;
    bool isSwitching_ = false;
    ui::Rect originalSmallViewFrame_;
    int cameraWorkMode_ = 0;
    std::function<void()> showAlbumBlock_;

    fnd::Observation serviceSuccessToken_;
    fnd::Observation mutexToken_;
    fnd::Observation cameraModeToken_;
};
