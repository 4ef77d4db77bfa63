#pragma once
// Notifications of the remote controller's custom buttons (posted, object
// nil, when a button bound to the function fires).

inline constexpr const char* kZYRCustomFunctionNotificationNameShowBattery = "ZYRCustomFunctionNotificationNameShowBattery";
inline constexpr const char* kZYRCustomFunctionNotificationNameSwitchFPVGS = "ZYRCustomFunctionNotificationNameSwitchFPVGS";
