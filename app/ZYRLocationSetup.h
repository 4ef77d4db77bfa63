#pragma once
// The application's location source, chosen once before start-up: the
// --location text when given, else the user default "ZYRLocation" (same
// form, "LAT,LON[,HEADING]") -> a fixed position; else gpsd on
// 127.0.0.1:2947 (fixes only while a gpsd answers).

#include <string>

#include "app/ZYRAppConfig.h"  // kZYRLocationKey

// False with a message when the text is malformed; gpsd is installed then,
// so the application still has a location source.
bool ZYRInstallLocationProvider(const std::string& option, std::string* error);
// The same, the message written to the console.
void ZYRInstallLocationProvider(const std::string& locationOption);
