#pragma once
// Export events: the start, the progress and the result.

#include <cstdint>
#include <string>

#include "VEKernel/Messenger/IVEWatchExport.h"
#include "VEKernel/Messenger/VEObserverManager.h"

class VEExportMessenger : public VEObserverManager {
public:
    void willExport();
    void exporting(float progress);
    void didExport(std::int32_t status, const std::string& file);
};
