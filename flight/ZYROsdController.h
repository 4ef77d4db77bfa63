#pragma once
// The flight screen's on-screen display hub: it places and routes. It owns
// one child controller per area of the display, each observing the flight
// state model (telemetry/ZYRFlightStateModel) or its parameters itself, lays
// their views into the flight screen's container in order, shows or hides
// the top bar and the instruments with the screen's mode, and routes what
// one area asks of another: the top bar's buttons to the panels, the check
// list and the AE lock, the instruments' distance to the flight tips, the
// camera's mode to the display's visibility. One per flight screen, main
// thread only; made with create() (a shared_ptr: the container, the views
// and the children hold it weakly).

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYROsdTopBarView.h"
#include "fnd/Observation.h"
#include "map/ZYRGSController.h"

class ZYRAttitudeView;
class ZYROsdBatteryLinkController;
class ZYROsdCameraBarController;
class ZYROsdController;
class ZYROsdFlightStatusController;
class ZYROsdGoHomePromptsController;
class ZYROsdHubPlace;
class ZYROsdInstrumentsController;
class ZYROsdPanelsController;
class ZYROsdPreflightPromptsController;
class ZYROsdSnrController;
class ZYROsdStatusBarController;

class ZYROsdControllerDelegate {
public:
    virtual ~ZYROsdControllerDelegate() = default;
    virtual void backButtonActionFromOsdController(ZYROsdController& controller) = 0;
};

class ZYROsdController : public ZYRViewController, public ZYROsdTopBarViewDelegate, public ZYRGSOsdControllerInterface {
public:
    // The children, each observing from now on, and their routes.
    static std::shared_ptr<ZYROsdController> create();
    ZYROsdController();
    ~ZYROsdController() override;
    std::string className() const override { return "ZYROsdController"; }
    void viewDidLoad() override;

    // ---- The flight screen's container and the live view
    void setDelegate(std::weak_ptr<ZYROsdControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZYROsdControllerDelegate> delegate() const { return delegate_.lock(); }
    // Moves the hub's view and itself into `parent` and lays the views in its view.
    void layoutInController(ui::ViewController& parent);
    void layoutIn(ui::View& container);
    // 0 the live view, any other value the ground-station map.
    void setBgType(unsigned type);
    unsigned bgType() const { return bgType_; }
    // 2 playback, 6 download (the camera's "Camera_Mode").
    void setCameraWorkMode(int mode);
    int cameraWorkMode() const { return cameraWorkMode_; }
    void setControlsHidden(bool hidden);
    bool controlsHidden() const { return controlsHidden_; }
    // Shows or hides the top bar and the instruments by the screen's mode and panels.
    void updateControllerViewStatus();
    std::shared_ptr<ZYROsdTopBarView> osdTopBarView() const;
    std::shared_ptr<ZYRAttitudeView> attitudeView() const;
    // The ground station's waypoint bar takes the attitude view's place while it shows.
    void setAttitudeViewHiddenByGroundStation(bool hidden, bool animated) override;

    // ---- The top bar's buttons (the bar's delegate)
    void buttonActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) override;
    void longPressActionInZYROsdTopBarView(ZYROsdTopBarView& view, unsigned type) override;

    // ---- The areas, in the order they hear each push
    const std::shared_ptr<ZYROsdBatteryLinkController>& batteryLink() const { return batteryLink_; }
    const std::shared_ptr<ZYROsdFlightStatusController>& flightStatus() const { return flightStatus_; }
    const std::shared_ptr<ZYROsdGoHomePromptsController>& goHomePrompts() const { return goHomePrompts_; }
    const std::shared_ptr<ZYROsdStatusBarController>& statusBar() const { return statusBar_; }
    const std::shared_ptr<ZYROsdCameraBarController>& cameraBar() const { return cameraBar_; }
    const std::shared_ptr<ZYROsdInstrumentsController>& instruments() const { return instruments_; }
    const std::shared_ptr<ZYROsdPanelsController>& panels() const { return panels_; }
    const std::shared_ptr<ZYROsdPreflightPromptsController>& preflightPrompts() const { return preflightPrompts_; }
    const std::shared_ptr<ZYROsdSnrController>& snrDisplays() const { return snrDisplays_; }

private:
    void makeChildren();
    void routeChildren();

    std::weak_ptr<ZYROsdControllerDelegate> delegate_;
    unsigned bgType_ = 0;
    int cameraWorkMode_ = 0;
    bool controlsHidden_ = false;
    // The station's waypoint bar lies where the attitude view is: no visibility rule shows it meanwhile.
    bool attitudeHiddenByGroundStation_ = false;

    std::shared_ptr<ZYROsdHubPlace> place_;
    std::shared_ptr<ZYROsdBatteryLinkController> batteryLink_;
    std::shared_ptr<ZYROsdFlightStatusController> flightStatus_;
    std::shared_ptr<ZYROsdGoHomePromptsController> goHomePrompts_;
    std::shared_ptr<ZYROsdStatusBarController> statusBar_;
    std::shared_ptr<ZYROsdCameraBarController> cameraBar_;
    std::shared_ptr<ZYROsdInstrumentsController> instruments_;
    std::shared_ptr<ZYROsdPanelsController> panels_;
    std::shared_ptr<ZYROsdPreflightPromptsController> preflightPrompts_;
    std::shared_ptr<ZYROsdSnrController> snrDisplays_;
    std::vector<fnd::Observation> observers_;
};
