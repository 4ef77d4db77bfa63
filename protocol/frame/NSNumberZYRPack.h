#pragma once
// Packs the camera shutter record (u16 LE: bits 0-14 value, bit 15 fraction
// flag; then a decimal byte) into one unsigned number and back: value in
// bits 8-22, decimal byte in bits 0-7, fraction flag at bit 24.

#include <cstdint>

// The record given as it lies in the low 24 bits of an int (u16 LE, decimal).
std::uint32_t numberWithShutterSpeed(std::uint32_t recordBits);
// Back to the record's 24 bits: fraction flag = any of bits 24-31 set.
std::uint32_t shutterSpeedBits(std::uint32_t number);
