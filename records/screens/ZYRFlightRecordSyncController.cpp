/*
 * Keeps a reference to its host from construction on, so the host must outlive the controller.
 * maskView() returns a null pointer, which callers must check for.
 */
#include "records/screens/ZYRFlightRecordSyncController.h"

// Placeholder until the sync panel lands.
ZYRFlightRecordSyncController::ZYRFlightRecordSyncController(ZYRFlightRecordSyncHost& host) : host_(host) {}
ZYRFlightRecordSyncController::~ZYRFlightRecordSyncController() = default;
std::shared_ptr<ui::View> ZYRFlightRecordSyncController::maskView() const { return nullptr; }
void ZYRFlightRecordSyncController::hideSyncSettingView() {}
void ZYRFlightRecordSyncController::leaveWithBackButton() {}
