#pragma once
// Posted (object none) by the flight screen's container when the pilot leaves
// it during a simulator run; the academy, which opened it, counts down on it.

inline constexpr const char* kSimulatorEndNotification = "kSimulatorEndNotification";
