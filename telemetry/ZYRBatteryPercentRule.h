#pragma once
// The aircraft's battery percentage by the OSD version the flight controller
// reports (its hideVersion, -1 until known): before version 1 the OSD push
// carries it (powerPercentReserve), from version 1 the energy push
// (powerPercent). The one copy of the rule: the hub, the check list and the
// flight-state model ask it.

#include <optional>

#include "protocol/commands/ZYRMCRecords.h"

// The percentage of whichever given push the version names; none when the
// version is not known yet or names a push not given (null).
std::optional<int> batteryPercentByOsdVersion(int osdVersion, const ZYROsdStruct* osdPush,
                                              const PushedBatteryData* energyPush);
