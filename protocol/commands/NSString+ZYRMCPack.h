#pragma once
// The status bar's flight-mode text.

#include <optional>
#include <string>

#include "protocol/commands/ZYRMCRecords.h"

// The text of a mode in the flight-mode table ("N/A" for an unknown mode).
std::string mcModeTableText(int mode);
// The mode's text adjusted by the flight controller's version level and the
// "MC_g_config.control.multi_control_mode_enable_0" parameter, taken from the
// hooks of ZYRCommandsText.
std::string stringWithMCMode(const ZYROsdStruct& osd);
// The same with the two values given.
std::string stringWithMCMode(const ZYROsdStruct& osd, int hideVersion, std::optional<bool> multiControlModeEnable);
