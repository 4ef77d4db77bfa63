#pragma once
// Log tag of a device type (the labels the debug log settings offer).

#include <cstdint>
#include <string>

// "Device0", "相机", "App", ... ; "未知" for 19 and above.
std::string tagWithSendType(std::uint8_t type);
