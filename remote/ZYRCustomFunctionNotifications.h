#pragma once
// Notifications of the remote controller's custom buttons (object none).

// A custom button bound to showing the battery panel fired.
inline constexpr const char* kZYRCustomFunctionNotificationNameShowBattery = "ZYRCustomFunctionNotificationNameShowBattery";
// A custom button bound to switching the live view and the ground station fired.
inline constexpr const char* kZYRCustomFunctionNotificationNameSwitchFPVGS = "ZYRCustomFunctionNotificationNameSwitchFPVGS";
// A custom button bound to the camera settings fired.
inline constexpr const char* kZYRCustomFunctionNotificationNameCameraSetting = "ZYRCustomFunctionNotificationNameCameraSetting";
// A custom button bound to re-centring the gimbal fired.
inline constexpr const char* kZYRCustomFunctionNotificationNameGimbalReset = "ZYRCustomFunctionNotificationNameGimbalReset";
// A custom button bound to switching the gimbal's work mode fired.
inline constexpr const char* kZYRCustomFunctionNotificationNameGimbalSwitchMode =
    "ZYRCustomFunctionNotificationNameGimbalSwitchMode";
