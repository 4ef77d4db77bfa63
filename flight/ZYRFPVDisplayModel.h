#pragma once
// The live-view screen's plain rules, apart from its views so that they are
// tested as tables: the shutter records' decoding, the over-exposure mark's
// threshold and the luminance scale given to the video previewer, the gimbal
// pitch and the pitch indicator's dimming, the flight tips from the flight
// mode, spot metering, the tap's target and which views show.

#include <cstdint>
#include <optional>

#include "protocol/commands/ZYRCameraRecords.h"
#include "ui/Geometry.h"

namespace ZYRFPVDisplayModel {

// ---- Exposure data for the video previewer

// A camera shutter record packed into one number: bits 0-15 the
// little-endian word (bits 0-14 the integer part, bit 15 the fraction flag),
// bits 16-23 the decimal byte.
std::uint32_t packShutter(const ShutterSpeedValue& record);
// Seconds: the integer part plus the decimal byte as tenths (below 10),
// hundredths (below 100) or thousandths; 1 / that with the fraction flag, 0
// for a fraction of nothing.
float shutterSpeedSeconds(std::uint32_t packed);
inline float shutterSpeedSeconds(const ShutterSpeedValue& record) { return shutterSpeedSeconds(packShutter(record)); }

// The over-exposure mark's threshold: in photo and video work (0, 1) with the
// pilot's setting non-zero, max(setting, 60) / 100 capped at 1; else 0 (off).
float overExposedThreshold(int cameraMode, std::int64_t setting);

// The picture's brightness correction in manual exposure (mode 2) of photo
// work: the square root of how far the current shutter lies outside the
// allowed range; 1 otherwise or when any of the three is unknown (0) or the
// range is upside down.
float luminanceScale(int cameraMode, int expoMode, float shutterMin, float shutterMax, float shutterCurrent);

// ---- Telemetry

// Degrees, truncated to whole degrees toward zero (raw tenths / 10 in integers).
float gimbalPitch(std::int16_t rawTenths);

// The pitch indicator between two pushes: a change over 3 degrees brightens
// it (and becomes the saved pitch); a steady pitch starts the one-second
// dimming once.
enum class PitchAction { Brighten, StartDimming, None };
PitchAction pitchAction(float pitch, float savedPitch, bool gimbalIsDisappear);
inline constexpr float kPitchMovementDegrees = 3.0f;
inline constexpr double kPitchDimmingDelay = 1.0;
inline constexpr float kPitchDimmedAlpha = 0.4f;
// Before the first push: far enough from any pitch that the first one is a movement.
inline constexpr float kPitchUnknown = 100.0f;

// The flight tips from the on-screen-display push's mode byte (bit 7 masked):
// 0 taking off (10, 11), 1 landing (12, 13), 2 going home (15); none closes them.
std::optional<int> flightTipsType(std::uint8_t modeByte);
// Metres from the barometric height in decimetres.
inline float flightTipsHeight(std::int16_t barometerHeight) { return static_cast<float>(barometerHeight) / 10.0f; }

// ---- Touches and the grid overlay

// Spot metering after a "Camera_Metering" change (type 2 spot, 0 centre).
enum class MeteringAction { Disable, Enable, CenterAnimationThenEnable };
MeteringAction meteringAction(std::int64_t meteringType, int cameraWorkMode);

// A tap on the picture: an expanded side panel closes first; with no top-bar
// panel open the grid overlay takes it unless the exposure is locked.
enum class TapAction { CloseSidePanel, GridTap, None };
TapAction tapAction(bool sidePanelExpanded, bool topbarPanelShown, bool aeLocked);

// The overlay's frame for the grid: its own x and width with the picture's y
// and height, when the picture has a size.
ui::Rect gridFrame(const ui::Rect& overlay, const ui::Rect& picture);

// ---- Which views show

struct ViewsInput {
    int cameraWorkMode = 0;
    unsigned controllerType = 0;  // 0 full screen, 1 the container's small widget
    bool controlsHidden = false;
    std::uint32_t expandedElement = 0;        // the side panel open (7: capture settings)
    std::uint32_t cameraControlElements = 0;  // bit 0 the advanced panel, bit 1 take-off and go-home
};
struct ViewsStatus {
    bool playback = false;
    bool cameraControlsHidden = false;
    bool playbackHidden = true;
    bool pitchHidden = false;
    bool takeoffGohomeShown = false;
    // The tutorial's view type (0 none: the widget layout sets none).
    unsigned tutorialViewType = 0;
    bool layoutFPVTutorial = false;
};
ViewsStatus viewsStatus(const ViewsInput& in);
// Playback (2) and its multiple-edit form (6).
bool isPlaybackMode(int cameraWorkMode);
bool isCaptureMode(int cameraWorkMode);

}  // namespace ZYRFPVDisplayModel
