#pragma once
// The plain decisions of the hub's warning rules: which top-bar warning bits a
// record sets and clears, which prompt a change speaks, which text a state
// shows. No views and no tips centre: the hub applies the answers in the
// order of its steps (ZYROsdFlightStatusRules.cpp, ZYROsdBatteryLinkRules.cpp).

#include <cstdint>
#include <optional>

#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"

// Bits to set and bits to clear; a bit in neither stays as it is.
struct ZYRTopbarBits {
    std::uint32_t set = 0;
    std::uint32_t clear = 0;

    // Decides one bit: set when `on`, else cleared.
    ZYRTopbarBits& assign(std::uint32_t bit, bool on) {
        (on ? set : clear) |= bit;
        (on ? clear : set) &= ~bit;
        return *this;
    }
    ZYRTopbarBits& setBit(std::uint32_t bit) { return assign(bit, true); }
    ZYRTopbarBits& clearBit(std::uint32_t bit) { return assign(bit, false); }
    bool operator==(const ZYRTopbarBits&) const = default;
};

// What a battery warning level does to the full-screen flashing background.
enum class ZYRWarningBgAction { Start, Stop };

// The flight tips view's type and the voice of a busy mode.
struct ZYRModePrompt {
    int tipsType;       // kZYRFlightTipsType…: 0 take-off, 1 landing, 2 go-home
    const char* voice;  // spoken when the mode is new
};

// A tip (title key, no content) and, for the moving states, a voice.
struct ZYRTripodPrompt {
    const char* tip;
    const char* voice;  // null: none
};

enum class ZYRLimitReached { None, Distance, Height };
enum class ZYRGimbalCalibrationTip { None, Started, Succeeded, Failed };
// Which yaw-limit marks a gimbal record asks for; Keep: no change.
enum class ZYRYawLimitMarks { Keep, Left, Right, Neither };

namespace ZYROsdWarningRules {

// ---- OSD push (flight controller)
// The satellites are trusted from 6 to 49; fewer or implausibly many are not.
bool satellitesTrusted(unsigned gpsNum);
// The battery warning level's bits (0x40, 0x100) and the background.
ZYRTopbarBits batteryWarningBits(unsigned level, ZYRWarningBgAction& background);
// Satellites, attitude, go-home failed, going home, landing. `goingHomeShown`:
// 0x1000 among the tips centre's state before this push.
ZYRTopbarBits flightStatusBits(const ZYROsdStruct& r, bool goingHomeShown);
// Failsafe, and from version 1 the flight actions 4 and 7 (which set only).
ZYRTopbarBits failsafeBits(const ZYROsdStruct& r, int osdVersion);
// IMU warming up and compass error.
ZYRTopbarBits sensorBits(const ZYROsdStruct& r);
// Metres above the take-off point: the vision height when ultrasonic, else the barometer.
double height(const ZYROsdStruct& r);
// Take-off, landing and go-home modes; none for any other.
std::optional<ZYRModePrompt> modePrompt(unsigned mode);
// The common status word of the flight controller's sensors.
ZYRTopbarBits commonStatusBits(std::uint32_t word);

// ---- Low-frequency OSD push
// The recorded home point moved (or was just recorded) since the previous push.
bool homePointUpdated(const OsdHomeData& previous, const OsdHomeData& now);
// A limit newly reached; the distance wins over the height on the same push.
ZYRLimitReached limitReached(const OsdHomeData& previous, const OsdHomeData& now);

// ---- Landing gear and fly-limit zones
std::optional<ZYRTripodPrompt> tripodPrompt(unsigned tripodState);
// The bar's title key for an area state 1, 2, 3; null for any other.
const char* flyLimitTitleKey(unsigned areaState);

// ---- Batteries, links, camera card, gimbal
// Broken cell, over-current, overheating and low temperature of the smart battery.
ZYRTopbarBits batteryStateBits(std::uint32_t state);
// The weak-link bit of the video link (49 or less) or the remote-control link (below 50).
ZYRTopbarBits radioSignalBits(bool remoteControlLink, int percent);
// The remote controller's low battery (below 10 %).
ZYRTopbarBits rcBatteryBits(unsigned percent);
// The card voice of a change of card state; null when the state did not change or needs none.
const char* sdCardVoice(const ZYRCameraPushStatusInfoStruct& previous, const ZYRCameraPushStatusInfoStruct& now);
ZYRGimbalCalibrationTip gimbalCalibrationTip(const GimbalData& previous, const GimbalData& now);
// On the first record (no previous) or a change of the limited flag; Keep otherwise.
ZYRYawLimitMarks yawLimitMarks(const GimbalData* previous, const GimbalData& now);
// A mark fades at 0.3 s for the whole way: part of the way takes that part of the time.
float yawMarkFadeDuration(float currentAlpha, float targetAlpha);

}  // namespace ZYROsdWarningRules
