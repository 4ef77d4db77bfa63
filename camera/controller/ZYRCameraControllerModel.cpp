/*
 * Turns plain numbers and status records into decisions for the camera layer: which action, sound
 * or icon applies, and which bytes to write. The functions keep no state between calls and can be
 * called in any order; their tables are constant. Where nothing should happen, many of them answer
 * with null or an empty optional, which the caller must test before acting. The numbering is
 * shared, so the photo types from shutterIconType are the ones buttonAction and shutterSound take.
 */
#include "camera/controller/ZYRCameraControllerModel.h"

#include "protocol/commands/NSString+ZYRPack.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCPack.h"
#include "protocol/commands/ZYRRCRecords.h"

namespace ZYRCameraControllerModel {

ZYRCameraButtonAction buttonAction(std::uint32_t type) {
    using A = ZYRCameraButtonAction;
    // The button type is the index, so entries must not be reordered or removed. Type 8 stops a
    // time lapse, type 16 toggles FN, and 17 falls past the end to None.
    static constexpr A kRoad[] = {
        A::TakePhoto,     A::TakePhoto,    A::TakePhoto,      A::TakePhoto,      A::TakePhoto,     A::TakePhoto,
        A::TakePhoto,     A::TakePhoto,    A::StopTimeLapse,  A::StartVideo,     A::StopVideo,     A::EnterPlayback,
        A::ExposureToggle, A::OpenCaptureMenu, A::VideoClip, A::AELockToggle,   A::ToggleFN,
    };
    return type < std::size(kRoad) ? kRoad[type] : A::None;
}

const char* shutterSound(std::uint32_t type) {
    switch (type) {
        case 0: case 4: case 7: return "shutter_1.wav";
        case 1: case 5: return "shutter_3.wav";
        case 2: case 6: return "shutter_5.wav";
        case 3: return "shutter_7.wav";
        default: return nullptr;
    }
}

std::optional<std::uint32_t> shutterIconType(int captureMode, std::uint32_t count) {
    // Only the low 8 bits count: 259 becomes 3, which in mode 4 gives type 1 and so shutter_3.wav.
    const std::uint8_t c = static_cast<std::uint8_t>(count);
    switch (captureMode) {
        case 1: return 0u;
        case 3: return 7u;
        case 4:
            if (c == 3) return 1u;
            if (c == 5) return 2u;
            if (c == 7) return 3u;
            return std::nullopt;
        case 5:
            if (c == 3) return 5u;
            if (c == 5) return 6u;
            return std::nullopt;
        case 6: return 4u;
        default: return std::nullopt;
    }
}

const char* recordSound(std::uint8_t kept, std::uint8_t now) {
    // Status may repeat unchanged; without this test each repeat would chime again.
    if (kept == now) return nullptr;
    if (now == 2) return "video_voice.mp3";
    if (now == 0 || now == 3) return "end_video_record.mp3";
    return nullptr;  // 1: starting
}

std::string recordTimeText(std::uint16_t t) {
    // 3725 seconds split into 1, 2 and 5. The largest input, 65535, gives 18 hours, so every part
    // fits its type.
    return stringForTimeFormat(static_cast<std::uint16_t>(t / 3600), static_cast<std::uint16_t>((t / 60) % 60),
                               static_cast<std::uint16_t>(t % 60));
}

int gridKind(const ZYRCameraPushStatusInfoStruct* status, int showGrid) {
    const bool capture = status && (status->workMode == 0 || status->workMode == 1);
    return capture && showGrid != 0 ? showGrid : 0;
}

bool needsDateSync(const ZYRCameraPushStatusInfoStruct& status) { return !status.timerSyncState(); }

bool passesShutterBounds(std::uint8_t exposureMode, int cameraMode) { return exposureMode == 2 && cameraMode == 0; }

std::optional<std::array<std::uint8_t, 2>> exposureToggle(bool valid, std::uint8_t mode, int lastAdvancedMode) {
    if (!valid) return std::nullopt;
    // With a last advanced mode of 4, mode 1 yields {4, 0} and mode 4 yields {1, 0}.
    const std::uint8_t next = mode == 1 ? static_cast<std::uint8_t>(lastAdvancedMode) : std::uint8_t{1};
    return std::array<std::uint8_t, 2>{next, 0};
}

std::optional<bool> aeLockToggle(const AELockState& s) {
    const bool manual = !s.exposureValid || s.exposureMode == 4;
    if (!s.lockValid || s.lockWriting) return std::nullopt;
    // A held lock can be released even in manual exposure. Unlocked and manual falls through to
    // none; unlocked in another mode gives true.
    if (s.locked || !manual) return !s.locked;
    return std::nullopt;
}

std::array<std::uint8_t, 4> shutterBytes(std::uint32_t mode, std::uint16_t integerPart, std::uint8_t decimalPart,
                                         bool isBottom) {
    // The mask keeps the integer part out of the flag's bit. Integer part 200 with the flag set
    // makes 0x80C8, sent low byte first as C8, 80.
    const std::uint16_t word =
        static_cast<std::uint16_t>((integerPart & 0x7FFFu) | (static_cast<unsigned>(isBottom) << 15));
    return {static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8),
            decimalPart};
}

// ---- the left bar's flight buttons

bool rcHomePointAllowed(const RCGPSInfo* gps, const ZYROsdStruct* osd, const geo::Coordinate& rc,
                        const geo::Coordinate& aircraft) {
    if (!gps || !ZYRRCPack::checkGPSInfo(*gps) || !osd) return false;
    if (!geo::isValid(rc) || !geo::isValid(aircraft)) return false;
    const double d = geo::distance(rc, aircraft);
    // Exactly 5000 m is accepted; a negative or NaN distance fails the comparisons.
    return d >= 0 && d <= kRCHomePointMaxDistance;
}

std::optional<unsigned> gimbalSwitchTarget(unsigned workType) {
    if (workType == 0) return 2u;
    // Mode 1 is left by the switch but never chosen, so repeated presses alternate between 0 and
    // 2.
    if (workType == 1 || workType == 2) return 0u;
    return std::nullopt;
}

// The blank after "FPV_LeftBarView" is part of the three events' names.
const FirstUseTip* gimbalModeTip(unsigned workType) {
    // Indexed by work mode; static storage keeps the returned pointer valid after the call.
    static constexpr FirstUseTip kTips[] = {
        {"gimbalNotFollow", "first_tips_gimbal_not_follow", "FPV_LeftBarView _GimbalExpandedView_Button_Free"},
        {"gimbalFPV", "first_tips_gimbal_fpv", "FPV_LeftBarView _GimbalExpandedView_Button_FPV"},
        {"gimbalFollow", "first_tips_gimbal_follow", "FPV_LeftBarView _GimbalExpandedView_Button_Follow"},
    };
    return workType < std::size(kTips) ? &kTips[workType] : nullptr;
}

const FirstUseTip& gimbalResetTip() {
    static constexpr FirstUseTip kTip{"resetGimbal", "first_tips_gimbal_reset_gimbal",
                                      "FPV_LeftBarView_GimbalExpandedView_Button_CenterCamera"};
    return kTip;
}

}  // namespace ZYRCameraControllerModel
