#pragma once
// What the top bar's camera part decides, without a view: the texts of the
// exposure values and formats, which camera mode the screen takes, the
// balloon of a switch to or from the advanced exposure, the colour style's
// label, what a press of the AE lock writes, and the card voice of a change.
// It keeps the previous camera record and the exposure mode it saw, so the
// voice and the balloon stay silent on a first reading.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Value.h"
#include "protocol/commands/ZYRCameraRecords.h"

class ZYRCameraSettingObject;

class ZYROsdCameraBarModel {
public:
    ZYROsdCameraBarModel();

    struct Exposure {
        std::string iso, shutter, ev;
    };
    // The "Camera_RealOsd" value's ten bytes: 2-4 the shutter, 5-8 the ISO, 9 the compensation.
    static Exposure exposureTexts(const std::uint8_t (&bytes)[10]);
    static std::string captureFormatText(std::uint8_t format);
    static std::string videoFormatText(const std::uint8_t (&format)[5]);
    // The camera's mode ("Camera_Mode") the screen takes; none for playback while the simulator runs.
    static std::optional<int> cameraWorkMode(int mode, bool simulatorOn);
    // A press of the AE lock: the value to write, or none (the lock not valid or
    // being written; locking in the exposure mode 4 or an unknown one).
    static std::optional<bool> aeLockWrite(bool lockValid, bool lockWriting, bool locked,
                                           std::optional<std::uint8_t> exposureMode);
    // The card voice of a change of card state; null when the state did not change or needs none.
    static const char* sdCardVoice(const ZYRCameraPushStatusInfoStruct& previous,
                                   const ZYRCameraPushStatusInfoStruct& now);

    // The balloon's text key of an exposure mode ("Camera_ExposureMode" first byte)
    // after the first reading; null when it shows none.
    const char* takeExposureMode(std::uint8_t mode);
    // The colour style ("Camera_DigitalFilter"): its text key when it changed, and whether the label hides.
    struct Filter {
        std::optional<std::string> textKey;
        bool hidden = false;
    };
    std::optional<Filter> takeDigitalFilter(const fnd::Value& value);
    const char* takeCameraStatus(const ZYRCameraPushStatusInfoStruct& status);
    // The screen appeared (a first reading shows the balloon again); the camera went away.
    void appeared() { needShowAdvancedSwitchTips_ = true; }
    void cameraGone();

    bool needShowAdvancedSwitchTips() const { return needShowAdvancedSwitchTips_; }
    bool isAdvancedMode() const { return isAdvancedMode_; }
    const std::shared_ptr<ZYRCameraSettingObject>& colorSetting() const { return colorSetting_; }
    const std::optional<ZYRCameraPushStatusInfoStruct>& lastCameraStatus() const { return lastCameraStatus_; }

private:
    std::shared_ptr<ZYRCameraSettingObject> colorSetting_;
    std::optional<ZYRCameraPushStatusInfoStruct> lastCameraStatus_;
    bool needShowAdvancedSwitchTips_ = false;
    bool isAdvancedMode_ = false;
};
