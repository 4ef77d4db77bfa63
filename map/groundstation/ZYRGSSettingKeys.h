#pragma once
// The general settings' keys and notifications that the ground station reads.

// Draw the flown track and the home-to-aircraft line; YES when absent.
inline constexpr const char* kZYRGSControlsAirLineSettingKeyName = "ZYRGSControlsAirLineSettingKeyName";
// Posted by the general settings after storing the key, and when the pilot clears the track.
inline constexpr const char* kZYRGSControlsAirLineSettingChangeNotification =
    "ZYRGSControlsAirLineSettingChangeNotification";
inline constexpr const char* kZYRGSControlsAirLineClearNotification = "ZYRGSControlsAirLineClearNotification";
