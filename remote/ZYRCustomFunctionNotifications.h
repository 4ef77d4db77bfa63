#pragma once
// Notifications of the remote controller's custom buttons (object none): a
// button bound to the function was pressed. Also the role change.

inline constexpr const char* kZYRCustomFunctionNotificationNameCameraSetting = "ZYRCustomFunctionNotificationNameCameraSetting";
inline constexpr const char* kZYRCustomFunctionNotificationNameGimbalReset = "ZYRCustomFunctionNotificationNameGimbalReset";
inline constexpr const char* kZYRCustomFunctionNotificationNameGimbalSwitchMode = "ZYRCustomFunctionNotificationNameGimbalSwitchMode";
// Switches the live view and the ground station.
inline constexpr const char* kZYRCustomFunctionNotificationNameSwitchFPVGS = "ZYRCustomFunctionNotificationNameSwitchFPVGS";
inline constexpr const char* kZYRCustomFunctionNotificationNameClearLine = "ZYRCustomFunctionNotificationNameClearLine";
inline constexpr const char* kZYRCustomFunctionNotificationNameShowBattery = "ZYRCustomFunctionNotificationNameShowBattery";
inline constexpr const char* kZYRCustomFunctionNotificationNameSwitchWheelGimbalControl =
    "ZYRCustomFunctionNotificationNameSwitchWheelGimbalControl";

// The controller's role or its master/slave function changed (object none);
// posted only once the linking table has registered its block.
inline constexpr const char* kZYRRCTypeChangeNotification = "ZYRRCTypeChangeNotification";
