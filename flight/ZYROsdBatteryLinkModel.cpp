/*
 * Decides what battery, link and gimbal records mean for the display, without touching a view. The
 * take methods remember just enough between records to act on changes: whether an OSD record has
 * come, whether the first charge alert was given, and the last gimbal record. The resets clear
 * that memory when a device is lost; the remaining rules depend on their arguments alone.
 */
#include "flight/ZYROsdBatteryLinkModel.h"

#include <cmath>

namespace battery_link_rules {

constexpr std::uint32_t kBatteryBrokenCellMask = 0x1C00;
constexpr std::uint32_t kBatteryOverCurrentMask = 0x3;
constexpr std::uint32_t kBatteryOverheatingMask = 0xC;
constexpr std::uint32_t kBatteryLowTemperatureMask = 0x30;
constexpr float kYawMarkFullFade = 0.3f;

}  // namespace battery_link_rules

// ---- Records

ZYROsdBatteryLinkModel::OsdOutcome ZYROsdBatteryLinkModel::takeOsd(const ZYROsdStruct& r) {
    OsdOutcome out;
    out.battery = batteryWarningBits(r.batteryWarning(), out.background);
    // Read before the flag is set, so the first OSD record after a reset answers false and later
    // ones true.
    out.backgroundMayStart = osdSeen_;
    osdSeen_ = true;
    return out;
}

// One alert per spell of incomplete charge: incomplete, incomplete, complete, incomplete answers
// true, false, false, true. A flight controller reset also allows a new alert.
bool ZYROsdBatteryLinkModel::takeEnergy(const PushedBatteryData& r) {
    if (!r.isFirstChargeIncomplete()) {
        firstChargeAlertShown_ = false;
        return false;
    }
    if (firstChargeAlertShown_) return false;
    firstChargeAlertShown_ = true;
    return true;
}

ZYROsdBatteryLinkModel::GimbalOutcome ZYROsdBatteryLinkModel::takeGimbal(const GimbalData& g) {
    GimbalOutcome out;
    // This points into the stored record, which is why the new one is stored only after both
    // comparisons. The first record has nothing to compare with, so it gives no tip but still
    // decides the marks.
    const GimbalData* previous = lastGimbal_ ? &*lastGimbal_ : nullptr;
    if (previous) out.tip = gimbalCalibrationTip(*previous, g);
    out.marks = yawLimitMarks(previous, g);
    lastGimbal_ = g;
    return out;
}

void ZYROsdBatteryLinkModel::resetFlightController() {
    osdSeen_ = false;
    firstChargeAlertShown_ = false;
}

void ZYROsdBatteryLinkModel::resetGimbal() { lastGimbal_.reset(); }

// ---- The plain rules

ZYRTopbarBits ZYROsdBatteryLinkModel::batteryWarningBits(unsigned level, ZYRWarningBgAction& background) {
    ZYRTopbarBits bits;
    switch (level) {
        case 1:
            background = ZYRWarningBgAction::Stop;
            // Clearing the serious bit matters when the level falls back from 2 to 1.
            bits.setBit(TopbarWarningLowBattery).clearBit(TopbarWarningSeriousLowBattery);
            break;
        case 2:
            // The first level stays as it was: a critical battery is also a low one.
            background = ZYRWarningBgAction::Start;
            bits.setBit(TopbarWarningSeriousLowBattery);
            break;
        // Level 0 and values above 2 all count as no warning.
        default:
            background = ZYRWarningBgAction::Stop;
            bits.clearBit(TopbarWarningLowBattery).clearBit(TopbarWarningSeriousLowBattery);
            break;
    }
    return bits;
}

ZYRTopbarBits ZYROsdBatteryLinkModel::batteryStateBits(std::uint32_t state) {
    ZYRTopbarBits bits;
    // One set bit within a mask is enough, and several faults can stand together: 0x0404 gives a
    // broken cell (0x0400) and overheating (0x0004).
    bits.assign(TopbarWarningBatteryBroken, (state & battery_link_rules::kBatteryBrokenCellMask) != 0);
    bits.assign(TopbarWarningBatteryOverCurrent, (state & battery_link_rules::kBatteryOverCurrentMask) != 0);
    bits.assign(TopbarWarningBatteryLowTemperature, (state & battery_link_rules::kBatteryLowTemperatureMask) != 0);
    bits.assign(TopbarWarningBatteryOverTemperature, (state & battery_link_rules::kBatteryOverheatingMask) != 0);
    return bits;
}

ZYRTopbarBits ZYROsdBatteryLinkModel::radioSignalBits(bool remoteControlLink, int percent) {
    ZYRTopbarBits bits;
    // Both comparisons draw the same line for whole numbers: 49 is weak, 50 is not.
    if (remoteControlLink) bits.assign(TopbarWarningRCWeakSignal, percent < 50);
    else bits.assign(TopbarWarningRadioWeakSignal, percent <= 49);
    return bits;
}

ZYRTopbarBits ZYROsdBatteryLinkModel::rcBatteryBits(unsigned percent) {
    return ZYRTopbarBits{}.assign(TopbarWarningRCLowBattery, percent < 10);
}

ZYRGimbalCalibrationTip ZYROsdBatteryLinkModel::gimbalCalibrationTip(const GimbalData& previous,
                                                                     const GimbalData& now) {
    if (!previous.isAutoCalibration() && now.isAutoCalibration()) return ZYRGimbalCalibrationTip::Started;
    // The result is read from the record that ends the calibration. A first record in
    // mid-calibration announces no start, but its end is still reported.
    if (previous.isAutoCalibration() && !now.isAutoCalibration()) {
        return now.calibrationState() ? ZYRGimbalCalibrationTip::Succeeded : ZYRGimbalCalibrationTip::Failed;
    }
    return ZYRGimbalCalibrationTip::None;
}

ZYRYawLimitMarks ZYROsdBatteryLinkModel::yawLimitMarks(const GimbalData* previous, const GimbalData& now) {
    // The side is chosen when the limit begins and kept until it ends, even if the angle changes
    // sign meanwhile. An angle of exactly 0 counts as right.
    if (previous && previous->isYawLimited() == now.isYawLimited()) return ZYRYawLimitMarks::Keep;
    if (!now.isYawLimited()) return ZYRYawLimitMarks::Neither;
    return now.yawAngleOppositeDrone < 0 ? ZYRYawLimitMarks::Left : ZYRYawLimitMarks::Right;
}

float ZYROsdBatteryLinkModel::yawMarkFadeDuration(float currentAlpha, float targetAlpha) {
    // A full fade takes 0.3 seconds and a partial one its share: from 0.5 to 1 takes 0.15.
    return std::fabs(targetAlpha - currentAlpha) * battery_link_rules::kYawMarkFullFade;
}
