/*
 * Pure decision and conversion rules for the live-view screen: each function works only from its
 * arguments and keeps no state, so the caller must store results such as the saved pitch. Shutter
 * records are packed into one word, decoded to seconds, then compared as a range to get a
 * brightness factor. The remaining rules turn work mode, open panels and layout type into actions
 * or visibility flags.
 */
#include "flight/ZYRFPVDisplayModel.h"

#include <algorithm>
#include <cmath>

#include "flightkit/ZYRFPVMutexView.h"

namespace ZYRFPVDisplayModel {

std::uint32_t packShutter(const ShutterSpeedValue& record) {
    return static_cast<std::uint32_t>(record.valueWord) | (static_cast<std::uint32_t>(record.decimal) << 16);
}

// Bit 15 marks a reciprocal: 0x8000 | 60 with decimal 0 gives 1/60. A zero value stays 0 instead
// of being divided, and luminanceScale answers 0 with a neutral 1.
float shutterSpeedSeconds(std::uint32_t packed) {
    const std::uint32_t integer = packed & 0x7FFF;
    const bool fraction = (packed & 0x8000) != 0;
    const std::uint32_t d = (packed >> 16) & 0xFF;
    // The digit count of the decimal sets its scale: 5 reads as .5, 25 as .25, 125 as .125.
    const float divisor = d < 10 ? 10.0f : (d < 100 ? 100.0f : 1000.0f);
    const float value = static_cast<float>(integer) + static_cast<float>(d) / divisor;
    if (!fraction) return value;
    return value == 0.0f ? 0.0f : 1.0f / value;
}

bool isCaptureMode(int cameraWorkMode) { return cameraWorkMode == 0 || cameraWorkMode == 1; }
bool isPlaybackMode(int cameraWorkMode) { return cameraWorkMode == 2 || cameraWorkMode == 6; }

float overExposedThreshold(int cameraMode, std::int64_t setting) {
    if (!isCaptureMode(cameraMode) || setting == 0) return 0.0f;
    // Nonzero settings end up between 0.6 and 1.0: 30 gives 0.6, 120 gives 1.0.
    const std::int64_t percent = std::max<std::int64_t>(setting, 60);
    return std::min(1.0f, static_cast<float>(percent) / 100.0f);
}

float luminanceScale(int cameraMode, int expoMode, float shutterMin, float shutterMax, float shutterCurrent) {
    if (cameraMode != 0 || expoMode != 2) return 1.0f;
    if (shutterMin == 0.0f || shutterMax == 0.0f || shutterCurrent == 0.0f || shutterMin > shutterMax) return 1.0f;
    // The square root softens the correction: four times the longest shutter gives 2, a quarter of
    // the shortest gives 0.5.
    if (shutterCurrent > shutterMax) return std::sqrt(shutterCurrent / shutterMax);
    if (shutterCurrent < shutterMin) return std::sqrt(shutterCurrent / shutterMin);
    return 1.0f;
}

// Integer division drops the tenths toward zero, so -57 becomes -5.
float gimbalPitch(std::int16_t rawTenths) { return static_cast<float>(rawTenths / 10); }

PitchAction pitchAction(float pitch, float savedPitch, bool gimbalIsDisappear) {
    if (std::fabs(pitch - savedPitch) > kPitchMovementDegrees) return PitchAction::Brighten;
    // Repeats StartDimming for every still reading until the caller reports the indicator as gone.
    return gimbalIsDisappear ? PitchAction::None : PitchAction::StartDimming;
}

std::optional<int> flightTipsType(std::uint8_t modeByte) {
    // The top bit is masked off, so 0x8A counts as 10.
    switch (modeByte & 0x7F) {
    case 10:
    case 11: return 0;
    case 12:
    case 13: return 1;
    case 15: return 2;
    default: return std::nullopt;
    }
}

MeteringAction meteringAction(std::int64_t meteringType, int cameraWorkMode) {
    if (!isCaptureMode(cameraWorkMode)) return MeteringAction::Disable;
    if (meteringType == 2) return MeteringAction::Enable;
    if (meteringType == 0) return MeteringAction::CenterAnimationThenEnable;
    return MeteringAction::Disable;
}

TapAction tapAction(bool sidePanelExpanded, bool topbarPanelShown, bool aeLocked) {
    // Tested first, so a tap closes the side panel even while exposure is locked.
    if (sidePanelExpanded) return TapAction::CloseSidePanel;
    if (topbarPanelShown || aeLocked) return TapAction::None;
    return TapAction::GridTap;
}

ui::Rect gridFrame(const ui::Rect& overlay, const ui::Rect& picture) {
    if (picture.size.width == 0 || picture.size.height == 0) return overlay;
    return ui::Rect{overlay.origin.x, picture.origin.y, overlay.size.width, picture.size.height};
}

ViewsStatus viewsStatus(const ViewsInput& in) {
    ViewsStatus out;
    out.playback = isPlaybackMode(in.cameraWorkMode);
    // Needs out.playback set above; in playback with type 1, both the controls and the playback
    // screen are hidden.
    out.cameraControlsHidden = in.controllerType == 1 || in.controlsHidden || out.playback;
    out.playbackHidden = !(out.playback && in.controllerType != 1);
    out.pitchHidden = out.cameraControlsHidden || in.expandedElement == kZYRExpandedElementCaptureSetting;
    out.takeoffGohomeShown = (in.cameraControlElements & kZYRCameraControlElementControlBar) != 0;
    if (in.controllerType == 0) {
        // The playback tutorial belongs to the playback screen; the live view's is laid out here.
        out.tutorialViewType = out.playbackHidden ? 1 : 3;
        out.layoutFPVTutorial = out.playbackHidden;
    }
    return out;
}

}  // namespace ZYRFPVDisplayModel
