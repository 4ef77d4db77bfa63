#pragma once
// The ground station's flight commands and home point: the take-off and
// go-home buttons' states (from the flight state, ZYRFlightStateModel), the
// confirmation alert of every press, what each confirmation sends, the
// home-point and locate panels' answers. The station owns one, hands it its
// buttons, map, home-point and locate panels (weakly), of which it is the
// delegate, and its layout's button actions. Main thread only.

#include <memory>

#include "ZYRWidget/ZYRAlertView.h"
#include "flightkit/ZYRFlightCommandAlerts.h"
#include "ZYRWidget/ZYRStateButton.h"
#include "fnd/Observation.h"
#include "map/ZYRHomePointExpandedView.h"
#include "map/groundstation/ZYRGSLocateExpandedView.h"
#include "telemetry/ZYRFlightState.h"

class ZYRMapView;

class ZYRGSFlightCommands final : public ZYRAlertViewDelegate,
                                  public ZYRHomePointExpandedViewDelegate,
                                  public ZYRGSLocateExpandedViewDelegate,
                                  public std::enable_shared_from_this<ZYRGSFlightCommands> {
public:
    // The alerts' tags.
    static constexpr int kGohomeAlertTag = 1004;
    static constexpr int kTakeoffAlertTag = 2001;
    static constexpr int kLandingAlertTag = 2002;
    static constexpr int kCancelTakeoffAlertTag = 2003;
    static constexpr int kCancelLandingAlertTag = 2004;
    static constexpr int kDynamicHomePointAlertTag = 2005;
    static constexpr int kHomePointAircraftAlertTag = 2012;
    static constexpr int kHomePointRCAlertTag = 2013;

    // The value the dynamic home point hands the control channel, which acts on 0 and 2 only.
    static constexpr unsigned kDynamicHomePointSource = 3;

    // The home point panel's expanded background keeps its left 51 points.
    static constexpr double kHomePointBackgroundLeftCap = 51;

    // Alerts answer to it unless setAlertDelegate names another. The buttons
    // follow the flight state from creation on.
    static std::shared_ptr<ZYRGSFlightCommands> create();

    // Each button gets its state icons.
    void setTakeOffButton(const std::shared_ptr<ZYRStateButton>& button);
    void setGoHomeButton(const std::shared_ptr<ZYRStateButton>& button);
    void setMapView(std::weak_ptr<ZYRMapView> map) { mapView_ = std::move(map); }
    // The ground station's home-point panel (controller type 1, its images), answering here.
    void setHomePointExpandView(std::weak_ptr<ZYRHomePointExpandedView> panel);
    // The locate group, answering here.
    void setLocateExpand(std::weak_ptr<ZYRGSLocateExpandedView> panel);
    // The delegate the alerts are built with (a host that forwards its answers here).
    void setAlertDelegate(std::weak_ptr<ZYRAlertViewDelegate> delegate);

    // From every display push.
    void updateTakeoffControlStateWithFlying(bool flying, int mode);
    void updateGohomeStatues(bool goingHome);
    // Both from the flight state's motors and mode.
    void updateWithFlightState(const ZYRFlightState& state);

    void takeoffButtonAction();
    void gohomeButtonAction();

    void homePointExpandedViewTriggerAction(ZYRHomePointExpandedView& view, unsigned action) override;
    void homePointExpandedViewSwitchToTracking(ZYRHomePointExpandedView& view, bool tracking) override;
    void gsLocateExpandedViewTriggerAction(ZYRGSLocateExpandedView& view, unsigned action) override;
    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) override;

    // The last alert opened, while it exists.
    std::shared_ptr<ZYRAlertView> presentedAlert() const { return presentedAlert_.lock(); }
    std::shared_ptr<ZYRStateButton> takeOffButton() const { return takeOffButton_.lock(); }
    std::shared_ptr<ZYRStateButton> goHomeButton() const { return goHomeButton_.lock(); }

private:
    ZYRGSFlightCommands() = default;
    std::weak_ptr<ZYRAlertViewDelegate> alertDelegate();
    void show(const std::shared_ptr<ZYRAlertView>& alert, int tag);

    std::weak_ptr<ZYRStateButton> takeOffButton_;
    std::weak_ptr<ZYRStateButton> goHomeButton_;
    std::weak_ptr<ZYRMapView> mapView_;
    std::weak_ptr<ZYRHomePointExpandedView> homePointExpandView_;
    std::weak_ptr<ZYRAlertViewDelegate> alertDelegate_;
    bool hasAlertDelegate_ = false;
    std::weak_ptr<ZYRAlertView> presentedAlert_;
    // The go-home alert answers with what it offered, whatever the aircraft did meanwhile.
    std::weak_ptr<ZYRAlertView> gohomeAlert_;
    bool gohomeAlertCancels_ = false;
    // A confirmation closes, unanswered, once its button shows another state.
    ZYRFlightCommandAlerts::StateBoundAlert takeoffBound_, gohomeBound_;
    fnd::Observation flightState_;
};
