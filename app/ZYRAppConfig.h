#pragma once
// The application's configuration: the bundle resource "ZYRConfig.plist"
// (service addresses and keys) registered as user-defaults defaults, and the
// --setting KEY=VALUE option that overrides a default.
//
// Keys: "ZYRUpgradeServiceURL", "ZYRAppDownloadURL" (ends in "/zyrvorel"),
// "ZYRWeatherServiceURL", "ZYRWeatherAPIKey", "ZYRAnalyticsKey",
// "ZYRLocation", "ZYRDeveloperContact" (the debug panel's bug text; read by
// the flight screen), "ZYRMakerWebHost", "ZYRMakerInfoMail", "ZYRMakerPhone",
// "ZYRMakerSupportMail" (the about page's contact points, declared beside
// it). Keys and secrets are never logged.

#include <string>

inline constexpr const char* kZYRUpgradeServiceURLKey = "ZYRUpgradeServiceURL";
inline constexpr const char* kZYRAppDownloadURLKey = "ZYRAppDownloadURL";
inline constexpr const char* kZYRWeatherServiceURLKey = "ZYRWeatherServiceURL";
inline constexpr const char* kZYRWeatherAPIKeyKey = "ZYRWeatherAPIKey";
inline constexpr const char* kZYRAnalyticsKeyKey = "ZYRAnalyticsKey";
inline constexpr const char* kZYRLocationKey = "ZYRLocation";

// Registers the dictionary of "ZYRConfig.plist" as defaults. False (with one
// console line) when the resource is missing or not a dictionary.
bool ZYRRegisterAppConfig();

// "KEY=VALUE": the VALUE as JSON when it parses (numbers, true/false,
// objects, arrays, quoted strings), else as text; split at the first "=", so
// "a=b=c" sets "a" to "b=c". Written to the user defaults; "KEY=null"
// removes the setting (the registered default shows again). A text without
// "=" or with an empty key is refused with a message for the pilot (which
// repeats neither the key nor the value).
bool ZYRApplySettingOption(const std::string& keyEqualsValue, std::string* error);
