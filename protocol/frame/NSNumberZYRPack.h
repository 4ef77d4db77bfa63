#pragma once
// Packs the camera shutter record (u16 LE: bits 0-14 value, bit 15 fraction
// flag; then a decimal byte) into one unsigned number and back: value in
// bits 8-22, decimal byte in bits 0-7, fraction flag at bit 24.

#include <cstdint>

// The record given as it lies in the low 24 bits of an int (u16 LE, decimal).
std::uint32_t numberWithShutterSpeed(std::uint32_t recordBits);
// Back to the record's 24 bits: fraction flag = any of bits 24-31 set.
std::uint32_t shutterSpeedBits(std::uint32_t number);

#if __has_include("protocol/commands/ZYRCameraRecords.h")
#include <cstring>

#include "protocol/commands/ZYRCameraRecords.h"

inline std::uint32_t numberWithShutterSpeed(const ShutterSpeedValue& record) {
    std::uint8_t b[3];
    std::memcpy(b, &record, 3);
    return numberWithShutterSpeed(static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)));
}
inline ShutterSpeedValue shutterSpeedValue(std::uint32_t number) {
    const std::uint32_t bits = shutterSpeedBits(number);
    const std::uint8_t b[3] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                               static_cast<std::uint8_t>(bits >> 16)};
    ShutterSpeedValue r;
    std::memcpy(&r, b, 3);
    return r;
}
#endif
