#pragma once
// Texts of a battery's production date and fault state.

#include <cstdint>
#include <string>

// "%04u-%02u-%02u" of year + 1980, month, day.
std::string stringWithBatteryProductDate(std::uint16_t productDate);
// The localised fault texts, one per line, or the normal text alone.
std::string stringWithBatteryDetailInfo(std::uint32_t state, std::uint8_t connectState);
std::string stringWithBatteryDetailInfo(std::uint32_t state);
// The word's four bytes as "%02X", lowest first.
std::string stringWithBatteryInfo(std::uint32_t state);
