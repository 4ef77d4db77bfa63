/*
 * Builds the flight-mode text in two stages: a plain table lookup by mode number, then a
 * correction of the P-GPS and Atti results from the sensor flags, mode channel and version level.
 * The one-argument overload fetches the version level and parameter before calling the other.
 */
#include "protocol/commands/NSString+ZYRMCPack.h"

#include "protocol/commands/ZYRCommandsText.h"

std::string mcModeTableText(int mode) {
    switch (mode) {
        case 0: return "Manual";
        case 1:
        case 2:
        case 3:
        case 23: return "Atti";
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 24: return "P-GPS";
        case 10:
        case 11: return "TakeOff";
        case 12:
        case 13: return "Landing";
        case 14: return "Navi";
        case 15: return "GoHome";
        case 16: return "ClickGo";
        case 17: return "Joystick";
        default: return "N/A";
    }
}

std::string stringWithMCMode(const ZYROsdStruct& osd, int hideVersion, std::optional<bool> multiControlModeEnable) {
    std::string text = mcModeTableText(osd.mode());
    if (text == "P-GPS") {
        // The version level decides which sensor flag counts: vision above 0, ultrasonic at
        // exactly 0.
        if (hideVersion > 0 && osd.isVisionUsed()) text = "P-OPTI";
        else if (hideVersion == 0 && osd.isUltrasonicUsed()) text = "P-OPTI";
    } else if (text == "Atti") {
        if (hideVersion > 0 && (osd.modeChannel() & 0x01) == 0) text = "P-Atti";
        // An unread parameter counts as disabled, so channel 1 then becomes P-Atti from level 3
        // on.
        if (hideVersion >= 3 && osd.modeChannel() == 1 && !multiControlModeEnable.value_or(false)) text = "P-Atti";
    }
    return text;
}

std::string stringWithMCMode(const ZYROsdStruct& osd) {
    const int hv = ZYRCommandsText::mcHideVersion();
    // The parameter is read only where it matters.
    std::optional<bool> multi;
    if (hv >= 3 && mcModeTableText(osd.mode()) == "Atti") multi = ZYRCommandsText::multiControlModeEnable();
    return stringWithMCMode(osd, hv, multi);
}
