/*
 * Formats battery values as text: a packed production date, a list of fault lines and a raw hex
 * dump of the state word. The fault list combines the connection state with the flags of
 * BatteryState and falls back to the normal text when neither adds a line.
 */
#include "protocol/commands/NSString+ZYRCenterPack.h"

#include <cstdio>

#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRCommandsText.h"

std::string stringWithBatteryProductDate(std::uint16_t productDate) {
    // The day sits in bits 0-4, the month in bits 5-8 and the year offset in bits 9-15: 0x4A6F
    // gives 15, 3 and 37, printed as 2017-03-15.
    const unsigned day = zyrGetBits<std::uint16_t>(productDate, 0, 5);
    const unsigned month = zyrGetBits<std::uint16_t>(productDate, 5, 4);
    const unsigned year = zyrGetBits<std::uint16_t>(productDate, 9, 7) + 1980u;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", year, month, day);
    return buf;
}

std::string stringWithBatteryDetailInfo(std::uint32_t state, std::uint8_t connectState) {
    std::string text;
    auto add = [&text](const char* key) { text += ZYRCommandsText::localizedString(key) + "\n"; };
    if (connectState == 2) add("ZYRAircraftBatteryView_connectException");
    else if (connectState == 1) add("ZYRAircraftBatteryView_invalidBattery");
    const BatteryState s{state};
    // Both severity levels of a fault share one text, so the line appears once even when both
    // flags are set.
    if (s.firstLevelCurrent() || s.secondLevelCurrent()) add("ZYRAircraftBatteryView_Overcurrent");
    if (s.firstLevelOverheating() || s.secondLevelOverheating()) add("ZYRAircraftBatteryView_Overtemperature");
    if (s.firstLevelLowTemperature() || s.secondLevelLowTemperature()) add("ZYRAircraftBatteryView_Lowtemperature");
    if (s.shortCut()) add("ZYRAircraftBatteryView_Shortcut");
    if (s.undervoltageCell()) add("ZYRAircraftBatteryView_Undervoltage");
    if (s.breakCell()) add("ZYRAircraftBatteryView_brokenCell");
    if (s.selfDischarge()) add("ZYRAircraftBatteryView_SelfDischarge");
    if (text.empty()) return ZYRCommandsText::localizedString("ZYRAircraftBatteryView_Normal");
    return text;
}

std::string stringWithBatteryDetailInfo(std::uint32_t state) { return stringWithBatteryDetailInfo(state, 0); }

std::string stringWithBatteryInfo(std::uint32_t state) {
    char buf[16];
    // Lowest byte first: 0x01020304 prints as 04030201.
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", state & 0xFF, (state >> 8) & 0xFF, (state >> 16) & 0xFF,
                  (state >> 24) & 0xFF);
    return buf;
}
