#pragma once
// Observer of the film export.

#include <cstdint>
#include <string>

#include "VEKernel/Messenger/IVEObserver.h"

class IVEWatchExport : public virtual IVEObserver {
public:
    virtual void willExport() = 0;
    // The share done, 0.0 to 1.0.
    virtual void exportProgress(float progress) = 0;
    // The export session's status (3 completed, 4 failed, 5 cancelled) and
    // the film's path.
    virtual void didExport(std::int32_t status, const std::string& file) = 0;
};
