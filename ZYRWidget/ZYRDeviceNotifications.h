#pragma once
// Posted by the app delegate (object none) before the interface rotates;
// screens that turn views of their own set them upright on it.

inline constexpr const char* kZYRDeviceWillRotateNotificationName = "ZYRDeviceWillRotateNotificationName";
