#pragma once
// Notification names of the flight screen that screens below and beside it
// post or observe (each defined once here; the tips centre's two are the
// flight-record writer's, in records/).

#include "records/ZYRFlightRecordNotifications.h"

// The panel framework's re-sync broadcast (no object).
inline constexpr const char* kZYRFPVMutexUIElementNotification = "ZYRFPVMutexUIElementNotification";
// Spot metering is to end (the panel framework, the control channel).
inline constexpr const char* kEndSpotMeteringNotification = "kEndSpotMeteringNotification";
// The touch mode of spot metering on or off (object: a bool value).
inline constexpr const char* kEnableSpotMeteringNotification = "kEnableSpotMeteringNotification";
// Spot metering allowed at all (object: a bool value; not in manual exposure).
inline constexpr const char* kOpenCloseMeteringNotification = "kOpenCloseMeteringNotification";
// The pilot re-centred the gimbal while the simulator runs.
inline constexpr const char* kResetSimulatorGimbalNotification = "kResetSimulatorGimbalNotification";
// The version check's forced-upgrade lock changed (object: a bool value).
inline constexpr const char* kVersionCheckDidMCLockStateChanged = "kVersionCheckDidMCLockStateChanged";
