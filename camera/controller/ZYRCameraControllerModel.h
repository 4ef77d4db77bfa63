#pragma once
// What the camera layer decides, without views: the camera bar's numbered
// buttons to actions, the shutter sound and shutter icon of a capture mode,
// the recording chimes and time text, the grid kind per work mode, when the
// shutter bounds and the date go out, and the bytes of the exposure-mode,
// AE-lock and shutter writes; for the left bar, when the remote controller's
// position may become the home point, the gimbal switch and the first-use tips.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "geo/Location.h"

struct RCGPSInfo;
struct ZYROsdStruct;
struct ZYRCameraPushStatusInfoStruct;

// What one of the camera bar's button types asks for.
enum class ZYRCameraButtonAction {
    None,
    TakePhoto,  // with its shutter sound first
    StopTimeLapse,
    StartVideo,
    StopVideo,
    EnterPlayback,
    ExposureToggle,
    OpenCaptureMenu,
    VideoClip,
    AELockToggle,
    ToggleFN,
};

namespace ZYRCameraControllerModel {

// Button types 0-16; anything above does nothing.
ZYRCameraButtonAction buttonAction(std::uint32_t type);
// The shutter sound of a photo button type, or null for none.
const char* shutterSound(std::uint32_t type);
// The bar's photo button type for a capture mode and count (the count read as
// 8 bits); none for a pair outside the table (the icon stays as it is).
std::optional<std::uint32_t> shutterIconType(int captureMode, std::uint32_t count);
// The chime when the recording state changes from `kept` to `now`, or null.
const char* recordSound(std::uint8_t kept, std::uint8_t now);
// "hh:mm:ss", or "mm:ss" without hours.
std::string recordTimeText(std::uint16_t seconds);
// The host's grid: the chosen kind in photo and video work, 0 in playback or without a status.
int gridKind(const ZYRCameraPushStatusInfoStruct* status, int showGrid);
// The camera's clock is not set: the date goes out.
bool needsDateSync(const ZYRCameraPushStatusInfoStruct& status);
// The capture push's shutter bounds reach the advanced panel only in exposure mode 2 while in photo work.
bool passesShutterBounds(std::uint8_t exposureMode, int cameraMode);

// The exposure-mode toggle's write: automatic becomes the last advanced mode,
// any other mode automatic, the scene byte 0; none without a valid mode.
std::optional<std::array<std::uint8_t, 2>> exposureToggle(bool valid, std::uint8_t mode, int lastAdvancedMode);

// What the AE-lock toggle writes, or none. An exposure mode without a valid
// value counts as manual; the lock is never switched on in manual exposure,
// and nothing is written while the lock has no valid value or is being written.
struct AELockState {
    bool exposureValid = false;
    std::uint8_t exposureMode = 0;
    bool lockValid = false;
    bool lockWriting = false;
    bool locked = false;
};
std::optional<bool> aeLockToggle(const AELockState& state);

// "Camera_ShutterSpeed": the mode, then the integer part's 15 bits with the
// bottom flag in bit 15, then the decimal part.
std::array<std::uint8_t, 4> shutterBytes(std::uint32_t mode, std::uint16_t integerPart, std::uint8_t decimalPart,
                                         bool isBottom);

// ---- The left bar's flight buttons

// The take-off and go-home states and the alerts are shared with the ground station
// (flightkit/ZYRFlightCommandAlerts.h).

// The farthest the remote controller may be from the aircraft to become the home point.
inline constexpr double kRCHomePointMaxDistance = 5000.0;
// The remote controller's GPS record passes the GPS check, a display record exists, both
// positions are valid and at most 5000 m apart (on the ellipsoid).
bool rcHomePointAllowed(const RCGPSInfo* gps, const ZYROsdStruct* osd, const geo::Coordinate& rc,
                        const geo::Coordinate& aircraft);

// The remote controller's mode switch: free asks for follow, FPV or follow for free; other values nothing.
std::optional<unsigned> gimbalSwitchTarget(unsigned workType);

// A first-use tip: the tips keeper's key, the text's key, and the analytics event of the choice.
struct FirstUseTip {
    const char* key;
    const char* tipKey;
    const char* event;
};
// Work modes 0, 1, 2; none for others.
const FirstUseTip* gimbalModeTip(unsigned workType);
const FirstUseTip& gimbalResetTip();

}  // namespace ZYRCameraControllerModel
