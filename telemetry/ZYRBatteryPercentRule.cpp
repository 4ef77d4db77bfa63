/*
 * Picks the percentage by version and never falls back: version 0 with only an energy record gives
 * nullopt.
 */
#include "telemetry/ZYRBatteryPercentRule.h"

std::optional<int> batteryPercentByOsdVersion(int osdVersion, const ZYROsdStruct* osdPush,
                                              const PushedBatteryData* energyPush) {
    if (osdVersion == 0 && osdPush) return osdPush->powerPercentReserve;
    if (osdVersion >= 1 && energyPush) return energyPush->powerPercent;
    return std::nullopt;
}
