#pragma once
// The attitude view's telemetry read-outs: one attributed string of the
// value (white, "%.1f" unless told) and the unit (grey 171), both in
// "AvantGardeCE-Demi", at 18 / 13 points on the pad and 13 / 9 elsewhere.

#include <string>

#include "ui/Text.h"

struct ZYRReadoutFontSizes {
    float value = 13, unit = 9;
};
// The sizes of the current screen type.
ZYRReadoutFontSizes attitudeReadoutSizes();
ui::AttributedString attitudeReadout(float value, const std::string& unit, ZYRReadoutFontSizes sizes,
                                     const char* format = "%.1f");
// Metres in the user's unit ("M" / "FT"); metres per second ("M/S" / "MPH").
ui::AttributedString attitudeMeterReadout(float metres, ZYRReadoutFontSizes sizes);
ui::AttributedString attitudeSpeedReadout(float metresPerSecond, ZYRReadoutFontSizes sizes);
