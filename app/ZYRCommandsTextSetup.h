#pragma once
// Installs the hooks through which the command sets' texts (flight modes,
// card states, …) reach the default string table, the flight controller's
// version level and the multiple-flight-modes parameter. Without them those
// texts are empty in the running application. Idempotent; main thread.

void ZYRInstallCommandsTextProviders();
