/*
 * Turns raw camera values into texts, text keys and decisions. The static rules depend on their
 * arguments alone, while the take methods compare a reading with the one kept before and then
 * replace it, so readings must be passed once and in order of arrival. A lost camera clears the
 * kept status, and the colour style lives in the shared setting object itself.
 */
#include "flight/ZYROsdCameraBarModel.h"

#include <cstring>

#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRRecordBits.h"
#include "protocol/params/ZYRParamNames.h"

namespace camera_bar_rules {

constexpr unsigned kSDCardFull = 8;
constexpr int kModePlayback = 2;
constexpr std::uint8_t kExposureAuto = 1;
constexpr std::uint8_t kExposureNoLock = 4;  // the exposure mode in which the AE lock does not lock
constexpr unsigned kFilterWithoutLabel = 1;

}  // namespace camera_bar_rules

ZYROsdCameraBarModel::ZYROsdCameraBarModel() {
    // If no setting has this name, colorSetting_ stays null and takeDigitalFilter answers with
    // nothing.
    for (auto& setting : ZYRCameraAdvancedMoreObjects()) {
        if (setting->name() == kParam_Camera_DigitalFilter) {
            colorSetting_ = setting;
            break;
        }
    }
}

ZYROsdCameraBarModel::Exposure ZYROsdCameraBarModel::exposureTexts(const std::uint8_t (&b)[10]) {
    ShutterSpeedValue shutter{};
    std::memcpy(&shutter, b + 2, sizeof shutter);
    std::uint32_t iso = 0;
    // The lowest byte comes first, so the loop runs from the highest down: bytes 0x90, 0x01, 0, 0
    // give 0x190, shown as 400.
    for (int i = 3; i >= 0; --i) iso = (iso << 8) | b[5 + i];
    return {std::to_string(iso), topbarStringWithShutterSpeed(shutter), stringWithExposureCompensation(b[9])};
}

std::string ZYROsdCameraBarModel::captureFormatText(std::uint8_t format) {
    return stringForCaptureFormat(format).value_or("");
}

std::string ZYROsdCameraBarModel::videoFormatText(const std::uint8_t (&format)[5]) {
    return stringForVideoFormat(format[0], format[1]).value_or("");
}

std::optional<int> ZYROsdCameraBarModel::cameraWorkMode(int mode, bool simulatorOn) {
    if (mode == camera_bar_rules::kModePlayback && simulatorOn) return std::nullopt;
    return mode;
}

std::optional<bool> ZYROsdCameraBarModel::aeLockWrite(bool lockValid, bool lockWriting, bool locked,
                                                       std::optional<std::uint8_t> exposureMode) {
    // Only locking depends on the exposure mode. In mode 4 a held lock still yields false, a
    // release, while an open one yields nothing; in mode 2 an open lock yields true.
    const bool canLock = exposureMode && *exposureMode != camera_bar_rules::kExposureNoLock;
    if (!lockValid || lockWriting) return std::nullopt;
    if (!locked && !canLock) return std::nullopt;
    return !locked;
}

const char* ZYROsdCameraBarModel::sdCardVoice(const ZYRCameraPushStatusInfoStruct& previous,
                                              const ZYRCameraPushStatusInfoStruct& now) {
    // Repeated pushes of one state speak only once.
    if (previous.SDCardState() == now.SDCardState()) return nullptr;
    if (now.SDCardState() == camera_bar_rules::kSDCardFull) return "tips_voice_sdcard_full";
    if (ZYRCameraPushStatusInfoPack::checkIsSDCardError(zyrRecordBytes(now))) return "tips_voice_sdcard_error";
    return nullptr;
}

const char* ZYROsdCameraBarModel::takeExposureMode(std::uint8_t mode) {
    const bool advanced = mode != camera_bar_rules::kExposureAuto;
    const char* key = nullptr;
    // After the camera went away, a first mode 2 is only stored; a following mode 1 then gives the
    // closing key.
    if (needShowAdvancedSwitchTips_ && isAdvancedMode_ != advanced)
        key = advanced ? "tips_open_camera_advanced_mode" : "tips_close_camera_advanced_mode";
    needShowAdvancedSwitchTips_ = true;
    isAdvancedMode_ = advanced;
    return key;
}

std::optional<ZYROsdCameraBarModel::Filter> ZYROsdCameraBarModel::takeDigitalFilter(const fnd::Value& value) {
    if (!colorSetting_) return std::nullopt;
    // Read before the new value goes in, since the setting object holds the only copy of the old
    // one.
    const unsigned before = colorSetting_->curValue();
    colorSetting_->setCurValueWithNumber(value);
    const unsigned now = colorSetting_->curValue();
    Filter filter;
    const auto& intros = colorSetting_->valueIntro();
    if (now != before && now < intros.size()) filter.textKey = intros[now];
    filter.hidden = now == camera_bar_rules::kFilterWithoutLabel;
    return filter;
}

const char* ZYROsdCameraBarModel::takeCameraStatus(const ZYRCameraPushStatusInfoStruct& status) {
    const char* voice = lastCameraStatus_ ? sdCardVoice(*lastCameraStatus_, status) : nullptr;
    lastCameraStatus_ = status;
    return voice;
}

void ZYROsdCameraBarModel::cameraGone() {
    lastCameraStatus_.reset();
    // isAdvancedMode_ may stay stale: the next reading overwrites it without showing a balloon,
    // unless the screen appears first.
    needShowAdvancedSwitchTips_ = false;
}
