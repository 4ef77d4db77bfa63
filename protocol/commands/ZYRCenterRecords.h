/*
 * Lays out battery payloads byte for byte as they travel, so that a record can alias a pack's
 * body. Accessors cut flags and small numbers out of wider words by bit offset and width, and the
 * size asserts stop a resized field from shifting the layout unnoticed.
 */
#pragma once
// Payload records of the center-board (battery) command set, and the two
// tests on a battery state word. Packed, little-endian.

#include <cstdint>

#include "protocol/commands/ZYRRecordBits.h"

#pragma pack(push, 1)

// The battery's fault flags.
struct BatteryState {
    std::uint32_t word;

    bool bit(unsigned b) const { return zyrGetBits<std::uint32_t>(word, b, 1) != 0; }
    bool firstLevelCurrent() const { return bit(0); }
    bool secondLevelCurrent() const { return bit(1); }
    bool firstLevelOverheating() const { return bit(2); }
    bool secondLevelOverheating() const { return bit(3); }
    bool firstLevelLowTemperature() const { return bit(4); }
    bool secondLevelLowTemperature() const { return bit(5); }
    bool shortCut() const { return bit(6); }
    // Three bits from bit 7, so 0 to 7: the word 0x180 gives 3.
    std::uint8_t undervoltageCell() const { return static_cast<std::uint8_t>(zyrGetBits<std::uint32_t>(word, 7, 3)); }
    std::uint8_t breakCell() const { return static_cast<std::uint8_t>(zyrGetBits<std::uint32_t>(word, 10, 3)); }
    // Bits 13 to 15 lie above the 0x1FFF mask of batteryStateIsNormal(), so the word 0x2000 gives
    // 1 here and still counts as normal.
    std::uint8_t replaceCell() const { return static_cast<std::uint8_t>(zyrGetBits<std::uint32_t>(word, 13, 3)); }
    bool reset() const { return bit(16); }
    bool selfDischarge() const { return bit(17); }
    std::uint32_t reserved() const { return zyrGetBits<std::uint32_t>(word, 18, 14); }
};
static_assert(sizeof(BatteryState) == 4);

// The battery push.
struct ZYRCenterPushBatteryCommonInfoStruct {
    std::uint8_t relativeVolume;
    std::uint16_t currentVoltage;
    std::uint16_t currentCapacity;
    std::uint16_t fullCapacity;
    std::uint8_t batteryLife;
    std::uint16_t batteryCircleTime;
    BatteryState state;
    std::int16_t current;
    std::uint16_t singleBatterys[6];
    std::uint16_t serialNum;
    std::uint16_t productDate;   // bits 0-4 day, 5-8 month, 9-15 years since 1980
    std::uint16_t temperature;   // 0.1 kelvin
    std::uint8_t connectState;   // 0 normal, 1 invalid battery, 2 connection fault

    std::uint8_t productDay() const { return static_cast<std::uint8_t>(zyrGetBits<std::uint16_t>(productDate, 0, 5)); }
    std::uint8_t productMonth() const { return static_cast<std::uint8_t>(zyrGetBits<std::uint16_t>(productDate, 5, 4)); }
    // An offset from 1980: the date 0x4A6F gives 37 here, month 3 and day 15, so 15 March 2017.
    std::uint8_t productYear() const { return static_cast<std::uint8_t>(zyrGetBits<std::uint16_t>(productDate, 9, 7)); }
    // A raw 2981 is 298.1 K, which gives 24.95 degrees.
    double temperatureCelsius() const { return temperature / 10.0 - 273.15; }
};
static_assert(sizeof(ZYRCenterPushBatteryCommonInfoStruct) == 35);

struct BatteryHistoryInfo {
    BatteryState states[31];
};
static_assert(sizeof(BatteryHistoryInfo) == 124);

struct BatterySelfDischargeBody {
    std::uint8_t dischargeOp;    // 0 read, 1 write
    std::uint8_t dischargeDays;
};
static_assert(sizeof(BatterySelfDischargeBody) == 2);

#pragma pack(pop)

// No over-current, temperature, short-circuit, under-voltage or broken-cell flag.
inline bool batteryStateIsNormal(std::uint32_t state) { return (state & 0x1FFFu) == 0; }
// Compares all 32 bits, so two words that differ only in replaceCell() or reserved() are unequal
// even when both count as normal.
inline bool batteryStateEquals(std::uint32_t a, std::uint32_t b) { return a == b; }
