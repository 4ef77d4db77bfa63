#pragma once
// What the camera layer's left bar and the ground station share of their
// flight buttons: the take-off and go-home buttons' states and icons from the
// display record, and the confirmation alert each press opens. The hosts tag
// the alerts, log their own events and decide what a confirmation sends.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRAlertView.h"

struct ZYROsdStruct;
class ZYRStateButton;

namespace ZYRFlightCommandAlerts {

// The take-off button: 3 automatic landing (mode 12), 2 automatic take-off (mode 11),
// whatever the motors; otherwise 1 flying, 0 on the ground.
unsigned takeoffState(bool flying, int mode);
// The go-home button: 1 going home (mode 15), else 0.
inline unsigned gohomeState(int mode) { return mode == 15 ? 1 : 0; }

// Take off, land, cancel, cancel (states 0-3); go home, cancel (states 0-1).
void setTakeoffStateIcons(ZYRStateButton& button);
void setGohomeStateIcons(ZYRStateButton& button);

// The alert of a take-off button press in `state`: 0 the take-off slide (its warning form while
// the display record's mode is an attitude mode), 1 the landing slide, 2 and 3 the confirmations
// of cancelling the take-off or the landing; null for any other state.
std::shared_ptr<ZYRAlertView> takeoffAlert(unsigned state, const ZYROsdStruct* osd,
                                           std::weak_ptr<ZYRAlertViewDelegate> delegate);
// The going-home slide, or while going home the confirmation of cancelling it.
std::shared_ptr<ZYRAlertView> gohomeAlert(bool cancels, std::weak_ptr<ZYRAlertViewDelegate> delegate);

// The confirmation a button opened in one of its states. It closes, unanswered, once the
// button shows another state: its command no longer applies (a take-off from the sticks
// while "Slide to take off" is open, a landing that ended while "Slide to land" is).
class StateBoundAlert {
public:
    void bind(const std::shared_ptr<ZYRAlertView>& alert, unsigned state);
    void buttonStateChanged(unsigned state);

private:
    std::weak_ptr<ZYRAlertView> alert_;
    unsigned state_ = 0;
};

// "<prefix> <h> <unit><suffix>": the barometric height (0 without a display record) in the user's unit.
std::string homePointAircraftMessage(const ZYROsdStruct* osd);
// The home point at the aircraft, with that message; at the remote controller.
std::shared_ptr<ZYRAlertView> homePointAircraftAlert(const ZYROsdStruct* osd,
                                                     std::weak_ptr<ZYRAlertViewDelegate> delegate);
std::shared_ptr<ZYRAlertView> homePointRCAlert(std::weak_ptr<ZYRAlertViewDelegate> delegate);

}  // namespace ZYRFlightCommandAlerts
