/*
 * Turns raw values from the flight controller, batteries, camera, gimbal and radio links into
 * answers: warning bits, enums and text keys. No state is kept between calls, so functions that
 * look for a change take the previous record beside the new one, and the caller has to keep it.
 * The bit functions start from an empty ZYRTopbarBits and decide just the bits they name, which
 * lets the caller merge several answers without one undoing another's bits.
 */
#include "flight/ZYROsdWarningRules.h"

#include <cmath>

#include "flightkit/ZYRTopbarWarningState.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRMCPack.h"

namespace ZYROsdWarningRules {
namespace {

constexpr unsigned kModeTakeoff1 = 10, kModeTakeoff2 = 11, kModeLanding1 = 12, kModeLanding2 = 13, kModeGoHome = 15;
constexpr int kFlightActionSmartPowerLanding = 4;
constexpr int kFlightActionSeriousLowVoltageLanding = 7;
constexpr unsigned kSDCardFull = 8;
constexpr std::uint32_t kCommonStatusIMUMask = 0xB;
// Bits 2 and 4 to 12. The IMU mask holds bits 0, 1 and 3, so no bit of the status word raises both
// warnings.
constexpr std::uint32_t kCommonStatusDataErrorMask = 0x1FF4;
constexpr std::uint32_t kBatteryBrokenCellMask = 0x1C00;
constexpr std::uint32_t kBatteryOverCurrentMask = 0x3;
constexpr std::uint32_t kBatteryOverheatingMask = 0xC;
constexpr std::uint32_t kBatteryLowTemperatureMask = 0x30;
constexpr float kYawMarkFullFade = 0.3f;

}  // namespace

bool satellitesTrusted(unsigned gpsNum) { return gpsNum >= 6 && gpsNum <= 49; }

ZYRTopbarBits batteryWarningBits(unsigned level, ZYRWarningBgAction& background) {
    ZYRTopbarBits bits;
    switch (level) {
        case 1:
            // Coming down from level 2 to 1 withdraws the serious warning and stops the flashing,
            // while the low warning remains.
            background = ZYRWarningBgAction::Stop;
            bits.setBit(TopbarWarningLowBattery).clearBit(TopbarWarningSeriousLowBattery);
            break;
        case 2:
            // The first level stays as it was: a critical battery is also a low one.
            background = ZYRWarningBgAction::Start;
            bits.setBit(TopbarWarningSeriousLowBattery);
            break;
        // Level 0 and values above 2 end both warnings.
        default:
            background = ZYRWarningBgAction::Stop;
            bits.clearBit(TopbarWarningLowBattery).clearBit(TopbarWarningSeriousLowBattery);
            break;
    }
    return bits;
}

ZYRTopbarBits flightStatusBits(const ZYROsdStruct& r, bool goingHomeShown) {
    ZYRTopbarBits bits;
    const unsigned mode = r.mode();
    const bool trusted = satellitesTrusted(r.gpsNum);
    const bool atti = ZYRMCPack::checkIsAttiMode(static_cast<int>(mode));
    bits.assign(TopbarWarningSafeFlyNonGPS, !trusted);
    bits.assign(TopbarWarningAtti, atti);
    // Three outcomes: good positioning clears the bit, bad positioning with go-home already shown
    // sets it, and bad positioning alone leaves it undecided. With 4 satellites and goingHomeShown
    // true the bit is set; it then stays until a push has 6 to 49 satellites and a mode other than
    // attitude.
    if (!atti && trusted) bits.clearBit(TopbarWarningGoHomeFailed);
    else if (goingHomeShown) bits.setBit(TopbarWarningGoHomeFailed);
    bits.assign(TopbarWarningGoingHome, mode == kModeGoHome);
    // The landing modes count only with the motors up, so the warning clears once they stop even
    // if the mode still says landing.
    bits.assign(TopbarWarningLanding, (mode == kModeLanding1 || mode == kModeLanding2) && r.isMotorUp());
    return bits;
}

ZYRTopbarBits failsafeBits(const ZYROsdStruct& r, int osdVersion) {
    ZYRTopbarBits bits;
    bits.assign(TopbarWarningFailsafe, r.failsafe());
    if (osdVersion >= 1) {
        // A push with another reason leaves both bits undecided, so it does not take back a
        // warning set earlier.
        if (r.flightActionReason == kFlightActionSmartPowerLanding) bits.setBit(TopbarWarningSmartLowBattery);
        if (r.flightActionReason == kFlightActionSeriousLowVoltageLanding) bits.setBit(TopbarWarningSeriousLowVoltage);
    }
    return bits;
}

ZYRTopbarBits sensorBits(const ZYROsdStruct& r) {
    ZYRTopbarBits bits;
    bits.assign(TopbarWarningAircraftWarmingUp, !r.isIMUHeatFinished());
    bits.assign(TopbarWarningCompassError, r.isCompassError());
    return bits;
}

double height(const ZYROsdStruct& r) {
    // Both raw heights count tenths of a metre; dividing by a double keeps the fraction, so 123
    // gives 12.3.
    return r.isUltrasonicUsed() ? r.visionHieght / 10.0 : r.barometerHeight / 10.0;
}

std::optional<ZYRModePrompt> modePrompt(unsigned mode) {
    switch (mode) {
        case kModeGoHome: return ZYRModePrompt{2, "tips_voice_gohome"};
        // Modes 12 and 13 share one answer, so a step between them gives an equal prompt; telling
        // whether a mode is new is left to the caller.
        case kModeLanding1:
        case kModeLanding2: return ZYRModePrompt{1, "tips_voice_landing"};
        case kModeTakeoff1:
        case kModeTakeoff2: return ZYRModePrompt{0, "tips_voice_takeoff"};
        default: return std::nullopt;
    }
}

ZYRTopbarBits commonStatusBits(std::uint32_t word) {
    ZYRTopbarBits bits;
    bits.assign(TopbarWarningIMUNeedCalibration, (word & kCommonStatusIMUMask) != 0);
    bits.assign(TopbarWarningMCDataError, (word & kCommonStatusDataErrorMask) != 0);
    return bits;
}

bool homePointUpdated(const OsdHomeData& previous, const OsdHomeData& now) {
    // Without a record in the new push there is no home point to announce, even if the previous
    // push had one. Past this check, a changed record count is enough, also at unchanged
    // coordinates.
    if (!now.recordCount()) return false;
    // Exact comparison: the record carries the controller's own doubles.
    return previous.recordCount() != now.recordCount() || previous.latitude != now.latitude ||
           previous.longitude != now.longitude;
}

ZYRLimitReached limitReached(const OsdHomeData& previous, const OsdHomeData& now) {
    // Each limit is reported on its rising edge only. If the distance flag was already on and the
    // height flag comes on, the first test fails and Height is returned.
    if (now.isNearDistanceLimit() && !previous.isNearDistanceLimit()) return ZYRLimitReached::Distance;
    if (now.isNearHeightLimit() && !previous.isNearHeightLimit()) return ZYRLimitReached::Height;
    return ZYRLimitReached::None;
}

std::optional<ZYRTripodPrompt> tripodPrompt(unsigned tripodState) {
    switch (tripodState) {
        case 1: return ZYRTripodPrompt{"tripod_drop_down", nullptr};
        case 2: return ZYRTripodPrompt{"tripod_droping_down", "tips_voice_tripod_fold"};
        case 3: return ZYRTripodPrompt{"tripod_unfold", nullptr};
        case 4: return ZYRTripodPrompt{"tripod_unfolding", "tips_voice_tripod_unfold"};
        case 5: return ZYRTripodPrompt{"tripod_stop", nullptr};
        default: return std::nullopt;
    }
}

const char* flyLimitTitleKey(unsigned areaState) {
    switch (areaState) {
        case 1: return "topbar_warning_limit_close";
        case 2: return "topbar_warning_limit_in_gradient";
        case 3: return "topbar_warning_limit_in_strict";
        default: return nullptr;
    }
}

ZYRTopbarBits batteryStateBits(std::uint32_t state) {
    ZYRTopbarBits bits;
    // All four bits are decided on each call, so a state of 0 clears them all. The masks do not
    // overlap: 0x14 has bits 2 and 4 and sets overheating and low temperature together.
    bits.assign(TopbarWarningBatteryBroken, (state & kBatteryBrokenCellMask) != 0);
    bits.assign(TopbarWarningBatteryOverCurrent, (state & kBatteryOverCurrentMask) != 0);
    bits.assign(TopbarWarningBatteryLowTemperature, (state & kBatteryLowTemperatureMask) != 0);
    bits.assign(TopbarWarningBatteryOverTemperature, (state & kBatteryOverheatingMask) != 0);
    return bits;
}

ZYRTopbarBits radioSignalBits(bool remoteControlLink, int percent) {
    ZYRTopbarBits bits;
    // Only the bit of the link asked about is decided; the other link's warning is untouched. For
    // whole percents both tests switch at the same place: 49 warns, 50 does not.
    if (remoteControlLink) bits.assign(TopbarWarningRCWeakSignal, percent < 50);
    else bits.assign(TopbarWarningRadioWeakSignal, percent <= 49);
    return bits;
}

ZYRTopbarBits rcBatteryBits(unsigned percent) {
    return ZYRTopbarBits{}.assign(TopbarWarningRCLowBattery, percent < 10);
}

const char* sdCardVoice(const ZYRCameraPushStatusInfoStruct& previous, const ZYRCameraPushStatusInfoStruct& now) {
    if (previous.SDCardState() == now.SDCardState()) return nullptr;
    // Tested before the error check, so state 8 gets its own voice whatever that check says of it.
    if (now.SDCardState() == kSDCardFull) return "tips_voice_sdcard_full";
    if (ZYRCameraPushStatusInfoPack::checkIsSDCardError(zyrRecordBytes(now))) return "tips_voice_sdcard_error";
    return nullptr;
}

ZYRGimbalCalibrationTip gimbalCalibrationTip(const GimbalData& previous, const GimbalData& now) {
    if (!previous.isAutoCalibration() && now.isAutoCalibration()) return ZYRGimbalCalibrationTip::Started;
    // The outcome is read from the record in which the calibration flag drops, not from the one
    // before it.
    if (previous.isAutoCalibration() && !now.isAutoCalibration()) {
        return now.calibrationState() ? ZYRGimbalCalibrationTip::Succeeded : ZYRGimbalCalibrationTip::Failed;
    }
    return ZYRGimbalCalibrationTip::None;
}

ZYRYawLimitMarks yawLimitMarks(const GimbalData* previous, const GimbalData& now) {
    // While the flag stays the same the marks are kept, even if the angle changes sign. A null
    // previous skips this test, so the first record always gets a definite answer.
    if (previous && previous->isYawLimited() == now.isYawLimited()) return ZYRYawLimitMarks::Keep;
    if (!now.isYawLimited()) return ZYRYawLimitMarks::Neither;
    // An angle of exactly 0 counts as right.
    return now.yawAngleOppositeDrone < 0 ? ZYRYawLimitMarks::Left : ZYRYawLimitMarks::Right;
}

float yawMarkFadeDuration(float currentAlpha, float targetAlpha) {
    // The absolute value makes fading in and out take equally long: 0.25 to 1 is 0.75 of the way,
    // so 0.225 s.
    return std::fabs(targetAlpha - currentAlpha) * kYawMarkFullFade;
}

}  // namespace ZYROsdWarningRules
