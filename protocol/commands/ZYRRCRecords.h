/*
 * Fixes the byte layout of the bodies that remote-controller commands and pushes carry. Bit fields
 * sit in plain integer bytes, and accessors unpack or rewrite them through the shared
 * shift-and-mask helpers. One-byte packing removes the padding, and a static_assert behind each
 * record pins its size, so adding or resizing a member fails the build instead of silently moving
 * the fields after it.
 */
#pragma once
// Payload records of the remote-controller command set. Packed, little-endian.

#include <cstdint>

#include "protocol/commands/ZYRRecordBits.h"

#pragma pack(push, 1)

// Channel push: four stick channels, a fifth channel, wheel and buttons.
struct RcParamData {
    std::uint16_t channels[4];
    std::uint16_t GYRO;
    std::uint8_t wheelByte;
    std::uint8_t transfromBtn;
    std::uint8_t buttonByte;

    bool wheelBtnDown() const { return zyrGetBits<std::uint8_t>(wheelByte, 0, 1) != 0; }
    // Five bits, so 0 to 31. A wheelByte of 0x4B reads as offset 5 with wheelBtnDown and
    // wheelPolarity true and wheelChange false.
    std::uint8_t wheelOffset() const { return zyrGetBits<std::uint8_t>(wheelByte, 1, 5); }
    bool wheelPolarity() const { return zyrGetBits<std::uint8_t>(wheelByte, 6, 1) != 0; }
    bool wheelChange() const { return zyrGetBits<std::uint8_t>(wheelByte, 7, 1) != 0; }
    bool focusBtnDown() const { return zyrGetBits<std::uint8_t>(buttonByte, 0, 1) != 0; }
    bool shutterBtnDown() const { return zyrGetBits<std::uint8_t>(buttonByte, 1, 1) != 0; }
    bool playbackBtnDown() const { return zyrGetBits<std::uint8_t>(buttonByte, 2, 1) != 0; }
    // The numbering runs against the bit order: button 2 is bit 3 and button 1 is bit 4.
    bool customFunctionButton2Down() const { return zyrGetBits<std::uint8_t>(buttonByte, 3, 1) != 0; }
    bool customFunctionButton1Down() const { return zyrGetBits<std::uint8_t>(buttonByte, 4, 1) != 0; }
    std::uint8_t reserved() const { return zyrGetBits<std::uint8_t>(buttonByte, 5, 3); }
};
static_assert(sizeof(RcParamData) == 13);

// Position of a raw channel value (364 ... 1684) as 0.0 ... 1.0.
inline float rcChannelFraction(int value) {
    // Values outside the range are clamped, so the result stays within 0 and 1. The midpoint 1024
    // gives 660 / 1320 = 0.5.
    if (value < 364) return 0.0f;
    if (value > 1684) return 1.0f;
    return static_cast<float>(value - 364) / 1320.0f;
}

// The time of day comes before the date. The year starts at odd offset 3; without the packing a
// pad byte would precede it and the record would take 8 bytes.
struct RCTimeData {
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
};
static_assert(sizeof(RCTimeData) == 7);

// GPS push of the remote controller.
struct RCGPSInfo {
    RCTimeData gpsTime;
    std::int32_t latitude;    // 1e-7 degree
    std::int32_t longitude;   // 1e-7 degree
    std::int32_t velocityX;   // mm/s
    std::int32_t velocityY;   // mm/s
    std::uint8_t gpsState;
    float horizontalAccuracy;
    // ZYRRCPack::checkGPSInfo treats 0 as no fix and then rejects the record whatever its
    // coordinate holds.
    std::uint16_t gpsFix;
};
static_assert(sizeof(RCGPSInfo) == 30);

// One stick channel of a control mode: bits 0-6 function, bit 7 reverse.
struct ControlModeChannel {
    std::uint8_t bits;
    std::uint8_t type() const { return zyrGetBits<std::uint8_t>(bits, 0, 7); }
    // Leaves the reverse bit as it was. Only the low seven bits of the argument are stored, so
    // 0x85 becomes function 5.
    void setType(std::uint8_t t) { bits = zyrSetBits<std::uint8_t>(bits, 0, 7, t); }
    bool reverse() const { return zyrGetBits<std::uint8_t>(bits, 7, 1) != 0; }
    void setReverse(bool on) { bits = zyrSetBits<std::uint8_t>(bits, 7, 1, on ? 1 : 0); }
};
static_assert(sizeof(ControlModeChannel) == 1);

struct ControlModeData {
    std::uint8_t type;
    ControlModeChannel channel[4];
};
static_assert(sizeof(ControlModeData) == 5);

struct RCGimbalSpeed {
    std::uint8_t pitchSpeed;
    std::uint8_t rollSpeed;
    std::uint8_t yawSpeed;
};
static_assert(sizeof(RCGimbalSpeed) == 3);

struct RCName {
    char name[6];   // zero-filled, not necessarily ended by a zero
};
static_assert(sizeof(RCName) == 6);

struct RCIdentity {
    std::uint32_t rcID;
    // A six-character name fills the array and leaves no room for a terminating zero, so read it
    // with an explicit length.
    char rcName[6];
};
static_assert(sizeof(RCIdentity) == 10);

struct RCHostInfo {
    RCIdentity identity;
    std::uint8_t signal;
};
static_assert(sizeof(RCHostInfo) == 11);

// The first 11 bytes match RCHostInfo; controlRight is appended as byte 11.
struct RCSlaveInfo {
    RCIdentity identity;
    std::uint8_t signal;
    std::uint8_t controlRight;   // passed through unchanged
};
static_assert(sizeof(RCSlaveInfo) == 12);

struct RCHostIDPassword {
    RCIdentity identity;
    std::uint16_t rcPassword;
    std::uint8_t last;
};
static_assert(sizeof(RCHostIDPassword) == 13);

// Role byte: bits 6-7 the role.
struct RCHostSlaveRole {
    std::uint8_t bits;
    std::uint8_t role() const { return zyrGetBits<std::uint8_t>(bits, 6, 2); }
    // Builds from a zero byte, so bits 0-5 are clear. Role 2 gives 0x80, and a role above 3 keeps
    // just its low two bits.
    static RCHostSlaveRole make(std::uint8_t role) { return RCHostSlaveRole{zyrSetBits<std::uint8_t>(std::uint8_t(0), 6, 2, role)}; }
};
static_assert(sizeof(RCHostSlaveRole) == 1);

// Reply of the logic-channel query: bits 0-6, bit 7, u16.
struct RCLogicChannelParams {
    std::uint8_t bits;
    // Follows the bit byte directly at offset 1, because the packing drops the pad byte.
    std::uint16_t value;
    std::uint8_t low7() const { return zyrGetBits<std::uint8_t>(bits, 0, 7); }
    bool bit7() const { return zyrGetBits<std::uint8_t>(bits, 7, 1) != 0; }
};
static_assert(sizeof(RCLogicChannelParams) == 3);

struct RCSlaverControlRight {
    std::uint32_t slaverID;
    std::uint8_t controlRight;
};
static_assert(sizeof(RCSlaverControlRight) == 5);

struct RCBatteryPush {
    std::uint32_t value;
    std::uint8_t percent;
};
static_assert(sizeof(RCBatteryPush) == 5);

struct RCCustomFunctions {
    std::uint8_t function1Index;
    std::uint8_t function2Index;
};
static_assert(sizeof(RCCustomFunctions) == 2);

struct RCSNRData {
    std::uint8_t values[32];
};
static_assert(sizeof(RCSNRData) == 32);

#pragma pack(pop)
