/*
 * Builds the styled text of telemetry values: the metre and speed helpers convert to the user's
 * unit, then hand number and unit to attitudeReadout, which formats and colours them.
 */
#include "flight/ZYRAttitudeReadouts.h"

#include <cmath>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "preferences/ZYRAppSettings.h"
#include "fnd/Format.h"

ZYRReadoutFontSizes attitudeReadoutSizes() {
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad) return {18, 13};
    return {13, 9};
}

ui::AttributedString attitudeReadout(float value, const std::string& unit, ZYRReadoutFontSizes sizes,
                                     const char* format) {
    // A value that is not a number never reaches the screen as "nan".
    const std::string text = std::isfinite(value) ? fnd::format(format, value) : std::string("N/A");
    return NSAttributedStringZYRUIKit::getValueUnitStringWithValueString(
        text, unit, ui::Color::white(), ui::Color::rgb(171, 171, 171), sizes.value, sizes.unit);
}

ui::AttributedString attitudeMeterReadout(float metres, ZYRReadoutFontSizes sizes) {
    return attitudeReadout(ZYRAppSettings::autoConvertMeter(metres), ZYRAppSettings::autoMeterUnit(), sizes);
}

ui::AttributedString attitudeSpeedReadout(float metresPerSecond, ZYRReadoutFontSizes sizes) {
    return attitudeReadout(ZYRAppSettings::autoConvertMS(metresPerSecond), ZYRAppSettings::autoMSUnit(), sizes);
}
