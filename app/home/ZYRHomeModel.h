#pragma once
// What the home screen decides, without UI code: the signal light's state,
// the status panel's row names and indicator images, the background tilt,
// the slide show's index, the destinations' analytics events and storyboards,
// the twelve-hour refreshes and the sign-in overlay's outcome.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/Screen.h"

namespace ZYRHomeModel {

// ---- Signal light (ZYRSignalLightView states)
inline constexpr int kLightRed = 0;
inline constexpr int kLightGreen = 1;
inline constexpr int kLightNormal = 2;
// The image of a light state; nullopt leaves the image as it is.
std::optional<std::string> signalLightImageName(int state);
// Green with the service manager's connected bit, red without.
int signalLightState(bool connected);

// ---- Status panel
// The row name of a device type ("Other Type:%d " for the rest, blank included).
std::string statusRowName(std::uint32_t deviceType);
// Indicator 0 heard from, 1 silent; any other shows no image (nullopt).
std::optional<std::string> statusIndicatorImageName(std::uint32_t indicatorType);
inline constexpr const char* kStatusTypeImage = "status_type.png";
inline constexpr const char* kStatusLineImage = "status_line.png";
inline constexpr const char* kStatusTitleKey = "CHECKING LIST";

// ---- Background tilt
// The phone's usual holding tilt (0.3 pi) and the largest tilt (3 degrees).
inline constexpr double kHoldingRoll = 0.9424777960769379;
inline constexpr double kTiltLimit = 0.05235987755982988;
inline constexpr int kOrientationLandscapeRight = 3;
struct Tilt {
    double roll = 0;   // r
    double pitch = 0;  // p
};
// From the attitude's pitch and roll (radians) and the interface orientation.
Tilt tiltFor(double pitch, double roll, int orientation);

// ---- Slide show
// The index to show after a reload: one beyond the list restarts at 0.
int clampedIndex(int index, std::size_t count);
// The index after a tick (wraps to 0).
int nextIndex(int index, std::size_t count);
// "%@ shot with %@" when both are non-empty; nullopt keeps the old caption.
std::optional<std::string> nameCaption(const std::string& user, const std::string& device);
inline constexpr const char* kNameCaptionKey = "home_bg_shot_with";
inline constexpr const char* kVersionFormatKey = "home_version_format";
inline constexpr double kSlideInterval = 10.0;
inline constexpr double kCrossFadeSeconds = 2.0;

// ---- Destinations
enum class Destination { Flight, GroundStation, Academy, UserCenter, Service, StatusPanel, AlbumFromFlight };
// The analytics event logged before the destination is acted on.
const char* analyticsEvent(Destination destination);
// Storyboards by screen type (1, 2 and unknown take the iPhone 5 ones).
std::string flightStoryboardName(ui::ScreenType type);
std::string userCenterStoryboardName(ui::ScreenType type);

// ---- Refreshes of the academy content and the user information
inline constexpr double kRefreshSeconds = 43200;  // 12 h
// A run-only time stamp: due when never taken in this run or older than 12 h.
class RefreshStamp {
public:
    bool isDue(double now) const { return !last_ || now - *last_ > kRefreshSeconds; }
    // True (and `now` remembered) when due.
    bool take(double now) {
        if (!isDue(now)) return false;
        last_ = now;
        return true;
    }

private:
    std::optional<double> last_;
};

// ---- Sign-in overlay
inline constexpr int kLoginFromFlightTag = 111;
enum class LoginOutcome { LaunchUserCenter, LaunchUserCenterFromFlight, BackToFlight, StayHome };
// Status 0 signed in, anything else cancelled; the overlay's tag says where it came from.
LoginOutcome loginOutcome(unsigned status, int overlayTag);

}  // namespace ZYRHomeModel
