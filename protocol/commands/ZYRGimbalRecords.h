/*
 * Lays out the gimbal bodies byte for byte, so that a record matches the packet body it is copied
 * to or from. Values narrower than a byte share one and are reached through accessors taking a bit
 * offset and a width. Packing removes padding, and the size check after each record stops the
 * build if a changed field alters the length on the wire.
 */
#pragma once
// Payload records of the gimbal command set. Packed, little-endian.

#include <cstdint>

#include "protocol/commands/ZYRRecordBits.h"

#pragma pack(push, 1)

// Attitude record of the push and of two replies.
struct GimbalData {
    std::int16_t pitchAngleValue;
    std::int16_t rollAngleValue;
    std::int16_t yawAngleValue;
    std::uint8_t modeByte;
    std::int8_t gimbalRollAdjustRad;   // 0.1 degree
    std::int16_t yawAngleOppositeDrone;
    std::uint8_t stateByte;

    // The mode byte holds 5 reserved bits, the reset bit and 2 work mode bits, lowest first: 0xA0
    // reads as reserved 0, reset true, work mode 2.
    std::uint8_t gimbalReserved() const { return zyrGetBits<std::uint8_t>(modeByte, 0, 5); }
    bool gimbalReset() const { return zyrGetBits<std::uint8_t>(modeByte, 5, 1) != 0; }
    std::uint8_t gimbalWorkMode() const { return zyrGetBits<std::uint8_t>(modeByte, 6, 2); }
    bool isPitchLimited() const { return zyrGetBits<std::uint8_t>(stateByte, 0, 1) != 0; }
    bool isRollLimited() const { return zyrGetBits<std::uint8_t>(stateByte, 1, 1) != 0; }
    bool isYawLimited() const { return zyrGetBits<std::uint8_t>(stateByte, 2, 1) != 0; }
    bool isAutoCalibration() const { return zyrGetBits<std::uint8_t>(stateByte, 3, 1) != 0; }
    // Rewrites bit 3 alone, so the limit flags in the same byte survive: 0x05 becomes 0x0D when
    // switched on.
    void setIsAutoCalibration(bool on) { stateByte = zyrSetBits<std::uint8_t>(stateByte, 3, 1, on ? 1 : 0); }
    bool calibrationState() const { return zyrGetBits<std::uint8_t>(stateByte, 4, 1) != 0; }
    void setCalibrationState(bool ok) { stateByte = zyrSetBits<std::uint8_t>(stateByte, 4, 1, ok ? 1 : 0); }
    std::uint8_t reserve() const { return zyrGetBits<std::uint8_t>(stateByte, 5, 3); }
    // Roll trim in degrees.
    float rollAdjustDegrees() const { return static_cast<float>(gimbalRollAdjustRad) / 10.0f; }
};
static_assert(sizeof(GimbalData) == 11);

// Follow modes carried in attiValue3.
enum GimbalFollowMode : std::int16_t {
    // Being 0, this mode produces an all-zero attitude body.
    GimbalFollowModeFree = 0,
    GimbalFollowModeYawBackToCenter = 1,
    GimbalFollowModePitchDown = 2,
    GimbalFollowModeFPV = 3,
};

// packWithType fills these in pairs: word0 covers attiValue0 (low half) and attiValue1, word1
// covers attiValue2 and attiValue3.
struct GimbalAttiCommand {
    std::int16_t attiValue0;
    std::int16_t attiValue1;
    std::int16_t attiValue2;
    std::int16_t attiValue3;
};
static_assert(sizeof(GimbalAttiCommand) == 8);

struct GimbalSpeedCommand {
    std::int16_t speed0;
    std::int16_t speed1;
    std::int16_t speed2;
    std::uint8_t controlByte;

    std::uint8_t speedReserved() const { return zyrGetBits<std::uint8_t>(controlByte, 0, 7); }
    bool controlEnable() const { return zyrGetBits<std::uint8_t>(controlByte, 7, 1) != 0; }
    void setControlEnable(bool on) { controlByte = zyrSetBits<std::uint8_t>(controlByte, 7, 1, on ? 1 : 0); }

    // What the gimbal logic sends while the pilot drags: offsets -1 ... 1.
    static GimbalSpeedCommand forDrag(float horizontal, float vertical, bool enable) {
        // A full offset of 1 gives 540 and the vertical one is negated, so a drag of (0.5, 1)
        // gives speed0 270 and speed2 -540. The cast truncates toward zero, and nothing is clamped
        // here, so the caller has to keep the offsets in range.
        GimbalSpeedCommand c{static_cast<std::int16_t>(horizontal * 540.0f), 0,
                             static_cast<std::int16_t>(-vertical * 540.0f), 0};
        // The control byte starts at 0, so it ends as 0x80 or 0x00.
        c.setControlEnable(enable);
        return c;
    }
};
static_assert(sizeof(GimbalSpeedCommand) == 7);

struct GimbalAngleCommand {
    std::int16_t angle0;
    std::int16_t angle1;
    std::int16_t angle2;
    std::int16_t angle3;
    std::uint8_t controlByte;   // bits 0-5, bit 6, bit 7

    std::uint8_t low6() const { return zyrGetBits<std::uint8_t>(controlByte, 0, 6); }
    bool bit6() const { return zyrGetBits<std::uint8_t>(controlByte, 6, 1) != 0; }
    bool bit7() const { return zyrGetBits<std::uint8_t>(controlByte, 7, 1) != 0; }
};
static_assert(sizeof(GimbalAngleCommand) == 9);

struct GimbalParamData {
    std::uint8_t flagsByte;     // bits 0, 1, 2 and 3-7
    std::uint8_t value;
    std::int16_t params[9];

    // Meant for bits 0 to 2, as high5 covers the rest: 0x15 has flags 0 and 2 set, flag 1 clear
    // and high5 equal to 2.
    bool flag(unsigned bit) const { return zyrGetBits<std::uint8_t>(flagsByte, bit, 1) != 0; }
    std::uint8_t high5() const { return zyrGetBits<std::uint8_t>(flagsByte, 3, 5); }
};
static_assert(sizeof(GimbalParamData) == 20);

#pragma pack(pop)
