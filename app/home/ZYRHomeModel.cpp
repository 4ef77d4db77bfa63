/*
 * Holds the home screen's decisions as functions of their arguments, with no state and no views,
 * so the controller asks here and then acts on the answer. Where an optional comes back empty, the
 * caller leaves the image or caption on screen as it is.
 */
#include "app/home/ZYRHomeModel.h"

#include <algorithm>

#include "fnd/Format.h"
#include "ui/Strings.h"

namespace ZYRHomeModel {

std::optional<std::string> signalLightImageName(int state) {
    switch (state) {
    case kLightRed: return "main_signal_light_red.png";
    case kLightGreen: return "main_signal_light_green.png";
    case kLightNormal: return "main_signal_light_normal.png";
    default: return std::nullopt;
    }
}

int signalLightState(bool connected) { return connected ? kLightGreen : kLightRed; }

std::string statusRowName(std::uint32_t deviceType) {
    switch (deviceType) {
    case 1: return "CAMERA";
    case 3: return "MAIN CONTROLLER";
    case 4: return "GIMBAL";
    case 5: return "Center Board";
    case 6: return "REMOTE CONTROL";
    case 8: return "Air Encoder";
    case 9: return "Air Wireless";
    case 13: return "Ground Encoder";
    case 14: return "Ground Wireless";
    default: return "Other Type:" + std::to_string(deviceType) + " ";
    }
}

std::optional<std::string> statusIndicatorImageName(std::uint32_t indicatorType) {
    if (indicatorType == 0) return "status_indicator_checkmark.png";
    if (indicatorType == 1) return "status_indicator_question_mark.png";
    return std::nullopt;
}

Tilt tiltFor(double pitch, double roll, int orientation) {
    double a = 0.09 * pitch;
    double b = roll - kHoldingRoll;
    if (orientation == kOrientationLandscapeRight) {
        a = -a;
        b = -(roll + kHoldingRoll);
    }
    Tilt t;
    t.roll = std::clamp(a, -kTiltLimit, kTiltLimit);
    t.pitch = std::clamp(-0.06 * b, -kTiltLimit, kTiltLimit);
    return t;
}

int clampedIndex(int index, std::size_t count) {
    // The sign is tested before the cast, which would turn a negative index into a huge one. An
    // empty list also gives 0, so callers check for that first.
    return index < 0 || static_cast<std::size_t>(index) >= count ? 0 : index;
}

int nextIndex(int index, std::size_t count) {
    if (count == 0) return index;
    ++index;
    return static_cast<std::size_t>(index) >= count ? 0 : index;
}

std::optional<std::string> nameCaption(const std::string& user, const std::string& device) {
    if (user.empty() || device.empty()) return std::nullopt;
    return fnd::format(ui::localizedString(kNameCaptionKey), user, device);
}

const char* analyticsEvent(Destination destination) {
    switch (destination) {
    case Destination::Flight: return "MainView_FPV";
    case Destination::GroundStation: return "MainView_GroundStation";
    case Destination::Academy: return "MainView_Academy";
    case Destination::UserCenter: return "MainView_UserCenter";
    case Destination::Service: return "MainView_ZYR7x24ServiceView";
    case Destination::StatusPanel: return "Main_ZYRRootController_statusButtonAction";
    case Destination::AlbumFromFlight: return "Enter_UserCenterView";
    }
    return "";
}

namespace {
const char* screenSuffix(ui::ScreenType type) {
    switch (type) {
    case ui::ScreenType::IPad: return "_iPad";
    case ui::ScreenType::IPhone6Plus: return "_iPhone6+";
    case ui::ScreenType::IPhone6: return "_iPhone6";
    default: return "_iPhone5";
    }
}
}  // namespace

std::string flightStoryboardName(ui::ScreenType type) { return std::string("Main") + screenSuffix(type); }
std::string userCenterStoryboardName(ui::ScreenType type) {
    return std::string("ZYRUserCenter") + screenSuffix(type);
}

LoginOutcome loginOutcome(unsigned status, int overlayTag) {
    // Only the tag tells the two origins apart: status 1 with tag 111 leads back to the flight
    // screen, with another tag it stays home.
    bool fromFlight = overlayTag == kLoginFromFlightTag;
    if (status == 0) return fromFlight ? LoginOutcome::LaunchUserCenterFromFlight : LoginOutcome::LaunchUserCenter;
    return fromFlight ? LoginOutcome::BackToFlight : LoginOutcome::StayHome;
}

}  // namespace ZYRHomeModel
