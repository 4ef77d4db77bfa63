/*
 * Chooses a string-table key from the card state and the card-present flag, then has
 * ZYRCommandsText turn that key into localised text.
 */
#include "protocol/commands/NSString+ZYRCameraPushStatusInfo.h"

#include "protocol/commands/ZYRCommandsText.h"

const char* sdStateKey(int sdState, bool hasSDCard) {
    // A missing card wins over whatever state is reported, so even state 0 gives the no-card key.
    if (!hasSDCard) return "topbar_sdcard_error_no_sdcard";
    switch (sdState) {
        case 0: return "topbar_sdcard_error_normal";
        case 1: return "topbar_sdcard_error_no_sdcard";
        case 2: return "topbar_sdcard_error_invalid_sdcard";
        case 3: return "topbar_sdcard_error_write_protect";
        case 4: return "topbar_sdcard_error_no_format";
        case 5: return "topbar_sdcard_error_formating";
        case 6: return "topbar_sdcard_error_invalid_filesystem";
        case 7: return "topbar_sdcard_error_sdcard_busy";
        case 8: return "topbar_sdcard_error_sdcard_full";
        case 9: return "topbar_sdcard_error_sdcard_slow";
        case 11: return "topbar_sdcard_error_sdcard_index_full";
        case 12: return "topbar_sdcard_error_sdcard_initing";
        // State 10 has no case of its own and lands here, as do 13 and above.
        default: return "topbar_sdcard_error_sdcard_unknow_error";
    }
}

std::string stringWithSDState(int sdState, bool hasSDCard) {
    return ZYRCommandsText::localizedString(sdStateKey(sdState, hasSDCard));
}
