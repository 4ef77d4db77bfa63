#pragma once
// The automatic go-home prompts: the low-battery alert, open while the
// flight controller counts down (from the flight state model's OSD and energy
// pushes), and the video-lost countdown on a 1 s main-loop timer, its alert
// at 5 s and the return home at 0. Alerts only (the kit's, built in code).
// Decisions: ZYROsdGoHomePromptsModel.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYROsdGoHomePromptsModel.h"
#include "fnd/Observation.h"
#include "telemetry/ZYRFlightState.h"

class ZYRImageAlertView;
namespace fnd {
class Timer;
struct Notification;
}  // namespace fnd

class ZYROsdGoHomePromptsController : public ZYRViewController, public ZYRAlertViewDelegate {
public:
    // Its alerts made, observing from now on.
    static std::shared_ptr<ZYROsdGoHomePromptsController> create();
    ~ZYROsdGoHomePromptsController() override;
    std::string className() const override { return "ZYROsdGoHomePromptsController"; }
    void viewDidDisappear(bool animated) override;

    std::shared_ptr<ZYRImageAlertView> countGohomeAlertView() const { return countGohomeAlertView_; }
    std::shared_ptr<ZYRImageAlertView> disconnectGohomeAlertView() const { return disconnectGohomeAlertView_; }
    bool countdownRunning() const { return gohomeTimer_ != nullptr; }
    const ZYROsdGoHomePromptsModel& model() const { return model_; }

    void receiveImageBreakNotification(const fnd::Notification& note);
    void startCountToGohome();
    void stopCountToGohome();
    // One second of the countdown (the timer's tick).
    void countToGoHome();
    // Opens, updates or closes the low-battery alert by the flight controller's count.
    void checkIsNeedCountGohome();

    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alert, unsigned index) override;
    bool ZYR_alertViewNeedCloseWhenClickButtonAtIndex(ZYRAlertView& alert, unsigned index) override;

private:
    void makeAlerts();
    void onFlightState(const ZYRFlightState& s, ZYRFlightFields changed);

    ZYROsdGoHomePromptsModel model_;
    std::shared_ptr<ZYRImageAlertView> countGohomeAlertView_, disconnectGohomeAlertView_;
    std::shared_ptr<fnd::Timer> gohomeTimer_;
    std::vector<fnd::Observation> tokens_;
};
