#pragma once
// What the battery, link and gimbal rules decide, without a view or the tips
// centre: the top-bar warning bits of the OSD record's battery level, the
// smart battery's faults, both radio links and the remote controller's
// battery; the flashing background; the first-charge alert; the gimbal's
// calibration tips and yaw-limit marks. It keeps what a rule on a change
// needs (the previous gimbal record, whether an OSD push came before), so
// those rules stay silent on a first record.

#include <cstdint>
#include <optional>

#include "flightkit/ZYRTopbarWarningState.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"

enum class ZYRGimbalCalibrationTip { None, Started, Succeeded, Failed };
// Which yaw-limit marks a gimbal record asks for; Keep: no change.
enum class ZYRYawLimitMarks { Keep, Left, Right, Neither };
// What a battery level does to the full-screen flashing background.
enum class ZYRWarningBgAction { Start, Stop };

class ZYROsdBatteryLinkModel {
public:
    struct OsdOutcome {
        ZYRTopbarBits battery;
        ZYRWarningBgAction background = ZYRWarningBgAction::Stop;
        bool backgroundMayStart = false;  // an OSD push came before this one
    };
    struct GimbalOutcome {
        ZYRGimbalCalibrationTip tip = ZYRGimbalCalibrationTip::None;
        ZYRYawLimitMarks marks = ZYRYawLimitMarks::Keep;
    };

    OsdOutcome takeOsd(const ZYROsdStruct& r);
    // Whether the first-charge alert shows now: once while its bit stays on, again after it went off.
    bool takeEnergy(const PushedBatteryData& r);
    GimbalOutcome takeGimbal(const GimbalData& g);
    // The flight controller went away; the gimbal went away.
    void resetFlightController();
    void resetGimbal();

    const std::optional<GimbalData>& lastGimbal() const { return lastGimbal_; }

    // ---- The plain rules
    // The battery warning level's bits (0x40, 0x100) and the background.
    static ZYRTopbarBits batteryWarningBits(unsigned level, ZYRWarningBgAction& background);
    // Broken cell, over-current, overheating and low temperature of the smart battery.
    static ZYRTopbarBits batteryStateBits(std::uint32_t state);
    // The weak-link bit of the video link (49 or less) or the remote-control link (below 50).
    static ZYRTopbarBits radioSignalBits(bool remoteControlLink, int percent);
    // The remote controller's low battery (below 10 %).
    static ZYRTopbarBits rcBatteryBits(unsigned percent);
    static ZYRGimbalCalibrationTip gimbalCalibrationTip(const GimbalData& previous, const GimbalData& now);
    // On the first record (no previous) or a change of the limited flag; Keep otherwise.
    static ZYRYawLimitMarks yawLimitMarks(const GimbalData* previous, const GimbalData& now);
    // A mark fades at 0.3 s for the whole way: part of the way takes that part of the time.
    static float yawMarkFadeDuration(float currentAlpha, float targetAlpha);

private:
    bool osdSeen_ = false;
    bool firstChargeAlertShown_ = false;
    std::optional<GimbalData> lastGimbal_;
};
