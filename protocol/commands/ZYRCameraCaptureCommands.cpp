/*
 * Reads card errors and the recorded file's name out of pushed camera records, and classifies
 * picture settings into a style number.
 */
#include "protocol/commands/ZYRCameraCaptureCommands.h"

#include <cstring>

bool ZYRCameraPushStatusInfoPack::checkIsSDCardError(const std::uint8_t* statusWord) {
    if (!statusWord) return false;
    ZYRCameraPushStatusInfoStruct s;
    std::memset(&s, 0, sizeof s);
    // Only the state word is filled, so the caller must supply four readable bytes; the rest of
    // the record stays zero.
    std::memcpy(&s.stateWord, statusWord, 4);
    const std::uint8_t state = s.SDCardState();
    return state == 2 || state == 6 || state == 10;
}

std::string ZYRCameraPushVideoFileNamePack::videoFileName() const {
    const CameraVideoFileName name = requestRecord();
    // The length is bounded because a name filling all 32 bytes has no terminator.
    return std::string(name.videoFileName, strnlen(name.videoFileName, sizeof name.videoFileName));
}

std::uint32_t pictureStyleOfCaptureParam(std::int8_t contrast, std::int8_t saturation, std::int8_t sharpness) {
    const auto c = static_cast<std::uint8_t>(contrast);
    const auto sa = static_cast<std::uint8_t>(saturation);
    const auto sh = static_cast<std::uint8_t>(sharpness);
    if (c == 1 && sa == 0 && sh == 1) return 1;
    // A sharpness of -1 becomes 0xFF after the cast.
    if (c == 0 && sa == 0 && sh == 0xFF) return 2;
    if (c != 0 || sa != 0 || sh != 0) return 3;
    return 0;
}
