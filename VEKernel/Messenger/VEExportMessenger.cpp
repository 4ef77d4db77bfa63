/*
 * Passes each export event through relay, so observers that adopt IVEWatchExport hear it in list
 * order before the call returns.
 */
#include "VEKernel/Messenger/VEExportMessenger.h"

void VEExportMessenger::willExport() {
    relay<IVEWatchExport>([](IVEWatchExport& o) { o.willExport(); });
}

void VEExportMessenger::exporting(float progress) {
    relay<IVEWatchExport>([&](IVEWatchExport& o) { o.exportProgress(progress); });
}

void VEExportMessenger::didExport(std::int32_t status, const std::string& file) {
    relay<IVEWatchExport>([&](IVEWatchExport& o) { o.didExport(status, file); });
}
